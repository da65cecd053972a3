// The CPU side of recording a view's shadow volumes: pool ranges, the
// infinite-far projection, how each volume set of the plan is served (cache,
// exact-size range or view arena) and the job records it runs, and the debug
// lines the CPU draws itself.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "zuv_base/fatal.hpp"
#include "zuv_shadow/volumes.hpp"

namespace zuv_shadow {

namespace {

using zuv_gamesys::ShadowDebug;

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Where a counted-on-the-CPU set lives in the pool's managed half.
struct ExactPlacement {
    // An exact count of 0 leaves its first at 0, because take_range hands out 0 for an empty
    // request and takes nothing from the free list.
    std::uint64_t first_a = 0;
    std::uint64_t first_b = 0;
    std::uint32_t command_a = 0;
    std::uint32_t command_b = 0;
};

// The list is used as a stack. The caller must have checked that it is not empty, as back() on an
// empty vector is undefined; both users test for at least two entries first.
std::uint32_t pop_command(std::vector<std::uint32_t>& commands) {
    const std::uint32_t command = commands.back();
    commands.pop_back();
    return command;
}

// Gives a cache entry's ranges and commands back (its map entry stays).
void release_cached(ShadowVolumes& state, const DrawRecord& record) {
    // Both commands go back even when one half of the set is empty, because place_exact takes a
    // pair whatever the counts are. The caller must erase the map entry afterwards, or the same
    // ranges would be freed again later.
    release_range(state.free_ranges, record.first_a, record.count_a);
    release_range(state.free_ranges, record.first_b, record.count_b);
    state.free_commands.push_back(record.command_a);
    state.free_commands.push_back(record.command_b);
}

// Ranges of the exact sizes and two commands, evicting cached sets not used
// this frame until they fit; none when nothing is left to evict.
std::optional<ExactPlacement> place_exact(ShadowVolumes& state, const SetSizes& sizes) {
    // Each pass either returns or erases one cache entry, so the loop ends. A failed call may
    // already have evicted every stale entry, and those evictions are not undone.
    for (;;) {
        const std::optional<std::uint64_t> first_a = take_range(state.free_ranges, sizes.count_a);
        std::optional<std::uint64_t> first_b;
        if (first_a) first_b = take_range(state.free_ranges, sizes.count_b);
        if (first_a && first_b && state.free_commands.size() >= 2) {
            ExactPlacement placed;
            placed.first_a = *first_a;
            placed.first_b = *first_b;
            placed.command_a = pop_command(state.free_commands);
            placed.command_b = pop_command(state.free_commands);
            return placed;
        }
        // A partial success is returned before evicting, so nothing leaks into the next pass and
        // the freed space can merge with the victim's ranges into one large enough block.
        if (first_a) release_range(state.free_ranges, *first_a, sizes.count_a);
        if (first_b) release_range(state.free_ranges, *first_b, sizes.count_b);

        // Entries stamped with the current frame are skipped because draw records made earlier in
        // this frame may point at their ranges. The choice is the first stale entry in the map's
        // iteration order, not the least recently used one.
        auto victim = std::find_if(
            state.set_cache.begin(), state.set_cache.end(),
            [&](const auto& entry) { return entry.second.record.frame < state.frame_count; });
        if (victim == state.set_cache.end()) return std::nullopt;
        release_cached(state, victim->second.record);
        state.set_cache.erase(victim);
    }
}

// Matrices are indexed at(column, row), so column 3 holds the translation. No divide by w takes
// place, which makes this suitable for affine model matrices only.
Vec3 transform_point(const Mat4& m, Vec3 p) {
    return {m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0),
            m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1),
            m.at(0, 2) * p.x + m.at(1, 2) * p.y + m.at(2, 2) * p.z + m.at(3, 2)};
}

// An orthonormal pair perpendicular to the unit vector d, without a branch
// on its direction.
std::pair<Vec3, Vec3> basis_of(Vec3 d) {
    // Giving s the sign of d.z keeps s + d.z at a magnitude of at least 1, so the division below
    // cannot hit zero. For d = (0, 0, 1), s = 1, a = -0.5 and b = 0, which yields (1, 0, 0) and
    // (0, 1, 0).
    const float s = std::copysign(1.0f, d.z);
    const float a = -1.0f / (s + d.z);
    const float b = d.x * d.y * a;
    return {Vec3{1.0f + s * d.x * d.x * a, s * b, -s * d.x}, Vec3{b, s + d.y * d.y * a, -d.y}};
}

void line(std::vector<DebugVertex>& out, Vec3 a, Vec3 b, Vec4 color) {
    out.push_back({Vec4{a.x, a.y, a.z, 1.0f}, color});
    out.push_back({Vec4{b.x, b.y, b.z, 1.0f}, color});
}

void bounds_lines(const LightPlan& light, std::span<const VolumeCaster> casters,
                  std::vector<DebugVertex>& out) {
    for (const std::uint64_t index : light.casters) {
        // An index beyond the span is skipped here, whereas walk_sets treats one in a job as
        // fatal.
        if (index >= casters.size()) continue;
        const PlanCaster& caster = casters[index].plan;
        const Vec4 color =
            caster.dynamic ? Vec4{1.0f, 0.5f, 0.2f, 0.9f} : Vec4{0.3f, 1.0f, 0.6f, 0.9f};
        std::array<Vec3, 8> corners;
        for (int i = 0; i < 8; ++i) {
            // Bits 0, 1 and 2 of i pick the maximum on x, y and z. Corner 5 (binary 101) is
            // therefore max x, min y, max z.
            const Vec3 local{(i & 1) ? caster.bounds_max.x : caster.bounds_min.x,
                             (i & 2) ? caster.bounds_max.y : caster.bounds_min.y,
                             (i & 4) ? caster.bounds_max.z : caster.bounds_min.z};
            corners[i] = transform_point(caster.model, local);
        }
        // The box's edges join corners that differ in one axis.
        for (int i = 0; i < 8; ++i) {
            for (const int axis : {1, 2, 4}) {
                // Starting only from the corner whose axis bit is clear draws each edge once: 8
                // corners times 3 axes gives 24 pairs, and half of them pass, leaving the 12
                // edges.
                if ((i & axis) == 0) line(out, corners[i], corners[i | axis], color);
            }
        }
    }
}

void influence_lines(const LightPlan& light, std::vector<DebugVertex>& out) {
    constexpr Vec4 color{1.0f, 0.9f, 0.35f, 0.8f};
    const Vec3 d = light.direction;
    const auto [b1, b2] = basis_of(d);
    if (light.kind == kKindDirectional) {
        // Five parallel lines, each 12 units long, run along the direction near the world origin,
        // at offsets -4, -2, 0, 2 and 4 along b1. The light's position plays no part.
        for (int j = -2; j <= 2; ++j) {
            const Vec3 across = b2 + b1 * (2.0f * static_cast<float>(j));
            line(out, across - d * 6.0f, across + d * 6.0f, color);
        }
        return;
    }
    constexpr int segments = 48;
    // Three circles of radius range, one around each world axis, outline the reach of every light
    // that is not directional, spots included.
    for (const Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
        const auto [c1, c2] = basis_of(axis);
        auto point = [&](int i) {
            const float theta = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
            return light.position + (c1 * std::cos(theta) + c2 * std::sin(theta)) * light.range;
        };
        for (int i = 0; i < segments; ++i) line(out, point(i), point(i + 1), color);
    }
    if (light.kind == kKindSpot) {
        // cone_angle is the full angle in degrees, so 60 becomes a half angle of about 0.524
        // radians. The cap of 1.5 radians keeps the rays just short of a flat disc for very wide
        // cones.
        const float half =
            std::min(light.cone_angle * std::numbers::pi_v<float> / 180.0f * 0.5f, 1.5f);
        for (int j = 0; j < 8; ++j) {
            const float theta = kTwoPi * static_cast<float>(j) / 8.0f;
            const Vec3 ray =
                zuv_base::normalize(d * std::cos(half) +
                                    (b1 * std::cos(theta) + b2 * std::sin(theta)) * std::sin(half));
            line(out, light.position, light.position + ray * light.range, color);
        }
    }
}

}  // namespace

// First fit over a list sorted by start. Taking 30 from {0, 100} returns 0 and leaves {30, 70}. A
// count of 0 succeeds without touching the list, and release_range ignores 0 to match.
std::optional<std::uint64_t> take_range(std::vector<FreeRange>& free_ranges, std::uint64_t count) {
    if (count == 0) return 0;
    for (auto it = free_ranges.begin(); it != free_ranges.end(); ++it) {
        if (it->count < count) continue;
        const std::uint64_t first = it->first;
        if (it->count == count) {
            free_ranges.erase(it);
        } else {
            // Cutting from the front moves the start forward but never past the next range, so the
            // list stays sorted.
            it->first += count;
            it->count -= count;
        }
        return first;
    }
    return std::nullopt;
}

// Keeps the list sorted and free of touching neighbours. Releasing {0, 30} beside {30, 70}
// restores {0, 100}. The range must have come from take_range and be released once, since overlap
// is not checked.
void release_range(std::vector<FreeRange>& free_ranges, std::uint64_t first, std::uint64_t count) {
    if (count == 0) return;
    auto at = std::lower_bound(
        free_ranges.begin(), free_ranges.end(), first,
        [](const FreeRange& range, std::uint64_t value) { return range.first < value; });
    at = free_ranges.insert(at, FreeRange{first, count});
    // The following range is merged first: erasing it leaves the iterator to the new range valid,
    // and the merge with the previous range then carries the combined count.
    if (auto next = at + 1; next != free_ranges.end() && at->first + at->count == next->first) {
        at->count += next->count;
        free_ranges.erase(next);
    }
    if (at != free_ranges.begin()) {
        auto previous = at - 1;
        if (previous->first + previous->count == at->first) {
            previous->count += at->count;
            free_ranges.erase(at);
        }
    }
}

Mat4 infinite_far_view_proj(const Mat4& projection, const Mat4& view) {
    // at(column, row): P(3,2) is at(2, 3), P(2,3) is at(3, 2).
    Mat4 p = projection;
    // A perspective matrix takes w from z and has no constant term in w. An orthographic one fails
    // this test and is multiplied through unchanged.
    const bool perspective = p.at(2, 3) != 0.0f && p.at(3, 3) == 0.0f;
    if (perspective && p.at(2, 2) != 0.0f) {
        // The quotient equals the near distance only for a projection that maps the near plane to
        // depth 0. With near 0.1 and far 100, about -0.1001 / -1.001 gives 0.1.
        const float near = p.at(3, 2) / p.at(2, 2);
        if (std::isfinite(near) && near > 0.0f) {
            // Depth 0 at the near plane and 0.999999 at infinity (w = 0), so
            // the far plane never clips a volume.
            p.at(2, 2) = -0.999999f;
            p.at(3, 2) = -0.999999f * near;
        }
    }
    return p * view;
}

// Modes that map to 0 add no GPU primitives, so walk_sets can still serve their sets from the
// cache. Bounds and Influence are among them and are drawn by append_debug_lines instead.
std::uint32_t debug_job_flags(ShadowDebug debug) {
    switch (debug) {
        case ShadowDebug::Silhouettes:
            return kFlagDebugSilhouette;
        case ShadowDebug::FrontFaces:
            return kFlagDebugFront;
        case ShadowDebug::BackFaces:
            return kFlagDebugBack;
        case ShadowDebug::Extrusion:
            return kFlagDebugExtrusion;
        default:
            return 0;
    }
}

Job make_job(const VolumeCaster& caster, std::uint64_t caster_index, const CasterJob& job,
             const LightPlan& light, const LightSample& sample, std::uint32_t debug_flags,
             std::uint32_t command_a, std::uint32_t command_b) {
    const PlanCaster& c = caster.plan;
    // Only the model matrix and bounds are filled in, and the mesh serves just to compute the
    // debug ray length.
    ShadowCasterMesh mesh;
    mesh.model = c.model;
    mesh.bounds_min = c.bounds_min;
    mesh.bounds_max = c.bounds_max;

    std::uint32_t flags = debug_flags;
    if (job.two_sided) flags |= kFlagTwoSided;
    if (job.caps) flags |= kFlagCaps;

    Job out;
    out.model = c.model;
    const Vec3 l = sample.light.value;
    // w tells the two kinds of light apart: 1 for a positional light, 0 otherwise.
    out.light = {l.x, l.y, l.z, sample.light.positional != 0 ? 1.0f : 0.0f};
    out.params = {light.extrusion, light.bias, debug_ray_length(mesh), 0.0f};
    out.counts = {caster.vertex_stride, c.triangles, c.edges, flags};
    // A job writes to one command only: B for caps, A for the rest. walk_sets sets has_a and has_b
    // by the same test, so the two must change together.
    out.output = {0, 0, job.caps ? command_b : command_a, static_cast<std::uint32_t>(caster_index)};
    return out;
}

// Serves each set by the first route that works: a cache hit, an exact-size range, then the view
// arena. Pass the result to release_view_sets afterwards, or the arena commands never return to
// the free list.
ViewSets walk_sets(ShadowVolumes& state, const ShadowPlan& plan,
                   std::span<const VolumeCaster> casters, std::uint64_t view, VolumeStats& stats) {
    ViewSets out;
    out.draws.resize(plan.lights.size());
    for (std::size_t li = 0; li < plan.lights.size(); ++li) {
        const LightPlan& light = plan.lights[li];
        const std::uint32_t light_flags = debug_job_flags(light.shadow.debug);
        if (light_flags != 0) out.gpu_debug = true;
        // One channel is pushed for each light, even one without samples, so channels and draws
        // share the same light index.
        out.channels.push_back(ShadowSlot{light.entity, light.index});
        out.draws[li].resize(light.samples.size());

        for (std::size_t si = 0; si < light.samples.size(); ++si) {
            const LightSample& sample = light.samples[si];
            // Debug primitives come from the first sample only.
            const std::uint32_t flags = si == 0 ? light_flags : 0;
            std::vector<DrawRecord>& draws = out.draws[li][si];

            for (const VolumeSet* set : {&sample.cached, &sample.dynamic}) {
                if (set->jobs.empty()) continue;
                // A set with debug flags bypasses the cache, since a hit records no jobs and so
                // would produce no debug primitives.
                const bool cacheable = set->cached && flags == 0;

                if (cacheable) {
                    if (auto hit = state.set_cache.find(set->fingerprint);
                        hit != state.set_cache.end()) {
                        // Stamping the entry before copying it protects its ranges from
                        // place_exact for the rest of this frame.
                        hit->second.record.frame = state.frame_count;
                        stats.cached += 1;
                        draws.push_back(hit->second.record);
                        continue;
                    }
                }

                stats.regenerated += 1;
                bool has_a = false;
                bool has_b = false;
                for (const CasterJob& job : set->jobs) {
                    // Checked for the whole set before append_jobs indexes casters without a test
                    // of its own.
                    if (job.caster >= casters.size()) {
                        zuv_base::fatal("shadow caster index {} out of range ({} casters)",
                                        job.caster, casters.size());
                    }
                    (job.caps ? has_b : has_a) = true;
                }
                auto append_jobs = [&](std::vector<Job>& jobs, std::uint32_t a, std::uint32_t b) {
                    for (const CasterJob& job : set->jobs) {
                        jobs.push_back(make_job(casters[job.caster], job.caster, job, light, sample,
                                                flags, a, b));
                    }
                };

                if (cacheable) {
                    // Exact placement needs sizes already known for this fingerprint. Without them
                    // the set takes the arena route below and files a size request.
                    if (auto known = state.set_sizes.find(set->fingerprint);
                        known != state.set_sizes.end()) {
                        if (const auto placed = place_exact(state, known->second)) {
                            const SetSizes& sizes = known->second;
                            out.written_commands.push_back(
                                {placed->command_a, placed->first_a, sizes.count_a});
                            out.written_commands.push_back(
                                {placed->command_b, placed->first_b, sizes.count_b});
                            append_jobs(out.write_jobs, placed->command_a, placed->command_b);
                            DrawRecord record;
                            record.first_a = placed->first_a;
                            record.count_a = sizes.count_a;
                            record.first_b = placed->first_b;
                            record.count_b = sizes.count_b;
                            record.frame = state.frame_count;
                            record.command_a = placed->command_a;
                            record.command_b = placed->command_b;
                            record.has_a = has_a;
                            record.has_b = has_b;
                            // The entry is stored before its jobs have run, so a later set with
                            // the same fingerprint in this walk already hits it. new_cache_entries
                            // remembers it in case the recording is dropped.
                            state.set_cache.insert_or_assign(set->fingerprint,
                                                             CachedSet{set->fingerprint, record});
                            out.new_cache_entries.push_back(set->fingerprint);
                            draws.push_back(record);
                            continue;
                        }
                    }
                }

                // Sized on the GPU in the view arena.
                if (state.free_commands.size() < 2) {
                    stats.budget += static_cast<std::uint32_t>(set->jobs.size());
                    continue;
                }
                DrawRecord record;
                // The ranges stay at their defaults here, because no counts are known on the CPU
                // for this route.
                record.command_a = pop_command(state.free_commands);
                record.command_b = pop_command(state.free_commands);
                record.frame = state.frame_count;
                record.has_a = has_a;
                record.has_b = has_b;
                out.allocation_commands.push_back(record.command_a);
                out.allocation_commands.push_back(record.command_b);
                append_jobs(out.counted_jobs, record.command_a, record.command_b);
                if (cacheable) {
                    out.size_requests.push_back(
                        {view, set->fingerprint, record.command_a, record.command_b});
                }
                draws.push_back(record);
            }
        }
    }
    return out;
}

void release_view_sets(ShadowVolumes& state, const ViewSets& sets, bool recorded) {
    // Reversed, so the stack hands the same commands to the next view.
    for (auto it = sets.allocation_commands.rbegin(); it != sets.allocation_commands.rend(); ++it) {
        // Example: popping 8 then 7 lists them as 8, 7; pushing 7 then 8 puts 8 back on top, so
        // the next pop gives 8 again.
        state.free_commands.push_back(*it);
    }
    // Recorded sets keep their exact ranges and commands, which belong to the cache until
    // place_exact evicts them. Otherwise the write jobs never ran, and later hits would draw
    // ranges that were never filled, so the new entries are withdrawn.
    if (recorded) return;
    for (const std::uint64_t fingerprint : sets.new_cache_entries) {
        auto entry = state.set_cache.find(fingerprint);
        // An entry that is already gone is skipped, so its ranges and commands are not freed
        // twice.
        if (entry == state.set_cache.end()) continue;
        release_cached(state, entry->second.record);
        state.set_cache.erase(entry);
    }
}

// Appends to out without clearing it, so lines from several lights can gather in one list. Modes
// other than the two below add nothing.
void append_debug_lines(const LightPlan& light, std::span<const VolumeCaster> casters,
                        std::vector<DebugVertex>& out) {
    switch (light.shadow.debug) {
        case ShadowDebug::Bounds:
            bounds_lines(light, casters, out);
            break;
        case ShadowDebug::Influence:
            influence_lines(light, out);
            break;
        default:
            break;
    }
}

}  // namespace zuv_shadow
