/*
 * Implements the image element. It maps "image-rendering" keywords to resample filters and decodes
 * the href's base64 data URL lazily, through the format registry. Decoded pixels are charged to a
 * picture budget, which is shared through the data link when there is one. Drawing places the
 * picture by preserveAspectRatio. A bitmap set from code is stored in the href as PNG, and the
 * content appenders create, place and fill image elements.
 */
#include "SvgImage.h"

#include "ImageFormatDetection.h"
#include "ImageFormatRegistry.h"
#include "SvgContent.h"
#include "SvgPictureBudget.h"
#include "UniversalDrawer.h"

#include <QByteArray>

#include <algorithm>
#include <array>

namespace {

struct RenderingKeyword {
    std::string_view text;
    TSVGImageRendering rendering;
};

// Searched front to back in both directions: "optimizeSpeed" reads as pixelated, but pixelated
// writes back as "pixelated" because its own entry comes first.
constexpr std::array<RenderingKeyword, 7> RenderingKeywords{{
    {"auto", TSVGImageRendering::sirAuto},
    {"smooth", TSVGImageRendering::sirSmooth},
    {"high-quality", TSVGImageRendering::sirHighQuality},
    {"crisp-edges", TSVGImageRendering::sirCrispEdges},
    {"pixelated", TSVGImageRendering::sirPixelated},
    {"optimizeQuality", TSVGImageRendering::sirSmooth},
    {"optimizeSpeed", TSVGImageRendering::sirPixelated},
}};

// Pixelated keeps hard pixel edges with a box filter; smooth and high-quality use linear; auto and
// crisp-edges take the half-cosine default.
TResampleFilter FilterOf(TSVGImageRendering rendering)
{
    switch (rendering) {
    case TSVGImageRendering::sirPixelated:
        return TResampleFilter::rfBox;
    case TSVGImageRendering::sirSmooth:
    case TSVGImageRendering::sirHighQuality:
        return TResampleFilter::rfLinear;
    default:
        return TResampleFilter::rfHalfCosine;
    }
}

// The bytes of a base64 data URL. The media type may carry parameters before ";base64"
// ("data:image/svg+xml;charset=utf-8;base64,"), so the whole header up to the first comma is
// looked at. Characters outside the alphabet, such as line breaks, are skipped.
std::optional<QByteArray> DataUrlBytes(const std::string &url)
{
    constexpr std::string_view scheme = "data:", base64 = ";base64";
    if (!url.starts_with(scheme))
        return std::nullopt;
    const size_t comma = url.find(',');
    // The whole header before the first comma must end in ";base64": "data:text/plain,abc" and
    // "data:image/png;base64;x=1,..." both give no bytes.
    if (comma == std::string::npos || !std::string_view(url).substr(0, comma).ends_with(base64))
        return std::nullopt;
    // fromRawData wraps the string's bytes without copying; fromBase64 returns a new array, so
    // nothing points into url after the return.
    return QByteArray::fromBase64(QByteArray::fromRawData(url.data() + comma + 1, qsizetype(url.size() - comma - 1)));
}

// The size the reader announces without decoding; 0 when it cannot tell.
uint64_t AnnouncedPixelCount(TFPCustomImageReader &reader, TStream &stream)
{
    // The -1 stays when a reader cannot tell a side, which makes the result 0.
    int64_t width = -1, height = -1;
    if (auto *quick = dynamic_cast<TBGRAImageReader *>(&reader)) {
        const TQuickImageInfo info = quick->PeekImageInfo(stream);
        width = info.Width;
        height = info.Height;
    } else {
        std::tie(width, height) = reader.PeekImageSize(stream);
    }
    // Peeking may move the stream; the decoder must start at the first byte.
    stream.SetPosition(0);
    // Multiplied as 64-bit: 70000 x 70000 is 4.9e9, past 32 bits.
    return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
}

bool HasVisiblePixel(const TBGRABitmap &picture)
{
    // A 0 x 0 bitmap has no pixel to check, so it counts as invisible.
    return std::any_of(picture.Data(), picture.Data() + picture.PixelCount(),
                       [](const TBGRAPixel &pixel) { return pixel.alpha != 0; });
}

} // namespace

TSVGImageRendering TextToImageRendering(std::string_view text)
{
    for (const RenderingKeyword &keyword : RenderingKeywords) {
        // The comparison is exact and case-sensitive: "Pixelated" or an empty text gives auto.
        if (keyword.text == text)
            return keyword.rendering;
    }
    return TSVGImageRendering::sirAuto;
}

std::string ImageRenderingToText(TSVGImageRendering rendering)
{
    // The first keyword of each value is its own; the older synonyms come after.
    for (const RenderingKeyword &keyword : RenderingKeywords) {
        if (keyword.rendering == rendering)
            return std::string(keyword.text);
    }
    return "auto";
}

TSVGImage::~TSVGImage()
{
    ReleasePicture();
}

void TSVGImage::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGElement::ConvertLengthsToUnit(unit);
    ConvertLengthAttributes(unit, {"x", "width"}, {"y", "height"}, {});
}

TSVGPreserveAspectRatio TSVGImage::GetPreserveAspectRatio() const
{
    return TextToPreserveAspectRatio(GetAttribute("preserveAspectRatio", "xMidYMid"));
}

void TSVGImage::SetPreserveAspectRatio(const TSVGPreserveAspectRatio &value)
{
    WriteAttribute("preserveAspectRatio", PreserveAspectRatioToText(value));
}

TSVGImageRendering TSVGImage::GetImageRendering()
{
    return TextToImageRendering(GetAttributeOrStyle("image-rendering"));
}

void TSVGImage::SetImageRendering(TSVGImageRendering rendering)
{
    WriteAttribute("image-rendering", ImageRenderingToText(rendering));
    // GetImageRendering reads through GetAttributeOrStyle, so a leftover style value could
    // disagree with the attribute just written.
    RemoveStyleValue("image-rendering");
}

bool TSVGImage::GetExternalResourcesRequired() const
{
    // Only the exact text "true" counts; "TRUE" or "1" read as false.
    return GetAttribute("externalResourcesRequired") == "true";
}

void TSVGImage::SetExternalResourcesRequired(bool required)
{
    WriteAttribute("externalResourcesRequired", required ? "true" : "false");
}

void TSVGImage::SetImageHref(std::string_view url)
{
    // The same text keeps the decoded picture; a new text drops it so the next ImageBitmap decodes
    // the new URL.
    if (url == GetImageHref())
        return;
    WriteAttribute("xlink:href", url);
    ReleasePicture();
}

const TBGRABitmap &TSVGImage::ImageBitmap()
{
    // DecodePicture always leaves picture_ set, even on failure, so the dereference holds and a
    // failing URL is not decoded again on every draw.
    if (!picture_)
        DecodePicture();
    return *picture_;
}

void TSVGImage::DecodePicture()
{
    const std::optional<QByteArray> bytes = DataUrlBytes(GetImageHref());
    // An empty picture is kept first, so every early return below leaves a 0 x 0 picture.
    KeepPicture(std::make_unique<TBGRABitmap>(), 0);
    if (!bytes || TSVGPictureDecoding::PictureNesting() >= TSVGPictureDecoding::MaxPictureNesting)
        return;
    // An image outside any data link gets a budget of its own.
    std::shared_ptr<TSVGPictureBudget> budget =
        DataLink() ? DataLink()->PictureBudget() : std::make_shared<TSVGPictureBudget>();
    auto decoded = std::make_unique<TBGRABitmap>();
    try {
        // A document read for the picture counts its elements on from here and draws its own
        // pictures from the same budget, in a drawing pass of its own.
        TSVGDrawingPass::Suspension outerPass;
        TSVGPictureDecoding decoding(budget, NestingDepth(GetXmlNode()) + TSVGPictureDecoding::ElementDepthOffset());
        TMemoryStream stream(std::vector<uint8_t>(bytes->begin(), bytes->end()));
        const std::unique_ptr<TFPCustomImageReader> reader = CreateImageFormatReader(GuessImageFormat(&stream));
        // Held while decoding, so that pictures inside the picture see it taken. A reader that
        // allocates more than it announced charges the rest itself before allocating.
        if (!decoding.Charge(AnnouncedPixelCount(*reader, stream)))
            return;
        TUniversalDrawer::LoadFromStream(*decoded, stream, *reader);
    } catch (const std::exception &) {
        return;
    }
    const uint64_t pixels = decoded->PixelCount();
    // The real pixel count is taken after decoding; if the budget refuses it, the decoded bitmap
    // is dropped.
    if (!budget->Take(pixels))
        return;
    budget_ = std::move(budget);
    KeepPicture(std::move(decoded), pixels);
}

void TSVGImage::KeepPicture(std::unique_ptr<TBGRABitmap> picture, uint64_t budgetPixels)
{
    // The old picture goes first. Visibility is computed once per picture, so drawing does not
    // scan the pixels each time.
    ReleasePicture();
    picture_ = std::move(picture);
    pictureVisible_ = HasVisiblePixel(*picture_);
    budgetPixels_ = budgetPixels;
}

void TSVGImage::ReleasePicture()
{
    if (budget_)
        budget_->Give(budgetPixels_);
    budget_.reset();
    budgetPixels_ = 0;
    picture_.reset();
    pictureVisible_ = false;
}

void TSVGImage::SetImageBitmap(const TBGRABitmap &bitmap)
{
    // Handing back the held picture changes nothing, so the copy and the PNG encoding are skipped.
    if (&bitmap == picture_.get())
        return;
    SetImageBitmap(std::make_unique<TBGRABitmap>(bitmap));
}

void TSVGImage::SetImageBitmap(std::unique_ptr<TBGRABitmap> bitmap)
{
    if (bitmap && bitmap.get() == picture_.get()) {
        // Already ours: releasing the handle keeps a single owner.
        (void)bitmap.release();
        return;
    }
    if (!bitmap) {
        // No bitmap drops the picture and both href forms.
        ReleasePicture();
        RemoveAttribute("xlink:href");
        RemoveAttribute("href");
        return;
    }
    TMemoryStream png;
    // Encoded before the bitmap is moved into the element.
    TUniversalDrawer::SaveToStreamInPngFormat(*bitmap, png);
    KeepPicture(std::move(bitmap), 0);
    // SetImageHref drops the picture whenever the text changes, so the bitmap just kept stays only
    // if the URL is unchanged; otherwise it is decoded again from the PNG.
    SetImageFromStream(png, "image/png");
}

void TSVGImage::SetImageFromStream(TStream &stream, std::string_view mimeType)
{
    // Rewound, so bytes already read are encoded too.
    stream.SetPosition(0);
    QByteArray bytes;
    const int64_t size = stream.Size();
    if (size > 0) {
        bytes.resize(qsizetype(size));
        // Shrunk to what Read returned; a size of 0 or less gives an empty payload.
        bytes.resize(qsizetype(stream.Read(bytes.data(), size)));
    }
    const QByteArray encoded = bytes.toBase64();
    SetImageHref("data:" + std::string(mimeType) + ";base64," + std::string(encoded.constData(), encoded.size()));
}

void TSVGImage::DrawContent(Canvas2D &canvas, TCSSUnit unit)
{
    const float x = Units().ConvertWidth(GetX(), unit).value;
    const float y = Units().ConvertHeight(GetY(), unit).value;
    const float w = Units().ConvertWidth(GetWidth(), unit).value;
    const float h = Units().ConvertHeight(GetHeight(), unit).value;
    // SVG makes a size that is not positive an error: nothing is drawn, also for a negative one.
    if (!(w > 0) || !(h > 0))
        return;
    // Decoded only after the size checks, which also reject NaN, so an image with an empty box
    // never decodes its URL.
    const TBGRABitmap &picture = ImageBitmap();
    // The 0 x 0 picture of a failed decode also ends here.
    if (!pictureVisible_)
        return;
    const TResampleFilter filter = FilterOf(GetImageRendering());
    const float opacity = GetOpacity();
    const TSVGPreserveAspectRatio aspect = GetPreserveAspectRatio();
    if (!aspect.Preserve) {
        canvas.drawImage(picture, x, y, w, h, filter, opacity);
        return;
    }
    // A 200 x 100 picture in a 100 x 100 box has a ratio of 2 and w/h = 1 <= 2. Meet gives 100 x
    // 50, which fits the box; slice gives 200 x 100, which covers it. The ratio is finite because
    // a visible picture has a height.
    const float ratio = float(picture.Width()) / float(picture.Height());
    float drawnWidth = w, drawnHeight = w / ratio;
    if ((w / h <= ratio) == aspect.Slice) {
        drawnWidth = h * ratio;
        drawnHeight = h;
    }
    float left = x, top = y;
    // Alignment spreads the leftover: for the meet case above, centring adds (100 - 50) / 2 = 25
    // to top. With slice the leftover is negative and shifts the picture up or left.
    if (aspect.HorizAlign == TAlignment::taRightJustify)
        left += w - drawnWidth;
    else if (aspect.HorizAlign == TAlignment::taCenter)
        left += (w - drawnWidth) / 2;
    if (aspect.VertAlign == TTextLayout::tlBottom)
        top += h - drawnHeight;
    else if (aspect.VertAlign == TTextLayout::tlCenter)
        top += (h - drawnHeight) / 2;
    // With "slice" the picture reaches past the box: nothing clips it.
    canvas.drawImage(picture, left, top, drawnWidth, drawnHeight, filter, opacity);
}

// --- Appenders of the content list ---

namespace {

// The three appender forms share this placement: all four lengths are written in the same unit
// before the picture is set.
TSVGImage &PlaceImage(TSVGImage &image, float x, float y, float width, float height, TCSSUnit unit)
{
    image.SetX({x, unit});
    image.SetY({y, unit});
    image.SetWidth({width, unit});
    image.SetHeight({height, unit});
    return image;
}

} // namespace

TSVGImage &TSVGContent::AppendImage(float x, float y, float width, float height, const TBGRABitmap &bitmap,
                                    TCSSUnit unit)
{
    TSVGImage &image = PlaceImage(AppendElement<TSVGImage>(), x, y, width, height, unit);
    // The bitmap is copied and stored in the href as PNG.
    image.SetImageBitmap(bitmap);
    return image;
}

TSVGImage &TSVGContent::AppendImage(float x, float y, float width, float height, std::unique_ptr<TBGRABitmap> bitmap,
                                    TCSSUnit unit)
{
    TSVGImage &image = PlaceImage(AppendElement<TSVGImage>(), x, y, width, height, unit);
    // No bitmap leaves the new image without a URL.
    image.SetImageBitmap(std::move(bitmap));
    return image;
}

TSVGImage &TSVGContent::AppendImage(float x, float y, float width, float height, TStream &stream,
                                    std::string_view mimeType, TCSSUnit unit)
{
    TSVGImage &image = PlaceImage(AppendElement<TSVGImage>(), x, y, width, height, unit);
    image.SetImageFromStream(stream, mimeType);
    return image;
}

TSVGImage &TSVGContent::AppendImage(TPointF origin, TPointF size, const TBGRABitmap &bitmap, TCSSUnit unit)
{
    // The point forms take size.x as width and size.y as height.
    return AppendImage(origin.x, origin.y, size.x, size.y, bitmap, unit);
}

TSVGImage &TSVGContent::AppendImage(TPointF origin, TPointF size, std::unique_ptr<TBGRABitmap> bitmap, TCSSUnit unit)
{
    return AppendImage(origin.x, origin.y, size.x, size.y, std::move(bitmap), unit);
}

TSVGImage &TSVGContent::AppendImage(TPointF origin, TPointF size, TStream &stream, std::string_view mimeType,
                                    TCSSUnit unit)
{
    return AppendImage(origin.x, origin.y, size.x, size.y, stream, mimeType, unit);
}
