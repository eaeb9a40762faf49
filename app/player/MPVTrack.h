#pragma once

#include "ObjectList.h"

#include <cstdint>
#include <string>

class TMPVNode;

enum class TMPVTrackType { trkUnknown, trkVideo, trkAudio, trkSub };

// One entry of libmpv's "track-list". Audio tracks keep their channel count and sample rate in the
// width and height fields.
class TMPVTrackInfo {
public:
    void Clear();
    void Assign(const TMPVTrackInfo &source);
    // Reads a map node; false (and no change) for any other node.
    bool LoadFromNode(const TMPVNode &node);

    int64_t SourceId = 0;
    TMPVTrackType TrackType = TMPVTrackType::trkUnknown;
    int64_t Id = 0;
    std::string Title;
    std::string Codec;
    std::string Language;
    int64_t BitRate = 0;
    int64_t Width = 0;
    int64_t Height = 0;
    double FrameRate = 0;
    bool Default = false;
};

// The tracks in the order of the "track-list" array.
class TMPVTrackList : public TObjectList<TMPVTrackInfo> {
public:
    // Rebuilds the list from an array node; false, and the list as it was, for any other node.
    bool LoadFromNode(const TMPVNode &node);
    // The first track of that type and id, else nullptr.
    TMPVTrackInfo *FindTrack(TMPVTrackType trackType, int64_t id) const;
};

// Replaces `destination`'s tracks with copies of `source`'s tracks of `trackType`, or of all of them
// for trkUnknown.
void CopyTracks(TMPVTrackList &destination, const TMPVTrackList &source, TMPVTrackType trackType);
