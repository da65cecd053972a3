#include "zuv_rigg/deform.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_base/fatal.hpp"
#include "zuv_base/matrix.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_rigg {
namespace {

using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;

MeshVertex vertex(Vec3 p, Vec3 n = {0, 1, 0}) {
    return {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {0.25f, 0.75f}};
}

SkinInfluences one(std::uint16_t joint, float weight) {
    SkinInfluences s;
    s.slots[0] = {joint, weight};
    return s;
}

Mat4 translate_rotate_scale(Vec3 t, zuv_base::Quat q, Vec3 s) {
    return zuv_scene::Transform{t, q, s}.to_matrix();
}

void expect_near(const std::array<float, 3>& got, Vec3 want, const char* label) {
    EXPECT_NEAR(got[0], want.x, 1e-5f) << label;
    EXPECT_NEAR(got[1], want.y, 1e-5f) << label;
    EXPECT_NEAR(got[2], want.z, 1e-5f) << label;
}

TEST(SkinJoint, MirroredAndScaledMatrices) {
    const SkinJoint identity = SkinJoint::from_matrix(Mat4::identity());
    EXPECT_FALSE(identity.has_scale);
    EXPECT_FLOAT_EQ(identity.rotation.w, 1.0f);

    const SkinJoint mirrored = SkinJoint::from_matrix(zuv_base::scale_matrix(-1, 1, 1));
    EXPECT_FLOAT_EQ(mirrored.scale.x, -1.0f);
    EXPECT_TRUE(mirrored.has_scale);
    // The first axis is turned back, so the rotation is the identity.
    EXPECT_NEAR(std::fabs(mirrored.rotation.w), 1.0f, 1e-6f);

    const SkinJoint moved =
        SkinJoint::from_matrix(translate_rotate_scale({2, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}));
    // dual = 0.5 (t * r): the translation halved in the vector part.
    EXPECT_FLOAT_EQ(moved.dual.x, 1.0f);
    EXPECT_FLOAT_EQ(moved.dual.w, 0.0f);
}

TEST(SkinVertices, BlendTable) {
    const float half_turn = std::sqrt(0.5f);
    const zuv_base::Quat quarter_y{0, half_turn, 0, half_turn};
    const zuv_base::Quat minus_quarter_y{0, -half_turn, 0, -half_turn};
    struct Case {
        const char* label;
        std::vector<Mat4> joints;
        SkinInfluences influences;
        bool dual;
        Vec3 position;
        Vec3 want;
    };
    SkinInfluences both;
    both.slots[0] = {0, 0.5f};
    both.slots[1] = {1, 0.5f};
    const Case cases[] = {
        // Weights are not renormalised by skinning.
        {"half weight on identity", {Mat4::identity()}, one(0, 0.5f), false, {2, 4, 6}, {1, 2, 3}},
        {"no used slot", {Mat4::identity()}, one(0, 0.0f), true, {2, 4, 6}, {2, 4, 6}},
        {"scale 2 linear",
         {zuv_base::scale_matrix(2, 2, 2)},
         one(0, 1),
         false,
         {1, 2, 3},
         {2, 4, 6}},
        {"scale 2 dual quaternion",
         {zuv_base::scale_matrix(2, 2, 2)},
         one(0, 1),
         true,
         {1, 2, 3},
         {2, 4, 6}},
        // q and -q are one rotation and must not cancel.
        {"q and -q",
         {zuv_scene::Transform{{}, quarter_y, {1, 1, 1}}.to_matrix(),
          zuv_scene::Transform{{}, minus_quarter_y, {1, 1, 1}}.to_matrix()},
         both,
         true,
         {1, 0, 0},
         {0, 0, -1}},
        {"translation dual quaternion",
         {translate_rotate_scale({0, 3, 0}, {}, {1, 1, 1})},
         one(0, 1),
         true,
         {1, 0, 0},
         {1, 3, 0}},
    };
    for (const Case& c : cases) {
        std::vector<SkinJoint> palette;
        for (const Mat4& m : c.joints) palette.push_back(SkinJoint::from_matrix(m));
        const std::vector<MeshVertex> in{vertex(c.position, {0, 2, 0})};
        const std::vector<SkinInfluences> weights{c.influences};
        std::vector<MeshVertex> out;
        skin_vertices(in, weights, palette, c.dual, out);
        ASSERT_EQ(out.size(), 1u) << c.label;
        expect_near(out[0].position, c.want, c.label);
        EXPECT_EQ(out[0].uv, in[0].uv) << c.label;
        const float n = std::hypot(out[0].normal[0], out[0].normal[1], out[0].normal[2]);
        EXPECT_NEAR(n, 1.0f, 1e-5f) << c.label;
    }
}

TEST(SkinVertices, NormalsUnderScaleAndSingularJoints) {
    const std::vector<MeshVertex> in{vertex({1, 0, 0}, {1, 1, 0})};
    const std::vector<SkinInfluences> weights{one(0, 1)};
    std::vector<MeshVertex> out;

    // Scaling along x bends a tilted normal through the normal matrix in
    // the linear blend; the dual-quaternion blend only rotates it.
    const std::vector<SkinJoint> stretched{SkinJoint::from_matrix(zuv_base::scale_matrix(2, 1, 1))};
    skin_vertices(in, weights, stretched, false, out);
    EXPECT_LT(out[0].normal[0], out[0].normal[1]);
    skin_vertices(in, weights, stretched, true, out);
    EXPECT_NEAR(out[0].normal[0], out[0].normal[1], 1e-6f);

    // A singular joint cannot carry normals: the input normal is kept as
    // given (not normalised).
    const std::vector<SkinJoint> flat{SkinJoint::from_matrix(zuv_base::scale_matrix(1, 0, 1))};
    skin_vertices(in, weights, flat, false, out);
    EXPECT_EQ(out[0].normal, in[0].normal);
}

TEST(SkinVertices, TinyDualQuaternionSumFallsBackToLinear) {
    const std::vector<SkinJoint> palette{SkinJoint::from_matrix(zuv_base::scale_matrix(2, 2, 2))};
    const std::vector<MeshVertex> in{vertex({1, 1, 1})};
    const std::vector<SkinInfluences> weights{one(0, 1e-7f)};
    std::vector<MeshVertex> dual, linear;
    skin_vertices(in, weights, palette, true, dual);
    skin_vertices(in, weights, palette, false, linear);
    EXPECT_EQ(dual[0].position, linear[0].position);
}

TEST(SkinVertices, LengthsAndJointRange) {
    const std::vector<SkinJoint> palette{SkinJoint::from_matrix(Mat4::identity())};
    const std::vector<MeshVertex> in{vertex({1, 0, 0}), vertex({2, 0, 0}), vertex({3, 0, 0})};
    std::vector<MeshVertex> out{vertex({9, 9, 9})};
    skin_vertices(in, std::vector<SkinInfluences>{one(0, 1), one(0, 1)}, palette, false, out);
    EXPECT_EQ(out.size(), 2u);
    skin_vertices(in, {}, palette, false, out);
    EXPECT_TRUE(out.empty());
    // A joint past the palette stops instead of reading outside it.
    EXPECT_THROW(skin_vertices(in, std::vector<SkinInfluences>{one(1, 1)}, palette, true, out),
                 zuv_base::Fatal);
}

// Vertices are skinned in small blocks; a vertex must come out the same
// wherever it falls in a block, including the short last one, whichever
// path (unused slots, scaled and mirrored joints, a dual sum too small to
// normalise) its neighbours take.
TEST(SkinVertices, EachVertexAsIfSkinnedAlone) {
    const std::vector<SkinJoint> palette{
        SkinJoint::from_matrix(translate_rotate_scale({1, 2, 3}, {0, 0.6f, 0, 0.8f}, {1, 1, 1})),
        SkinJoint::from_matrix(translate_rotate_scale({0, -1, 0}, {0.6f, 0, 0, 0.8f}, {2, 1, 1})),
        SkinJoint::from_matrix(zuv_base::scale_matrix(-1, 1, 1))};
    std::vector<MeshVertex> in;
    std::vector<SkinInfluences> weights;
    for (int i = 0; i < 11; ++i) {
        const float f = static_cast<float>(i);
        in.push_back(vertex({f, 1 - f, 0.5f * f}, {1, f, 0}));
        SkinInfluences w;
        w.slots[0] = {static_cast<std::uint16_t>(i % 3), i == 4 ? 1e-7f : 0.6f};
        w.slots[1] = {static_cast<std::uint16_t>((i + 1) % 2), i % 5 == 0 ? 0.0f : 0.4f};
        weights.push_back(w);
    }
    for (const bool dual : {false, true}) {
        std::vector<MeshVertex> all, alone;
        skin_vertices(in, weights, palette, dual, all);
        ASSERT_EQ(all.size(), in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            skin_vertices(std::span(in).subspan(i, 1), std::span(weights).subspan(i, 1), palette,
                          dual, alone);
            EXPECT_EQ(all[i], alone[0]) << "vertex " << i << (dual ? ", dual quaternion" : "");
        }
    }
}

// Large palettes take the hemisphere test slot by slot, small ones from a
// table made per palette: the same joints must blend the same either way,
// opposite hemispheres included.
TEST(SkinVertices, HemisphereTestAlikeForSmallAndLargePalettes) {
    std::vector<SkinJoint> small{
        SkinJoint::from_matrix(translate_rotate_scale({1, 0, 0}, {0, 0.6f, 0, 0.8f}, {1, 1, 1})),
        SkinJoint::from_matrix(translate_rotate_scale({0, 2, 0}, {0, -0.6f, 0, -0.8f}, {1, 1, 1})),
        SkinJoint::from_matrix(translate_rotate_scale({0, 0, 3}, {0.8f, 0, 0, -0.6f}, {1, 1, 1}))};
    std::vector<SkinJoint> large = small;
    large.resize(100, small[0]);
    std::vector<MeshVertex> in;
    std::vector<SkinInfluences> weights;
    for (int i = 0; i < 9; ++i) {
        const float f = static_cast<float>(i);
        in.push_back(vertex({f, 2 - f, 0.25f * f}, {0, 1, f}));
        SkinInfluences w;
        w.slots[0] = {static_cast<std::uint16_t>(i % 3), 0.5f};
        w.slots[1] = {static_cast<std::uint16_t>((i + 1) % 3), 0.3f};
        w.slots[2] = {static_cast<std::uint16_t>((i + 2) % 3), 0.2f};
        weights.push_back(w);
    }
    std::vector<MeshVertex> from_small, from_large;
    skin_vertices(in, weights, small, true, from_small);
    skin_vertices(in, weights, large, true, from_large);
    EXPECT_EQ(from_small, from_large);
}

SkinVolume sphere_at(Vec3 centre, float radius, float influence = 1.0f, float falloff = 0.1f) {
    RigVolume v;
    v.shape = RigShape::Sphere{radius};
    v.influence = influence;
    v.falloff = falloff;
    return {v, translate_rotate_scale(centre, {}, {1, 1, 1})};
}

TEST(SkinWeights, DepthSurfaceAndNearest) {
    // A's centre (raw 2) lies on B's surface (raw 1).
    const std::vector<SkinVolume> ab{sphere_at({0, 0, 0}, 1), sphere_at({1, 0, 0}, 1)};
    auto w = compute_skin_weights(std::vector<MeshVertex>{vertex({0, 0, 0})}, ab);
    EXPECT_EQ(w[0].slots[0].joint, 0);
    EXPECT_NEAR(w[0].slots[0].weight, 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(w[0].slots[1].joint, 1);
    EXPECT_NEAR(w[0].slots[1].weight, 1.0f / 3.0f, 1e-6f);

    // Far from both, at equal distance: the first listed takes it whole;
    // an influence of 0 pulls nothing but can still be the nearest.
    const std::vector<SkinVolume> far{sphere_at({-5, 0, 0}, 1, 0.0f), sphere_at({5, 0, 0}, 1)};
    w = compute_skin_weights(std::vector<MeshVertex>{vertex({0, 0, 0}), vertex({-3, 0, 0})}, far);
    EXPECT_EQ(w[0].slots[0], (SkinInfluences::Slot{0, 1.0f}));
    EXPECT_EQ(w[1].slots[0], (SkinInfluences::Slot{0, 1.0f}));

    // No volumes: every record empty.
    w = compute_skin_weights(std::vector<MeshVertex>{vertex({0, 0, 0})}, {});
    EXPECT_EQ(w, std::vector<SkinInfluences>(1));
}

TEST(SkinWeights, FourHeaviestKeptTiesToTheLowerIndex) {
    // Five equal spheres over one point: the fifth drops out.
    std::vector<SkinVolume> five;
    for (int i = 0; i < 5; ++i) five.push_back(sphere_at({0, 0, 0}, 1));
    const auto w = compute_skin_weights(std::vector<MeshVertex>{vertex({0, 0, 0})}, five);
    for (std::uint16_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w[0].slots[i].joint, i);
        EXPECT_FLOAT_EQ(w[0].slots[i].weight, 0.25f);
    }
}

TEST(SkinWeights, NearbyVerticesShareTheirCacheKey) {
    // Between two spheres the split changes with every step along x; the
    // first two points round to one 1/10000 step, the third to the next.
    const std::vector<SkinVolume> volumes{sphere_at({0, 0, 0}, 1, 1.0f, 1.0f),
                                          sphere_at({3, 0, 0}, 1, 1.0f, 1.0f)};
    const auto w =
        compute_skin_weights(std::vector<MeshVertex>{vertex({1.5f, 0, 0}), vertex({1.50003f, 0, 0}),
                                                     vertex({1.5001f, 0, 0})},
                             volumes);
    EXPECT_EQ(w[0], w[1]);
    EXPECT_NE(w[0], w[2]);
}

TEST(SkinWeights, ScaledRestAndZeroFalloff) {
    // A rest scaled by 2 makes the unit sphere reach 2 units.
    SkinVolume scaled = sphere_at({0, 0, 0}, 1);
    scaled.rest = zuv_base::scale_matrix(2, 2, 2);
    const Mat4 inv = zuv_base::inverse(scaled.rest);
    EXPECT_FLOAT_EQ(volume_weight(scaled, inv, {2, 0, 0}), 1.0f);
    EXPECT_FLOAT_EQ(volume_weight(scaled, inv, {0, 0, 0}), 2.0f);

    const SkinVolume sharp = sphere_at({0, 0, 0}, 1, 1.0f, 0.0f);
    const Mat4 id = Mat4::identity();
    EXPECT_EQ(volume_weight(sharp, id, {1.001f, 0, 0}), 0.0f);
    EXPECT_GT(volume_weight(sphere_at({0, 0, 0}, 1, 1.0f, 0.1f), id, {1.05f, 0, 0}), 0.0f);
}

TEST(TotalOrder, NegativeBelowPositiveNanAtTheEnds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_LT(total_order_key(-nan), total_order_key(-1e30f));
    EXPECT_LT(total_order_key(-0.0f), total_order_key(0.0f));
    EXPECT_LT(total_order_key(std::numeric_limits<float>::infinity()), total_order_key(nan));
}

}  // namespace
}  // namespace zuv_rigg
