#pragma once

#include <cstdint>
#include <string>

// The translatable texts of the metadata units: messages, descriptions and the
// "code:text" lookup lists. Each call returns the text in the language of the
// translation installed for the context "fpestrconsts", or the English original.
namespace fpestrconsts {

// Changes whenever a translation is installed or removed, so that tables built from these texts can tell
// whether building them again would give anything new.
uint64_t TranslationGeneration();

// Messages of the tag classes; "%s" is the tag's name unless noted otherwise.
std::string rsTagNoFloatValue();
std::string rsTagNoFloatArray();
std::string rsTagNoIntegerValue();
std::string rsTagNoIntegerArray();
std::string rsTagNoRationalValue();
std::string rsTagNoRationalArray();
std::string rsCannotAssignFloat();
std::string rsCannotAssignFloatArray();
std::string rsCannotAssignInteger();
std::string rsCannotAssignIntegerArray();
std::string rsCannotAssignRational();
std::string rsCannotAssignRationalArray();
std::string rsTagTypeNotSupported();
std::string rsValueOutOfRange(); // value, then name
std::string rsTagTypeNotAllowedForIntegerTag();
std::string rsUnknownValueInTag();
std::string rsTagTypeNotAllowedForFloatTag();
std::string rsTagTypeNotAllowedForFloatTagNamed();
std::string rsTagHasNonIntegerValue();
std::string rsTagHasNonIntegerValues();
std::string rsNoNegativeUnsignedRationals();
std::string rsInvalidGpsPosition(); // the rejected text
std::string rsJisUserCommentNotSupported();
std::string rsTagTypeNotAllowedForMakerNoteIntegerTag();
std::string rsTagTypeNotAllowedForMakerNoteFloatTag();

// Description of a tag that has neither a description nor a name.
std::string rsUnknown();

// Messages of the EXIF container and the thumbnail it holds.
std::string rsOnlyJpegThumbnails();
std::string rsThumbnailTooLarge();
std::string rsCouldNotReadThumbnail();
std::string rsErrorWritingThumbnail();

// Messages of the metadata container.
std::string rsFileNotFound(); // the file name
std::string rsUnknownImageFormat();

// Messages and warnings of the EXIF reader.
std::string rsMoreThumbnailTagsThanExpected();
std::string rsIncompleteIFDRecord();        // stream position
std::string rsIncorrectTagType();           // type, entry number, tag number, file name
std::string rsDirectoryAlreadyRead();       // stream position
std::string rsDirectoriesNestedTooDeeply(); // stream position
std::string rsTagDataPastEnd();             // tag number, stream position
std::string rsTooManyDirectoryEntries();
std::string rsTooMuchTagData();
std::string rsUnknownTagSkipped(); // tag number, type
std::string rsThumbnailSkipped();  // the thumbnail's message
std::string rsIptcTagSkipped();    // the IPTC reader's message

// Description of the EXIF tag with this name; empty for the tags that have none.
std::string rsExifTagDescription(const std::string &tagName);

// Messages of the IPTC and XMP units.
std::string rsIncorrectFileStructure();
std::string rsNoValidIptcSignature();
std::string rsNoValidIptcFile();
std::string rsIptcExtendedDataSizeNotSupported(); // the number of size bytes
std::string rsIptcDatatypeNotSupported();         // the tag's name
std::string rsOnlyNumericUrgency();
std::string rsImageResourceBlockTooLarge(); // the block's ID
std::string rsXmpDataSizeTooLarge();
std::string rsErrorReadingXmpData(); // the XML parser's message follows

// Messages of the writers and of writing a JPEG file with its metadata.
std::string rsImageFormatNotSupported();
std::string rsIncorrectStreamPosition();
std::string rsDataSizeTooLarge();
std::string rsImageResourceNameTooLong(); // the whole name
std::string rsNotLinkedToImage();
std::string rsImageDataFileNotExisting(); // the file name
std::string rsUnsupportedSaveFormat();
std::string rsWritingNotImplemented(); // the format's name
std::string rsIncompleteJpegSegmentHeader();
std::string rsJpegSegmentMarkerExpected();
std::string rsJpegReadWriteErrorInSegment(); // the marker byte
std::string rsJpegCompressedDataWriteError();

// Descriptions of the IPTC datasets, named after the datasets.
std::string rsIptcCodedCharacterSet();
std::string rsIptcRecordVersion();
std::string rsIptcObjectType();
std::string rsIptcObjectAttr();
std::string rsIptcObjectName();
std::string rsIptcEditStatus();
std::string rsIptcEditorialUpdate();
std::string rsIptcUrgency();
std::string rsIptcSubRef();
std::string rsIptcCategory();
std::string rsIptcSuppCategory();
std::string rsIptcFixtureID();
std::string rsIptcKeyWords();
std::string rsIptcContentLocCode();
std::string rsIptcContentLocName();
std::string rsIptcReleaseDate();
std::string rsIptcReleaseTime();
std::string rsIptcExpireDate();
std::string rsIptcExpireTime();
std::string rsIptcSpecialInstruct();
std::string rsIptcActionAdvised();
std::string rsIptcRefService();
std::string rsIptcRefDate();
std::string rsIptcRefNumber();
std::string rsIptcDateCreated();
std::string rsIptcTimeCreated();
std::string rsIptcDigitizeDate();
std::string rsIptcDigitizeTime();
std::string rsIptcOriginatingProgram();
std::string rsIptcProgramVersion();
std::string rsIptcObjectCycle();
std::string rsIptcByLine();
std::string rsIptcByLineTitle();
std::string rsIptcCity();
std::string rsIptcSubLocation();
std::string rsIptcState();
std::string rsIptcLocationCode();
std::string rsIptcLocationName();
std::string rsIptcTransmissionRef();
std::string rsIptcImageHeadline();
std::string rsIptcImageCredit();
std::string rsIptcSource();
std::string rsIptcCopyright();
std::string rsIptcContact();
std::string rsIptcImageCaption();
std::string rsIptcImageCaptionWriter();
std::string rsIptcImageType();
std::string rsIptcOrientation();
std::string rsIptcLangID();

// Lookup lists of the IPTC datasets Urgency, ObjectCycle and Orientation.
std::string rsurgencylkup();
std::string rsobjectcyclelkup();
std::string rsiptcorientationlkup();

// Lookup lists of the EXIF tags (the source names the tags that use each).
std::string rssubfiletypelkup();
std::string rscompressionlkup();
std::string rsphotometricintlkup();
std::string rsthresholdinglkup();
std::string rsfillorderlkup();
std::string rsorientationlkup();
std::string rsplanarconfigurationlkup();
std::string rsresolutionunitlkup();
std::string rspredictorlkup();
std::string rsinksetlkup();
std::string rsycbcrposlkup();
std::string rsexposureprogramlkup();
std::string rssensitivitytypelkup();
std::string rsmeteringmodelkup();
std::string rslightsourcelkup();
std::string rsflashlkup();
std::string rscolorspacelkup();
std::string rsfocalplaneresunitlkup();
std::string rssensingmethodlkup();
std::string rsfilesourcelkup();
std::string rsscenetypelkup();
std::string rscustomrenderedlkup();
std::string rsexposuremodelkup();
std::string rsautomanual();
std::string rsscenecapturetypelkup();
std::string rsgaincontrollkup();
std::string rsnormallowhigh();
std::string rsnormalsofthard();
std::string rssubjectdistancerangelkup();
std::string rsgpslatitudereflkup();
std::string rsgpslongitudereflkup();
std::string rsgpsaltitudereflkup();
std::string rsgpsmeasuremodelkup();
std::string rsgpsspeedreflkup();
std::string rsgpstrackreflkup();
std::string rsgpsdistancereflkup();
std::string rsgpsdatedifferentiallkup();

} // namespace fpestrconsts
