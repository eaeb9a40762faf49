#pragma once

#include "FPImageHandlers.h"
#include "LayeredBitmap.h"
#include "PictureAllocator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCustomSerializedObject;
class TDotNetDeserialization;
class TLayeredLoadScope;
class TSerializedClass;

// A layer's pixel data as stored. Inflating writes every byte of it, so it is not cleared first.
using TPaintNetLayerBytes = std::vector<uint8_t, UnclearedPictureAllocator<uint8_t>>;

// Paint.NET documents (.pdn, signature "PDN3"): a skipped XML header, the document's object graph in the
// .NET binary serialization format, then every layer's pixels (blue, green, red, alpha, top row first),
// stored raw or as gzip members in numbered chunks. The queries answer from the graph; a layer's pixels
// become a bitmap only when the flattening asks for them.
class TPaintDotNetFile : public TBGRACustomLayeredBitmap {
public:
    // Registers the format (once per process).
    TPaintDotNetFile();
    ~TPaintDotNetFile() override;

    std::string ToDebugText() const override;
    int DocumentWidth() const override;
    int DocumentHeight() const override;
    void Clear() override;
    // Tell the layered-document load listeners about the load; failures pass unchanged.
    void LoadFromFile(const std::string &fileName) override;
    void LoadFromStream(TStream &stream) override;
    int LayerCount() const override;
    TBlendOperation LayerBlendOperation(int index) const override;
    bool LayerVisible(int index) const override;
    uint8_t LayerOpacity(int index) const override;
    std::string LayerName(int index) const override;
    std::unique_ptr<TBGRABitmap> CopyLayerBitmap(int index) const override;

    std::unique_ptr<TDotNetDeserialization> Deserializer;
    TSerializedClass *Document = nullptr;
    TSerializedClass *Layers = nullptr;
    // Each layer's pixel data as stored, once the document is loaded.
    std::vector<TPaintNetLayerBytes> LayerData;

private:
    void LoadDocument(TStream &stream, const TLayeredLoadScope &scope);
    TSerializedClass *LayerObject(int index) const;
    int64_t LayerDataSize(int index) const;
    // The layer's "Layer+properties" object (name, visibility, opacity), or none.
    TCustomSerializedObject *LayerPropertiesOf(int index) const;
};

// Delivers the flattened document as one picture.
class TFPReaderPaintDotNet : public TFPCustomImageReader {
public:
    // What the last read found; 0 until a read got as far as flattening.
    int32_t LoadedWidth = 0;
    int32_t LoadedHeight = 0;
    int32_t LoadedLayerCount = 0;

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    bool ProbeImageData(TStream &stream) override;
};

// Fills the registries once per process: the image handler list ("Paint.NET image", "pdn"), the
// layered-document readers ("pdn") and the reader of ifPaintDotNet. No writer.
void RegisterPaintNetFormat();

// "PDN3" at the position with at least one byte after it; the position is kept and nothing raises.
bool IsPaintDotNetStream(TStream &stream);
bool IsPaintDotNetFile(const std::string &fileName);
// The flattened document, or a raise "Error while loading Paint.NET file. " (or "... stream. ") + the cause.
std::unique_ptr<TBGRABitmap> LoadPaintDotNetFile(const std::string &fileName);
std::unique_ptr<TBGRABitmap> LoadPaintDotNetStream(TStream &stream);
