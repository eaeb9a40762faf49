#pragma once

#include <QString>

// One value per call: each opens the INI file, reads or writes the value and closes it again,
// so nothing is cached and a value written anywhere is seen by the next read everywhere.
QString GetIniString(const QString &Section, const QString &Key, const QString &Default, const QString &Filename);
int GetIniInt(const QString &Section, const QString &Key, int Default, const QString &Filename);
bool GetIniBool(const QString &Section, const QString &Key, bool Default, const QString &Filename);
void SetIniString(const QString &Section, const QString &Key, const QString &Value, const QString &Filename);
void SetIniInt(const QString &Section, const QString &Key, int Value, const QString &Filename);
