/*
 * Checks the helpers that turn scene data into tables for rendering and decide which cached items
 * to load, rebuild or free. Small local structs serve as input, since the templates need just
 * certain members and not a particular type. The light tests go from selection to finished
 * records, and the cache test walks from paths and asset names through stamps to retirement by
 * frame. No graphics device is used; plain containers go in and come out.
 */
#include "zuv_resource/render_helpers.hpp"

#include <set>
#include <unordered_map>

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace zuv_resource {
namespace {

using zuv_base::Vec3;

// Equality is needed here because the test compares the shadow copied into a record.
struct Shadow {
    float bias = 0;
    bool operator==(const Shadow&) const = default;
};

// The volume light templates read these members by name, so renaming one breaks the build of this
// test.
struct Light {
    Entity entity;
    Vec3 position;
    Vec3 direction;
    Vec3 color;
    float range = 10;
    std::uint32_t technique = kVolumeShadowTechnique;
    Shadow shadow;
    std::uint32_t kind = 0;
};

TEST(VolumeLights, SelectionAndMatchFlag) {
    std::vector<Light> lights = {
        {{1, 0}, {}, {}, {0, 0, 0}, 5, 3, {}, 0},      // no colour
        {{2, 0}, {}, {}, {0, 0, 0.1f}, 5, 3, {}, 0},   // qualifies
        {{3, 0}, {}, {}, {1, 0, 0}, 5, 3, {0.5f}, 0},  // directional, index 7
        {{4, 0}, {}, {}, {1, 1, 1}, 5, 1, {}, 0},      // shadow maps
        {{5, 0}, {}, {}, {2, 0, 0}, 5, 3, {}, 1},      // point
    };
    // A light is selected when its technique is 3 and its colour is not black, which leaves
    // elements 1, 2 and 4. The result points into `lights`, so the vector must not reallocate
    // while it is in use.
    auto selected = collect_volume_lights(std::span<const Light>(lights));
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[0], &lights[1]);

    // Indices start at 5 and count all lights, not just the selected ones: element 2 has index 5 +
    // 2 = 7 and matches.
    auto records = build_volume_light_records(std::span<const Light>(lights), 5, 7);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FALSE(records[0].matches);
    EXPECT_TRUE(records[1].matches);
    EXPECT_EQ(records[1].shadow, Shadow{0.5f});
    EXPECT_EQ(records[2].strength, 2.0f);
    // Index 9 is 5 + 4, the point light. The index fits, but its kind keeps it from matching.
    EXPECT_FALSE(build_volume_light_records(std::span<const Light>(lights), 5, 9)[2]
                     .matches);  // a point light
    EXPECT_FALSE(
        build_volume_light_records(std::span<const Light>(lights), 5, std::nullopt)[1].matches);
}

TEST(WaterTables, LightsAndMaterials) {
    std::vector<WaterLightSource> sources = {
        {{1, 0}, {1, 2, 3}, {0, -1, 0}, {0.5f, 0.25f, 0}, 8, 2, true},
        {{2, 0}, {}, {}, {1, 1, 1}, 8, 1, false},
        {{3, 0}, {}, {}, {0, 0, 0}, 8, 1, true},
    };
    // The second source is switched off by its flag and the third is black, so one light is left.
    // Its range 8 and its value 2 travel in the fourth components of position and direction.
    auto lights = build_water_ray_lights(sources);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0], (WaterRayLight{{1, 2, 3, 8}, {0, -1, 0, 2}, {0.5f, 0.25f, 0, 1}}));
    // Neither remaining source qualifies, yet the upload list holds one default record instead of
    // being empty.
    EXPECT_EQ(water_ray_lights_for_upload(std::span(sources).subspan(1)),
              std::vector<WaterRayLight>{WaterRayLight{}});

    struct Material {
        zuv_base::Vec4 color;
    };
    // The table has a fixed size. No materials fill it with white, three are padded with the first
    // material and not the last, and 5000 are cut off at the table's end.
    for (std::size_t n : {0u, 3u, 5000u}) {
        std::vector<Material> materials(n, Material{{0.5f, 0.5f, 0.5f, 1}});
        if (n > 0) materials[0].color = {0.1f, 0.2f, 0.3f, 1};
        auto table = water_material_table(std::span<const Material>(materials));
        ASSERT_EQ(table.size(), kWaterMaterialCount);
        zuv_base::Vec4 last = n == 0 ? zuv_base::Vec4{1, 1, 1, 1}
                                     : (n == 3 ? zuv_base::Vec4{0.1f, 0.2f, 0.3f, 1}
                                               : zuv_base::Vec4{0.5f, 0.5f, 0.5f, 1});
        EXPECT_EQ(table.back(), last);
    }
}

TEST(IndexChain, TrianglesInOrder) {
    std::vector<std::array<std::uint32_t, 3>> triangles{{0, 1, 2}, {2, 1, 3}};
    EXPECT_EQ(collect_index_chain(triangles), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
}

TEST(CacheBookkeeping, PathsTextsStampsAndRetirement) {
    testing::TempDir dir;
    ProjectResources resources(dir.path());
    std::map<std::filesystem::path, std::string> table;
    std::vector<std::string> paths{"a.obj", "../x.obj", "/a.obj", "b.zmodel"};
    fill_path_table(paths, resources, table);
    // The path leading out is skipped, and both spellings of `a.obj` share one key, where the
    // later spelling replaces the earlier.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(dir / "a.obj"), "/a.obj");

    struct Model {
        std::string mesh_asset;
    };
    std::vector<Model> models{{"a"}, {""}, {"b"}, {"a"}};
    // Empty names are dropped, but order and duplicates are kept.
    EXPECT_EQ(collect_texts(std::span<const Model>(models)),
              (std::vector<std::string>{"a", "b", "a"}));
    std::set<std::string> wanted{"a", "b", "c"};
    std::set<std::string> loaded{"b"};
    EXPECT_EQ(missing_texts(wanted, loaded, false), (std::vector<std::string>{"a", "c"}));
    // With the flag set, names already loaded are returned too.
    EXPECT_EQ(missing_texts(wanted, loaded, true).size(), 3u);

    struct Terrain {
        std::uint64_t hash;
        std::uint64_t content_hash() const { return hash; }
    };
    std::vector<std::pair<Entity, Terrain>> terrains{{{1, 0}, {11}}, {{2, 0}, {22}}};
    auto prints = terrain_fingerprints(terrains);
    EXPECT_EQ(prints, (std::vector<std::pair<Entity, std::uint64_t>>{{{1, 0}, 11}, {{2, 0}, 22}}));

    std::map<Entity, std::uint64_t> cache{{{1, 0}, 11}, {{2, 0}, 99}, {{3, 0}, 33}};
    auto stamp = [](std::uint64_t s) { return s; };
    // Entity 2 is stale because 99 differs from 22, and entity 3 because it has no current entry.
    EXPECT_EQ(stale_by_pairs(cache, prints, stamp), (std::vector<Entity>{{2, 0}, {3, 0}}));
    std::map<Entity, std::uint64_t> other{{{1, 0}, 11}, {{2, 0}, 22}};
    EXPECT_EQ(stale_by_stamp(cache, other, stamp, stamp), (std::vector<Entity>{{2, 0}, {3, 0}}));
    // Only presence counts here, so entity 2 stays despite its different stamp.
    EXPECT_EQ(stale_missing(cache, other), (std::vector<Entity>{{3, 0}}));

    struct Retired {
        std::uint64_t frame;
    };
    // An item is released once four frames have passed. At 13, frame 9 is due (13 - 9 = 4) but
    // frame 10 is not; at 14, frame 10 is due as well.
    auto at13 = split_retired(std::vector<Retired>{{10}, {9}, {12}}, 13);
    ASSERT_EQ(at13.first.size(), 1u);
    EXPECT_EQ(at13.first[0].frame, 9u);
    auto at14 = split_retired(std::vector<Retired>{{10}, {9}, {12}}, 14);
    EXPECT_EQ(at14.first.size(), 2u);
    EXPECT_EQ(at14.second[0].frame, 12u);

    std::vector<int> list{1, 2, 3};
    remove_at(list, 1);
    EXPECT_EQ(list, (std::vector<int>{1, 3}));
    // Two elements are left, so index 2 is one past the end and is fatal.
    EXPECT_THROW(remove_at(list, 2), zuv_base::Fatal);
    EXPECT_EQ(empty_slots<int>(2, 5).size(), 3u);
}

}  // namespace
}  // namespace zuv_resource
