// The acceleration structures of the water ray scene. Every build is a
// complete one (no update or refit), submitted alone and waited for.

#include "zuv_radiance/ray_scene.hpp"

#include "zuv_graphics/device_objects.hpp"

#include <algorithm>
#include <cstring>

namespace zuv_radiance {

using zuv_graphics::MemoryPlacement;
using zuv_graphics::vk_struct;

namespace {

// Rounds up to the next multiple: 100 with 64 gives 163 / 64 * 64 = 128. An alignment of 0 or 1
// leaves x as it is.
VkDeviceSize align_up(VkDeviceSize x, VkDeviceSize a) {
    if (a <= 1) return x;
    return (x + a - 1) / a * a;
}

VkDeviceAddress buffer_address(const Gfx& gfx, const Buffer& buffer) {
    return zuv_graphics::buffer_address(gfx, buffer.handle);
}

// The structure lives inside its storage buffer, so the handle goes first and the buffer after it.
// Works on a partly built structure too: a null handle skips the Vulkan call, and the storage is
// still given back.
void destroy_structure(const Gfx& gfx, const AccelerationStructureCommands& commands,
                       AccelerationStructure& s) {
    if (s.handle && commands.DestroyAccelerationStructureKHR) {
        commands.DestroyAccelerationStructureKHR(gfx.device, s.handle, nullptr);
    }
    s.handle = VK_NULL_HANDLE;
    s.address = 0;
    gfx.destroy_buffer(s.storage);
}

// Sizes, scratch, storage, structure and the build itself for one
// structure of `type` described by `geometry`, with `primitives`
// primitives; the scratch buffer lives only for the build. The bottom level
// tests the scratch alignment before making its storage, the top level only
// once its structure exists; either way nothing of a failed build stays.
Result<AccelerationStructure> build_structure(
    const Gfx& gfx, const AccelerationStructureCommands& commands,
    VkAccelerationStructureTypeKHR type, const VkAccelerationStructureGeometryKHR& geometry,
    std::uint32_t primitives, std::string_view scratch_label, std::string_view storage_label,
    std::string_view misaligned) {
    const bool top = type == VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    // The same info serves the size query and the build. The query needs only type, flags, mode
    // and geometry; the target and scratch address are filled in once they exist.
    auto info = vk_struct<VkAccelerationStructureBuildGeometryInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR);
    info.type = type;
    // Favours quick tracing over a quick build.
    info.flags = VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR;
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.geometryCount = 1;
    info.pGeometries = &geometry;

    auto sizes = vk_struct<VkAccelerationStructureBuildSizesInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR);
    // `primitives` is passed by address because Vulkan expects an array with one maximum count per
    // geometry, and there is one geometry.
    commands.GetAccelerationStructureBuildSizesKHR(
        gfx.device, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &info, &primitives, &sizes);

    // An unreported alignment of 0 becomes 1, so the remainder below never divides by zero.
    const VkDeviceSize alignment = std::max<VkDeviceSize>(gfx.scratch_offset_alignment, 1);
    // Rounding the size does not align the buffer's start, hence the separate test of its address.
    // A scratch size of 100 with alignment 128 asks for 128 bytes.
    auto scratch = gfx.create_buffer(
        align_up(std::max<VkDeviceSize>(sizes.buildScratchSize, 4), alignment),
        VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT,
        MemoryPlacement::DeviceLocal, scratch_label, true);
    if (!scratch) return std::unexpected(std::move(scratch.error()));
    const VkDeviceAddress scratch_address = buffer_address(gfx, *scratch);
    const bool aligned = scratch_address % alignment == 0;
    if (!top && !aligned) {
        gfx.destroy_buffer(*scratch);
        return zuv_base::fail("{}", misaligned);
    }

    AccelerationStructure out;
    auto storage = gfx.create_buffer(sizes.accelerationStructureSize,
                                     VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR |
                                         VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT,
                                     MemoryPlacement::DeviceLocal, storage_label, false);
    if (!storage) {
        gfx.destroy_buffer(*scratch);
        return std::unexpected(std::move(storage.error()));
    }
    // Once storage belongs to `out`, each later failure must leave through fail_with, which gives
    // back the scratch, the structure if there is one, and the storage.
    out.storage = std::move(*storage);
    auto fail_with = [&](zuv_base::Error error) -> Result<AccelerationStructure> {
        gfx.destroy_buffer(*scratch);
        destroy_structure(gfx, commands, out);
        return std::unexpected(std::move(error));
    };

    auto create = vk_struct<VkAccelerationStructureCreateInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR);
    create.buffer = out.storage.handle;
    create.offset = 0;
    create.size = sizes.accelerationStructureSize;
    create.type = type;
    if (VkResult r =
            commands.CreateAccelerationStructureKHR(gfx.device, &create, nullptr, &out.handle);
        r < 0) {
        // A failed create may leave the handle undefined; null keeps destroy_structure from
        // destroying it.
        out.handle = VK_NULL_HANDLE;
        return fail_with(zuv_graphics::vk_error(r));
    }
    if (top && !aligned) return fail_with(zuv_base::Error::msg("{}", misaligned));

    info.dstAccelerationStructure = out.handle;
    info.scratchData.deviceAddress = scratch_address;
    // The whole geometry in one range: all primitives, with no offset into the index, vertex or
    // transform data.
    VkAccelerationStructureBuildRangeInfoKHR range{primitives, 0, 0, 0};
    // The build command takes one pointer to a range array per structure, so it needs the address
    // of a pointer.
    const VkAccelerationStructureBuildRangeInfoKHR* ranges = &range;
    auto submitted = gfx.submit_one_time([&](VkCommandBuffer cmd) {
        commands.CmdBuildAccelerationStructuresKHR(cmd, 1, &info, &ranges);
    });
    if (!submitted) return fail_with(std::move(submitted.error()));
    // The scratch can go only now, because submit_one_time returns after the build has finished;
    // freeing it sooner would pull memory from under the GPU.
    gfx.destroy_buffer(*scratch);

    auto address_info = vk_struct<VkAccelerationStructureDeviceAddressInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_DEVICE_ADDRESS_INFO_KHR);
    address_info.accelerationStructure = out.handle;
    // For a bottom level this is the address that make_instance puts into the top level's records.
    out.address = commands.GetAccelerationStructureDeviceAddressKHR(gfx.device, &address_info);
    return out;
}

}  // namespace

// Rejects a record that would describe no triangles or place every vertex at one address; `index`
// only serves the message.
Result<void> check_geometry(const GeometryRecord& record, std::size_t index) {
    if (record.triangle_count == 0 || record.vertex_stride == 0) {
        return zuv_base::fail("ray BLAS {} has incomplete geometry", index);
    }
    return {};
}

// Transforms and bottom-level structures are paired by position, so a differing count would read
// past the end of one of them or leave a structure without an instance.
Result<void> check_instance_count(std::size_t transforms, std::size_t structures) {
    if (transforms != structures)
        return zuv_base::fail("TLAS transform count must match BLAS count");
    return {};
}

// Describes one placement of a bottom-level structure. The struct starts from zero and each field
// is then set.
VkAccelerationStructureInstanceKHR make_instance(const InstanceTransform& transform,
                                                 std::uint32_t index, VkDeviceAddress structure) {
    VkAccelerationStructureInstanceKHR instance{};
    // The transform is copied as raw bytes, so both sides must have the same size, and `rows` must
    // hold Vulkan's row-major 3 by 4 floats.
    static_assert(sizeof(instance.transform) == sizeof(transform.rows));
    std::memcpy(&instance.transform, transform.rows.data(), sizeof(transform.rows));
    // The field has 24 bits. Indices up to 16777215 pass unchanged; 16777216 would come out as 0.
    instance.instanceCustomIndex = index & 0xFFFFFF;
    // All mask bits set, so a ray with a non-zero cull mask can hit the instance.
    instance.mask = 0xFF;
    // The pipeline's binding table has a single hit record, so every instance uses offset 0.
    instance.instanceShaderBindingTableRecordOffset = 0;
    // Triangles are hit from both sides, even by rays that ask for face culling.
    instance.flags = VK_GEOMETRY_INSTANCE_TRIANGLE_FACING_CULL_DISABLE_BIT_KHR;
    instance.accelerationStructureReference = structure;
    return instance;
}

// Loads the commands only and makes no GPU object. They must be present before build_blas or
// build_tlas, which call through them unchecked.
Result<RayScene> RayScene::open(const Gfx& gfx) {
    auto commands = load_acceleration_structure_commands(gfx);
    if (!commands) return std::unexpected(std::move(commands.error()));
    RayScene scene;
    scene.commands = *commands;
    return scene;
}

Result<void> RayScene::build_blas(const Gfx& gfx, std::span<const GeometryRecord> geometries) {
    // An empty list keeps the structures already built; it does not clear the scene.
    if (geometries.empty()) return {};
    // The top level goes as well, because its records hold the addresses of the bottom levels
    // destroyed here. Vulkan allows this only when no pending GPU work still uses them, and
    // build_tlas must run again afterwards.
    destroy(gfx);
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        const GeometryRecord& record = geometries[i];
        if (auto checked = check_geometry(record, i); !checked) return checked;

        auto geometry = vk_struct<VkAccelerationStructureGeometryKHR>(
            VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR);
        geometry.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
        // Opaque geometry skips any-hit shaders, and the hit group of the ray pipeline has none.
        geometry.flags = VK_GEOMETRY_OPAQUE_BIT_KHR;
        auto& triangles = geometry.geometry.triangles;
        triangles = vk_struct<VkAccelerationStructureGeometryTrianglesDataKHR>(
            VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR);
        // Each vertex starts with three 32-bit floats, and vertex_stride bytes lead to the next
        // one.
        triangles.vertexFormat = VK_FORMAT_R32G32B32_SFLOAT;
        triangles.vertexData.deviceAddress = record.vertex_address;
        triangles.vertexStride = record.vertex_stride;
        triangles.maxVertex = record.max_vertex;
        // Three 32-bit indices per triangle, so index_address must lead to 12 bytes for each of
        // the triangle_count triangles.
        triangles.indexType = VK_INDEX_TYPE_UINT32;
        triangles.indexData.deviceAddress = record.index_address;
        // No transform is applied at this level; placement comes from the instance transforms in
        // build_tlas.
        triangles.transformData.deviceAddress = 0;

        auto built =
            build_structure(gfx, commands, VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR,
                            geometry, record.triangle_count, "ray BLAS scratch", "ray BLAS storage",
                            "ray BLAS scratch allocation is not correctly aligned");
        if (!built) return std::unexpected(std::move(built.error()));
        // Position in `blas` follows the record's position, which build_tlas relies on for its
        // pairing. If a later record fails, those already pushed stay owned by the scene until the
        // next destroy.
        blas.push_back(std::move(*built));
    }
    return {};
}

Result<void> RayScene::build_tlas(const Gfx& gfx, std::span<const InstanceTransform> transforms) {
    if (auto checked = check_instance_count(transforms.size(), blas.size()); !checked)
        return checked;
    // Reached only when `blas` is empty too, since the counts were found equal.
    if (transforms.empty()) return {};

    // The old top level goes before the new one is made, so a failure further down leaves the
    // scene without one.
    if (tlas) {
        destroy_structure(gfx, commands, tlas->structure);
        gfx.destroy_buffer(tlas->instances);
        tlas.reset();
    }

    const auto count = static_cast<std::uint32_t>(transforms.size());
    std::vector<VkAccelerationStructureInstanceKHR> records;
    records.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        records.push_back(make_instance(transforms[i], i, blas[i].address));
    // The buffer size below counts 64 bytes per record, the stride Vulkan uses for an array of
    // instances: 3 records need 192.
    static_assert(sizeof(VkAccelerationStructureInstanceKHR) == 64);
    auto instances =
        gfx.create_buffer(VkDeviceSize{64} * count,
                          VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR |
                              VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT,
                          MemoryPlacement::Upload, "ray TLAS instances", false);
    if (!instances) return std::unexpected(std::move(instances.error()));
    instances->write_mapped(0, std::span<const VkAccelerationStructureInstanceKHR>(records));

    auto geometry = vk_struct<VkAccelerationStructureGeometryKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR);
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    auto& data = geometry.geometry.instances;
    data = vk_struct<VkAccelerationStructureGeometryInstancesDataKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR);
    // The address leads to the records themselves, packed one after another, and not to an array
    // of pointers to them.
    data.arrayOfPointers = VK_FALSE;
    data.data.deviceAddress = buffer_address(gfx, *instances);

    auto built = build_structure(gfx, commands, VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR,
                                 geometry, count, "ray TLAS scratch", "ray TLAS storage",
                                 "ray TLAS scratch allocation is not correctly aligned");
    if (!built) {
        // The instance buffer is not part of the structure, so build_structure's own cleanup does
        // not cover it.
        gfx.destroy_buffer(*instances);
        return std::unexpected(std::move(built.error()));
    }
    // The instance buffer is kept beside the structure and released together with it, in
    // build_tlas or destroy.
    tlas = TopLevelStructure{std::move(*built), std::move(*instances)};
    return {};
}

// Leaves the loaded commands in place, so the scene can be built again. Calling it twice is
// harmless: `blas` is empty and `tlas` unset after the first call.
void RayScene::destroy(const Gfx& gfx) {
    for (AccelerationStructure& s : blas) destroy_structure(gfx, commands, s);
    blas.clear();
    if (tlas) {
        destroy_structure(gfx, commands, tlas->structure);
        gfx.destroy_buffer(tlas->instances);
        tlas.reset();
    }
}

}  // namespace zuv_radiance
