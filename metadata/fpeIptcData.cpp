/*
 * Builds and searches the process-wide list of IPTC dataset definitions, and implements the IPTC
 * tag kinds and the IPTC container. The list is rebuilt only when it is missing or the translation
 * generation has changed. The tag kinds keep their text in rawData_ and drop trailing NUL bytes
 * when reading. Multi-value tags join repeated datasets with ValueSeparator and show them joined
 * by ", ". Date and time tags store the compact yyyymmdd and hhnnss forms and show them through a
 * format pattern. TIptcData holds tags keyed by TagID, where adding a tag replaces any tag with
 * the same ID at its position, alongside Adobe image resource blocks, and exports the non-empty
 * values as text.
 */
#include "fpeIptcData.h"

#include "DateTime.h"
#include "Format.h"
#include "NumberText.h"
#include "Utf8Boundaries.h"
#include "fpeUtils.h"
#include "fpestrconsts.h"

using namespace fpestrconsts;

namespace {

// A function-local static, so the pointer exists from the first call; it stays null until a fill
// and becomes null again after FreeIptcTagDefs.
std::unique_ptr<TTagDefList> &IptcTagDefs()
{
    static std::unique_ptr<TTagDefList> list;
    return list;
}

// Builds the list only when it is absent. An existing list is not refreshed after a translation
// change; that needs FillIptcTagDefinitions.
TTagDefList &ExistingIptcTagDefs()
{
    if (!IptcTagDefs())
        FillIptcTagDefinitions();
    return *IptcTagDefs();
}

// Each string definition names the tag class that AddTagFromDef creates. Datasets that may repeat,
// such as KeyWords or ByLine, use TIptcMultiStringTag so AppendToMultiStringTag can add later
// occurrences to the first.
void AddIptcTagDefinitions(TTagDefList &list)
{
    list.AddStringTag(IptcTagID(1, 90), "CodedCharacterSet", 32, rsIptcCodedCharacterSet(), "",
                      TagClassOf<TIptcCodedCharacterSetTag>());
    list.AddUInt16Tag(IptcTagID(2, 0), "RecordVersion", 1, rsIptcRecordVersion());
    list.AddStringTag(IptcTagID(2, 3), "ObjectType", 64, rsIptcObjectType(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 4), "ObjectAttr", 68, rsIptcObjectAttr(), "", TagClassOf<TIptcObjectAttrTag>());
    list.AddStringTag(IptcTagID(2, 5), "ObjectName", 64, rsIptcObjectName(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 7), "EditStatus", 64, rsIptcEditStatus(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 8), "EditorialUpdate", 2, rsIptcEditorialUpdate(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 10), "Urgency", 1, rsIptcUrgency(), rsurgencylkup(), TagClassOf<TIptcUrgencyTag>());
    list.AddStringTag(IptcTagID(2, 12), "SubRef", 236, rsIptcSubRef(), "", TagClassOf<TIptcMultiStringTag>());
    list.AddStringTag(IptcTagID(2, 15), "Category", 3, rsIptcCategory(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 20), "SuppCategory", 32, rsIptcSuppCategory(), "",
                      TagClassOf<TIptcMultiStringTag>());
    list.AddStringTag(IptcTagID(2, 22), "FixtureID", 32, rsIptcFixtureID(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 25), "KeyWords", 64, rsIptcKeyWords(), "", TagClassOf<TIptcMultiStringTag>());
    list.AddStringTag(IptcTagID(2, 26), "ContentLocCode", 3, rsIptcContentLocCode(), "",
                      TagClassOf<TIptcMultiStringTag>());
    list.AddStringTag(IptcTagID(2, 27), "ContentLocName", 64, rsIptcContentLocName(), "",
                      TagClassOf<TIptcMultiStringTag>());
    list.AddStringTag(IptcTagID(2, 30), "ReleaseDate", 8, rsIptcReleaseDate(), "", TagClassOf<TIptcDateTag>());
    list.AddStringTag(IptcTagID(2, 35), "ReleaseTime", 11, rsIptcReleaseTime(), "", TagClassOf<TIptcTimeTag>());
    list.AddStringTag(IptcTagID(2, 37), "ExpireDate", 8, rsIptcExpireDate(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 38), "ExpireTime", 11, rsIptcExpireTime(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 40), "SpecialInstruct", 256, rsIptcSpecialInstruct(), "",
                      TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 42), "ActionAdvised", 2, rsIptcActionAdvised(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 45), "RefService", 65535, rsIptcRefService(), "", TagClassOf<TIptcMultiStringTag>());
    list.AddStringTag(IptcTagID(2, 47), "RefDate", 65535, rsIptcRefDate(), "", TagClassOf<TIptcMultiStringTag>());
    list.AddStringTag(IptcTagID(2, 50), "RefNumber", 65535, rsIptcRefNumber(), "", TagClassOf<TIptcMultiStringTag>());
    list.AddStringTag(IptcTagID(2, 55), "DateCreated", 8, rsIptcDateCreated(), "", TagClassOf<TIptcDateTag>());
    list.AddStringTag(IptcTagID(2, 60), "TimeCreated", 11, rsIptcTimeCreated(), "", TagClassOf<TIptcTimeTag>());
    list.AddStringTag(IptcTagID(2, 62), "DigitizeDate", 8, rsIptcDigitizeDate(), "", TagClassOf<TIptcDateTag>());
    list.AddStringTag(IptcTagID(2, 63), "DigitizeTime", 11, rsIptcDigitizeTime(), "", TagClassOf<TIptcTimeTag>());
    list.AddStringTag(IptcTagID(2, 65), "OriginatingProgram", 32, rsIptcOriginatingProgram(), "",
                      TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 70), "ProgramVersion", 10, rsIptcProgramVersion(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 75), "ObjectCycle", 1, rsIptcObjectCycle(), rsobjectcyclelkup(),
                      TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 80), "ByLine", 32, rsIptcByLine(), "", TagClassOf<TIptcMultiStringTag>());
    list.AddStringTag(IptcTagID(2, 85), "ByLineTitle", 32, rsIptcByLineTitle(), "", TagClassOf<TIptcMultiStringTag>());
    list.AddStringTag(IptcTagID(2, 90), "City", 32, rsIptcCity(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 92), "SubLocation", 32, rsIptcSubLocation(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 95), "State", 32, rsIptcState(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 100), "LocationCode", 3, rsIptcLocationCode(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 101), "LocationName", 64, rsIptcLocationName(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 103), "TransmissionRef", 32, rsIptcTransmissionRef(), "",
                      TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 105), "ImageHeadline", 256, rsIptcImageHeadline(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 110), "ImageCredit", 32, rsIptcImageCredit(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 115), "Source", 32, rsIptcSource(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 116), "Copyright", 128, rsIptcCopyright(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 118), "Contact", 128, rsIptcContact(), "", TagClassOf<TIptcMultiStringTag>());
    list.AddStringTag(IptcTagID(2, 120), "ImageCaption", 2000, rsIptcImageCaption(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 122), "ImageCaptionWriter", 32, rsIptcImageCaptionWriter(), "",
                      TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 130), "ImageType", 2, rsIptcImageType(), "", TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 131), "Orientation", 1, rsIptcOrientation(), rsiptcorientationlkup(),
                      TagClassOf<TIptcStringTag>());
    list.AddStringTag(IptcTagID(2, 135), "LangID", 3, rsIptcLangID(), "", TagClassOf<TIptcStringTag>());
}

// The first `length` bytes of `text`, moved back to the start of a UTF-8 character.
std::string CutAtCharacter(const std::string &text, size_t length)
{
    // Example: "héllo" is 6 bytes (é takes 2). A length of 2 lands on é's second byte, so the cut
    // moves back to 1 and gives "h".
    if (text.size() <= length)
        return text;
    return text.substr(0, CharacterStartAtOrBefore(text, length));
}

// Decimal fields at fixed places, as the IPTC text forms have them.
bool FieldsOf(const std::string &text, std::initializer_list<std::pair<size_t, size_t>> places, int *values)
{
    // Every place must lie inside the text and parse as an integer, or the whole call fails.
    // `values` needs room for one int per place. Example: "12345678" with the date places gives
    // 1234, 56 and 78.
    for (const auto &[position, length] : places) {
        int32_t value = 0;
        // The bounds test comes first because string_view::substr throws when the position is past
        // the end. It also rejects a field cut short by the end of the text.
        if (position + length > text.size() || !TryStrToInt(std::string_view(text).substr(position, length), value))
            return false;
        *values++ = value;
    }
    return true;
}

bool TryIptcDate(const std::string &text, TDateTime &date)
{
    int fields[3];
    // Only the first 8 characters are read and anything after them is ignored. TryEncodeDate then
    // rejects impossible dates, such as month 56 in the example above.
    return FieldsOf(text, {{0, 4}, {4, 2}, {6, 2}}, fields) && TryEncodeDate(fields[0], fields[1], fields[2], date);
}

bool TryIptcTime(const std::string &text, TDateTime &time)
{
    int fields[3];
    // Reads hh, mm and ss from the first 6 characters and ignores the rest, including any zone
    // suffix the setter appends. Milliseconds are always 0.
    return FieldsOf(text, {{0, 2}, {2, 2}, {4, 2}}, fields) && TryEncodeTime(fields[0], fields[1], fields[2], 0, time);
}

std::string PatternOr(const std::string &formatString, const char *fallback)
{
    // A tag with an empty FormatString falls back to the default pattern of its kind.
    return formatString.empty() ? std::string(fallback) : formatString;
}

// The translation generation the list was last built under. Because the fill also requires the
// list to exist, the initial 0 cannot skip the first build.
uint64_t iptcDefinitionsTranslation = 0;
int64_t iptcDefinitionFills = 0;

} // namespace

// Nothing can change a definition once it is in the list, so only a new translation of its texts asks
// for building it again.
void FillIptcTagDefinitions()
{
    // Rebuilds are skipped only when a list exists and was built under the current generation.
    // Every rebuild raises the fill counter.
    const uint64_t translation = TranslationGeneration();
    if (IptcTagDefs() && iptcDefinitionsTranslation == translation)
        return;
    iptcDefinitionsTranslation = translation;
    ++iptcDefinitionFills;
    // The list object is created only if absent; otherwise the same object is emptied and filled
    // again.
    if (!IptcTagDefs())
        IptcTagDefs() = std::make_unique<TTagDefList>();
    IptcTagDefs()->Clear();
    AddIptcTagDefinitions(*IptcTagDefs());
}

// Goes through ExistingIptcTagDefs, so a freed list is rebuilt on demand.
const TTagDef *FindIptcTagDef(uint32_t tagID)
{
    return ExistingIptcTagDefs().FindByID(tagID);
}

const TTagDef *FindIptcTagDefByName(const std::string &name)
{
    return ExistingIptcTagDefs().FindByName(name);
}

int64_t IptcTagDefinitionFills()
{
    return iptcDefinitionFills;
}

void FreeIptcTagDefs()
{
    // Afterwards the next lookup or TIptcData constructor builds a fresh list.
    IptcTagDefs().reset();
}

// ---------------------------------------------------------------------------- TIptcStringTag

TIptcStringTag::TIptcStringTag(const TTagDef &definition, TTagOptions options)
    : TStringTag(definition, options), maxLength_(definition.Count)
{
    // count_ starts at 1. AddString later sets it to the raw byte count.
    count_ = 1;
}

std::string TIptcStringTag::StoredText() const
{
    // Strips every trailing NUL, so a value stored with its terminator, as AddString writes it,
    // reads back without it. NUL bytes inside the text stay.
    std::string text(rawData_.begin(), rawData_.end());
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// ---------------------------------------------------------------------------- TIptcCodedCharacterSetTag

std::string TIptcCodedCharacterSetTag::GetAsString() const
{
    // Text equal to IptcUtf8Escape is shown as "UTF8". Any other text is shown byte by byte with
    // spaces between, and 0x1B is written as ESC, so bytes 0x1B 'A' show as "ESC A".
    const std::string text = StoredText();
    if (text == IptcUtf8Escape)
        return "UTF8";
    std::string result;
    for (char c : text) {
        if (!result.empty())
            result += ' ';
        if (c == '\x1B')
            result += "ESC";
        else
            result += c;
    }
    return result;
}

void TIptcCodedCharacterSetTag::SetAsString(const std::string &value)
{
    // Only the name UTF8, in any ASCII case, is translated. Any other value is stored as given.
    TIptcStringTag::SetAsString(CompareTextIgnoreCase(value, "UTF8") ? IptcUtf8Escape : value);
}

// ---------------------------------------------------------------------------- TIptcMultiStringTag

std::string TIptcMultiStringTag::GetAsString() const
{
    // Example: stored bytes a, ValueSeparator, b show as "a, b".
    std::string result;
    for (char c : StoredText()) {
        if (c == ValueSeparator)
            result += IptcMultiTagSeparator;
        else
            result += c;
    }
    return result;
}

void TIptcMultiStringTag::SetAsString(const std::string &value)
{
    // Empties the tag, then splits on ", " and appends each part as its own value. A single value
    // that contains ", " therefore ends up stored as several values.
    SetAsWritten(std::string());
    for (const std::string &part : SplitText(value, IptcMultiTagSeparator))
        AddString(part);
}

// Appended in place: a copy of the stored values for each new one would make a long run of repeated
// datasets cost the square of its length.
void TIptcMultiStringTag::AddString(const std::string &value)
{
    // The limit applies to each value separately and cuts at a character start, so KeyWords allows
    // 64 bytes per keyword, not 64 in total.
    const std::string text = CutAtCharacter(value, MaxLength() > 0 ? static_cast<size_t>(MaxLength()) : 0);
    // Drops the terminator first, so the layout stays value, separator, value, NUL.
    while (!rawData_.empty() && rawData_.back() == 0)
        rawData_.pop_back();
    if (!rawData_.empty())
        rawData_.push_back(static_cast<uint8_t>(ValueSeparator));
    rawData_.insert(rawData_.end(), text.begin(), text.end());
    // The terminator is added only when something is stored. An empty first value leaves rawData_
    // empty and gets no separator. Example: adding "a" then "b" gives 'a', SEP, 'b', 0.
    if (!rawData_.empty())
        rawData_.push_back(0);
    // Counts only the bytes of the values themselves, not separators or terminators.
    textBytesWritten_ += static_cast<int64_t>(text.size());
    // In the example above count_ becomes 4, which includes the separator and the NUL.
    count_ = static_cast<int32_t>(rawData_.size());
}

// ---------------------------------------------------------------------------- TIptcUrgencyTag

void TIptcUrgencyTag::SetAsString(const std::string &value)
{
    int32_t urgency = 0;
    // An empty value is accepted and clears the tag. Otherwise the value must parse as an integer
    // from 0 to 9: "5" is stored, "10" throws EFpExif.
    if (!value.empty() && !(TryStrToInt(value, urgency) && urgency >= 0 && urgency <= 9))
        throw EFpExif(rsOnlyNumericUrgency());
    TIptcStringTag::SetAsString(value);
}

// ---------------------------------------------------------------------------- TIptcDateTag

std::string TIptcDateTag::GetAsString() const
{
    const std::string text = StoredText();
    TDateTime date = 0;
    // Stored text that is not a valid yyyymmdd date is shown unchanged instead of failing.
    if (!TryIptcDate(text, date))
        return text;
    return FormatDateTime(PatternOr(FormatString(), "yyyy-mm-dd"), date, MetadataFormatSettings());
}

void TIptcDateTag::SetAsString(const std::string &value)
{
    if (value.empty()) {
        SetAsWritten(value);
        return;
    }
    // When the display pattern is already the compact one, the dedicated IPTC parser reads the
    // value. Otherwise the value is scanned with the display pattern.
    const TDateTime date = FormatString() == "yyyymmdd"
                               ? IptcDateStrToDate(value)
                               : ScanDateTime(PatternOr(FormatString(), "yyyy-mm-dd"), value, MetadataFormatSettings());
    // Whatever pattern the value arrives in, it is always stored in the compact form that
    // TryIptcDate reads back.
    SetAsWritten(FormatDateTime("yyyymmdd", date));
}

// ---------------------------------------------------------------------------- TIptcTimeTag

std::string TIptcTimeTag::GetAsString() const
{
    const std::string text = StoredText();
    TDateTime time = 0;
    if (!TryIptcTime(text, time))
        return text;
    return FormatDateTime(PatternOr(FormatString(), "hh:nn:ss"), time, MetadataFormatSettings());
}

void TIptcTimeTag::SetAsString(const std::string &value)
{
    if (value.empty()) {
        SetAsWritten(value);
        return;
    }
    // Parses the value the same way the date setter does, with hhnnss as the compact pattern.
    const TDateTime time = FormatString() == "hhnnss"
                               ? IptcTimeStrToTime(value)
                               : ScanDateTime(PatternOr(FormatString(), "hh:nn:ss"), value, MetadataFormatSettings());
    // The stored zone is always the local machine's zone, never one taken from the value.
    // GetAsString ignores it when showing the time.
    SetAsWritten(FormatDateTime("hhnnss", time) + LocalTimeZoneText());
}

// ---------------------------------------------------------------------------- TIptcData

TIptcData::TIptcData()
{
    // Fills or refreshes the shared definitions so later lookups by name use the current
    // translation.
    FillIptcTagDefinitions();
}

void TIptcData::Clear()
{
    // Clears both stores: the resource blocks and the tags.
    blocks_.Clear();
    tags_.Clear();
}

TTag *TIptcData::TagWithId(uint32_t tagID) const
{
    const int index = tags_.IndexOfTagID(tagID);
    return index < 0 ? nullptr : tags_.Items(index);
}

TTag *TIptcData::TagNamed(const std::string &name) const
{
    // Linear search that ignores case and returns the first tag whose name matches.
    for (int i = 0; i < tags_.Count(); ++i)
        if (CompareTextIgnoreCase(tags_.Items(i)->Name(), name))
            return tags_.Items(i);
    return nullptr;
}

TTag *TIptcData::TagNamedOrNew(const std::string &name)
{
    if (TTag *tag = TagNamed(name))
        return tag;
    // A new tag is made only when no tag has this name. An unknown name finds no definition, and
    // AddTagFromDef then returns nullptr.
    return AddTagFromDef(FindIptcTagDefByName(name));
}

TTag *TIptcData::AddTagFromDef(const TTagDef *definition)
{
    if (!definition)
        return nullptr;
    // Definitions without a class get a plain TTag. Every tag made here is marked big-endian.
    const TTagClass tagClass = definition->TagClass ? definition->TagClass : TagClassOf<TTag>();
    std::unique_ptr<TTag> tag = tagClass->Create(*definition, TTagOptions{toBigEndian});
    // The pointer is taken before ownership moves to the list. If a tag with this TagID already
    // existed, it is replaced at its position, and the pointer refers to the new tag.
    TTag *placed = tag.get();
    AddOrReplaceTag(std::move(tag));
    return placed;
}

void TIptcData::ReplaceAt(int index, std::unique_ptr<TTag> tag)
{
    // Deleting and then inserting at the same index keeps the tag's place in export order.
    tags_.Delete(index);
    tags_.Insert(index, std::move(tag));
}

int TIptcData::AddOrReplaceTag(std::unique_ptr<TTag> tag)
{
    // A null tag changes nothing and reports -1.
    if (!tag)
        return -1;
    const int index = tags_.IndexOfTagID(tag->TagID());
    if (index < 0)
        return tags_.Add(std::move(tag));
    ReplaceAt(index, std::move(tag));
    return index;
}

void TIptcData::ReplaceMatch(int index, std::unique_ptr<TTag> tag)
{
    // When either the new tag or the tag at index is read-only, the call returns without change or
    // error. Otherwise a null tag deletes the match, and a missing match plus a null tag does
    // nothing.
    if ((tag && tag->ReadOnly()) || (index >= 0 && tags_.Items(index)->ReadOnly()))
        return;
    if (index < 0)
        AddOrReplaceTag(std::move(tag));
    else if (tag)
        ReplaceAt(index, std::move(tag));
    else
        tags_.Delete(index);
}

void TIptcData::ReplaceTagWithId(uint32_t tagID, std::unique_ptr<TTag> tag)
{
    ReplaceMatch(tags_.IndexOfTagID(tagID), std::move(tag));
}

void TIptcData::ReplaceTagNamed(const std::string &name, std::unique_ptr<TTag> tag)
{
    const TTag *match = TagNamed(name);
    // The tag found by name is turned into its index so the same replace and delete rules apply as
    // for a search by ID.
    ReplaceMatch(match ? tags_.IndexOf(match) : -1, std::move(tag));
}

void TIptcData::AppendToMultiStringTag(TTag *existing, const TTag &newTag)
{
    // Only multi-value tags take the new value, using its display text. For any other kind of tag
    // newTag is ignored.
    if (auto *multi = dynamic_cast<TIptcMultiStringTag *>(existing))
        multi->AddString(newTag.GetAsString());
}

void TIptcData::AddImageResourceBlock(uint16_t id, const std::string &name, const std::vector<uint8_t> &bytes)
{
    auto block = std::make_unique<TAdobeImageResourceBlock>();
    block->ImageResourceID = id;
    block->ResourceName = name;
    // The bytes are copied into the block. Blocks keep the order they were added in, and
    // GetImageResourceBlock reads them by that index.
    block->ResourceData = bytes;
    blocks_.Add(std::move(block));
}

void TIptcData::GetImageResourceBlock(int index, uint16_t &id, std::string &name, std::vector<uint8_t> &bytes) const
{
    // The index is not range-checked here; it is passed straight to blocks_.Items.
    const TAdobeImageResourceBlock *block = blocks_.Items(index);
    id = block->ImageResourceID;
    name = block->ResourceName;
    bytes = block->ResourceData;
}

void TIptcData::ExportToStrings(std::vector<std::string> &list, TExportOptions options,
                                const std::string &separator) const
{
    // With no tags nothing is written, not even the heading.
    if (tags_.Count() == 0)
        return;
    // A blank line separates this section from anything already in the list.
    if (!list.empty())
        list.emplace_back();
    list.emplace_back("*** IPTC ***");
    const bool decimal = options.Contains(eoShowDecimalTagID);
    const bool hex = options.Contains(eoShowHexTagID);
    for (int i = 0; i < tags_.Count(); ++i) {
        const TTag *tag = tags_.Items(i);
        const std::string value = tag->GetAsString();
        // Tags whose display text is empty are left out.
        if (value.empty())
            continue;
        std::string caption = tag->GetDescription();
        // The ID prefix appears only when exactly one of the decimal and hex options is set; with
        // both or neither, only the description is shown. The hex form is padded to at least 4
        // digits.
        if (decimal && !hex)
            caption = Format("[%d] %s", {static_cast<int32_t>(tag->TagID()), caption});
        else if (hex && !decimal)
            caption = Format("[$%.4x] %s", {tag->TagID(), caption});
        list.push_back(caption + separator + value);
    }
}
