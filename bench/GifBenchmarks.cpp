// GIF pictures decoded to composed RGBA frames by the program's animated picture and by giflib,
// which a user would otherwise use, composed by the same disposal rules.
#include "BGRAAnimatedGif.h"
#include "BenchSupport.h"
#include "CraftedStreams.h"
#include "Exceptions.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <random>
#include <stdexcept>

namespace {

// The photo is a single frame covering this whole screen, with pixels from MakePhotoPixels, so
// each run encodes the same file.
constexpr int PhotoWidth = 3840;
constexpr int PhotoHeight = 2160;
// The animation's later frames are a quarter of this area, 400 x 300, and are placed so they
// always lie inside it.
constexpr int AnimationWidth = 800;
constexpr int AnimationHeight = 600;
constexpr int AnimationFrames = 20;

// 3 bits of red, 3 of green, 2 of blue.
std::vector<GifColorType> Palette332()
{
    // Index bits map straight to levels. Index 204 (binary 110 011 00) gives red 6 * 255 / 7 =
    // 218, green 3 * 255 / 7 = 109 and blue 0.
    std::vector<GifColorType> colors(256);
    for (int i = 0; i < 256; ++i)
        colors[static_cast<size_t>(i)] = {static_cast<GifByteType>((i >> 5) * 255 / 7),
                                          static_cast<GifByteType>(((i >> 2) & 7) * 255 / 7),
                                          static_cast<GifByteType>((i & 3) * 255 / 3)};
    return colors;
}

std::vector<GifByteType> PhotoIndices(int width, int height)
{
    const Bytes rgb = MakePhotoPixels(width, height, 3);
    std::vector<GifByteType> indices(static_cast<size_t>(width) * height);
    // Each pixel keeps the top 3 bits of red, 3 of green and 2 of blue, in Palette332's layout.
    // For example, RGB (200, 100, 50) gives 192 | 12 | 0 = index 204.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] =
            static_cast<GifByteType>((rgb[i * 3] & 0xE0) | ((rgb[i * 3 + 1] >> 3) & 0x1C) | (rgb[i * 3 + 2] >> 6));
    return indices;
}

struct GifFrameSpec {
    int left, top, width, height;
    int disposal;
    int transparentIndex;
};

// Writes a GIF into memory through giflib with one global 256-entry palette. Frames are added in
// order and Finish comes last. giflib holds a pointer to out_, so the encoder must stay where it
// was built until Finish.
class GifEncoder {
public:
    GifEncoder(int width, int height)
    {
        int error = 0;
        gif_ = EGifOpen(&out_, &GifEncoder::Write, &error);
        if (!gif_)
            throw std::runtime_error("giflib cannot write");
        // GIF89 is needed for the graphics control extension that Frame writes before each image.
        EGifSetGifVersion(gif_, true);
        const std::vector<GifColorType> palette = Palette332();
        ColorMapObject *map = GifMakeMapObject(256, palette.data());
        EGifPutScreenDesc(gif_, width, height, 8, 0, map);
        GifFreeMapObject(map);
    }

    void Frame(const GifFrameSpec &frame, const std::vector<GifByteType> &indices)
    {
        // Each frame gets a control block with a delay of 5 hundredths of a second, its own
        // disposal and its transparent index. Its image descriptor at left/top follows, with no
        // local palette.
        GraphicsControlBlock control{};
        control.DisposalMode = frame.disposal;
        control.DelayTime = 5;
        control.TransparentColor = frame.transparentIndex;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif_, frame.left, frame.top, frame.width, frame.height, false, nullptr);
        // indices must hold width * height entries, row after row. Each row is written from its
        // own offset.
        for (int y = 0; y < frame.height; ++y)
            EGifPutLine(gif_, const_cast<GifByteType *>(indices.data()) + static_cast<size_t>(y) * frame.width,
                        frame.width);
    }

    Bytes Finish()
    {
        int error = 0;
        // Closing flushes the remaining data through Write and releases gif_, so Finish must be
        // the last call on the encoder.
        EGifCloseFile(gif_, &error);
        return std::move(out_);
    }

private:
    static int Write(GifFileType *gif, const GifByteType *data, int size)
    {
        // UserData is &out_, set by the constructor. Every block giflib emits is appended, and its
        // full size is reported as written.
        auto *out = static_cast<Bytes *>(gif->UserData);
        out->insert(out->end(), data, data + size);
        return size;
    }

    Bytes out_;
    GifFileType *gif_ = nullptr;
};

Bytes EncodePhoto()
{
    GifEncoder encoder(PhotoWidth, PhotoHeight);
    encoder.Frame({0, 0, PhotoWidth, PhotoHeight, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR},
                  PhotoIndices(PhotoWidth, PhotoHeight));
    return encoder.Finish();
}

// A full first frame, then partial frames moving over it with transparent holes and every disposal.
Bytes EncodeAnimation()
{
    GifEncoder encoder(AnimationWidth, AnimationHeight);
    encoder.Frame({0, 0, AnimationWidth, AnimationHeight, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR},
                  PhotoIndices(AnimationWidth, AnimationHeight));
    // Frame 1 disposes to background, frame 2 restores the previous state, frame 3 is unspecified,
    // frame 4 keeps its pixels, and the cycle repeats, so every disposal follows every other.
    const int disposals[] = {DISPOSE_DO_NOT, DISPOSE_BACKGROUND, DISPOSE_PREVIOUS, DISPOSAL_UNSPECIFIED};
    std::mt19937 random(7);
    for (int i = 1; i < AnimationFrames; ++i) {
        // Offsets stay within the free half of the screen. For example, frame 11 sits at left 407
        // % 400 = 7 and top 253, so it ends before column 407 and row 553. A left edge of at most
        // 399 always ends by column 799.
        const GifFrameSpec frame{(i * 37) % (AnimationWidth / 2),
                                 (i * 23) % (AnimationHeight / 2),
                                 AnimationWidth / 2,
                                 AnimationHeight / 2,
                                 disposals[i % 4],
                                 0};
        std::vector<GifByteType> indices = PhotoIndices(frame.width, frame.height);
        // Index 0 is the frame's transparent index. Cells of 40 x 40 pixels whose column and row
        // cell numbers sum to a multiple of 3 become holes. Through x + i * 5 the pattern shifts 5
        // pixels per frame.
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (((x + i * 5) / 40 + y / 40) % 3 == 0)
                    indices[static_cast<size_t>(y) * frame.width + x] = 0;
        encoder.Frame(frame, indices);
    }
    return encoder.Finish();
}

Bytes GifFile(int width, int height, const std::vector<std::pair<uint8_t, Bytes>> &frames)
{
    // The header is built by hand, with width and height stored low byte first, followed by fixed
    // screen and palette bytes.
    Bytes out{'G',
              'I',
              'F',
              '8',
              '9',
              'a',
              static_cast<uint8_t>(width),
              static_cast<uint8_t>(width >> 8),
              static_cast<uint8_t>(height),
              static_cast<uint8_t>(height >> 8),
              0x80,
              0,
              0,
              0,
              0,
              0,
              255,
              255,
              255};
    for (const auto &[flags, data] : frames) {
        // Each frame is an image descriptor at 0, 0 the size of the screen, carrying the caller's
        // flags byte and then its ready-made data. The final byte ends the file.
        out.insert(out.end(), {0x2C, 0, 0, 0, 0, static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                               static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), flags});
        out.insert(out.end(), data.begin(), data.end());
    }
    out.push_back(0x3B);
    return out;
}

// Twenty one-colour 4096 x 4096 frames, each string one index longer than the one before until the
// table is full, then the longest one again: together past the pixel limit, so ours keeps the first.
Bytes EncodeFramesPastPixelLimit()
{
    constexpr int Side = 4096;
    // With code size 2, the clear code is 4 and the end code is 5 under the GIF rules, so new
    // entries start at 6. The first data code writes one index.
    std::vector<LzwCode> codes{{4, 3}, {0, 3}};
    int64_t written = 1;
    int width = 3;
    // Code n stands for n - 4 indices: 6 gives 2 and 4095 gives 4091. The width grows when the
    // next entry reaches 1 << width and stays at 12 bits from there on.
    for (int next = 6; next < 4096; ++next) {
        codes.push_back({next, width});
        written += next - 4;
        if (next + 1 == (1 << width) && width < 12)
            ++width;
    }
    // The rising codes write 1 + (2 + ... + 4091) = 8,370,186 indices. Adding 2,056 codes of 4095,
    // at 4091 indices each, brings the total to 16,781,282, the first count not below 4096 * 4096
    // = 16,777,216.
    for (; written < int64_t{Side} * Side; written += 4091)
        codes.push_back({4095, 12});
    codes.push_back({5, 12});
    // All 20 frames share the same data block, so together they cover 20 * 16,777,216 =
    // 335,544,320 pixels.
    return GifFile(Side, Side, std::vector<std::pair<uint8_t, Bytes>>(20, {0, GifImageData(2, codes)}));
}

// One interlaced pixel, then a megabyte of codes that each stand for a 2,047-index chain (code size 11:
// the undefined code 4095 starts the chain, the next codes extend it, 4095 is defined last on a root).
Bytes EncodeCodesAfterFullFrame()
{
    // Code size 11 makes 2048 the clear code and 2049 the end code, and codes are 12 bits wide
    // from the start.
    std::vector<LzwCode> codes{{2048, 12}, {4095, 12}};
    for (int code = 2050; code <= 4093; ++code)
        codes.push_back({code, 12});
    codes.insert(codes.end(), {{0, 12}, {1, 12}});
    // 700,000 codes of 12 bits make 8.4 million bits, about 1.05 megabytes, all following the
    // single pixel.
    codes.insert(codes.end(), 700000, {4094, 12});
    codes.push_back({2049, 12});
    return GifFile(1, 1, {{0x40, GifImageData(11, codes)}});
}

// This is the index in Picture of the one file whose refusal by giflib is accepted.
constexpr int CodesAfterFullFrame = 3;

const Bytes &Picture(int index)
{
    // The first call, made before any timing starts, encodes all four files. index must be 0 to 3.
    static const Bytes pictures[] = {EncodePhoto(), EncodeAnimation(), EncodeFramesPastPixelLimit(),
                                     EncodeCodesAfterFullFrame()};
    return pictures[index];
}

// Every frame composed in turn, as playing shows them.
void DecodeWithOurAnimation(benchmark::State &state, int picture)
{
    // The stream is built once outside the timed work and rewound for each decode, so only
    // decoding and composing are timed.
    TMemoryStream stream = MemoryStreamOf(Picture(picture));
    TimeDecodes(state, [&] {
        stream.SetPosition(0);
        std::unique_ptr<TBGRAAnimatedGif> animation;
        try {
            animation = TBGRAAnimatedGif::CreateWithStream(&stream);
        } catch (const Exception &) {
            // Data that goes on after the frame is full is refused once the frame is decoded.
            return;
        }
        // Frames are composed in playing order, so each frame sees the previous frame's disposal
        // as playback would.
        for (int i = 0; i < animation->CountFrames(); ++i) {
            animation->SetCurrentFrame(i);
            benchmark::DoNotOptimize(animation->ComposedBitmap().Data());
        }
    });
}

struct MemorySource {
    const Bytes *bytes;
    size_t position;
};

int ReadFromMemory(GifFileType *gif, GifByteType *data, int size)
{
    auto *source = static_cast<MemorySource *>(gif->UserData);
    // A read near the end returns only the bytes left, so position never passes the size.
    const size_t count = std::min(static_cast<size_t>(size), source->bytes->size() - source->position);
    std::memcpy(data, source->bytes->data() + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

// giflib's whole-file read, then every frame composed over the canvas into RGBA: the disposal of
// the frame before, a copy kept for "restore to previous", and the frame's colours except its
// transparent index.
void DecodeWithGiflib(benchmark::State &state, int picture)
{
    const Bytes &file = Picture(picture);
    TimeDecodes(state, [&] {
        MemorySource source{&file, 0};
        int error = 0;
        GifFileType *gif = DGifOpen(&source, ReadFromMemory, &error);
        if (!gif)
            throw std::runtime_error("giflib failed");
        // DGifSlurp decodes every frame into RasterBits before any composition starts.
        if (DGifSlurp(gif) != GIF_OK) {
            DGifCloseFile(gif, &error);
            // giflib refuses a code beyond its table as an image defect, as the codes after a full frame
            // start; refusing is its whole work then.
            if (picture != CodesAfterFullFrame)
                throw std::runtime_error("giflib failed");
            return;
        }
        const size_t pixelCount = static_cast<size_t>(gif->SWidth) * gif->SHeight;
        std::vector<uint32_t> canvas(pixelCount, 0);
        std::vector<uint32_t> saved;
        int previousDisposal = DISPOSAL_UNSPECIFIED;
        const SavedImage *previous = nullptr;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage &image = gif->SavedImages[i];
            const GifImageDesc &d = image.ImageDesc;
            // The previous frame's disposal acts before this frame draws. Background clears that
            // frame's rectangle to 0, which is transparent black. Previous restores the copy taken
            // before that frame drew.
            if (previous && previousDisposal == DISPOSE_BACKGROUND) {
                const GifImageDesc &p = previous->ImageDesc;
                for (int y = p.Top; y < p.Top + p.Height; ++y)
                    std::fill_n(canvas.data() + static_cast<size_t>(y) * gif->SWidth + p.Left, p.Width, 0u);
            } else if (previous && previousDisposal == DISPOSE_PREVIOUS && !saved.empty()) {
                canvas = saved;
            }
            GraphicsControlBlock control{};
            control.TransparentColor = NO_TRANSPARENT_COLOR;
            DGifSavedExtensionToGCB(gif, i, &control);
            // A copy is taken before drawing a frame whose own disposal is restore-to-previous, so
            // the next frame can undo it.
            if (control.DisposalMode == DISPOSE_PREVIOUS)
                saved = canvas;
            const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            // Colours are packed with red in the low byte and opaque alpha on top, so (200, 100,
            // 50) becomes 0xFF3264C8. Entries past ColorCount stay 0.
            uint32_t colors[256] = {};
            for (int c = 0; c < map->ColorCount; ++c) {
                const GifColorType &color = map->Colors[c];
                colors[c] = color.Red | (color.Green << 8) | (color.Blue << 16) | 0xFF000000u;
            }
            for (int y = 0; y < d.Height; ++y) {
                const GifByteType *in = image.RasterBits + static_cast<size_t>(y) * d.Width;
                uint32_t *out = canvas.data() + static_cast<size_t>(d.Top + y) * gif->SWidth + d.Left;
                for (int x = 0; x < d.Width; ++x)
                    if (in[x] != control.TransparentColor)
                        out[x] = colors[in[x]];
            }
            benchmark::DoNotOptimize(canvas.data());
            // previous points into SavedImages, which stays valid until DGifCloseFile.
            previous = &image;
            previousDisposal = control.DisposalMode;
        }
        DGifCloseFile(gif, &error);
    });
}

} // namespace

void RegisterGifBenchmarks()
{
    const char *names[] = {"gif_photo_256", "gif_animation_20", "gif_frames_past_pixel_limit",
                           "gif_codes_after_full_frame"};
    for (int picture = 0; picture < 4; ++picture) {
        const std::string name = names[picture];
        // The picture/decoder names let the ratio table compare ours with giflib for each picture.
        benchmark::RegisterBenchmark((name + "/ours").c_str(), DecodeWithOurAnimation, picture)
            ->Unit(benchmark::kMillisecond);
        // Only the photo also runs the viewer's whole load. Its name starts with "ours", so it
        // gets its own ratio line against giflib.
        if (picture == 0)
            benchmark::RegisterBenchmark((name + "/ours-loader").c_str(), [](benchmark::State &state) {
                LoadThroughUniversalDrawer(state, Picture(0));
            })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/giflib").c_str(), DecodeWithGiflib, picture)
            ->Unit(benchmark::kMillisecond);
    }
}
