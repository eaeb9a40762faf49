#pragma once

#include "LayeredBitmap.h"

#include <cstdint>
#include <memory>

class TBGRASVG;

// A layer drawn from an SVG document: the drawing as it draws itself at its own size in pixels (its
// viewBox mapping), placed by the layer's matrix, on a container of the layered document's size at
// scale 1.
//
// Layers made from one document share it through Share(). A small archive can name one large drawing
// from many layers, so the sharing layers reuse the last rendering when their matrix is the same, and
// together draw the drawing again at most MaxSharedRedrawnElements elements' worth.
class TBGRALayerSVGOriginal : public TBGRALayerCustomOriginal {
public:
    static constexpr uint64_t MaxSharedRedrawnElements = 250'000;

    TBGRALayerSVGOriginal(std::unique_ptr<TBGRASVG> svg, int containerWidth, int containerHeight);
    ~TBGRALayerSVGOriginal() override;

    // Another original of the same drawing and container.
    std::unique_ptr<TBGRALayerSVGOriginal> Share() const;
    // Raises "Layered document too large" once the sharing layers have used up their redraws.
    void Render(TBGRABitmap &target, const TAffineMatrix &matrix) const override;
    // Frees the kept copy of the last rendering, once no more layers are expected to ask for it.
    void ForgetLastRendering() const;

    TBGRASVG &Svg() const;
    int ContainerWidth() const;
    int ContainerHeight() const;

private:
    struct Drawing;
    explicit TBGRALayerSVGOriginal(std::shared_ptr<Drawing> drawing);

    std::shared_ptr<Drawing> drawing_;
};
