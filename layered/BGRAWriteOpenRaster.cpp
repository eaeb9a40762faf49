/*
 * Saves a layered document as an OpenRaster archive, and writes a single picture through that same
 * path. PrepareArchive fills the document's member list in order: mimetype, a stack.xml
 * placeholder, the flattened image with its thumbnail, one member per layer from top to bottom via
 * StoreLayer, and last the real stack.xml from StackText. SaveToStream then moves the members'
 * bytes into one stored zip archive and clears the member list and progress scope on exit. SVG
 * layers are written as SVG with their placement folded in, other layers as PNG. Each blend
 * operation maps to a composite-op name plus a gamma-correction flag.
 */
#include "BGRAOpenRaster.h"

#include "BGRALayerSVGOriginal.h"
#include "BGRAOpenRasterCommon.h"
#include "BGRAResample.h"
#include "BGRASVG.h"
#include "LayeredDocuments.h"
#include "NumberText.h"
#include "UniversalDrawer.h"
#include "ZipArchive.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>

namespace {

// True when the linear part is the identity and both translations lie within 0.0001 of a whole
// number. For example, a translation of 3.00005 counts, but 3.01 does not.
bool IsWholePixelTranslation(const TAffineMatrix &m)
{
    constexpr float tolerance = 0.0001f;
    const auto near = [](float value, float target) { return std::fabs(value - target) <= tolerance; };
    return near(m.m11, 1) && near(m.m12, 0) && near(m.m21, 0) && near(m.m22, 1) && near(m.m13, std::round(m.m13)) &&
           near(m.m23, std::round(m.m23));
}

// A corner of the written bounds: whole, within the range of layer offsets, 0 for a matrix out of range.
double BoundsCoordinate(double value)
{
    return std::isnan(value) ? 0 : std::clamp(value, -MaxLayerOffset, MaxLayerOffset);
}

std::vector<uint8_t> TextBytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The member of an SVG layer and where it goes, from a copy: writing must not change the open drawing.
// A layer placed by whole pixels is written as it is, with plain-number lengths; any other is wrapped
// in a group whose transform maps the drawing's user units to layer pixels, the member's viewBox being
// the drawing's pixel rectangle under the layer matrix, widened to whole pixels.
std::pair<std::vector<uint8_t>, TPoint> SvgLayerMember(const TBGRALayerSVGOriginal &original,
                                                       const TAffineMatrix &matrix)
{
    const std::unique_ptr<TBGRASVG> svg = original.Svg().MakeCopy();
    // The container size is set before measuring, so the pixel width and height below are taken
    // against the layer's container.
    svg->SetContainerWidthInPixels(static_cast<float>(original.ContainerWidth()));
    svg->SetContainerHeightInPixels(static_cast<float>(original.ContainerHeight()));
    const float width = svg->GetWidthInPixels(), height = svg->GetHeightInPixels();
    if (IsWholePixelTranslation(matrix)) {
        // Lengths become plain numbers, and the pixel size measured before is written back so the
        // drawing keeps its size.
        svg->ConvertLengthsToUnit(TCSSUnit::cuCustom);
        svg->SetWidthInPixels(width);
        svg->SetHeightInPixels(height);
        // The offset is the matrix translation rounded to whole pixels.
        return {TextBytes(svg->GetSvgText()), {RoundedOffset(matrix.m13), RoundedOffset(matrix.m23)}};
    }

    // Maps viewBox units to pixels first, then applies the layer matrix.
    const TAffineMatrix toLayer = matrix * svg->ViewBoxToUnitMatrix(TCSSUnit::cuPixel);
    const TSVGViewBox ownViewBox = svg->GetViewBoxRect();
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    // The pixel rectangle's four corners, placed by the layer matrix, give the bounds. For
    // example, x from 2.3 to 10.7 becomes left 2 and right 11, a width of 9.
    for (const TPointF corner : {TPointF{0, 0}, TPointF{width, 0}, TPointF{0, height}, TPointF{width, height}}) {
        const TPointF placed = matrix * corner;
        left = std::min<double>(left, placed.x);
        right = std::max<double>(right, placed.x);
        top = std::min<double>(top, placed.y);
        bottom = std::max<double>(bottom, placed.y);
    }
    left = BoundsCoordinate(std::floor(left));
    top = BoundsCoordinate(std::floor(top));
    right = BoundsCoordinate(std::ceil(right));
    bottom = BoundsCoordinate(std::ceil(bottom));

    TSVGContent &root = svg->Content();
    TSVGGroup &group = root.AddGroup();
    // Every item ahead of the new group is moved into it, in order, until the group stands first,
    // so the group's transform applies to each moved item.
    while (!(root.ItemIsElement(0) && root.ElementAt(0) == &group))
        group.Content().AppendItem(root.DetachItem(0));
    group.WriteTransformMatrix(toLayer, TCSSUnit::cuPixel);
    // The drawing's own viewBox is kept on the group under a separate namespace attribute.
    group.WriteAttribute("xmlns:bgra", OriginalViewBoxNamespace);
    group.WriteAttribute(OriginalViewBoxAttribute, ViewBoxToText(ownViewBox));
    const TSVGViewBox bounds{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
                             static_cast<float>(bottom - top)};
    // The viewBox and the pixel size are both set to the bounds, so one unit is one layer pixel.
    // The member is placed at the bounds' top-left corner.
    svg->SetViewBoxRect(bounds);
    svg->SetWidthInPixels(bounds.width);
    svg->SetHeightInPixels(bounds.height);
    return {TextBytes(svg->GetSvgText()), {RoundedOffset(left), RoundedOffset(top)}};
}

// Thumbnails fit 256 x 256, proportions kept; no side becomes 0, which no PNG can hold.
constexpr int ThumbnailSide = 256;

std::pair<int, int> ThumbnailSize(int width, int height)
{
    // Example: 1000 x 500 scales by 0.256 to 256 x 128. For 10000 x 10, the height would round to
    // 0 and is raised to 1.
    if (width <= ThumbnailSide && height <= ThumbnailSide)
        return {width, height};
    const double scale = std::min(double(ThumbnailSide) / width, double(ThumbnailSide) / height);
    return {std::max(1, static_cast<int>(std::lround(width * scale))),
            std::max(1, static_cast<int>(std::lround(height * scale)))};
}

std::vector<uint8_t> PngBytes(TBGRABitmap &picture)
{
    TMemoryStream stream;
    TUniversalDrawer::SaveToStreamInPngFormat(picture, stream);
    return std::move(stream.Bytes());
}

// Several operations share a name, and IsGammaCorrectedForm tells them apart. For example,
// boDifference is written as svg:difference with gamma correction, and boLinearDifference as the
// same name without it. boLinearBlend, boTransparent and any unlisted value fall back to
// svg:src-over.
const char *WrittenCompositeOp(TBlendOperation operation)
{
    using Op = TBlendOperation;
    switch (operation) {
    case Op::boLighten:
        return "svg:lighten";
    case Op::boScreen:
        return "svg:screen";
    case Op::boAdditive:
    case Op::boLinearAdd:
        return "svg:add";
    case Op::boColorDodge:
        return "svg:color-dodge";
    case Op::boDivide:
        return "krita:divide";
    case Op::boNiceGlow:
        return "bgra:nice-glow";
    case Op::boSoftLight:
        return "bgra:soft-light";
    case Op::boHardLight:
        return "svg:hard-light";
    case Op::boGlow:
        return "bgra:glow";
    case Op::boReflect:
        return "bgra:reflect";
    case Op::boOverlay:
    case Op::boDarkOverlay:
        return "svg:overlay";
    case Op::boDarken:
        return "svg:darken";
    case Op::boMultiply:
        return "svg:multiply";
    case Op::boColorBurn:
        return "svg:color-burn";
    case Op::boDifference:
    case Op::boLinearDifference:
        return "svg:difference";
    case Op::boExclusion:
    case Op::boLinearExclusion:
        return "svg:exclusion";
    case Op::boSubtract:
    case Op::boLinearSubtract:
        return "krita:subtract";
    case Op::boSubtractInverse:
    case Op::boLinearSubtractInverse:
        return "krita:inverse_subtract";
    case Op::boNegation:
    case Op::boLinearNegation:
        return "bgra:negation";
    case Op::boXor:
        return "bgra:xor";
    case Op::boSvgSoftLight:
        return "svg:soft-light";
    case Op::boMask:
        return "bgra:mask";
    case Op::boLinearMultiplySaturation:
        return "bgra:linear-multiply-saturation";
    case Op::boLinearHue:
        return "krita:hue_hsl";
    case Op::boLinearColor:
        return "krita:color_hsl";
    case Op::boLinearLightness:
        return "krita:lightness";
    case Op::boLinearSaturation:
        return "krita:saturation_hsl";
    case Op::boCorrectedHue:
        return "svg:hue";
    case Op::boCorrectedColor:
        return "svg:color";
    case Op::boCorrectedLightness:
        return "svg:luminosity";
    case Op::boCorrectedSaturation:
        return "svg:saturation";
    case Op::boLinearBlend:
    case Op::boTransparent:
        break;
    }
    return "svg:src-over";
}

// The operations that share their composite-op name with another operation and are told apart by a
// gamma-correction value of yes.
bool IsGammaCorrectedForm(TBlendOperation operation)
{
    using Op = TBlendOperation;
    return operation == Op::boAdditive || operation == Op::boDarkOverlay || operation == Op::boDifference ||
           operation == Op::boExclusion || operation == Op::boSubtract || operation == Op::boSubtractInverse ||
           operation == Op::boNegation;
}

} // namespace

// ---- TBGRAOpenRasterDocument: writing ----

void TBGRAOpenRasterDocument::SaveToStream(TStream &stream)
{
    // SaveState's destructor runs on every exit, exceptions included, so the progress scope never
    // outlives this call and the members are always cleared.
    const auto scope = TLayeredSaveScope::ToStream();
    struct SaveState {
        TBGRAOpenRasterDocument &document;
        ~SaveState()
        {
            document.progressScope_ = nullptr;
            document.ClearArchive();
        }
    } state{*this};
    // Clearing first keeps members from an earlier save out of this archive.
    ClearArchive();
    progressScope_ = &scope;
    PrepareArchive();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    for (Member &member : members_)
        members.emplace_back(member.name, std::move(member.content->Bytes()));
    const std::vector<uint8_t> archive = WriteStoredZipArchive(members);
    stream.WriteBuffer(archive.data(), static_cast<int64_t>(archive.size()));
}

void TBGRAOpenRasterDocument::StoreMember(const std::string &name, std::vector<uint8_t> bytes)
{
    SetArchiveMember(name, std::make_unique<TMemoryStream>(std::move(bytes)));
}

void TBGRAOpenRasterDocument::PrepareArchive()
{
    StoreMember("mimetype", TextBytes(std::string(OpenRasterMimeType)));
    // Filled last, once the layers have their names; it keeps the second place.
    StoreMember("stack.xml", {});
    // A document with a zero side gets no merged image and no thumbnail.
    if (DocumentWidth() != 0 && DocumentHeight() != 0) {
        TBGRABitmap flat = ComputeFlatImage();
        StoreMember("mergedimage.png", PngBytes(flat));
        const auto [thumbnailWidth, thumbnailHeight] = ThumbnailSize(flat.Width(), flat.Height());
        // The merged image is stored before flat may be moved into the thumbnail, which happens
        // when flat already fits.
        TBGRABitmap thumbnail = thumbnailWidth == flat.Width() && thumbnailHeight == flat.Height()
                                    ? std::move(flat)
                                    : FineResample(flat, thumbnailWidth, thumbnailHeight);
        StoreMember("Thumbnails/thumbnail.png", PngBytes(thumbnail));
    }
    std::vector<StoredLayer> layers;
    const int count = LayerCount();
    // Layers go from the top (highest index) down, so layers[k] belongs to index count - 1 - k,
    // the order StackText relies on. With four layers, progress runs 0, 25, 50, 75; with none, the
    // loop never divides.
    for (int index = count - 1; index >= 0; --index) {
        if (progressScope_)
            progressScope_->Progress((count - 1 - index) * 100 / count);
        layers.push_back(StoreLayer(index));
    }
    StoreMember("stack.xml", TextBytes(StackText(layers)));
}

TBGRAOpenRasterDocument::StoredLayer TBGRAOpenRasterDocument::StoreLayer(int index)
{
    // Members are named by layer index, for example data/layer2.png, so each name is unique.
    const std::string member = "data/layer" + std::to_string(index);
    // A layer whose original is an SVG drawing is stored as SVG, with an offset from
    // SvgLayerMember. Any other layer is stored as its pixels in PNG at the layer's offset.
    if (const auto *svg = dynamic_cast<const TBGRALayerSVGOriginal *>(LayerOriginal(index))) {
        auto [bytes, offset] = SvgLayerMember(*svg, LayerOriginalMatrix(index));
        StoreMember(member + ".svg", std::move(bytes));
        return {member + ".svg", offset};
    }
    std::unique_ptr<TBGRABitmap> pixels = CopyLayerBitmap(index);
    StoreMember(member + ".png", PngBytes(*pixels));
    return {member + ".png", LayerOffset(index)};
}

// "stack.xml" for the stored layers, top first.
std::string TBGRAOpenRasterDocument::StackText(const std::vector<StoredLayer> &layers)
{
    XmlDocument xml;
    pugi::xml_node image = xml.Document().append_child("image");
    image.append_attribute("w") = DocumentWidth();
    image.append_attribute("h") = DocumentHeight();
    // The document-level flag is the opposite of LinearBlend.
    image.append_attribute("gamma-correction") = LinearBlend() ? "no" : "yes";
    pugi::xml_node stack = image.append_child("stack");
    const int count = LayerCount();
    for (int index = count - 1; index >= 0; --index) {
        pugi::xml_node layer = stack.append_child("layer");
        const TBlendOperation operation = LayerBlendOperation(index);
        const StoredLayer &stored = layers[static_cast<size_t>(count - 1 - index)];
        layer.append_attribute("name") = LayerName(index).c_str();
        // Opacity from 0 to 255 is written as a fraction with three decimals; for example, 128
        // gives 0.502.
        layer.append_attribute("opacity") = FloatToStrFixed(LayerOpacity(index) / 255.0, 3, TFormatSettings()).c_str();
        layer.append_attribute("src") = stored.member.c_str();
        layer.append_attribute("visibility") = LayerVisible(index) ? "visible" : "hidden";
        layer.append_attribute("x") = stored.offset.X;
        layer.append_attribute("y") = stored.offset.Y;
        layer.append_attribute("composite-op") = WrittenCompositeOp(operation);
        // boTransparent gets no gamma-correction attribute.
        if (operation != TBlendOperation::boTransparent)
            layer.append_attribute("gamma-correction") = IsGammaCorrectedForm(operation) ? "yes" : "no";
    }
    return xml.Write();
}

// ---- TFPWriterOpenRaster ----

void TFPWriterOpenRaster::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    auto picture = std::make_unique<TBGRABitmap>();
    // A TBGRABitmap is copied whole; any other image is converted pixel by pixel through
    // FPColorToBGRA.
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&image)) {
        *picture = *bitmap;
    } else {
        picture->SetSize(image.Width(), image.Height());
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                picture->SetPixelAt(x, y, FPColorToBGRA(image.GetColor(x, y)));
    }
    // Builds a document of the picture's size with the picture as its only layer, then saves it
    // through the document's own path.
    TBGRAOpenRasterDocument document(picture->Width(), picture->Height());
    document.AddOwnedLayer(std::move(picture));
    document.SaveToStream(stream);
}
