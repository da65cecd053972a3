// The rig runtime's per-frame costs, each beside a reference timed in
// alternation with it. Skinning 100,000 vertices with four influences each,
// linear and dual-quaternion, beside a bare linear blend (four
// matrix-weighted sums per vertex, nothing else) as the floor; the skin
// weights of 100,000 vertices against 27 volumes beside a plain loop over
// vertices and volumes; and deform_rigs over 50 rigs of 10,000 vertices,
// moving every frame and standing still (the fingerprint path that skips
// skinning), beside the same rigs kept in plain arrays and skinned by a
// hand-written dual-quaternion loop.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "../common/ratios.hpp"
#include "zuv_core/app.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_rigg/module.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace {

using namespace zuv_rigg;
using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;

// Builds synthetic meshes, joints and weights, gives matching input to a runtime call and to a
// plain loop, and has zuv_bench::alternate time the two within one benchmark. Grids, inverse rests
// and the first deform are prepared outside the timed lambdas. For whole rigs, RigScene holds
// entities in a world while BareRigs holds the same poses in arrays; the two must agree in rig
// count, bone count, offsets and capsule sizes for their ratio to mean anything. main refers to
// benchmarks by string, so a renamed benchmark or changed argument must be followed there.
std::vector<MeshVertex> grid_vertices(std::size_t n) {
    std::vector<MeshVertex> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The index counts through layers of 100 by 100 points: vertex 12345 is column 45, row 23,
        // layer 1, which gives (-0.05, -0.27, -0.4).
        const float x = static_cast<float>(i % 100) * 0.01f - 0.5f;
        const float y = static_cast<float>((i / 100) % 100) * 0.01f - 0.5f;
        const float z = static_cast<float>(i / 10000) * 0.1f - 0.5f;
        v[i] = {{x, y, z}, {0, 1, 0}, {x, y}};
    }
    return v;
}

std::vector<SkinJoint> palette_of(int joints, float angle) {
    std::vector<SkinJoint> palette;
    for (int j = 0; j < joints; ++j) {
        const zuv_scene::Transform t{
            {0.01f * j, 0, 0}, zuv_scene::rotation_from_degrees(0, 0, angle * j), {1, 1, 1}};
        palette.push_back(SkinJoint::from_matrix(t.to_matrix()));
    }
    return palette;
}

// Vertex i follows joints i to i + 3, wrapped at the joint count: with 16 joints, vertex 14 gets
// 14, 15, 0 and 1. The quarters add up to one, which bare_linear_blend relies on because it does
// not divide by the total.
std::vector<SkinInfluences> four_influences(std::size_t n, int joints) {
    std::vector<SkinInfluences> w(n);
    for (std::size_t i = 0; i < n; ++i)
        for (int s = 0; s < 4; ++s)
            w[i].slots[s] = {static_cast<std::uint16_t>((i + s) % joints), 0.25f};
    return w;
}

// The floor: the linear blend's arithmetic alone, positions only.
void bare_linear_blend(const std::vector<MeshVertex>& vertices,
                       const std::vector<SkinInfluences>& weights,
                       const std::vector<SkinJoint>& palette, std::vector<MeshVertex>& out) {
    // out is written by index and not resized here, so it must already hold as many vertices as
    // the input.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto& p = vertices[i].position;
        float x = 0, y = 0, z = 0;
        for (const auto& slot : weights[i].slots) {
            const auto& m = palette[slot.joint].matrix.m;
            x += slot.weight * (m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]);
            y += slot.weight * (m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13]);
            z += slot.weight * (m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
        }
        out[i].position = {x, y, z};
    }
}

// Reports vertices per second and the median call of ours and of the bare
// blend.
void BM_SkinVertices(benchmark::State& state) {
    const std::size_t n = 100000;
    const auto vertices = grid_vertices(n);
    const auto weights = four_influences(n, 16);
    const auto palette = palette_of(16, 5.0f);
    std::vector<MeshVertex> out;
    std::vector<MeshVertex> bare_out(n);
    zuv_bench::alternate(
        state,
        [&] {
            skin_vertices(vertices, weights, palette, state.range(0) != 0, out);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            bare_linear_blend(vertices, weights, palette, bare_out);
            benchmark::DoNotOptimize(bare_out.data());
        });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.SetLabel(state.range(0) ? "dual quaternion" : "linear");
}
// The arguments become the /0 and /1 in the names main uses. With UseManualTime the library
// reports the time handed to it for each iteration instead of its own clock.
BENCHMARK(BM_SkinVertices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The weighting rule written as a plain loop: every volume's pull at every
// vertex, the four strongest kept by insertion and renormalised, the
// nearest volume alone where none pulls. No sharing between vertices.
std::vector<SkinInfluences> bare_skin_weights(const std::vector<MeshVertex>& vertices,
                                              const std::vector<SkinVolume>& volumes,
                                              const std::vector<zuv_base::Mat4>& inverse_rests) {
    std::vector<SkinInfluences> out(vertices.size());
    std::vector<float> mean_scale(volumes.size());
    std::vector<float> size(volumes.size());
    for (std::size_t j = 0; j < volumes.size(); ++j) {
        const auto& m = volumes[j].rest.m;
        // The mean length of the three basis columns stands for the volume's scale: a rest scaled
        // by 1, 2 and 3 counts as 2. Distances found in the volume's own space are multiplied by
        // it further down.
        float sum = 0.0f;
        for (int c = 0; c < 3; ++c)
            sum += std::sqrt(m[c * 4] * m[c * 4] + m[c * 4 + 1] * m[c * 4 + 1] +
                             m[c * 4 + 2] * m[c * 4 + 2]);
        mean_scale[j] = sum / 3.0f;
        const auto& shape = volumes[j].volume.shape.value;
        float reference = 0.0f;
        if (const auto* sphere = std::get_if<RigShape::Sphere>(&shape))
            reference = sphere->radius;
        else if (const auto* capsule = std::get_if<RigShape::Capsule>(&shape))
            reference = capsule->radius;
        else {
            const auto& box = std::get<RigShape::Box>(shape).size;
            reference = std::min({box.x, box.y, box.z}) / 2.0f;
        }
        size[j] = std::max(reference, 0.001f);
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto& p = vertices[i].position;
        std::array<float, 4> best_weight{};
        std::array<std::uint16_t, 4> best_joint{};
        int kept = 0;
        float nearest = INFINITY;
        std::uint16_t nearest_joint = 0;
        for (std::size_t j = 0; j < volumes.size(); ++j) {
            const auto& m = inverse_rests[j].m;
            const zuv_base::Vec3 local{m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                                       m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                                       m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
            const RigVolume& v = volumes[j].volume;
            const float d = zuv_gamesys::rig::signed_distance(v.shape, local) * mean_scale[j];
            // Tracked before any weight is dropped, so a vertex that no volume pulls still has a
            // joint to follow. A tie stays with the lower index.
            if (d < nearest) {
                nearest = d;
                nearest_joint = static_cast<std::uint16_t>(j);
            }
            // Outside, the pull fades along a smoothstep from 1 at the surface to 0 at the falloff
            // distance; halfway gives t = 0.5 and w = 0.5. Inside, it climbs with depth to at most
            // 2: a point 0.05 deep in a 0.2 box at unit scale gets 1.5. Both branches give 1 at
            // the surface, so there is no jump.
            float w;
            if (d > 0.0f) {
                const float t = std::clamp(1.0f - d / std::max(v.falloff, 0.0001f), 0.0f, 1.0f);
                w = t * t * (3.0f - 2.0f * t);
            } else {
                w = 1.0f + std::min(-d / (mean_scale[j] * size[j]), 1.0f);
            }
            w *= std::clamp(v.influence, 0.0f, 1.0f);
            if (!(w > 0.00001f)) continue;
            // Insertion starts at the first free slot, or at the last once four are kept. With
            // 0.9, 0.5, 0.3 and 0.2 held, a new 0.6 moves 0.3 and 0.5 down one place and lands in
            // slot 1, and 0.2 falls out. Equal weights do not swap.
            int at = std::min(kept, 3);
            if (kept == 4 && !(w > best_weight[3])) continue;
            while (at > 0 && best_weight[at - 1] < w) {
                best_weight[at] = best_weight[at - 1];
                best_joint[at] = best_joint[at - 1];
                --at;
            }
            best_weight[at] = w;
            best_joint[at] = static_cast<std::uint16_t>(j);
            kept = std::min(kept + 1, 4);
        }
        // The loops below run kept times, so without this branch such a vertex would leave with no
        // slot written.
        if (kept == 0) {
            out[i].slots[0] = {nearest_joint, 1.0f};
            continue;
        }
        float sum = 0.0f;
        for (int k = 0; k < kept; ++k) sum += best_weight[k];
        for (int k = 0; k < kept; ++k) out[i].slots[k] = {best_joint[k], best_weight[k] / sum};
    }
    return out;
}

void BM_ComputeSkinWeights(benchmark::State& state) {
    const auto vertices = grid_vertices(100000);
    std::vector<SkinVolume> volumes;
    // The index walks a 3 by 3 by 3 lattice, x fastest. Shape and x both follow i % 3, so each x
    // position has one kind of shape: volume 14 is a box at (0.33, 0, 0).
    for (int i = 0; i < 27; ++i) {
        RigVolume v;
        v.shape = i % 3 == 0   ? RigShape{RigShape::Sphere{0.15f}}
                  : i % 3 == 1 ? RigShape{RigShape::Capsule{0.1f, 0.2f}}
                               : RigShape{RigShape::Box{{0.2f, 0.2f, 0.2f}}};
        const zuv_scene::Transform at{
            {(i % 3) * 0.33f - 0.33f, ((i / 3) % 3) * 0.33f - 0.33f, (i / 9) * 0.33f - 0.33f},
            {},
            {1, 1, 1}};
        volumes.push_back({v, at.to_matrix()});
    }
    std::vector<zuv_base::Mat4> inverse_rests;
    for (const SkinVolume& v : volumes) inverse_rests.push_back(zuv_base::inverse(v.rest));
    zuv_bench::alternate(
        state, [&] { benchmark::DoNotOptimize(compute_skin_weights(vertices, volumes)); },
        [&] { benchmark::DoNotOptimize(bare_skin_weights(vertices, volumes, inverse_rests)); });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * vertices.size()));
}
BENCHMARK(BM_ComputeSkinWeights)->Unit(benchmark::kMillisecond)->UseManualTime();

// 50 rigs of eight chained capsules over a 10,000-vertex grid. The grid is
// put straight into the mesh cache under a key of its own, so no model file
// is needed.
struct RigScene {
    zuv_core::App app;
    std::vector<Entity> volumes;

    RigScene() {
        install(app);
        const auto vertices = grid_vertices(10000);
        auto runtime = app.world.resource_mut<RigRuntime>();
        CachedMesh mesh{vertices, {{0, 0, 10000}}, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
        runtime->mesh_cache.emplace("bench:grid", std::move(mesh));
    }
    void build(World& world) {
        for (int r = 0; r < 50; ++r) {
            const Entity root =
                zuv_scene::spawn_named(world, "Rig", {{r * 2.0f, 0, 0}, {}, {1, 1, 1}});
            zuv_gamesys::Model model;
            model.mesh_asset = "bench:grid";
            world.insert(root, model);
            world.insert(root, zuv_gamesys::rig::Rig{});
            // parent moves on to the bone just spawned, which makes a chain instead of eight
            // siblings. The offsets add up, so the eighth bone rests 0.96 above its root.
            Entity parent = root;
            for (int j = 0; j < 8; ++j) {
                const Entity v =
                    zuv_scene::spawn_named(world, "Bone", {{0, 0.12f, 0}, {}, {1, 1, 1}});
                zuv_scene::set_parent(world, v, parent);
                RigVolume volume;
                volume.shape = RigShape::Capsule{0.1f, 0.1f};
                world.insert(v, volume);
                volumes.push_back(v);
                parent = v;
            }
        }
        // Poses are propagated before the deform, in the order the timed frame repeats. Doing both
        // here keeps the first deform out of the measurement.
        zuv_scene::propagate_transforms(world);
        deform_rigs(world);
    }
};

// The same 50 rigs as a hand-written skinning loop keeps them: each bone's
// local pose in an array, the chain multiplied out, each joint turned into
// a dual quaternion and every vertex blended with the weights the rig was
// bound with. A rig whose joints are the ones it was last skinned with is
// skipped.
struct BareRigs {
    // These two must match the literal 50 and 8 in RigScene::build, or the two sides do different
    // amounts of work.
    static constexpr int kRigs = 50;
    static constexpr int kBones = 8;
    struct Dual {
        zuv_base::Quat real, dual;
    };
    std::vector<MeshVertex> vertices = grid_vertices(10000);
    std::vector<SkinInfluences> weights;
    std::array<zuv_base::Mat4, kBones> inverse_rest;
    std::vector<std::array<zuv_base::Mat4, kBones>> last_joints;
    std::vector<std::vector<MeshVertex>> out;

    BareRigs() {
        std::vector<SkinVolume> volumes;
        for (int b = 0; b < kBones; ++b) {
            RigVolume volume;
            volume.shape = RigShape::Capsule{0.1f, 0.1f};
            const zuv_scene::Transform rest{{0, 0.12f * (b + 1), 0}, {}, {1, 1, 1}};
            volumes.push_back({volume, rest.to_matrix()});
            inverse_rest[b] = zuv_base::inverse(rest.to_matrix());
        }
        weights = compute_skin_weights(vertices, volumes);
        last_joints.resize(kRigs);
        out.assign(kRigs, std::vector<MeshVertex>(vertices.size()));
    }

    static zuv_base::Quat mul(zuv_base::Quat a, zuv_base::Quat b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // Expects a rotation without scale. Each branch takes one component from a square root and
    // derives the other three by dividing by it; the branch is chosen so that this component is at
    // least 0.5 in size and the division stays accurate.
    static zuv_base::Quat rotation_of(const zuv_base::Mat4& m) {
        const auto& a = m.m;
        const float trace = a[0] + a[5] + a[10];
        zuv_base::Quat q;
        if (trace > 0.0f) {
            const float s = 0.5f / std::sqrt(trace + 1.0f);
            q = {(a[6] - a[9]) * s, (a[8] - a[2]) * s, (a[1] - a[4]) * s, 0.25f / s};
        } else if (a[0] > a[5] && a[0] > a[10]) {
            const float s = 2.0f * std::sqrt(1.0f + a[0] - a[5] - a[10]);
            q = {0.25f * s, (a[4] + a[1]) / s, (a[8] + a[2]) / s, (a[6] - a[9]) / s};
        } else if (a[5] > a[10]) {
            const float s = 2.0f * std::sqrt(1.0f + a[5] - a[0] - a[10]);
            q = {(a[4] + a[1]) / s, 0.25f * s, (a[9] + a[6]) / s, (a[8] - a[2]) / s};
        } else {
            // The animated run gets here: at 29 degrees per bone the eighth joint is turned 232
            // degrees about z, so the trace is about -0.23 and a[10] = 1 is the largest diagonal
            // entry.
            const float s = 2.0f * std::sqrt(1.0f + a[10] - a[0] - a[5]);
            q = {(a[8] + a[2]) / s, (a[9] + a[6]) / s, 0.25f * s, (a[1] - a[4]) / s};
        }
        return q;
    }
    static zuv_base::Vec3 rotate(zuv_base::Quat q, zuv_base::Vec3 v) {
        const zuv_base::Vec3 u{q.x, q.y, q.z};
        // Needs a unit quaternion. A quarter turn about z applied to (1, 0, 0) gives t = (0,
        // 1.414, 0); adding t * w makes (1, 1, 0), and the last cross product, (-1, 0, 0), brings
        // it to (0, 1, 0).
        const zuv_base::Vec3 t = zuv_base::cross(u, v) * 2.0f;
        return v + t * q.w + zuv_base::cross(u, t);
    }

    void frame(float degrees) {
        const zuv_scene::Transform bone{
            {0, 0.12f, 0}, zuv_scene::rotation_from_degrees(0, 0, degrees), {1, 1, 1}};
        const zuv_base::Mat4 local = bone.to_matrix();
        for (int r = 0; r < kRigs; ++r) {
            std::array<zuv_base::Mat4, kBones> joints;
            zuv_base::Mat4 chain;
            for (int b = 0; b < kBones; ++b) {
                // The product relies on a default Mat4 being the identity. Turns add up along the
                // chain, so at 10 degrees the third bone is turned by 30. The inverse rest then
                // leaves just the motion away from the bind pose, which is what vertices stored at
                // rest need.
                chain = chain * local;
                joints[b] = chain * inverse_rest[b];
            }
            // The comparison is exact, so the slightest change skins the rig again. A skipped rig
            // keeps its earlier vertices in out[r], but its chain has still been multiplied out.
            if (joints == last_joints[r]) continue;
            last_joints[r] = joints;
            std::array<Dual, kBones> duals;
            for (int b = 0; b < kBones; ++b) {
                const zuv_base::Quat q = rotation_of(joints[b]);
                const auto& m = joints[b].m;
                // The translation becomes a quaternion with w = 0, and half its product with the
                // rotation is the dual part. A plain shift of 2 along x gives dual (1, 0, 0, 0),
                // which skin doubles back to 2. The order in mul matters: translation on the left.
                const zuv_base::Quat t{m[12], m[13], m[14], 0.0f};
                const zuv_base::Quat d = mul(t, q);
                duals[b] = {q, {0.5f * d.x, 0.5f * d.y, 0.5f * d.z, 0.5f * d.w}};
            }
            skin(duals, out[r]);
        }
    }

    void skin(const std::array<Dual, kBones>& duals, std::vector<MeshVertex>& dst) const {
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            zuv_base::Quat real{0, 0, 0, 0}, dual{0, 0, 0, 0};
            const zuv_base::Quat first = duals[weights[i].slots[0].joint].real;
            for (const auto& slot : weights[i].slots) {
                if (!(slot.weight > 0.0f)) continue;
                const Dual& j = duals[slot.joint];
                const float dot = j.real.x * first.x + j.real.y * first.y + j.real.z * first.z +
                                  j.real.w * first.w;
                // A quaternion and its negative are the same rotation, yet they would cancel in
                // the sum. Joints that point away from the first slot's are therefore added with
                // their sign flipped, in both the real and the dual part.
                const float w = dot < 0.0f ? -slot.weight : slot.weight;
                real = {real.x + w * j.real.x, real.y + w * j.real.y, real.z + w * j.real.z,
                        real.w + w * j.real.w};
                dual = {dual.x + w * j.dual.x, dual.y + w * j.dual.y, dual.z + w * j.dual.z,
                        dual.w + w * j.dual.w};
            }
            const float inv = 1.0f / std::sqrt(real.x * real.x + real.y * real.y + real.z * real.z +
                                               real.w * real.w);
            real = {real.x * inv, real.y * inv, real.z * inv, real.w * inv};
            dual = {dual.x * inv, dual.y * inv, dual.z * inv, dual.w * inv};
            const zuv_base::Vec3 v0{real.x, real.y, real.z}, ve{dual.x, dual.y, dual.z};
            // The vector part of twice the dual times the conjugate of real, which is the
            // translation. A blend can leave dual with a share parallel to real, but that share
            // cancels in this expression, so it needs no removal beforehand.
            const zuv_base::Vec3 move =
                (ve * real.w - v0 * dual.w + zuv_base::cross(v0, ve)) * 2.0f;
            const auto& p = vertices[i].position;
            const auto& n = vertices[i].normal;
            const zuv_base::Vec3 at = rotate(real, {p[0], p[1], p[2]}) + move;
            // A normal is a direction, so it is turned but not moved; real has unit length here,
            // so the normal's length is kept.
            const zuv_base::Vec3 normal = rotate(real, {n[0], n[1], n[2]});
            dst[i] = {{at.x, at.y, at.z}, {normal.x, normal.y, normal.z}, vertices[i].uv};
        }
    }
};

void BM_DeformRigs(benchmark::State& state) {
    RigScene scene;
    World& world = scene.app.world;
    scene.build(world);
    BareRigs bare;
    // Sets up last_joints before timing, so that in the still run the timed frames find their
    // joints unchanged and skin nothing.
    bare.frame(0.0f);
    const bool animated = state.range(0) != 0;
    // Each side counts its own angle, so both step through the same poses however the calls are
    // interleaved.
    float angle = 0.0f;
    float bare_angle = 0.0f;
    zuv_bench::alternate(
        state,
        [&] {
            if (animated) {
                // One degree per call, wrapped at 30, means two calls in a row ask for different
                // poses, so an animated frame does not meet the skip for unchanged joints.
                angle += 1.0f;
                for (Entity v : scene.volumes)
                    world.get_mut<zuv_scene::Transform>(v)->rotation =
                        zuv_scene::rotation_from_degrees(0, 0, std::fmod(angle, 30.0f));
            }
            zuv_scene::propagate_transforms(world);
            deform_rigs(world);
        },
        [&] {
            if (animated) bare_angle += 1.0f;
            bare.frame(std::fmod(bare_angle, 30.0f));
            benchmark::DoNotOptimize(bare.out.data());
        });
    state.SetLabel(animated ? "50 animated rigs" : "50 still rigs");
}
BENCHMARK(BM_DeformRigs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    using zuv_bench::alternated;
    return zuv_bench::run_with_ratios(
        argc, argv,
        {alternated("skinning 100k vertices, linear / bare linear blend", "BM_SkinVertices/0"),
         alternated("skinning 100k vertices, dual quaternion / bare linear blend",
                    "BM_SkinVertices/1"),
         alternated("skin weights of 100k vertices / plain loop", "BM_ComputeSkinWeights"),
         alternated("deform_rigs, 50 animated rigs / hand-written skinning", "BM_DeformRigs/1"),
         alternated("deform_rigs, 50 still rigs / hand-written skinning", "BM_DeformRigs/0")});
}
