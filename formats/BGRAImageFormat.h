#pragma once

// Every picture format the program recognises; the order is the registry index
// and detection breaks ties toward the lower value.
enum TBGRAImageFormat {
    ifUnknown,
    ifJpeg,
    ifPng,
    ifGif,
    ifBmp,
    ifBmpMioMap,
    ifIco,
    ifCur,
    ifPcx,
    ifPaintDotNet,
    ifLazPaint,
    ifOpenRaster,
    ifPhoxo,
    ifPsd,
    ifTarga,
    ifTiff,
    ifXwd,
    ifXPixMap,
    ifPortableAnyMap,
    ifSvg,
    ifWebP,
    ifAvif,
};

inline constexpr int ImageFormatCount = ifAvif + 1;
