/*
 * Checks the plain data built for water ray tracing: mesh geometry records, instance transforms,
 * material and light tables, the water plane's origin and the camera block. Each test makes small
 * inputs by hand, calls the zuv_render helpers and compares the results by value or, where layout
 * matters, by byte offset, so that a field that moves or changes size fails here. The tests share
 * no state and can run in any order.
 */
#include "zuv_render/detail/ray_water.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "zuv_render/view.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_radiance::WaterRay;
using zuv_radiance::WaterRayLight;
using zuv_radiance::WaterRayMaterial;
using zuv_render::WaterRayLightRecord;

// Copies the bytes out with memcpy, so the read needs no alignment and breaks no aliasing rule,
// whatever type the record has. T must be trivially copyable, and the caller keeps offset plus
// sizeof(T) inside the record.
template <typename T>
T read_at(const void* base, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::byte*>(base) + offset, sizeof(T));
    return value;
}

TEST(RayGeometryRecord, BytesAndCountsOfOneMesh) {
    struct Case {
        std::uint32_t vertices, indices, max_vertex, triangles;
    };
    // Index counts that are not a multiple of three drop the partial triangle.
    const Case cases[] = {{24, 36, 23, 12}, {24, 38, 23, 12}, {1, 3, 0, 1}, {5, 2, 4, 0}};
    // The highest vertex index is the vertex count less one, and the triangle count is the index
    // count divided by three, rounded down: 24 vertices and 38 indices give 23 and 12, while 5 and
    // 2 give 4 and 0.
    for (const Case& c : cases) {
        // The two addresses share no byte value, so swapping them or losing the upper half of
        // either would show.
        const auto record =
            zuv_render::geometry_record(0x1122334455667788, zuv_render::kTerrainVertexStride,
                                        0x99AABBCCDDEEFF00, c.vertices, c.indices);
        EXPECT_EQ(read_at<std::uint64_t>(&record, 0), 0x1122334455667788u);
        EXPECT_EQ(read_at<std::uint64_t>(&record, 8), 44u);
        EXPECT_EQ(read_at<std::uint64_t>(&record, 16), 0x99AABBCCDDEEFF00u);
        EXPECT_EQ(read_at<std::uint32_t>(&record, 24), c.max_vertex);
        EXPECT_EQ(read_at<std::uint32_t>(&record, 28), c.triangles);
    }
}

TEST(RayInstanceTransform, RowsOfTheColumnMajorMatrix) {
    Mat4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i + 1);  // column c, row r holds 4c + r + 1
    // The result holds three rows of four. The first row takes elements 0, 4, 8 and 12 of the
    // input, which are 1, 5, 9 and 13; the matrix's fourth row, 4, 8, 12 and 16, is dropped.
    const auto t = zuv_render::instance_transform(m);
    const float expected[12] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(t.rows[i], expected[i]) << i;
    // A translated identity keeps the translation in the last column.
    Mat4 moved;
    // The first argument of at is the column and the second the row, so these lines fill column 3.
    // The ones expected on the diagonal come from Mat4 starting out as the identity.
    moved.at(3, 0) = 4.0f;
    moved.at(3, 1) = -2.0f;
    moved.at(3, 2) = 0.5f;
    const auto tm = zuv_render::instance_transform(moved);
    const float expected_moved[12] = {1, 0, 0, 4, 0, 1, 0, -2, 0, 0, 1, 0.5f};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(tm.rows[i], expected_moved[i]) << i;
    EXPECT_EQ(zuv_render::instance_transform(Mat4::identity()), zuv_radiance::InstanceTransform{});
}

// The first component of each radiance is the material's own index, so a record tells which
// material it was copied from.
WaterRay with_materials(std::size_t count) {
    WaterRay ray;
    for (std::size_t i = 0; i < count; ++i) {
        WaterRayMaterial m;
        m.radiance = {static_cast<float>(i), 0.5f, 0.25f, 1.0f};
        ray.materials.push_back(m);
    }
    return ray;
}

TEST(WaterRayMaterials, AlwaysExactly4096Records) {
    struct Case {
        std::size_t materials;
        Vec4 first, last;
    };
    const Case cases[] = {
        {0, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {3, {0, 0.5f, 0.25f, 1}, {0, 0.5f, 0.25f, 1}},  // padded with the first
        {4096, {0, 0.5f, 0.25f, 1}, {4095, 0.5f, 0.25f, 1}},
        {5000, {0, 0.5f, 0.25f, 1}, {4095, 0.5f, 0.25f, 1}},  // cut after the 4096th
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.materials);
        const auto records = zuv_render::water_ray_materials(with_materials(c.materials));
        ASSERT_EQ(records.size(), zuv_render::kWaterRayMaterialCount);
        EXPECT_EQ(records.front(), c.first);
        EXPECT_EQ(records.back(), c.last);
        // With three materials, record 2 is the last real one and record 3 the first filler. The
        // padding therefore starts right after the input and repeats material 0, not the last
        // material.
        if (c.materials == 3) {
            EXPECT_EQ(records[2], (Vec4{2, 0.5f, 0.25f, 1}));
            EXPECT_EQ(records[3], c.first);
        }
    }
}

TEST(WaterRayLights, OnlyRayCastingLitLightsInOrder) {
    WaterRay ray;
    // Each of these two lights meets one condition and misses the other: dark casts rays but keeps
    // its default colour, plain has a colour but casts no rays.
    WaterRayLight dark;
    dark.casts_rays = true;
    WaterRayLight plain;
    plain.color = {1, 1, 1};
    EXPECT_FALSE(zuv_render::has_ray_light(ray));
    ray.lights = {dark, plain};
    EXPECT_FALSE(zuv_render::has_ray_light(ray));

    // No qualifying light: one all-zero record.
    auto records = zuv_render::water_ray_lights(ray);
    ASSERT_EQ(records.size(), 1u);
    const std::vector<std::byte> zeros(sizeof(WaterRayLightRecord), std::byte{0});
    EXPECT_EQ(std::memcmp(records.data(), zeros.data(), zeros.size()), 0);

    WaterRayLight spot;
    spot.position = {1, 2, 3};
    spot.range = 7.5f;
    spot.direction = {0, -1, 0};
    spot.kind = 2;
    // One channel above zero is enough for the light to count as lit.
    spot.color = {0.5f, 0.0f, 0.0f};
    spot.casts_rays = true;
    WaterRayLight sun = spot;
    sun.kind = 0;
    sun.color = {0, 0, 2};
    // The rejected lights stand before and between the accepted ones, so spot must come out as
    // record 0 and sun as record 1.
    ray.lights = {dark, spot, plain, sun};
    EXPECT_TRUE(zuv_render::has_ray_light(ray));
    records = zuv_render::water_ray_lights(ray);
    ASSERT_EQ(records.size(), 2u);
    // Position starts at byte 0 with the range behind it at 12, the direction's y is at 20, the
    // kind is stored as a float at 28 and the colour starts at 32.
    const void* r = &records[0];
    EXPECT_EQ(read_at<float>(r, 0), 1.0f);
    EXPECT_EQ(read_at<float>(r, 4), 2.0f);
    EXPECT_EQ(read_at<float>(r, 8), 3.0f);
    EXPECT_EQ(read_at<float>(r, 12), 7.5f);
    EXPECT_EQ(read_at<float>(r, 20), -1.0f);
    EXPECT_EQ(read_at<float>(r, 28), 2.0f);
    EXPECT_EQ(read_at<float>(r, 32), 0.5f);
    EXPECT_EQ(read_at<float>(r, 40), 0.0f);
    EXPECT_EQ(read_at<float>(r, 44), 1.0f);
    EXPECT_EQ(read_at<float>(&records[1], 28), 0.0f);
    EXPECT_EQ(read_at<float>(&records[1], 40), 2.0f);
}

Mat4 translated(Vec3 t) {
    Mat4 m;
    m.at(3, 0) = t.x;
    m.at(3, 1) = t.y;
    m.at(3, 2) = t.z;
    return m;
}

TEST(WaterPlaneOrigin, FirstActiveWaterInStorageOrder) {
    World world;
    EXPECT_EQ(zuv_render::water_plane_origin(world), (Vec3{}));

    const Entity off = world.spawn();
    const Entity parent = world.spawn();
    // The water entity has no Inactive of its own, only its parent has. It is passed over only if
    // the check looks up the hierarchy.
    world.insert(parent, zuv_scene::Inactive{});
    world.insert(off, zuv_scene::Parent{parent});
    world.insert(off, zuv_render::Water{});
    world.insert(off, zuv_scene::GlobalTransform{translated({9, 9, 9})});
    EXPECT_EQ(zuv_render::water_plane_origin(world), (Vec3{}));

    const Entity lake = world.spawn();
    world.insert(lake, zuv_render::Water{});
    world.insert(lake, zuv_scene::GlobalTransform{translated({1, -2, 3})});
    const Entity pond = world.spawn();
    world.insert(pond, zuv_render::Water{});
    world.insert(pond, zuv_scene::GlobalTransform{translated({5, 5, 5})});
    EXPECT_EQ(zuv_render::water_plane_origin(world), (Vec3{1, -2, 3}));

    // The first active water decides even without a transform.
    world.remove<zuv_scene::GlobalTransform>(lake);
    // The result is the zero vector and not the pond's {5, 5, 5}: a missing transform does not
    // pass the choice on to the next water.
    EXPECT_EQ(zuv_render::water_plane_origin(world), (Vec3{}));
}

TEST(WaterRayCamera, BlockOfOneView) {
    zuv_render::CameraView view;
    view.position = {0, 3, 8};
    view.view = zuv_render::look_at({0, 3, 8}, {0, 0, 0}, {0, 1, 0});
    // Depth 0 to 1 from near to far, y negated.
    const float f = 1.0f / std::tan(0.5f), n = 0.1f, far = 100.0f;
    // At z = -n the depth term is (-n * far + n * far) / (n - far) = 0, and at z = -far depth over
    // w is 1, which gives the range named above.
    view.proj =
        zuv_render::from_columns({f / (16.0f / 9.0f), 0, 0, 0}, {0, -f, 0, 0},
                                 {0, 0, far / (n - far), -1}, {0, 0, n * far / (n - far), 0});
    const auto camera = zuv_render::water_ray_camera(view, {1, 0.5f, -2}, 640, 360);
    EXPECT_EQ(camera.camera_pos, (Vec4{0, 3, 8, 1}));
    EXPECT_EQ(camera.water_origin, (Vec4{1, 0.5f, -2, 1}));
    EXPECT_EQ(camera.water_normal, (Vec4{0, 1, 0, 0}));
    EXPECT_EQ(camera.viewport, (Vec4{640, 360, 0, 0}));
    // The inverse of proj x view.
    const Mat4 product = camera.inv_view_proj * (view.proj * view.view);
    // The inverse is tested by multiplying back to the identity, with a tolerance because both the
    // inversion and the product round.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(product.at(c, r), c == r ? 1.0f : 0.0f, 1e-4f);
    }
    // The matrix has to start at byte 64, the room four vectors of four floats take.
    EXPECT_EQ(read_at<float>(&camera, 64), camera.inv_view_proj.m[0]);
}

}  // namespace
