/*
 * Checks the queries that look through a caller's list of entities for stitch groups, terrain
 * hits, cinematic shots, framing candidates and rig volumes. The fixture holds a World for each
 * test and builds entities whose ExtraData carries the keys in question. Results depend on the
 * list handed in and not just on the world, so the order and content of each list are part of what
 * is checked.
 */
#include "zuv_editor_core/terrain_queries.hpp"

#include <gtest/gtest.h>

#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_editor;
using zuv_gamesys::ExtraData;
using zuv_json::Value;

class Queries : public ::testing::Test {
  protected:
    // Each call spawns a new entity whose ExtraData holds just these keys.
    Entity with_extra(std::initializer_list<zuv_json::Member> keys) {
        const Entity e = world.spawn();
        world.insert(e, ExtraData{zuv_json::Object::from_members(keys)});
        return e;
    }
    Entity in_group(std::string group) {
        return with_extra({{"terrain_stitch_group", Value(std::move(group))}});
    }
    // A flat 10 x 10 terrain at height `y`.
    void make_terrain(Entity e, float y) {
        zuv_gamesys::terrain::Terrain t;
        t.size = 10.0f;
        t.resolution = 3;
        // Three samples a side need 3 * 3 = 9 heights.
        t.heights.assign(9, 0.0f);
        world.insert(e, t);
        zuv_scene::GlobalTransform g;
        // Column 3 holds the translation, so this lifts the terrain to y. A second call for the
        // same entity replaces its terrain and transform, which the tie case below relies on.
        g.matrix.at(3, 1) = y;
        world.insert(e, g);
    }

    World world;
};

TEST_F(Queries, EmptyListsChangeNothing) {
    const Entity target = world.spawn();
    const std::vector<Entity> none;
    // With nothing to search, this hit at distance 3 and the count of 4 below must come back as
    // they went in.
    const StitchedHit earlier{target, {1, 3.0f, {}}};
    auto best = nearest_stitched_terrain_hit(world, none, target, {{0, 5, 0}, {0, -1, 0}}, earlier);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->hit, earlier.hit);
    EXPECT_EQ(count_cinematic_shots(world, none, target, 4), 4u);
    StitchGroups groups{"a"};
    stitch_groups_of_entities(world, none, groups);
    EXPECT_EQ(groups, (StitchGroups{"a"}));
    EXPECT_TRUE(framing_candidates(world, none).empty());
    EXPECT_TRUE(entities_in_stitch_groups(world, none, groups).empty());
    EXPECT_FALSE(other_entity_in_stitch_group(world, none, target, "a"));
    std::size_t position = 0;
    EXPECT_FALSE(next_rig_volume_entity(world, none, position));
}

TEST_F(Queries, StitchGroupsAreTextsComparedExactly) {
    const Entity a = in_group("terrain-1");
    const Entity b = in_group("terrain-1");
    const Entity plain = world.spawn();
    // The key is there but holds a number, so the entity is in no group.
    const Entity number = with_extra({{"terrain_stitch_group", Value(3)}});
    const Entity upper = in_group("Terrain-1");
    EXPECT_EQ(stitch_group_of(world, a), "terrain-1");
    EXPECT_EQ(stitch_group_of(world, number), std::nullopt);
    EXPECT_TRUE(same_stitch_group(world, a, b));
    EXPECT_FALSE(same_stitch_group(world, a, upper));
    // Having no group is not a shared group, even for an entity compared with itself.
    EXPECT_FALSE(same_stitch_group(world, plain, plain));

    StitchGroups groups;
    const std::vector<Entity> four{a, b, plain, number};
    stitch_groups_of_entities(world, four, groups);
    EXPECT_EQ(groups, (StitchGroups{"terrain-1"}));
    const std::vector<Entity> cases{a, upper};
    stitch_groups_of_entities(world, cases, groups);
    // The capital T makes a second group; the repeated "terrain-1" adds nothing.
    EXPECT_EQ(groups.size(), 2u);

    // The result follows the order of this list, b before a, not the order of creation.
    const std::vector<Entity> all{upper, plain, b, a, number};
    EXPECT_EQ(entities_in_stitch_groups(world, all, StitchGroups{"terrain-1"}),
              (std::vector<Entity>{b, a}));
    EXPECT_TRUE(other_entity_in_stitch_group(world, all, a, "terrain-1"));
    // The entity asked about is not its own partner, and b, which is in the world but not in this
    // list, isn't found.
    const std::vector<Entity> alone{a, plain};
    EXPECT_FALSE(other_entity_in_stitch_group(world, alone, a, "terrain-1"));
}

TEST_F(Queries, NearestHitOverTheTargetAndItsStitchedTerrains) {
    const Entity target = in_group("g");
    const Entity stitched = in_group("g");
    const Entity stranger = in_group("h");
    const Entity no_transform = in_group("g");
    make_terrain(target, 0.0f);
    make_terrain(stitched, 2.0f);
    make_terrain(stranger, 4.0f);
    world.insert(no_transform, zuv_gamesys::terrain::Terrain{});
    // Straight down from y = 10, the target at 0 is 10 away and the stitched terrain at 2 is 8
    // away. The stranger at 4 would be nearest with 6 but is in another group, and no_transform
    // has no GlobalTransform to place it by.
    const zuv_render::Ray down{{1, 10, 1}, {0, -1, 0}};
    const std::vector<Entity> all{target, stitched, stranger, no_transform};

    auto best = nearest_stitched_terrain_hit(world, all, target, down, std::nullopt);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->entity, stitched);
    EXPECT_NEAR(best->hit.distance, 8.0f, 1e-4f);

    // Two stitched terrains hit at the same distance: the earlier hit stays.
    make_terrain(target, 2.0f);
    auto tie = nearest_stitched_terrain_hit(world, all, target, down, std::nullopt);
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->entity, target);
    // The hit passed in competes by distance alone: 1 beats 8 even though its terrain is in
    // another group.
    const StitchedHit nearer{stranger, {1, 1.0f, {}}};
    EXPECT_EQ(nearest_stitched_terrain_hit(world, all, target, down, nearer)->entity, stranger);
}

TEST_F(Queries, CinematicShotsFramingRigVolumesAndNames) {
    // The key counts by being there, even with a null value.
    const Entity shot = with_extra({{"cinematic_shot", Value()}});
    const Entity left_out = with_extra({{"cinematic_shot", Value(true)}});
    const Entity other = with_extra({{"note", Value(1)}});
    const std::vector<Entity> shots{shot, left_out, other, world.spawn()};
    // Counting starts at 2 and shot adds one. left_out is the excluded entity, and the other two
    // lack the key.
    EXPECT_EQ(count_cinematic_shots(world, shots, left_out, 2), 3u);

    const Entity ground = world.spawn();
    zuv_gamesys::Model plane;
    // A plane model keeps the entity out of framing, although it also has a sprite.
    plane.mesh = zuv_gamesys::BuiltinMesh::Plane;
    world.insert(ground, plane);
    world.insert(ground, zuv_gamesys::Sprite{});
    const Entity cube = world.spawn();
    world.insert(cube, zuv_gamesys::Model{});
    const Entity sprite = world.spawn();
    world.insert(sprite, zuv_gamesys::Sprite{});
    const Entity empty = world.spawn();
    const std::vector<Entity> scene{ground, cube, sprite, empty};
    EXPECT_EQ(framing_candidates(world, scene), (std::vector<Entity>{cube, sprite}));

    world.insert(sprite, zuv_gamesys::rig::RigVolume{});
    world.insert(empty, zuv_gamesys::rig::RigVolume{});
    // Both input and output: after a find it is one past the found index, so sprite at 2 leaves 3
    // and the next call goes on with empty.
    std::size_t position = 0;
    EXPECT_EQ(next_rig_volume_entity(world, scene, position), sprite);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(next_rig_volume_entity(world, scene, position), empty);
    EXPECT_FALSE(next_rig_volume_entity(world, scene, position));

    const std::vector<std::string> first{"a", "b", "c"};
    const std::vector<std::string> second{"c", "a", "B"};
    // The order comes from the first argument. b drops out because the second list has just "B",
    // and d is in neither.
    EXPECT_EQ(names_in_both_lists({"c", "b", "a", "d"}, first, second),
              (std::vector<std::string>{"c", "a"}));
}

}  // namespace
