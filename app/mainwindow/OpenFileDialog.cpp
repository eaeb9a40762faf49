/*
 * Turns a caption and pattern table into the filter string of the main window's open dialog. Each
 * row becomes "Caption (patterns)", and the rows are joined with ";;", the separator Qt's file
 * dialogs split filters on. For example, {"JPEG", "*.jpeg *.jpg"} becomes "JPEG (*.jpeg *.jpg)".
 */
#include "OpenFileDialog.h"

namespace {

struct OpenFilter {
    const char *caption;
    const char *patterns;
};

// "All Files" matches names without an extension too, as a user browsing a camera card expects.
constexpr OpenFilter OpenDialog1Filters[] = {
    {"All Files", "*"},
    {"Avif", "*.avif"},
    {"Bitmap", "*.bmp"},
    {"JPEG", "*.jpeg *.jpg"},
    {"Portable Network Graphic", "*.png"},
    {"RAW", "*.dng *.cr2 *.cr3 *.crw *.nef *.arw *.srf *.sr2 *.pef *.srw *.raf *.erf *.kdc *.mrw *.orf *.rw2"},
    {"Scalable Vector Graphics", "*.svg"},
    {"Tagged Image File Format", "*.tif *.tiff"},
    {"Graphics Interchange Format", "*.gif"},
    {"WebP", "*.webp"},
    {"Icons Library", "*.dll *.exe *.icl *.cpl"},
    {"Truevision Targa files", "*.tga *.targa *.tpic"},
};

} // namespace

FileDialogRequest OpenDialog1Request()
{
    QStringList filters;
    for (const OpenFilter &filter : OpenDialog1Filters)
        filters.append(QString("%1 (%2)").arg(filter.caption, filter.patterns));
    // Only the filter is set here; every other field of the request keeps its default.
    FileDialogRequest request;
    request.filter = filters.join(";;");
    return request;
}
