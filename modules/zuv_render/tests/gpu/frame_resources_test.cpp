// The passes stand on FrameResources alone: each is made from the shared
// state without a Renderer, and the resources release everything they made.

#include <gtest/gtest.h>

#include "gpu_fixture.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_render/detail/ray_water.hpp"
#include "zuv_render/detail/scene_pass.hpp"
#include "zuv_render/detail/shadow_map_pass.hpp"
#include "zuv_render/frame_resources.hpp"

namespace zuv_render::testing {
namespace {

using FrameResourcesTest = zuv_graphics::testing::GpuTest;

TEST_F(FrameResourcesTest, PassesAreMadeFromTheResourcesAlone) {
    FrameResources resources;
    auto made = resources.create(gfx());
    ASSERT_TRUE(made) << made.error().text();
    EXPECT_EQ(resources.shape_meshes.size(), 7u);
    EXPECT_NE(resources.white_texture_set, VK_NULL_HANDLE);
    EXPECT_EQ(resources.sample_count, gfx().msaa_samples);
    {
        ScenePass scene(gfx(), resources);
        auto pipelines = scene.pipelines(VK_FORMAT_R8G8B8A8_SRGB);
        ASSERT_TRUE(pipelines) << pipelines.error().text();
        EXPECT_EQ((*pipelines)->format, VK_FORMAT_R8G8B8A8_SRGB);

        auto shadow = ShadowMapPass::create(gfx(), resources, 64);
        ASSERT_TRUE(shadow) << shadow.error().text();
        EXPECT_NE((*shadow)->depth_view(), VK_NULL_HANDLE);

        // Without ray-tracing pipelines the pass holds none and never traces.
        auto water = RayWaterPass::create(gfx(), resources);
        ASSERT_TRUE(water) << water.error().text();
        EXPECT_EQ((*water)->has_pipeline(), gfx().ray_tracing_pipeline);
        const zuv_ecs::World world;
        (*water)->prepare_description(world);
        (*water)->prepare_scene(world);
        (*water)->prepare_buffers();
        EXPECT_FALSE((*water)->scene_complete());
        EXPECT_FALSE((*water)->possible());
    }
    // The fixture checks that no GPU allocation is left; a second release
    // does nothing.
    resources.release();
    resources.release();
}

}  // namespace
}  // namespace zuv_render::testing
