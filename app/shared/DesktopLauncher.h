#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// How starting a program went: started, or the system's error number that says why it could not.
struct ProgramStart {
    int error = 0;

    explicit operator bool() const { return error == 0; }
    // The system's words for the error ("No such file or directory").
    QString Cause() const;
};

// Starts `program` with `arguments` without waiting for it.
using ProgramStarter = std::function<ProgramStart(const QString &program, const QStringList &arguments)>;

// Starts a program detached from this one, straight from its argument list: no shell ever sees the text, and
// a file name that is no UTF-8 reaches the program as its own bytes.
ProgramStart StartDetachedProgram(const QString &program, const QStringList &arguments);

// Opens a web address or a "mailto:" link with the desktop's default application: xdg-open, or KDE's or
// GNOME's own opener on desktops without it. When none of them starts, the result is xdg-open's.
ProgramStart OpenURL(const QString &url, const ProgramStarter &start = StartDetachedProgram);
