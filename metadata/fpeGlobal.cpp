#include "fpeGlobal.h"

int TagElementSize(int tagType)
{
    static constexpr int sizes[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return tagType >= ttUInt8 && tagType <= ttIFD ? sizes[tagType] : 0;
}

bool IsIntegerType(int tagType)
{
    return tagType == ttUInt8 || tagType == ttUInt16 || tagType == ttUInt32 || tagType == ttSInt8 ||
           tagType == ttSInt16 || tagType == ttSInt32;
}

const char *const GroupNames[TagGroupCount] = {
    "", "JFIF", "IFD0", "IFD1", "EXIF", "INTEROP", "GPS", "MAKERNOTE", "MAKERNOTE_SUBIFD", "IPTC",
};

const char *const GroupDescriptions[TagGroupCount] = {
    "", "JPEG", "Primary", "Thumbnail", "EXIF", "InterOperability", "GPS", "Maker Notes", "Maker Notes Subdir", "IPTC",
};
