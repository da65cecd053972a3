/*
 * Exercises the editor state's object actions on a real world: spawning, texturing, sound
 * assignment, deleting, duplicating, reparenting, bounds, camera framing and model placement. Each
 * test calls an action on the fixture's state, then reads the result back from the world's
 * components, the selection, the status text or the camera. Two rules recur throughout: after an
 * action the roots are numbered 0..n-1 without gaps, and world matrices are current without a
 * further propagation. Tests that edit a Transform by hand bypass the actions, so they must
 * propagate before anything reads a world matrix. The model placement tests add a temporary
 * project folder to the same fixture.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_base/matrix.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/capture.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_resource/project.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_editor;
using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_ecs::World;
using zuv_gamesys::audio::AudioSource;
using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

// Camera distance per unit of bounding radius, about 3.005. A radius of 1.5 is therefore viewed
// from about 4.51 away. The framing tests multiply by this instead of storing finished distances.
constexpr float kFramingDistancePerRadius = 1.15f / 0.38268346f;

zuv_gamesys::Sprite sprite_of_size(float w, float h) {
    zuv_gamesys::Sprite sprite;
    sprite.size = {w, h};
    return sprite;
}

// The tolerance is absolute and applies to each component, so it stays at 0.0001 however large the
// coordinates are.
void expect_near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The element index is streamed into the message, so a failure shows which of the 16 entries
// differs.
void expect_near(const Mat4& actual, const Mat4& expected) {
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4f) << i;
}

// The editor state with the resources the frame would have given its world.
class Objects : public ::testing::Test {
  protected:
    // The state member is already constructed when this body runs, although it is declared at the
    // end of the class, so world() can be used here. A resource that the state has installed
    // itself is kept, not replaced.
    Objects() {
        if (!world().get_resource<zuv_core::Time>()) world().insert_resource(zuv_core::Time{});
        if (!world().get_resource<zuv_core::Console>())
            world().insert_resource(zuv_core::Console{});
    }

    World& world() { return state.app.world; }

    // Returns a copy, so a value taken before an action still holds the old placement afterwards.
    Transform transform_of(Entity e) { return world().get_cloned<Transform>(e).value(); }
    // Reads the stored world matrix without recomputing it. After a direct Transform edit it is
    // out of date until propagate_transforms has run.
    Mat4 global_of(Entity e) { return world().get_cloned<GlobalTransform>(e).value().matrix; }
    // An entity without a name yields a marker text, so a comparison fails with a readable message
    // instead of dereferencing nothing.
    std::string name_of(Entity e) {
        auto name = world().get<zuv_scene::Name>(e);
        return name ? name->value : "<none>";
    }

    // A root at `at` with the given scale, outside the editor's actions.
    Entity plain_root(std::string_view name, Vec3 at, Vec3 scale = {1, 1, 1}) {
        const Entity e = zuv_scene::spawn_named(world(), name, {.translation = at, .scale = scale});
        // Gives the new root its world matrix at once, since global_of and scene_bounds read that
        // matrix and not the Transform. A caller that changes the Transform afterwards has to
        // propagate again.
        zuv_scene::propagate_transforms(world());
        return e;
    }

    // The RootOrder values in root order; the actions keep them 0..n-1.
    std::vector<std::uint32_t> root_orders() {
        std::vector<std::uint32_t> orders;
        for (Entity root : zuv_scene::roots(world())) {
            auto order = world().get<zuv_scene::RootOrder>(root);
            // A root without a RootOrder is recorded as the largest 32-bit value. That can't occur
            // in the expected 0..n-1 sequence, so the comparison fails and shows which root lacks
            // one.
            orders.push_back(order ? order->value : 0xFFFFFFFFu);
        }
        return orders;
    }
    // Compares values as well as sequence: three roots must hold 0, 1, 2. Orders such as 0, 2, 5
    // would sort the same way but fail here, as would duplicates.
    void expect_roots_exact() {
        std::vector<std::uint32_t> expected(zuv_scene::roots(world()).size());
        std::iota(expected.begin(), expected.end(), 0u);
        EXPECT_EQ(root_orders(), expected);
    }

    EditorState state;
};

// ---- creation ------------------------------------------------------------

TEST_F(Objects, NewObjectsLandOnWholeUnitsAtTheCameraTarget) {
    struct Case {
        bool mode_2d;
        Vec3 target;
        Vec3 expected;
    };
    const std::vector<Case> cases = {
        {false, {2.6f, 0.0f, -1.5f}, {3.0f, 0.5f, -2.0f}},  // halves away from zero
        {false, {-0.4f, 9.0f, 0.5f}, {0.0f, 0.5f, 1.0f}},   // y rests at 0.5 in 3D
        {true, {2.5f, -1.5f, 7.0f}, {3.0f, -2.0f, 0.0f}},   // 2D: on the z = 0 plane
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << " " << c.target.y << " " << c.target.z);
        state.camera.mode_2d = c.mode_2d;
        state.camera.target = c.target;
        const Entity cube = state.spawn_object(ObjectKind::Cube);
        EXPECT_EQ(transform_of(cube).translation, c.expected);
        // Column 3 of the matrix is the world translation. Nothing is propagated between the spawn
        // and this check, so spawn_object itself has to leave the matrix current.
        EXPECT_EQ(zuv_base::column3(global_of(cube), 3), c.expected);
        EXPECT_EQ(state.selection, cube);
    }
    expect_roots_exact();
}

TEST_F(Objects, EachKindGetsItsNameAndComponents) {
    // Rounds to (1, 0.5, 2), which tells the kinds placed at the target from those with a fixed
    // placement. The plane takes the rounded x and z but lies at y = 0; the 2D camera, light and
    // terrain ignore the target.
    state.camera.target = {1.2f, 0.0f, 2.0f};
    struct Case {
        ObjectKind kind;
        const char* name;
        Vec3 translation;
    };
    const std::vector<Case> cases = {
        {ObjectKind::Empty, "Entity", {1, 0.5f, 2}},
        {ObjectKind::Torus, "Torus", {1, 0.5f, 2}},
        {ObjectKind::Plane, "Plane", {1, 0, 2}},
        {ObjectKind::Sprite, "Sprite", {1, 0.5f, 2}},
        {ObjectKind::Camera2D, "Camera (2D)", {0, 0, 10}},
        {ObjectKind::Light, "Light", {0, 4, 0}},
        {ObjectKind::Terrain, "Terrain", {0, 0, 0}},
        {ObjectKind::Sound, "Sound", {1, 0.5f, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entity e = state.spawn_object(c.kind);
        EXPECT_EQ(name_of(e), c.name);
        EXPECT_EQ(transform_of(e).translation, c.translation);
        EXPECT_EQ(world().has<zuv_gamesys::Model>(e), shape_of(c.kind).has_value());
    }
    // Finds an object again by the name it was given above. This works because the eight names in
    // the table are all different and nothing else has been spawned in this world.
    const auto entity_named = [&](std::string_view name) {
        return zuv_scene::find_by_name(world(), name).value();
    };

    const auto torus = world().get_cloned<zuv_gamesys::Model>(entity_named("Torus")).value();
    EXPECT_EQ(torus.mesh, zuv_gamesys::BuiltinMesh::Torus);
    // The extra parentheses are needed: the preprocessor would otherwise split the braced list at
    // its commas and pass the macro too many arguments.
    EXPECT_EQ(torus.color, (zuv_base::Vec4{0.76f, 0.66f, 1.0f, 1.0f}));
    EXPECT_TRUE(torus.mesh_asset.empty());
    EXPECT_TRUE(torus.animation_loop && torus.animation_enabled && !torus.unlit && torus.visible);

    const Entity plane = entity_named("Plane");
    EXPECT_EQ(transform_of(plane).scale, (Vec3{10, 1, 10}));
    EXPECT_EQ(world().get<zuv_gamesys::Model>(plane)->color,
              (zuv_base::Vec4{0.25f, 0.22f, 0.33f, 1.0f}));

    EXPECT_EQ(world().get_cloned<zuv_gamesys::Sprite>(entity_named("Sprite")),
              (zuv_gamesys::Sprite{}));

    const auto camera_2d = world().get_cloned<zuv_gamesys::Camera>(entity_named("Camera (2D)"));
    ASSERT_TRUE(camera_2d);
    // The projection is a value with alternatives, so the expected side is built as the same type.
    // The comparison then fails on the wrong kind of projection as well as on wrong numbers.
    EXPECT_EQ(camera_2d->projection.value,
              (decltype(camera_2d->projection.value){zuv_gamesys::OrthographicProjection{
                  .height = 10.0f, .near = -100.0f, .far = 100.0f}}));
    EXPECT_EQ(camera_2d->clear_color, (zuv_base::Vec4{0.063f, 0.063f, 0.09f, 1.0f}));
    EXPECT_TRUE(camera_2d->active);

    const Entity light = entity_named("Light");
    EXPECT_EQ(transform_of(light).rotation, zuv_scene::rotation_from_degrees(-50.0f, 35.0f, 0.0f));
    const auto lit = world().get_cloned<zuv_gamesys::Light>(light).value();
    EXPECT_EQ(lit.kind, zuv_gamesys::LightKind::Directional);
    EXPECT_EQ(lit.range, 12.0f);
    EXPECT_EQ(lit.color, (Vec3{1.0f, 0.97f, 0.94f}));
    EXPECT_TRUE(lit.cast_shadows);
    EXPECT_FALSE(lit.cast_rays || lit.cast_volumetric_shadows);
    EXPECT_EQ(lit.shadow.quality, zuv_gamesys::ShadowQuality::High);
    EXPECT_EQ(lit.shadow.caster_layers, 0xFFFFu);

    const auto terrain =
        world().get_cloned<zuv_gamesys::terrain::Terrain>(entity_named("Terrain")).value();
    EXPECT_EQ(terrain.size, 64.0f);
    EXPECT_EQ(terrain.resolution, 129u);
    // The height grid has one sample per resolution step in both directions, 129 x 129 = 16641
    // values. The check after it requires at least one of them to be above zero, so a new terrain
    // isn't flat.
    ASSERT_EQ(terrain.heights.size(), 129u * 129u);
    EXPECT_TRUE(std::any_of(terrain.heights.begin(), terrain.heights.end(),
                            [](float h) { return h > 0.0f; }));
    EXPECT_TRUE(terrain.collide);

    const auto sound = world().get_cloned<AudioSource>(entity_named("Sound")).value();
    // Compares the whole component, so a change to a single default, such as the distance range or
    // the rolloff, fails here.
    EXPECT_EQ(sound, (AudioSource{.clip = "",
                                  .volume = 1.0f,
                                  .pitch = 1.0f,
                                  .looping = false,
                                  .play_on_start = true,
                                  .spatial = true,
                                  .min_distance = 1.0f,
                                  .max_distance = 20.0f,
                                  .rolloff = zuv_gamesys::audio::Rolloff::Inverse}));
    expect_roots_exact();
}

// Walks through the choice of target: no selection, both components, a model alone, neither
// component, and finally a selected entity that no longer exists. With both present the sprite
// takes the texture and the model's stays empty.
TEST_F(Objects, ATextureGoesToTheSpriteBeforeTheModel) {
    const auto status = [&] { return state.status ? state.status->text : std::string(); };
    state.apply_texture_to_selection("images/brick.png");
    EXPECT_EQ(status(), "Select a sprite or model first.");

    // An Empty object carries neither Sprite nor Model, so each case adds exactly the components
    // it is about.
    const Entity both = state.spawn_object(ObjectKind::Empty);
    world().insert(both, zuv_gamesys::Sprite{});
    world().insert(both, zuv_gamesys::Model{});
    state.selection = both;
    state.apply_texture_to_selection("images/brick.png");
    EXPECT_EQ(status(), "Texture set to images/brick.png");
    EXPECT_EQ(world().get_cloned<zuv_gamesys::Sprite>(both)->texture, "images/brick.png");
    EXPECT_EQ(world().get_cloned<zuv_gamesys::Model>(both)->texture, "") << "only the sprite";

    const Entity model = state.spawn_object(ObjectKind::Empty);
    world().insert(model, zuv_gamesys::Model{});
    state.selection = model;
    state.apply_texture_to_selection("images/moss.jpg");
    EXPECT_EQ(world().get_cloned<zuv_gamesys::Model>(model)->texture, "images/moss.jpg");

    const Entity bare = state.spawn_object(ObjectKind::Empty);
    state.selection = bare;
    state.apply_texture_to_selection("images/moss.jpg");
    EXPECT_EQ(status(), "The selected object has no Sprite or Model to put a texture on");

    // Despawning through the world goes round delete_entity, so the selection still holds the dead
    // entity. The action has to check that it is alive, and then reports the same text as for no
    // selection.
    world().despawn(bare);
    state.apply_texture_to_selection("images/moss.jpg");
    EXPECT_EQ(status(), "Select a sprite or model first.") << "a dead selection";
}

TEST_F(Objects, ANewCameraLooksAtTheCameraTarget) {
    state.camera.target = {2.0f, 1.0f, -3.0f};
    state.camera.yaw = 0.4f;
    state.camera.pitch = 0.3f;
    state.camera.distance = 6.0f;
    const Entity camera = state.spawn_object(ObjectKind::Camera);
    EXPECT_EQ(name_of(camera), "Camera");
    expect_near(transform_of(camera).translation, state.camera.eye());
    // Its -Z axis points from the eye at the target.
    const Mat4 m = global_of(camera);
    // Column 2 is the camera's local +Z axis in world space, so its negation is the viewing
    // direction. With no scale on the camera it has length 1 and can be compared with the
    // normalized direction.
    expect_near(-zuv_base::column3(m, 2),
                zuv_base::normalize(state.camera.target - state.camera.eye()));
    const auto component = world().get_cloned<zuv_gamesys::Camera>(camera).value();
    EXPECT_EQ(component.projection.value,
              (decltype(component.projection.value){zuv_gamesys::PerspectiveProjection{
                  .fov_y = 50.0f, .near = 0.05f, .far = 500.0f}}));

    // In 2D it stands 50 above the target and looks straight down -Z.
    state.camera.mode_2d = true;
    const Entity flat = state.spawn_object(ObjectKind::Camera);
    // The expected z is 50 itself, not the 47 that counting from the target's z of -3 would give.
    // Only x and y come from the target.
    EXPECT_EQ(transform_of(flat).translation, (Vec3{2.0f, 1.0f, 50.0f}));
    expect_near(-zuv_base::column3(global_of(flat), 2), {0.0f, 0.0f, -1.0f});
}

TEST_F(Objects, ChildrenGoUnderALiveParentAtItsOrigin) {
    // Deliberately far from both the parent and the origin: an object placed by the camera target
    // would land at (5, 0.5, 5) and be told apart from one at its parent's origin.
    state.camera.target = {5.0f, 0.0f, 5.0f};
    const Entity parent = plain_root("Parent", {10.0f, 0.0f, 0.0f});
    const Entity first = state.spawn_object(ObjectKind::Empty, parent);
    const Entity light = state.spawn_object(ObjectKind::Light, parent);
    EXPECT_EQ(zuv_scene::children_of(world(), parent), (std::vector<Entity>{first, light}));
    // The kind's own placement is undone too.
    EXPECT_EQ(transform_of(light).translation, (Vec3{}));
    // A zero local translation under a parent at x = 10 gives a world position of x = 10. The
    // light's usual height of 4 must not show up here.
    EXPECT_EQ(zuv_base::column3(global_of(light), 3), (Vec3{10.0f, 0.0f, 0.0f}));
    EXPECT_EQ(state.selection, light);

    // A parent deleted in the meantime: a root at the origin, not at the
    // camera target.
    state.delete_entity(parent);
    // The handle still names the deleted parent. The spawn goes ahead as a root instead of being
    // refused or attached to a dead entity.
    const Entity orphan = state.spawn_object(ObjectKind::Cube, parent);
    EXPECT_FALSE(world().has<zuv_scene::Parent>(orphan));
    EXPECT_EQ(transform_of(orphan).translation, (Vec3{}));
    EXPECT_EQ(zuv_scene::roots(world()).back(), orphan);
    expect_roots_exact();
}

TEST_F(Objects, NewRootsGoLastWhateverOrdersTheRootsHeld) {
    const Entity a = plain_root("a", {});
    const Entity b = plain_root("b", {});
    // The orders are sparse and reversed on purpose: 5 sorts before 70, so b comes before a. The
    // spawn must put c after both and renumber all three to 0, 1, 2; giving c the order 71 would
    // keep the sequence but fail the exact check.
    world().insert(a, zuv_scene::RootOrder{70});
    world().insert(b, zuv_scene::RootOrder{5});
    const Entity c = state.spawn_object(ObjectKind::Empty);
    EXPECT_EQ(zuv_scene::roots(world()), (std::vector<Entity>{b, a, c}));
    expect_roots_exact();
}

// The name is the file name without folder and extension, and falls back to the kind's name when
// that gives no usable text. The path itself is stored unchanged in the component, even where the
// name falls back.
TEST_F(Objects, SoundAndSpriteObjectsAreNamedAfterTheirFiles) {
    struct Case {
        std::string path;
        const char* sound_name;
        const char* sprite_name;
    };
    const std::vector<Case> cases = {
        {"sounds/door open.wav", "door open", "door open"},
        {"", "Sound", "Sprite"},
        {"sounds/\xff\xfe.wav", "Sound", "Sprite"},  // a stem that is not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Entity sound = state.add_sound_object(c.path, Vec3{1, 2, 3});
        EXPECT_EQ(name_of(sound), c.sound_name);
        EXPECT_EQ(world().get<AudioSource>(sound)->clip, c.path);
        // A sound object stands exactly where it is told to, so y is 2 and not the resting height
        // of 0.5.
        EXPECT_EQ(transform_of(sound).translation, (Vec3{1, 2, 3}));
        EXPECT_EQ(zuv_base::column3(global_of(sound), 3), (Vec3{1, 2, 3}));

        const Entity sprite = state.add_sprite_object(c.path);
        EXPECT_EQ(name_of(sprite), c.sprite_name);
        EXPECT_EQ(world().get_cloned<zuv_gamesys::Sprite>(sprite),
                  (zuv_gamesys::Sprite{.texture = c.path}));
        // No position is passed for a sprite. It lands where a spawned object would with the
        // camera target left untouched: at the origin, raised to 0.5.
        EXPECT_EQ(transform_of(sprite).translation, (Vec3{0, 0.5f, 0}));
        EXPECT_EQ(state.selection, sprite);
    }
    expect_roots_exact();
}

TEST_F(Objects, AssignSoundKeepsASourceAndKnowsCameras) {
    // Unnamed entities: the status names them "Entity".
    const Entity camera = world().spawn();
    world().insert(camera, Transform{});
    world().insert(camera, zuv_gamesys::Camera{});
    // The entity has no AudioSource yet, so one is added. The Camera component makes it
    // non-spatial; the plain entity further down gets a spatial one.
    state.assign_sound(camera, "sounds/wind.ogg");
    const auto heard = world().get_cloned<AudioSource>(camera).value();
    EXPECT_FALSE(heard.spatial);
    EXPECT_EQ(heard.clip, "sounds/wind.ogg");
    EXPECT_TRUE(heard.play_on_start);
    EXPECT_EQ(heard.max_distance, 20.0f);
    EXPECT_EQ(state.selection, camera);
    ASSERT_TRUE(state.status);
    EXPECT_EQ(state.status->text, "Entity now plays sounds/wind.ogg");

    const Entity speaker = world().spawn();
    AudioSource tuned;
    tuned.volume = 0.25f;
    tuned.looping = true;
    world().insert(speaker, tuned);
    state.assign_sound(speaker, "sounds/hum.wav");
    // Only the clip may change on an existing source. Patching the local copy and comparing whole
    // components proves that the volume of 0.25 and the looping flag survive.
    tuned.clip = "sounds/hum.wav";
    EXPECT_EQ(world().get_cloned<AudioSource>(speaker), tuned);

    const Entity plain = world().spawn();
    state.assign_sound(plain, "a.wav");
    EXPECT_TRUE(world().get<AudioSource>(plain)->spatial);

    world().despawn(plain);
    state.assign_sound(plain, "b.wav");  // a dead entity: nothing happens
    // The status still shows the previous assignment, so the call on the dead entity returned
    // without reporting anything.
    EXPECT_EQ(state.status->text, "Entity now plays a.wav");
}

// ---- deleting, duplicating, moving --------------------------------------------

TEST_F(Objects, DeleteTakesTheSubtreeAndADeadSelection) {
    const Entity a = state.spawn_object(ObjectKind::Empty);
    const Entity b = state.spawn_object(ObjectKind::Empty);
    const Entity child = state.spawn_object(ObjectKind::Cube, b);
    const Entity c = state.spawn_object(ObjectKind::Empty);
    // Selects a descendant and not the deleted object itself: the selection has to be cleared when
    // it dies as part of the subtree.
    state.selection = child;
    state.delete_entity(b);
    EXPECT_FALSE(world().is_alive(b));
    EXPECT_FALSE(world().is_alive(child));
    EXPECT_FALSE(state.selection);
    EXPECT_EQ(zuv_scene::roots(world()), (std::vector<Entity>{a, c}));
    expect_roots_exact();

    // The opposite case: a selection outside the deleted subtree is kept. Removing the first root
    // also moves c from order 1 to order 0.
    state.selection = c;
    state.delete_entity(a);
    EXPECT_EQ(state.selection, c);
    expect_roots_exact();
}

TEST_F(Objects, DuplicateCopiesTheSubtreeRightAfterIt) {
    const Entity a = state.spawn_object(ObjectKind::Cube);
    state.spawn_object(ObjectKind::Sphere, a);
    const Entity b = state.spawn_object(ObjectKind::Empty);
    // The copy becomes the selection, which is how the test gets hold of it. It is inserted
    // between a and b, so b's order goes from 1 to 2.
    state.duplicate_entity(a);
    ASSERT_TRUE(state.selection);
    const Entity copy = *state.selection;
    EXPECT_EQ(name_of(copy), "Cube copy");
    EXPECT_EQ(zuv_scene::roots(world()), (std::vector<Entity>{a, copy, b}));
    const std::vector<Entity> copied = zuv_scene::children_of(world(), copy);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(name_of(copied[0]), "Sphere");  // only the copied root is renamed
    expect_roots_exact();
}

TEST_F(Objects, ReparentingKeepsTheWorldPlacement) {
    // The parent's scale is uniform, which matters: under a uniform scale the mover's world matrix
    // can be expressed exactly as a local translation, rotation and scale. An uneven parent scale
    // with a rotated child could need shear, which those three can't hold.
    const Entity parent = plain_root("Parent", {3.0f, 1.0f, -2.0f}, {2.0f, 2.0f, 2.0f});
    if (auto t = world().get_mut<Transform>(parent))
        t->rotation = zuv_scene::rotation_from_degrees(0.0f, 90.0f, 0.0f);
    const Entity mover = plain_root("Mover", {1.0f, 5.0f, 7.0f}, {1.0f, 3.0f, 1.0f});
    if (auto t = world().get_mut<Transform>(mover))
        t->rotation = zuv_scene::rotation_from_degrees(30.0f, 0.0f, 10.0f);
    // The rotations were written after plain_root had propagated, so without this call the matrix
    // saved below would lack them and the comparison would start from a wrong placement.
    zuv_scene::propagate_transforms(world());
    const Mat4 before = global_of(mover);

    state.move_entity(mover, parent, 0);
    EXPECT_EQ(world().get<zuv_scene::Parent>(mover)->entity, parent);
    // A child must not keep its place among the roots. The order is removed on the way in and
    // assigned again when the entity moves back out.
    EXPECT_FALSE(world().has<zuv_scene::RootOrder>(mover));
    // The local translation has to change for the world placement to stay the same, since it is
    // now measured in the parent's rotated frame at twice the scale.
    EXPECT_NE(transform_of(mover).translation, (Vec3{1.0f, 5.0f, 7.0f}));
    expect_near(global_of(mover), before);

    // And back out to the first root position.
    state.move_entity(mover, std::nullopt, 0);
    EXPECT_FALSE(world().has<zuv_scene::Parent>(mover));
    EXPECT_EQ(zuv_scene::roots(world()), (std::vector<Entity>{mover, parent}));
    expect_roots_exact();
    expect_near(global_of(mover), before);
}

// The index counts positions in the finished list. From a, b, c, moving a to 99 puts it last (b,
// c, a); moving c to 0 then gives c, b, a.
TEST_F(Objects, MovingAmongRootsClampsTheIndex) {
    const Entity a = state.spawn_object(ObjectKind::Empty);
    const Entity b = state.spawn_object(ObjectKind::Empty);
    const Entity c = state.spawn_object(ObjectKind::Empty);
    state.move_entity(a, std::nullopt, 99);
    EXPECT_EQ(zuv_scene::roots(world()), (std::vector<Entity>{b, c, a}));
    state.move_entity(c, std::nullopt, 0);
    EXPECT_EQ(zuv_scene::roots(world()), (std::vector<Entity>{c, b, a}));
    expect_roots_exact();
    // A child taken out to the roots goes to the index asked for.
    const Entity child = state.spawn_object(ObjectKind::Empty, b);
    state.move_entity(child, std::nullopt, 1);
    EXPECT_EQ(zuv_scene::roots(world()), (std::vector<Entity>{c, child, b, a}));
    expect_roots_exact();
}

TEST_F(Objects, RefusedMovesChangeNothing) {
    const Entity top = state.spawn_object(ObjectKind::Empty);
    const Entity middle = state.spawn_object(ObjectKind::Empty, top);
    const Entity bottom = state.spawn_object(ObjectKind::Empty, middle);
    // Two snapshots are taken, the captured scene and the root orders, so a refused move that
    // altered either one is noticed.
    const SceneFile before = zuv_gamesys::scene_file::capture_world(world());
    const std::vector<std::uint32_t> orders = root_orders();

    state.move_entity(top, bottom, 0);  // onto its own grandchild
    state.move_entity(top, top, 0);     // onto itself
    // Spawned last and deleted again before use, so the world is back to the three-entity chain
    // and only the handle remains. The two moves with it must fail on the liveness check.
    const Entity gone = state.spawn_object(ObjectKind::Empty);
    state.delete_entity(gone);
    state.move_entity(middle, gone, 0);  // onto a dead parent
    state.move_entity(gone, top, 0);     // a dead entity
    EXPECT_EQ(zuv_gamesys::scene_file::capture_world(world()), before);
    EXPECT_EQ(root_orders(), orders);
    EXPECT_EQ(zuv_scene::children_of(world(), top), (std::vector<Entity>{middle}));
}

// ---- bounds and framing --------------------------------------------------------

TEST_F(Objects, SceneBoundsOfEachKindOfContent) {
    // Every case is placed at (1, 2, 3), so one expected center serves the whole table and a bound
    // built around the origin would fail.
    const auto with = [&](auto component, Vec3 scale = {1, 1, 1}) {
        const Entity e = plain_root("e", {1.0f, 2.0f, 3.0f}, scale);
        world().insert(e, component);
        return e;
    };
    zuv_gamesys::Model sphere;
    sphere.mesh = zuv_gamesys::BuiltinMesh::Sphere;
    zuv_gamesys::terrain::Terrain terrain;
    terrain.size = 10.0f;
    zuv_gamesys::post::PostVolume box_volume;
    zuv_gamesys::post::PostVolume sphere_volume;
    sphere_volume.shape = zuv_gamesys::post::VolumeShape::Sphere;
    zuv_gamesys::post::PostVolume global_volume;
    global_volume.shape = zuv_gamesys::post::VolumeShape::Global;
    const float root3 = std::sqrt(3.0f);
    struct Case {
        const char* rule;
        Entity entity;
        float half;  // of the cube around (1, 2, 3)
    };
    // Negative scales count by magnitude: for the cube scaled by (1, -3, 2) the largest is 3,
    // giving 0.87 x 3 = 2.61. The last two rows carry large scales and still expect 0.5, so scale
    // has no effect on them.
    const std::vector<Case> cases = {
        {"cube: 0.87 x the largest scale", with(zuv_gamesys::Model{}, {1, -3, 2}), 0.87f * 3},
        {"sphere: 0.71", with(sphere, {2, 2, 2}), 0.71f * 2},
        {"terrain: half its size", with(terrain, {2, 1, 1}), 10.0f},
        {"mirrored terrain", with(terrain, {-2, 1, 1}), 10.0f},
        {"sprite: half its scaled diagonal", with(sprite_of_size(3, 4)), 0.5f * 5.0f},
        {"box volume: half the scaled diagonal", with(box_volume, {2, 4, 4}), 3.0f},
        {"sphere volume: half the largest scale", with(sphere_volume, {2, 4, 1}), 2.0f},
        {"global volume", with(global_volume, {9, 9, 9}), 0.5f},
        {"anything else", plain_root("empty", {1.0f, 2.0f, 3.0f}, {5, 5, 5}), 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const Entity one[] = {c.entity};
        const std::optional<Bounds> bounds = state.scene_bounds(one);
        ASSERT_TRUE(bounds);
        expect_near(bounds->center, {1.0f, 2.0f, 3.0f});
        EXPECT_NEAR(bounds->radius, c.half * root3, 1e-4f);
    }

    // Several entities grow one box; entities without a world matrix are
    // skipped, and nothing at all gives none.
    const Entity far = plain_root("far", {11.0f, 2.0f, 3.0f});
    const Entity loose = world().spawn();
    const Entity two[] = {cases.back().entity, loose, far};
    const std::optional<Bounds> both = state.scene_bounds(two);
    ASSERT_TRUE(both);
    expect_near(both->center, {6.0f, 2.0f, 3.0f});
    // The two half-unit cubes span x from 0.5 to 11.5 and one unit in y and z. The joined box
    // measures 11 x 1 x 1, so the radius is half its diagonal, about 5.55.
    EXPECT_NEAR(both->radius, std::sqrt(11.0f * 11.0f + 1.0f + 1.0f) / 2.0f, 1e-4f);
    const Entity none[] = {loose};
    EXPECT_FALSE(state.scene_bounds(none));
    EXPECT_FALSE(state.scene_bounds({}));
}

TEST_F(Objects, FramingTheSceneJumpsAndSkipsTheGround) {
    // Only a ground plane: the camera stays where it was.
    state.spawn_object(ObjectKind::Plane);
    const EditorCamera untouched = state.camera;
    state.frame_scene();
    EXPECT_EQ(state.camera.target, untouched.target);
    EXPECT_EQ(state.camera.distance, untouched.distance);

    // One small sprite: framed as if its radius were 1.5.
    const Entity sprite = plain_root("s", {4.0f, 1.0f, -2.0f});
    world().insert(sprite, sprite_of_size(0.2f, 0.2f));
    // Starts a flight to a distant goal, so that the check for flying below proves a cancelled
    // flight and not one that never began.
    state.camera.fly_to({100.0f, 0.0f, 0.0f}, 50.0f, 50.0f);
    state.frame_scene();
    EXPECT_EQ(state.camera.flying, 0u);  // applied at once, the flight cancelled
    expect_near(state.camera.target, {4.0f, 1.0f, -2.0f});
    // The sprite's own radius is only about 0.24, so the minimum of 1.5 applies and the distance
    // is about 4.51. The plane is still in the scene, but the center stays on the sprite, so it
    // wasn't counted.
    EXPECT_FLOAT_EQ(state.camera.distance, 1.5f * kFramingDistancePerRadius);
    EXPECT_EQ(state.camera.height, untouched.height);

    // In 2D the height is 3 r and the distance stays.
    state.camera.mode_2d = true;
    state.camera.distance = 9.0f;
    state.frame_scene();
    // Follows from the same minimum radius: 3 x 1.5 = 4.5.
    EXPECT_FLOAT_EQ(state.camera.height, 4.5f);
    EXPECT_EQ(state.camera.distance, 9.0f);
}

TEST_F(Objects, FramingTheSelectionFlies) {
    // Nothing selected frames the whole scene, at once.
    const Entity big = state.spawn_object(ObjectKind::Cube);
    if (auto t = world().get_mut<Transform>(big)) t->scale = {4, 4, 4};
    zuv_scene::propagate_transforms(world());
    // Spawning selected the cube, so the selection has to be cleared to reach the case without
    // one.
    state.selection.reset();
    state.frame_selection();
    EXPECT_EQ(state.camera.flying, 0u);
    // The cube scaled by 4 has a half extent of 3.48 and a radius of about 6.03, which puts the
    // camera about 18.1 away.
    EXPECT_FLOAT_EQ(state.camera.distance, 0.87f * 4 * std::sqrt(3.0f) * kFramingDistancePerRadius);

    // The selection with its subtree, no filter: a child far off counts.
    const Entity parent = plain_root("p", {0.0f, 0.0f, 0.0f});
    const Entity child = state.spawn_object(ObjectKind::Plane, parent);
    if (auto t = world().get_mut<Transform>(child)) t->translation = {10.0f, 0.0f, 0.0f};
    // Bounds are read from world matrices, so the hand-written translation counts only after this
    // call.
    zuv_scene::propagate_transforms(world());
    state.selection = parent;
    const float distance = state.camera.distance;
    state.frame_selection();
    EXPECT_EQ(state.camera.flying, 1u);
    EXPECT_EQ(state.camera.distance, distance);  // the frame moves it, not the action
    // The parent's box is 0.5 around the origin, the 10 x 10 plane's 7.1
    // around (10, 0, 0).
    expect_near(state.camera.goal_target, {8.3f, 0.0f, 0.0f});
    // The joined box runs from -0.5 to 17.1 in x, hence the width of 17.6 and the center at 8.3,
    // and from -7.1 to 7.1 in y and z. The radius comes to about 13.35 and the distance to about
    // 40.1.
    const float radius = std::sqrt(17.6f * 17.6f + 2 * 14.2f * 14.2f) / 2.0f;
    EXPECT_NEAR(state.camera.goal_distance, radius * kFramingDistancePerRadius, 1e-3f);

    // A tiny selection is framed as radius 0.25; a new goal replaces the
    // running one.
    const Entity dot = plain_root("dot", {-5.0f, 0.0f, 0.0f});
    world().insert(dot, sprite_of_size(0.01f, 0.01f));
    state.selection = dot;
    state.frame_selection();
    EXPECT_EQ(state.camera.flying, 1u);
    expect_near(state.camera.goal_target, {-5.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(state.camera.goal_distance, 0.25f * kFramingDistancePerRadius);

    // A huge terrain: at most 1500 away.
    const Entity land = plain_root("land", {});
    zuv_gamesys::terrain::Terrain terrain;
    terrain.size = 100000.0f;
    world().insert(land, terrain);
    state.selection = land;
    state.frame_selection();
    // Without the limit the radius of about 86600 would ask for a distance of roughly 260000.
    EXPECT_EQ(state.camera.goal_distance, 1500.0f);

    // A selection that is gone has no bounds: the goal stays.
    world().despawn(dot);
    state.selection = dot;
    state.frame_selection();
    EXPECT_EQ(state.camera.goal_distance, 1500.0f);
}

// ---- placing models ------------------------------------------------------------

// A project folder of its own, removed afterwards.
class PlacedModels : public Objects {
  protected:
    PlacedModels() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zuv-objects-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer and
        // can't be given a constant string. The returned pointer refers to that buffer; the path
        // copies it before the string goes out of scope.
        folder = mkdtemp(pattern.data());
        auto created = zuv_resource::Project::create(folder, "Models");
        if (!created) ADD_FAILURE() << created.error().text();
        state.project = std::move(*created);
        // The world gets the resources of the same project the state has open, so code that loads
        // through the world finds the files the tests write.
        world().insert_resource(zuv_resource::Resources{state.project->resources});
    }
    // Runs after a failed assertion too, since that only returns from the test body. The base
    // class and its state are destroyed afterwards, so the folder is already gone by then.
    ~PlacedModels() override { std::filesystem::remove_all(folder); }

    void write(const std::string& path, std::string_view text) {
        // The path is relative to the project folder, and missing parent folders are created first
        // because opening the stream wouldn't create them.
        std::filesystem::create_directories((folder / path).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read straight away. Binary mode keeps the line ends as written.
        std::ofstream(folder / path, std::ios::binary) << text;
    }

    std::filesystem::path folder;
};

TEST_F(PlacedModels, RefusedWhilePlayingOrWithoutAProject) {
    state.playing = true;
    EXPECT_EQ(state.place_model("a.obj").error().text(), "Stop play mode before placing a model");
    state.playing = false;
    state.project.reset();
    EXPECT_EQ(state.place_model("a.obj").error().text(), "No project open");
    // Both refusals come before anything is spawned, so the world is still empty.
    EXPECT_EQ(world().entity_count(), 0u);
}

TEST_F(PlacedModels, AnImportedModelListsItsWarningsAndIsPlaced) {
    // Only the manifest is written, not the mesh it names, so placing relies on the manifest alone
    // for the bounds and the warnings.
    write("models/crate/crate.zmodel",
          R"({"materials": [{"color": [1, 1, 1, 1], "roughness": 0.5, "metallic": 0,
                             "emission": [0, 0, 0]}], "frames": [["frame-0-0.mesh"]],
              "clips": [], "bounds": [[-1, 0, -1], [1, 4, 1]],
              "warnings": ["texture wood.png not found", "2 faces dropped"]})");
    state.camera.target = {3.0f, 0.0f, 0.0f};
    auto placed_model = state.place_model("models/crate/crate.zmodel");
    // The error text is evaluated only when the assertion fails, so a successful result is never
    // asked for its error.
    ASSERT_TRUE(placed_model) << placed_model.error().text();

    std::vector<std::string> warnings;
    for (const auto& line : world().resource<zuv_core::Console>()->lines()) {
        EXPECT_EQ(line.level, zuv_core::ConsoleLevel::Warning);
        EXPECT_EQ(line.source, "models");
        warnings.push_back(line.text);
    }
    // The comparison covers the whole console, so an extra line or a changed order fails too.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"texture wood.png not found", "2 faces dropped"}));

    ASSERT_TRUE(state.selection);
    const Entity placed = *state.selection;
    EXPECT_EQ(name_of(placed), "crate");
    const auto model = world().get_cloned<zuv_gamesys::Model>(placed).value();
    EXPECT_EQ(model.mesh_asset, "models/crate/crate.zmodel");
    EXPECT_EQ(model.color, (zuv_base::Vec4{0.76f, 0.66f, 1.0f, 1.0f}));
    EXPECT_TRUE(model.texture.empty() && model.animation.empty() && model.fragment_shader.empty());

    // The camera flies to the manifest's bounds around the new object.
    EXPECT_EQ(state.camera.flying, 1u);
    // The manifest's box is centered at (0, 2, 0), and the object rests at (3, 0.5, 0); added
    // together they give this target. The half extents of 1, 2 and 1 give the radius, the square
    // root of 6, used for the distance below.
    expect_near(state.camera.goal_target, {3.0f, 2.5f, 0.0f});
    EXPECT_FLOAT_EQ(state.camera.goal_distance, std::sqrt(6.0f) * kFramingDistancePerRadius);
}

TEST_F(PlacedModels, ObjFilesAreCheckedFirst) {
    write("props/rock.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_TRUE(state.place_model("props/rock.obj"));
    EXPECT_EQ(name_of(*state.selection), "rock");
    EXPECT_EQ(world().get<zuv_gamesys::Model>(*state.selection)->mesh_asset, "props/rock.obj");

    // Counted after the good model has been placed, so the comparison at the end shows that none
    // of the three refused ones left an entity behind.
    const std::uint64_t count = world().entity_count();
    // A vertex with two coordinates where three are needed. The expected text names the full path
    // and the line inside the file, so the parser's message must reach the caller intact.
    write("props/bad.obj", "v 0 0\n");
    auto bad = state.place_model("props/bad.obj");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), "loading " + (folder / "props/bad.obj").string() +
                                      ": OBJ line 1: missing coordinate");
    // Neither this path nor the next names a file that the test has written, and one of them also
    // points out of the project folder. Both have to come back as errors.
    EXPECT_FALSE(state.place_model("../outside.obj"));
    EXPECT_FALSE(state.place_model("models/none.zmodel"));
    EXPECT_EQ(world().entity_count(), count);
}

}  // namespace
