/*
 * Translates a message key in context "TScriptEngine" through QCoreApplication::translate, fills
 * its placeholders with arguments read as UTF-8, and returns the result as a UTF-8 std::string.
 */
#include "ScriptMessages.h"

#include <QCoreApplication>

namespace ScriptMessages {

namespace {

QString Translated(const char *text)
{
    return QCoreApplication::translate("TScriptEngine", text);
}

QString FromUtf8(std::string_view text)
{
    // The size is passed along, so the argument need not end in a null byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::string Text(const char *text)
{
    return Translated(text).toStdString();
}

std::string Text(const char *text, std::string_view argument)
{
    return Translated(text).arg(FromUtf8(argument)).toStdString();
}

std::string Text(const char *text, std::string_view first, std::string_view second, std::string_view third)
{
    return Translated(text).arg(FromUtf8(first), FromUtf8(second), FromUtf8(third)).toStdString();
}

} // namespace ScriptMessages
