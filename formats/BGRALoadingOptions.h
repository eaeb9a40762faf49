#pragma once

#include <cstdint>
#include <initializer_list>

enum TBGRALoadingOption {
    loKeepTransparentRGB, // keep the colour of fully transparent pixels as decoded
    loBmpAutoOpaque,      // a BMP reader decodes with toAuto for this load
    loJpegQuick,          // a JPEG reader decodes with jpBestSpeed for this load
};

// A set of loading options, one bit per option in the order above.
class TBGRALoadingOptions {
public:
    constexpr TBGRALoadingOptions() = default;
    constexpr TBGRALoadingOptions(std::initializer_list<TBGRALoadingOption> options)
    {
        for (TBGRALoadingOption option : options)
            bits_ |= static_cast<uint8_t>(1u << option);
    }
    constexpr bool Contains(TBGRALoadingOption option) const { return (bits_ >> option) & 1u; }
    constexpr bool operator==(const TBGRALoadingOptions &) const = default;

private:
    uint8_t bits_ = 0;
};
