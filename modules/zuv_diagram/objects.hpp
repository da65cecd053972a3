#pragma once
// How Diagrams name, find and move objects, and how their values cross into
// scripts and game events. None of these keeps state.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamedata/value.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/script.hpp"

namespace zuv_script {
struct ScriptFieldInfo;
}

namespace zuv_diagram {

// The object's Name, or "object" without one.
std::string object_name(const zuv_ecs::World& world, zuv_ecs::Entity entity);
// The names from the root down to the object, joined with "/".
std::string object_path(const zuv_ecs::World& world, zuv_ecs::Entity entity);
// The object a path ("Door/Hinge": a root's name, then child names) names.
// A text without "/" that is no such path falls back to the first object,
// in Name storage order, of that name; a text with "/" never does.
std::optional<zuv_ecs::Entity> find_object(const zuv_ecs::World& world, std::string_view path);
// Moves the object so that its world position is `point`: the Transform's
// translation in the parent's space, and at once the GlobalTransform's
// translation, so later reads in the same frame see the new place. True
// when it had a GlobalTransform: world_position now reads `point` exactly.
bool set_world_position(zuv_ecs::World& world, zuv_ecs::Entity entity, zuv_base::Vec3 point);
// The translation of the object's GlobalTransform, the origin without one.
zuv_base::Vec3 world_position(const zuv_ecs::World& world, zuv_ecs::Entity entity);

// Bool, Int, Float, Text and Vector3 (widened) as a script field value.
std::optional<zuv_gamesys::FieldValue> value_to_field_value(const zuv_gamedata::Value& value);
// Bool, Int, Float, Text, Color, Vector3 and Object as a ScriptValue.
std::optional<zuv_gamesys::ScriptValue> value_to_script_value(const zuv_gamedata::Value& value);
// An event payload or script result as a Diagram value.
zuv_gamedata::Value script_value_to_value(const zuv_gamesys::ScriptValue& value);
// The first field of that name, or none.
std::optional<zuv_script::ScriptFieldInfo> find_script_field(
    std::span<const zuv_script::ScriptFieldInfo> fields, std::string_view name);

}  // namespace zuv_diagram
