/*
 * Helpers for the tag tests: a translator that answers for a single metadata text, builders for
 * tag definitions and for tags holding raw bytes, and MessageOf, which runs an action and returns
 * the EFpExif message it raises.
 */
#pragma once

#include "fpeTags.h"

#include <QString>
#include <QTranslator>
#include <memory>
#include <string>
#include <vector>

// Translates the one metadata text whose source starts with `sourceStart`, and no other.
class OneMetadataTranslation : public QTranslator {
public:
    OneMetadataTranslation(const QString &sourceStart, const QString &translation)
        : sourceStart_(sourceStart), translation_(translation)
    {
    }
    // Answers only in the fpestrconsts context for a source text that starts with sourceStart_. An
    // empty result lets Qt fall back to other translators or the source text.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QLatin1String(context) == QLatin1String("fpestrconsts") && QString(sourceText).startsWith(sourceStart_))
            return translation_;
        return {};
    }
    // A QTranslator with no loaded file counts as empty; this one loads no file but always
    // answers, so it reports itself as non-empty.
    bool isEmpty() const override { return false; }

private:
    QString sourceStart_;
    QString translation_;
};

// A definition of a tag in the EXIF sub-directory.
inline TTagDef Definition(const std::string &name, TTagType type, uint16_t count = 1, const std::string &format = "",
                          const std::string &lookup = "")
{
    TTagDef definition;
    // A fixed ID, so any test that needs a particular ID uses DefinitionWithID instead.
    definition.TagID = 0x87690001;
    definition.Name = name;
    definition.TagType = type;
    definition.Count = count;
    definition.FormatString = format;
    definition.LookupList = lookup;
    return definition;
}

inline TTagDef DefinitionWithID(uint32_t tagID, const std::string &name, TTagType type, uint16_t count = 1)
{
    TTagDef definition = Definition(name, type, count);
    definition.TagID = tagID;
    return definition;
}

template <typename T>
std::unique_ptr<T> TagWithData(const TTagDef &definition, std::vector<uint8_t> bytes, TTagOptions options = {})
{
    auto tag = std::make_unique<T>(definition, options);
    tag->SetRawData(bytes);
    return tag;
}

// The characters of the text as bytes, with no terminating zero.
inline std::vector<uint8_t> Bytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The message of the EFpExif the action raises.
template <typename F> std::string MessageOf(F action)
{
    // Only EFpExif is caught, so any other exception propagates and fails the test. A normal
    // return gives "(nothing raised)", which matches no expected message.
    try {
        action();
    } catch (const EFpExif &e) {
        return e.what();
    }
    return "(nothing raised)";
}
