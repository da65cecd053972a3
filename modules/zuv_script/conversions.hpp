#pragma once
// Pure conversions between script values and the engine's own values, and
// the small list builders the host modules share. None of them touches the
// world except script_component_of, which only reads.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamedata/value.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_x/value.hpp"

namespace zuv_script {

// BOOL, INTEGER, FLOAT, STRING, VECTOR, an INDEX of exactly four numbers
// (a Color) and FEATURE (its object); none for everything else.
std::optional<zuv_gamedata::Value> x_value_to_data_value(const zuv_x::XValue& value);

// A Diagram's call argument as a script sees it: Color as an INDEX of four
// FLOATs, Object as its id, or NULL without an object.
zuv_x::XValue x_value_from_script_value(const zuv_gamesys::ScriptValue& value);
// What a Diagram gets back from a script function: BOOL, INTEGER, FLOAT,
// STRING, VECTOR, an INDEX of exactly four numbers (a Color) and FEATURE
// (its object); none for everything else.
std::optional<zuv_gamesys::ScriptValue> script_value_from_x_value(const zuv_x::XValue& value);

// What a collision hook receives: OBJECT {Point, Normal × −side, Strength}.
zuv_x::XValue contact_object(zuv_base::Vec3 point, zuv_base::Vec3 normal, float strength,
                             float side);

// A unit quaternion as intrinsic XYZ Euler angles in degrees, the inverse
// of zuv_scene::rotation_from_degrees.
zuv_base::Vec3 euler_degrees(zuv_base::Quat rotation);

// ---- List builders ----------------------------------------------------------

std::vector<zuv_x::XValue> id_values(std::span<const zuv_ecs::Entity> entities);
// Ids of the objects whose Name equals `name` byte for byte, in storage order.
std::vector<zuv_x::XValue> ids_with_name(const zuv_ecs::World& world, std::string_view name);
// Ids of the objects with a tag equal to `tag` ignoring ASCII case.
std::vector<zuv_x::XValue> ids_with_tag(const zuv_ecs::World& world, std::string_view tag);
std::vector<zuv_x::XValue> text_values(std::span<const std::string> texts);
std::vector<zuv_x::XValue> text_values(std::span<const std::string_view> texts);
// One VECTOR (x, y, 0) per position.
std::vector<zuv_x::XValue> point_values(std::span<const zuv_base::Vec2> positions);
std::vector<zuv_x::XValue> number_values(std::span<const float> numbers);
std::vector<std::string> value_texts(std::span<const zuv_x::XValue> values);

// ---- Shapes -----------------------------------------------------------------

// "Cube", "Sphere", "Plane", "Quad", "Cylinder", "Torus", "Pyramid".
inline constexpr std::array<std::string_view, 7> kShapeNames{"Cube",     "Sphere", "Plane",  "Quad",
                                                             "Cylinder", "Torus",  "Pyramid"};
std::string_view shape_name(zuv_gamesys::BuiltinMesh mesh);
std::vector<std::string> shape_name_texts(std::span<const std::uint8_t> codes);
// The shape a text names, ignoring ASCII case.
std::optional<zuv_gamesys::BuiltinMesh> shape_from_name(std::string_view name);

// A copy of the object's Script component, or none.
std::optional<zuv_gamesys::Script> script_component_of(const zuv_ecs::World& world,
                                                       zuv_ecs::Entity entity);

}  // namespace zuv_script
