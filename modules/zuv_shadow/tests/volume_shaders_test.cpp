/*
 * Checks how large the shadow vertex pool may become and whether the two shader texts are usable.
 * The pool tests compare a requested budget and a device's buffer range with the resulting number
 * of vertices. The shader test looks up the entry points in each text and then compiles it on the
 * CPU.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zuv_graphics/shader.hpp"
#include "zuv_shadow/volume_shaders.hpp"
#include "zuv_shadow/volumes.hpp"

namespace zuv_shadow {
namespace {

using zuv_graphics::EntryPoint;
using zuv_graphics::ShaderStage;

TEST(PoolCapacity, ClampsToLimitsAndToTheDeviceRange) {
    constexpr std::uint64_t lavapipe = 134217728;  // 128 MiB
    constexpr std::uint64_t huge = std::uint64_t{1} << 40;
    struct Case {
        std::uint32_t budget;
        std::uint64_t range;
        std::uint32_t expected;
    };
    // The expected values follow from 16 bytes per vertex: 134217728 / 16 = 8388608 and 2097152 /
    // 16 = 131072. A range of 524288 would allow 32768 vertices, less than the minimum of 65536,
    // so there the budget stands.
    const Case cases[] = {
        {0, lavapipe, 65536},
        {65535, lavapipe, 65536},
        {65537, lavapipe, 65537},
        {4194304, lavapipe, 4194304},
        {8388608, lavapipe, 8388608},
        {8388609, lavapipe, 8388608},  // the whole pool must fit one descriptor
        {67108864, lavapipe, 8388608},
        {0xFFFFFFFFu, huge, 67108864},  // the engine's own ceiling
        {67108864, huge, 67108864},
        {4194304, 2097152, 131072},  // a small device range lowers the pool
        {4194304, 524288, 4194304},  // below the minimum pool the device clamp is not applied
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pool_capacity(c.budget, c.range), c.expected)
            << "budget " << c.budget << ", range " << c.range;
    }
}

TEST(VolumeShaders, BothTextsCompileWithTheirEntryPoints) {
    struct Program {
        std::string_view text;
        std::string_view label;
        std::vector<EntryPoint> entries;
    };
    const Program programs[] = {
        {extrude_shader_text(),
         kExtrudeShaderLabel,
         {{ShaderStage::Compute, "cs_extrude"}, {ShaderStage::Compute, "cs_allocate"}}},
        {volume_shader_text(),
         kVolumeShaderLabel,
         {{ShaderStage::Vertex, "vs_volume"},
          {ShaderStage::Vertex, "vs_full"},
          {ShaderStage::Fragment, "fs_mask"},
          {ShaderStage::Vertex, "vs_debug"},
          {ShaderStage::Fragment, "fs_debug"},
          {ShaderStage::Vertex, "vs_debug_volume"},
          {ShaderStage::Fragment, "fs_debug_volume"},
          {ShaderStage::Fragment, "fs_debug_stencil"}}},
    };
    for (const Program& p : programs) {
        // The vectors are compared element by element, so the order and the stage of the entry
        // points count as well as their names.
        EXPECT_EQ(zuv_graphics::find_entry_points(p.text), p.entries) << p.label;
        auto words = zuv_graphics::compile_shader(p.text, p.label);
        // This has to stop the test, since the next line reads a result that exists only on
        // success.
        ASSERT_TRUE(words) << words.error().text();
        EXPECT_FALSE(words->empty());
    }
    EXPECT_EQ(kExtrudeShaderLabel, "zuv_shadow extrude");
    EXPECT_EQ(kVolumeShaderLabel, "zuv_shadow volume");
}

}  // namespace
}  // namespace zuv_shadow
