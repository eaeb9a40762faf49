/*
 * Turns the first five bytes into a tag's class, type, options, pattern length and count, the next
 * bytes into its format pattern, and the rest into its raw data.
 */
#include "Exceptions.h"
#include "fpeExifData.h"
#include "fpeTags.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Every tag class with any type, options, count, format pattern and raw data,
// read back every way: the metadata's own exceptions are valid outcomes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    static const TTagClass classes[] = {
        TagClassOf<TIntegerTag>(),          TagClassOf<TFloatTag>(),        TagClassOf<TStringTag>(),
        TagClassOf<TBinaryTag>(),           TagClassOf<TSubIFDTag>(),       TagClassOf<TVersionTag>(),
        TagClassOf<TComponentsConfigTag>(), TagClassOf<TDateTimeTag>(),     TagClassOf<TGPSPositionTag>(),
        TagClassOf<TExposureTimeTag>(),     TagClassOf<TShutterSpeedTag>(), TagClassOf<TApertureTag>(),
        TagClassOf<TUserCommentTag>(),      TagClassOf<TXPTag>(),
    };
    TTagDef definition;
    definition.TagID = 0x87690001;
    definition.Name = "Fuzz";
    // Modulo 15 keeps the type between 0 and 14, so data[1] = 20 gives 5.
    definition.TagType = static_cast<TTagType>(data[1] % 15);
    definition.LookupList = "0:Zero,1:One, two,x:Ex";
    // There are at most 15 pattern bytes and never more than follow the header: with size 8 and
    // data[3] = 12, the length is min(12, 3) = 3.
    const size_t patternLength = std::min<size_t>(data[3] % 16, size - 5);
    definition.FormatString.assign(reinterpret_cast<const char *>(data + 5), patternLength);
    // Bits 0 to 2 and bits 3 to 5 of data[2] give the two options, so data[2] = 0x1D gives 5 and
    // 3.
    const TTagOptions options{static_cast<TTagOption>(data[2] & 7), static_cast<TTagOption>((data[2] >> 3) & 7)};
    const TTagClass tagClass = classes[data[0] % std::size(classes)];

    std::unique_ptr<TTag> tag;
    try {
        tag = tagClass->Create(definition, options);
    } catch (const Exception &) {
        return 0;
    }
    tag->SetRawData(std::vector<uint8_t>(data + 5 + patternLength, data + size));
    // The count is overridden only when the top bit of data[4] is set, and then with its low seven
    // bits, 0 to 127.
    if (data[4] & 0x80)
        tag->SetCount(data[4] & 0x7F);
    const std::function<void()> reads[] = {
        [&] { tag->GetAsString(); },
        [&] { tag->GetAsFloat(); },
        [&] { tag->GetAsFloatArray(); },
        [&] { tag->GetAsInteger(); },
        [&] { tag->GetAsIntegerArray(); },
        [&] { tag->GetAsRational(); },
        [&] { tag->GetAsRationalArray(); },
        [&] { tag->GetDescription(); },
        [&] { tag->SetAsString(std::string(data + 5 + patternLength, data + size)); },
    };
    for (const auto &read : reads) {
        // Each read has its own try, so one read that throws does not skip the rest.
        try {
            read();
        } catch (const Exception &) {
        }
    }
    return 0;
}
