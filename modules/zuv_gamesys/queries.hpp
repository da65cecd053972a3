#pragma once
// Small queries over the world that runtime modules, the renderer and the
// editor share every frame: the per-entity feature switches, the camera the
// game renders from, and a few pure helpers (rig shape distances, sound file
// names, loosely written shadow technique names). Nothing is cached: every
// call reads the world as it stands. The scene-wide shadow choices live in
// shadow.hpp.

#include <optional>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/rig.hpp"

namespace zuv_gamesys {

// Whether the entity's DisabledFeatures lists `feature` (ASCII case ignored,
// equal lengths required). False without the component.
bool feature_disabled(const zuv_ecs::World& world, zuv_ecs::Entity entity,
                      std::string_view feature);

// Switches one feature off (appended at the end, spelled as given, after any
// earlier spelling is removed) or on again. An entity never keeps an empty
// list: switching on the last listed feature removes the component. The
// entity must be alive.
void set_feature_disabled(zuv_ecs::World& world, zuv_ecs::Entity entity, std::string_view feature,
                          bool disabled);

// The camera the game renders from: in hierarchy order (roots in root order,
// each followed by its subtree in pre-order) the first entity whose Camera is
// `active`, that is active through its ancestors and whose own features do
// not switch off "camera". Entities no root reaches are never considered.
std::optional<zuv_ecs::Entity> find_active_camera(const zuv_ecs::World& world);

// True when the file name's extension is one of mp3, ogg, oga, wav, m4a, aac
// or flac, ASCII case ignored. A name whose only dot is its first character
// has no extension.
bool is_sound_file(std::string_view path);

// Reads a per-light shadow technique written loosely ("Shadow Map",
// "ray-traced", "Scene default"): keeps the ASCII letters and digits,
// lower-cases them and looks the result up. None for anything unknown.
std::optional<ShadowTechnique> normalize_alnum_lower(std::string_view text);

}  // namespace zuv_gamesys

namespace zuv_gamesys::rig {

// Distance from `point` (in the volume's own space) to the shape's surface,
// negative inside. A capsule's segment runs along y from -length/2 to
// length/2; a negative or NaN length counts as 0. Plain f32 arithmetic.
float signed_distance(const RigShape& shape, zuv_base::Vec3 point);

}  // namespace zuv_gamesys::rig
