// The feature built-ins (GetFeature, HasFeature, AddFeature, RemoveFeature,
// BeActive, IsActive) and spawning with INSTANTIATE / INVOKE.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/script_world.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_script/dispatch.hpp"

namespace zuv_script {
namespace {

using ::testing::HasSubstr;
using testing::ScriptWorld;
namespace gs = zuv_gamesys;

// The text DISPLAY shows for a feature value; for Light on an entity with id 3 it is "<Light
// feature of 3>".
std::string handle(std::string_view name, zuv_ecs::Entity e) {
    return fmt::format("<{} feature of {}>", name, entity_id(e));
}

// One argument names a feature of the running object, two name an object and its feature.
// GetFeature answers NULL for a feature that isn't there, and neither call raises an error.
TEST(Features, GetAndHasFeatureForms) {
    ScriptWorld w;
    auto door = w.object("Door");
    w.world.insert(door, gs::Light{});
    w.object("Enemy");
    w.write("scripts/Me.x", "");
    auto me = w.scripted("Me", "scripts/Me.x");
    w.world.insert(me, gs::Light{});
    // Replaces the empty script before the first frame, so this is the text that runs.
    w.write("scripts/Me.x",
            "CREATE Init()[ DISPLAY[GetFeature('light'), GetFeature('Door', 'Light'), "
            "GetFeature('Enemy'), "
            "GetFeature('Model'), HasFeature('Transform'), HasFeature('me'), HasFeature('Door', "
            "'script')] ]");
    w.frame();
    // 'light' matches in any letter case. 'Enemy' is the name of an object, but as a single
    // argument it is looked up as a feature and gives NULL. 'me' finds the running script, and the
    // Door has no script, hence the final FALSE.
    EXPECT_EQ(w.shown("Me"),
              std::vector<std::string>{fmt::format("{} {} NULL NULL TRUE TRUE FALSE",
                                                   handle("Light", me), handle("Light", door))});
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
}

TEST(Features, Refusals) {
    // Each pair is a script body and a part of the error it must raise.
    const std::pair<const char*, const char*> cases[] = {
        {"RemoveFeature('Entity')", "every object has a Entity; destroy the object instead"},
        {"AddFeature('Terrain')",
         "add terrain in the editor; scripts can sculpt it with the Terrain module"},
        {"AddFeature('Wheel')",
         "unknown feature \"Wheel\": use one of Transform, Entity, Model, Sprite, Physics, "
         "Collider, Audio, Path, "
         "Light, Camera, Terrain, Diagram, Particles or a script (\"scripts/Name.x\")"},
        {"AddFeature('scripts/Me.x')",
         "an object runs one script; this one already runs this script"},
        {"GetFeature()", "GetFeature(\"Feature\") or GetFeature(object, \"Feature\")"},
        {"GetFeature('Nobody', 'Light')", "no object named \"Nobody\""},
        {"GetFeature('Me', 3)", "the feature's name must be a STRING"},
        {"BeActive()", "BeActive(TRUE/FALSE) or BeActive(object, TRUE/FALSE)"},
    };
    for (const auto& [body, error] : cases) {
        SCOPED_TRACE(body);
        // A new world for each case, so that the count of one error below belongs to this body
        // alone.
        ScriptWorld w;
        w.run_init("Me", body);
        // Must be fatal, since the next line reads the first error.
        ASSERT_EQ(w.errors().size(), 1u);
        EXPECT_THAT(w.errors()[0], HasSubstr(error));
    }
}

// Adding a feature may bring along or alter others: a body gets a collider that fits the mesh, and
// a collider that is already there takes the shape asked for.
TEST(Features, AddFeatureFitsCollidersAndBodies) {
    ScriptWorld w;
    auto ball = w.object("Ball");
    gs::Model sphere;
    sphere.mesh = gs::BuiltinMesh::Sphere;
    w.world.insert(ball, sphere);
    auto crate = w.object("Crate");
    // A collider that already exists, so the script's 'Collider' call has to reshape it.
    w.world.insert(crate, gs::physics::Collider{});
    w.write("scripts/Helper.x", "CREATE Helper[ ]");
    w.run_init("Me",
               "DISPLAY[AddFeature('Ball', 'Physics', 'Static')]\nAddFeature('Crate', 'Collider', "
               "'sphere')\n"
               "AddFeature('Crate', 'Audio', 'boom.ogg')\nDISPLAY[AddFeature('Crate', "
               "'scripts/Helper.x')]");
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
    // The new script's handle carries its name, Helper, not the word script.
    EXPECT_EQ(w.shown("Me"),
              (std::vector<std::string>{handle("Physics", ball), handle("Helper", crate)}));
    EXPECT_EQ(w.world.get<gs::physics::RigidBody>(ball)->kind, gs::physics::BodyKind::Static);
    // The Ball had no collider and the script did not ask for one. Adding Physics made it, with
    // the sphere's radius of 0.5 taken to match its mesh.
    EXPECT_EQ(w.world.get<gs::physics::Collider>(ball)->shape,
              gs::physics::ColliderShape(gs::physics::ColliderShape::Sphere{0.5f}));
    EXPECT_EQ(w.world.get<gs::physics::Collider>(crate)->shape,
              gs::physics::ColliderShape(gs::physics::ColliderShape::Sphere{0.5f}));
    EXPECT_EQ(w.world.get<gs::audio::AudioSource>(crate)->clip, "boom.ogg");
    EXPECT_EQ(w.world.get<gs::Script>(crate)->path, "scripts/Helper.x");
    // The added script has its record by the time the run is over, and was not stopped.
    ASSERT_NE(w.record(crate), nullptr);
    EXPECT_FALSE(w.record(crate)->stopped);
}

// Removal reports whether something was taken: TRUE for the Light, then FALSE for the same call
// again. An unknown name such as 'Window' gives FALSE and leaves the script in place, which 'door'
// then removes by its name in another case.
TEST(Features, RemoveFeatureTakesOnlyWhatIsNamed) {
    ScriptWorld w;
    w.write("scripts/Door.x", "CREATE Door[ ]");
    auto door = w.scripted("Door", "scripts/Door.x");
    w.world.insert(door, gs::Light{});
    w.frame();
    w.run_init("Me",
               "DISPLAY[RemoveFeature('Door', 'Light'), RemoveFeature('Door', 'Light')]\n"
               "DISPLAY[RemoveFeature('Door', 'Window'), HasFeature('Door', 'Door')]\n"
               "DISPLAY[RemoveFeature('Door', 'door')]");
    EXPECT_EQ(w.shown("Me"), (std::vector<std::string>{"TRUE FALSE", "FALSE TRUE", "TRUE"}));
    EXPECT_FALSE(w.world.has<gs::Light>(door));
    EXPECT_FALSE(w.world.has<gs::Script>(door));
}

// An object counts as active when neither it nor its parent is switched off, so the child's own
// switch can't override the parent's.
TEST(Features, BeActiveSwitchesTheSubtree) {
    ScriptWorld w;
    // The queue must be in the world beforehand, as the stop requests are read from it at the end.
    w.world.insert_resource(gs::SoundCommands{});
    auto parent = w.object("Parent");
    auto child = w.object("Child");
    zuv_scene::set_parent(w.world, child, parent);
    w.run_init(
        "Me",
        "BeActive('Parent', FALSE)\nDISPLAY[IsActive('Parent'), IsActive('Child'), IsActive()]\n"
        "BeActive('Child', TRUE)\nDISPLAY[IsActive('Child')]\n"
        "BeActive('Parent', TRUE)\nDISPLAY[IsActive('Child')]");
    // The child stays inactive after its own BeActive TRUE because the parent is still off, and
    // becomes active as soon as the parent is on again.
    EXPECT_EQ(w.shown("Me"), (std::vector<std::string>{"FALSE FALSE TRUE", "FALSE", "TRUE"}));
    const auto& requests = w.world.get_resource<gs::SoundCommands>()->commands;
    // Switching the parent off asks for the sounds of the whole subtree to stop, parent first. The
    // later calls with TRUE add no requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(std::get<gs::SoundCommand::Stop>(requests[0].value).entity, parent);
    EXPECT_EQ(std::get<gs::SoundCommand::Stop>(requests[1].value).entity, child);
}

// ---- Spawning ----------------------------------------------------------------

zuv_scene::Transform transform_of(ScriptWorld& w, zuv_ecs::Entity e) {
    // Returns a copy. The entity must have a Transform, as the pointer is dereferenced unchecked.
    return *w.world.get<zuv_scene::Transform>(e);
}

// Finds the nth object of that name, counted from 0 in storage order. The count goes down on a
// name match alone, because && skips nth-- for other names.
std::optional<zuv_ecs::Entity> named(ScriptWorld& w, std::string_view name, std::size_t nth = 0) {
    auto names = w.world.storage<zuv_scene::Name>();
    auto entities = names->entities();
    for (std::size_t i = 0; i < entities.size(); ++i)
        if (names->values()[i].value == name && nth-- == 0) return entities[i];
    return std::nullopt;
}

// Shape names match in any letter case, and the new object gets the proper name: 'cube' makes
// "Cube". The arguments after it are position, rotation in degrees and scale.
TEST(Spawn, ShapesAndPlacement) {
    ScriptWorld w;
    w.run_init("Me",
               "INSTANTIATE('cube', VECTOR(0, 2, 0))\nINSTANTIATE('Torus', VECTOR(0, 0, 0), "
               "VECTOR(90, 0, 0), 2)\n"
               "INSTANTIATE('Sphere', VECTOR(1, 2, 3), VECTOR(0, 0, 0), VECTOR(1, 2, "
               "1))\nINVOKE('Pyramid')");
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
    auto cube = named(w, "Cube");
    ASSERT_TRUE(cube);
    EXPECT_EQ(w.world.get<gs::Model>(*cube)->mesh, gs::BuiltinMesh::Cube);
    EXPECT_EQ(transform_of(w, *cube).translation, (zuv_base::Vec3{0, 2, 0}));
    auto torus = named(w, "Torus");
    ASSERT_TRUE(torus);
    EXPECT_EQ(transform_of(w, *torus).rotation, zuv_scene::rotation_from_degrees(90, 0, 0));
    // A single number scales all three axes, while the Sphere's VECTOR(1, 2, 1) sets each axis by
    // itself.
    EXPECT_EQ(transform_of(w, *torus).scale, (zuv_base::Vec3{2, 2, 2}));
    EXPECT_EQ(transform_of(w, *named(w, "Sphere")).scale, (zuv_base::Vec3{1, 2, 1}));
    auto pyramid = named(w, "Pyramid");
    ASSERT_TRUE(pyramid);
    // INVOKE puts the new object under the caller, here Me.
    EXPECT_EQ(w.world.get<zuv_scene::Parent>(*pyramid)->entity, *named(w, "Me"));
    EXPECT_TRUE(w.world.has<zuv_scene::GlobalTransform>(*pyramid));
}

TEST(Spawn, CopiesFabsAndRefusals) {
    ScriptWorld w;
    auto holder = w.object("Holder");
    auto crate = w.object("Crate");
    zuv_scene::set_parent(w.world, crate, holder);
    // The highest root order before the copy, so a copy placed after it must get 5 + 1 = 6.
    w.world.insert(holder, zuv_scene::RootOrder{5});
    gs::SceneFile tree;
    // One default entity is enough to make this file count as not empty.
    tree.entities.push_back({});
    tree.entities[0].name = "Tree";
    w.write("fabs/Tree.zfab", *tree.to_text());
    w.write("fabs/Empty.zfab", *gs::SceneFile{}.to_text());
    // 'Tree' is found as a Fab by its bare name. The empty file comes last, so its error can't
    // keep the two spawns before it from running.
    w.run_init("Me", "INSTANTIATE('Crate')\nINSTANTIATE('Tree')\nINSTANTIATE('fabs/Empty.zfab')");
    // The copy of a child goes to the top level, after every root.
    auto copy = named(w, "Crate", 1);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(w.world.has<zuv_scene::Parent>(*copy));
    EXPECT_EQ(w.world.get<zuv_scene::RootOrder>(*copy)->value, 6u);
    EXPECT_TRUE(named(w, "Tree"));
    ASSERT_EQ(w.errors().size(), 1u);
    EXPECT_THAT(w.errors()[0], HasSubstr("fabs/Empty.zfab is empty"));

    // Bad arguments are refused for a shape and for a copied object alike. The number 4294967298
    // is 4294967296 + 2, an id of index 2 at generation 1, and is answered with a type error.
    const std::pair<const char*, const char*> cases[] = {
        {"INSTANTIATE('Ghost')",
         "nothing called \"Ghost\": use a shape (Cube, Sphere, Plane, Quad, Cylinder, Torus, "
         "Pyramid), a .zmodel "
         "or .zfab file, or the name of an object or Fab"},
        {"INSTANTIATE(4294967298)",
         "expected a shape name, a .zmodel path, or an object (name or id), got INTEGER"},
        {"INSTANTIATE()", "(\"Sphere\"[, position[, rotation[, scale]]])"},
        {"INSTANTIATE('Cube', 'up')", "position must be a VECTOR"},
        {"INSTANTIATE('Crate', VECTOR(0, 0, 0), 5)", "rotation must be a VECTOR (degrees)"},
        {"INSTANTIATE('Cube', VECTOR(0, 0, 0), VECTOR(0, 0, 0), 'big')",
         "scale must be a number or a VECTOR"},
    };
    for (const auto& [body, error] : cases) {
        SCOPED_TRACE(body);
        ScriptWorld s;
        auto original = s.object("Crate");
        // Counted after the Crate exists and before Me does, which fixes the base for the
        // comparison below.
        const auto before = s.world.entity_count();
        s.run_init("Me", body);
        ASSERT_EQ(s.errors().size(), 1u);
        EXPECT_THAT(s.errors()[0], HasSubstr(error));
        // A spawn that fails leaves nothing behind (Me is the one new object).
        EXPECT_EQ(s.world.entity_count(), before + 1);
        // A copy refused for its rotation must leave the object it was copied from alive.
        EXPECT_TRUE(s.world.is_alive(original));
    }
}

}  // namespace
}  // namespace zuv_script
