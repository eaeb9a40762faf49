// Watches and pokes the top-level windows of an X display for the end-to-end tests.
//   XWindowProbe watch        prints "ready", then "map WxH name" and "unmap name" as windows come and go
//   XWindowProbe close NAME   asks the window titled NAME to close, as a window manager's close button does
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Installed as the Xlib error handler so that a request on a window that vanished between an event
// and the query, such as reading its name or attributes, is ignored instead of ending the process
// through the default handler.
int IgnoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Reads up to 1024 32-bit units of the property, of any type. Only 8-bit data is kept as text: a
// 5-item format-8 property gives 5 characters, and any other format gives an empty string, as does
// a failed read or a missing property.
std::string Property(Display *display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) != Success ||
        !data)
        return {};
    std::string text(reinterpret_cast<char *>(data), format == 8 ? count : 0);
    XFree(data);
    return text;
}

std::string WindowName(Display *display, Window window)
{
    // Prefers _NET_WM_NAME and falls back to WM_NAME only when the first is empty or absent.
    std::string name = Property(display, window, XInternAtom(display, "_NET_WM_NAME", False));
    return name.empty() ? Property(display, window, XA_WM_NAME) : name;
}

int Watch(Display *display)
{
    // SubstructureNotify on the root reports the mapping and unmapping of its direct children.
    // XSync makes the selection take effect before "ready" is printed, so a window mapped right
    // after a script reads "ready" is still reported.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    std::map<Window, std::string> names;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            const Window window = event.xmap.window;
            // The name is remembered at map time because by the time of the unmap the window may
            // already be gone; unmap asks the server only for windows it never saw mapped.
            names[window] = WindowName(display, window);
            // Zero-initialised, so a failed query, whose error is ignored, prints 0x0.
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, window, &attributes);
            std::printf("map %dx%d %s\n", attributes.width, attributes.height, names[window].c_str());
        } else if (event.type == UnmapNotify) {
            const Window window = event.xunmap.window;
            const auto known = names.find(window);
            std::printf("unmap %s\n", (known != names.end() ? known->second : WindowName(display, window)).c_str());
        }
        // Flushed after every event so that a script reading through a pipe sees each line at
        // once.
        std::fflush(stdout);
    }
}

int Close(Display *display, const std::string &name)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are compared with the name.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 1;
    int found = 0;
    for (unsigned int i = 0; i < count; ++i) {
        if (WindowName(display, children[i]) != name)
            continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = children[i];
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW asks the client to close itself,
        // which it may decline; every window with a matching name is sent one.
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, children[i], False, NoEventMask, &event);
        ++found;
    }
    if (children)
        XFree(children);
    // Pushes the queued messages to the server before the display is closed in main.
    XSync(display, False);
    if (!found)
        std::fprintf(stderr, "no window named \"%s\"\n", name.c_str());
    return found ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    // Watch loops forever, so the display is never closed on this path.
    if (argc == 2 && std::strcmp(argv[1], "watch") == 0)
        return Watch(display);
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
        const int status = Close(display, argv[2]);
        XCloseDisplay(display);
        return status;
    }
    std::fprintf(stderr, "usage: %s watch | close NAME\n", argv[0]);
    return 2;
}
