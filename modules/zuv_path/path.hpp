#pragma once
// The "path" module: every entity with a PathFollow walks the polyline of
// its sampled path, once per frame while the game plays.
//
// A follower moves in one of three ways, chosen anew each frame:
// - driven: it has a physics body and a Dynamic RigidBody; the path sets
//   the body's velocity (gravity suspended) and the physics step moves it;
//   the path never turns it;
// - swept: it has a non-trigger Collider and physics is present; its move
//   is cut short by ray casts, so it stops before obstacles and slides
//   along them;
// - plain: it is placed at its new position.
// Swept and plain followers may turn towards their direction of travel.
//
// Progress lives in a PathState component on the follower, made on its
// first processed frame and rebuilt whenever its samples change. A follower
// that comes no closer than 0.02 to its target for 1.2 s gives the target
// up and takes the next one, so an unreachable point never holds it forever.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_path/physics_link.hpp"

namespace zuv_core {
class App;
}

namespace zuv_path {

using zuv_base::Quat;

struct PathState {
    std::uint64_t target_index = 0;  // the sample being approached
    std::uint64_t points_hash = 0;   // samples_hash of the samples it was built for
    std::int32_t stride = 1;         // +1 or -1
    // Closest distance to the current target so far; float max for none.
    float best_distance = std::numeric_limits<float>::max();
    // Seconds without coming at least 0.02 closer to the target.
    float stuck_time = 0.0f;
    bool finished = false;  // a Once path reached (or gave up on) its last sample
    bool halted = false;    // the stop was applied while not moving
    bool operator==(const PathState&) const = default;
};
ZUV_TYPE_NAME(PathState, "zuv_path::PathState")

// 64-bit FNV-1a over the bit patterns of x, y and z of every sample, taken
// as 32-bit words.
std::uint64_t samples_hash(std::span<const zuv_base::Vec3> samples);

// The system (Update, pausable). Needs Time.
void follow_paths(zuv_core::App& app);

// Throws all progress away: every follower starts afresh on its next
// processed frame.
void reset_paths(World& world);

// Sets the entity's world pose to `position` with `rotation` (the current
// world rotation when none), keeping its world scale. Writes the local
// Transform and the GlobalTransform at once; the children follow at the
// next propagation. Nothing happens without a GlobalTransform.
void place_on_path(World& world, Entity entity, Vec3 position, std::optional<Quat> rotation);

// Appends follow_paths to Update, pausable. Inserts no resource.
void install(zuv_core::App& app);

struct PathModule {
    static constexpr std::string_view name = "path";
    static constexpr std::array<std::string_view, 2> prerequisites{"scene", "gamesys"};
    static void install(zuv_core::App& app) { zuv_path::install(app); }
};

}  // namespace zuv_path
