#pragma once
// Host module dispatch and the conventions every host module shares.
//
// Adding a host module (one file pair, host_<name>.hpp / host_<name>.cpp):
//
//   // host_light.hpp
//   #pragma once
//   #include "zuv_script/dispatch.hpp"
//   namespace zuv_script {
//   extern const HostModule light_module;      // <lower-case name>_module
//   }
//
//   // host_light.cpp
//   namespace zuv_script {
//   namespace {
//   HostResult intensity(ModuleCall& call) {
//       auto light = call.world().get<zuv_gamesys::Light>(call.current);
//       if (!light) return host_error("this object has no Light");
//       return number_value(light->intensity);
//   }
//   HostResult set_intensity(ModuleCall& call) {
//       auto v = read_number_arg(call.arg(0), "intensity");
//       if (!v) return std::unexpected(v.error());
//       ...
//       return XValue::null();
//   }
//   constexpr ModuleFunction functions[] = {
//       {"Intensity", intensity, "()", "NUMBER", Acts::Own, "the light's brightness"},
//       {"SetIntensity", set_intensity, "(NUMBER)", "NULL", Acts::Own, "sets the brightness"},
//   };
//   }  // namespace
//   const HostModule light_module{"Light", functions};
//   }
//
// module_table.cpp picks the module up by itself once host_light.hpp exists
// (it lists every module name with the header it expects; see there). Give
// every module its own header, host_<lower-case name>.hpp, even when several
// modules share one .cpp; the .cpp must include that header so the
// definition gets the header's external linkage. After adding a header,
// touch module_table.cpp once (the build cannot know that it now includes
// a file it did not find before).
//
// Rules for module functions:
// - `call.current` is the object the call acts on; `call.ctx.entity` is the
//   object whose script runs (they differ for calls through a feature value).
//   Both have been checked alive before any module function runs.
// - Read every argument before writing anything; a bad argument leaves the
//   world as it was. Arguments beyond those a function reads are ignored.
// - Errors are returned, never thrown: host_error("...") or
//   std::unexpected(reader_error). The interpreter prefixes them with
//   "Module.Function: ".
// - Destroying, scene changes, timers and coroutines are queued in
//   `call.ctx.requests` (requests.hpp), never done during the call.
// - Borrow a storage or resource only for as long as needed, and never the
//   same storage twice at once (the world stops on "already borrowed").
// - Numbers come in as 32-bit floats through the readers and go back widened
//   (number_value, vector_value).
// - A function whose forms differ by argument count (Raycast with four
//   arguments, LookAt with two) handles all its forms itself: each module
//   has one list, however the work is split between files.
// - `fallback`, when set, answers every name the list lacks (Scene forwards
//   to Transform through it); without one such a name fails with
//   "unknown member `{}`".

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamedata/value.hpp"
#include "zuv_script/host_context.hpp"
#include "zuv_x/value.hpp"

namespace zuv_script {

using zuv_base::Mat4;
using zuv_base::Quat;
using zuv_base::Vec2;
using zuv_base::Vec3;
using zuv_base::Vec4;

// One host module call.
struct ModuleCall {
    HostContext& ctx;
    // The object the call acts on.
    Entity current;
    std::string_view module;
    std::string_view function;
    std::span<const XValue> args;

    World& world() const { return ctx.world; }
    // The argument at `i`, or null when there are fewer.
    const XValue* arg(std::size_t i) const { return i < args.size() ? &args[i] : nullptr; }
};

using ModuleFn = HostResult (*)(ModuleCall& call);

// The object a module function acts on.
enum class Acts : std::uint8_t {
    Own,   // the object the script is attached to (or the feature value's)
    Id,    // the object whose id is the first argument
    None,  // no object: the world, the input, the clock, the Console
};

// One entry of a module's dispatch table: the function and its signature
// as docs/script-modules.md prints it (zuv_module_reference), so the page
// is read off the same table that routes the calls.
struct ModuleFunction {
    std::string_view name;
    ModuleFn fn;
    // The argument forms: "()", "(VECTOR) or (x, y[, z])"; brackets mark
    // optional arguments.
    std::string_view params;
    // The value it gives back: "NULL", "VECTOR", "INTEGER or NULL", ...
    std::string_view result;
    Acts acts;
    // What it does, in one line.
    std::string_view summary;
};

struct HostModule {
    std::string_view name;
    std::span<const ModuleFunction> functions;
    // Answers names that `functions` lacks; null: "unknown member `{}`".
    // Modules answered by their own reader list their functions too, each
    // routed to the reader, so that the reference can print them.
    ModuleFn fallback = nullptr;
    // Printed under the module's heading in the reference; may be empty.
    std::string_view note = {};
};

// ---- Routing --------------------------------------------------------------

// The entry of every module call: checks that `current` is alive ("that
// object no longer exists"), then finds the module ("unknown module `{}`")
// and the function ("unknown member `{}`") by exact name.
HostResult dispatch_module_call(HostContext& ctx, Entity current, std::string_view module,
                                std::string_view function, std::span<const XValue> args);

// The registered module of that name, or null (module_table.cpp).
const HostModule* find_host_module(std::string_view name);

// The twenty host module names, in the order of the dispatch table.
std::span<const std::string_view> host_module_names();
bool is_host_module_name(std::string_view name);

// ---- Results and errors ----------------------------------------------------

inline HostResult host_error(std::string message) {
    return std::unexpected(std::move(message));
}
inline constexpr std::string_view kObjectGone = "that object no longer exists";

inline XValue number_value(float f) {
    return XValue::number(static_cast<double>(f));
}
inline XValue vector_value(Vec3 v) {
    return XValue::vector(static_cast<double>(v.x), static_cast<double>(v.y),
                          static_cast<double>(v.z));
}
// The object id: index | generation << 32.
inline std::int64_t entity_id(Entity e) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(e.generation) << 32) | e.index);
}
inline Entity entity_from_id(std::int64_t id) {
    const auto bits = static_cast<std::uint64_t>(id);
    return {static_cast<std::uint32_t>(bits & 0xffffffffu), static_cast<std::uint32_t>(bits >> 32)};
}
inline XValue entity_value(Entity e) {
    return XValue::integer(entity_id(e));
}

// A FEATURE value naming `name` of object `e`.
XValue make_feature_value(std::string_view name, Entity e);

// A physics hit as the raycasts and sweeps report it.
struct HitRecord {
    Entity entity;
    float distance = 0.0f;
    Vec3 point;
    Vec3 normal;
};
// OBJECT {Entity: id, Distance, Point, Normal}, in that order.
XValue raycast_hit_object(const HitRecord& hit);

// A Diagram event payload as a script sees it: Bool, Int, Float, Text,
// Vector3, Color (INDEX of four FLOATs) and Entity (id or NULL); the other
// kinds give NULL.
XValue event_value_to_x(const zuv_gamedata::Value& value);

// ---- Argument readers -----------------------------------------------------

// An INTEGER, or a FLOAT without fraction, naming a living object:
// "expected an entity id (INTEGER)" / "entity {} does not exist".
std::expected<Entity, std::string> read_entity_arg(const World& world, const XValue& value);
// "{} must be a number, got {}" (name, type name).
std::expected<float, std::string> read_number_arg(const XValue& value, std::string_view name);
// Absent arguments are errors too: "{} must be a number".
std::expected<float, std::string> read_optional_number(const XValue* value, std::string_view name);
// "{} must be a VECTOR".
std::expected<Vec3, std::string> read_vector_arg(const XValue* value, std::string_view name);
// One VECTOR, (x, y) with z = 0, or (x, y, z): "expected a VECTOR or (x, y, z)".
std::expected<Vec3, std::string> read_vector_args(std::span<const XValue> args);
// VECTOR, (VECTOR, alpha), (r, g, b) or (r, g, b, a) as x, y, z, w = r, g, b,
// a: "expected (r, g, b), (r, g, b, a) or a VECTOR".
std::expected<Vec4, std::string> read_color_args(std::span<const XValue> args);
// Absent or NULL: every layer; n: bit n (n clamped to 0..31); a list: the
// union: "layers are numbers 0-31".
std::expected<std::uint32_t, std::string> read_layer_mask(const XValue* value);
// The first argument as text: "{}("Key") expects a key name".
std::expected<std::string_view, std::string> read_key_name(std::span<const XValue> args,
                                                           std::string_view function);

// ---- Texts ----------------------------------------------------------------

// The value's display text; a STRING gives its characters without quotes.
std::string value_to_text(const XValue& value);
// The object's Name, or "{}v{}" (index, generation) without one.
std::string entity_display_name(const World& world, Entity e);

// ---- Geometry -------------------------------------------------------------

// The world matrix computed fresh from the local Transforms up the Parent
// chain; an object without Transform gives its GlobalTransform or identity.
Mat4 entity_world_matrix(const World& world, Entity e);
// The rotation whose -Z looks along `direction` with +Y as near `up` as
// possible; none for a zero or non-finite direction.
std::optional<Quat> look_rotation(Vec3 direction, Vec3 up);

}  // namespace zuv_script
