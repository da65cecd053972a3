#pragma once
// The "voxel" module: a scene becomes a voxel asteroid-field sandbox when
// one of its entities carries the key "voxel_world" in its ExtraData.
//
// Two systems: "voxel_world" (Update, pausable) finds the settings every
// frame, starts a world when they appear, restarts it when they change and
// stops it when they go, then runs the player, streams chunks around the
// viewer and moves the backdrop; "voxel_stop" (Last, every frame) stops the
// world at the end of the first frame in which "voxel_world" did not run,
// so a world lives only while the game plays. Nothing of a world is saved.
//
// Both systems take VoxelState out of the world while they work and put it
// back at the end, so the operations they call can borrow freely.

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_voxel/backdrop.hpp"
#include "zuv_voxel/player.hpp"
#include "zuv_voxel/settings.hpp"
#include "zuv_voxel/world.hpp"

namespace zuv_core {
class App;
}

namespace zuv_voxel {

// One running voxel world.
struct VoxelRun {
    std::unique_ptr<VoxelWorld> world;
    std::optional<PlayerState> player;
    Entity settings_entity;  // its "voxel_world" key started the run
    VoxelSettings settings;  // as started, to notice changes
    std::optional<BackdropHandles> backdrop;
    float fall_limit = 0.0f;  // voxel-space height below every solid voxel
};

struct VoxelState {
    std::optional<VoxelRun> run;
    bool ran_this_frame = false;
};
ZUV_TYPE_NAME(VoxelState, "zuv_voxel::VoxelState")

// The start point without a "spawn" setting.
inline constexpr Vec3 kDefaultStart{0.5f, 5.0f, 3.5f};

// Inserts VoxelState (no run) and appends "voxel_world" (Update, pausable)
// and "voxel_stop" (Last).
void install(zuv_core::App& app);
// Stops a running world (its worker threads end, its chunks, player and
// backdrop go) and leaves VoxelState with no run: the end of play and the
// reset before another scene. Nothing without VoxelState.
void stop_voxel_world(zuv_core::App& app);

void voxel_world(zuv_core::App& app);
void voxel_stop(zuv_core::App& app);

struct VoxelModule {
    static constexpr std::string_view name = "voxel";
    static constexpr std::array<std::string_view, 3> prerequisites{"scene", "input", "gamesys"};
    static void install(zuv_core::App& app) { zuv_voxel::install(app); }
};

}  // namespace zuv_voxel
