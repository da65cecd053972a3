#pragma once
// A running voxel world: the loaded chunks around the viewer, the player's
// edits, and the worker threads that generate chunks.
//
// Every frame `stream` takes in the chunks the workers finished, asks for
// the nearest missing ones, forgets those that fell out of range and meshes
// a bounded number of chunks; each chunk with a non-empty mesh is an entity,
// a child of the settings entity, whose mesh the renderer draws from the
// Deformed resource. The edits live in a table of their own and are applied
// again whenever a chunk is generated anew.
//
// Only the main thread touches this object and the ECS. The workers share
// one request receiver behind a mutex, a result sender each and the
// generator (read-only). Dropping the world closes both channels and joins
// the workers; a worker busy with a chunk finishes it first.

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zuv_base/channel.hpp"
#include "zuv_base/error.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_voxel/chunk.hpp"
#include "zuv_voxel/worldgen.hpp"

namespace zuv_voxel {

using zuv_ecs::Entity;
using zuv_ecs::World;

struct IVec3Hash {
    std::size_t operator()(IVec3 v) const { return hash3(0x2545f491U, v.x, v.y, v.z); }
};

// Floor of v as an i32, saturating; NaN gives 0.
std::int32_t floor_to_i32(float v);
// The chunk holding a voxel-space point: floor(p / 16) on each axis.
IVec3 chunk_of_point(Vec3 p);
// The chunk of a voxel and the voxel's local coordinate in it.
inline IVec3 chunk_of_voxel(IVec3 p) {
    return {p.x >> 4, p.y >> 4, p.z >> 4};
}
inline IVec3 local_of_voxel(IVec3 p) {
    return {p.x & 15, p.y & 15, p.z & 15};
}

struct ChunkEntry {
    std::unique_ptr<VoxelBlock> data;  // null: the whole chunk is air
    std::optional<Entity> entity;      // while the chunk has a visible mesh
    bool needs_mesh = false;
    bool urgent = false;  // rebuilt this frame whatever the budget (edits)
};

struct ChunkResult {
    IVec3 coord;
    std::unique_ptr<VoxelBlock> block;  // null when all air
};

struct VoxelLookup {
    bool known = false;  // false: the chunk is inside the bounds and not loaded
    std::uint8_t id = 0;
    bool operator==(const VoxelLookup&) const = default;
};

struct RayHit {
    IVec3 voxel;
    IVec3 normal;  // the face the ray entered through; 0 when it started inside
    bool operator==(const RayHit&) const = default;
};

// Logical processors - 1, clamped to 1..6; 2 when the count is unknown (0).
unsigned planned_workers(unsigned logical_processors);

struct WorkerOptions {
    // Fixes the number of workers whatever the machine (benchmarks).
    std::optional<unsigned> workers;
    // The machine's logical processors, as std::thread reports them.
    unsigned processors = std::thread::hardware_concurrency();
};

class VoxelWorld {
  public:
    VoxelWorld(std::shared_ptr<const WorldGenerator> generator, std::int32_t view_distance,
               Entity root, WorkerOptions options = {});
    VoxelWorld(const VoxelWorld&) = delete;
    VoxelWorld& operator=(const VoxelWorld&) = delete;
    ~VoxelWorld();

    // Loads the chunks around `point` on this thread and meshes all ready ones.
    void prime(World& world, Vec3 point, std::int32_t radius);
    // One frame of streaming around the viewer (voxel space): load, then
    // remesh within the frame's budget.
    void stream(World& world, Vec3 viewer);
    // Streaming without the meshing: results taken in, the wanted list,
    // requests and unloading.
    void load(World& world, Vec3 viewer);
    // Despawns every chunk entity and forgets every loaded chunk.
    void clear_chunks(World& world);

    VoxelLookup voxel(IVec3 p) const;
    std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float max_distance) const;
    // An error, with nothing recorded, when `id` is not a block kind or the
    // voxel's chunk is not loaded.
    zuv_base::Result<void> set_voxel(IVec3 p, std::uint8_t id);

    bool in_bounds(IVec3 chunk) const;
    // All neighbours inside the bounds are loaded.
    bool ready(IVec3 chunk) const;
    // Builds meshes for ready chunks that need one: urgent first, then
    // nearest; stops at `max_count` or after `budget_ms`, urgent ones always.
    void remesh(World& world, Vec3 viewer, double budget_ms, std::size_t max_count);

    std::shared_ptr<const WorldGenerator> generator;
    std::unordered_map<IVec3, ChunkEntry, IVec3Hash> chunks;
    std::unordered_map<IVec3, std::uint8_t, IVec3Hash> edits;
    std::unordered_set<IVec3, IVec3Hash> pending;
    std::vector<IVec3> wanted;  // nearest first
    std::optional<IVec3> center;
    IVec3 bounds_min;  // inclusive chunk box that may hold anything
    IVec3 bounds_max;
    std::uint64_t meshes_built = 0;
    Entity root;
    std::int32_t view_distance = 0;

    std::size_t in_flight() const { return in_flight_; }
    std::size_t max_in_flight() const { return max_in_flight_; }
    std::size_t running_workers() const { return threads_.size(); }

  private:
    void install(World& world, IVec3 c, std::unique_ptr<VoxelBlock> block);
    void despawn_chunk_entity(World& world, Entity e);
    void build_mesh(World& world, IVec3 c, ChunkEntry& entry);

    std::optional<zuv_base::Channel<IVec3>::Sender> requests_;
    std::optional<zuv_base::Channel<ChunkResult>::Receiver> results_;
    std::vector<std::thread> threads_;
    std::size_t in_flight_ = 0;
    std::size_t max_in_flight_ = 0;
};

}  // namespace zuv_voxel
