// A document holding every component the format carries, with values away
// from the defaults, must come back unchanged from a write and a read.

#include <gtest/gtest.h>

#include "zuv_gamesys/scene_file.hpp"

namespace {

using namespace zuv_gamesys;
using zuv_gamesys::scene_file::EntityData;

// Builds the entity for the round-trip test. Values differ from the defaults because a field left
// out of the text reads back as its default: if the writer dropped looping, a default false would
// hide it, while the true set here does not. A new component or field should be given such a value
// here too.
EntityData entity_with_everything() {
    EntityData e;
    e.id = 7;
    // Quotes and a tab must be escaped in JSON, and the last two bytes are one UTF-8 character
    // that must come through whole.
    e.name = "Everything \"quoted\"\t\xc3\xa9";
    e.parent = 3;
    e.enabled = false;
    e.disabled = {"Shadows", "model"};
    // The rotation is not of unit length, its squares adding up to 0.95, so a reader that
    // normalised it would fail the comparison. The very small and very large numbers check that
    // the written text reads back to exactly the same float.
    e.transform = {{1.5f, -2, 1e-7f}, {0.1f, 0.2f, 0.3f, 0.9f}, {2, 3, 1e13f}};

    e.camera =
        Camera{Projection{Projection::Orthographic{8, -1, 40}}, {0.1f, 0.2f, 0.3f, 0.4f}, false};
    e.interface = InterfaceAttachment{"ui/hud.xui"};
    Model model;
    model.mesh = BuiltinMesh::Torus;
    model.mesh_asset = "m/robot.glb";
    model.animation = "walk";
    model.animation_speed = 0.5f;
    model.animation_loop = false;
    model.color = {0.1f, 0.2f, 0.3f, 0.5f};
    model.texture = "t.png";
    model.fragment_shader = "s.spv";
    model.unlit = true;
    e.model = model;
    e.sprite = Sprite{{2, 0.5f}, {1, 0, 0, 1}, "s.png", true, false, false};

    particles::ParticleEmitter particles;
    particles.rate = 3;
    particles.burst = 12;
    particles.texture = "spark.png";
    e.particle_emitter = particles;
    fog::FogEmitter fog;
    fog.kind = fog::FogKind::Ghost;
    fog.burst = 2;
    e.fog_emitter = fog;

    Light light;
    light.kind = LightKind::Spot;
    light.cone_angle = 30;
    light.color = {0.5f, 0.25f, 1};
    light.shadow.technique = ShadowTechnique::Volume;
    light.shadow.debug = ShadowDebug::Stencil;
    // The largest 32-bit unsigned value, with every bit set. It would not survive a detour through
    // a signed 32-bit integer or a float, which rounds it to 4294967296.
    light.shadow.caster_layers = 4294967295u;
    light.shadow.soft = {true, 0.75f, 6};
    e.light = light;

    // One field for each of five kinds of value: boolean, integer, float, vector and string. The
    // integer is spelled std::int64_t to keep it apart from the floating-point 0.1.
    e.script = Script{"scripts/door.x",
                      {{"open", {true}},
                       {"speed", {std::int64_t{-3}}},
                       {"gain", {0.1}},
                       {"target", {FieldValue::Vector{1, 2.5, -3}}},
                       {"label", {std::string("north gate")}}}};

    physics::Collider collider;
    collider.shape = physics::ColliderShape::Capsule{3, 0.25f};
    collider.trigger = true;
    collider.layer = 5;
    e.collider = collider;
    physics::RigidBody body;
    body.kind = physics::BodyKind::Kinematic;
    body.mass = 80;
    body.ccd = true;
    e.rigid_body = body;
    physics::PathFollow path;
    path.points = {{0, 0, 0}, {1, 2, 3}, {4, 0, -1}};
    path.mode = physics::PathLoop::PingPong;
    e.path = path;

    terrain::Terrain ground;
    ground.size = 10;
    // The smallest resolution the grid invariant allows, which needs 2 * 2 = 4 heights.
    ground.resolution = 2;
    ground.heights = {0, 0.5f, -1, 2};
    ground.collide = false;
    e.terrain = ground;

    audio::AudioSource sound;
    sound.clip = "a/wind.ogg";
    sound.looping = true;
    sound.rolloff = audio::Rolloff::Smooth;
    e.audio = sound;

    post::PostVolume volume;
    volume.shape = post::VolumeShape::Sphere;
    // A negative priority checks that the sign is kept.
    volume.priority = -2;
    volume.effects.glow.mode = post::Override::On;
    volume.effects.fog.tint = {0.5f, 0.5f, 1};
    e.post_volume = volume;
    e.diagram = bridge::Diagram{"logic/door.zdiagram"};

    // Clips and poses nest lists inside lists, clip to track to key and pose to entry, so one of
    // each is enough to send every level through the writer and the reader.
    rig::Rig rig;
    rig.preserve_volume = false;
    rig.autoplay = "Wave";
    rig::RigClip clip;
    clip.name = "Wave";
    clip.tracks = {
        rig::RigTrack{"arm", {rig::RigKey{0.5f, {0, 1, 0}, {0, 0, 0.7f, 0.7f}, {1, 1, 1}}}}};
    rig.clips = {clip};
    rig.poses = {rig::RigPose{"rest", {rig::RigPoseEntry{"arm", {1, 2, 3, 0, 0, 0, 1, 1, 1, 1}}}}};
    e.rig = rig;
    rig::RigVolume rig_volume;
    rig_volume.shape = rig::RigShape::Box{{0.1f, 0.2f, 0.3f}};
    rig_volume.rest = zuv_base::Mat4::identity();
    rig_volume.links = {"hand"};
    e.rig_volume = rig_volume;

    e.shadow_caster = shadow::ShadowCaster{false, true, 6};
    e.shadow_settings =
        shadow::ShadowSettings{shadow::SceneShadowTechnique::RayTraced, 2, 1024, 16};
    // The repeated tag must stay: tags are a list in the given order, not a set.
    e.tags = {"door", "door", "north"};
    // These two are inserted with editor_note first, yet the written text has custom first, as the
    // key list in the test below expects.
    e.extra.values.insert("editor_note", zuv_json::Value("kept"));
    // The null inside this array is data and must be kept, unlike a null given for a component
    // key, which means that the component is absent.
    e.extra.values.insert("custom", zuv_json::Value(zuv_json::Value::Array{1, -2, 0.5, nullptr}));
    return e;
}

// Writes a document, reads it and writes it again. Comparing the documents shows that no value was
// lost, and comparing the two texts shows that the spelling of numbers and the order of keys are
// stable too.
TEST(EveryComponent, WriteReadWriteIsAFixedPoint) {
    SceneFile doc;
    doc.entities.push_back(entity_with_everything());
    doc.entities.push_back(EntityData{});
    // The first entity names 3 as its parent, so this otherwise default record takes that id and
    // the reference points at a real entity, even though it stands later in the document.
    doc.entities.back().id = 3;

    auto text = doc.to_text();
    ASSERT_TRUE(text) << text.error().text();
    auto back = SceneFile::parse(*text);
    ASSERT_TRUE(back) << back.error().text() << "\n" << *text;
    EXPECT_EQ(*back, doc);
    auto again = back->to_text();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *text);

    // Every component key stands in the written entity, in the format's order.
    const std::vector<std::string> keys = {"\"id\"",
                                           "\"name\"",
                                           "\"parent\"",
                                           "\"enabled\"",
                                           "\"disabled\"",
                                           "\"transform\"",
                                           "\"camera\"",
                                           "\"interface\"",
                                           "\"model\"",
                                           "\"sprite\"",
                                           "\"particle_emitter\"",
                                           "\"fog_emitter\"",
                                           "\"light\"",
                                           "\"script\"",
                                           "\"collider\"",
                                           "\"rigid_body\"",
                                           "\"path\"",
                                           "\"terrain\"",
                                           "\"audio\"",
                                           "\"post_volume\"",
                                           "\"diagram\"",
                                           "\"rig\"",
                                           "\"rig_volume\"",
                                           "\"shadow_caster\"",
                                           "\"shadow_settings\"",
                                           "\"tags\"",
                                           "\"custom\"",
                                           "\"editor_note\""};
    // Each search starts where the previous key was found, so a key that stands too early is
    // missed and reported.
    std::size_t at = 0;
    for (const auto& key : keys) {
        // The newline and exactly six spaces match only keys of an entity itself. Keys nested
        // deeper, such as the name of a rig clip, are indented further and cannot be taken for it.
        const auto found = text->find("\n      " + key + ": ", at);
        ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
        at = found;
    }
}

// Covers parent and enabled as well, which are not components but are optional in the same way.
TEST(EveryComponent, NullMeansNoComponentForEveryKey) {
    auto doc = SceneFile::parse(R"({"version": 1, "entities": [{
        "parent": null, "enabled": null, "camera": null, "interface": null, "model": null,
        "sprite": null, "particle_emitter": null, "fog_emitter": null, "light": null,
        "script": null, "collider": null, "rigid_body": null, "path": null, "terrain": null,
        "audio": null, "post_volume": null, "diagram": null, "rig": null, "rig_volume": null,
        "shadow_caster": null, "shadow_settings": null}]})");
    ASSERT_TRUE(doc) << doc.error().text();
    // Equality with a default record also shows that the null keys were not kept as extra data.
    EXPECT_EQ(doc->entities.at(0), EntityData{});
}

}  // namespace
