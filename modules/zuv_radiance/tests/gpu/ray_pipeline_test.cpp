// On a device without the ray-tracing paths every entry point of the ray
// state must refuse cleanly, before it touches the device.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gpu_fixture.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/shader.hpp"
#include "zuv_radiance/ray_scene.hpp"
#include "zuv_radiance/ray_shaders.hpp"

namespace {

using zuv_graphics::Gfx;
using zuv_radiance::RayScene;

class RayGpuTest : public zuv_graphics::testing::GpuTest {};

TEST_F(RayGpuTest, RayShadersCompileWhereTheDeviceCannotTrace) {
    // Compilation does not depend on the device: the pipeline creation
    // compiles before it looks at the device's path.
    const std::pair<std::string_view, std::string_view> texts[] = {
        {zuv_radiance::raygen_shader_text(), zuv_radiance::kRaygenLabel},
        {zuv_radiance::miss_shader_text(), zuv_radiance::kMissLabel},
        {zuv_radiance::closest_hit_shader_text(), zuv_radiance::kClosestHitLabel},
    };
    for (const auto& [text, label] : texts) {
        SCOPED_TRACE(label);
        auto words = zuv_graphics::compile_shader(text, label);
        ASSERT_TRUE(words.has_value()) << words.error().text();
        EXPECT_FALSE(words->empty());
    }
}

TEST_F(RayGpuTest, PipelineCreationReportsTheMissingPath) {
    if (gfx_->ray_tracing_pipeline) GTEST_SKIP() << "the device traces rays";
    auto pipeline = RayScene::new_pipeline(*gfx_, nullptr, 0);
    ASSERT_FALSE(pipeline.has_value());
    EXPECT_EQ(pipeline.error().text(), "ray-tracing extensions and features are unavailable");
}

TEST_F(RayGpuTest, SceneWithoutExtensionCommandsCannotOpen) {
    if (gfx_->ray_tracing_pipeline) GTEST_SKIP() << "the device builds acceleration structures";
    auto scene = RayScene::open(*gfx_);
    ASSERT_FALSE(scene.has_value());
    EXPECT_EQ(scene.error().text(), "Vulkan command vkCreateAccelerationStructureKHR is missing");
}

TEST_F(RayGpuTest, EmptySceneBuildsCheckCountsWithoutTheDevice) {
    // An empty scene needs no extension command: an empty geometry list
    // does nothing, and a transform count that does not match fails first.
    RayScene scene;
    EXPECT_TRUE(scene.build_blas(*gfx_, {}).has_value());
    EXPECT_TRUE(scene.build_tlas(*gfx_, {}).has_value());
    const zuv_radiance::InstanceTransform one[1] = {};
    auto mismatch = scene.build_tlas(*gfx_, one);
    ASSERT_FALSE(mismatch.has_value());
    EXPECT_EQ(mismatch.error().text(), "TLAS transform count must match BLAS count");
    EXPECT_FALSE(scene.tlas.has_value());
    scene.destroy(*gfx_);
}

}  // namespace
