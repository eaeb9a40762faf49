/*
 * Checks how track entries and track lists read libmpv-style property trees built by hand.
 * TrackNode turns a list of Field values into one map node. TrackArray puts three such maps, a
 * video, an audio and a subtitle entry, into an array node, the way a track list arrives. The
 * tests load these trees into TMPVTrackInfo and TMPVTrackList and check field mapping, type
 * parsing, refusal of wrong node kinds, and copying and clearing.
 */
#include "MPVTrack.h"
#include "MPVNode.h"

#include <gtest/gtest.h>

namespace {

// One key and its value. Only the member matching kind is used, and a Flag is true when integer is
// non-zero. The member defaults let short brace lists leave the unused members empty.
struct Field {
    const char *key;
    enum { Text, Integer, Real, Flag } kind;
    std::string text;
    int64_t integer = 0;
    double real = 0;
};

// Children added with a key make a map. Keys go in the given order, duplicates included; the type
// test relies on the later duplicate being the one read.
std::unique_ptr<TMPVNode> TrackNode(const std::vector<Field> &fields)
{
    auto map = std::make_unique<TMPVNode>();
    for (const Field &field : fields) {
        auto value = std::make_unique<TMPVNode>();
        switch (field.kind) {
        case Field::Text:
            value->SetText(field.text);
            break;
        case Field::Integer:
            value->SetInt64(field.integer);
            break;
        case Field::Real:
            value->SetDouble(field.real);
            break;
        case Field::Flag:
            value->SetFlag(field.integer != 0);
            break;
        }
        map->AddChild(field.key, std::move(value));
    }
    return map;
}

Field Text(const char *key, std::string text)
{
    return {key, Field::Text, std::move(text)};
}

Field Integer(const char *key, int64_t value)
{
    return {key, Field::Integer, "", value};
}

std::unique_ptr<TMPVNode> TrackArray()
{
    auto array = std::make_unique<TMPVNode>();
    // Empty keys make array entries. Only the audio entry carries the default flag, so the tests
    // can tell it from the others.
    array->AddChild("", TrackNode({Text("type", "video"),
                                   Integer("id", 1),
                                   Integer("src-id", 0),
                                   Text("codec", "h264"),
                                   Integer("demux-w", 640),
                                   Integer("demux-h", 480),
                                   {"demux-fps", Field::Real, "", 0, 25.0},
                                   Integer("demux-bitrate", 900000)}));
    array->AddChild("", TrackNode({Text("type", "audio"),
                                   Integer("id", 1),
                                   Text("lang", "eng"),
                                   Text("title", "Main"),
                                   Integer("demux-channel-count", 2),
                                   Integer("demux-samplerate", 48000),
                                   {"default", Field::Flag, "", 1}}));
    array->AddChild("", TrackNode({Text("type", "sub"), Integer("id", 1), Text("codec", "subrip")}));
    return array;
}

} // namespace

TEST(MPVTrack, ATrackListOfVideoAudioAndSubtitleEntries)
{
    TMPVTrackList list;
    ASSERT_TRUE(list.LoadFromNode(*TrackArray()));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0]->TrackType, TMPVTrackType::trkVideo);
    EXPECT_EQ(list[0]->Codec, "h264");
    EXPECT_EQ(list[0]->Width, 640);
    EXPECT_EQ(list[0]->Height, 480);
    EXPECT_EQ(list[0]->FrameRate, 25.0);
    EXPECT_EQ(list[0]->BitRate, 900000);
    EXPECT_EQ(list[1]->TrackType, TMPVTrackType::trkAudio);
    // The audio channel count and sample rate land in Width and Height.
    EXPECT_EQ(list[1]->Width, 2);
    EXPECT_EQ(list[1]->Height, 48000);
    EXPECT_EQ(list[1]->Language, "eng");
    EXPECT_EQ(list[1]->Title, "Main");
    EXPECT_TRUE(list[1]->Default);
    EXPECT_FALSE(list[0]->Default);
    EXPECT_EQ(list[2]->TrackType, TMPVTrackType::trkSub);
    // FindTrack matches by type and id and returns the stored object itself; audio id 2 does not
    // exist.
    EXPECT_EQ(list.FindTrack(TMPVTrackType::trkAudio, 1), list[1]);
    EXPECT_EQ(list.FindTrack(TMPVTrackType::trkAudio, 2), nullptr);
}

TEST(MPVTrack, TypeValuesAreLowerCasedButKeysCompareExactly)
{
    struct Case {
        std::vector<Field> fields;
        TMPVTrackType type;
    };
    // Type values match in any case, but a key spelled Type is ignored, which leaves trkUnknown.
    // With the key given twice, the later value decides.
    const Case cases[] = {
        {{Text("type", "Video")}, TMPVTrackType::trkVideo},
        {{Text("type", "AUDIO")}, TMPVTrackType::trkAudio},
        {{Text("type", "sub")}, TMPVTrackType::trkSub},
        {{Text("type", "data")}, TMPVTrackType::trkUnknown},
        {{Text("Type", "video")}, TMPVTrackType::trkUnknown},
        {{Text("type", "video"), Text("type", "audio")}, TMPVTrackType::trkAudio},
    };
    for (const Case &c : cases) {
        TMPVTrackInfo track;
        ASSERT_TRUE(track.LoadFromNode(*TrackNode(c.fields)));
        EXPECT_EQ(track.TrackType, c.type) << c.fields.front().text;
    }
}

TEST(MPVTrack, ValuesOfAnotherFormatReadAsTheDefault)
{
    TMPVTrackInfo track;
    track.Title = "old";
    // An id given as text is not converted, and a numeric title is not turned into text. Both read
    // as defaults, and the old title is overwritten rather than kept.
    ASSERT_TRUE(track.LoadFromNode(*TrackNode({Text("id", "7"), Integer("title", 3)})));
    EXPECT_EQ(track.Id, 0);
    EXPECT_EQ(track.Title, "");
}

TEST(MPVTrack, OnlyMapsAreTracksAndOnlyArraysAreTrackLists)
{
    TMPVTrackList list;
    ASSERT_TRUE(list.LoadFromNode(*TrackArray()));
    TMPVNode notAnArray;
    notAnArray.SetText("track-list");
    // Refused loads, of a plain text node or of a single map, return false and leave the three
    // loaded tracks untouched.
    EXPECT_FALSE(list.LoadFromNode(notAnArray));
    EXPECT_FALSE(list.LoadFromNode(*TrackNode({Text("type", "video")})));
    EXPECT_EQ(list.Count(), 3);

    TMPVNode mixed;
    mixed.AddChild("", TrackNode({Text("type", "sub")}));
    mixed.AddChild("", std::make_unique<TMPVNode>());
    mixed.AddChild("", nullptr);
    // Inside an array, an empty node and a null child are skipped. Only the map becomes a track,
    // and it replaces the earlier list.
    ASSERT_TRUE(list.LoadFromNode(mixed));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->TrackType, TMPVTrackType::trkSub);

    TMPVTrackInfo track;
    track.Id = 5;
    EXPECT_FALSE(track.LoadFromNode(notAnArray));
    // A refused load leaves the track's fields as they were.
    EXPECT_EQ(track.Id, 5);
}

TEST(MPVTrack, AssignAndCopyTracksKeepEveryFieldAndTheDefaultFlag)
{
    TMPVTrackList list;
    ASSERT_TRUE(list.LoadFromNode(*TrackArray()));
    TMPVTrackInfo copy;
    copy.Assign(*list[1]);
    EXPECT_TRUE(copy.Default);
    EXPECT_EQ(copy.Height, 48000);
    EXPECT_EQ(copy.Title, "Main");

    struct Case {
        TMPVTrackType type;
        std::vector<TMPVTrackType> expected;
    };
    const Case cases[] = {
        {TMPVTrackType::trkAudio, {TMPVTrackType::trkAudio}},
        {TMPVTrackType::trkUnknown, {TMPVTrackType::trkVideo, TMPVTrackType::trkAudio, TMPVTrackType::trkSub}},
    };
    for (const Case &c : cases) {
        TMPVTrackList destination;
        // Each destination starts with one empty track that must not survive, so CopyTracks
        // replaces the contents. trkUnknown copies every type in list order.
        destination.Add(std::make_unique<TMPVTrackInfo>());
        CopyTracks(destination, list, c.type);
        std::vector<TMPVTrackType> types;
        for (int i = 0; i < destination.Count(); ++i)
            types.push_back(destination[i]->TrackType);
        EXPECT_EQ(types, c.expected);
    }
    TMPVTrackList audio;
    CopyTracks(audio, list, TMPVTrackType::trkAudio);
    EXPECT_TRUE(audio[0]->Default);
    // The copy is a new object, not the list's own entry.
    EXPECT_NE(audio[0], list[1]);

    copy.Clear();
    EXPECT_FALSE(copy.Default);
    EXPECT_EQ(copy.Title, "");
    EXPECT_EQ(copy.TrackType, TMPVTrackType::trkUnknown);
}
