// The physics, terrain, emitter, audio and rig records as they travel inside
// a scene document: null keys, key order on writing, and errors reaching the
// user under "invalid scene file".

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "zuv_gamesys/scene_file.hpp"

namespace zuv_gamesys {
namespace {

using scene_file::SceneFile;

// The order matters: the empty-object test requires each key to be found further into the written
// text than the one before it, so this list has to follow the writer's key order.
constexpr std::string_view kKeys[] = {
    "particle_emitter", "fog_emitter", "collider", "rigid_body", "path",
    "terrain",          "audio",       "rig",      "rig_volume"};

// Puts the same value under every listed key, so one call covers them all. With "null" the record
// begins {"name": "E", "particle_emitter": null, "fog_emitter": null and so on to rig_volume.
std::string one_entity(std::string_view value) {
    std::string record = R"({"version": 1, "entities": [{"name": "E")";
    for (std::string_view key : kKeys) {
        record += ", \"" + std::string(key) + "\": " + std::string(value);
    }
    return record + "}]}";
}

TEST(SceneComponents, NullKeysGiveNoComponentAndAreNotWritten) {
    auto doc = SceneFile::parse(one_entity("null"));
    ASSERT_TRUE(doc) << doc.error().text();
    const EntityData& e = doc->entities.at(0);
    EXPECT_FALSE(e.particle_emitter || e.fog_emitter || e.collider || e.rigid_body || e.path ||
                 e.terrain || e.audio || e.rig || e.rig_volume);
    auto text = doc->to_text();
    ASSERT_TRUE(text);
    for (std::string_view key : kKeys) {
        EXPECT_EQ(text->find("\"" + std::string(key) + "\""), std::string::npos) << key;
    }
}

TEST(SceneComponents, EmptyObjectsGiveDefaultsWrittenInEntityKeyOrder) {
    auto doc = SceneFile::parse(one_entity("{}"));
    ASSERT_TRUE(doc) << doc.error().text();
    const EntityData& e = doc->entities.at(0);
    EXPECT_EQ(e.collider, physics::Collider{});
    EXPECT_EQ(e.terrain, terrain::Terrain{});
    EXPECT_EQ(e.rig_volume, rig::RigVolume{});

    auto text = doc->to_text();
    ASSERT_TRUE(text);
    std::size_t last = 0;
    for (std::string_view key : kKeys) {
        // A newline and exactly six spaces is the indent of an entity's own keys, so a key of the
        // same name nested inside some component cannot match. The first position passes the check
        // against 0 because the text opens with a brace.
        const std::size_t at = text->find("\n      \"" + std::string(key) + "\": {");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    auto back = SceneFile::parse(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *doc);
    EXPECT_EQ(back->to_text(), text);
}

TEST(SceneComponents, RecordErrorsReachTheUserWithTheirPosition) {
    const std::string head = R"({"version": 1, "entities": [{)";
    const std::pair<std::string, std::string_view> cases[] = {
        {head + R"("rig_volume": {"shape": "Sphere"}}]})",
         "invalid scene file: invalid type: string \"Sphere\", expected `rig_volume.shape` at "
         "line 1 column 61"},
        {head + R"("terrain": {}, "terrain": {}}]})",
         "invalid scene file: duplicate field `terrain` at line 1 column 53"},
        {head + "\"path\": {\"mode\":\n\"loop\"}}]}",
         "invalid scene file: unknown variant `loop`, expected one of `Once`, `Loop`, `PingPong` "
         "at line 2 column 6"},
    };
    for (const auto& [json, error] : cases) {
        auto doc = SceneFile::parse(json);
        ASSERT_FALSE(doc) << json;
        EXPECT_EQ(doc.error().text(), error) << json;
    }
}

}  // namespace
}  // namespace zuv_gamesys
