#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The interpreter that runs plugin settings windows written for "pythonw.exe".
inline const QString PluginSettingsInterpreter = QStringLiteral("python3");

// Starts a plugin's settings window from an argument list (never through a shell) and keeps `window`
// disabled until it ends; the window still repaints meanwhile. A program that cannot start or ends with
// status 127 (the command was not found) is reported to the user as "Failed to execute ...".
void RunPluginSettingsProgram(QWidget *window, const QString &program, const QStringList &arguments);
