// Frame preparation: the world-driven mesh caches follow the world.

#include <gtest/gtest.h>

#include "renderer_fixture.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_render_frame/scene_inputs.hpp"

namespace zuv_render::testing {
namespace {

using zuv_gamesys::terrain::Terrain;

// Runs the renderer's frame preparation against a small world and reads its mesh caches back
// through the test access class. Each test changes the world, prepares again and compares cache
// entries, so the caches are judged by what they keep, rebuild or drop between calls. The renderer
// and the graphics device carry state from one call to the next, which makes the order of the
// prepare calls part of each test.
class PrepareTest : public RendererWorldTest {
  protected:
    void prepare() { renderer_->prepare_frame(gfx(), world_); }
};

// Resolution and height count are passed separately so that a test can build a terrain whose list
// does not fill its grid, such as 10 heights where 4 x 4 needs 16.
Terrain small_terrain(std::uint32_t resolution, std::size_t heights) {
    Terrain t;
    t.size = 4.0f;
    t.resolution = resolution;
    t.heights.assign(heights, 0.0f);
    return t;
}

TEST_F(PrepareTest, TerrainMeshFollowsItsContentAndUnbuildableTerrainsAreSkipped) {
    const Entity good = world_.spawn();
    world_.insert(good, small_terrain(3, 9));
    const Entity one_point = world_.spawn();
    world_.insert(one_point, small_terrain(1, 1));
    const Entity short_list = world_.spawn();
    world_.insert(short_list, small_terrain(4, 10));
    // Grass goes on all three terrains, so the grass cache has to skip the unbuildable ones as
    // well.
    for (Entity grass_on : {good, one_point, short_list}) {
        world_.insert(world_.spawn(), TerrainGrass{"", grass_on, 0.5f, 0.3f});
    }
    prepare();
    ASSERT_EQ(RendererTestAccess::terrain_meshes(*renderer_).size(), 1u);
    EXPECT_EQ(RendererTestAccess::terrain_meshes(*renderer_).at(good).mesh.vertex_count, 9u);
    // A 3 x 3 grid has 2 x 2 cells of two triangles each: 4 * 6 = 24 indices. The grass buffer
    // below holds the 9 heights as floats, 36 bytes.
    EXPECT_EQ(RendererTestAccess::terrain_meshes(*renderer_).at(good).mesh.index_count, 24u);
    ASSERT_EQ(RendererTestAccess::grass_heights(*renderer_).size(), 1u);
    EXPECT_EQ(RendererTestAccess::grass_heights(*renderer_).at(good).heights.size, 36u);

    const std::uint64_t before = RendererTestAccess::terrain_meshes(*renderer_).at(good).hash;
    prepare();  // unchanged: kept
    EXPECT_EQ(RendererTestAccess::terrain_meshes(*renderer_).at(good).hash, before);
    world_.get_mut<Terrain>(good)->heights[4] = 1.0f;
    prepare();
    EXPECT_NE(RendererTestAccess::terrain_meshes(*renderer_).at(good).hash, before);
    EXPECT_NE(RendererTestAccess::grass_heights(*renderer_).at(good).hash, before);

    // The grass entity stays and now names a terrain that is gone; its cached heights must go all
    // the same.
    world_.despawn(good);
    prepare();
    EXPECT_TRUE(RendererTestAccess::terrain_meshes(*renderer_).empty());
    EXPECT_TRUE(RendererTestAccess::grass_heights(*renderer_).empty());
}

TEST_F(PrepareTest, ReplacedDeformedMeshesWaitForTheNextFinishedSubmission) {
    const Entity rig = world_.spawn();
    DeformedMesh mesh;
    mesh.vertices.resize(6);
    mesh.generation = 1;
    Deformed deformed;
    deformed.meshes[rig] = mesh;
    world_.insert_resource(deformed);
    const std::size_t pending = gfx().pending_releases();
    prepare();  // call 1
    ASSERT_EQ(RendererTestAccess::deformed_meshes(*renderer_).size(), 1u);
    EXPECT_EQ(RendererTestAccess::deformed_meshes(*renderer_).at(rig).mesh.index_count, 6u);

    // Only the generation changes, the vertices stay as they were, so the number alone has to
    // trigger the replacement.
    world_.get_resource_mut<Deformed>()->meshes[rig].generation = 2;
    prepare();  // call 2 replaces the mesh and retires the old one
    ASSERT_EQ(gfx().pending_releases(), pending + 1);
    prepare();
    prepare();  // nothing was submitted: a frame may still be recorded with it
    EXPECT_EQ(gfx().pending_releases(), pending + 1);
    // An empty submission is enough: once it has finished, the count is back at its starting
    // value.
    ASSERT_TRUE(gfx().submit_one_time([](VkCommandBuffer) {}));
    EXPECT_EQ(gfx().pending_releases(), pending);

    world_.get_resource_mut<Deformed>()->meshes.clear();
    prepare();
    EXPECT_TRUE(RendererTestAccess::deformed_meshes(*renderer_).empty());
    EXPECT_EQ(gfx().pending_releases(), pending + 1);  // destroy() releases it whatever its age
}

TEST_F(PrepareTest, DeformedIndicesNeverPassTheColouredVertices) {
    struct Case {
        std::size_t vertices, colours, indices;
    };
    // Indices cover whole triangles of the vertices that have a colour: 9 vertices with 5 colours
    // leave 5 usable and so 3 indices, while 2 colours leave no triangle and no entry.
    for (const Case c : {Case{9, 9, 9}, Case{9, 5, 3}, Case{9, 2, 0}, Case{0, 0, 0}}) {
        World world;
        const Entity rig = world.spawn();
        DeformedMesh mesh;
        mesh.vertices.resize(c.vertices);
        mesh.colors = std::vector<Vec3>(c.colours, Vec3{1, 0, 0});
        mesh.generation = 1;
        Deformed deformed;
        deformed.meshes[rig] = mesh;
        world.insert_resource(deformed);
        renderer_->prepare_frame(gfx(), world);
        if (c.indices == 0) {
            EXPECT_FALSE(RendererTestAccess::deformed_meshes(*renderer_).contains(rig))
                << c.vertices << "/" << c.colours;
            continue;
        }
        const DeformedMeshEntry& entry = RendererTestAccess::deformed_meshes(*renderer_).at(rig);
        EXPECT_TRUE(entry.coloured);
        EXPECT_EQ(entry.mesh.index_count, c.indices);
        EXPECT_LE(entry.mesh.index_count, entry.mesh.vertex_count);
        // 44 bytes for each coloured vertex, so 5 * 44 = 220 in the second case, although only 3
        // of the 5 are indexed.
        EXPECT_EQ(entry.mesh.vertex.size,
                  std::max<VkDeviceSize>(std::min(c.vertices, c.colours) * 44, 4));
        // Each case reuses generation 1 and a new world may hand out the same entity, so an entry
        // left here could pass for the next case's mesh.
        renderer_->prepare_frame(gfx(), world_);  // the entity is gone: retired
    }
}

}  // namespace
}  // namespace zuv_render::testing
