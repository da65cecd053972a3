/*
 * Checks the parts of the ray state that can be tested without a device: the layout and regions of
 * the shader binding table, the word checks on ray shaders, the build inputs of the acceleration
 * structures and the refusal of an incomplete dispatch. Tables of cases feed the functions and
 * compare exact values or error texts, so rewording a message in the module breaks a test here.
 * The layout from sbt_layout is the input of sbt_regions, and the region test chains the two. The
 * tests share no state and can run in any order.
 */
#include "zuv_radiance/ray_scene.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zuv_graphics/shader.hpp"
#include "zuv_radiance/ray_shaders.hpp"

namespace {

using zuv_radiance::GeometryRecord;
using zuv_radiance::InstanceTransform;
using zuv_radiance::RayPipeline;
using zuv_radiance::RayScene;
using zuv_radiance::SbtLayout;

// The stride is the handle size rounded up to the handle alignment, and the miss and hit offsets
// are each rounded up to the base alignment. For 48/16/32 the stride stays 48, miss moves from 48
// to 64, hit from 64 + 48 = 112 to 128, and the size is 128 + 48 = 176. The end of the table is
// not padded.
TEST(ShaderBindingTable, LayoutFollowsHandleAndBaseAlignment) {
    struct Case {
        std::uint32_t handle, handle_alignment, base_alignment;
        // Filled by position: stride, miss offset, hit offset, size. Reordering the members of
        // SbtLayout would silently change what the rows mean.
        SbtLayout expected;
    };
    const Case cases[] = {
        {32, 32, 64, {32, 64, 128, 160}},
        // Handles smaller than the alignment are padded to it.
        {16, 32, 64, {32, 64, 128, 160}},
        // A large base alignment pushes each group to its own block.
        {32, 32, 256, {32, 256, 512, 544}},
        // Handles are never thinner than 4 bytes; alignments of 0 act as 1.
        {0, 0, 0, {4, 4, 8, 12}},
        {48, 16, 32, {48, 64, 128, 176}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.handle << "/" << c.handle_alignment << "/" << c.base_alignment);
        EXPECT_EQ(zuv_radiance::sbt_layout(c.handle, c.handle_alignment, c.base_alignment),
                  c.expected);
    }
}

TEST(ShaderBindingTable, RegionsStartAtTheGroupOffsets) {
    // The layout is {32, 64, 128, 160}, so miss lies at 0x10000 + 0x40 and hit at 0x10000 + 0x80.
    const auto regions = zuv_radiance::sbt_regions(zuv_radiance::sbt_layout(32, 32, 64), 0x10000);
    EXPECT_EQ(regions.raygen.deviceAddress, 0x10000u);
    EXPECT_EQ(regions.raygen.stride, 32u);
    // Vulkan requires the ray generation region's size to equal its stride, so it must cover
    // exactly one handle.
    EXPECT_EQ(regions.raygen.size, 32u);
    EXPECT_EQ(regions.miss.deviceAddress, 0x10040u);
    EXPECT_EQ(regions.miss.stride, 32u);
    EXPECT_EQ(regions.miss.size, 32u);
    EXPECT_EQ(regions.hit.deviceAddress, 0x10080u);
    EXPECT_EQ(regions.hit.size, 32u);
    // No callable shaders exist, so this region must stay all zero instead of pointing at the end
    // of the table.
    EXPECT_EQ(regions.callable.deviceAddress, 0u);
    EXPECT_EQ(regions.callable.stride, 0u);
    EXPECT_EQ(regions.callable.size, 0u);
}

// A minimal module: header, then the given instructions.
std::vector<std::uint32_t> module_with(std::vector<std::uint32_t> instructions) {
    // The five header words of SPIR-V: magic number, version, generator, id bound and schema.
    // Instructions start at index 5, which is where a walk over them has to begin.
    std::vector<std::uint32_t> words = {0x07230203, 0x00010400, 0, 16, 0};
    words.insert(words.end(), instructions.begin(), instructions.end());
    return words;
}

TEST(RayShaderWords, MagicNumberAndGeometryCapability) {
    // The first word of an instruction holds its word count in the high 16 bits and its opcode in
    // the low 16, so this is a two-word capability instruction whose operand follows.
    constexpr std::uint32_t cap_shader = (2u << 16) | 17u, shader = 1;
    constexpr std::uint32_t geometry = 2;
    struct Case {
        std::string name;
        std::vector<std::uint32_t> words;
        bool geometry_feature;
        std::string error;  // empty: accepted
    };
    // The wrong magic is the right one with its bytes reversed, so a module of the other byte
    // order is refused too. The row with two capabilities puts Geometry second, which fails a
    // check that stops at the first one. The truncated row claims nine words but has two, and its
    // Geometry operand must not count.
    const std::vector<Case> cases = {
        {"empty", {}, true, "miss shader is not SPIR-V"},
        {"wrong magic", {0x03022307, 0, 0, 0, 0}, true, "miss shader is not SPIR-V"},
        {"plain shader capability", module_with({cap_shader, shader}), false, ""},
        {"geometry without the feature", module_with({cap_shader, shader, cap_shader, geometry}),
         false, "miss shader requires the geometryShader feature"},
        {"geometry with the feature", module_with({cap_shader, geometry}), true, ""},
        // Word 2 of a longer instruction is not a capability operand.
        {"geometry value inside another instruction", module_with({(3u << 16) | 71u, 5, geometry}),
         false, ""},
        // A broken word count ends the walk without reading past the end.
        {"truncated instruction", module_with({(9u << 16) | 17u, geometry}), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto checked = zuv_radiance::check_ray_shader_words(c.words, "miss", c.geometry_feature);
        if (c.error.empty()) {
            // The streamed text is evaluated only when the expectation fails, so error() is not
            // called on a successful result.
            EXPECT_TRUE(checked.has_value()) << checked.error().text();
        } else {
            // ASSERT leaves the test here on an unexpected success, before error() is read from a
            // result that holds none.
            ASSERT_FALSE(checked.has_value());
            EXPECT_EQ(checked.error().text(), c.error);
        }
    }
}

TEST(RayShaderWords, CompiledRayShadersPassTheChecks) {
    struct Text {
        std::string_view text, label, stage;
    };
    const Text texts[] = {
        {zuv_radiance::raygen_shader_text(), zuv_radiance::kRaygenLabel, "raygen"},
        {zuv_radiance::miss_shader_text(), zuv_radiance::kMissLabel, "miss"},
        {zuv_radiance::closest_hit_shader_text(), zuv_radiance::kClosestHitLabel, "closest-hit"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.label);
        auto words = zuv_graphics::compile_shader(t.text, t.label);
        ASSERT_TRUE(words.has_value()) << words.error().text();
        // Passing false for the geometry feature proves that none of the three programs declares
        // the Geometry capability, so they do not depend on that feature.
        EXPECT_TRUE(zuv_radiance::check_ray_shader_words(*words, t.stage, false).has_value());
        // In each text main stands behind an #ifdef named after its stage, and the search must
        // still report it, exactly once.
        const auto entries = zuv_graphics::find_entry_points(t.text);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "main");
    }
}

TEST(RayBuildInputs, IncompleteGeometryNamesItsIndex) {
    struct Case {
        GeometryRecord record;
        std::size_t index;
        std::string error;
    };
    // A highest vertex index of 23 means 24 vertices. The failing rows each clear one field, first
    // the triangle count and then the stride, and use indices other than 0 so that a fixed number
    // in the message would show.
    const Case cases[] = {
        {{0x1000, 32, 0x2000, 23, 12}, 0, ""},
        {{0x1000, 32, 0x2000, 23, 0}, 3, "ray BLAS 3 has incomplete geometry"},
        {{0x1000, 0, 0x2000, 23, 12}, 7, "ray BLAS 7 has incomplete geometry"},
    };
    for (const Case& c : cases) {
        auto checked = zuv_radiance::check_geometry(c.record, c.index);
        if (c.error.empty()) {
            EXPECT_TRUE(checked.has_value());
        } else {
            ASSERT_FALSE(checked.has_value());
            EXPECT_EQ(checked.error().text(), c.error);
        }
    }
    // The transform count comes first and the structure count second.
    EXPECT_TRUE(zuv_radiance::check_instance_count(2, 2).has_value());
    auto mismatch = zuv_radiance::check_instance_count(1, 2);
    ASSERT_FALSE(mismatch.has_value());
    EXPECT_EQ(mismatch.error().text(), "TLAS transform count must match BLAS count");
}

TEST(RayBuildInputs, InstanceRecordCarriesTransformIndexAndReference) {
    InstanceTransform t;
    // Twelve different values, all exact in a float, so a transposed or shifted copy of the matrix
    // cannot pass the exact comparison below.
    for (int i = 0; i < 12; ++i) t.rows[i] = static_cast<float>(i) + 0.5f;
    const auto instance = zuv_radiance::make_instance(t, 5, 0xABCD0000);
    float rows[12];
    // Vulkan's transform is a 3 x 4 row-major float array of the same 48 bytes, so it can be
    // copied out flat and compared with rows by index.
    std::memcpy(rows, &instance.transform, sizeof(rows));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(rows[i], t.rows[i]);
    EXPECT_EQ(instance.instanceCustomIndex, 5u);
    EXPECT_EQ(instance.mask, 0xFFu);
    EXPECT_EQ(instance.instanceShaderBindingTableRecordOffset, 0u);
    EXPECT_EQ(instance.flags, static_cast<VkGeometryInstanceFlagsKHR>(
                                  VK_GEOMETRY_INSTANCE_TRIANGLE_FACING_CULL_DISABLE_BIT_KHR));
    EXPECT_EQ(instance.accelerationStructureReference, 0xABCD0000u);
}

TEST(RayDispatch, IncompleteDispatchRecordsNothing) {
    // The pipeline has no commands at all: any recording would crash.
    const RayPipeline pipeline;
    // An invented non-null handle. It is only passed along, because every case has to be refused
    // before the sets would be bound.
    VkDescriptorSet set = reinterpret_cast<VkDescriptorSet>(std::uintptr_t{0x1234});
    struct Case {
        const VkDescriptorSet* sets;
        std::uint32_t count, width, height;
    };
    // Each row breaks one condition and keeps the others valid: no sets counted, zero width, zero
    // height, and a null array despite a count of 1.
    const Case cases[] = {
        {&set, 0, 64, 64}, {&set, 1, 0, 64}, {&set, 1, 64, 0}, {nullptr, 1, 64, 64}};
    for (const Case& c : cases) {
        auto traced =
            RayScene::trace_rays(pipeline, VK_NULL_HANDLE, c.sets, c.count, c.width, c.height);
        ASSERT_FALSE(traced.has_value());
        EXPECT_EQ(traced.error().text(), "ray dispatch has incomplete descriptors or extent");
    }
}

}  // namespace
