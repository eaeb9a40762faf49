/*
 * Turns the map nodes of libmpv's "track-list" property into TMPVTrackInfo records held in a
 * TMPVTrackList, and finds or copies tracks in such a list. TMPVTrackList::LoadFromNode walks the
 * array and hands each item to TMPVTrackInfo::LoadFromNode, which picks out the fields by key.
 */
#include "MPVTrack.h"

#include "MPVNode.h"

#include <QString>

namespace {

TMPVTrackType TrackTypeOf(const std::string &text)
{
    // Compared in lower case, so "Audio" and "audio" both give trkAudio; any other text, including
    // empty, gives trkUnknown.
    const QString lower = QString::fromStdString(text).toLower();
    if (lower == "video")
        return TMPVTrackType::trkVideo;
    if (lower == "audio")
        return TMPVTrackType::trkAudio;
    if (lower == "sub")
        return TMPVTrackType::trkSub;
    return TMPVTrackType::trkUnknown;
}

} // namespace

// Every field returns to its default through assignment from a fresh object.
void TMPVTrackInfo::Clear()
{
    *this = TMPVTrackInfo();
}

void TMPVTrackInfo::Assign(const TMPVTrackInfo &source)
{
    *this = source;
}

bool TMPVTrackInfo::LoadFromNode(const TMPVNode &node)
{
    if (node.Format() != MPV_FORMAT_NODE_MAP)
        return false;
    // Clearing only after the format check leaves the track unchanged for non-map nodes; keys
    // missing from the map keep their defaults.
    Clear();
    const TMPVNodeList *children = node.Children();
    for (int i = 0; children != nullptr && i < children->Count(); ++i) {
        const TMPVNode *value = children->NodeAt(i);
        if (value == nullptr)
            continue;
        const std::string &key = children->Key(i);
        // Keys match exactly, case included. A value of an unexpected format yields whatever that
        // accessor holds, such as 0 for an "id" that a fresh load stored as text.
        if (key == "src-id")
            SourceId = value->GetInt64();
        else if (key == "type")
            TrackType = TrackTypeOf(value->GetText());
        else if (key == "id")
            Id = value->GetInt64();
        else if (key == "title")
            Title = value->GetText();
        else if (key == "codec")
            Codec = value->GetText();
        else if (key == "lang")
            Language = value->GetText();
        else if (key == "demux-bitrate")
            BitRate = value->GetInt64();
        else if (key == "demux-w" || key == "demux-channel-count")
            Width = value->GetInt64();
        else if (key == "demux-h" || key == "demux-samplerate")
            Height = value->GetInt64();
        else if (key == "demux-fps")
            FrameRate = value->GetDouble();
        else if (key == "default")
            Default = value->GetFlag();
    }
    return true;
}

bool TMPVTrackList::LoadFromNode(const TMPVNode &node)
{
    if (node.Format() != MPV_FORMAT_NODE_ARRAY)
        return false;
    Clear();
    const TMPVNodeList *items = node.Children();
    for (int i = 0; items != nullptr && i < items->Count(); ++i) {
        auto track = std::make_unique<TMPVTrackInfo>();
        // Items that are null or are not maps are dropped, so list positions can differ from the
        // array's indices.
        if (items->NodeAt(i) != nullptr && track->LoadFromNode(*items->NodeAt(i)))
            Add(std::move(track));
    }
    return true;
}

TMPVTrackInfo *TMPVTrackList::FindTrack(TMPVTrackType trackType, int64_t id) const
{
    // A linear scan that requires both the type and the id to match.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->TrackType == trackType && Items(i)->Id == id)
            return Items(i);
    return nullptr;
}

void CopyTracks(TMPVTrackList &destination, const TMPVTrackList &source, TMPVTrackType trackType)
{
    // destination is emptied first, and it receives independent copies, not the source's objects.
    destination.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TMPVTrackInfo *track = source.Items(i);
        if (trackType != TMPVTrackType::trkUnknown && track->TrackType != trackType)
            continue;
        auto copy = std::make_unique<TMPVTrackInfo>();
        copy->Assign(*track);
        destination.Add(std::move(copy));
    }
}
