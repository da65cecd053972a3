/*
 * Checks the realtime wire format: how rotations, velocities, transforms and names are packed, and
 * how a frame of several messages becomes a list of events. Frames are put together from raw bytes
 * and the library's own write functions, then handed to decode_batch. Expected bytes and sizes are
 * spelled out as numbers, so a change to the format shows up even when writing and reading still
 * agree with each other.
 */
#include "zuv_realtime/protocol.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuv_realtime {
namespace {

using namespace RealtimeProtocol;

Bytes bytes(std::initializer_list<int> list) {
    Bytes out;
    for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Writes one length byte and then the text, so the text may have at most 255 bytes: 300 would be
// written as length 44.
void text8(Bytes& out, std::string_view s) {
    out.push_back(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

TEST(RealtimeProtocol, PacksRotationsSmallestThree) {
    // The top two bits give the index of the component left out, here 3 for w. Three ten-bit
    // fields hold the others, with 512 standing for zero.
    const std::uint32_t identity = 3u << 30 | 512u << 20 | 512u << 10 | 512u;
    EXPECT_EQ(pack_rotation({0, 0, 0, 1}), identity);
    EXPECT_EQ(identity, 0xE0080200u);
    // A quaternion and its negation are the same rotation, so both must pack to the same bits.
    EXPECT_EQ(pack_rotation({0, 0, 0, -1}), identity);
    // Equal largest magnitudes: the earlier component is the one dropped.
    EXPECT_EQ(pack_rotation({0.70710677f, 0.70710677f, 0, 0}) >> 30, 0u);
    // The tie is judged by magnitude, so the negative component at index 2 is dropped before the
    // positive one at index 3.
    EXPECT_EQ(pack_rotation({0, 0, -0.70710677f, 0.70710677f}) >> 30, 2u);

    const Quat back = unpack_rotation(identity);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], 0.0f, 0.001f);
    EXPECT_NEAR(back[3], 1.0f, 0.001f);

    const Quat q{0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f};
    const Quat r = unpack_rotation(pack_rotation(q));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], q[i], 0.002f);

    // A zero or non-finite quaternion packs to something, never undefined.
    EXPECT_EQ(pack_rotation({0, 0, 0, 0}) & 0x3FFFFFFFu, 0u);
    // The mask leaves out the two index bits: which component counts as dropped is not pinned
    // here.
    EXPECT_EQ(pack_rotation({NAN, 0, 0, 1}) & 0x3FFFFFFFu, 0u);
}

TEST(RealtimeProtocol, QuantizesVelocitiesSaturating) {
    struct Case {
        float in;
        std::int16_t out;
    };
    // A unit is a hundredth, and halves round away from zero: 0.125 is 12.5 units and becomes 13.
    // 327.68 would be 32768, one above the int16 maximum, so it stops at 32767. The lower limit is
    // -32767, not -32768, and NaN becomes 0.
    const Case cases[] = {{0.125f, 13}, {-0.125f, -13},    {327.68f, 32767},    {-400.0f, -32767},
                          {NAN, 0},     {INFINITY, 32767}, {-INFINITY, -32767}, {0.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(quantize_velocity(c.in), c.out) << c.in;

    TransformUpdate t;
    t.velocity = Vec3f{0.125f, 0, 0};
    Bytes out;
    write_transform(t, out);
    Reader r{out, 0};
    auto read = read_transform(r);
    ASSERT_TRUE(read);
    EXPECT_FLOAT_EQ((*read->velocity)[0], 0.13f);
}

TEST(RealtimeProtocol, TransformsRoundTripWithOnlyTheirParts) {
    TransformUpdate t;
    t.position = Vec3f{1, 2, 3};
    t.rotation = Quat{0, 0, 0, 1};
    t.scale = Vec3f{2, 2, 2};
    // Whole hundredths survive quantizing, which lets the check below use plain equality.
    t.second_velocity = Vec3f{1, -1, 0.5f};
    Bytes out;
    write_transform(t, out);
    // 0x17 has four bits set, one for each part present. The size is one flag byte, 12 for
    // position, 4 for the packed rotation, 12 for scale and 6 for three int16 velocities, 35 in
    // all.
    EXPECT_EQ(out[0], 0x17);
    EXPECT_EQ(out.size(), 1u + 12 + 4 + 12 + 6);
    Reader r{out, 0};
    auto read = read_transform(r);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->position, t.position);
    EXPECT_EQ(read->scale, t.scale);
    EXPECT_EQ(read->second_velocity, t.second_velocity);
    EXPECT_FALSE(read->velocity);
    EXPECT_EQ(r.position, out.size());

    // Twelve bytes follow the unknown flag 0x20, so the error must come from the flag and not from
    // a short buffer.
    const Bytes bad = bytes({0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Reader rb{bad, 0};
    EXPECT_EQ(read_transform(rb).error(), "unknown transform fields");
}

TEST(RealtimeProtocol, CutsCreateNamesAtCharacterBoundaries) {
    EXPECT_EQ(cut_name(std::string(300, 'a')), 255u);
    EXPECT_EQ(cut_name(std::string(255, 'a')), 255u);
    EXPECT_EQ(cut_name(""), 0u);
    // "é" is two bytes; put one across byte 255.
    const std::string split = std::string(254, 'a') + "\xC3\xA9" + "bc";
    // 254 letters and a two-byte character make 256 bytes. A cut at 255 would split the character,
    // so the name ends before it.
    EXPECT_EQ(cut_name(split), 254u);
}

TEST(RealtimeProtocol, DecodesFramesOfSeveralMessages) {
    // Three messages follow each other with no separator: sector ready, the creation of object 7
    // owned by player 3 with flags 4, and a presence message with action 2.
    Bytes frame = bytes({0x8f});
    frame.push_back(0x82);
    write_u32(frame, 7);
    write_u32(frame, 3);
    frame.push_back(0x04);
    text8(frame, "player:Hero");
    TransformUpdate t;
    t.position = Vec3f{1, 0, 0};
    write_transform(t, frame);
    frame.push_back(0x88);
    frame.push_back(2);
    write_u32(frame, 7);
    text8(frame, "");

    std::vector<RealtimeEvent> events;
    ASSERT_TRUE(decode_batch(frame, events));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<event::SectorReady>(events[0]));
    const auto& created = std::get<event::ObjectCreated>(events[1]);
    EXPECT_EQ(created.object, 7u);
    EXPECT_EQ(created.owner, 3u);
    EXPECT_EQ(created.name, "player:Hero");
    EXPECT_EQ(created.transform, t);
    EXPECT_EQ(std::get<event::Presence>(events[2]).action, PresenceAction::Left);

    events.clear();
    EXPECT_TRUE(decode_batch({}, events));
    EXPECT_TRUE(events.empty());
}

TEST(RealtimeProtocol, StopsAtTheFirstBadMessageKeepingEarlierEvents) {
    Bytes welcome = bytes({0x81, 1});
    text8(welcome, "world/w");
    for (int i = 0; i < 4 + 4 + 4 + 2 + 4; ++i) welcome.push_back(0);
    welcome.push_back(0);  // no detail record
    for (int i = 0; i < 8; ++i) welcome.push_back(0);

    Bytes presence = bytes({0x88, 0, 5, 0, 0, 0, 0});
    Bytes presence3 = bytes({0x88, 3, 5, 0, 0, 0, 0});

    struct Case {
        Bytes frame;
        std::size_t events;
        std::string error;
    };
    // The first frame ends after the object id, before the transform's flag byte. The second has a
    // flag that promises a part, but only one byte behind it.
    Bytes sector_then_cut = bytes({0x8f, 0x84, 1, 0, 0, 0});
    Bytes cut_transform = bytes({0x8f, 0x84, 1, 0, 0, 0, 0x01, 0});
    // The count is what was decoded before the error: a leading 0x8f still yields its event when
    // the next message is bad. In the UTF-8 case 0xC3 opens a two-byte character, but 0x28 cannot
    // continue it.
    const Case cases[] = {
        {bytes({0x8f, 0x80}), 1, "unknown message type 0x80"},
        {bytes({0x05}), 0, "unknown message type 0x5"},
        {bytes({0x92}), 0, "unknown message type 0x92"},
        {bytes({0x81, 2, 0}), 0, "scope speaks protocol 2"},
        {sector_then_cut, 1, "message ends early"},
        {cut_transform, 1, "message ends early"},
        {bytes({0x86, 0, 0, 0, 0, 2, 0xC3, 0x28}), 0, "bad utf-8"},
        {bytes({0x85, 0, 0, 0, 0, 0, 7}), 0, "unknown value type 7"},
        {bytes({0x84, 0, 0, 0, 0, 0x20}), 0, "unknown transform fields"},
        {welcome, 1, ""},
        {presence, 1, ""},
        {presence3, 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<RealtimeEvent> events;
        auto result = decode_batch(c.frame, events);
        EXPECT_EQ(events.size(), c.events) << c.error;
        if (c.error.empty()) {
            EXPECT_TRUE(result);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), c.error);
        }
    }
    std::vector<RealtimeEvent> events;
    ASSERT_TRUE(decode_batch(presence, events));
    EXPECT_EQ(std::get<event::Presence>(events[0]).action, PresenceAction::Reconnected);
    events.clear();
    ASSERT_TRUE(decode_batch(welcome, events));
    EXPECT_EQ(std::get<event::Welcome>(events[0]).scope, "world/w");
}

TEST(RealtimeProtocol, ReadsTheQuietKindsToReachWhatFollows) {
    // The two 0xFF bytes read as fraction 1 and the final 32 as step 2.
    Bytes frame = bytes({0x8e, 1, 0, 0, 0, 9, 0, 0xFF, 0xFF, 32});
    frame.push_back(0x90);
    write_u32(frame, 4);
    frame.push_back(1);  // detail present
    text8(frame, "a");
    for (int i = 0; i < 8; ++i) frame.push_back(0);
    text8(frame, "");
    text8(frame, "c");
    write_f32(frame, 1.5f);
    text8(frame, "d");
    for (int i = 0; i < 8; ++i) frame.push_back(0);
    frame.push_back(0x87);
    write_u32(frame, 1);
    text8(frame, "t");
    write_u16(frame, 2);
    frame.push_back(9);
    frame.push_back(8);
    frame.push_back(0x8a);
    write_u16(frame, 3);
    write_u16(frame, 2);
    frame.push_back('h');
    frame.push_back('i');

    std::vector<RealtimeEvent> events;
    ASSERT_TRUE(decode_batch(frame, events));
    ASSERT_EQ(events.size(), 4u);
    const auto& m = std::get<event::Message8E>(events[0]);
    EXPECT_EQ(m.index, 9);
    EXPECT_FLOAT_EQ(m.fraction, 1.0f);
    EXPECT_FLOAT_EQ(m.step, 2.0f);
    // This is the last text of the detail record, so it comes out right only if the reader stepped
    // correctly over the fields before it.
    EXPECT_EQ(std::get<event::Message90>(events[1]).detail->text_d, "d");
    EXPECT_EQ(std::get<event::Message87>(events[2]).payload, bytes({9, 8}));
    EXPECT_EQ(std::get<event::Notice>(events[3]).text, "hi");
}

}  // namespace
}  // namespace zuv_realtime
