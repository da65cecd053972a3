#pragma once
// The first-person voxel player: walks, jumps, flies and uses a jetpack,
// looks with the mouse, keys or a gamepad, mines and places blocks from a
// nine-slot hotbar and throws debris when a block breaks. It drives one view
// entity, placed at the eye every frame, and keeps a small heads-up display
// of flat boxes in front of that view.
//
// Positions are in voxel space (scene space minus VoxelOrigin). The body is
// a box 0.6 wide and 1.8 tall standing on `position`; the eye is 1.62 above.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_voxel/settings.hpp"
#include "zuv_voxel/world.hpp"

namespace zuv_voxel {

// The offset of voxel space in the scene: a voxel-space point p is the
// scene point p + translation.
struct VoxelOrigin {
    Vec3 translation;
};
ZUV_TYPE_NAME(VoxelOrigin, "zuv_voxel::VoxelOrigin")

// The placeable kinds in slot order.
inline constexpr std::array<BlockKind, 9> kHotbar = {
    BlockKind::Regolith,    BlockKind::Basalt,   BlockKind::Ice,
    BlockKind::HullPlate,   BlockKind::DarkHull, BlockKind::Lamp,
    BlockKind::VoidCrystal, BlockKind::StarMoss, BlockKind::Glowcap};

struct MiningState {
    bool active = false;
    IVec3 block;
    float progress = 0.0f;  // 0 to 1
};

struct Debris {
    Entity entity;
    Vec3 velocity;
    float life = 0.0f;  // seconds left
};

struct HudHandles {
    bool built = false;
    std::array<Entity, 2> crosshair{};
    std::array<Entity, 9> slots{};
    std::array<Entity, 9> slot_blocks{};
    Entity fuel_bar;
    Entity held_block;
    Entity highlight;  // in scene space, no parent
};

struct PlayerState {
    std::vector<Debris> debris;
    PlayerSettings settings;
    Entity view;  // the entity the player drives; parent of the HUD
    std::size_t selected_slot = 0;
    MiningState mining;
    HudHandles hud;
    Vec3 position;  // feet, centre of the box's bottom
    Vec3 velocity;
    float yaw = 0.0f;
    float pitch = 0.0f;       // radians, within +-1.55
    float fuel = 2.6f;        // jetpack seconds, 0 to 2.6
    float since_jump = 1.0f;  // seconds since the last jump
    float place_cooldown = 0.0f;
    float swing = 0.0f;  // hand swing, 0 to 1
    Vec3 spawn;
    bool on_ground = false;
    bool flying = false;

    PlayerState(PlayerSettings settings, Entity view, Vec3 start, float yaw, float pitch);

    // One collision step along an axis (0 x, 1 y, 2 z) by `dist`.
    void move_axis(const VoxelWorld& world, int axis, float dist);
    // Despawns the HUD and every debris piece.
    void despawn_entities(World& world);
};

// One frame of the player: input, movement, aiming, mining and placing,
// the view, the HUD and the debris. Fails with the ECS's "missing resource"
// when there is no Input resource.
void update_voxel_player(PlayerState& player, float frame_delta, float fall_limit,
                         VoxelWorld& voxels, World& world);

// Ages and moves the debris; pieces whose life ran out are despawned.
void update_debris(std::vector<Debris>& debris, float dt, World& world, float fall);

}  // namespace zuv_voxel
