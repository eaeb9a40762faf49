#pragma once

#include <QString>

// Renaming an entry of the explorer's file list in place. A rename stays inside the entry's folder and
// never replaces another entry.

// Why `newName` cannot name an entry of `folder`; empty when it can: an empty name, "." and "..", a name
// with a "/" or a NUL, and the name of an entry that exists are refused.
QString RenameRefusal(const QString &folder, const QString &newName);

// Renames the entry at `path` to `newName` in the same folder; empty on success, else what went wrong. Where
// the folder folds case, a name that differs only in case reaches the entry itself and is not another entry.
QString RenameEntry(const QString &path, const QString &newName);
