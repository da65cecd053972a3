/*
 * Checks the conversion between JSON trees and scene types in both directions. The reading tests
 * turn text into a tree, pass it to the reader for one type or for a whole document, and compare
 * the complete error message, or "ok". The writing tests build a scene in code, turn it into a
 * tree and look at its keys and number kinds or read it back. The messages are compared word for
 * word, so any change of wording in the readers shows up here.
 */
#include "zuv_editor_core/scene_tree.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace zuv_gamesys;
using zuv_editor::from_tree;
using zuv_editor::scene_from_tree;
using zuv_editor::to_tree;
using zuv_json::Value;

// Bad JSON is a mistake in the test, not a reader error: it marks the test failed and hands on a
// default Value, so the caller needs no check of its own.
Value tree(std::string_view text) {
    auto parsed = zuv_editor::tree_from_text(text);
    if (!parsed) ADD_FAILURE() << "bad test JSON: " << text;
    return parsed ? *parsed : Value();
}

// The reader's message, or "ok".
template <typename R>
std::string message_of(std::string_view text) {
    auto read = from_tree<R>(tree(text));
    return read ? "ok" : read.error().text();
}

// Goes through scene_from_tree, the entry point for whole documents, where message_of reads a
// single type R.
std::string scene_message(std::string_view text) {
    auto read = scene_from_tree(tree(text));
    return read ? "ok" : read.error().text();
}

// The read is stored as a function and runs only when run reaches the row. Its type is hidden
// behind std::function, so one table can mix components of different types.
struct Case {
    std::string what;
    std::function<std::string()> read;
    std::string message;
};

template <typename R>
std::function<std::string()> as(std::string text) {
    // Captures the text by value, because the function is called after the argument is gone.
    return [text] { return message_of<R>(text); };
}
// The counterpart of as for a whole document, which needs no type argument.
std::function<std::string()> scene(std::string text) {
    return [text] { return scene_message(text); };
}

void run(const std::vector<Case>& cases) {
    // EXPECT lets the remaining rows run after a mismatch, and the row's description says which
    // one failed.
    for (const Case& c : cases) EXPECT_EQ(c.read(), c.message) << c.what;
}

TEST(SceneTreeRead, EnumerationsTakeANameOrASingleKeyMap) {
    // The variants appear in this fixed order in the message, so the order is part of what is
    // tested.
    const std::string meshes =
        "expected one of `Cube`, `Sphere`, `Plane`, `Quad`, `Cylinder`, `Torus`, `Pyramid`";
    // A variant is given as its name or as a map with that name as the one key and null as its
    // content, so {"Cube": null} reads and {"Cube": 1} does not. Case must match exactly, and it
    // differs between types: light kinds are lower case, mesh names are not. With two variants the
    // message says "expected A or B", with more it says "expected one of".
    run({
        {"name", as<Model>(R"({"mesh": "Sphere"})"), "ok"},
        {"single key, null", as<Model>(R"({"mesh": {"Cube": null}})"), "ok"},
        {"content", as<Model>(R"({"mesh": {"Cube": 1}})"),
         "invalid type: integer `1`, expected unit"},
        {"unknown", as<Model>(R"({"mesh": "Cone"})"), "unknown variant `Cone`, " + meshes},
        {"two keys", as<Model>(R"({"mesh": {"Cube": null, "Quad": null}})"),
         "invalid value: map, expected map with a single key"},
        {"empty map", as<Model>(R"({"mesh": {}})"),
         "invalid value: map, expected map with a single key"},
        {"number", as<Model>(R"({"mesh": 2})"),
         "invalid type: integer `2`, expected string or map"},
        {"light kind case", as<Light>(R"({"kind": "Point"})"),
         "unknown variant `Point`, expected one of `directional`, `point`, `spot`"},
        {"two variants", as<post::PostVolume>(R"({"affect": "Capsule"})"),
         "unknown variant `Capsule`, expected `Camera` or `Objects`"},
        {"override case", as<post::PostVolume>(R"({"effects": {"glow": {"mode": "inherit"}}})"),
         "unknown variant `inherit`, expected one of `Inherit`, `On`, `Off`"},
        {"body kind content", as<physics::RigidBody>(R"({"kind": {"Dynamic": {}}})"),
         "invalid type: map, expected unit"},
        {"shadow quality is lower case", as<Light>(R"({"shadow": {"quality": "Low"}})"),
         "unknown variant `Low`, expected one of `low`, `medium`, `high`"},
    });
}

TEST(SceneTreeRead, ScalarsVectorsAndLists) {
    // Integers are accepted where a float is wanted, but not the reverse: 8.0 is refused for a u32
    // although it is whole. The range limits are tested one past the end, 256 for a u8 and
    // 4294967296 for a u32. When several keys are bad, the first in key order is reported and not
    // the first in the text, so "color" comes before "unlit". A bad value is also reported before
    // a missing key.
    run({
        {"float from integer", as<Model>(R"({"animation_speed": 2})"), "ok"},
        {"null text", as<Model>(R"({"texture": null})"), "invalid type: null, expected a string"},
        {"number for bool", as<Model>(R"({"visible": 1})"),
         "invalid type: integer `1`, expected a boolean"},
        {"short colour", as<Model>(R"({"color": [1, 2, 3]})"),
         "invalid length 3, expected a sequence of 4 f32 values"},
        {"long colour", as<Model>(R"({"color": [1, 2, 3, 4, 5]})"),
         "invalid length 5, expected fewer elements in array"},
        {"text in colour", as<Model>(R"({"color": [1, 2, "x", 4]})"),
         R"(invalid type: string "x", expected f32)"},
        {"first bad key in key order", as<Model>(R"({"unlit": 3, "color": 1})"),
         "invalid type: integer `1`, expected a sequence of 4 f32 values"},
        {"u32 from float", as<fog::FogEmitter>(R"({"burst": 8.0})"),
         "invalid type: floating point `8.0`, expected u32"},
        {"u32 negative", as<fog::FogEmitter>(R"({"burst": -1})"),
         "invalid value: integer `-1`, expected u32"},
        {"u32 too large", as<shadow::ShadowCaster>(R"({"layers": 4294967296})"),
         "invalid value: integer `4294967296`, expected u32"},
        {"collider layer", as<physics::Collider>(R"({"layer": 256})"),
         "invalid value: integer `256`, expected u8"},
        {"collider layer fraction", as<physics::Collider>(R"({"layer": 1.5})"),
         "invalid type: floating point `1.5`, expected u8"},
        {"collider layer in array form", as<physics::Collider>(R"([["Box", [1, 1, 1]], [0, 0, 0],
          false, 0.6, 0.1, 300])"),
         "invalid value: integer `300`, expected u8"},
        {"null float", as<post::PostVolume>(R"({"effects": {"fog": {"max_distance": null}}})"),
         "invalid type: null, expected f32"},
        {"null group", as<post::PostVolume>(R"({"effects": {"color": null}})"),
         "invalid type: null, expected `post_volume.effects.color`"},
        {"short path point", as<physics::PathFollow>(R"({"points": [[0, 0]]})"),
         "invalid length 2, expected a sequence of 3 f32 values"},
        {"record array too long", as<InterfaceAttachment>(R"(["a", "b"])"),
         "invalid length 2, expected fewer elements in array"},
        {"record of wrong kind", as<bridge::Diagram>("true"),
         "invalid type: boolean `true`, expected the `diagram` component"},
        {"rest of 15", as<rig::RigVolume>(R"({"rest": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})"),
         "invalid length 15, expected a sequence of 16 f32 values"},
        {"required rig key", as<rig::RigKey>(R"({"time": 0})"), "missing field `translation`"},
        {"bad value before missing key", as<rig::RigKey>(R"({"time": "0"})"),
         R"(invalid type: string "0", expected f32)"},
        {"rig key array", as<rig::RigKey>("[0.5]"),
         "invalid length 1, expected `rig.clips[].tracks[].keys[]` with 4 elements"},
        {"pose pair of nine",
         as<rig::RigPose>(R"({"name": "a", "volumes": [["v", [0,0,0,0,0,0,0,0,0]]]})"),
         "invalid length 9, expected an array of length 10"},
    });
}

TEST(SceneTreeRead, TaggedShapesAndProjection) {
    // In array form the tag comes first and is not counted: ["Perspective", 60, 0.1] is reported
    // as length 2 against 3, and ["Box"] as length 0 against 1. In map form the name of the tag
    // key depends on the type: a projection and a collider shape use "kind", a rig volume's shape
    // uses "shape". Of several missing fields the first is named, so a bare Cylinder complains
    // about "height".
    run({
        {"perspective from integers", as<Camera>(R"({"projection": {"kind": "Perspective",
          "fov_y": 60, "near": 0, "far": 500}})"),
         "ok"},
        {"projection array short", as<Camera>(R"({"projection": ["Perspective", 60, 0.1]})"),
         "invalid length 2, expected `camera.projection` of kind Perspective with 3 elements"},
        {"projection array long", as<Camera>(R"({"projection": ["Perspective", 60, 0.1, 500, 1]})"),
         "invalid length 4, expected 3 elements in sequence"},
        {"projection text", as<Camera>(R"({"projection": "Perspective"})"),
         R"(invalid type: string "Perspective", expected `camera.projection`)"},
        {"projection without kind", as<Camera>(R"({"projection": {"fov_y": 60}})"),
         "missing field `kind`"},
        {"orthographic without far",
         as<Camera>(R"({"projection": {"kind": "Orthographic", "height": 10, "near": 0.1}})"),
         "missing field `far`"},
        {"rig shape without tag", as<rig::RigVolume>(R"({"shape": {"radius": 0.5}})"),
         "missing field `shape`"},
        {"rig shape tag not text", as<rig::RigVolume>(R"({"shape": {"shape": 0, "radius": 0.5}})"),
         "invalid type: integer `0`, expected variant identifier"},
        {"rig capsule long", as<rig::RigVolume>(R"({"shape": ["Capsule", 0.5, 2, 7]})"),
         "invalid length 3, expected 2 elements in sequence"},
        {"rig box short", as<rig::RigVolume>(R"({"shape": ["Box"]})"),
         "invalid length 0, expected `rig_volume.shape` of kind Box with 1 element"},
        {"collider fields in order", as<physics::Collider>(R"({"shape": {"kind": "Cylinder"}})"),
         "missing field `height`"},
        {"collider shape keeps its own tag",
         as<physics::Collider>(R"({"shape": {"shape": "Box"}})"), "missing field `kind`"},
    });
}

TEST(SceneTreeRead, DocumentAndEntityRecords) {
    // A document may be an object or a two-element array of version and entities, but an entity
    // must be an object. A higher version number is no reason to refuse. Null stands for absent on
    // optional fields such as camera and parent, yet is an error for name and transform. If both
    // "camera" and "transform" are bad, the camera is reported, since it sorts first.
    run({
        {"empty array", scene("[]"), "invalid length 0, expected a scene document with 2 elements"},
        {"version only", scene("[1]"),
         "invalid length 1, expected a scene document with 2 elements"},
        {"three elements", scene("[1, [], 3]"),
         "invalid length 3, expected fewer elements in array"},
        {"empty object", scene("{}"), "missing field `version`"},
        {"entities only", scene(R"({"entities": []})"), "missing field `version`"},
        {"version only object", scene(R"({"version": 1})"), "missing field `entities`"},
        {"newer version reads", scene(R"({"version": 7, "entities": []})"), "ok"},
        {"float version", scene(R"({"version": 1.0, "entities": []})"),
         "invalid type: floating point `1.0`, expected u32"},
        {"text", scene(R"("scene")"), R"(invalid type: string "scene", expected a scene document)"},
        {"entity number", scene(R"([1, [5]])"),
         "invalid type: integer `5`, expected an entity record"},
        {"entity array", scene(R"([1, [[]]])"),
         "invalid type: sequence, expected an entity record"},
        {"id -1", as<EntityData>(R"({"id": -1})"), "invalid value: integer `-1`, expected u32"},
        {"id 2^32", as<EntityData>(R"({"id": 4294967296})"),
         "invalid value: integer `4294967296`, expected u32"},
        {"id 7.0", as<EntityData>(R"({"id": 7.0})"),
         "invalid type: floating point `7.0`, expected u32"},
        {"null transform", as<EntityData>(R"({"transform": null})"),
         "invalid type: null, expected `transform`"},
        {"camera sorts before transform", as<EntityData>(R"({"transform": null, "camera": 5})"),
         "invalid type: integer `5`, expected the `camera` component"},
        {"null name", as<EntityData>(R"({"name": null})"), "invalid type: null, expected a string"},
        {"disabled text", as<EntityData>(R"({"disabled": "fog"})"),
         R"(invalid type: string "fog", expected a sequence)"},
        {"tag number", as<EntityData>(R"({"tags": ["a", 1]})"),
         "invalid type: integer `1`, expected a string"},
        {"null component and parent", as<EntityData>(R"({"camera": null, "parent": null})"), "ok"},
        {"script value null", as<EntityData>(R"({"script": {"values": {"a": null}}})"),
         "data did not match any variant of untagged enum FieldValue"},
        {"script values as array", as<Script>(R"({"values": []})"),
         "invalid type: sequence, expected a map"},
        {"transform null element", as<EntityData>(R"({"transform": [null]})"),
         "invalid type: null, expected a sequence of 3 f32 values"},
    });
}

TEST(SceneTreeRead, DefaultsFillWhatIsAbsent) {
    // An empty array is the positional form with no element given, so every field takes its
    // default.
    auto terrain = from_tree<terrain::Terrain>(tree("[]"));
    ASSERT_TRUE(terrain) << terrain.error().text();
    EXPECT_EQ(terrain->size, 64.0f);
    EXPECT_EQ(terrain->resolution, 129u);
    // The default heights fill the whole grid: 129 x 129 = 16641 zeros.
    EXPECT_EQ(terrain->heights, std::vector<float>(16641, 0.0f));
    // An explicitly empty list stays empty; it is not filled up to the 65 x 65 = 4225 heights of
    // the given resolution.
    auto short_terrain = from_tree<terrain::Terrain>(tree("[32.0, 65, []]"));
    ASSERT_TRUE(short_terrain);
    EXPECT_EQ(short_terrain->resolution, 65u);
    EXPECT_TRUE(short_terrain->heights.empty());

    auto light = from_tree<Light>(tree("[]"));
    ASSERT_TRUE(light);
    EXPECT_EQ(*light, Light{});
    EXPECT_EQ(light->shadow.caster_layers, 65535u);
    EXPECT_EQ(light->shadow.soft.samples, 4u);
    // The object form without keys must give the same defaults as the empty array.
    auto object_light = from_tree<Light>(tree("{}"));
    ASSERT_TRUE(object_light);
    EXPECT_EQ(*object_light, Light{});

    auto clip = from_tree<rig::RigClip>(tree("[]"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "Idle");
    EXPECT_EQ(clip->length, 2.0f);
    EXPECT_TRUE(clip->looping);

    auto fog = from_tree<post::PostVolume>(tree(R"({"effects": {"fog": {"density": 0.02}}})"));
    ASSERT_TRUE(fog);
    // Starts from a default volume and changes the one field given in the text, so the comparison
    // proves that a partly given nested group keeps the defaults of its other fields.
    post::PostVolume expected;
    expected.effects.fog.density = 0.02f;
    EXPECT_EQ(*fog, expected);

    // The extra key "x" inside the projection is dropped without an error.
    auto camera = from_tree<Camera>(tree(
        R"({"projection": {"kind": "Orthographic", "height": 10, "near": 1, "far": 9, "x": 1}})"));
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->projection.value,
              decltype(camera->projection.value)(Projection::Orthographic{10.0f, 1.0f, 9.0f}));

    // Even a record with no id or name reads; both take their defaults.
    auto entity = from_tree<EntityData>(tree("{}"));
    ASSERT_TRUE(entity);
    EXPECT_EQ(*entity, EntityData{});
}

TEST(SceneTreeRead, EntityKeepsUnknownKeysWithTheirNumberKinds) {
    auto entity =
        from_tree<EntityData>(tree(R"({"note": {"n": [1, -2, 0.5]}, "fog_emitter": {"note": 1}})"));
    ASSERT_TRUE(entity) << entity.error().text();
    // Exactly one key is kept: the "note" on the entity itself. The "note" inside fog_emitter is
    // dropped, as the comparison with a default emitter shows at the end.
    ASSERT_EQ(entity->extra.values.size(), 1u);
    const Value* note = entity->extra.values.find("note");
    ASSERT_NE(note, nullptr);
    const auto& n = *note->find("n")->if_array();
    ASSERT_EQ(n.size(), 3u);
    // The kind follows from how the number is written: 1 is unsigned, -2 signed and 0.5 a float.
    // Keeping the kind lets unknown data be written again without turning integers into floats.
    EXPECT_EQ(n[0].kind(), Value::Kind::U64);
    EXPECT_EQ(n[1].kind(), Value::Kind::I64);
    EXPECT_EQ(n[2].kind(), Value::Kind::F64);
    EXPECT_EQ(entity->fog_emitter, fog::FogEmitter{});
}

TEST(SceneTreeRead, TextWithARepeatedKeyKeepsTheLaterValue) {
    // The text names the same entity "a" and then "b"; the second value replaces the first without
    // an error.
    auto read =
        scene_from_tree(tree(R"({"version": 1, "entities": [{"name": "a", "name": "b"}]})"));
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->entities.at(0).name, "b");
}

// The scene shared by the writing tests. They address its entities by position, the root at 0 and
// the child at 1, so the order of the two push_back calls matters. The root leaves optional fields
// unset to show what stays out, while the child carries most of the component types.
SceneFile sample_scene() {
    SceneFile scene;
    EntityData root;
    root.id = 1;
    root.name = "Root";
    root.transform.translation = {1.5f, -2.0f, 0.1f};
    root.camera = Camera{};
    // A projection other than Perspective, so that a test can check that no "fov_y" key is
    // written.
    root.camera->projection.value = Projection::Orthographic{10.0f, 0.1f, 100.0f};
    root.model = Model{};
    root.model->texture = "textures/a.png";
    root.light = Light{};
    root.light->shadow.soft.enabled = true;
    root.tags = {"hero"};
    // An unknown key holding a nested object with a negative integer, to be carried through
    // writing and reading unchanged.
    root.extra.values.insert("realtime", Value(zuv_json::Object::from_members({{"n", Value(-3)}})));
    scene.entities.push_back(root);

    EntityData child;
    child.id = 2;
    child.name = "Ground";
    // Refers to the root by its id, 1, and not by its index in the list.
    child.parent = 1;
    child.enabled = false;
    child.disabled = {"fog"};
    child.terrain = terrain::Terrain{};
    child.terrain->resolution = 2;
    // Four heights match resolution 2. The first two have more than three decimals and change when
    // written; the last two do not.
    child.terrain->heights = {1.23456f, -0.0005f, 2.0f, 0.1f};
    child.collider = physics::Collider{};
    child.rigid_body = physics::RigidBody{};
    child.path = physics::PathFollow{};
    child.path->points = {{0, 0, 0}, {1, 2, 3}};
    child.rig_volume = rig::RigVolume{};
    child.rig = rig::Rig{};
    child.rig->clips.push_back(rig::RigClip{});
    child.post_volume = post::PostVolume{};
    child.post_volume->priority = -1;
    child.audio = audio::AudioSource{};
    child.fog_emitter = fog::FogEmitter{};
    child.particle_emitter = particles::ParticleEmitter{};
    child.shadow_caster = shadow::ShadowCaster{};
    child.shadow_settings = shadow::ShadowSettings{};
    child.diagram = bridge::Diagram{"diagrams/a.zdiagram"};
    child.interface = InterfaceAttachment{"ui/hud.xui"};
    child.sprite = Sprite{};
    child.script = Script{};
    child.script->path = "scripts/a.x";
    // One float and one negative integer, so the tests can tell whether script values keep the two
    // kinds apart.
    child.script->values["speed"] = FieldValue{2.5};
    child.script->values["count"] = FieldValue{std::int64_t{-3}};
    scene.entities.push_back(child);
    return scene;
}

TEST(SceneTreeWrite, WriteThenReadGivesTheSceneBackButForRoundedHeights) {
    const SceneFile scene = sample_scene();
    auto written = to_tree(scene);
    ASSERT_TRUE(written) << written.error().text();
    auto read = scene_from_tree(*written);
    ASSERT_TRUE(read) << read.error().text();

    SceneFile expected = scene;
    // Heights are written to three decimals: 1.23456 becomes 1.235 and -0.0005 becomes -0.001,
    // while 2 and 0.1 stay as they are. Only the heights are adjusted here, so everything else has
    // to come back exactly equal.
    expected.entities[1].terrain->heights = {1.235f, -0.001f, 2.0f, 0.1f};
    EXPECT_EQ(*read, expected);
}

TEST(SceneTreeWrite, TreeHoldsTheScenesKeysAndExactFloats) {
    auto written = to_tree(sample_scene());
    ASSERT_TRUE(written);
    // The references below point into the tree held by written, which must stay alive for the rest
    // of the test.
    const auto& entities = *written->find("entities")->if_array();
    const Value& root = entities[0];
    const Value& child = entities[1];
    // Left out under the writer's rules: no parent, enabled or disabled on
    // the root; the child's empty tags stay out.
    EXPECT_EQ(root.find("parent"), nullptr);
    // An unset optional is left out and not written as null.
    EXPECT_EQ(root.find("enabled"), nullptr);
    EXPECT_EQ(child.find("tags"), nullptr);
    EXPECT_NE(root.find("realtime"), nullptr);
    EXPECT_EQ(*child.find("post_volume")->find("priority")->if_i64(), -1);
    // A 32-bit float is held as the f64 of exactly its value.
    const Value& radius = *child.find("rig_volume")->find("shape")->find("radius");
    // The nearest float to 0.1 is not the nearest double to it, so comparing with plain 0.1 would
    // fail; widening 0.1f gives the value that is stored.
    EXPECT_EQ(*radius.if_f64(), static_cast<double>(0.1f));
    // The two lookups of "shape" differ: the first finds the volume's field, the second the tag
    // inside it. A collider's shape, on the next line, has its tag under "kind".
    EXPECT_EQ(*child.find("rig_volume")->find("shape")->find("shape")->if_string(), "Sphere");
    EXPECT_EQ(*child.find("collider")->find("shape")->find("kind")->if_string(), "Box");
    // The height is rounded first and then widened from the rounded float, so both steps show in
    // the expected value.
    EXPECT_EQ(*child.find("terrain")->find("heights")->if_array()->at(0).if_f64(),
              static_cast<double>(1.235f));
    EXPECT_EQ(*child.find("script")->find("values")->find("count")->if_i64(), -3);
    EXPECT_EQ(root.find("camera")->find("projection")->find("fov_y"), nullptr);
}

TEST(SceneTreeWrite, KeysLeftOutAsTheSceneFileLeavesThemOut) {
    // Collects the key names in the order the object holds them, so the comparisons below check
    // the order as well as the set. It dereferences the result unchecked and is meant for values
    // that write without error.
    const auto keys = [](const zuv_base::Result<Value>& written) {
        std::vector<std::string> out;
        for (const auto& member : *written->if_object()) out.push_back(member.first);
        return out;
    };
    using Keys = std::vector<std::string>;
    // All of the model's keys are written even when they hold defaults, in alphabetical order.
    EXPECT_EQ(keys(to_tree(Model{})),
              (Keys{"animation_enabled", "animation_loop", "animation_speed", "color", "mesh",
                    "texture", "unlit", "visible"}));
    Script script;
    script.path = "a.x";
    // The empty map of values is left out, so only the path remains.
    EXPECT_EQ(keys(to_tree(script)), (Keys{"path"}));
    EXPECT_EQ(keys(to_tree(rig::Rig{})), (Keys{"enabled", "preserve_volume"}));
    // A volume without a rest pose has no "rest" key, although the reader accepts one.
    EXPECT_EQ(keys(to_tree(rig::RigVolume{})), (Keys{"falloff", "influence", "shape"}));
    EXPECT_EQ(keys(to_tree(physics::Collider{})),
              (Keys{"friction", "layer", "offset", "restitution", "shape", "trigger"}));
    // These three keys are written even for a default entity; the optional components and the
    // empty lists stay out.
    EXPECT_EQ(keys(to_tree(EntityData{})), (Keys{"id", "name", "transform"}));
    // A plain enumeration is written as its name, not in the single-key map form that the reader
    // also takes.
    EXPECT_EQ(*to_tree(physics::BodyKind::Kinematic)->if_string(), "Kinematic");
}

TEST(SceneTreeRead, NumbersOfEveryKind) {
    // 1e39 is beyond the largest float, about 3.4e38, so it becomes infinity and the read still
    // succeeds.
    auto light = from_tree<Light>(tree(R"({"range": 1e39})"));
    ASSERT_TRUE(light);
    EXPECT_EQ(light->range, std::numeric_limits<float>::infinity());
    auto script = from_tree<Script>(tree(
        R"({"values": {"b": true, "f": 3.5, "i": -3, "t": "x", "u": 18446744073709551615,
           "v": [1, 2, 3]}})"));
    ASSERT_TRUE(script) << script.error().text();
    EXPECT_EQ(script->values.at("b").value, FieldValue{true}.value);
    EXPECT_EQ(script->values.at("i").value, FieldValue{std::int64_t{-3}}.value);
    EXPECT_EQ(script->values.at("f").value, FieldValue{3.5}.value);
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer, so it is held as
    // the nearest double, 2^64.
    EXPECT_EQ(script->values.at("u").value, FieldValue{1.8446744073709552e19}.value);
    // An array of exactly three numbers becomes a vector.
    EXPECT_EQ(script->values.at("v").value, (FieldValue{FieldValue::Vector{1, 2, 3}}.value));
    EXPECT_EQ(script->values.at("t").value, FieldValue{std::string("x")}.value);
    // Two numbers, an array containing text, an object and null match none of the kinds a script
    // value can have. All four give the same message, which does not say which key was at fault.
    for (const char* bad : {R"([1, 2])", R"([1, 2, "x"])", R"({})", "null"}) {
        auto read = from_tree<Script>(tree(std::string(R"({"values": {"a": )") + bad + "}}"));
        ASSERT_FALSE(read) << bad;
        EXPECT_EQ(read.error().text(),
                  "data did not match any variant of untagged enum FieldValue");
    }
}

TEST(SceneTreeWrite, NonFiniteFloatIsNullAndDoesNotReadBack) {
    SceneFile scene;
    EntityData e;
    e.light = Light{};
    // JSON has no notation for NaN, so the writer stores null in its place and reports no error.
    e.light->intensity = std::numeric_limits<float>::quiet_NaN();
    scene.entities.push_back(e);
    auto written = to_tree(scene);
    ASSERT_TRUE(written);
    const Value& light = *written->find("entities")->if_array()->at(0).find("light");
    EXPECT_TRUE(light.find("intensity")->is_null());
    auto read = scene_from_tree(*written);
    // The intensity is a required kind of number and not an optional, so the null is refused when
    // read: a scene with such a value can be written but not loaded again.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text(), "invalid type: null, expected f32");
}

}  // namespace
