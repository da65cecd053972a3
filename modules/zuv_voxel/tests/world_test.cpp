/*
 * Checks how VoxelWorld loads, meshes, edits, unloads and ray-walks chunks of 16 voxels a side.
 * Chunks arrive either through prime, which loads a block of them at once, or through stream,
 * which is called again and again while workers generate them. Edits made with set_voxel are kept
 * apart from the chunks, so they return when a chunk is made again, and remesh turns changed
 * chunks into entities with a mesh in the shared Deformed resource. Most tests run without workers
 * to keep the results independent of timing.
 */
#include "zuv_voxel/world.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "zuv_gamesys/model.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_voxel {
namespace {

using zuv_render::Deformed;

constexpr std::uint8_t kBasalt = static_cast<std::uint8_t>(BlockKind::Basalt);
constexpr std::uint8_t kLamp = static_cast<std::uint8_t>(BlockKind::Lamp);

// A small haven with no field; the big asteroid is moved far away so that
// the chunk box reaches out to it and the space near the haven is empty.
std::shared_ptr<const WorldGenerator> small_world() {
    // The generator stays mutable only here: the asteroid has to move before a VoxelWorld is
    // built, as the chunk box is derived from it. Even with a field of 0 there is one asteroid, so
    // index 0 exists.
    auto g = std::make_shared<WorldGenerator>(1337, 16.0f, 0, 240.0f);
    g->asteroids[0].center = {600.0f, 600.0f, 600.0f};
    return g;
}

struct VoxelWorldTest : ::testing::Test {
    World world;
    // Parent of every chunk entity.
    Entity root;

    void SetUp() override {
        world.insert_resource(Deformed{});
        root = zuv_scene::spawn_named(world, "Settings", {});
    }

    std::unique_ptr<VoxelWorld> make(std::int32_t view, unsigned workers = 0) {
        WorkerOptions options;
        options.workers = workers;
        return std::make_unique<VoxelWorld>(small_world(), view, root, options);
    }

    // Streams until nothing is pending and every wanted chunk is loaded.
    void stream_until_loaded(VoxelWorld& w, Vec3 viewer) {
        // Each round has to call stream again, since that is what takes in finished chunks. The
        // sleeps alone allow 4 s before giving up. FAIL leaves only this helper, and the calling
        // test carries on.
        for (int i = 0; i < 4000; ++i) {
            w.stream(world, viewer);
            // An empty pending set is not enough, because wanted chunks may not have been handed
            // out yet.
            bool loaded = w.pending.empty();
            for (const IVec3 c : w.wanted) loaded = loaded && w.chunks.contains(c);
            if (loaded) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "the wanted chunks never loaded";
    }
};

TEST(VoxelWorkers, CountFollowsTheProcessors) {
    // One processor is left for the rest of the game and the result is held between 1 and 6: 3
    // gives 2, 64 gives 6. A count of 0, which the standard library reports when it doesn't know,
    // gives 2.
    const std::pair<unsigned, unsigned> cases[] = {{0, 2}, {1, 1}, {2, 1}, {3, 2},
                                                   {7, 6}, {8, 6}, {64, 6}};
    for (const auto& [processors, workers] : cases)
        EXPECT_EQ(planned_workers(processors), workers) << processors;
}

TEST_F(VoxelWorldTest, EightProcessorsGiveEighteenInFlight) {
    WorkerOptions options;
    options.processors = 8;
    VoxelWorld w(small_world(), 2, root, options);
    EXPECT_EQ(w.running_workers(), 6U);
    // Three chunks for each worker: 6 x 3 = 18.
    EXPECT_EQ(w.max_in_flight(), 18U);
    w.stream(world, {0.5f, 5.0f, 3.5f});
    EXPECT_LE(w.in_flight(), 18U);
}

TEST_F(VoxelWorldTest, WantedListsNearestFirst) {
    for (const auto& [view, count] :
         {std::pair{2, 33U}, std::pair{9, 3071U}, std::pair{24, 57777U}}) {
        auto w = make(view);
        // Bounds are in chunks. They are widened so that they cut nothing off, and the counts are
        // then the whole-number offsets within the view distance: 1 + 6 + 12 + 8 + 6 = 33 for 2.
        w->bounds_min = {-100, -100, -100};
        w->bounds_max = {100, 100, 100};
        w->stream(world, {8.0f, 8.0f, 8.0f});
        EXPECT_EQ(w->wanted.size(), count) << view;
        EXPECT_EQ(w->wanted.front(), (IVec3{0, 0, 0}));
        // The World outlives each VoxelWorld in this loop, so chunk entities must be removed
        // before the next one starts.
        w->clear_chunks(world);
    }
    // Chunks outside the bounds are left out.
    auto w = make(2);
    w->bounds_min = {0, 0, 0};
    w->bounds_max = {100, 100, 100};
    w->stream(world, {8.0f, 8.0f, 8.0f});
    EXPECT_EQ(w->wanted.size(), 11U);  // the octant dx, dy, dz >= 0 within radius 2
}

TEST_F(VoxelWorldTest, WorkersGenerateTheHaven) {
    auto w = make(2, 2);
    stream_until_loaded(*w, {0.5f, 5.0f, 3.5f});
    EXPECT_EQ(w->voxel({0, 4, 0}),
              (VoxelLookup{true, static_cast<std::uint8_t>(BlockKind::DarkHull)}));
    EXPECT_EQ(w->voxel({1, 4, 1}),
              (VoxelLookup{true, static_cast<std::uint8_t>(BlockKind::HullPlate)}));
    // Every entity belongs to a chunk with voxels; all-air chunks have none.
    std::size_t entities = 0;
    // A chunk without data is loaded and known to be all air, which is different from a chunk
    // missing from the map.
    for (const auto& [c, entry] : w->chunks) {
        if (!entry.data) {
            EXPECT_FALSE(entry.entity) << c.x << " " << c.y << " " << c.z;
        }
        entities += entry.entity.has_value();
    }
    EXPECT_GT(entities, 0U);
    EXPECT_EQ(world.resource<Deformed>()->meshes.size(), entities);

    // A mined voxel stays mined after its chunk is dropped and made again.
    ASSERT_TRUE(w->set_voxel({0, 4, 0}, 0));
    // y = 300 lies in chunk layer 18, far past the unload distance, so chunk (0, 0, 0) has to be
    // generated afresh on the way back.
    stream_until_loaded(*w, {0.5f, 300.0f, 3.5f});
    EXPECT_FALSE(w->chunks.contains({0, 0, 0}));
    stream_until_loaded(*w, {0.5f, 5.0f, 3.5f});
    EXPECT_EQ(w->voxel({0, 4, 0}), (VoxelLookup{true, 0}));
    EXPECT_EQ(w->voxel({1, 4, 1}).id, static_cast<std::uint8_t>(BlockKind::HullPlate));
}

TEST_F(VoxelWorldTest, ChunkEntitiesComeAndGoWithTheirMesh) {
    auto w = make(2);
    w->prime(world, {40.0f, -8.0f, 8.0f}, 0);  // chunks 1..3, -2..0, -1..1
    const IVec3 c{2, -1, 0};
    ASSERT_TRUE(w->chunks.contains(c));
    EXPECT_FALSE(w->chunks.at(c).data) << "empty space in this world";
    EXPECT_TRUE(w->ready(c));
    // A chunk is ready only when its neighbours are loaded too. Priming with 0 loads one ring
    // around the viewer's chunk, so only the middle one qualifies.
    EXPECT_FALSE(w->ready({3, -1, 0})) << "its +x neighbours are not loaded";

    // This is local voxel (3, 6, 5) of chunk (2, -1, 0), away from its borders, so no neighbouring
    // chunk is affected.
    ASSERT_TRUE(w->set_voxel({35, -10, 5}, kBasalt));
    w->remesh(world, {40.0f, -8.0f, 8.0f}, 5.0, 10);
    const auto entity = w->chunks.at(c).entity;
    ASSERT_TRUE(entity);
    EXPECT_EQ(world.get<zuv_scene::Name>(*entity)->value, "Chunk 2 -1 0");
    const auto t = world.get_cloned<zuv_scene::Transform>(*entity);
    EXPECT_EQ(t->translation, (Vec3{32.0f, -16.0f, 0.0f}));
    EXPECT_EQ(world.get<zuv_scene::Parent>(*entity)->entity, root);
    const auto model = world.get_cloned<zuv_gamesys::Model>(*entity);
    EXPECT_EQ(model->color, (zuv_base::Vec4{1, 1, 1, 1}));
    {
        // The inner scope ends this handle before the later remesh changes the same resource.
        auto deformed = world.resource<Deformed>();
        const auto& mesh = deformed->meshes.at(*entity);
        // A lone block shows 6 faces of 2 triangles with 3 vertices each, none shared: 36.
        EXPECT_EQ(mesh.vertices.size(), 36U);
        ASSERT_TRUE(mesh.colors);
        EXPECT_EQ(mesh.colors->size(), 36U);
        EXPECT_EQ(mesh.parts, (std::vector<zuv_render::DeformedPart>{{0, 0, 36}}));
        EXPECT_EQ(mesh.generation, w->meshes_built);
    }

    // Mining the last voxel takes the entity and its mesh away.
    ASSERT_TRUE(w->set_voxel({35, -10, 5}, 0));
    w->remesh(world, {40.0f, -8.0f, 8.0f}, 5.0, 10);
    EXPECT_FALSE(w->chunks.at(c).entity);
    EXPECT_FALSE(world.is_alive(*entity));
    EXPECT_TRUE(world.resource<Deformed>()->meshes.empty());

    w->set_voxel({35, -10, 5}, kLamp);
    w->remesh(world, {40.0f, -8.0f, 8.0f}, 5.0, 10);
    const Entity again = *w->chunks.at(c).entity;
    w->clear_chunks(world);
    EXPECT_FALSE(world.is_alive(again));
    EXPECT_TRUE(w->chunks.empty());
    EXPECT_TRUE(world.resource<Deformed>()->meshes.empty());
}

TEST_F(VoxelWorldTest, UnloadKeepsAMarginAndEditsSurvive) {
    auto w = make(2);
    // Far from the haven: every chunk here is ruled out and installed as air.
    const Vec3 there{168.0f, 168.0f, 168.0f};  // chunk (10, 10, 10)
    w->prime(world, there, 3);
    ASSERT_TRUE(w->set_voxel({165, 165, 165}, kLamp));
    w->stream(world, there);
    // With a view of 2, chunks are kept up to 4 away. The second one is at the square root of 17,
    // about 4.12, and goes. The margin keeps chunks from being dropped and reloaded when the
    // viewer moves to and fro across a border.
    EXPECT_TRUE(w->chunks.contains({14, 10, 10})) << "at r + 2";
    EXPECT_FALSE(w->chunks.contains({14, 11, 10})) << "at sqrt((r + 2)^2 + 1)";

    w->stream(world, {8.0f, 168.0f, 168.0f});  // chunk (0, 10, 10)
    EXPECT_FALSE(w->chunks.contains({10, 10, 10}));
    // The first field of the lookup tells whether the voxel is known. An unloaded chunk gives
    // false, while space outside the box is known to be air and gives true.
    EXPECT_EQ(w->voxel({165, 165, 165}), (VoxelLookup{false, 0})) << "inside the box, not loaded";
    w->stream(world, there);
    EXPECT_EQ(w->voxel({165, 165, 165}), (VoxelLookup{true, kLamp}));
    EXPECT_EQ(w->voxel({-5000, 0, 0}), (VoxelLookup{true, 0})) << "outside the box";
}

TEST_F(VoxelWorldTest, RaysWalkTheVoxels) {
    auto w = make(2);
    w->prime(world, {8.0f, 8.0f, 8.0f}, 0);
    // The haven's own voxels would stop the ray early, so its path is cleared up to the basalt.
    for (int x = -1; x <= 2; ++x) ASSERT_TRUE(w->set_voxel({x, 0, 0}, 0));
    ASSERT_TRUE(w->set_voxel({3, 0, 0}, kBasalt));
    const Vec3 o{0.5f, 0.5f, 0.5f};
    EXPECT_EQ(w->raycast(o, {1, 0, 0}, 6.0f), (RayHit{{3, 0, 0}, {-1, 0, 0}}));
    // The near face at x = 3 is 2.5 units from the origin, just out of reach of 2.4.
    EXPECT_EQ(w->raycast(o, {1, 0, 0}, 2.4f), std::nullopt);
    EXPECT_EQ(w->raycast(o, {0, 0, 0}, 6.0f), std::nullopt);
    // Starting inside a solid voxel hits it at distance 0. No face was crossed, so the normal is
    // zero.
    EXPECT_EQ(w->raycast({3.5f, 0.5f, 0.5f}, {1, 0, 0}, 0.0f), (RayHit{{3, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(w->raycast(o, {1, 0, 0}, std::numeric_limits<float>::infinity()),
              (RayHit{{3, 0, 0}, {-1, 0, 0}}));
}

// Far out, voxel and chunk coordinates saturate at the ends of the 32-bit
// range; stepping on from there must end without wrapping round.
TEST_F(VoxelWorldTest, WalksFromTheEndsOfTheRangeEnd) {
    auto w = make(2);
    const float inf = std::numeric_limits<float>::infinity();
    // 3e9 is past the largest 32-bit integer, 2147483647. Rays go both outward and back inward,
    // and the infinite reach means that the distance limit can't be what ends the walk.
    for (const Vec3 o : {Vec3{3e9f, 0, 0}, Vec3{0, -3e9f, 0}, Vec3{1e38f, -1e38f, 1e38f}}) {
        EXPECT_EQ(w->raycast(o, {1, 1, 1}, inf), std::nullopt);
        EXPECT_EQ(w->raycast(o, {-1, -1, -1}, 10.0f), std::nullopt);
        w->prime(world, o, 1);
    }
    EXPECT_TRUE(w->chunks.empty()) << "nothing lies inside the bounds out there";
}

TEST_F(VoxelWorldTest, EditsFlagTheChunksTheyTouch) {
    auto w = make(2);
    w->prime(world, {8.0f, 8.0f, 8.0f}, 1);
    EXPECT_FALSE(w->set_voxel({500, 0, 0}, kBasalt)) << "unloaded";
    EXPECT_FALSE(w->edits.contains({500, 0, 0}));
    // A kind past the block table would stop the game when the chunk is
    // meshed, so it is refused before anything is recorded.
    const auto refused = w->set_voxel({0, 7, 15}, 200);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "voxel kind 200 is not a block kind (0 to 16)");
    EXPECT_FALSE(w->edits.contains({0, 7, 15}));
    EXPECT_TRUE(w->set_voxel({0, 7, 15}, kBlockKinds - 1)) << "the last kind is a block";
    // The edit just above has already flagged chunks, so the flags are reset to count only those
    // of the next one.
    for (auto& [c, entry] : w->chunks) entry.urgent = false;
    // Local x = 0 and z = 15 are both on a border while y = 7 is not. That touches the chunks at x
    // - 1 and z + 1 and the diagonal one between them, four with its own.
    ASSERT_TRUE(w->set_voxel({0, 7, 15}, kBasalt));
    std::vector<IVec3> urgent;
    for (const auto& [c, entry] : w->chunks)
        if (entry.urgent) {
            urgent.push_back(c);
        }
    // Sorted so that the comparison does not depend on the order in which the map is walked.
    std::sort(urgent.begin(), urgent.end(),
              [](IVec3 a, IVec3 b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
    EXPECT_EQ(urgent, (std::vector<IVec3>{{-1, 0, 0}, {-1, 0, 1}, {0, 0, 0}, {0, 0, 1}}));
    // Coordinates round down, not towards zero: voxel -1 is the last one, 15, of chunk -1.
    EXPECT_EQ(chunk_of_voxel({-1, -1, -1}), (IVec3{-1, -1, -1}));
    EXPECT_EQ(local_of_voxel({-1, -1, -1}), (IVec3{15, 15, 15}));
}

}  // namespace
}  // namespace zuv_voxel
