// The water ray pipeline: its shaders, its binding table and the dispatch.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "zuv_graphics/device_objects.hpp"
#include "zuv_graphics/shader.hpp"
#include "zuv_radiance/ray_scene.hpp"
#include "zuv_radiance/ray_shaders.hpp"

namespace zuv_radiance {

using zuv_graphics::vk_struct;

namespace {

// Numbers of the SPIR-V format: the first word of a module, the OpCapability instruction and the
// Geometry capability.
constexpr std::uint32_t kSpirvMagic = 0x07230203;
constexpr std::uint32_t kOpCapability = 17;
constexpr std::uint32_t kCapabilityGeometry = 2;

// Rounds x up to a multiple of a: 33 with 32 gives 64 / 32 * 32 = 64, and 64 stays 64. An
// alignment of 0 or 1 returns x unchanged, which also avoids dividing by zero.
VkDeviceSize align_up(VkDeviceSize x, VkDeviceSize a) {
    if (a <= 1) return x;
    return (x + a - 1) / a * a;
}

}  // namespace

// Expects `t`, `missing` and `lookup` in the scope that uses it. Only the first absent command is
// kept in `missing`, so the error names that one even when several are absent.
#define ZUV_RAY_FILL_ONE(name)                                   \
    t.name = reinterpret_cast<PFN_vk##name>(lookup("vk" #name)); \
    if (!t.name && !missing) missing = #name;

Result<RayPipelineCommands> load_ray_pipeline_commands(const Gfx& gfx) {
    RayPipelineCommands t{};
    const char* missing = nullptr;
    // Without GetDeviceProcAddr each lookup gives null, so the load fails with the first command's
    // name instead of calling through a null pointer.
    auto lookup = [&](const char* n) {
        return gfx.vki.GetDeviceProcAddr ? gfx.vki.GetDeviceProcAddr(gfx.device, n) : nullptr;
    };
    ZUV_RAY_PIPELINE_COMMANDS(ZUV_RAY_FILL_ONE)
    if (missing) return zuv_base::fail("Vulkan command vk{} is missing", missing);
    // The two plain commands come after the check of the ray-tracing ones, so an absent ray
    // command is the one reported.
    ZUV_RAY_FILL_ONE(CmdBindPipeline)
    ZUV_RAY_FILL_ONE(CmdBindDescriptorSets)
    if (missing) return zuv_base::fail("Vulkan command vk{} is missing", missing);
    return t;
}

// Same lookup and same failure rule as load_ray_pipeline_commands, for the commands that RayScene
// builds and destroys its structures with.
Result<AccelerationStructureCommands> load_acceleration_structure_commands(const Gfx& gfx) {
    AccelerationStructureCommands t{};
    const char* missing = nullptr;
    auto lookup = [&](const char* n) {
        return gfx.vki.GetDeviceProcAddr ? gfx.vki.GetDeviceProcAddr(gfx.device, n) : nullptr;
    };
    ZUV_ACCELERATION_STRUCTURE_COMMANDS(ZUV_RAY_FILL_ONE)
    if (missing) return zuv_base::fail("Vulkan command vk{} is missing", missing);
    return t;
}

#undef ZUV_RAY_FILL_ONE

// Places one record each for raygen, miss and hit in a single buffer. With a handle of 32 bytes,
// handle alignment 32 and base alignment 64, the stride is 32, miss starts at 64, hit at
// align_up(96, 64) = 128, and the size is 160.
SbtLayout sbt_layout(std::uint32_t handle_size, std::uint32_t handle_alignment,
                     std::uint32_t base_alignment) {
    SbtLayout layout;
    layout.stride = align_up(std::max<VkDeviceSize>(handle_size, 4), handle_alignment);
    // Each region begins on the base alignment, not merely one stride after the last, because
    // Vulkan requires that of a region's start address.
    layout.miss_offset = align_up(std::max<VkDeviceSize>(layout.stride, 4), base_alignment);
    layout.hit_offset =
        align_up(std::max<VkDeviceSize>(layout.miss_offset + layout.stride, 4), base_alignment);
    layout.size = layout.hit_offset + layout.stride;
    return layout;
}

// Turns the layout's offsets into device addresses. Each region holds one record, so size equals
// stride, which Vulkan demands for raygen in any case.
SbtRegions sbt_regions(const SbtLayout& layout, VkDeviceAddress address) {
    SbtRegions regions;
    regions.raygen = {address, layout.stride, layout.stride};
    regions.miss = {address + layout.miss_offset, layout.stride, layout.stride};
    regions.hit = {address + layout.hit_offset, layout.stride, layout.stride};
    // No callable shaders exist here; an empty region states that.
    regions.callable = {0, 0, 0};
    return regions;
}

// Refuses words that are not SPIR-V, and modules that declare the Geometry capability on a device
// without the geometryShader feature. Finding this here gives an error that names the stage before
// a Vulkan object is made.
Result<void> check_ray_shader_words(std::span<const std::uint32_t> words, std::string_view stage,
                                    bool geometry_shader) {
    if (words.empty() || words[0] != kSpirvMagic)
        return zuv_base::fail("{} shader is not SPIR-V", stage);
    // Instructions follow the five header words; a broken word count ends
    // the walk rather than reading past the module.
    for (std::size_t at = 5; at < words.size();) {
        // The upper half of an instruction's first word is its length in words, the lower half its
        // opcode. An OpCapability reads 0x00020011: two words, opcode 17.
        const std::uint32_t count = words[at] >> 16;
        const std::uint32_t opcode = words[at] & 0xFFFF;
        // A zero count would keep the walk on the same word forever, and a count past the end
        // would read outside the span.
        if (count == 0 || at + count > words.size()) break;
        if (opcode == kOpCapability && count == 2 && words[at + 1] == kCapabilityGeometry &&
            !geometry_shader) {
            return zuv_base::fail("{} shader requires the geometryShader feature", stage);
        }
        at += count;
    }
    return {};
}

// Also used on a half-built pipeline. Each handle is set to null as it is released, and the
// regions are cleared because their addresses point into the destroyed table.
void destroy_ray_pipeline(const Gfx& gfx, RayPipeline& p) {
    gfx.destroy_buffer(p.sbt);
    zuv_graphics::release_now(gfx, std::exchange(p.pipeline, VK_NULL_HANDLE));
    zuv_graphics::release_now(gfx, std::exchange(p.layout, VK_NULL_HANDLE));
    for (VkShaderModule* module : {&p.raygen, &p.miss, &p.closest_hit})
        zuv_graphics::release_now(gfx, std::exchange(*module, VK_NULL_HANDLE));
    p.regions = {};
}

namespace {

// The raygen, miss and closest-hit programs, in stage order.
using RayPrograms = std::array<std::vector<std::uint32_t>, 3>;

// Same order as RayPrograms and the module arrays below; the shader indices in the groups count on
// it.
constexpr VkShaderStageFlagBits kRayStageBits[3] = {VK_SHADER_STAGE_RAYGEN_BIT_KHR,
                                                    VK_SHADER_STAGE_MISS_BIT_KHR,
                                                    VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR};

Result<RayPrograms> compile_ray_programs() {
    auto raygen_words = zuv_graphics::compile_shader(raygen_shader_text(), kRaygenLabel);
    if (!raygen_words) return std::unexpected(std::move(raygen_words.error()));
    auto miss_words = zuv_graphics::compile_shader(miss_shader_text(), kMissLabel);
    if (!miss_words) return std::unexpected(std::move(miss_words.error()));
    auto hit_words = zuv_graphics::compile_shader(closest_hit_shader_text(), kClosestHitLabel);
    if (!hit_words) return std::unexpected(std::move(hit_words.error()));
    return RayPrograms{std::move(*raygen_words), std::move(*miss_words), std::move(*hit_words)};
}

// Catches a device that cannot trace before a pipeline object is made. A handle size of 0 would
// leave the binding table without handles to copy.
Result<void> check_ray_device(const Gfx& gfx) {
    if (!gfx.ray_tracing_pipeline)
        return zuv_base::fail("ray-tracing extensions and features are unavailable");
    if (gfx.max_ray_recursion_depth == 0 || gfx.shader_group_handle_size == 0) {
        return zuv_base::fail("ray-tracing pipeline properties are unavailable");
    }
    return {};
}

// Stops at the first stage that fails, so the error names the earliest one in stage order.
Result<void> check_ray_programs(const RayPrograms& programs, bool geometry_shader) {
    const std::string_view stage_names[3] = {"raygen", "miss", "closest-hit"};
    for (std::size_t i = 0; i < 3; ++i) {
        if (auto checked = check_ray_shader_words(programs[i], stage_names[i], geometry_shader);
            !checked) {
            return checked;
        }
    }
    return {};
}

Result<void> create_modules_and_layout(const Gfx& gfx, RayPipeline& p, const RayPrograms& programs,
                                       const VkDescriptorSetLayout* layouts,
                                       std::uint32_t layout_count) {
    // Pointers to the fields let each module land in p as soon as it is made. If the second fails,
    // the first is already in p and new_pipeline's cleanup releases it.
    VkShaderModule* modules[3] = {&p.raygen, &p.miss, &p.closest_hit};
    for (std::size_t i = 0; i < 3; ++i) {
        auto module = gfx.create_shader_module_from_words(programs[i]);
        if (!module) return std::unexpected(std::move(module.error()));
        *modules[i] = *module;
    }
    auto pli = vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    pli.setLayoutCount = layout_count;
    pli.pSetLayouts = layouts;
    auto layout_made = zuv_graphics::make_pipeline_layout(gfx, pli);
    if (!layout_made) return std::unexpected(std::move(layout_made.error()));
    // From here the layout belongs to p and is released by destroy_ray_pipeline.
    p.layout = layout_made->release();
    return {};
}

// Stages raygen, miss, closest hit; one group each.
Result<void> create_ray_tracing_pipeline(const Gfx& gfx, RayPipeline& p) {
    const VkShaderModule modules[3] = {p.raygen, p.miss, p.closest_hit};
    VkPipelineShaderStageCreateInfo stages[3];
    VkRayTracingShaderGroupCreateInfoKHR groups[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        stages[i] = vk_struct<VkPipelineShaderStageCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
        stages[i].stage = kRayStageBits[i];
        stages[i].module = modules[i];
        stages[i].pName = "main";
        groups[i] = vk_struct<VkRayTracingShaderGroupCreateInfoKHR>(
            VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR);
        // Zero is a valid stage index, so unused slots need the explicit marker; a zeroed field
        // would name the raygen shader.
        groups[i].generalShader = VK_SHADER_UNUSED_KHR;
        groups[i].closestHitShader = VK_SHADER_UNUSED_KHR;
        groups[i].anyHitShader = VK_SHADER_UNUSED_KHR;
        groups[i].intersectionShader = VK_SHADER_UNUSED_KHR;
    }
    // Raygen and miss are general groups that name their stage directly. The group order 0, 1, 2
    // is also the order in which write_binding_table receives the handles.
    groups[0].type = VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR;
    groups[0].generalShader = 0;
    groups[1].type = VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR;
    groups[1].generalShader = 1;
    // The triangle type uses the built-in triangle test, so only a closest-hit shader is set,
    // without an intersection shader.
    groups[2].type = VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR;
    groups[2].closestHitShader = 2;
    auto rpi = vk_struct<VkRayTracingPipelineCreateInfoKHR>(
        VK_STRUCTURE_TYPE_RAY_TRACING_PIPELINE_CREATE_INFO_KHR);
    rpi.stageCount = 3;
    rpi.pStages = stages;
    rpi.groupCount = 3;
    rpi.pGroups = groups;
    // Depth 1 lets raygen trace rays but not a miss or closest-hit shader. check_ray_device has
    // already refused a device whose limit is 0.
    rpi.maxPipelineRayRecursionDepth = 1;
    rpi.layout = p.layout;
    // Vulkan errors are negative, so other non-zero results do not count as failures here.
    if (VkResult r = p.commands.CreateRayTracingPipelinesKHR(
            gfx.device, VK_NULL_HANDLE, VK_NULL_HANDLE, 1, &rpi, nullptr, &p.pipeline);
        r < 0) {
        // Keeps the later cleanup from releasing a handle that a failed call may have written.
        p.pipeline = VK_NULL_HANDLE;
        return std::unexpected(zuv_base::Error::msg("creating ray-tracing pipeline: {}",
                                                    zuv_graphics::vk_result_text(r)));
    }
    return {};
}

// The binding table, written once through its mapping, and its regions,
// which must start on base-aligned addresses.
Result<void> write_binding_table(const Gfx& gfx, RayPipeline& p) {
    const std::uint32_t h = gfx.shader_group_handle_size;
    const SbtLayout layout =
        sbt_layout(h, gfx.shader_group_handle_alignment, gfx.shader_group_base_alignment);
    // Handles come back packed at h bytes each, without the padding the table needs, so they are
    // fetched here and then spread out.
    std::vector<std::byte> handles(std::size_t{h} * 3);
    if (VkResult r = p.commands.GetRayTracingShaderGroupHandlesKHR(gfx.device, p.pipeline, 0, 3,
                                                                   handles.size(), handles.data());
        r < 0) {
        return std::unexpected(zuv_graphics::vk_error(r));
    }
    auto sbt = gfx.create_buffer(
        layout.size,
        VK_BUFFER_USAGE_SHADER_BINDING_TABLE_BIT_KHR | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT,
        zuv_graphics::MemoryPlacement::Upload, "ray shader binding table", false);
    if (!sbt) return std::unexpected(std::move(sbt.error()));
    // Stored in p before it is filled, so a failure below still leaves it for
    // destroy_ray_pipeline.
    p.sbt = std::move(*sbt);
    // Zeroed, so the padding between records has a defined content. With the layout of 0, 64 and
    // 128, the handles at 0, h and 2h are copied to those three places.
    std::vector<std::byte> table(layout.size, std::byte{0});
    std::memcpy(table.data(), handles.data(), h);
    std::memcpy(table.data() + layout.miss_offset, handles.data() + h, h);
    std::memcpy(table.data() + layout.hit_offset, handles.data() + 2 * h, h);
    p.sbt.write_mapped(0, std::span<const std::byte>(table));
    const VkDeviceAddress address = zuv_graphics::buffer_address(gfx, p.sbt.handle);

    // The offsets are aligned only relative to the buffer's start, so the start must be aligned as
    // well. With a base of 64, address 4160 passes and 4128 is refused.
    if (gfx.shader_group_base_alignment > 1 && address % gfx.shader_group_base_alignment != 0) {
        return std::unexpected(zuv_base::Error::msg("ray SBT allocation is not base-aligned"));
    }
    p.regions = sbt_regions(layout, address);
    return {};
}

// Makes the pipeline's objects in order; the first failure ends the build.
Result<void> create_pipeline_objects(const Gfx& gfx, RayPipeline& p, const RayPrograms& programs,
                                     const VkDescriptorSetLayout* layouts,
                                     std::uint32_t layout_count) {
    // The order is fixed by need: the pipeline takes the modules and layout from p, and the table
    // asks the finished pipeline for its handles.
    if (auto made = create_modules_and_layout(gfx, p, programs, layouts, layout_count); !made)
        return made;
    if (auto made = create_ray_tracing_pipeline(gfx, p); !made) return made;
    return write_binding_table(gfx, p);
}

}  // namespace

// Compiles and checks the programs before a Vulkan object is made, so those failures have nothing
// to release. Shaders are compiled before the device is checked, so a compile error is reported
// first even on a device without ray tracing.
Result<RayPipeline> RayScene::new_pipeline(const Gfx& gfx, const VkDescriptorSetLayout* layouts,
                                           std::uint32_t layout_count) {
    auto programs = compile_ray_programs();
    if (!programs) return std::unexpected(std::move(programs.error()));
    if (auto usable = check_ray_device(gfx); !usable)
        return std::unexpected(std::move(usable.error()));
    if (auto checked = check_ray_programs(*programs, gfx.geometry_shader); !checked)
        return std::unexpected(std::move(checked.error()));

    RayPipeline p;
    auto commands = load_ray_pipeline_commands(gfx);
    if (!commands) return std::unexpected(std::move(commands.error()));
    // Set before the build, as the pipeline and table steps call through p.commands.
    p.commands = *commands;
    // Anything made before a failure is released with it: a failed pipeline
    // is never retried, so nothing here would be reused.
    if (auto made = create_pipeline_objects(gfx, p, *programs, layouts, layout_count); !made) {
        destroy_ray_pipeline(gfx, p);
        return std::unexpected(std::move(made.error()));
    }
    return p;
}

// Records the bind and the dispatch into cmd without submitting it, and uses only what p holds,
// none of the scene's structures.
Result<void> RayScene::trace_rays(const RayPipeline& p, VkCommandBuffer cmd,
                                  const VkDescriptorSet* sets, std::uint32_t set_count,
                                  std::uint32_t width, std::uint32_t height) {
    // Checked before recording, so a refused dispatch leaves cmd untouched.
    if (set_count == 0 || sets == nullptr || width == 0 || height == 0) {
        return zuv_base::fail("ray dispatch has incomplete descriptors or extent");
    }
    p.commands.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, p.pipeline);
    p.commands.CmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, p.layout, 0,
                                     set_count, sets, 0, nullptr);
    // Starts one raygen call per cell of a width by height by 1 grid: 640 by 360 gives 230400.
    p.commands.CmdTraceRaysKHR(cmd, &p.regions.raygen, &p.regions.miss, &p.regions.hit,
                               &p.regions.callable, width, height, 1);
    return {};
}

}  // namespace zuv_radiance
