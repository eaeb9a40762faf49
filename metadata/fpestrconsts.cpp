#include "fpestrconsts.h"

#include <QCoreApplication>

namespace fpestrconsts {

namespace {

std::string Tr(const char *text)
{
    return QCoreApplication::translate("fpestrconsts", text).toStdString();
}

} // namespace

std::string rsTagNoFloatValue()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return a float value"));
}
std::string rsTagNoFloatArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return a float array."));
}
std::string rsTagNoIntegerValue()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return an integer"));
}
std::string rsTagNoIntegerArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return an integer array."));
}
std::string rsTagNoRationalValue()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return a rational value"));
}
std::string rsTagNoRationalArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" does not return a rational array."));
}
std::string rsCannotAssignFloat()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign a float value to tag \"%s\"."));
}
std::string rsCannotAssignFloatArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign a float array to tag \"%s\"."));
}
std::string rsCannotAssignInteger()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign an integer value to tag \"%s\"."));
}
std::string rsCannotAssignIntegerArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign an integer array to tag \"%s\"."));
}
std::string rsCannotAssignRational()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign an rational value to tag \"%s\"."));
}
std::string rsCannotAssignRationalArray()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Cannot assign a rational array to tag \"%s\"."));
}
std::string rsTagTypeNotSupported()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "[TTagDefList.AddTag] TagType not supported."));
}
std::string rsValueOutOfRange()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Value %d out of range for tag \"%s\""));
}
std::string rsTagTypeNotAllowedForIntegerTag()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "TagType not allowed for TIntegerTag"));
}
std::string rsUnknownValueInTag()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Unknown value in tag \"%s\""));
}
std::string rsTagTypeNotAllowedForFloatTag()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "TagType not allowed for TFloatTag"));
}
std::string rsTagTypeNotAllowedForFloatTagNamed()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "TagType not allowed for TFloatTag \"%s\""));
}
std::string rsTagHasNonIntegerValue()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" has a non-integer value."));
}
std::string rsTagHasNonIntegerValues()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag \"%s\" contains non-integer values."));
}
std::string rsNoNegativeUnsignedRationals()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "No negative values for unsigned-rational tags."));
}
std::string rsInvalidGpsPosition()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "\"%s\" is not a valid GPS position string."));
}
std::string rsJisUserCommentNotSupported()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "JIS-encoded user comment is not supported."));
}
std::string rsTagTypeNotAllowedForMakerNoteIntegerTag()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag type not allowed for TMakerNoteIntegerTag"));
}
std::string rsTagTypeNotAllowedForMakerNoteFloatTag()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Tag type not allowed for TMakerNoteFloatTag"));
}

std::string rsUnknown()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "Unknown"));
}

// SubfileType
std::string rssubfiletypelkup()
{
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts",
        "0:Full-resolution image,1:Reduced-resolution image,2:Single page of multi-page image,3:Single page of "
        "multi-page reduced-resolution image,4:Transparency mask,5:Transparency mask of reduced-resolution "
        "image,6:Transparency mask of multi-page image,7:Transparency mask of reduced-resolution multi-page image"));
}

// Compression, ThumbnailCompression
std::string rscompressionlkup()
{
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts",
        "1:Uncompressed,2:CCITT 1D,3:T4/Group 3 Fax,4:T6/Group 4 Fax,5:LZW,6:JPEG (old-style),7:JPEG,8:Adobe "
        "Deflate,9:JBIG B&W,10:JBIG Color,99:JPEG,262:Kodak 262,32766:Next,32767:Sony ARW Compressed,32769:Packed "
        "RAW,32770:Samsung SRW Compressed,32771:CCIRLEW,32772:Samsung SRW Compressed "
        "2,32773:PackBits,32809:Thunderscan,32867:Kodak KDC "
        "Compressed,32895:IT8CTPAD,32896:IT8LW,32897:IT8MP,32898:IT8BL,32908:PixarFilm,32909:PixarLog,32946:Deflate,"
        "32947:DCS,34661:JBIG,34676:SGILog,34677:SGILog24,34712:JPEG 2000,34713:Nikon NEF Compressed,34715:JBIG2 TIFF "
        "FX,34718:Microsoft Document Imaging (MDI) Binary Level Codec,34719:Microsoft Document Imaging (MDI) "
        "Progressive Transform Codec,34720:Microsoft Document Imaging (MDI) Vector,34892:Lossy JPEG,65000:Kodak DCR "
        "Compressed,65535:Pentax PEF Compressed"));
}

// PhotometricInterpretation
std::string rsphotometricintlkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:White is zero,1:Black is zero,2:RGB,3:RGB palette,4:Transparency "
                                                "mask,5:CMYK,6:YCbCr,8:CIELab,9:ICCLab,10:ITULab,32803:Color filter "
                                                "array,32844:Pixar LogL,32845:Pixar LogLuv,34892:Linear Raw"));
}

// Thresholding
std::string rsthresholdinglkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts",
                                "1:No dithering or halftoning,2:Ordered dither or halftone,3:Randomized dither"));
}

// FillOrder
std::string rsfillorderlkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:Normal,2:Reversed"));
}

// Orientation
std::string rsorientationlkup()
{
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts", "1:Horizontal (normal),2:Mirror horizontal,3:Rotate 180,4:Mirror vertical,5:Mirror horizontal "
                        "and rotate 270 CW,6:Rotate 90 CW,7:Mirror horizontal and rotate 90 CW,8:Rotate 270 CW"));
}

// PlanarConfiguration
std::string rsplanarconfigurationlkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:Chunky,2:Planar"));
}

// ResolutionUnit, ThumbnailResolutionUnit
std::string rsresolutionunitlkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:None,2:inches,3:cm"));
}

// Predictor
std::string rspredictorlkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:None,2:Horizontal differencing"));
}

// InkSet
std::string rsinksetlkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:CMYK,2:Not CMYK"));
}

// YCbCrPositioning
std::string rsycbcrposlkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:Centered,2:Co-sited"));
}

// ExposureProgram
std::string rsexposureprogramlkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts",
                                "0:Not defined,1:Manual,2:Program AE,3:Aperture-priority AE,4:Shutter speed priority "
                                "AE,5:Creative (slow speed),6:Action (high speed),7:Portrait,8:Landscape,9:Bulb"));
}

// SensitivityType
std::string rssensitivitytypelkup()
{
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts",
        "0:Unknown,1:Standard Output Sensitivity,2:Recommended exposure index,3:ISO speed,4:Standard output "
        "sensitivity and recommended exposure index,5:Standard output sensitivity and ISO Speed,6:Recommended exposure "
        "index and ISO speed,7:Standard output sensitivity, recommended exposure index and ISO speed"));
}

// MeteringMode
std::string rsmeteringmodelkup()
{
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts",
        "0:Unknown,1:Average,2:Center-weighted average,3:Spot,4:Multi-spot,5:Multi-segment,6:Partial,255:Other"));
}

// LightSource
std::string rslightsourcelkup()
{
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts", "0:Unknown,1:Daylight,2:Fluorescent,3:Tungsten (incandescent),4:Flash,9:Fine "
                        "weather,10:Cloudy,11:Shade,12:Daylight fluorescent,13:Day white fluorescent,14:Cool white "
                        "fluorescent,15:White fluorescent,16:Warm white fluorescent,17:Standard light A, 18:Standard "
                        "light B,19:Standard light C,20:D55,21:D65,22:D74,23:D50,24:ISO Studio tungsten,255:Other"));
}

// Flash
std::string rsflashlkup()
{
    return Tr(QT_TRANSLATE_NOOP(
        "fpestrconsts",
        "0:No flash,1:Fired,5:Fired; return not detected,7:Fired; return detected,8:On; did not fire,9:On; "
        "fired,13:On; return not detected,15:On; return detected,16:Off; did not fire,20:Off; did not fire, return not "
        "detected,24:Auto; did not fire,25:Auto; fired,29:Auto; fired; return not detected,31:Auto; fired; return "
        "detected,32:No flash function,48:Off, no flash function,65:Fired; red-eye reduction,69:Fired; red-eye "
        "reduction; return not detected,71:Fired; red-eye reduction; return detected,73:On; red-eye reduction,77:On; "
        "red-eye reduction, return not detected,79:On, red-eye reduction, return detected,80:Off; red-eye "
        "reduction,88:Auto; did not fire; red-eye reduction,89:Auto; fired; red-eye reduction,93:Auto; fired; red-eye "
        "reduction; return not detected,95:Auto; fired; red-eye reduction, return detected"));
}

// ColorSpace
std::string rscolorspacelkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts",
                                "0:sBW,1:sRGB,2:Adobe RGB,65533:Wide Gamut RGB,65534:ICC Profile,65535:Uncalibrated"));
}

// FocalPlaneResolutionUnit
std::string rsfocalplaneresunitlkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "1:None,2:inches,3:cm,4:mm,5:um"));
}

// SensingMethod
std::string rssensingmethodlkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts",
                                "1:Not defined,2:One-chip color area,3:Two-chip color area,4:Three-chip "
                                "color area,5:Color sequential area,7:Trilinear,8:Color sequential linear"));
}

// FileSource
std::string rsfilesourcelkup()
{
    return Tr(
        QT_TRANSLATE_NOOP("fpestrconsts", "0:Unknown,1:Film scanner,2:Reflection print scanner,3:Digital camera"));
}

// SceneType
std::string rsscenetypelkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Unknown,1:Directly photographed"));
}

// CustomRendered
std::string rscustomrenderedlkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Normal,1:Custom"));
}

// ExposureMode
std::string rsexposuremodelkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Auto,1:Manual,2:Auto bracket"));
}

// WhiteBalance
std::string rsautomanual()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Auto,1:Manual"));
}

// SceneCaptureType
std::string rsscenecapturetypelkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Standard,1:Landscape,2:Portrait,3:Night"));
}

// GainControl
std::string rsgaincontrollkup()
{
    return Tr(
        QT_TRANSLATE_NOOP("fpestrconsts", "0:None,1:Low gain up,2:High gain up,3:Low gain down,4:High gain down"));
}

// Contrast, Saturation
std::string rsnormallowhigh()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Normal,1:Low,2:High"));
}

// Sharpness
std::string rsnormalsofthard()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Normal,1:Soft,2:Hard"));
}

// SubjectDistanceRange
std::string rssubjectdistancerangelkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:Unknown,1:Macro,2:Close,3:Distant"));
}

// GPSLatitudeRef, GPSDestLatitudeRef
std::string rsgpslatitudereflkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "N:North,S:South"));
}

// GPSLongitudeRef, GPSDestLongitudeRef
std::string rsgpslongitudereflkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "E:East,W:West"));
}

// GPSAltitudeRef
std::string rsgpsaltitudereflkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0: Above sea level,1:Below sea level"));
}

// GPSMeasureMode
std::string rsgpsmeasuremodelkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "2:2-Dimensional Measurement,3:3-Dimensional Measurement"));
}

// GPSSpeedRef
std::string rsgpsspeedreflkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "K:km/h,M:mph,N:knots"));
}

// GPSTrackRef, GPSImageDirectionRef, GPSDestBearingRef
std::string rsgpstrackreflkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "M:Magnetic north,T:True north"));
}

// GPSDestDistanceRef
std::string rsgpsdistancereflkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "K:Kilometers,M:Miles,N:Nautical miles"));
}

// GPSDifferential
std::string rsgpsdatedifferentiallkup()
{
    return Tr(QT_TRANSLATE_NOOP("fpestrconsts", "0:No correction,1:Differential corrected"));
}

} // namespace fpestrconsts
