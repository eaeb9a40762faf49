#pragma once

#include "AffineMatrix.h"
#include "BGRABitmap.h"
#include "BlendOperations.h"
#include "GraphicsTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;

// A layered paint document as its readers see it: a size and a stack of layers (layer 0 at the bottom),
// each with a name, visibility, opacity, blend operation, offset and pixels, flattened into one picture
// for the viewer. Documents that keep their layers in a form of their own (Paint.NET) answer the
// queries; the others store bitmaps in TBGRALayeredBitmap.
class TBGRACustomLayeredBitmap {
public:
    TBGRACustomLayeredBitmap() = default;
    virtual ~TBGRACustomLayeredBitmap() = default;
    TBGRACustomLayeredBitmap(const TBGRACustomLayeredBitmap &) = delete;
    TBGRACustomLayeredBitmap &operator=(const TBGRACustomLayeredBitmap &) = delete;

    virtual int DocumentWidth() const = 0;
    virtual int DocumentHeight() const = 0;
    virtual int LayerCount() const = 0;
    virtual std::string LayerName(int index) const = 0;
    virtual bool LayerVisible(int index) const = 0;
    virtual uint8_t LayerOpacity(int index) const = 0;
    virtual TBlendOperation LayerBlendOperation(int index) const = 0;
    // Where the layer's top-left pixel lies in the document; (0, 0) unless a document says otherwise.
    virtual TPoint LayerOffset(int index) const;
    // A new bitmap with the layer's pixels, owned by the caller.
    virtual std::unique_ptr<TBGRABitmap> CopyLayerBitmap(int index) const = 0;

    // While on (from creation), boTransparent layers blend on the stored values like boLinearBlend;
    // the flag changes no other operation.
    bool LinearBlend() const { return linearBlend_; }
    void SetLinearBlend(bool on) { linearBlend_ = on; }

    virtual void Clear() = 0;
    // The file forms read the file through LoadFromStream and write it atomically through SaveToStream;
    // a document kind that cannot load or save raises.
    virtual void LoadFromFile(const std::string &fileName);
    virtual void LoadFromStream(TStream &stream);
    virtual void SaveToFile(const std::string &fileName);
    virtual void SaveToStream(TStream &stream);
    virtual std::string ToDebugText() const;

    // A new picture of the document's size, starting fully transparent, onto which every visible layer
    // of opacity above 0 is blended from layer 0 upward at its offset, layer 0 always as boTransparent.
    // Hidden layers and layers of opacity 0 are never asked for their pixels. A width or height not
    // above 0 gives an empty picture; the layers drawn together stay within the document budget.
    TBGRABitmap ComputeFlatImage() const;

protected:
    // The pixels the flattening draws: a copy, unless the document holds a bitmap it can lend.
    virtual std::shared_ptr<const TBGRABitmap> LayerBitmapForDrawing(int index) const;

private:
    bool linearBlend_ = true;
};

// The source a layer's pixels are rendered from (an SVG drawing, for instance), so that moving or scaling
// the layer redraws it sharply instead of resampling pixels.
class TBGRALayerCustomOriginal {
public:
    virtual ~TBGRALayerCustomOriginal() = default;
    // Draws into `target`, a transparent bitmap of the layer's render size, under `matrix`.
    virtual void Render(TBGRABitmap &target, const TAffineMatrix &matrix) const = 0;
};

// The layered document that stores its layers: bitmaps it owns or shares, or originals it renders at the
// document's size. Every layer's pixels (at least a small tile's) count against the document budget (CheckedSize)
// before they are made or added; a refused layer leaves the document as it was.
class TBGRALayeredBitmap : public TBGRACustomLayeredBitmap {
public:
    TBGRALayeredBitmap() = default;
    // CreateWithSize: raises EImageTooLarge for a size no picture can have.
    TBGRALayeredBitmap(int width, int height);

    int DocumentWidth() const override { return width_; }
    int DocumentHeight() const override { return height_; }
    // Raises EImageTooLarge, keeping the old size, for a size no picture can have. Layers keep their pixels.
    void SetSize(int width, int height);

    int LayerCount() const override { return static_cast<int>(layers_.size()); }
    std::string LayerName(int index) const override;
    bool LayerVisible(int index) const override;
    uint8_t LayerOpacity(int index) const override;
    TBlendOperation LayerBlendOperation(int index) const override;
    TPoint LayerOffset(int index) const override;
    std::unique_ptr<TBGRABitmap> CopyLayerBitmap(int index) const override;
    // The layer's pixels without copying, valid until the layer changes or goes.
    const TBGRABitmap &LayerBitmap(int index) const;

    void SetLayerName(int index, const std::string &name);
    void SetLayerVisible(int index, bool visible);
    void SetLayerOpacity(int index, uint8_t opacity);
    void SetLayerBlendOperation(int index, TBlendOperation operation);
    void SetLayerOffset(int index, TPoint offset);

    // Each returns the new layer's index; it is visible, blends as boTransparent, sits at (0, 0) and is
    // named "Layer " + its number counted from 1.
    int AddOwnedLayer(std::unique_ptr<TBGRABitmap> bitmap, uint8_t opacity = 255);
    int AddSharedLayer(std::shared_ptr<const TBGRABitmap> bitmap, uint8_t opacity = 255);
    // The original renders at the document's size when its pixels are first needed.
    int AddLayerFromOwnedOriginal(std::unique_ptr<TBGRALayerCustomOriginal> original, uint8_t opacity = 255);

    // Raises EImageTooLarge unless a layer of width x height can join: for readers, before they decode it.
    void RequireRoomForLayer(int64_t width, int64_t height) const;

    bool LayerHasOriginal(int index) const;
    const TBGRALayerCustomOriginal *LayerOriginal(int index) const;
    TAffineMatrix LayerOriginalMatrix(int index) const;
    // Takes effect when the layer is rendered again.
    void SetLayerOriginalMatrix(int index, const TAffineMatrix &matrix);
    // Renders the layer from its original at the document's current size; nothing for a bitmap layer.
    void RenderLayerFromOriginal(int index);

    void RemoveAllLayers();
    // No layers and a size of 0 x 0.
    void Clear() override;

protected:
    std::shared_ptr<const TBGRABitmap> LayerBitmapForDrawing(int index) const override;

private:
    struct Layer {
        // Null for an original not rendered yet.
        mutable std::shared_ptr<const TBGRABitmap> bitmap;
        std::unique_ptr<TBGRALayerCustomOriginal> original;
        TAffineMatrix originalMatrix;
        // What the original renders into: the document's size when it was added or last rendered.
        int renderWidth = 0, renderHeight = 0;
        std::string name;
        uint8_t opacity = 255;
        bool visible = true;
        TBlendOperation blendOperation = TBlendOperation::boTransparent;
        TPoint offset;

        uint64_t PixelCount() const;
        uint64_t Charge() const;
    };

    // A layer's record costs memory even when it holds no pixel: each layer counts at least as a
    // 64 x 64 tile, so a file of countless tiny layers meets the budget as one of large layers does,
    // while four pictures of the full size still fit.
    static constexpr uint64_t LayerRecordCharge = 64 * 64;
    static uint64_t ChargeFor(uint64_t pixels);

    const Layer &LayerAt(int index) const;
    Layer &LayerAt(int index);
    int AddLayer(Layer layer, uint64_t pixels);
    const TBGRABitmap &RenderedBitmap(const Layer &layer) const;

    int width_ = 0, height_ = 0;
    std::vector<Layer> layers_;
    // The charges of every layer together, an original counting its render size: the budget's measure.
    uint64_t pixelsHeld_ = 0;
};
