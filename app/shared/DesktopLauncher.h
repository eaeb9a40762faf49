#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Starts `program` with `arguments` without waiting for it; true when it started.
using ProgramStarter = std::function<bool(const QString &program, const QStringList &arguments)>;

// Starts a program detached from this one, straight from its argument list: no shell ever sees the text, and
// a file name that is no UTF-8 reaches the program as its own bytes.
bool StartDetachedProgram(const QString &program, const QStringList &arguments);

// Opens a web address or a "mailto:" link with the desktop's default application: xdg-open, or KDE's or
// GNOME's own opener on desktops without it. True when one of them started.
bool OpenURL(const QString &url, const ProgramStarter &start = StartDetachedProgram);
