/*
 * Draws an SVG layer from a Drawing that every original made through Share holds in common. The
 * constructor sizes the SVG to the container and counts its elements once. Render either copies
 * the kept last rendering, or draws again and charges each draw after the first to the shared
 * tally.
 */
#include "BGRALayerSVGOriginal.h"

#include "BGRASVG.h"
#include "Canvas2D.h"
#include "CheckedSize.h"
#include "Exceptions.h"

#include <algorithm>
#include <optional>

// State shared by the originals of one drawing. drawn marks that the first draw, which is free,
// has happened. redrawnElements adds up the element count of every later draw, to be held against
// MaxSharedRedrawnElements.
struct TBGRALayerSVGOriginal::Drawing {
    std::unique_ptr<TBGRASVG> svg;
    int containerWidth = 0, containerHeight = 0;
    uint64_t elements = 0;
    bool drawn = false;
    uint64_t redrawnElements = 0;
    TAffineMatrix lastMatrix;
    std::optional<TBGRABitmap> lastRendering;
};

TBGRALayerSVGOriginal::TBGRALayerSVGOriginal(std::unique_ptr<TBGRASVG> svg, int containerWidth, int containerHeight)
    : drawing_(std::make_shared<Drawing>())
{
    if (!svg)
        throw Exception("No SVG document given for the layer");
    svg->SetContainerWidthInPixels(static_cast<float>(containerWidth));
    svg->SetContainerHeightInPixels(static_cast<float>(containerHeight));
    // Counts the visited elements into elements through the data pointer, so a redraw can be
    // charged without walking the document again.
    svg->VisitElements([](TSVGElement *, void *data, bool &) { ++*static_cast<uint64_t *>(data); }, &drawing_->elements,
                       true);
    drawing_->svg = std::move(svg);
    drawing_->containerWidth = containerWidth;
    drawing_->containerHeight = containerHeight;
}

TBGRALayerSVGOriginal::TBGRALayerSVGOriginal(std::shared_ptr<Drawing> drawing) : drawing_(std::move(drawing))
{
}

TBGRALayerSVGOriginal::~TBGRALayerSVGOriginal() = default;

std::unique_ptr<TBGRALayerSVGOriginal> TBGRALayerSVGOriginal::Share() const
{
    return std::unique_ptr<TBGRALayerSVGOriginal>(new TBGRALayerSVGOriginal(drawing_));
}

TBGRASVG &TBGRALayerSVGOriginal::Svg() const
{
    return *drawing_->svg;
}

int TBGRALayerSVGOriginal::ContainerWidth() const
{
    return drawing_->containerWidth;
}

int TBGRALayerSVGOriginal::ContainerHeight() const
{
    return drawing_->containerHeight;
}

void TBGRALayerSVGOriginal::ForgetLastRendering() const
{
    drawing_->lastRendering.reset();
}

void TBGRALayerSVGOriginal::Render(TBGRABitmap &target, const TAffineMatrix &matrix) const
{
    // A matrix out of range would leave the canvas on its previous transform: draw nothing instead.
    if (!IsAffineMatrixFinite(matrix))
        return;
    Drawing &drawing = *drawing_;
    const std::optional<TBGRABitmap> &last = drawing.lastRendering;
    // The kept copy is reused only for an equal matrix and a target of equal size, so its pixels
    // can be copied one for one.
    if (last && drawing.lastMatrix == matrix && last->Width() == target.Width() && last->Height() == target.Height()) {
        std::copy(last->Data(), last->Data() + last->PixelCount(), target.Data());
        return;
    }
    if (drawing.drawn) {
        // Written as a subtraction so the tally cannot overflow. With 100,000 elements, the first
        // draw is free and the next two bring the tally to 200,000. The third redraw raises, since
        // 100,000 exceeds 250,000 - 200,000.
        if (drawing.elements > MaxSharedRedrawnElements - drawing.redrawnElements)
            throw EImageTooLarge("Layered document too large: its SVG layers would draw more than " +
                                 std::to_string(MaxSharedRedrawnElements) + " elements again");
        drawing.redrawnElements += drawing.elements;
    }
    drawing.drawn = true;
    {
        Canvas2D canvas(target);
        canvas.setTransform(matrix);
        drawing.svg->Draw(canvas, TCSSUnit::cuPixel, 0, 0);
    }
    // Only layers sharing the drawing can ask for the same rendering again.
    if (drawing_.use_count() > 1) {
        drawing.lastRendering = target;
        drawing.lastMatrix = matrix;
    } else {
        drawing.lastRendering.reset();
    }
}
