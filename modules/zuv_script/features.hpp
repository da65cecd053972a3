#pragma once
// Features: an object's components under the plain names scripts use, and
// its script. Shared by the feature built-ins (features.cpp) and the calls,
// reads and writes through feature values (cross_object.cpp).

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_script/host_context.hpp"

namespace zuv_script {

// The thirteen engine features, in the order the messages list them.
inline constexpr std::array<std::string_view, 13> kEngineFeatures{
    "Transform", "Entity", "Model",  "Sprite",  "Physics", "Collider", "Audio",
    "Path",      "Light",  "Camera", "Terrain", "Diagram", "Particles"};

// Byte-for-byte membership among the engine features.
bool is_engine_feature(std::string_view name);
// The engine feature's own spelling when the name is one ignoring ASCII
// case; otherwise the name unchanged.
std::string canonical_feature_name(std::string_view name);
// Transform and Entity always; the other engine features when the object
// has their component; false for any other name.
bool has_feature_component(const World& world, Entity entity, std::string_view canonical);

// The object's Script component has a path and the name is "script", its
// file stem or its whole path (ASCII case ignored).
bool script_component_matches(const World& world, Entity entity, std::string_view name);
// "script", the record's display name, its file stem or its whole path.
bool script_matches_name(const ScriptRecord& record, std::string_view name);
// The object's record in the table when its name matches.
ScriptRecord* find_matching_record(ScriptTable& table, Entity entity, std::string_view name);
// Why no running script answers to the name.
std::string script_feature_error(const World& world, Entity entity, std::string_view name,
                                 bool is_self);
// "`f` is a method; ..." or "`Class` has no field `f`".
std::string missing_field_error(const zuv_x::XValue& instance, std::string_view field);

// STRING: the first object of that Name; FEATURE: its living object; any
// other value: read_entity_arg.
std::expected<Entity, std::string> resolve_object_arg(const World& world, const XValue& value);

// The built-in mesh a text names, else the object's Model mesh, else Cube.
zuv_gamesys::BuiltinMesh fitted_mesh(const World& world, Entity entity,
                                     std::optional<std::string_view> text);
// A default Collider shaped to the mesh.
zuv_gamesys::physics::Collider fitted_collider(zuv_gamesys::BuiltinMesh mesh);

// AddFeature on `object` (canonical: canonical_feature_name of `name`).
HostResult add_feature(HostContext& ctx, Entity object, std::string_view name,
                       std::string_view canonical, const XValue* extra);

}  // namespace zuv_script
