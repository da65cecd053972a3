/*
 * Keeps a ball of voxel chunks loaded around a viewer, with blocks generated on worker threads and
 * meshed on the calling thread. In a frame, load installs finished blocks, refreshes the wanted
 * list when the viewer enters another chunk, sends requests and unloads; remesh then turns flagged
 * chunks into entities. The chunks map joins these steps: install and set_voxel raise its
 * needs_mesh flags, build_mesh clears them, and voxel and raycast read the blocks. Edits are held
 * apart from the chunks, so they outlive an unload. The workers use only the channels and the
 * const generator, which is why the maps have no lock.
 */
#include "zuv_voxel/world.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_base/thread_name.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_voxel {

namespace {

constexpr std::string_view kLogTarget = "zuv_voxel::world";

using Requests = zuv_base::Channel<IVec3>;
using Results = zuv_base::Channel<ChunkResult>;

// The request receiver the workers share: one waits on the channel while
// holding the lock, the others wait for the lock.
struct SharedRequests {
    explicit SharedRequests(Requests::Receiver r) : receiver(std::move(r)) {}
    std::mutex lock;
    Requests::Receiver receiver;
};

// Ends when recv yields nothing or a send fails, the two conditions the destructor brings about. A
// null block is sent like any other result, because load counts results to free its in-flight
// slots.
void worker_loop(unsigned index, const std::shared_ptr<SharedRequests>& requests,
                 const Results::Sender& results,
                 const std::shared_ptr<const WorldGenerator>& generator) {
    zuv_base::set_thread_name(fmt::format("zuv-voxel-{}", index));
    try {
        for (;;) {
            std::optional<IVec3> request;
            {
                // The lock covers only the wait for a request; generation runs after its scope
                // ends, so the workers generate in parallel.
                std::lock_guard held(requests->lock);
                request = requests->receiver.recv();
            }
            if (!request) return;  // the world was dropped
            std::unique_ptr<VoxelBlock> block = generator->generate_chunk(*request);
            if (!results.send({*request, std::move(block)})) return;
        }
    } catch (const std::exception& e) {
        // Nothing poisons the shared lock in C++: the failing worker ends
        // alone and the others keep serving requests.
        zuv_base::log_error(kLogTarget, "voxel worker {}: {}", index, e.what());
    }
}

// The chunk `d` away from `c`, or none past the ends of the 32-bit range: a
// point far out saturates its chunk at those ends, and stepping on from
// there must neither wrap nor overflow.
std::optional<IVec3> offset_chunk(IVec3 c, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    // The sums are made in 64 bits, where two 32-bit values cannot overflow, and tested before
    // narrowing: 2147483647 + 1 gives 2147483648, which is above hi, so there is no such chunk.
    const std::int64_t x = std::int64_t{c.x} + dx, y = std::int64_t{c.y} + dy,
                       z = std::int64_t{c.z} + dz;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    if (x < lo || x > hi || y < lo || y > hi || z < lo || z > hi) return std::nullopt;
    return IVec3{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                 static_cast<std::int32_t>(z)};
}

float squared(float v) {
    return v * v;
}

}  // namespace

std::int32_t floor_to_i32(float v) {
    if (std::isnan(v)) return 0;
    const float f = std::floor(v);
    // Both limits are tested before the cast, which is undefined for a float outside the integer's
    // range. As a float, 2147483647 rounds up to 2147483648, so the largest value that reaches the
    // cast is 2147483520.
    if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    if (f >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(f);
}

IVec3 chunk_of_point(Vec3 p) {
    return {floor_to_i32(p.x * 0.0625f), floor_to_i32(p.y * 0.0625f), floor_to_i32(p.z * 0.0625f)};
}

// Zero has to be handled first, since 0 - 1 wraps to a huge unsigned number that the clamp would
// turn into 6. One processor gives 1 worker, four give 3 and sixteen give 6.
unsigned planned_workers(unsigned logical_processors) {
    if (logical_processors == 0) return 2;
    return std::clamp(logical_processors - 1, 1U, 6U);
}

// Works out the chunk box from the generator's contents, then starts the workers. The generator is
// dereferenced at once, so it must not be null.
VoxelWorld::VoxelWorld(std::shared_ptr<const WorldGenerator> generator_,
                       std::int32_t view_distance_, Entity root_, WorkerOptions options)
    : generator(std::move(generator_)), root(root_), view_distance(view_distance_) {
    const WorldGenerator& g = *generator;
    // These margins match those of overlaps_haven in the generator and must change with them. With
    // a haven_radius of 40 and a depth of 30, x and z run from -52 to 52 and y from -38 to 32,
    // which is chunks -4 to 3 and -3 to 2.
    float min_x = -1.3f * g.haven_radius, max_x = 1.3f * g.haven_radius;
    float min_z = min_x, max_z = max_x;
    float min_y = -8.0f - g.depth, max_y = 32.0f;
    for (const Asteroid& a : g.asteroids) {
        // asteroid_fill writes nothing beyond 1.35 radii, so 1.4 keeps every asteroid voxel inside
        // the box.
        const float reach = 1.4f * a.radius;
        min_x = std::min(min_x, a.center.x - reach);
        max_x = std::max(max_x, a.center.x + reach);
        min_y = std::min(min_y, a.center.y - reach);
        max_y = std::max(max_y, a.center.y + reach);
        min_z = std::min(min_z, a.center.z - reach);
        max_z = std::max(max_z, a.center.z + reach);
    }
    bounds_min = {floor_to_i32(min_x / 16.0f), floor_to_i32(min_y / 16.0f),
                  floor_to_i32(min_z / 16.0f)};
    bounds_max = {floor_to_i32(max_x / 16.0f), floor_to_i32(max_y / 16.0f),
                  floor_to_i32(max_z / 16.0f)};

    const unsigned n = options.workers.value_or(planned_workers(options.processors));
    auto [request_sender, request_receiver] = Requests::make();
    auto [result_sender, result_receiver] = Results::make();
    auto shared = std::make_shared<SharedRequests>(std::move(request_receiver));
    for (unsigned i = 0; i < n; ++i) {
        try {
            // Each thread owns a copy of the result sender and of both shared pointers, so the
            // generator and the request receiver live as long as a worker needs them.
            threads_.emplace_back([i, shared, sender = result_sender, gen = generator] {
                worker_loop(i, shared, sender, gen);
            });
        } catch (const std::system_error& e) {
            // A thread that cannot start is only logged. Requests are not tied to a worker, so the
            // ones that did start serve them all.
            zuv_base::log_warn(kLogTarget, "voxel worker {}: {}", i, e.code().message());
        }
    }
    requests_.emplace(std::move(request_sender));
    results_.emplace(std::move(result_receiver));
    // Three requests per planned worker leave some queued between two calls of load; 6 workers
    // allow 18. With 0 workers the limit is 0, and load sends no requests at all.
    max_in_flight_ = 3 * static_cast<std::size_t>(n);
}

VoxelWorld::~VoxelWorld() {
    // Closing the request channel wakes the waiting worker; dropping the
    // result receiver makes a busy worker's send fail after its chunk.
    requests_.reset();
    results_.reset();
    // Both channel ends must be gone before the joins, or a worker waiting in recv would never
    // return and the join would block for good.
    for (std::thread& t : threads_) t.join();
}

bool VoxelWorld::in_bounds(IVec3 c) const {
    return c.x >= bounds_min.x && c.x <= bounds_max.x && c.y >= bounds_min.y &&
           c.y <= bounds_max.y && c.z >= bounds_min.z && c.z <= bounds_max.z;
}

// Checks all 26 neighbours, diagonals included, because build_mesh copies border voxels from each
// of them. A neighbour outside the bounds does not count as missing: load and prime never bring it
// in, so waiting for it would leave chunks at the edge without a mesh.
bool VoxelWorld::ready(IVec3 c) const {
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0 && dz == 0) continue;
                const IVec3 n = c + IVec3{dx, dy, dz};
                if (in_bounds(n) && !chunks.contains(n)) return false;
            }
        }
    }
    return true;
}

// Writes the recorded edits into the new block before storing it, and makes an air block first
// when a null one has edits. The chunk and its loaded neighbours are then flagged, since the faces
// at their borders depend on both sides.
void VoxelWorld::install(World&, IVec3 c, std::unique_ptr<VoxelBlock> block) {
    for (const auto& [p, id] : edits) {
        if (!(chunk_of_voxel(p) == c)) continue;
        if (!block) {
            block = std::make_unique<VoxelBlock>();
            block->fill(0);
        }
        const IVec3 l = local_of_voxel(p);
        (*block)[voxel_index(l.x, l.y, l.z)] = id;
    }
    // Read now because the move into the entry leaves block null.
    const bool has_block = block != nullptr;
    ChunkEntry& entry = chunks[c];
    entry = ChunkEntry{std::move(block), std::nullopt, has_block, false};
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                auto it = chunks.find(c + IVec3{dx, dy, dz});
                // A chunk without data has no faces of its own, so it is not queued for meshing.
                if (it != chunks.end() && it->second.data) it->second.needs_mesh = true;
            }
        }
    }
}

void VoxelWorld::stream(World& world, Vec3 viewer) {
    // Loading comes first so that a chunk whose last neighbour has just arrived can be meshed in
    // the same frame, and so that no mesh is built for a chunk about to be unloaded.
    load(world, viewer);
    remesh(world, viewer, 5.0, 10);
}

void VoxelWorld::load(World& world, Vec3 viewer) {
    // Results.
    std::vector<ChunkResult> taken;
    if (results_) {
        while (auto result = results_->try_recv()) taken.push_back(std::move(*result));
    }
    // The minimum keeps the unsigned count from wrapping below zero.
    in_flight_ -= std::min(in_flight_, taken.size());
    for (ChunkResult& result : taken) {
        // A result is taken in even if the viewer has moved away since the request; the unload
        // step at the end of this call then removes it if it is too far.
        pending.erase(result.coord);
        install(world, result.coord, std::move(result.block));
    }

    // Centre and the wanted list.
    const IVec3 now = chunk_of_point(viewer);
    const std::int32_t r = view_distance;
    // The list is rebuilt only when the viewer enters another chunk. Code that needs a new list at
    // the same place has to reset center first.
    if (!center || !(*center == now)) {
        struct Candidate {
            std::int64_t d2;
            IVec3 c;
        };
        std::vector<Candidate> kept;
        for (std::int32_t dz = -r; dz <= r; ++dz) {
            for (std::int32_t dy = -r; dy <= r; ++dy) {
                for (std::int32_t dx = -r; dx <= r; ++dx) {
                    // Keeps a ball, not a cube: with r = 2, offset (2, 0, 0) has d2 = 4 and stays,
                    // while (2, 1, 0) has 5 and is left out.
                    const std::int64_t d2 =
                        std::int64_t{dx} * dx + std::int64_t{dy} * dy + std::int64_t{dz} * dz;
                    if (d2 > std::int64_t{r} * r) continue;
                    const auto c = offset_chunk(now, dx, dy, dz);
                    if (c && in_bounds(*c)) kept.push_back({d2, *c});
                }
            }
        }
        // A stable sort leaves chunks at equal distance in scan order, so the request order is the
        // same on each run.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Candidate& a, const Candidate& b) { return a.d2 < b.d2; });
        wanted.clear();
        wanted.reserve(kept.size());
        for (const Candidate& k : kept) wanted.push_back(k.c);
        center = now;
    }

    // Requests.
    for (const IVec3 c : wanted) {
        if (chunks.contains(c) || pending.contains(c)) continue;
        // Chunks the generator rules out are installed as air right away, with no trip through a
        // worker, and count as loaded for ready at once.
        if (!generator->may_contain(c)) {
            install(world, c, nullptr);
            continue;
        }
        // The loop goes on instead of stopping at the limit, because later entries may be plain
        // air, which needs no slot.
        if (in_flight_ >= max_in_flight_) continue;
        // Counted and marked pending only once sent; after a failed send the chunk is simply tried
        // again on the next call.
        if (requests_ && requests_->send(c)) {
            in_flight_ += 1;
            pending.insert(c);
        }
    }

    // Unload beyond the view distance + 2.
    const std::int64_t limit = (std::int64_t{r} + 2) * (std::int64_t{r} + 2);
    for (auto it = chunks.begin(); it != chunks.end();) {
        const std::int64_t dx = std::int64_t{it->first.x} - center->x;
        const std::int64_t dy = std::int64_t{it->first.y} - center->y;
        const std::int64_t dz = std::int64_t{it->first.z} - center->z;
        if (dx * dx + dy * dy + dz * dz <= limit) {
            ++it;
            continue;
        }
        // The entity goes first because its id is lost with the entry. The edits stay, for install
        // to apply when the chunk comes back.
        if (it->second.entity) despawn_chunk_entity(world, *it->second.entity);
        it = chunks.erase(it);
    }
}

void VoxelWorld::remesh(World& world, Vec3 viewer, double budget_ms, std::size_t max_count) {
    struct Candidate {
        bool not_urgent;
        float d;
        IVec3 c;
    };
    // The viewer in chunk units, to compare with chunk centres at c + 0.5.
    const Vec3 v = viewer * 0.0625f;
    std::vector<Candidate> candidates;
    for (const auto& [c, entry] : chunks) {
        if (!entry.needs_mesh || !ready(c)) continue;
        const float d = squared(static_cast<float>(c.x) + 0.5f - v.x) +
                        squared(static_cast<float>(c.y) + 0.5f - v.y) +
                        squared(static_cast<float>(c.z) + 0.5f - v.z);
        candidates.push_back({!entry.urgent, d, c});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         if (a.not_urgent != b.not_urgent) return !a.not_urgent;
                         // strong_order also ranks NaN, which a plain less-than would not do
                         // consistently, and the sort requires a consistent order.
                         return std::strong_order(a.d, b.d) < 0;
                     });
    const auto start = std::chrono::steady_clock::now();
    std::size_t built = 0;
    for (const Candidate& candidate : candidates) {
        if (candidate.not_urgent) {
            const double spent =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            // The urgent chunks lead the list and are all built by now. They count towards both
            // limits, so ten of them use up a max_count of 10. Time is checked before a build, so
            // the last one may overrun the budget.
            if (built >= max_count || spent > budget_ms) break;
        }
        build_mesh(world, candidate.c, chunks.at(candidate.c));
        built += 1;
    }
}

// Gathers the chunk and a one-voxel shell of its neighbours, meshes them and brings the entity in
// line with the result: an empty mesh removes it, a first mesh spawns it and a later one replaces
// its vertices. The entry must be the one stored under c.
void VoxelWorld::build_mesh(World& world, IVec3 c, ChunkEntry& entry) {
    ChunkMesh mesh;
    if (entry.data) {
        // Starts as all zeros, so neighbours that are missing or hold no data read as air.
        PaddedBlock padded{};
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    auto it = chunks.find(c + IVec3{dx, dy, dz});
                    if (it == chunks.end() || !it->second.data) continue;
                    const VoxelBlock& src = *it->second.data;
                    // The part of this neighbour that lies in -1..16.
                    auto span = [](int d, int& lo, int& hi) {
                        // d = -1 takes only layer 15, which the shift by 16 * d puts at -1; d = 1
                        // takes layer 0, which lands on 16; d = 0 takes all 16 layers. A corner
                        // neighbour therefore gives a single voxel.
                        lo = d < 0 ? 15 : 0;
                        hi = d > 0 ? 0 : 15;
                    };
                    int x0, x1, y0, y1, z0, z1;
                    span(dx, x0, x1);
                    span(dy, y0, y1);
                    span(dz, z0, z1);
                    for (int y = y0; y <= y1; ++y)
                        for (int z = z0; z <= z1; ++z)
                            for (int x = x0; x <= x1; ++x)
                                padded[padded_index(x + 16 * dx, y + 16 * dy, z + 16 * dz)] =
                                    src[voxel_index(x, y, z)];
                }
            }
        }
        mesh = mesh_chunk(padded, {c.x * 16, c.y * 16, c.z * 16});
    }
    meshes_built += 1;
    // Cleared before the early return below, or a chunk with an empty mesh would be picked again
    // each frame.
    entry.needs_mesh = false;
    entry.urgent = false;

    if (mesh.vertices.empty()) {
        if (entry.entity) {
            const Entity e = *entry.entity;
            entry.entity.reset();
            despawn_chunk_entity(world, e);
        }
        return;
    }
    if (!entry.entity) {
        zuv_scene::Transform transform;
        transform.translation = {static_cast<float>(c.x * 16), static_cast<float>(c.y * 16),
                                 static_cast<float>(c.z * 16)};
        const Entity e =
            zuv_scene::spawn_named(world, fmt::format("Chunk {} {} {}", c.x, c.y, c.z), transform);
        zuv_gamesys::Model model;
        model.mesh = zuv_gamesys::BuiltinMesh::Cube;
        model.color = {1.0f, 1.0f, 1.0f, 1.0f};
        model.unlit = false;
        model.visible = true;
        world.insert(e, std::move(model));
        if (world.is_alive(root)) zuv_scene::set_parent(world, e, root);
        entry.entity = e;
    }
    // Taken before the vertices are moved out.
    const auto count = static_cast<std::uint32_t>(mesh.vertices.size());
    zuv_render::DeformedMesh deformed;
    deformed.vertices = std::move(mesh.vertices);
    deformed.colors = std::move(mesh.colors);
    deformed.parts = {{0, 0, count}};
    // The counter grew for this build, so a rebuilt mesh carries a different generation from the
    // one it replaces.
    deformed.generation = meshes_built;
    // Used without a test, so the Deformed resource must be in the world before the first
    // non-empty mesh is built.
    world.resource_mut<zuv_render::Deformed>()->meshes[*entry.entity] = std::move(deformed);
}

// Removes the mesh stored under the entity as well; despawning alone would leave it in the
// Deformed map.
void VoxelWorld::despawn_chunk_entity(World& world, Entity e) {
    if (auto deformed = world.get_resource_mut<zuv_render::Deformed>()) deformed->meshes.erase(e);
    zuv_scene::despawn_recursive(world, e);
}

// Loads one layer more than radius, so that the chunks within radius have their neighbours and can
// be meshed at once: a radius of 2 visits 7 x 7 x 7 chunks, of which the inner 5 x 5 x 5 are
// surrounded. It leaves center and wanted alone.
void VoxelWorld::prime(World& world, Vec3 point, std::int32_t radius) {
    const IVec3 q = chunk_of_point(point);
    const std::int32_t m = radius + 1;
    for (std::int32_t dz = -m; dz <= m; ++dz) {
        for (std::int32_t dy = -m; dy <= m; ++dy) {
            for (std::int32_t dx = -m; dx <= m; ++dx) {
                const auto c = offset_chunk(q, dx, dy, dz);
                if (!c || !in_bounds(*c) || chunks.contains(*c)) continue;
                install(world, *c, generator->generate_chunk(*c));
            }
        }
    }
    remesh(world, point, std::numeric_limits<double>::infinity(),
           std::numeric_limits<std::size_t>::max());
}

// The edits and the wanted list stay, so the next load asks for the chunks again and install puts
// the edits back.
void VoxelWorld::clear_chunks(World& world) {
    for (auto& [c, entry] : chunks) {
        if (entry.entity) despawn_chunk_entity(world, *entry.entity);
    }
    chunks.clear();
}

// A loaded chunk without data is known air, and so is one that is not loaded and lies outside the
// bounds. Only a missing chunk inside them gives an unknown voxel.
VoxelLookup VoxelWorld::voxel(IVec3 p) const {
    const IVec3 c = chunk_of_voxel(p);
    auto it = chunks.find(c);
    if (it != chunks.end()) {
        if (!it->second.data) return {true, 0};
        const IVec3 l = local_of_voxel(p);
        return {true, (*it->second.data)[voxel_index(l.x, l.y, l.z)]};
    }
    if (!in_bounds(c)) return {true, 0};
    return {false, 0};
}

// Steps from voxel to voxel through the nearest face, with t_next holding the distance to the next
// face on each axis. From (0.5, 0.5, 0.5) along +x, t_next[0] is 0.5, so voxel (1, 0, 0) is
// entered at 0.5 with normal (-1, 0, 0). Voxels that are not known are passed through like air.
std::optional<RayHit> VoxelWorld::raycast(Vec3 o, Vec3 d, float m) const {
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float inv = 1.0f / len;
    // A zero direction makes inv infinite and an infinite one makes it 0; both are refused, as is
    // NaN.
    if (!std::isfinite(inv) || !(inv > 0.0f)) return std::nullopt;
    const float u[3] = {d.x * inv, d.y * inv, d.z * inv};
    const float origin[3] = {o.x, o.y, o.z};
    std::int32_t v[3];
    std::int32_t step[3];
    float t_next[3];
    float t_delta[3];
    for (int a = 0; a < 3; ++a) {
        const float fl = std::floor(origin[a]);
        v[a] = floor_to_i32(origin[a]);
        step[a] = u[a] > 0.0f ? 1 : -1;
        // An origin exactly on a face with a negative direction gets 0, so the first step goes
        // straight into the voxel below that face.
        if (u[a] > 0.0f)
            t_next[a] = (fl + 1.0f - origin[a]) / u[a];
        else if (u[a] < 0.0f)
            t_next[a] = (origin[a] - fl) / -u[a];
        else
            t_next[a] = std::numeric_limits<float>::infinity();
        t_delta[a] = 1.0f / std::fabs(u[a]);
    }
    IVec3 normal{0, 0, 0};
    if (m < 0.0f) return std::nullopt;
    // A finite distance bounds the walk; a non-finite one is cut off where
    // no float ray can still be in the world.
    for (std::uint32_t guard = 0; guard < 1'000'000U; ++guard) {
        const IVec3 here{v[0], v[1], v[2]};
        const VoxelLookup look = voxel(here);
        if (look.known && look.id != 0) return RayHit{here, normal};
        int axis;
        // On a tie the later axis is stepped first: z before y, and y before x.
        if (t_next[0] < t_next[1] && t_next[0] < t_next[2])
            axis = 0;
        else if (t_next[1] < t_next[2])
            axis = 1;
        else
            axis = 2;
        std::int32_t n[3] = {0, 0, 0};
        // The normal points against the step and is set before the new voxel is looked at, so a
        // hit at the top of the loop reports the face just crossed.
        n[axis] = -step[axis];
        normal = {n[0], n[1], n[2]};
        // A ray from a saturated point has nowhere to go past the ends of
        // the 32-bit range, and no chunk lies there.
        if (step[axis] > 0 ? v[axis] == std::numeric_limits<std::int32_t>::max()
                           : v[axis] == std::numeric_limits<std::int32_t>::min())
            return std::nullopt;
        v[axis] += step[axis];
        // The distance at which the new voxel is entered, read before t_next moves on. With m = 5,
        // a voxel entered at 5 is still looked at and one entered at 5.1 is not.
        const float t = t_next[axis];
        t_next[axis] += t_delta[axis];
        // The negated form also stops on a NaN distance, after the starting voxel alone.
        if (!(t <= m)) return std::nullopt;
    }
    return std::nullopt;
}

zuv_base::Result<void> VoxelWorld::set_voxel(IVec3 p, std::uint8_t id) {
    // The mesher looks every kind up in the block table; a kind past it
    // would stop the game at the chunk's next mesh.
    if (id >= kBlockKinds)
        return zuv_base::fail("voxel kind {} is not a block kind (0 to {})", id, kBlockKinds - 1);
    const IVec3 c = chunk_of_voxel(p);
    auto it = chunks.find(c);
    if (it == chunks.end())
        return zuv_base::fail("the chunk of voxel ({}, {}, {}) is not loaded", p.x, p.y, p.z);
    ChunkEntry& entry = it->second;
    // An all-air chunk has no block, so it gets one filled with air before its first edit.
    if (!entry.data) {
        entry.data = std::make_unique<VoxelBlock>();
        entry.data->fill(0);
    }
    const IVec3 l = local_of_voxel(p);
    (*entry.data)[voxel_index(l.x, l.y, l.z)] = id;
    // Recorded for id 0 too, so a voxel that was dug out is still gone after the chunk is
    // generated again.
    edits[p] = id;
    const std::int32_t local[3] = {l.x, l.y, l.z};
    // A neighbour is flagged only if its padded copy contains this voxel, which means the voxel
    // touches their shared border. Local (0, 5, 15) flags four chunks: its own and those at (-1,
    // 0, 0), (0, 0, 1) and (-1, 0, 1).
    auto allowed = [&](int axis, int d) {
        return d == 0 || (d == -1 && local[axis] == 0) || (d == 1 && local[axis] == 15);
    };
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (!allowed(0, dx) || !allowed(1, dy) || !allowed(2, dz)) continue;
                auto n = chunks.find(c + IVec3{dx, dy, dz});
                if (n == chunks.end()) continue;
                n->second.needs_mesh = true;
                n->second.urgent = true;
            }
        }
    }
    return {};
}

}  // namespace zuv_voxel
