/*
 * Implements the behaviour shared by all layered documents, and the document that stores its own
 * layers. The base class flattens any document by asking its virtual queries for each layer and
 * blending the result with BlendImage. It routes file loading and saving through the stream
 * methods, which raise unless a subclass overrides them. TBGRALayeredBitmap keeps a vector of
 * layer records, each holding a bitmap, an original rendered lazily into a cached bitmap, or both.
 * It keeps pixelsHeld_ equal to the sum of the layers' charges, so each addition and each
 * RenderLayerFromOriginal is checked against the document budget before anything changes.
 */
#include "LayeredBitmap.h"

#include "CheckedSize.h"
#include "Exceptions.h"
#include "SafeFileWriter.h"
#include "Streams.h"

#include <algorithm>
#include <utility>

namespace {

// Multiplies in 64 bits, so a 50000 x 50000 bitmap gives 2500000000 instead of overflowing int.
uint64_t AreaOf(const TBGRABitmap &bitmap)
{
    return uint64_t(bitmap.Width()) * uint64_t(bitmap.Height());
}

// Gives 0 when either side is 0 or negative, so an original added to an empty document charges
// only the per-layer minimum through ChargeFor.
uint64_t AreaOf(int width, int height)
{
    return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
}

} // namespace

// ---- TBGRACustomLayeredBitmap ----

TPoint TBGRACustomLayeredBitmap::LayerOffset(int) const
{
    return {};
}

void TBGRACustomLayeredBitmap::LoadFromFile(const std::string &fileName)
{
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

void TBGRACustomLayeredBitmap::LoadFromStream(TStream &)
{
    throw Exception("Loading is not supported by this kind of layered document");
}

void TBGRACustomLayeredBitmap::SaveToFile(const std::string &fileName)
{
    WriteFileAtomically(fileName, [this](TStream &stream) { SaveToStream(stream); });
}

void TBGRACustomLayeredBitmap::SaveToStream(TStream &)
{
    throw Exception("Saving is not supported by this kind of layered document");
}

std::string TBGRACustomLayeredBitmap::ToDebugText() const
{
    std::string text = "Layered document " + std::to_string(DocumentWidth()) + " x " +
                       std::to_string(DocumentHeight()) + ", " + std::to_string(LayerCount()) + " layers\n";
    for (int i = 0; i < LayerCount(); ++i) {
        const TPoint offset = LayerOffset(i);
        text += "Layer " + std::to_string(i) + " : " + LayerName(i) + (LayerVisible(i) ? "" : " (hidden)") +
                ", opacity " + std::to_string(LayerOpacity(i)) + ", " + BlendOperationName(LayerBlendOperation(i)) +
                ", at " + std::to_string(offset.X) + ", " + std::to_string(offset.Y) + "\n";
    }
    return text;
}

std::shared_ptr<const TBGRABitmap> TBGRACustomLayeredBitmap::LayerBitmapForDrawing(int index) const
{
    // A subclass that cannot lend its pixels pays for one full copy per drawn layer; the
    // unique_ptr converts to a shared_ptr, and ComputeFlatImage skips a null result.
    return CopyLayerBitmap(index);
}

TBGRABitmap TBGRACustomLayeredBitmap::ComputeFlatImage() const
{
    const int width = DocumentWidth(), height = DocumentHeight();
    if (width <= 0 || height <= 0)
        return {};
    // Checked only after the empty case, so a 0 x 0 document returns an empty bitmap without
    // consulting the budget, while a size beyond the limit raises before any layer is fetched.
    CheckedSize::RequireImageSize(width, height);
    TBGRABitmap flat(width, height);
    // The areas of all layers fetched so far; each layer is checked before it joins, so the layers
    // drawn together must fit the budget, not just each one alone.
    uint64_t pixelsDrawn = 0;
    for (int i = 0; i < LayerCount(); ++i) {
        const uint8_t opacity = LayerOpacity(i);
        if (!LayerVisible(i) || opacity == 0)
            continue;
        const std::shared_ptr<const TBGRABitmap> layer = LayerBitmapForDrawing(i);
        if (!layer)
            continue;
        CheckedSize::RequireDocumentRoom(pixelsDrawn, AreaOf(*layer));
        pixelsDrawn += AreaOf(*layer);
        // Layer 0 lands on a fully transparent picture, so its own operation is ignored. With
        // LinearBlend on, a layer 0 set to boMultiply draws as boLinearBlend, and so does a layer
        // 1 set to boTransparent.
        TBlendOperation operation = i == 0 ? TBlendOperation::boTransparent : LayerBlendOperation(i);
        if (operation == TBlendOperation::boTransparent && LinearBlend())
            operation = TBlendOperation::boLinearBlend;
        const TPoint offset = LayerOffset(i);
        BlendImage(flat, offset.X, offset.Y, *layer, operation, opacity);
    }
    return flat;
}

// ---- TBGRALayeredBitmap ----

uint64_t TBGRALayeredBitmap::Layer::PixelCount() const
{
    // An original counts its render size even before it is rendered, so its budget is taken when
    // it is added rather than when RenderedBitmap first runs.
    return original ? AreaOf(renderWidth, renderHeight) : AreaOf(*bitmap);
}

TBGRALayeredBitmap::TBGRALayeredBitmap(int width, int height)
{
    SetSize(width, height);
}

void TBGRALayeredBitmap::SetSize(int width, int height)
{
    CheckedSize::RequireImageSize(width, height);
    width_ = width;
    height_ = height;
}

const TBGRALayeredBitmap::Layer &TBGRALayeredBitmap::LayerAt(int index) const
{
    // Every per-layer query and setter passes through here, so any index outside 0 .. LayerCount()
    // - 1 raises ERangeError instead of reaching the vector.
    if (index < 0 || index >= LayerCount())
        throw ERangeError("Index out of bounds");
    return layers_[static_cast<size_t>(index)];
}

TBGRALayeredBitmap::Layer &TBGRALayeredBitmap::LayerAt(int index)
{
    // Reuses the const bounds check; the object is non-const here, so the cast removes only the
    // const that std::as_const added.
    return const_cast<Layer &>(std::as_const(*this).LayerAt(index));
}

std::string TBGRALayeredBitmap::LayerName(int index) const
{
    return LayerAt(index).name;
}

bool TBGRALayeredBitmap::LayerVisible(int index) const
{
    return LayerAt(index).visible;
}

uint8_t TBGRALayeredBitmap::LayerOpacity(int index) const
{
    return LayerAt(index).opacity;
}

TBlendOperation TBGRALayeredBitmap::LayerBlendOperation(int index) const
{
    return LayerAt(index).blendOperation;
}

TPoint TBGRALayeredBitmap::LayerOffset(int index) const
{
    return LayerAt(index).offset;
}

void TBGRALayeredBitmap::SetLayerName(int index, const std::string &name)
{
    LayerAt(index).name = name;
}

void TBGRALayeredBitmap::SetLayerVisible(int index, bool visible)
{
    LayerAt(index).visible = visible;
}

void TBGRALayeredBitmap::SetLayerOpacity(int index, uint8_t opacity)
{
    LayerAt(index).opacity = opacity;
}

void TBGRALayeredBitmap::SetLayerBlendOperation(int index, TBlendOperation operation)
{
    LayerAt(index).blendOperation = operation;
}

void TBGRALayeredBitmap::SetLayerOffset(int index, TPoint offset)
{
    LayerAt(index).offset = offset;
}

const TBGRABitmap &TBGRALayeredBitmap::RenderedBitmap(const Layer &layer) const
{
    // Renders on the first request only and caches the result in the mutable member, so const
    // queries can fill it. It uses the stored render size, not the current document size; no
    // budget check is needed because PixelCount already charged that size.
    if (!layer.bitmap) {
        auto rendered = std::make_shared<TBGRABitmap>(layer.renderWidth, layer.renderHeight);
        layer.original->Render(*rendered, layer.originalMatrix);
        layer.bitmap = std::move(rendered);
    }
    return *layer.bitmap;
}

const TBGRABitmap &TBGRALayeredBitmap::LayerBitmap(int index) const
{
    return RenderedBitmap(LayerAt(index));
}

std::unique_ptr<TBGRABitmap> TBGRALayeredBitmap::CopyLayerBitmap(int index) const
{
    return std::make_unique<TBGRABitmap>(LayerBitmap(index));
}

std::shared_ptr<const TBGRABitmap> TBGRALayeredBitmap::LayerBitmapForDrawing(int index) const
{
    // Fills the cache first, then hands out the layer's own shared_ptr, so flattening draws the
    // stored pixels without a copy and keeps them alive while it draws.
    RenderedBitmap(LayerAt(index));
    return LayerAt(index).bitmap;
}

uint64_t TBGRALayeredBitmap::Layer::Charge() const
{
    return ChargeFor(PixelCount());
}

uint64_t TBGRALayeredBitmap::ChargeFor(uint64_t pixels)
{
    // Example: a 10 x 10 layer charges 4096, a 100 x 100 layer 10000, and an empty layer still
    // 4096.
    return std::max(pixels, LayerRecordCharge);
}

void TBGRALayeredBitmap::RequireRoomForLayer(int64_t width, int64_t height) const
{
    CheckedSize::RequireImageSize(width, height);
    CheckedSize::RequireDocumentRoom(pixelsHeld_, ChargeFor(uint64_t(width) * uint64_t(height)));
}

int TBGRALayeredBitmap::AddLayer(Layer layer, uint64_t pixels)
{
    // The check comes before the name and the push, so a refused layer leaves layers_ and
    // pixelsHeld_ as they were.
    const uint64_t charge = ChargeFor(pixels);
    CheckedSize::RequireDocumentRoom(pixelsHeld_, charge);
    // Numbered from the count before adding, so the third layer becomes "Layer 3"; after
    // RemoveAllLayers the numbering restarts at "Layer 1".
    layer.name = "Layer " + std::to_string(layers_.size() + 1);
    layers_.push_back(std::move(layer));
    pixelsHeld_ += charge;
    return LayerCount() - 1;
}

int TBGRALayeredBitmap::AddOwnedLayer(std::unique_ptr<TBGRABitmap> bitmap, uint8_t opacity)
{
    // A null unique_ptr becomes a null shared_ptr, which AddSharedLayer refuses.
    return AddSharedLayer(std::shared_ptr<const TBGRABitmap>(std::move(bitmap)), opacity);
}

int TBGRALayeredBitmap::AddSharedLayer(std::shared_ptr<const TBGRABitmap> bitmap, uint8_t opacity)
{
    if (!bitmap)
        throw Exception("No bitmap given for the layer");
    const uint64_t pixels = AreaOf(*bitmap);
    Layer layer;
    layer.bitmap = std::move(bitmap);
    layer.opacity = opacity;
    return AddLayer(std::move(layer), pixels);
}

int TBGRALayeredBitmap::AddLayerFromOwnedOriginal(std::unique_ptr<TBGRALayerCustomOriginal> original, uint8_t opacity)
{
    if (!original)
        throw Exception("No original given for the layer");
    Layer layer;
    layer.original = std::move(original);
    // The render size is fixed at the document's size now; a later SetSize changes it only through
    // RenderLayerFromOriginal.
    layer.renderWidth = width_;
    layer.renderHeight = height_;
    layer.opacity = opacity;
    return AddLayer(std::move(layer), AreaOf(width_, height_));
}

bool TBGRALayeredBitmap::LayerHasOriginal(int index) const
{
    return LayerAt(index).original != nullptr;
}

const TBGRALayerCustomOriginal *TBGRALayeredBitmap::LayerOriginal(int index) const
{
    return LayerAt(index).original.get();
}

TAffineMatrix TBGRALayeredBitmap::LayerOriginalMatrix(int index) const
{
    return LayerAt(index).originalMatrix;
}

void TBGRALayeredBitmap::SetLayerOriginalMatrix(int index, const TAffineMatrix &matrix)
{
    LayerAt(index).originalMatrix = matrix;
}

void TBGRALayeredBitmap::RenderLayerFromOriginal(int index)
{
    Layer &layer = LayerAt(index);
    if (!layer.original)
        return;
    // Takes this layer's current charge out first, so the check sees the other layers plus the new
    // size: re-rendering a 2000 x 2000 original at 1000 x 1000 needs room for 1000000, not
    // 5000000.
    const uint64_t othersHold = pixelsHeld_ - layer.Charge();
    CheckedSize::RequireDocumentRoom(othersHold, ChargeFor(AreaOf(width_, height_)));
    // Renders into a new bitmap before touching the layer, so a Render that raises leaves the old
    // bitmap, render size and pixelsHeld_ in place.
    auto rendered = std::make_shared<TBGRABitmap>(width_, height_);
    layer.original->Render(*rendered, layer.originalMatrix);
    layer.renderWidth = width_;
    layer.renderHeight = height_;
    layer.bitmap = std::move(rendered);
    pixelsHeld_ = othersHold + layer.Charge();
}

void TBGRALayeredBitmap::RemoveAllLayers()
{
    layers_.clear();
    pixelsHeld_ = 0;
}

void TBGRALayeredBitmap::Clear()
{
    RemoveAllLayers();
    width_ = height_ = 0;
}
