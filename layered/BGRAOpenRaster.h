#pragma once

#include "FPImageHandlers.h"
#include "LayeredBitmap.h"
#include "Streams.h"
#include "XmlDocument.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TBGRALayerSVGOriginal;
class TLayeredLoadScope;
class TLayeredProgressScope;
class ZipArchiveReader;

// An OpenRaster document (.ora): a ZIP archive holding "mimetype", the layer stack as XML
// ("stack.xml"), one picture per layer and usually a flattened "mergedimage.png".
//
// Archive member names are keys only and never become file paths. Reading inflates a member when it
// is used and frees it after; a member declaring more than four times the archive (at least 64 MiB,
// at most 1 GiB) is refused, "stack.xml" past 8 MiB too, and the bytes inflated by one read stay
// within the document budget (four bytes per pixel of it).
class TBGRAOpenRasterDocument : public TBGRALayeredBitmap {
public:
    TBGRAOpenRasterDocument();
    // CreateWithSize.
    TBGRAOpenRasterDocument(int width, int height);
    ~TBGRAOpenRasterDocument() override;

    // The "mimetype" member's text while members are loaded ("" when that member is missing), else
    // "image/openraster". Only the bytes a comparison needs are read.
    std::string MimeType();

    // Frees the archive members and the stack, then the layers.
    void Clear() override;
    void LoadFromFile(const std::string &fileName) override;
    void LoadFromStream(TStream &stream) override;
    // Writes the archive: the members PrepareArchive builds, in its order, each stored without
    // compression. The file form goes through the atomic writer, so a failed save leaves the old file.
    void SaveToStream(TStream &stream) override;
    // Builds the layers from the loaded "mimetype" and "stack.xml" members.
    virtual void ReadStack();

    // The members of the archive at the stream's position: all of them without a list, the named
    // ones with a list (none for an empty list). The stream must stay open until ClearArchive.
    void ReadArchive(TStream &stream, const std::optional<std::vector<std::string>> &names = std::nullopt);
    // Every member of the named file.
    void ReadArchive(const std::string &fileName);
    // The member's content rewound to its start, or nullptr when there is no such member.
    TMemoryStream *ArchiveMember(const std::string &name);
    // Replaces an existing member's content in place, or appends the member.
    void SetArchiveMember(const std::string &name, std::unique_ptr<TMemoryStream> content);
    // Frees every member, the parsed stack and what was decoded from them.
    void ClearArchive();

    // Whether the stream holds "PK" at its position with more bytes after them; the position is kept
    // and a failing stream answers false.
    static bool IsZipStream(TStream &stream);

    // The parsed "stack.xml" member; raises "Layer stack not found" without it.
    std::unique_ptr<XmlDocument> ParseStackMember();
    // The "mergedimage.png" member decoded by content, or none without that member.
    std::optional<TBGRABitmap> DecodeMergedImage();

    // Member names compared while finding members so far: the look-ups' work, for tests.
    uint64_t MemberNamesCompared() const { return memberNamesCompared_; }

protected:
    // The members of the archive to write: "mimetype", "stack.xml", the merged picture and its
    // thumbnail (for a document of some size), then every layer from the top.
    virtual void PrepareArchive();
    // Adds the layer whose picture is the named member and returns its index.
    virtual int LoadLayer(const std::string &memberName);

private:
    struct Member {
        std::string name;
        // The archive entry it comes from, until its content is inflated or set.
        std::optional<size_t> entry;
        std::unique_ptr<TMemoryStream> content;
    };

    // A member's content for one use: the kept content when there is one, else inflated here and
    // freed with this.
    struct MemberBytes {
        TMemoryStream *stream = nullptr;
        std::unique_ptr<TMemoryStream> inflated;
    };
    struct CountingNameOrder {
        uint64_t *compared;
        bool operator()(const std::string &a, const std::string &b) const;
    };

    Member *FindMember(const std::string &name);
    void AddMember(Member member);
    MemberBytes MemberForOneUse(const std::string &name, uint64_t limit);
    std::vector<uint8_t> Inflate(const Member &member, uint64_t limit);
    uint64_t MemberSizeLimit() const;
    void OpenArchive(TStream &stream, const std::optional<std::vector<std::string>> &names);
    void Load(TStream &stream, const TLayeredLoadScope &scope);
    // An SVG member parsed and unwrapped once per read: the drawing its layers share and the matrix
    // they start from.
    struct ParsedSvg {
        std::unique_ptr<TBGRALayerSVGOriginal> original;
        TAffineMatrix matrix;
    };
    // A layer as "stack.xml" names it.
    struct StoredLayer {
        std::string member;
        TPoint offset;
    };

    void ReadLayer(pugi::xml_node layer, bool inHiddenStack);
    void StoreMember(const std::string &name, std::vector<uint8_t> bytes);
    StoredLayer StoreLayer(int index);
    std::string StackText(const std::vector<StoredLayer> &layers);
    std::shared_ptr<const TBGRABitmap> DecodeRasterMember(const std::string &name);
    const ParsedSvg &ParseSvgMember(const std::string &name);

    std::vector<Member> members_;
    uint64_t memberNamesCompared_ = 0;
    // Members by name, in an order chosen names cannot degrade.
    std::map<std::string, size_t, CountingNameOrder> memberIndex_{CountingNameOrder{&memberNamesCompared_}};
    std::unique_ptr<XmlDocument> stack_;
    std::unique_ptr<TStream> ownedSource_;
    std::unique_ptr<ZipArchiveReader> archive_;
    uint64_t bytesInflated_ = 0;
    bool archiveLoaded_ = false;
    std::map<std::string, std::shared_ptr<const TBGRABitmap>> decodedMembers_;
    std::map<std::string, ParsedSvg> parsedSvgMembers_;
    const TLayeredProgressScope *progressScope_ = nullptr;
};

// Reads an OpenRaster document and yields its flattened picture: the stored "mergedimage.png" when
// there is one, else the layers composed.
class TFPReaderOpenRaster : public TFPCustomImageReader {
public:
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t LayerCount() const { return layerCount_; }

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    bool ProbeImageData(TStream &stream) override;

private:
    std::optional<TBGRABitmap> ReadMergedImage(TStream &stream);

    int32_t width_ = 0, height_ = 0, layerCount_ = 0;
};

// Writes a picture as a one-layer OpenRaster document.
class TFPWriterOpenRaster : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};

// Once per process: the image-handler list ("OpenRaster", "ora"), the layered-document reader and
// writer for "ora" and the format registry's reader and writer for ifOpenRaster.
void RegisterOpenRasterFormat();
