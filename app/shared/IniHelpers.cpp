/*
 * Each function builds a temporary TIniFile on the given file name and forwards exactly one read
 * or write to it. The file object is destroyed as soon as the call returns.
 */
#include "IniHelpers.h"

#include "IniFile.h"

QString GetIniString(const QString &Section, const QString &Key, const QString &Default, const QString &Filename)
{
    // The value is taken from the temporary before it is destroyed at the end of this statement.
    return TIniFile(Filename).ReadString(Section, Key, Default);
}

int GetIniInt(const QString &Section, const QString &Key, int Default, const QString &Filename)
{
    return TIniFile(Filename).ReadInteger(Section, Key, Default);
}

bool GetIniBool(const QString &Section, const QString &Key, bool Default, const QString &Filename)
{
    return TIniFile(Filename).ReadBool(Section, Key, Default);
}

void SetIniString(const QString &Section, const QString &Key, const QString &Value, const QString &Filename)
{
    TIniFile(Filename).WriteString(Section, Key, Value);
}

void SetIniInt(const QString &Section, const QString &Key, int Value, const QString &Filename)
{
    TIniFile(Filename).WriteInteger(Section, Key, Value);
}
