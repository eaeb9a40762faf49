#pragma once

#include <QString>

// The installation's format table "flformats.ini": which loader opens each file extension, and the batch
// list's file mask. It is read again whenever its file has changed, so an edited table counts at once.

inline constexpr const char *FormatTableName = "flformats.ini";

// The table in the working folder when there is one there, otherwise the one beside the program. Every
// reader of the table goes through this one lookup.
QString FormatTablePath();

// The upper-case extension of the path's file name with its dot (".JPG"); empty without one.
QString UpperCaseExtension(const QString &path);

// The loader kind of the file's extension: 0 to 11, or -1 for a missing table or key or a value that is
// not a number.
int LoaderKindOf(const QString &path);

// Every extension of the table as a file mask, in table order: "*.JPG;*.PNG;"; empty without a table.
QString FolderStripMask();
