// INSTANTIATE and INVOKE: new objects from shapes, model files, Fabs
// (scene documents in "fabs/") or copies of existing objects, built through
// the scene spawner and the copier so they carry what a loaded scene gives.

#include <algorithm>

#include <fmt/format.h>

#include "zuv_gamesys/capture.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/conversions.hpp"
#include "zuv_script/dispatch.hpp"

namespace zuv_script {

namespace gs = zuv_gamesys;
using zuv_x::Kind;

namespace {

// What a spawn made: the object it returns first, then everything else
// the same spawn brought (a Fab may hold several roots).
using Made = std::expected<std::vector<Entity>, std::string>;

bool ends_with(std::string_view s, std::string_view suffix) {
    // The size test has to come first: with a shorter s the subtraction would wrap round and
    // substr would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Turns the spawner's error into text. Success may still mean an empty list, so callers check for
// that before taking the first object.
Made spawn_scene(World& world, const gs::SceneFile& scene) {
    auto spawned = gs::scene_file::spawn(world, scene);
    if (!spawned) return std::unexpected(spawned.error().text());
    return std::move(*spawned);
}

// Wraps the model in a scene of one record held in memory, so a shape or model file goes through
// the same spawner as a Fab.
Made spawn_model_object(World& world, std::string_view name, gs::Model model) {
    gs::SceneFile scene;
    gs::scene_file::EntityData record;
    record.id = 0;
    record.name = std::string(name);
    record.model = std::move(model);
    scene.entities.push_back(std::move(record));
    auto made = spawn_scene(world, scene);
    if (made && made->empty()) return std::unexpected(std::string("nothing was spawned"));
    return made;
}

// Each failure past the resources check carries the path in its message, as the script may have
// given only a bare Fab name.
Made spawn_fab(World& world, const std::optional<zuv_resource::ProjectResources>& resources,
               std::string_view path) {
    if (!resources) return std::unexpected(std::string("no project files to load Fabs from"));
    auto text = resources->read_text(path);
    if (!text) return std::unexpected(fmt::format("{}: {}", path, text.error().text()));
    auto scene = gs::SceneFile::parse(*text);
    if (!scene) return std::unexpected(fmt::format("{}: {}", path, scene.error().text()));
    auto made = spawn_scene(world, *scene);
    if (!made) return std::unexpected(fmt::format("{}: {}", path, made.error()));
    // An empty Fab is an error here because HostContext::spawn takes the first object without
    // looking.
    if (made->empty()) return std::unexpected(fmt::format("{} is empty", path));
    return made;
}

bool fab_exists(std::string_view name,
                const std::optional<zuv_resource::ProjectResources>& resources) {
    // Reads the text but doesn't parse it. A malformed Fab therefore counts as existing, and its
    // parse error comes from spawn_fab instead of the "nothing called" message.
    return resources && resources->read_text(fmt::format("fabs/{}.zfab", name)).has_value();
}

Made copy_object(World& world, Entity original) {
    auto copy = gs::duplicate_entity(world, original);
    if (!copy) return std::unexpected(copy.error().text());
    return std::vector<Entity>{*copy};
}

// Text is tried in a fixed order: shape name, .zfab path, .zmodel path, object in the scene, Fab
// name. The first match wins, so "Sphere" makes the shape even if an object has that name; passing
// the object itself instead of its name still copies it.
Made make_object(HostContext& ctx, const XValue& what) {
    World& world = ctx.world;
    if (what.kind() == Kind::String) {
        const std::string_view text = what.as_text();
        if (auto mesh = shape_from_name(text)) {
            gs::Model model;
            model.mesh = *mesh;
            return spawn_model_object(world, shape_name(*mesh), std::move(model));
        }
        if (ends_with(text, ".zfab")) return spawn_fab(world, ctx.resources, text);
        if (text.size() >= 7 && ends_with(text, ".zmodel")) {
            gs::Model model;
            model.mesh_asset = std::string(text);
            std::string_view stem = file_stem(text);
            // The object is named after the file's stem, or after the whole path when the stem is
            // empty.
            return spawn_model_object(world, stem.empty() ? text : stem, std::move(model));
        }
        // Comes before the Fab lookup, so once an object called "Crate" is in the scene, "Crate"
        // copies that object and no longer loads fabs/Crate.zfab.
        if (auto original = zuv_scene::find_by_name(world, text))
            return copy_object(world, *original);
        if (fab_exists(text, ctx.resources))
            return spawn_fab(world, ctx.resources, fmt::format("fabs/{}.zfab", text));
        std::string shapes;
        // Built from kShapeNames, so the message follows that table.
        for (std::string_view s : kShapeNames) {
            if (!shapes.empty()) shapes += ", ";
            shapes += s;
        }
        return std::unexpected(
            fmt::format("nothing called \"{}\": use a shape ({}), a .zmodel or .zfab file, or the "
                        "name of an object or Fab",
                        text, shapes));
    }
    // Values other than text end up here, and must resolve to an existing object.
    if (auto original = read_entity_arg(world, what)) return copy_object(world, *original);
    return std::unexpected(
        fmt::format("expected a shape name, a .zmodel path, or an object (name or id), got {}",
                    what.type_name()));
}

// Sets the new object's place and hierarchy; an error leaves it for the
// caller to remove.
std::expected<void, std::string> place(World& world, Entity object, std::optional<Entity> parent,
                                       std::span<const XValue> args) {
    // Held only while the optional arguments are applied. They follow the source in args[0], and
    // one left out keeps what the object was made with, so a copy keeps its original's value. A
    // bad later argument can return after earlier ones have taken effect.
    auto transform = world.get_mut<zuv_scene::Transform>(object);
    if (!transform) return std::unexpected(std::string("the new object has no transform"));
    if (args.size() >= 2) {
        if (args[1].kind() != Kind::Vector)
            return std::unexpected(std::string("position must be a VECTOR"));
        const auto& p = args[1].as_vector();
        transform->translation = {static_cast<float>(p.x), static_cast<float>(p.y),
                                  static_cast<float>(p.z)};
    }
    if (args.size() >= 3) {
        // Passes a span holding only the third argument, so the scale after it isn't read as part
        // of the rotation.
        auto degrees = read_vector_args(args.subspan(2, 1));
        if (!degrees) return std::unexpected(std::string("rotation must be a VECTOR (degrees)"));
        transform->rotation = zuv_scene::rotation_from_degrees(*degrees);
    }
    if (args.size() >= 4) {
        const XValue& s = args[3];
        // One number scales all three axes: 2 gives {2, 2, 2}.
        if (s.is_number()) {
            const float n = static_cast<float>(s.number_value());
            transform->scale = {n, n, n};
        } else if (s.kind() == Kind::Vector) {
            const auto& v = s.as_vector();
            transform->scale = {static_cast<float>(v.x), static_cast<float>(v.y),
                                static_cast<float>(v.z)};
        } else {
            return std::unexpected(std::string("scale must be a number or a VECTOR"));
        }
    }
    transform = {};  // release the storage before the hierarchy changes

    if (parent) {
        if (!zuv_scene::set_parent(world, object, *parent, zuv_scene::kAtEnd))
            return std::unexpected(std::string("an object can't be placed inside its own copy"));
        // RootOrder ranks objects at the top of the hierarchy, which this one has just left.
        world.remove<zuv_scene::RootOrder>(object);
    } else if (world.has<zuv_scene::Parent>(object)) {
        // With no parent asked for, an object that came with one, as a copy may, is moved to the
        // top level and placed after the existing roots.
        zuv_scene::detach_from_parent(world, object);
        std::optional<std::uint32_t> highest;
        for (Entity root : zuv_scene::roots(world)) {
            // The object is itself a root by now, and an order it already carries must not raise
            // the maximum.
            if (root == object) continue;
            if (auto order = world.get<zuv_scene::RootOrder>(root))
                highest = std::max(highest.value_or(0), order->value);
        }
        // Roots ordered 0, 1 and 4 give 5. The optional keeps "no ordered root", which gives 0,
        // apart from a highest order of 0, which gives 1.
        world.insert(object, zuv_scene::RootOrder{highest ? *highest + 1 : 0});
    }
    return {};
}

}  // namespace

HostResult HostContext::spawn(std::span<const XValue> args, bool invoke) {
    if (args.empty()) return host_error("(\"Sphere\"[, position[, rotation[, scale]]])");
    if (args.size() > 4) return host_error("expects at most (what, position, rotation, scale)");
    std::optional<Entity> parent;
    // Only an invoke puts the object under the calling entity; if that entity is no longer alive,
    // the object is placed without a parent, as in a plain spawn.
    if (invoke && world.is_alive(entity)) parent = entity;

    auto made = make_object(*this, args[0]);
    if (!made) return host_error(std::move(made.error()));
    // front() needs a non-empty list: the model and Fab paths refuse an empty one, and a copy is
    // always one entity.
    const Entity object = made->front();
    // The arguments and the parent apply to the first object only; other roots of a Fab stay where
    // their scene put them.
    if (auto placed = place(world, object, parent, args); !placed) {
        // A half-made object would linger in the scene unseen by the script
        // that asked for it: take back everything this spawn brought.
        for (Entity e : *made) zuv_scene::despawn_recursive(world, e);
        return host_error(std::move(placed.error()));
    }
    // Runs last, when both the local transform and the parent are final.
    zuv_scene::propagate_transforms(world);
    return entity_value(object);
}

}  // namespace zuv_script
