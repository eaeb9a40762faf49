/*
 * Answers how many bytes each TIFF entry type takes and whether it is an integer type, and holds
 * the group name and description tables indexed by TTagGroup.
 */
#include "fpeGlobal.h"

#include "TiffFieldTypes.h"

int TagElementSize(int tagType)
{
    // A negative code yields 0 here, so the cast to unsigned never sees it.
    return tagType < 0 ? 0 : static_cast<int>(TiffFieldTypeSize(static_cast<unsigned>(tagType)));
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
