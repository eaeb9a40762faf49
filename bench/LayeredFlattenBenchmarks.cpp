// Flattening a layered document next to pixman, the compositor of cairo and X, composing the same
// layers (premultiplied, as pixman stores them) with its OVER, MULTIPLY, SCREEN and OVERLAY operators.
#include "LayeredBitmap.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <memory>
#include <vector>

namespace {

// Each layer is 2000 x 2000 pixels at 4 bytes, 16,000,000 bytes.
constexpr int Side = 2000;
constexpr int LayerCount = 16;

// Pairs our blend mode with the pixman operator used for the same layer, so both flattening paths
// compose the same stack with the same offsets.
struct LayerPlan {
    TBlendOperation operation;
    pixman_op_t pixmanOperation;
    bool translucent;
    TPoint offset;
};

LayerPlan PlanOf(int index)
{
    static const LayerPlan cycle[] = {
        {TBlendOperation::boTransparent, PIXMAN_OP_OVER, false, {0, 0}},
        {TBlendOperation::boTransparent, PIXMAN_OP_OVER, true, {150, -90}},
        {TBlendOperation::boMultiply, PIXMAN_OP_MULTIPLY, false, {0, 0}},
        {TBlendOperation::boScreen, PIXMAN_OP_SCREEN, true, {-300, 200}},
        {TBlendOperation::boOverlay, PIXMAN_OP_OVERLAY, false, {40, 40}},
        {TBlendOperation::boMultiply, PIXMAN_OP_MULTIPLY, true, {0, 0}},
        {TBlendOperation::boScreen, PIXMAN_OP_SCREEN, false, {0, 0}},
        {TBlendOperation::boOverlay, PIXMAN_OP_OVERLAY, true, {-20, 500}},
    };
    // The cycle has 8 entries and wraps, so the 16 layers use each entry twice; for example layer
    // 9 takes 9 % 8 = 1, the translucent OVER layer shifted by (150, -90).
    return cycle[index % std::size(cycle)];
}

// Shading in every channel; translucent layers have bands of empty rows, of opaque rows and of
// graded alpha, as painted layers have around their strokes.
TBGRABitmap MakeLayer(int index, bool translucent)
{
    TBGRABitmap bitmap(Side, Side);
    for (int y = 0; y < Side; ++y) {
        TBGRAPixel *row = bitmap.ScanLine(y);
        // Rows go in bands of 100, shifted by the layer index and cycling through 0, 1, 2; for y =
        // 250 and index 3 the band is (2 + 3) % 3 = 2, the graded one.
        const int band = (y / 100 + index) % 3;
        for (int x = 0; x < Side; ++x) {
            uint8_t alpha = 255;
            if (translucent)
                alpha = band == 0 ? 0 : band == 1 ? 255 : static_cast<uint8_t>((x + y * 3) % 256);
            // Each value wraps modulo 256 through the cast; for x = 40 and index 0 the first value
            // is 280, stored as 24.
            row[x] = BGRA(static_cast<uint8_t>(x * 7 + index * 31), static_cast<uint8_t>(y * 5 + index * 17),
                          static_cast<uint8_t>((x + y) * 3), alpha);
        }
    }
    return bitmap;
}

struct Layers {
    std::vector<std::shared_ptr<const TBGRABitmap>> bitmaps;
    Layers()
    {
        // Built once and held through shared pointers to const, so our document and the pixman
        // layers read the same pixels.
        for (int i = 0; i < LayerCount; ++i)
            bitmaps.push_back(std::make_shared<const TBGRABitmap>(MakeLayer(i, PlanOf(i).translucent)));
    }
};

const Layers &SharedLayers()
{
    static const Layers layers;
    return layers;
}

void BM_FlattenOurs(benchmark::State &state)
{
    // The document is set up outside the timed loop, so only ComputeFlatImage is measured.
    TBGRALayeredBitmap document(Side, Side);
    for (int i = 0; i < LayerCount; ++i) {
        // The returned index addresses the new layer for the blend and offset set next; the bitmap
        // is shared with SharedLayers rather than rebuilt.
        const int index = document.AddSharedLayer(SharedLayers().bitmaps[i]);
        document.SetLayerBlendOperation(index, PlanOf(i).operation);
        document.SetLayerOffset(index, PlanOf(i).offset);
    }
    for (auto _ : state) {
        TBGRABitmap flat = document.ComputeFlatImage();
        benchmark::DoNotOptimize(flat.Data());
    }
}
BENCHMARK(BM_FlattenOurs)->Unit(benchmark::kMillisecond);

struct PixmanImage {
    std::vector<uint32_t> pixels;
    pixman_image_t *image = nullptr;
    // Converts to pixman's premultiplied form with rounding, (c * alpha + 127) / 255; for c = 200
    // and alpha = 128 that is 25727 / 255, stored as 100.
    explicit PixmanImage(const TBGRABitmap *bitmap) : pixels(size_t{Side} * Side)
    {
        // With a null bitmap the value-initialised pixels stay zero, transparent black, which is
        // the empty target each flatten starts from.
        if (bitmap)
            for (size_t i = 0; i < pixels.size(); ++i) {
                const TBGRAPixel p = bitmap->Data()[i];
                const auto pre = [&](uint8_t c) { return uint32_t{static_cast<uint32_t>((c * p.alpha + 127) / 255)}; };
                // a8r8g8b8 packs alpha into the top byte, then red, green and blue.
                pixels[i] = uint32_t{p.alpha} << 24 | pre(p.red) << 16 | pre(p.green) << 8 | pre(p.blue);
            }
        // The image draws on the caller's pixels buffer with a stride of Side * 4 bytes, so the
        // buffer must outlive the image; the destructor releases the image before the vector goes.
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, Side, Side, pixels.data(), Side * 4);
    }
    ~PixmanImage() { pixman_image_unref(image); }
    // Copying is deleted since two copies would release the same pixman image twice.
    PixmanImage(const PixmanImage &) = delete;
    PixmanImage &operator=(const PixmanImage &) = delete;
};

void BM_FlattenPixman(benchmark::State &state)
{
    // The layers are converted once, outside the timing, as the document above is.
    std::vector<std::unique_ptr<PixmanImage>> layers;
    for (int i = 0; i < LayerCount; ++i)
        layers.push_back(std::make_unique<PixmanImage>(SharedLayers().bitmaps[i].get()));
    for (auto _ : state) {
        // A new cleared destination every iteration, so allocating and zeroing it are inside the
        // timing.
        PixmanImage flat(nullptr);
        for (int i = 0; i < LayerCount; ++i) {
            // Each layer is drawn at its offset in the destination, and pixman clips the parts
            // that fall outside it, as with (-300, 200).
            const LayerPlan plan = PlanOf(i);
            // The bottom layer is always drawn normally, as our flattening does.
            pixman_image_composite32(i == 0 ? PIXMAN_OP_OVER : plan.pixmanOperation, layers[i]->image, nullptr,
                                     flat.image, 0, 0, 0, 0, plan.offset.X, plan.offset.Y, Side, Side);
        }
        // Keeps the composed pixels alive so the composites cannot be dropped.
        benchmark::DoNotOptimize(flat.pixels.data());
    }
}
BENCHMARK(BM_FlattenPixman)->Unit(benchmark::kMillisecond);

} // namespace
