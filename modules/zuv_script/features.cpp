// The feature built-ins of X: BeActive, IsActive, GetFeature, HasFeature,
// AddFeature and RemoveFeature.

#include "zuv_script/features.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_script/conversions.hpp"
#include "zuv_script/dispatch.hpp"
#include "zuv_script/loading.hpp"
#include "zuv_x/records.hpp"

namespace zuv_script {

using zuv_gamesys::equals_ascii_case_insensitive;
using zuv_x::Kind;
namespace gs = zuv_gamesys;

namespace {

// The length test comes first because `substr` throws when its start lies past the end, which the
// unsigned subtraction would cause for a short `s`. The match is case-sensitive, and a text equal
// to the suffix counts.
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// True when `remove` handed a component back, so RemoveFeature can tell a script whether there was
// something to remove.
template <typename C>
bool remove_component(World& world, Entity e) {
    return world.remove<C>(e).has_value();
}

// Stop requests for the objects' sounds, when audio is there to hear them.
void stop_sounds(World& world, std::span<const Entity> entities) {
    if (auto audio = world.get_resource_mut<gs::SoundCommands>()) {
        // Built in place: a temporary command moved into the list makes g++
        // warn about the variant's unused text member.
        for (Entity e : entities)
            audio->commands.emplace_back().value.emplace<gs::SoundCommand::Stop>(e);
    }
}

// A script feature of the object: a running record that answers to the
// name, or a Script component that does.
bool has_script_named(HostContext& ctx, Entity object, std::string_view name) {
    // The running record is asked first because it also answers to its display name. The component
    // covers a script with no record in the table, or a context with no table.
    if (ctx.scripts && find_matching_record(*ctx.scripts, object, name)) return true;
    return script_component_matches(ctx.world, object, name);
}

}  // namespace

// Compares exactly, case included, so text written by a script has to go through
// `canonical_feature_name` first.
bool is_engine_feature(std::string_view name) {
    return std::find(kEngineFeatures.begin(), kEngineFeatures.end(), name) != kEngineFeatures.end();
}

// Turns an engine feature's name in any ASCII case into the spelling of `kEngineFeatures`. Other
// names, script paths among them, come back unchanged, so the result can be used without knowing
// which kind it was.
std::string canonical_feature_name(std::string_view name) {
    // Names of 16 or more characters skip the search. A feature name that long added to
    // `kEngineFeatures` would be recognised only in its exact spelling unless this bound grows
    // too.
    if (name.size() < 16) {
        for (std::string_view f : kEngineFeatures)
            if (equals_ascii_case_insensitive(name, f)) return std::string(f);
    }
    return std::string(name);
}

// Expects the canonical spelling. A new engine feature needs a branch here, in `add_feature` and
// in the RemoveFeature chain; without them HasFeature and RemoveFeature answer FALSE and
// AddFeature ends in the unknown-feature error.
bool has_feature_component(const World& world, Entity e, std::string_view f) {
    // Answered without looking at the world, so this is true even for an object that is gone.
    if (f == "Transform" || f == "Entity") return true;
    if (f == "Model") return world.has<gs::Model>(e);
    if (f == "Sprite") return world.has<gs::Sprite>(e);
    // Physics means the RigidBody alone. The Collider is a feature of its own, so removing Physics
    // leaves it in place.
    if (f == "Physics") return world.has<gs::physics::RigidBody>(e);
    if (f == "Collider") return world.has<gs::physics::Collider>(e);
    if (f == "Audio") return world.has<gs::audio::AudioSource>(e);
    if (f == "Path") return world.has<gs::physics::PathFollow>(e);
    if (f == "Light") return world.has<gs::Light>(e);
    if (f == "Camera") return world.has<gs::Camera>(e);
    if (f == "Terrain") return world.has<gs::terrain::Terrain>(e);
    if (f == "Diagram") return world.has<gs::bridge::Diagram>(e);
    if (f == "Particles") return world.has<gs::particles::ParticleEmitter>(e);
    return false;
}

// Goes by the component alone and therefore works before the script has a record. A Script with an
// empty path counts as no script.
bool script_component_matches(const World& world, Entity e, std::string_view name) {
    auto script = world.get<gs::Script>(e);
    if (!script || script->path.empty()) return false;
    return equals_ascii_case_insensitive(name, "script") ||
           equals_ascii_case_insensitive(name, file_stem(script->path)) ||
           equals_ascii_case_insensitive(name, script->path);
}

// Accepts the same names as `script_component_matches` plus the record's display name, which can
// be had only from a loaded record.
bool script_matches_name(const ScriptRecord& record, std::string_view name) {
    return equals_ascii_case_insensitive(name, "script") ||
           equals_ascii_case_insensitive(name, record.display_name()) ||
           equals_ascii_case_insensitive(name, file_stem(record.path)) ||
           equals_ascii_case_insensitive(name, record.path);
}

// The table holds one record per object, so the name merely confirms or rejects that record. The
// pointer refers into the table; don't keep it across a change to the table.
ScriptRecord* find_matching_record(ScriptTable& table, Entity e, std::string_view name) {
    auto it = table.find(e);
    if (it == table.end() || !script_matches_name(it->second, name)) return nullptr;
    return &it->second;
}

// Words the failure for a caller that could not use the script. `is_self` is tested first, since
// the running script also has a matching component and would otherwise be reported as busy.
std::string script_feature_error(const World& world, Entity e, std::string_view name,
                                 bool is_self) {
    if (is_self)
        return "this is the script that's running; use its fields and methods directly instead of "
               "through GetFeature";
    const std::string who = entity_display_name(world, e);
    if (script_component_matches(world, e, name))
        return fmt::format(
            "{}'s {} script is busy (it's the one calling you) or hasn't started yet", who, name);
    return fmt::format("{} has no {} script", who, name);
}

// `instance` must hold an instance, as `as_instance()` is dereferenced unchecked. When no symbol
// exists for the text, the method lookup is skipped and the plain missing-field message results.
std::string missing_field_error(const XValue& instance, std::string_view field) {
    const zuv_x::XClass* cls = instance.as_instance()->cls;
    if (auto sym = zuv_x::Symbol::find(field); sym && cls->find_method(*sym))
        return fmt::format("`{0}` is a method; call it with {0}(...)", field);
    return fmt::format("`{}` has no field `{}`", cls->name().text(), field);
}

// Takes an object as a name, a feature value or an id. Text is treated as an object name even if
// it consists of digits.
std::expected<Entity, std::string> resolve_object_arg(const World& world, const XValue& value) {
    if (value.kind() == Kind::String) {
        if (auto e = zuv_scene::find_by_name(world, value.as_text())) return *e;
        return std::unexpected(fmt::format("no object named \"{}\"", value.as_text()));
    }
    if (value.kind() == Kind::Feature) {
        // The feature value carries a packed id, and a script may keep it after the object is
        // destroyed, hence the check. For example, 4294967301 unpacks to index 5, generation 1.
        const Entity e = entity_from_id(value.as_feature()->entity);
        if (world.is_alive(e)) return e;
        return std::unexpected(std::string(kObjectGone));
    }
    return read_entity_arg(world, value);
}

// Tries the shape named by `text`, then the mesh of the object's Model, then a cube. Text that
// names no shape is no error, which lets Physics pass its body kind through here.
gs::BuiltinMesh fitted_mesh(const World& world, Entity e, std::optional<std::string_view> text) {
    if (text) {
        if (auto mesh = shape_from_name(*text)) return *mesh;
    }
    // Returns a copy of the mesh, so the borrow of the Model storage ends with this function and
    // the caller may insert a Model right afterwards.
    if (auto model = world.get<gs::Model>(e)) return model->mesh;
    return gs::BuiltinMesh::Cube;
}

// Depends on the mesh alone: the object's scale plays no part. The switch has no default, so a
// mesh added to the enum without a case keeps the shape a fresh Collider starts with.
gs::physics::Collider fitted_collider(gs::BuiltinMesh mesh) {
    using Shape = gs::physics::ColliderShape;
    gs::physics::Collider c;
    switch (mesh) {
        case gs::BuiltinMesh::Cube:
        case gs::BuiltinMesh::Pyramid:
            c.shape = Shape::Box{{1.0f, 1.0f, 1.0f}};
            break;
        case gs::BuiltinMesh::Sphere:
            c.shape = Shape::Sphere{0.5f};
            break;
        case gs::BuiltinMesh::Plane:
            // Plane and Quad get a thickness of 0.02 instead of zero, the Plane along Y and the
            // Quad along Z.
            c.shape = Shape::Box{{1.0f, 0.02f, 1.0f}};
            break;
        case gs::BuiltinMesh::Quad:
            c.shape = Shape::Box{{1.0f, 1.0f, 0.02f}};
            break;
        case gs::BuiltinMesh::Cylinder:
            c.shape = Shape::Cylinder{1.0f, 0.5f};
            break;
        case gs::BuiltinMesh::Torus:
            c.shape = Shape::Cylinder{0.3f, 0.5f};
            break;
    }
    c.offset = {0.0f, 0.0f, 0.0f};
    c.trigger = false;
    c.friction = 0.6f;
    c.restitution = 0.1f;
    c.layer = 0;
    return c;
}

// Engine features are chosen by `canonical`; diagram and script files by `name` as written. Apart
// from the Collider that Physics needs, nothing checks whether the feature is already there, so
// adding it again inserts fresh settings.
HostResult add_feature(HostContext& ctx, Entity object, std::string_view name,
                       std::string_view canonical, const XValue* extra) {
    World& world = ctx.world;
    // `resolve_object_arg` vouches only for objects passed as arguments; this covers the script's
    // own object as well, before anything is inserted.
    if (!world.is_alive(object)) return host_error(std::string(kObjectGone));
    std::optional<std::string_view> text;
    // An extra argument that isn't a STRING is ignored, not refused: AddFeature("Light", 5) acts
    // like AddFeature("Light").
    if (extra && extra->kind() == Kind::String) text = extra->as_text();
    // `text` only views the argument's characters, while the components store a string of their
    // own. Without text it is empty, which leaves the clip, texture or diagram path empty.
    const std::string owned_text = text ? std::string(*text) : std::string();
    const auto handle = [&] { return make_feature_value(canonical, object); };

    if (canonical == "Transform" || canonical == "Entity") return handle();
    if (canonical == "Path") {
        world.insert(object, gs::physics::PathFollow{});
        return handle();
    }
    if (canonical == "Model") {
        gs::Model model;
        // A model file goes into `mesh_asset`; other text is tried as a built-in shape. With
        // neither, `fitted_mesh` reads the current Model, so adding Model again keeps its built-in
        // mesh.
        if (text && text->size() > 6 && ends_with(*text, ".zmodel")) {
            model.mesh_asset = owned_text;
        } else {
            model.mesh = fitted_mesh(world, object, text);
        }
        world.insert(object, std::move(model));
        return handle();
    }
    if (canonical == "Audio") {
        gs::audio::AudioSource source;
        source.clip = owned_text;
        world.insert(object, std::move(source));
        return handle();
    }
    if (canonical == "Light") {
        world.insert(object, gs::Light{});
        return handle();
    }
    if (canonical == "Sprite") {
        gs::Sprite sprite;
        sprite.texture = owned_text;
        world.insert(object, std::move(sprite));
        return handle();
    }
    if (canonical == "Camera") {
        world.insert(object, gs::Camera{});
        return handle();
    }
    if (canonical == "Collider") {
        world.insert(object, fitted_collider(fitted_mesh(world, object, text)));
        return handle();
    }
    if (canonical == "Physics") {
        // A Collider the object already has is kept, with its shape and settings. Otherwise one is
        // fitted as for the Collider feature.
        if (!world.has<gs::physics::Collider>(object))
            world.insert(object, fitted_collider(fitted_mesh(world, object, text)));
        gs::physics::RigidBody body;
        // The same text was offered above as a shape, so it can be either: "static" sets the kind,
        // while a shape's name shapes a new Collider and leaves the body Dynamic.
        if (text && equals_ascii_case_insensitive(*text, "static")) {
            body.kind = gs::physics::BodyKind::Static;
        } else if (text && equals_ascii_case_insensitive(*text, "kinematic")) {
            body.kind = gs::physics::BodyKind::Kinematic;
        } else {
            body.kind = gs::physics::BodyKind::Dynamic;
        }
        body.mass = 1.0f;
        body.gravity_scale = 1.0f;
        body.linear_damping = 0.0f;
        body.angular_damping = 0.05f;
        body.lock_rotation = false;
        body.lock_2d = false;
        body.ccd = false;
        world.insert(object, body);
        return handle();
    }
    if (canonical == "Diagram") {
        world.insert(object, gs::bridge::Diagram{owned_text});
        return handle();
    }
    if (canonical == "Particles") {
        world.insert(object, gs::particles::ParticleEmitter{});
        return handle();
    }
    if (canonical == "Terrain")
        return host_error(
            "add terrain in the editor; scripts can sculpt it with the Terrain module");

    if (name.size() > 8 && ends_with(name, ".zdiagram")) {
        world.insert(object, gs::bridge::Diagram{std::string(name)});
        // Named "Diagram" instead of the file, so the handle is the same as the one
        // GetFeature("Diagram") gives.
        return make_feature_value("Diagram", object);
    }
    if (ends_with(name, ".x")) {
        // Refused because the code below would replace the Script component and table record of
        // the very script that is making this call.
        if (object == ctx.entity)
            return host_error("an object runs one script; this one already runs this script");
        // The component goes in before loading and stays even if the load fails or there is no
        // script table to hold the record.
        world.insert(object, gs::Script{std::string(name), {}});
        ScriptRecord record = load_script(world, object, name, ctx.resources);
        // Taken now because the record is moved into the table next, and its name is still needed
        // for the handle.
        const std::string display = record.display_name();
        // A load error has gone to the Console; the handle is returned anyway.
        if (ctx.scripts) ctx.scripts->insert_or_assign(object, std::move(record));
        return make_feature_value(display, object);
    }
    std::string list;
    for (std::string_view f : kEngineFeatures) {
        if (!list.empty()) list += ", ";
        list += f;
    }
    return host_error(fmt::format(
        "unknown feature \"{}\": use one of {} or a script (\"scripts/Name.x\")", name, list));
}

// BeActive and IsActive read their arguments themselves; the four feature functions share the
// parsing further down. Arguments are resolved before the world is changed, so a bad one has no
// effect.
HostResult HostContext::features(std::string_view function, std::span<const XValue> args) {
    if (function == "BeActive") {
        Entity object = entity;
        const XValue* value;
        // With one argument it is the state; with two, the object comes first. Any value is
        // accepted as the state and judged by its truthiness.
        if (args.size() == 1) {
            value = &args[0];
        } else if (args.size() == 2) {
            auto resolved = resolve_object_arg(world, args[0]);
            if (!resolved) return host_error(std::move(resolved.error()));
            object = *resolved;
            value = &args[1];
        } else {
            return host_error("BeActive(TRUE/FALSE) or BeActive(object, TRUE/FALSE)");
        }
        if (!world.is_alive(object)) return host_error(std::string(kObjectGone));
        if (value->is_truthy()) {
            // Only the mark is removed. Sounds stopped by an earlier BeActive(FALSE) are not
            // restarted here.
            world.remove<zuv_scene::Inactive>(object);
        } else {
            world.insert(object, zuv_scene::Inactive{});
            // The resource is tested without keeping it in a variable, so the borrow ends with the
            // condition. Holding it through the block would clash with the mutable borrow in
            // `stop_sounds`. The mark above is put on this object alone, but sounds are stopped
            // for the whole subtree.
            if (world.get_resource<gs::SoundCommands>()) {
                const auto subtree = zuv_scene::collect_subtree(world, object);
                stop_sounds(world, subtree);
            }
        }
        return XValue::null();
    }
    if (function == "IsActive") {
        Entity object = entity;
        if (args.size() == 1) {
            auto resolved = resolve_object_arg(world, args[0]);
            if (!resolved) return host_error(std::move(resolved.error()));
            object = *resolved;
        } else if (!args.empty()) {
            return host_error("IsActive() or IsActive(object)");
        }
        return XValue::boolean(zuv_scene::is_active(world, object));
    }

    // Built before the function name is checked, so a call without arguments gets this text even
    // for an unknown function.
    const std::string usage = fmt::format("{0}(\"Feature\") or {0}(object, \"Feature\")", function);
    if (args.empty()) return host_error(usage);
    Entity object = entity;
    std::string_view name;
    const XValue* extra = nullptr;
    const bool first_is_text = args[0].kind() == Kind::String;
    bool own_form = false;
    // A leading STRING may be a feature or an object's name. With two arguments, ("Light", "x") is
    // the own form because Light is an engine feature, while ("Lamp", "Light") looks for an object
    // named Lamp. An object whose name reads as a feature must therefore be passed by id or
    // feature value.
    if (first_is_text) {
        const std::string_view t = args[0].as_text();
        own_form = args.size() == 1 || is_engine_feature(canonical_feature_name(t)) ||
                   ends_with(t, ".x") || equals_ascii_case_insensitive(t, "script") ||
                   ends_with(t, ".zdiagram");
    }
    if (own_form) {
        name = args[0].as_text();
        if (args.size() >= 2) extra = &args[1];
    } else if (args.size() >= 2) {
        auto resolved = resolve_object_arg(world, args[0]);
        if (!resolved) return host_error(std::move(resolved.error()));
        object = *resolved;
        if (args[1].kind() != Kind::String)
            return host_error("the feature's name must be a STRING");
        name = args[1].as_text();
        if (args.size() >= 3) extra = &args[2];
    } else {
        // Reached with a single argument that isn't a STRING, such as GetFeature(5): an object
        // without a feature name.
        return host_error(usage);
    }
    const std::string canonical = canonical_feature_name(name);
    const bool engine = is_engine_feature(canonical);

    if (function == "GetFeature") {
        if (engine)
            return has_feature_component(world, object, canonical)
                       ? make_feature_value(canonical, object)
                       : XValue::null();
        // The handle keeps the name as the caller wrote it, whereas engine features get their
        // canonical spelling.
        return has_script_named(*this, object, name) ? make_feature_value(name, object)
                                                     : XValue::null();
    }
    if (function == "HasFeature") {
        if (engine) return XValue::boolean(has_feature_component(world, object, canonical));
        return XValue::boolean(has_script_named(*this, object, name));
    }
    if (function == "RemoveFeature") {
        if (canonical == "Transform" || canonical == "Entity")
            return host_error(
                fmt::format("every object has a {}; destroy the object instead", canonical));
        if (engine) {
            bool removed = false;
            if (canonical == "Model")
                removed = remove_component<gs::Model>(world, object);
            else if (canonical == "Sprite")
                removed = remove_component<gs::Sprite>(world, object);
            else if (canonical == "Physics")
                removed = remove_component<gs::physics::RigidBody>(world, object);
            else if (canonical == "Collider")
                removed = remove_component<gs::physics::Collider>(world, object);
            else if (canonical == "Audio") {
                // The stop request is queued whether or not the object has an AudioSource; the
                // answer depends on the component alone.
                const Entity one[] = {object};
                stop_sounds(world, one);
                removed = remove_component<gs::audio::AudioSource>(world, object);
            } else if (canonical == "Path")
                removed = remove_component<gs::physics::PathFollow>(world, object);
            else if (canonical == "Light")
                removed = remove_component<gs::Light>(world, object);
            else if (canonical == "Camera")
                removed = remove_component<gs::Camera>(world, object);
            else if (canonical == "Terrain")
                removed = remove_component<gs::terrain::Terrain>(world, object);
            else if (canonical == "Diagram")
                removed = remove_component<gs::bridge::Diagram>(world, object);
            else if (canonical == "Particles")
                removed = remove_component<gs::particles::ParticleEmitter>(world, object);
            return XValue::boolean(removed);
        }
        // A script goes only when the name given is one it answers to, on
        // this object and on any other alike.
        if (!has_script_named(*this, object, name)) return XValue::boolean(false);
        // Takes away the component and reports whether there was one. The record in the script
        // table is not touched here, so `has_script_named` can still find the script through it.
        return XValue::boolean(remove_component<gs::Script>(world, object));
    }
    if (function == "AddFeature") return add_feature(*this, object, name, canonical, extra);
    return host_error(fmt::format("unknown feature function {}", function));
}

}  // namespace zuv_script
