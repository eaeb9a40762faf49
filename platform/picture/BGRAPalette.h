#pragma once

#include "BGRABitmap.h"
#include "SeededHash.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// Distinct colours in the order they were added, with a constant-time index lookup.
class TBGRAPalette {
public:
    int Count() const { return static_cast<int>(colors_.size()); }
    const TBGRAPixel &Color(int index) const { return colors_.at(static_cast<size_t>(index)); }
    const std::vector<TBGRAPixel> &Colors() const { return colors_; }

    // Index of the colour, appending it when it is new.
    int AddColor(TBGRAPixel color);
    // Index of the colour, -1 when absent.
    int IndexOfColor(TBGRAPixel color) const;
    bool ContainsColor(TBGRAPixel color) const { return IndexOfColor(color) >= 0; }
    // The exact colour when present, else the one at the smallest distance over the four channels;
    // -1 for an empty palette.
    int FindNearestColorIndex(TBGRAPixel color) const;

private:
    std::vector<TBGRAPixel> colors_;
    // Colours come from pictures, which a file chooses.
    std::unordered_map<uint32_t, int, SeededHash> indexOf_;
};

enum class TDitheringAlgorithm { daNearestNeighbor, daFloydSteinberg };

// Reduces the colours of a source palette to a smaller palette and maps pictures onto it.
class TBGRACustomColorQuantizer {
public:
    virtual ~TBGRACustomColorQuantizer() = default;

    virtual const TBGRAPalette &ReducedPalette() const = 0;
    // One index of the reduced palette per pixel, rows from the top.
    virtual std::vector<uint8_t> GetDitheredBitmapIndexedData(TDitheringAlgorithm algorithm,
                                                              const TBGRABitmap &bitmap) const = 0;
};

// Makes a quantizer from a source palette, a separate-alpha-channel option and the target colour count.
using TColorQuantizerFactory = std::function<std::unique_ptr<TBGRACustomColorQuantizer>(
    const TBGRAPalette &source, bool separateAlphaChannel, int reductionColorCount)>;

// The process-wide default quantizer. None is supplied, so it stays empty and writers
// that would need a reduction raise instead.
inline TColorQuantizerFactory BGRAColorQuantizerFactory;
