// Object creation, hierarchy edits and camera framing. These actions edit
// the world directly; the undo history picks each change up on the next
// frame, so none of them records a step itself.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/matrix.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_core/console.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_core/terrain_queries.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/capture.hpp"
#include "zuv_gamesys/editor/terrain_edit.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_render_frame/picking.hpp"
#include "zuv_resource/model_asset.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {

namespace {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_ecs::World;
using zuv_gamesys::BuiltinMesh;
using zuv_scene::Transform;

constexpr zuv_base::Vec4 kShapeColor{0.76f, 0.66f, 1.0f, 1.0f};
constexpr zuv_base::Vec4 kGroundColor{0.25f, 0.22f, 0.33f, 1.0f};
constexpr zuv_base::Vec4 kClearColor{0.063f, 0.063f, 0.09f, 1.0f};
constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
// sin 22.5 degrees: half the editor camera's field of view. Framing puts a
// sphere of the content's radius inside that half angle with 15% to spare.
constexpr float kHalfFieldSine = 0.38268346f;
constexpr float kFramingMargin = 1.15f;

// Gives the roots RootOrder 0, 1, 2, ... in their current root order, so an
// order stays exact after creations and deletions.
void renumber_roots(World& world, std::span<const Entity> roots) {
    std::uint32_t order = 0;
    for (Entity root : roots) world.insert(root, zuv_scene::RootOrder{order++});
}

void renumber_roots(World& world) {
    renumber_roots(world, zuv_scene::roots(world));
}

// The file stem of a project path when it is usable as a name, else the
// fallback.
std::string name_from_path(std::string_view path, std::string_view fallback) {
    std::string stem = std::filesystem::path(path).stem().string();
    if (stem.empty() || !zuv_base::is_valid_utf8(stem)) return std::string(fallback);
    return stem;
}

void set_name(World& world, Entity entity, std::string name) {
    world.insert(entity, zuv_scene::Name{std::move(name)});
}

void set_translation(World& world, Entity entity, Vec3 translation) {
    if (auto transform = world.get_mut<Transform>(entity)) transform->translation = translation;
}

// A fresh terrain's heights differ from one creation to the next: the seed
// is the nanoseconds within the current second of the wall clock.
std::uint32_t terrain_seed() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) return 1;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return static_cast<std::uint32_t>(nanoseconds % 1'000'000'000);
}

zuv_gamesys::audio::AudioSource new_audio_source(std::string_view clip, bool spatial) {
    return {.clip = std::string(clip),
            .volume = 1.0f,
            .pitch = 1.0f,
            .looping = false,
            .play_on_start = true,
            .spatial = spatial,
            .min_distance = 1.0f,
            .max_distance = 20.0f,
            .rolloff = zuv_gamesys::audio::Rolloff::Inverse};
}

// The menus say "Empty"; the object itself is called "Entity".
std::string_view kind_name(ObjectKind kind) {
    return kind == ObjectKind::Empty ? "Entity" : object_kind_name(kind);
}

// Gives a new object its kind's components. `eye` and `look` are where a new
// Camera stands and what it faces.
void add_kind_components(World& world, Entity entity, ObjectKind kind, Vec3 eye, Vec3 look) {
    if (auto shape = shape_of(kind)) {
        zuv_gamesys::Model model;
        model.mesh = *shape;
        model.color = kShapeColor;
        if (*shape == BuiltinMesh::Plane) {
            // A ground plane: wide, at floor level and darker than objects.
            model.color = kGroundColor;
            if (auto transform = world.get_mut<Transform>(entity)) {
                transform->scale = {10.0f, 1.0f, 10.0f};
                transform->translation.y = 0.0f;
            }
        }
        world.insert(entity, std::move(model));
        return;
    }
    switch (kind) {
        case ObjectKind::Sprite:
            world.insert(entity, zuv_gamesys::Sprite{});
            break;
        case ObjectKind::Camera: {
            const Transform at{.translation = eye};
            world.insert(entity, at.look_at(look, kUp));
            zuv_gamesys::Camera camera;
            camera.projection.value =
                zuv_gamesys::PerspectiveProjection{.fov_y = 50.0f, .near = 0.05f, .far = 500.0f};
            camera.clear_color = kClearColor;
            world.insert(entity, camera);
            break;
        }
        case ObjectKind::Camera2D: {
            world.insert(entity, Transform{.translation = {0.0f, 0.0f, 10.0f}});
            zuv_gamesys::Camera camera;
            camera.clear_color = kClearColor;
            camera.projection.value = zuv_gamesys::OrthographicProjection{
                .height = 10.0f, .near = -100.0f, .far = 100.0f};
            world.insert(entity, camera);
            break;
        }
        case ObjectKind::Light:
            // Tilted down and to the side, so a new light shades a cube's
            // faces differently.
            world.insert(entity, Transform{.translation = {0.0f, 4.0f, 0.0f},
                                           .rotation = zuv_scene::rotation_from_degrees(
                                               -50.0f, 35.0f, 0.0f)});
            world.insert(entity, zuv_gamesys::Light{});
            break;
        case ObjectKind::Terrain: {
            zuv_gamesys::terrain::Terrain terrain;
            zuv_gamesys::terrain::generate_heights(terrain, terrain_seed(), 6.0f, 0.5f, 0.0f, 0.0f);
            world.insert(entity, std::move(terrain));
            set_translation(world, entity, {});
            break;
        }
        case ObjectKind::Sound:
            world.insert(entity, new_audio_source("", true));
            break;
        default:
            break;
    }
}

// The first of the rows of the bounds table that applies to an entity
// without known model bounds: the radius of its box around its position.
float contribution_radius(const World& world, Entity entity, float sx, float sy, float sz) {
    const float largest = std::max({std::fabs(sx), std::fabs(sy), std::fabs(sz)});
    if (auto terrain = world.get<zuv_gamesys::terrain::Terrain>(entity))
        return 0.5f * terrain->size * sx;
    if (auto model = world.get<zuv_gamesys::Model>(entity)) {
        // Each built-in shape's bounding sphere at unit scale.
        static constexpr float kShapeRadius[] = {0.87f, 0.71f, 0.71f, 0.71f, 0.71f, 0.65f, 0.87f};
        return largest * kShapeRadius[static_cast<std::size_t>(model->mesh)];
    }
    if (auto sprite = world.get<zuv_gamesys::Sprite>(entity)) {
        const float w = sx * sprite->size.x;
        const float h = sy * sprite->size.y;
        return 0.5f * std::sqrt(w * w + h * h);
    }
    if (auto volume = world.get<zuv_gamesys::post::PostVolume>(entity)) {
        switch (volume->shape) {
            case zuv_gamesys::post::VolumeShape::Sphere:
                return 0.5f * largest;
            case zuv_gamesys::post::VolumeShape::Box:
                return std::sqrt((sx / 2) * (sx / 2) + (sy / 2) * (sy / 2) + (sz / 2) * (sz / 2));
            case zuv_gamesys::post::VolumeShape::Global:
                return 0.5f;
        }
    }
    return 0.5f;
}

// Per axis |X|·hx + |Y|·hy + |Z|·hz: the half extents of a model-space box
// after the world matrix.
Vec3 turned_half_extents(const Mat4& m, Vec3 h) {
    const Vec3 x = zuv_base::column3(m, 0);
    const Vec3 y = zuv_base::column3(m, 1);
    const Vec3 z = zuv_base::column3(m, 2);
    return {std::fabs(x.x) * h.x + std::fabs(y.x) * h.y + std::fabs(z.x) * h.z,
            std::fabs(x.y) * h.x + std::fabs(y.y) * h.y + std::fabs(z.y) * h.z,
            std::fabs(x.z) * h.x + std::fabs(y.z) * h.y + std::fabs(z.z) * h.z};
}

struct BoxGrowth {
    Vec3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::max()};
    Vec3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
             -std::numeric_limits<float>::max()};
    bool grown = false;

    // Takes in the box between the two corners, in whichever order they come
    // (a mirrored terrain's radius is negative).
    void add(Vec3 a, Vec3 b) {
        min = {std::min({min.x, a.x, b.x}), std::min({min.y, a.y, b.y}),
               std::min({min.z, a.z, b.z})};
        max = {std::max({max.x, a.x, b.x}), std::max({max.y, a.y, b.y}),
               std::max({max.z, a.z, b.z})};
        grown = true;
    }
};

// The orbit distance and the 2D height that show a sphere of radius r; the
// one that does not apply to the current mode stays as it is.
struct FramingGoal {
    float distance = 0.0f;
    float height = 0.0f;
};

FramingGoal framing_goal(const EditorCamera& camera, float r) {
    FramingGoal goal{camera.distance, camera.height};
    if (camera.mode_2d) {
        goal.height = 3.0f * r;
    } else {
        goal.distance = r / kHalfFieldSine * kFramingMargin;
    }
    goal.distance = std::clamp(goal.distance, 0.3f, 1500.0f);
    goal.height = std::clamp(goal.height, 0.5f, 2000.0f);
    return goal;
}

}  // namespace

// ---- objects -------------------------------------------------------------

Entity EditorState::spawn_object(ObjectKind kind, std::optional<Entity> parent) {
    World& world = app.world;
    // New objects appear where the camera looks, on whole units, resting on
    // the ground in 3D and on the picture plane in 2D.
    const Vec3 focus = camera.target;
    Vec3 place{};
    if (!parent) {
        place = camera.mode_2d ? Vec3{std::round(focus.x), std::round(focus.y), 0.0f}
                               : Vec3{std::round(focus.x), 0.5f, std::round(focus.z)};
    }
    const Vec3 look = camera.mode_2d ? Vec3{focus.x, focus.y, 0.0f} : focus;

    const Entity entity =
        zuv_scene::spawn_named(world, kind_name(kind), Transform{.translation = place});
    add_kind_components(world, entity, kind, camera.eye(), look);

    if (parent && world.is_alive(*parent)) {
        set_translation(world, entity, {});
        zuv_scene::set_parent(world, entity, *parent);
    } else {
        // Last among the roots whatever orders they hold, then exact again.
        const auto count = static_cast<std::uint32_t>(zuv_scene::roots(world).size());
        world.insert(entity, zuv_scene::RootOrder{count + 1000});
        renumber_roots(world);
    }
    zuv_scene::propagate_transforms(world);
    selection = entity;
    return entity;
}

Entity EditorState::add_sound_object(std::string_view path,
                                     std::optional<zuv_base::Vec3> position) {
    const Entity entity = spawn_object(ObjectKind::Sound);
    World& world = app.world;
    set_name(world, entity, name_from_path(path, "Sound"));
    if (auto source = world.get_mut<zuv_gamesys::audio::AudioSource>(entity))
        source->clip = std::string(path);
    if (position) {
        set_translation(world, entity, *position);
        zuv_scene::propagate_transforms(world);
    }
    selection = entity;
    return entity;
}

Entity EditorState::add_sprite_object(std::string_view path,
                                      std::optional<zuv_base::Vec3> position) {
    const Entity entity = spawn_object(ObjectKind::Empty);
    World& world = app.world;
    set_name(world, entity, name_from_path(path, "Sprite"));
    world.insert(entity, zuv_gamesys::Sprite{.texture = std::string(path)});
    if (position) {
        set_translation(world, entity, *position);
        zuv_scene::propagate_transforms(world);
    }
    selection = entity;
    return entity;
}

zuv_base::Result<void> EditorState::place_model(std::string_view path) {
    if (playing) return zuv_base::fail("Stop play mode before placing a model");
    if (!project) return zuv_base::fail("No project open");
    // The model is loaded only to refuse a broken file before an object
    // points at it; the renderer loads it again for drawing.
    if (zuv_render::is_model_asset_path(path)) {
        auto asset = zuv_resource::ModelAsset::read(project->resources, path);
        if (!asset) return std::unexpected(std::move(asset.error()));
        if (!asset->warnings.empty()) {
            auto console = console_mut();
            for (const std::string& warning : asset->warnings)
                console->push(zuv_core::ConsoleLevel::Warning, "models", warning);
        }
    } else {
        auto file = project->resources.resolve_path(path);
        if (!file) return std::unexpected(std::move(file.error()));
        auto mesh = zuv_resource::load_obj_model_file(*file);
        if (!mesh) return std::unexpected(std::move(mesh.error()));
    }
    const Entity entity = spawn_object(ObjectKind::Empty);
    World& world = app.world;
    set_name(world, entity, name_from_path(path, "Model"));
    zuv_gamesys::Model model;
    model.mesh_asset = std::string(path);
    model.color = kShapeColor;
    world.insert(entity, std::move(model));
    frame_selection();
    return {};
}

void EditorState::assign_sound(Entity entity, std::string_view path) {
    World& world = app.world;
    if (!world.is_alive(entity)) return;
    if (auto source = world.get_mut<zuv_gamesys::audio::AudioSource>(entity)) {
        source->clip = std::string(path);
    } else {
        // A camera hears the game from where it stands: its own sound is
        // not placed in space.
        const bool spatial = !world.has<zuv_gamesys::Camera>(entity);
        world.insert(entity, new_audio_source(path, spatial));
    }
    selection = entity;
    set_status(fmt::format("{} now plays {}", entity_name(entity), path));
}

void EditorState::apply_texture_to_selection(std::string_view path) {
    World& world = app.world;
    if (!selection || !world.is_alive(*selection)) {
        set_status("Select a sprite or model first.");
        return;
    }
    if (auto sprite = world.get_mut<zuv_gamesys::Sprite>(*selection)) {
        sprite->texture = std::string(path);
    } else if (auto model = world.get_mut<zuv_gamesys::Model>(*selection)) {
        model->texture = std::string(path);
    } else {
        set_status("The selected object has no Sprite or Model to put a texture on");
        return;
    }
    set_status(fmt::format("Texture set to {}", path));
}

void EditorState::delete_entity(Entity entity) {
    World& world = app.world;
    zuv_scene::despawn_recursive(world, entity);
    if (selection && !world.is_alive(*selection)) selection.reset();
    renumber_roots(world);
}

void EditorState::duplicate_entity(Entity entity) {
    World& world = app.world;
    if (!world.is_alive(entity)) return;
    auto copy = zuv_gamesys::duplicate_entity(world, entity);
    if (!copy) {
        report_error(copy.error());
        return;
    }
    if (auto name = world.get_mut<zuv_scene::Name>(*copy)) name->value += " copy";
    selection = *copy;
    renumber_roots(world);
}

void EditorState::move_entity(Entity entity, std::optional<Entity> new_parent, std::size_t index) {
    World& world = app.world;
    if (!world.is_alive(entity)) return;
    if (new_parent && !world.is_alive(*new_parent)) return;
    // The object keeps its place in the world: its world matrix is taken
    // before the move and written back under the new parent.
    zuv_scene::propagate_transforms(world);
    std::optional<Mat4> world_matrix;
    if (auto global = world.get<zuv_scene::GlobalTransform>(entity)) world_matrix = global->matrix;

    if (new_parent) {
        if (!zuv_scene::set_parent(world, entity, *new_parent, index)) return;
        world.remove<zuv_scene::RootOrder>(entity);
    } else {
        zuv_scene::detach_from_parent(world, entity);
        std::vector<Entity> roots = zuv_scene::roots(world);
        std::erase(roots, entity);
        roots.insert(roots.begin() + static_cast<std::ptrdiff_t>(std::min(index, roots.size())),
                     entity);
        renumber_roots(world, roots);
    }

    zuv_scene::propagate_transforms(world);
    if (world_matrix) {
        zuv_scene::set_world_transform(world, entity, *world_matrix);
        zuv_scene::propagate_transforms(world);
    }
}

// ---- camera framing --------------------------------------------------------

std::optional<Bounds> EditorState::scene_bounds(std::span<const Entity> entities) const {
    const World& world = app.world;
    BoxGrowth box;
    for (Entity entity : entities) {
        std::optional<Mat4> found;
        if (auto global = world.get<zuv_scene::GlobalTransform>(entity)) found = global->matrix;
        if (!found) continue;
        const Mat4& m = *found;
        const Vec3 p = zuv_base::column3(m, 3);
        const float mirror = zuv_base::determinant3(m) < 0.0f ? -1.0f : 1.0f;
        const float sx = zuv_base::length(zuv_base::column3(m, 0)) * mirror;
        const float sy = zuv_base::length(zuv_base::column3(m, 1));
        const float sz = zuv_base::length(zuv_base::column3(m, 2));

        std::optional<zuv_render::Aabb> asset_box;
        if (auto model = world.get<zuv_gamesys::Model>(entity))
            asset_box = zuv_render::model_bounds(world, model->mesh_asset);
        if (asset_box) {
            const Vec3 centre =
                zuv_base::transform_point(m, (asset_box->min + asset_box->max) / 2.0f);
            const Vec3 half = turned_half_extents(m, (asset_box->max - asset_box->min) / 2.0f);
            box.add(centre - half, centre + half);
            continue;
        }
        const float r = contribution_radius(world, entity, sx, sy, sz);
        box.add(p - Vec3{r, r, r}, p + Vec3{r, r, r});
    }
    if (!box.grown) return std::nullopt;
    return Bounds{.center = (box.min + box.max) / 2.0f,
                  .radius = zuv_base::length(box.max - box.min) / 2.0f};
}

void EditorState::frame_scene() {
    // Ground planes would make every scene look as large as its floor.
    const std::vector<Entity> shown =
        framing_candidates(app.world, entities_in_hierarchy_order(app.world));
    const std::optional<Bounds> bounds = scene_bounds(shown);
    if (!bounds) return;
    const FramingGoal goal = framing_goal(camera, std::max(bounds->radius, 1.5f));
    camera.jump_to(bounds->center, goal.distance, goal.height);
}

void EditorState::frame_selection() {
    if (!selection) {
        frame_scene();
        return;
    }
    const std::vector<Entity> subtree = zuv_scene::collect_subtree(app.world, *selection);
    const std::optional<Bounds> bounds = scene_bounds(subtree);
    if (!bounds) return;
    const FramingGoal goal = framing_goal(camera, std::max(bounds->radius, 0.25f));
    camera.fly_to(bounds->center, goal.distance, goal.height);
}

}  // namespace zuv_editor
