/*
 * Reads OpenRaster archives into a layered bitmap. ReadArchive indexes the ZIP entries by name
 * without inflating them. ReadStack then parses "stack.xml" and adds its layers bottom-up through
 * LoadLayer: a raster member is decoded once and shared, and an SVG member is parsed once into an
 * original whose layers differ only by matrix. Each member is inflated only when it is used,
 * within a per-member limit and a budget for the whole read. Load frees all member state when it
 * returns, whether it succeeds or fails. TFPReaderOpenRaster returns the stored merged picture
 * when there is one and composes the layers otherwise. A thread-local flag refuses an OpenRaster
 * read that starts while a member is being decoded.
 */
#include "BGRAOpenRaster.h"

#include "AsciiCase.h"
#include "BGRALayerSVGOriginal.h"
#include "BGRAOpenRasterCommon.h"
#include "BGRASVG.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "ImageFormatDetection.h"
#include "ImageFormatRegistry.h"
#include "ImageHandlerList.h"
#include "LayeredDocuments.h"
#include "NumberText.h"
#include "PictureTarget.h"
#include "UniversalDrawer.h"
#include "ZipArchive.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

// The mime type comparison needs no more than one byte past the expected text, however large the
// member claims to be: detection asks this of every ZIP it meets.
constexpr uint64_t MimeTypeBytesCompared = OpenRasterMimeType.size() + 1;
// No member of a paint document is this large; the archive's claim is refused before inflating.
constexpr uint64_t MaxMemberSize = uint64_t{1} << 30;
// A member is held in memory while it is used, so what it may inflate to follows the file: four times
// the archive, or this much for a small archive (a highly compressible picture stored uncompressed).
constexpr uint64_t MemberSizeFloor = uint64_t{64} << 20;
// Worked limits from MemberSizeLimit: a 10 MiB archive gives 40 MiB, which is raised to the 64 MiB
// floor; a 100 MiB archive gives 400 MiB; a 512 MiB archive gives 2 GiB, which is capped at the 1
// GiB maximum.
constexpr uint64_t MemberSizePerArchiveByte = 4;
// The XML tree of a stack takes many times its text; the text of a stack of tens of thousands of
// layers fits here, and its tree stays a small part of the memory a read may use.
constexpr uint64_t MaxStackSize = uint64_t{8} << 20;

// Set while a document decodes one of its members by content: a member that is itself an OpenRaster
// archive (a ZIP can contain itself) would otherwise recurse until the stack runs out.
thread_local bool decodingMember = false;

// Sets the flag for its lifetime and then restores the value it found, so an inner scope ending
// inside an outer one leaves the flag set.
class MemberDecodeScope {
public:
    MemberDecodeScope() : previous_(decodingMember) { decodingMember = true; }
    ~MemberDecodeScope() { decodingMember = previous_; }
    MemberDecodeScope(const MemberDecodeScope &) = delete;
    MemberDecodeScope &operator=(const MemberDecodeScope &) = delete;

private:
    bool previous_;
};

// Called first by LoadFromFile, LoadFromStream and ReadImageData. While any decode scope is open
// on this thread, it raises before anything is read.
void RefuseNestedRead()
{
    if (decodingMember)
        throw Exception("Raster layer format error");
}

// Attributes of "stack.xml" are matched by their lower-cased names; the first match counts.
pugi::xml_attribute AttributeNamed(pugi::xml_node node, std::string_view lowerName)
{
    // When no attribute matches, the empty attribute returned tests false, and every caller checks
    // for that.
    for (pugi::xml_attribute attribute : node.attributes())
        if (AsciiLowerCase(attribute.name()) == lowerName)
            return attribute;
    return {};
}

bool IsElementNamed(pugi::xml_node node, const char *name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

bool IsLayerElement(pugi::xml_node node)
{
    // A "layer" element without any attribute is skipped. CountLayers and ReadStack both use this
    // test, so the progress total matches the layers actually read.
    return IsElementNamed(node, "layer") && node.first_attribute();
}

bool IsVisibleValue(std::string_view value)
{
    // The comparison is exact and case-sensitive: "Visible" or "true" counts as hidden.
    return value == "visible" || value == "yes" || value == "1";
}

// A number of the layer's attributes, or nothing when it does not parse.
std::optional<double> NumberValue(pugi::xml_attribute attribute)
{
    double value = 0;
    // NaN is refused here, so the clamp and rounding that callers apply always receive a
    // comparable number.
    if (!attribute || !TryStrToFloat(attribute.value(), value) || std::isnan(value))
        return std::nullopt;
    return value;
}

struct CompositeOpName {
    std::string_view name;
    TBlendOperation operation;
};

// Names in their compared form: lower case, "-" for "_", with their namespace.
constexpr CompositeOpName CompositeOpNames[] = {
    {"svg:src-over", TBlendOperation::boTransparent},
    {"krita:dissolve", TBlendOperation::boTransparent},
    {"svg:lighten", TBlendOperation::boLighten},
    {"svg:screen", TBlendOperation::boScreen},
    {"svg:color-dodge", TBlendOperation::boColorDodge},
    {"svg:color-burn", TBlendOperation::boColorBurn},
    {"krita:gamma-dark", TBlendOperation::boColorBurn},
    {"svg:darken", TBlendOperation::boDarken},
    {"svg:plus", TBlendOperation::boLinearAdd},
    {"svg:add", TBlendOperation::boLinearAdd},
    {"krita:linear-dodge", TBlendOperation::boLinearAdd},
    {"svg:multiply", TBlendOperation::boMultiply},
    {"krita:bumpmap", TBlendOperation::boMultiply},
    {"svg:overlay", TBlendOperation::boOverlay},
    {"svg:soft-light", TBlendOperation::boSvgSoftLight},
    {"svg:hard-light", TBlendOperation::boHardLight},
    {"svg:difference", TBlendOperation::boLinearDifference},
    {"krita:equivalence", TBlendOperation::boLinearDifference},
    {"krita:inverse-subtract", TBlendOperation::boLinearSubtractInverse},
    {"krita:linear-burn", TBlendOperation::boLinearSubtractInverse},
    {"krita:subtract", TBlendOperation::boLinearSubtract},
    {"svg:exclusion", TBlendOperation::boLinearExclusion},
    {"krita:exclusion", TBlendOperation::boLinearExclusion},
    {"krita:divide", TBlendOperation::boDivide},
    {"bgra:soft-light", TBlendOperation::boSoftLight},
    {"bgra:nice-glow", TBlendOperation::boNiceGlow},
    {"bgra:glow", TBlendOperation::boGlow},
    {"bgra:reflect", TBlendOperation::boReflect},
    {"bgra:negation", TBlendOperation::boLinearNegation},
    {"bgra:xor", TBlendOperation::boXor},
    {"xor", TBlendOperation::boXor},
    {"bgra:mask", TBlendOperation::boMask},
    {"bgra:linear-multiply-saturation", TBlendOperation::boLinearMultiplySaturation},
    {"svg:hue", TBlendOperation::boCorrectedHue},
    {"svg:color", TBlendOperation::boCorrectedColor},
    {"svg:luminosity", TBlendOperation::boCorrectedLightness},
    {"svg:saturation", TBlendOperation::boCorrectedSaturation},
    {"krita:hue-hsl", TBlendOperation::boLinearHue},
    {"krita:color-hsl", TBlendOperation::boLinearColor},
    {"krita:lightness", TBlendOperation::boLinearLightness},
    {"krita:saturation-hsl", TBlendOperation::boLinearSaturation},
};

// Normalises the name before the table look-up. For example, "Krita:Linear_Dodge" becomes
// "krita:linear-dodge" and gives boLinearAdd, while "Multiply" becomes "svg:multiply". A bare
// "xor" keeps its own entry, and any unknown name falls back to plain src-over.
TBlendOperation CompositeOperation(std::string_view value)
{
    std::string name = AsciiLowerCase(value);
    std::replace(name.begin(), name.end(), '_', '-');
    if (name.find(':') == std::string::npos && name != "xor")
        name.insert(0, "svg:");
    for (const CompositeOpName &entry : CompositeOpNames)
        if (entry.name == name)
            return entry.operation;
    return TBlendOperation::boTransparent;
}

// Used when a layer asks for gamma correction: each linear operation listed here maps to its
// gamma-corrected counterpart, and any other operation is returned unchanged.
TBlendOperation GammaCorrectedForm(TBlendOperation operation)
{
    switch (operation) {
    case TBlendOperation::boLinearAdd:
        return TBlendOperation::boAdditive;
    case TBlendOperation::boOverlay:
        return TBlendOperation::boDarkOverlay;
    case TBlendOperation::boLinearDifference:
        return TBlendOperation::boDifference;
    case TBlendOperation::boLinearExclusion:
        return TBlendOperation::boExclusion;
    case TBlendOperation::boLinearSubtract:
        return TBlendOperation::boSubtract;
    case TBlendOperation::boLinearSubtractInverse:
        return TBlendOperation::boSubtractInverse;
    case TBlendOperation::boLinearNegation:
        return TBlendOperation::boNegation;
    default:
        return operation;
    }
}

// The member name after its last "/" or "\".
std::string BaseName(const std::string &memberName)
{
    // For example, "data/layer1.png" becomes "layer1.png" and "a\\b.png" becomes "b.png". A name
    // without a separator is returned whole.
    const size_t slash = memberName.find_last_of("/\\");
    return slash == std::string::npos ? memberName : memberName.substr(slash + 1);
}

// Layers of a stack and of the stacks nested in it, counted without recursion: the nesting depth
// comes from the file.
int64_t CountLayers(pugi::xml_node stack)
{
    // The visiting order differs from ReadStack, but only the total is used, as the denominator of
    // the progress percentage.
    int64_t total = 0;
    std::vector<pugi::xml_node> pending{stack};
    while (!pending.empty()) {
        const pugi::xml_node current = pending.back();
        pending.pop_back();
        for (pugi::xml_node child : current.children()) {
            if (IsElementNamed(child, "stack"))
                pending.push_back(child);
            else if (IsLayerElement(child))
                ++total;
        }
    }
    return total;
}

TBGRABitmap DecodeByContent(TMemoryStream &member)
{
    // While the scope is open, any OpenRaster read that content detection starts on this member
    // raises through RefuseNestedRead instead of recursing.
    const MemberDecodeScope scope;
    TBGRABitmap picture;
    TUniversalDrawer::LoadFromStream(picture, member);
    return picture;
}

// Unwraps a member whose only root element is a group carrying "bgra:originalViewBox", as our writer
// makes for a layer it cannot place by whole pixels: the drawing regains its own viewBox and content,
// and the returned matrix places it as the wrapped file did. Any other drawing stays as it is and
// starts from the identity.
TAffineMatrix UnwrapOriginalViewBox(TBGRASVG &svg, int width, int height)
{
    TSVGContent &root = svg.Content();
    // Only element items are counted; text and comment items do not stop the unwrapping. The group
    // found counts only when it is the single element.
    int elements = 0;
    TSVGGroup *group = nullptr;
    for (int i = 0; i < root.CountItems(); ++i) {
        if (!root.ItemIsElement(i))
            continue;
        ++elements;
        if (auto *candidate = dynamic_cast<TSVGGroup *>(root.ElementAt(i)))
            group = candidate;
    }
    if (elements != 1 || !group || !group->HasAttribute(OriginalViewBoxAttribute))
        return AffineMatrixIdentity();

    // The matrix below is computed with the container sized as the document, so the outer viewBox
    // maps to document pixels.
    svg.SetContainerWidthInPixels(static_cast<float>(width));
    svg.SetContainerHeightInPixels(static_cast<float>(height));
    const TSVGViewBox box = TextToViewBox(group->GetAttribute(OriginalViewBoxAttribute));
    // Reading right to left: the translation moves a point of the unwrapped drawing, whose viewBox
    // starts at the box origin, back into the group's coordinates; the group transform and the
    // outer viewBox then place it. For example, with identity outer and group matrices and box
    // x=10, y=20, the point 0,0 maps to 10,20.
    const TAffineMatrix matrix = svg.ViewBoxToUnitMatrix(TCSSUnit::cuPixel) *
                                 group->ReadTransformMatrix(TCSSUnit::cuPixel) * AffineMatrixTranslation(box.x, box.y);
    group->RemoveAttribute(OriginalViewBoxAttribute);
    // Walks backwards so that removing item i never shifts the indices still to be visited. Every
    // other item is removed, and non-element items also lose their XML node.
    for (int i = root.CountItems() - 1; i >= 0; --i) {
        if (!root.ItemIsElement(i)) {
            const pugi::xml_node node = root.DetachItem(i).node;
            node.parent().remove_child(node);
        } else if (root.ElementAt(i) != group) {
            root.DiscardElement(root.ElementAt(i));
        }
    }
    TSVGContent &inner = group->Content();
    // Always detaches item 0, so the group's children reach the root in their original order.
    while (inner.CountItems() > 0)
        root.AppendItem(inner.DetachItem(0));
    root.DiscardElement(group);
    // The root now carries the box as its own viewBox and pixel size, so the drawing renders its
    // own extent and the returned matrix positions it.
    svg.SetViewBoxRect(box);
    svg.SetWidthInPixels(box.width);
    svg.SetHeightInPixels(box.height);
    return matrix;
}

} // namespace

// ---- TBGRAOpenRasterDocument ----

TBGRAOpenRasterDocument::TBGRAOpenRasterDocument()
{
    // Each construction registers the format, and call_once makes repeated registrations cost
    // nothing.
    RegisterOpenRasterFormat();
}

TBGRAOpenRasterDocument::TBGRAOpenRasterDocument(int width, int height) : TBGRALayeredBitmap(width, height)
{
    RegisterOpenRasterFormat();
}

TBGRAOpenRasterDocument::~TBGRAOpenRasterDocument() = default;

std::string TBGRAOpenRasterDocument::MimeType()
{
    // With no archive loaded, this answers the expected type, so a document built in memory passes
    // the check.
    if (!archiveLoaded_)
        return std::string(OpenRasterMimeType);
    Member *member = FindMember("mimetype");
    if (!member)
        return {};
    std::vector<uint8_t> bytes;
    if (member->content) {
        const auto &all = member->content->Bytes();
        bytes.assign(all.begin(),
                     all.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(all.size(), MimeTypeBytesCompared)));
    } else {
        // Reads at most one byte past the expected text without keeping the member:
        // "image/openrasterX" then differs from the expected text instead of being cut down to a
        // match. The entry stays, so a later ArchiveMember still inflates the member fully.
        bytes = archive_->Read(archive_->Entries()[*member->entry], MimeTypeBytesCompared);
    }
    return std::string(bytes.begin(), bytes.end());
}

void TBGRAOpenRasterDocument::Clear()
{
    // The archive state and parsed originals are freed before the base class removes the layers.
    ClearArchive();
    TBGRALayeredBitmap::Clear();
}

void TBGRAOpenRasterDocument::LoadFromFile(const std::string &fileName)
{
    // The refusal comes before the file is opened.
    RefuseNestedRead();
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    const auto scope = TLayeredLoadScope::ForFile(fileName);
    Load(stream, scope);
}

void TBGRAOpenRasterDocument::LoadFromStream(TStream &stream)
{
    RefuseNestedRead();
    const auto scope = TLayeredLoadScope::ForStream();
    Load(stream, scope);
}

void TBGRAOpenRasterDocument::Load(TStream &stream, const TLayeredLoadScope &scope)
{
    // The members and the progress target live only while the stack is read, also when it fails.
    struct LoadState {
        TBGRAOpenRasterDocument &document;
        ~LoadState()
        {
            document.progressScope_ = nullptr;
            document.ClearArchive();
        }
    } state{*this};
    ReadArchive(stream);
    // Set only after the archive has opened; ReadStack reports progress through it.
    progressScope_ = &scope;
    ReadStack();
}

void TBGRAOpenRasterDocument::ReadArchive(TStream &stream, const std::optional<std::vector<std::string>> &names)
{
    // Clearing first resets the inflation budget and drops the members of any earlier read, so two
    // reads never mix.
    ClearArchive();
    OpenArchive(stream, names);
}

void TBGRAOpenRasterDocument::ReadArchive(const std::string &fileName)
{
    ClearArchive();
    auto file = std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead);
    OpenArchive(*file, std::nullopt);
    // The stream is kept only once the archive has opened, because the reader inflates lazily from
    // it. ClearArchive resets the reader before this stream. If OpenArchive raises, the local
    // owner closes the file.
    ownedSource_ = std::move(file);
}

void TBGRAOpenRasterDocument::OpenArchive(TStream &stream, const std::optional<std::vector<std::string>> &names)
{
    // The reader keeps using the stream, so the stream must stay open until ClearArchive. Members
    // record only entry indices here; nothing is inflated.
    auto archive = std::make_unique<ZipArchiveReader>(stream);
    const auto &entries = archive->Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string &name = entries[i].name;
        // With a list, only the listed names are kept, and an empty list keeps none.
        if (names && std::find(names->begin(), names->end(), name) == names->end())
            continue;
        AddMember({name, i, nullptr});
    }
    // Stored only after every member has been added, and ClearArchive has already run, so a failed
    // open leaves no archive.
    archive_ = std::move(archive);
    archiveLoaded_ = true;
}

bool TBGRAOpenRasterDocument::CountingNameOrder::operator()(const std::string &a, const std::string &b) const
{
    // Each comparison made by the map's look-ups is counted into memberNamesCompared_, which
    // MemberNamesCompared reports.
    ++*compared;
    return a < b;
}

TBGRAOpenRasterDocument::Member *TBGRAOpenRasterDocument::FindMember(const std::string &name)
{
    const auto found = memberIndex_.find(name);
    // The pointer refers into members_ and stays valid only until the next AddMember, which can
    // reallocate the vector.
    return found == memberIndex_.end() ? nullptr : &members_[found->second];
}

void TBGRAOpenRasterDocument::AddMember(Member member)
{
    // A duplicate name fails the emplace, so the first member with a name wins and later ones are
    // dropped. The stored index is the position push_back is about to give the member.
    if (memberIndex_.emplace(member.name, members_.size()).second)
        members_.push_back(std::move(member));
}

TMemoryStream *TBGRAOpenRasterDocument::ArchiveMember(const std::string &name)
{
    Member *member = FindMember(name);
    if (!member)
        return nullptr;
    // The content is inflated once and kept, and the entry is dropped, so later calls reuse the
    // same bytes.
    if (!member->content) {
        member->content = std::make_unique<TMemoryStream>(Inflate(*member, MemberSizeLimit()));
        member->entry.reset();
    }
    member->content->SetPosition(0);
    return member->content.get();
}

TBGRAOpenRasterDocument::MemberBytes TBGRAOpenRasterDocument::MemberForOneUse(const std::string &name, uint64_t limit)
{
    Member *member = FindMember(name);
    if (!member)
        return {};
    // Kept content is lent without an owner; the caller must not keep the pointer past the
    // member's lifetime.
    if (member->content) {
        member->content->SetPosition(0);
        return {member->content.get(), nullptr};
    }
    // This relies on a member holding its entry whenever it has no content. The inflated bytes are
    // owned by the returned value and freed with it.
    auto inflated = std::make_unique<TMemoryStream>(Inflate(*member, limit));
    TMemoryStream *stream = inflated.get();
    return {stream, std::move(inflated)};
}

std::vector<uint8_t> TBGRAOpenRasterDocument::Inflate(const Member &member, uint64_t limit)
{
    const ZipArchiveReader::Entry &entry = archive_->Entries()[*member.entry];
    // The budget is the maximum document pixel count times four bytes. The remaining amount never
    // underflows: with a budget of 400 and 350 bytes already inflated, 50 bytes remain, so an
    // entry of 60 is refused before any byte is read.
    const uint64_t budget = CheckedSize::MaxDocumentPixelCount() * 4;
    if (entry.size > limit || entry.size > budget - std::min(budget, bytesInflated_))
        throw Exception("Archive member too large: " + member.name);
    std::vector<uint8_t> bytes = archive_->Read(entry, entry.size);
    // The count grows across the whole read until ClearArchive resets it, so many moderate members
    // cannot together exceed the budget.
    bytesInflated_ += bytes.size();
    return bytes;
}

uint64_t TBGRAOpenRasterDocument::MemberSizeLimit() const
{
    // Without an archive, the 64 MiB floor applies.
    const uint64_t archiveSize = archive_ ? archive_->ArchiveSize() : 0;
    return std::min(MaxMemberSize, std::max(MemberSizeFloor, archiveSize * MemberSizePerArchiveByte));
}

void TBGRAOpenRasterDocument::SetArchiveMember(const std::string &name, std::unique_ptr<TMemoryStream> content)
{
    if (Member *member = FindMember(name)) {
        // Dropping the entry makes later reads use the new content instead of the archive.
        member->content = std::move(content);
        member->entry.reset();
    } else {
        AddMember({name, std::nullopt, std::move(content)});
    }
    // Set here too, so MimeType and ReadStack read set members even when no archive was opened.
    archiveLoaded_ = true;
}

void TBGRAOpenRasterDocument::ClearArchive()
{
    members_.clear();
    memberIndex_.clear();
    stack_.reset();
    // Reset before ownedSource_, so the reader never outlives the stream it reads from.
    archive_.reset();
    ownedSource_.reset();
    bytesInflated_ = 0;
    decodedMembers_.clear();
    // Each cached original is told to forget its last rendering before the cache releases it.
    for (const auto &[name, parsed] : parsedSvgMembers_)
        parsed.original->ForgetLastRendering();
    parsedSvgMembers_.clear();
    archiveLoaded_ = false;
}

bool TBGRAOpenRasterDocument::IsZipStream(TStream &stream)
{
    try {
        const StreamPositionGuard keep(stream);
        // Exactly two bytes, even "PK", answer false; the guard restores the position on every
        // path, including an exception.
        if (stream.Remaining() <= 2)
            return false;
        char signature[2];
        return stream.Read(signature, 2) == 2 && signature[0] == 'P' && signature[1] == 'K';
    } catch (const std::exception &) {
        return false;
    }
}

std::unique_ptr<XmlDocument> TBGRAOpenRasterDocument::ParseStackMember()
{
    // "stack.xml" has its own 8 MiB limit instead of the archive-based one.
    const MemberBytes member = MemberForOneUse("stack.xml", MaxStackSize);
    if (!member.stream)
        throw Exception("Layer stack not found");
    return XmlDocument::Parse(member.stream->Bytes());
}

void TBGRAOpenRasterDocument::ReadStack()
{
    // The layers are removed before any check, so a rejected file leaves the document without
    // layers.
    RemoveAllLayers();
    if (MimeType() != OpenRasterMimeType)
        throw Exception("Invalid mime type");
    stack_ = ParseStackMember();
    const pugi::xml_node image = stack_->Document().child("image");
    if (!image)
        throw Exception("Image node not found");
    // Linear blending is the default. gamma-correction="no" or "0" keeps it, and any other value,
    // such as "yes", turns it off.
    SetLinearBlend(true);
    const pugi::xml_attribute width = AttributeNamed(image, "w"), height = AttributeNamed(image, "h");
    // A missing width or height gives 0. The size is set before any layer, because SVG members are
    // parsed against it.
    SetSize(width ? StrToInt(width.value()) : 0, height ? StrToInt(height.value()) : 0);
    if (const pugi::xml_attribute gamma = AttributeNamed(image, "gamma-correction")) {
        const std::string_view value = gamma.value();
        SetLinearBlend(value == "no" || value == "0");
    }
    const pugi::xml_node stack = image.child("stack");
    if (!stack)
        throw Exception("Stack node not found");

    // Used only for the percentage: for example, 3 of 8 layers loaded reports 37, and an empty
    // stack reports 0 instead of dividing by zero.
    const int64_t total = CountLayers(stack);
    int64_t loaded = 0;
    // The stack is walked from its last child to its first (the first child is the top layer), each
    // nested stack in place, without recursion. A hidden stack hides every layer inside it.
    struct Level {
        pugi::xml_node next;
        bool hidden;
    };
    // Each open stack keeps the next child to visit. When a nested stack runs out it is popped,
    // and the outer stack resumes at the sibling before it. With children A (top), B and C, the
    // layers are added as C, B, A.
    std::vector<Level> levels{{stack.last_child(), false}};
    while (!levels.empty()) {
        Level &level = levels.back();
        if (!level.next) {
            levels.pop_back();
            continue;
        }
        const pugi::xml_node child = level.next;
        const bool hidden = level.hidden;
        // The reference is advanced before push_back, because push_back can reallocate levels and
        // leave `level` dangling.
        level.next = child.previous_sibling();
        // Reported before each child, non-layers included, so the value reached here stays below
        // 100 once any layer exists.
        if (progressScope_)
            progressScope_->Progress(total == 0 ? 0 : static_cast<int>(loaded * 100 / total));
        if (IsElementNamed(child, "stack")) {
            const pugi::xml_attribute visibility = AttributeNamed(child, "visibility");
            // Hiddenness only accumulates: a child of a hidden stack stays hidden whatever its own
            // visibility says, and a stack without the attribute inherits it.
            levels.push_back({child.last_child(), hidden || (visibility && !IsVisibleValue(visibility.value()))});
        } else if (IsLayerElement(child)) {
            ReadLayer(child, hidden);
            ++loaded;
        }
    }
}

void TBGRAOpenRasterDocument::ReadLayer(pugi::xml_node layer, bool inHiddenStack)
{
    const int index = LoadLayer(AttributeNamed(layer, "src").value());
    // For example, 0.5 gives 127.5, which nearbyint rounds to even under the default rounding
    // mode, giving 128. A value of 1.7 is clamped to 1 and gives 255.
    if (const std::optional<double> opacity = NumberValue(AttributeNamed(layer, "opacity")))
        SetLayerOpacity(index, static_cast<uint8_t>(std::nearbyint(std::clamp(*opacity, 0.0, 1.0) * 255)));
    if (const pugi::xml_attribute visibility = AttributeNamed(layer, "visibility"))
        SetLayerVisible(index, IsVisibleValue(visibility.value()));
    // Applied after the layer's own visibility so that an enclosing hidden stack always wins.
    if (inHiddenStack)
        SetLayerVisible(index, false);
    const TPoint offset{RoundedOffset(NumberValue(AttributeNamed(layer, "x")).value_or(0)),
                        RoundedOffset(NumberValue(AttributeNamed(layer, "y")).value_or(0))};
    // A "name" attribute overrides the base name LoadLayer set.
    if (const pugi::xml_attribute name = AttributeNamed(layer, "name"))
        SetLayerName(index, name.value());
    // Applied before the gamma step, which adjusts this operation.
    if (const pugi::xml_attribute operation = AttributeNamed(layer, "composite-op"))
        SetLayerBlendOperation(index, CompositeOperation(operation.value()));

    if (LayerHasOriginal(index)) {
        // The offset is multiplied on the left, so it moves the result of the member's own matrix.
        // The layer is then rendered with the decode scope open.
        SetLayerOriginalMatrix(index, AffineMatrixTranslation(offset.X, offset.Y) * LayerOriginalMatrix(index));
        // Pictures a drawing embeds are decoded while it renders.
        const MemberDecodeScope scope;
        RenderLayerFromOriginal(index);
    } else {
        SetLayerOffset(index, offset);
    }

    if (const pugi::xml_attribute gamma = AttributeNamed(layer, "gamma-correction")) {
        const std::string_view value = gamma.value();
        const TBlendOperation operation = LayerBlendOperation(index);
        // "yes" or "on" swaps a linear operation for its gamma-corrected form. "no" or "off"
        // changes only plain src-over into linear blend. Any other value leaves the operation as
        // it is.
        if (value == "yes" || value == "on")
            SetLayerBlendOperation(index, GammaCorrectedForm(operation));
        else if ((value == "no" || value == "off") && operation == TBlendOperation::boTransparent)
            SetLayerBlendOperation(index, TBlendOperation::boLinearBlend);
    }
}

int TBGRAOpenRasterDocument::LoadLayer(const std::string &memberName)
{
    // A missing member raises before any layer is added.
    if (!FindMember(memberName))
        throw Exception("Layer not found");
    int index;
    // The choice is made by the member name's extension. A non-SVG member is decoded by its
    // content, whatever its name says.
    if (ImageFormatFromExtension(memberName) == ifSvg) {
        const ParsedSvg &parsed = ParseSvgMember(memberName);
        // Each layer receives a share of the cached original, and the opacity of 255 is replaced
        // if the stack gives one.
        index = AddLayerFromOwnedOriginal(parsed.original->Share(), 255);
        SetLayerOriginalMatrix(index, parsed.matrix);
    } else {
        index = AddSharedLayer(DecodeRasterMember(memberName), 255);
    }
    SetLayerName(index, BaseName(memberName));
    return index;
}

// Like raster members, an SVG member named by many layers is parsed once: its layers share the
// drawing and differ only by their matrices.
const TBGRAOpenRasterDocument::ParsedSvg &TBGRAOpenRasterDocument::ParseSvgMember(const std::string &name)
{
    // References into a std::map stay valid across later insertions, so returning one here is
    // stable for the rest of the read.
    if (const auto found = parsedSvgMembers_.find(name); found != parsedSvgMembers_.end())
        return found->second;
    // Obtained outside the try, so a size refusal keeps its own message.
    const MemberBytes member = MemberForOneUse(name, MemberSizeLimit());
    ParsedSvg parsed;
    try {
        const MemberDecodeScope scope;
        auto svg = std::make_unique<TBGRASVG>();
        svg->SetPixelsPerInch(90);
        svg->ParseStream(*member.stream, "stream:");
        parsed.matrix = UnwrapOriginalViewBox(*svg, DocumentWidth(), DocumentHeight());
        parsed.original = std::make_unique<TBGRALayerSVGOriginal>(std::move(svg), DocumentWidth(), DocumentHeight());
    } catch (const std::exception &) {
        throw Exception("SVG layer format error");
    }
    return parsedSvgMembers_.emplace(name, std::move(parsed)).first->second;
}

// A member named by many layers is decoded once: a small member announcing a large picture must not
// allocate it for every layer that names it.
std::shared_ptr<const TBGRABitmap> TBGRAOpenRasterDocument::DecodeRasterMember(const std::string &name)
{
    // Every layer naming the member shares this picture. The cache holds it until ClearArchive.
    if (const auto found = decodedMembers_.find(name); found != decodedMembers_.end())
        return found->second;
    // Obtained outside the try, so a size refusal is not renamed to a format error.
    const MemberBytes member = MemberForOneUse(name, MemberSizeLimit());
    std::shared_ptr<const TBGRABitmap> picture;
    try {
        picture = std::make_shared<const TBGRABitmap>(DecodeByContent(*member.stream));
    } catch (const std::exception &) {
        throw Exception("Raster layer format error");
    }
    decodedMembers_.emplace(name, picture);
    return picture;
}

std::optional<TBGRABitmap> TBGRAOpenRasterDocument::DecodeMergedImage()
{
    // A missing member gives none, while a decode failure propagates to the caller.
    const MemberBytes merged = MemberForOneUse("mergedimage.png", MemberSizeLimit());
    if (!merged.stream)
        return std::nullopt;
    return DecodeByContent(*merged.stream);
}

// ---- TFPReaderOpenRaster ----

bool TFPReaderOpenRaster::ProbeImageData(TStream &stream)
{
    try {
        // The guard puts the stream back on every path, so detection leaves the position
        // unchanged.
        const StreamPositionGuard keep(stream);
        static constexpr uint8_t zipLocalHeader[4] = {0x50, 0x4B, 0x03, 0x04};
        uint8_t head[4];
        const int64_t start = stream.Position();
        if (stream.Read(head, 4) != 4 || std::memcmp(head, zipLocalHeader, 4) != 0)
            return false;
        // Rewound because ReadArchive reads the archive from the stream's position.
        stream.SetPosition(start);
        TBGRAOpenRasterDocument document;
        // Only "mimetype" is kept, so detection never inflates a picture.
        document.ReadArchive(stream, std::vector<std::string>{"mimetype"});
        return document.MimeType() == OpenRasterMimeType;
    } catch (const std::exception &) {
        return false;
    }
}

std::optional<TBGRABitmap> TFPReaderOpenRaster::ReadMergedImage(TStream &stream)
{
    TBGRAOpenRasterDocument document;
    // Only these two members are kept; without "mergedimage.png" the caller falls back to a full
    // load.
    document.ReadArchive(stream, std::vector<std::string>{"mergedimage.png", "stack.xml"});
    std::optional<TBGRABitmap> merged = document.DecodeMergedImage();
    if (!merged)
        return std::nullopt;
    TBGRABitmap picture = std::move(*merged);
    // The count is 1 when there is no top stack. Otherwise it counts the direct "layer" children
    // of the top stack, so layers inside nested stacks are not included. A missing "stack.xml"
    // raises even after the merged picture has decoded.
    layerCount_ = 1;
    const std::unique_ptr<XmlDocument> stack = document.ParseStackMember();
    const pugi::xml_node layers = stack->Document().child("image").child("stack");
    if (layers) {
        layerCount_ = 0;
        for (pugi::xml_node child : layers.children())
            layerCount_ += IsElementNamed(child, "layer");
    }
    width_ = picture.Width();
    height_ = picture.Height();
    return picture;
}

void TFPReaderOpenRaster::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    RefuseNestedRead();
    // Reset first, so values from an earlier read never remain.
    width_ = height_ = layerCount_ = 0;
    try {
        const int64_t start = stream.Position();
        std::optional<TBGRABitmap> picture = ReadMergedImage(stream);
        if (!picture) {
            // Rewound because reading the merged image moved the stream.
            stream.SetPosition(start);
            TBGRAOpenRasterDocument document;
            document.LoadFromStream(stream);
            // The size is checked before the layers are composed into one picture.
            CheckedSize::RequireImageSize(document.DocumentWidth(), document.DocumentHeight());
            picture = document.ComputeFlatImage();
            width_ = document.DocumentWidth();
            height_ = document.DocumentHeight();
            layerCount_ = document.LayerCount();
        }
        AssignPictureToTarget(std::move(*picture), image);
    } catch (const std::exception &error) {
        // Every failure inside the try gains this prefix. The nested-read refusal at the top is
        // outside the try and keeps its own message.
        throw Exception(std::string("Error while loading OpenRaster file. ") + error.what());
    }
}

void RegisterOpenRasterFormat()
{
    static std::once_flag once;
    // call_once runs the registrations once even when documents are constructed concurrently on
    // several threads.
    std::call_once(once, [] {
        ImageHandlerList::Instance().RegisterReader("OpenRaster", "ora", [] {
            return std::unique_ptr<TFPCustomImageReader>(std::make_unique<TFPReaderOpenRaster>());
        });
        RegisterLayeredDocumentReader("ora", [] {
            return std::unique_ptr<TBGRACustomLayeredBitmap>(std::make_unique<TBGRAOpenRasterDocument>());
        });
        ImageHandlerList::Instance().RegisterWriter("OpenRaster", "ora", [] {
            return std::unique_ptr<TFPCustomImageWriter>(std::make_unique<TFPWriterOpenRaster>());
        });
        RegisterLayeredDocumentWriter("ora", [] {
            return std::unique_ptr<TBGRACustomLayeredBitmap>(std::make_unique<TBGRAOpenRasterDocument>());
        });
        RegisterImageReader(ifOpenRaster, ReaderFactoryOf<TFPReaderOpenRaster>());
        RegisterImageWriter(ifOpenRaster, WriterFactoryOf<TFPWriterOpenRaster>());
    });
}
