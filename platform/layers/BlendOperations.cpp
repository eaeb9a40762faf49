/*
 * Implements the layer blend operations. A constexpr table in enumeration order holds one
 * descriptor per TBlendOperation, with its name and how it composes: a per-channel function, a
 * whole-colour function or a special case. PixelBlender binds a descriptor and an opacity once and
 * routes each pixel through the matching path, reading 256 x 256 lookup tables that are built
 * lazily per operation for per-channel and Xor operations. Colours are mixed in a 0..65535 working
 * space, gamma-expanded for some operations, and weighted by both alphas. BlendImage clips the
 * layer to the backdrop and blends it row by row.
 */
#include "BlendOperations.h"

#include "AsciiCase.h"
#include "BGRADrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using Op = TBlendOperation;

// ---- Separable blend functions, on fractions of the working space (b backdrop, s layer) ----

double Multiply(double b, double s)
{
    return b * s;
}
double Screen(double b, double s)
{
    return b + s - b * s;
}
double HardLight(double b, double s)
{
    // Below half the layer multiplies, above it screens: b 0.5 and s 0.25 give 2 * 0.5 * 0.25 =
    // 0.25.
    return s <= 0.5 ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s);
}
double Overlay(double b, double s)
{
    // Hard light with the roles swapped, so the backdrop picks multiply or screen.
    return HardLight(s, b);
}
double SvgSoftLight(double b, double s)
{
    // The upper half lightens toward d, a cubic for backdrops up to 0.25 and the square root
    // above.
    if (s <= 0.5)
        return b - (1 - 2 * s) * b * (1 - b);
    const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * s - 1) * (d - b);
}
// The "pegtop" soft light: a continuous curve without the W3C form's two pieces.
double SoftLight(double b, double s)
{
    // b 0.5 and s 1 give 1 + 0.25 * (1 - 2) = 0.75; s 0 gives b squared.
    return 2 * b * s + b * b * (1 - 2 * s);
}
double Darken(double b, double s)
{
    return std::min(b, s);
}
double Lighten(double b, double s)
{
    return std::max(b, s);
}
double ColorDodge(double b, double s)
{
    // A black backdrop stays black even under a white layer, as its check comes first; a white
    // layer otherwise gives 1, which also keeps the division away from zero.
    if (b <= 0)
        return 0;
    if (s >= 1)
        return 1;
    return std::min(1.0, b / (1 - s));
}
double ColorBurn(double b, double s)
{
    // Mirror of ColorDodge: a white backdrop wins over a black layer, and the s check keeps the
    // division defined.
    if (b >= 1)
        return 1;
    if (s <= 0)
        return 0;
    return 1 - std::min(1.0, (1 - b) / s);
}
double Difference(double b, double s)
{
    return std::abs(b - s);
}
double Exclusion(double b, double s)
{
    return b + s - 2 * b * s;
}
double Add(double b, double s)
{
    return std::min(1.0, b + s);
}
double Subtract(double b, double s)
{
    return std::max(0.0, b - s);
}
double SubtractInverse(double b, double s)
{
    return std::max(0.0, b + s - 1);
}
double Negation(double b, double s)
{
    return 1 - std::abs(1 - b - s);
}
double Divide(double b, double s)
{
    // Dividing by a black layer gives black for a black backdrop and white for any other.
    if (s <= 0)
        return b <= 0 ? 0 : 1;
    return std::min(1.0, b / s);
}
double Reflect(double b, double s)
{
    // A white layer gives white whatever the backdrop, which keeps the division defined.
    return s >= 1 ? 1 : std::min(1.0, b * b / (1 - s));
}
double Glow(double b, double s)
{
    return Reflect(s, b);
}
double NiceGlow(double b, double s)
{
    return std::max(b, Glow(b, s));
}

// ---- Non-separable blend functions (W3C hue, color, luminosity, saturation) ----

struct Colour {
    double c[3];
};

double Max3(const Colour &x)
{
    return std::max({x.c[0], x.c[1], x.c[2]});
}
double Min3(const Colour &x)
{
    return std::min({x.c[0], x.c[1], x.c[2]});
}
double W3cLum(const Colour &x)
{
    // The weights apply to c in red, green, blue order, the order Fractions fills.
    return 0.3 * x.c[0] + 0.59 * x.c[1] + 0.11 * x.c[2];
}
// HSL lightness, which OpenRaster's "hue-hsl", "color-hsl", "lightness" and "saturation-hsl" refer to.
double HslLum(const Colour &x)
{
    return (Max3(x) + Min3(x)) / 2;
}

using LumFunction = double (*)(const Colour &);

template <LumFunction Lum> Colour ClipColor(Colour x)
{
    // Pulls channels toward the luminance l until the lowest is 0 or the highest 1, keeping l; the
    // difference checks skip a scaling that would divide by zero. n and m are taken once, before
    // any channel moves.
    const double l = Lum(x), n = Min3(x), m = Max3(x);
    for (double &v : x.c) {
        if (n < 0 && l - n > 0)
            v = l + (v - l) * l / (l - n);
        if (m > 1 && m - l > 0)
            v = l + (v - l) * (1 - l) / (m - l);
    }
    return x;
}

template <LumFunction Lum> Colour SetLum(Colour x, double l)
{
    // Shifts all three channels equally so Lum reaches l, which can push one past 0 or 1, hence
    // the clip.
    const double d = l - Lum(x);
    for (double &v : x.c)
        v += d;
    return ClipColor<Lum>(x);
}

double Sat(const Colour &x)
{
    return Max3(x) - Min3(x);
}

Colour SetSat(Colour x, double s)
{
    // Sorts channel indices by value, then sets the lowest to 0 and the highest to s, with the
    // middle keeping its relative place: (0.2, 0.5, 0.8) with s 0.3 becomes (0, 0.15, 0.3). A grey
    // colour, all three equal, becomes black.
    std::array<int, 3> order{0, 1, 2};
    std::sort(order.begin(), order.end(), [&x](int a, int b) { return x.c[a] < x.c[b]; });
    double &low = x.c[order[0]], &mid = x.c[order[1]], &high = x.c[order[2]];
    if (high > low) {
        mid = (mid - low) * s / (high - low);
        high = s;
    } else {
        mid = high = 0;
    }
    low = 0;
    return x;
}

template <LumFunction Lum> Colour Hue(const Colour &b, const Colour &s)
{
    // The layer's hue with the backdrop's saturation and luminance; Saturation, Color and
    // Luminosity below change which side supplies each part.
    return SetLum<Lum>(SetSat(s, Sat(b)), Lum(b));
}
template <LumFunction Lum> Colour Saturation(const Colour &b, const Colour &s)
{
    return SetLum<Lum>(SetSat(b, Sat(s)), Lum(b));
}
template <LumFunction Lum> Colour Color(const Colour &b, const Colour &s)
{
    return SetLum<Lum>(s, Lum(b));
}
template <LumFunction Lum> Colour Luminosity(const Colour &b, const Colour &s)
{
    return SetLum<Lum>(b, Lum(s));
}
Colour MultiplySaturation(const Colour &b, const Colour &s)
{
    // The backdrop's saturation is scaled by the layer's, so a grey layer removes it and a fully
    // saturated one keeps it, with the backdrop's HSL lightness restored.
    return SetLum<HslLum>(SetSat(b, Sat(b) * Sat(s)), HslLum(b));
}

// ---- The operations ----

enum class Composition { SourceOver, GammaSourceOver, Mask, Separable, Xor, NonSeparable };

using SeparableFunction = double (*)(double, double);
using NonSeparableFunction = Colour (*)(const Colour &, const Colour &);

// separable is set only for Separable entries and nonSeparable only for NonSeparable ones;
// gammaCorrected makes the per-channel function see gamma-expanded values and Compose mix in that
// space.
struct OperationInfo {
    Op operation;
    const char *name;
    Composition composition;
    bool gammaCorrected;
    SeparableFunction separable;
    NonSeparableFunction nonSeparable;
};

constexpr OperationInfo Separable(Op op, const char *name, SeparableFunction f, bool gamma = false)
{
    return {op, name, Composition::Separable, gamma, f, nullptr};
}
constexpr OperationInfo NonSeparable(Op op, const char *name, NonSeparableFunction f)
{
    return {op, name, Composition::NonSeparable, false, nullptr, f};
}
constexpr OperationInfo Special(Op op, const char *name, Composition composition)
{
    return {op, name, composition, false, nullptr, nullptr};
}

// In the enumeration's order; the names are the enumeration's without "bo".
constexpr std::array<OperationInfo, BlendOperationCount> Operations{{
    Special(Op::boLinearBlend, "LinearBlend", Composition::SourceOver),
    Special(Op::boTransparent, "Transparent", Composition::GammaSourceOver),
    Separable(Op::boLighten, "Lighten", Lighten),
    Separable(Op::boScreen, "Screen", Screen),
    Separable(Op::boAdditive, "Additive", Add, true),
    Separable(Op::boLinearAdd, "LinearAdd", Add),
    Separable(Op::boColorDodge, "ColorDodge", ColorDodge),
    Separable(Op::boDivide, "Divide", Divide),
    Separable(Op::boNiceGlow, "NiceGlow", NiceGlow),
    Separable(Op::boSoftLight, "SoftLight", SoftLight),
    Separable(Op::boHardLight, "HardLight", HardLight),
    Separable(Op::boGlow, "Glow", Glow),
    Separable(Op::boReflect, "Reflect", Reflect),
    Separable(Op::boOverlay, "Overlay", Overlay),
    Separable(Op::boDarkOverlay, "DarkOverlay", Overlay, true),
    Separable(Op::boDarken, "Darken", Darken),
    Separable(Op::boMultiply, "Multiply", Multiply),
    Separable(Op::boColorBurn, "ColorBurn", ColorBurn),
    Separable(Op::boDifference, "Difference", Difference, true),
    Separable(Op::boLinearDifference, "LinearDifference", Difference),
    Separable(Op::boExclusion, "Exclusion", Exclusion, true),
    Separable(Op::boLinearExclusion, "LinearExclusion", Exclusion),
    Separable(Op::boSubtract, "Subtract", Subtract, true),
    Separable(Op::boLinearSubtract, "LinearSubtract", Subtract),
    Separable(Op::boSubtractInverse, "SubtractInverse", SubtractInverse, true),
    Separable(Op::boLinearSubtractInverse, "LinearSubtractInverse", SubtractInverse),
    Separable(Op::boNegation, "Negation", Negation, true),
    Separable(Op::boLinearNegation, "LinearNegation", Negation),
    Special(Op::boXor, "Xor", Composition::Xor),
    Separable(Op::boSvgSoftLight, "SvgSoftLight", SvgSoftLight),
    Special(Op::boMask, "Mask", Composition::Mask),
    NonSeparable(Op::boLinearMultiplySaturation, "LinearMultiplySaturation", MultiplySaturation),
    NonSeparable(Op::boLinearHue, "LinearHue", Hue<HslLum>),
    NonSeparable(Op::boLinearColor, "LinearColor", Color<HslLum>),
    NonSeparable(Op::boLinearLightness, "LinearLightness", Luminosity<HslLum>),
    NonSeparable(Op::boLinearSaturation, "LinearSaturation", Saturation<HslLum>),
    NonSeparable(Op::boCorrectedHue, "CorrectedHue", Hue<W3cLum>),
    NonSeparable(Op::boCorrectedColor, "CorrectedColor", Color<W3cLum>),
    NonSeparable(Op::boCorrectedLightness, "CorrectedLightness", Luminosity<W3cLum>),
    NonSeparable(Op::boCorrectedSaturation, "CorrectedSaturation", Saturation<W3cLum>),
}};

constexpr bool InEnumerationOrder()
{
    for (size_t i = 0; i < Operations.size(); ++i)
        if (static_cast<size_t>(Operations[i].operation) != i)
            return false;
    return true;
}
// InfoOf and TablesOf index the table by enumerator value, so an entry out of place stops
// compilation here.
static_assert(InEnumerationOrder());

const OperationInfo &InfoOf(Op operation)
{
    return Operations[static_cast<size_t>(operation)];
}

// ---- Working space: channels as 0..65535, either the stored values or gamma-expanded ----

uint32_t Expand(uint8_t v, bool gamma)
{
    // Without gamma, v * 257 spreads 0..255 exactly over 0..65535, as 255 * 257 = 65535.
    return gamma ? GammaExpansion(v) : v * 257u;
}

uint8_t Compress(uint32_t w, bool gamma)
{
    // Rounds to the nearest byte, so Compress(Expand(v, false), false) returns v.
    return gamma ? GammaCompression(static_cast<uint16_t>(w)) : static_cast<uint8_t>((w * 255 + 32767) / 65535);
}

uint32_t ToWorking(double fraction)
{
    // Clamping first makes out-of-range function results saturate; 0.5 gives 32768.
    return static_cast<uint32_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 65535));
}

// B(b, s) of a separable operation for every pair of stored bytes, in the working space, and the
// finished byte for an opaque layer pixel over an opaque backdrop (the common case).
struct SeparableTables {
    std::vector<uint16_t> blended;
    std::vector<uint8_t> opaque;
};

SeparableTables MakeTables(const OperationInfo &info)
{
    // Indexed backdrop * 256 + layer; together both tables take 196608 bytes per operation.
    SeparableTables tables{std::vector<uint16_t>(65536), std::vector<uint8_t>(65536)};
    for (int b = 0; b < 256; ++b) {
        for (int s = 0; s < 256; ++s) {
            uint32_t w = 0;
            if (info.composition == Composition::Xor) {
                // Xor works on the stored bytes, and since its entry is not gamma-corrected its
                // opaque value comes out as b ^ s exactly.
                w = static_cast<uint32_t>(b ^ s) * 257;
            } else {
                const bool gamma = info.gammaCorrected;
                w = ToWorking(info.separable(Expand(static_cast<uint8_t>(b), gamma) / 65535.0,
                                             Expand(static_cast<uint8_t>(s), gamma) / 65535.0));
            }
            tables.blended[b * 256 + s] = static_cast<uint16_t>(w);
            // For Multiply with b 255 and s 128, 1.0 * 0.50196 gives 32896, compressed to 128: a
            // white backdrop shows the layer unchanged.
            tables.opaque[b * 256 + s] = Compress(w, info.gammaCorrected);
        }
    }
    return tables;
}

const SeparableTables &TablesOf(Op operation)
{
    // call_once builds each operation's tables on first use and makes concurrent first callers
    // wait for that one build; entries for operations without tables stay empty.
    static std::array<std::once_flag, BlendOperationCount> once;
    static std::array<SeparableTables, BlendOperationCount> tables;
    const auto index = static_cast<size_t>(operation);
    std::call_once(once[index], [index] { tables[index] = MakeTables(Operations[index]); });
    return tables[index];
}

Colour Fractions(TBGRAPixel p)
{
    return {{p.red / 255.0, p.green / 255.0, p.blue / 255.0}};
}

bool AllAlphaIs(const TBGRAPixel *row, size_t count, uint8_t alpha)
{
    for (size_t i = 0; i < count; ++i)
        if (row[i].alpha != alpha)
            return false;
    return true;
}

// One operation at one opacity, prepared once for a whole picture.
class PixelBlender {
public:
    // info_ refers into the static table, so it outlives the blender; tables_ stays null for
    // compositions that read no tables, and for the others constructing the blender builds them.
    PixelBlender(Op operation, uint8_t opacity)
        : info_(InfoOf(operation)), opacity_(opacity),
          tables_(info_.composition == Composition::Separable || info_.composition == Composition::Xor
                      ? &TablesOf(operation)
                      : nullptr)
    {
    }

    void Blend(TBGRAPixel &backdrop, TBGRAPixel layer) const
    {
        // Opacity scales alpha first; a layer pixel that ends up fully transparent never changes
        // the backdrop, whatever the composition.
        layer.alpha = ScaledAlpha(layer.alpha);
        if (layer.alpha == 0)
            return;
        switch (info_.composition) {
        case Composition::SourceOver:
            LinearBlendPixel(backdrop, layer);
            break;
        case Composition::GammaSourceOver:
            DrawPixelWithTransparency(backdrop, layer);
            break;
        case Composition::Mask:
            ApplyMask(backdrop, layer);
            break;
        case Composition::Separable:
        case Composition::Xor:
            BlendSeparable(backdrop, layer);
            break;
        case Composition::NonSeparable:
            BlendNonSeparable(backdrop, layer);
            break;
        }
    }

    void BlendRow(TBGRAPixel *backdrop, const TBGRAPixel *layer, size_t count) const
    {
        // A row is skipped when opacity is 0 or every layer pixel is transparent; only a row fully
        // opaque at opacity 255 takes the fast path, and one pixel of other alpha sends the row
        // through Blend pixel by pixel.
        if (opacity_ == 0 || AllAlphaIs(layer, count, 0))
            return;
        if (opacity_ == 255 && AllAlphaIs(layer, count, 255)) {
            BlendOpaqueRow(backdrop, layer, count);
            return;
        }
        for (size_t i = 0; i < count; ++i)
            Blend(backdrop[i], layer[i]);
    }

private:
    uint8_t ScaledAlpha(uint8_t alpha) const
    {
        // Rounded product over 255: alpha 200 at opacity 128 gives (25600 + 127) / 255 = 100.
        return opacity_ == 255 ? alpha : static_cast<uint8_t>((alpha * opacity_ + 127) / 255);
    }

    // Opaque layer pixels: source-over replaces, and a separable operation over an opaque backdrop
    // is one table look-up per channel.
    void BlendOpaqueRow(TBGRAPixel *backdrop, const TBGRAPixel *layer, size_t count) const
    {
        if (info_.composition == Composition::SourceOver || info_.composition == Composition::GammaSourceOver) {
            // An opaque row under either source-over form is copied over the backdrop as is.
            std::memcpy(backdrop, layer, count * sizeof(TBGRAPixel));
            return;
        }
        // Mask and non-separable operations have no tables and go pixel by pixel.
        if (!tables_) {
            for (size_t i = 0; i < count; ++i)
                Blend(backdrop[i], layer[i]);
            return;
        }
        const uint8_t *opaque = tables_->opaque.data();
        for (size_t i = 0; i < count; ++i) {
            TBGRAPixel &d = backdrop[i];
            const TBGRAPixel s = layer[i];
            // The opaque table holds only for an opaque backdrop; other backdrop pixels take the
            // alpha-weighted path.
            if (d.alpha == 255) {
                d.red = opaque[d.red * 256 + s.red];
                d.green = opaque[d.green * 256 + s.green];
                d.blue = opaque[d.blue * 256 + s.blue];
            } else {
                BlendSeparable(d, s);
            }
        }
    }

    void BlendSeparable(TBGRAPixel &d, TBGRAPixel s) const
    {
        if (d.alpha == 255 && s.alpha == 255) {
            const uint8_t *opaque = tables_->opaque.data();
            d.red = opaque[d.red * 256 + s.red];
            d.green = opaque[d.green * 256 + s.green];
            d.blue = opaque[d.blue * 256 + s.blue];
            return;
        }
        // The unrounded working values are used because Compose weights them with the plain layer
        // and backdrop colours before rounding to a byte.
        const uint16_t *blended = tables_->blended.data();
        const uint32_t b[3] = {blended[d.red * 256 + s.red], blended[d.green * 256 + s.green],
                               blended[d.blue * 256 + s.blue]};
        Compose(d, s, b);
    }

    void BlendNonSeparable(TBGRAPixel &d, TBGRAPixel s) const
    {
        // Non-separable functions see 0..1 fractions of the stored bytes, without gamma, and their
        // result is brought back to the working space.
        const Colour result = info_.nonSeparable(Fractions(d), Fractions(s));
        const uint32_t b[3] = {ToWorking(result.c[0]), ToWorking(result.c[1]), ToWorking(result.c[2])};
        Compose(d, s, b);
    }

    // The general formula with the blended colour `b` given in the working space.
    void Compose(TBGRAPixel &d, TBGRAPixel s, const uint32_t b[3]) const
    {
        const uint32_t layerAlpha = s.alpha, backdropAlpha = d.alpha;
        // A transparent backdrop contributes nothing, so the opacity-scaled layer pixel is taken
        // whole.
        if (backdropAlpha == 0) {
            d = s;
            return;
        }
        // Weights of the three regions of the alpha union, in 255 * 255 units: layer alone, both,
        // backdrop alone. Their sum is 255 times the result alpha as + ab - as * ab / 255, never
        // zero since ab > 0.
        const uint64_t layerOnly = uint64_t{layerAlpha} * (255 - backdropAlpha);
        const uint64_t both = uint64_t{layerAlpha} * backdropAlpha;
        const uint64_t backdropOnly = uint64_t{255 - layerAlpha} * backdropAlpha;
        const uint64_t total = layerOnly + both + backdropOnly;
        const bool gamma = info_.gammaCorrected;
        const auto mix = [&](uint8_t backdrop, uint8_t layer, uint32_t blended) {
            // Weights up to 65025 times values up to 65535 pass 32 bits, hence the 64-bit sum; the
            // rounded quotient is a weighted mean and stays within 0..65535.
            const uint64_t sum =
                layerOnly * Expand(layer, gamma) + both * blended + backdropOnly * Expand(backdrop, gamma);
            return Compress(static_cast<uint32_t>((sum + total / 2) / total), gamma);
        };
        // Layer alpha 255 over backdrop alpha 128 gives weights 32385, 32640 and 0: the colour is
        // about half layer, half blend result, and the alpha is (65025 + 127) / 255 = 255.
        d = {mix(d.red, s.red, b[0]), mix(d.green, s.green, b[1]), mix(d.blue, s.blue, b[2]),
             static_cast<uint8_t>((total + 127) / 255)};
    }

    // The layer's luma decides how much of the backdrop's alpha stays: white keeps, black erases.
    static void ApplyMask(TBGRAPixel &d, TBGRAPixel s)
    {
        // The layer's alpha scales how strongly its luma acts, and only the backdrop's alpha
        // changes: an opaque mid-grey layer of 128 brings alpha 255 down to 128.
        const double luma = (0.299 * s.red + 0.587 * s.green + 0.114 * s.blue) / 255;
        const double kept = 1 - s.alpha / 255.0 * (1 - luma);
        d.alpha = static_cast<uint8_t>(std::lround(std::clamp(d.alpha * kept, 0.0, 255.0)));
    }

    const OperationInfo &info_;
    uint8_t opacity_;
    const SeparableTables *tables_;
};

} // namespace

const std::string &BlendOperationName(TBlendOperation operation)
{
    // The names are copied once into strings, so callers get references that stay valid.
    static const std::array<std::string, BlendOperationCount> names = [] {
        std::array<std::string, BlendOperationCount> result;
        for (size_t i = 0; i < Operations.size(); ++i)
            result[i] = Operations[i].name;
        return result;
    }();
    return names[static_cast<size_t>(operation)];
}

std::optional<TBlendOperation> BlendOperationFromName(std::string_view name)
{
    // Matches ignoring ASCII case, so "multiply" yields boMultiply; an unknown name gives nullopt.
    for (const OperationInfo &info : Operations)
        if (EqualIgnoringAsciiCase(name, info.name))
            return info.operation;
    return std::nullopt;
}

void BlendPixel(TBGRAPixel &backdrop, TBGRAPixel layer, TBlendOperation operation, uint8_t opacity)
{
    // A new blender per call; for table operations the first call anywhere pays for building the
    // tables.
    PixelBlender(operation, opacity).Blend(backdrop, layer);
}

void BlendImage(TBGRABitmap &backdrop, int64_t x, int64_t y, const TBGRABitmap &layer, TBlendOperation operation,
                uint8_t opacity)
{
    // The layer's top-left corner sits at (x, y) in backdrop coordinates, and either may be
    // negative; without overlap nothing is done.
    const int64_t width = backdrop.Width(), height = backdrop.Height();
    if (x >= width || y >= height || x <= -int64_t{layer.Width()} || y <= -int64_t{layer.Height()})
        return;
    // With a 100 x 100 backdrop and a 50 x 50 layer at (-10, 90), rows 90 to 99 read layer rows 0
    // to 9 from column 10, 40 pixels each.
    const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
    const int64_t right = std::min(width, x + layer.Width()), bottom = std::min(height, y + layer.Height());
    const PixelBlender blender(operation, opacity);
    for (int64_t row = top; row < bottom; ++row)
        blender.BlendRow(backdrop.ScanLine(static_cast<int>(row)) + left,
                         layer.ScanLine(static_cast<int>(row - y)) + (left - x), static_cast<size_t>(right - left));
}
