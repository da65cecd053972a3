// The frame-preparation side of ray-traced water: the frame's water ray
// description, the ray scene rebuilt every frame, and the water ray buffers;
// and the per-view side: the ray set and the dispatch of the water rays.

#include "zuv_render/ray_water.hpp"

#include <algorithm>

#include "zuv_base/log.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_render {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_graphics::MemoryPlacement;
using zuv_graphics::vk_struct;
using zuv_radiance::GeometryRecord;
using zuv_radiance::InstanceTransform;
using zuv_radiance::RayScene;
using zuv_radiance::WaterRay;

namespace {

enum WaterRayBuffer : std::size_t {
    kParameters = 0,
    kMaterials = 1,
    kEnvironment = 2,
    kLights = 3
};

VkDeviceAddress address_of(const Gfx& gfx, const Buffer& buffer) {
    return zuv_graphics::buffer_address(gfx, buffer.handle);
}

// One acceleration-structure descriptor write of `set` at `binding`.
void write_structure(const Gfx& gfx, VkDescriptorSet set, std::uint32_t binding,
                     const VkAccelerationStructureKHR& structure) {
    auto as_write = vk_struct<VkWriteDescriptorSetAccelerationStructureKHR>(
        VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR);
    as_write.accelerationStructureCount = 1;
    as_write.pAccelerationStructures = &structure;
    auto write = vk_struct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.pNext = &as_write;
    write.dstSet = set;
    write.dstBinding = binding;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
    zuv_graphics::write_sets(gfx, std::span(&write, 1));
}

}  // namespace

// ---- records ----

GeometryRecord geometry_record(VkDeviceAddress vertices, std::uint64_t stride,
                               VkDeviceAddress indices, std::uint32_t vertex_count,
                               std::uint32_t index_count) {
    GeometryRecord record;
    record.vertex_address = vertices;
    record.vertex_stride = stride;
    record.index_address = indices;
    record.max_vertex = vertex_count > 0 ? vertex_count - 1 : 0;
    record.triangle_count = index_count / 3;
    return record;
}

InstanceTransform instance_transform(const Mat4& world) {
    InstanceTransform t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) t.rows[r * 4 + c] = world.at(c, r);
    }
    return t;
}

std::vector<Vec4> water_ray_materials(const WaterRay& ray) {
    std::vector<Vec4> out;
    out.reserve(kWaterRayMaterialCount);
    for (const auto& m : ray.materials) {
        if (out.size() == kWaterRayMaterialCount) break;
        out.push_back(m.radiance);
    }
    if (out.empty()) out.push_back({1, 1, 1, 1});
    out.resize(kWaterRayMaterialCount, out.front());
    return out;
}

std::vector<WaterRayLightRecord> water_ray_lights(const WaterRay& ray) {
    std::vector<WaterRayLightRecord> out;
    for (const auto& light : ray.lights) {
        if (!zuv_radiance::lights_rays(light)) continue;
        WaterRayLightRecord r;
        r.position[0] = light.position.x;
        r.position[1] = light.position.y;
        r.position[2] = light.position.z;
        r.range = light.range;
        r.direction[0] = light.direction.x;
        r.direction[1] = light.direction.y;
        r.direction[2] = light.direction.z;
        r.kind = static_cast<float>(light.kind);
        r.color[0] = light.color.x;
        r.color[1] = light.color.y;
        r.color[2] = light.color.z;
        r.one = 1.0f;
        out.push_back(r);
    }
    if (out.empty()) out.emplace_back();
    return out;
}

bool has_ray_light(const WaterRay& ray) {
    return std::any_of(ray.lights.begin(), ray.lights.end(), zuv_radiance::lights_rays);
}

Vec3 water_plane_origin(const World& world) {
    auto waters = world.storage<Water>();
    if (!waters) return {};
    for (const Entity e : waters->entities()) {
        if (!zuv_scene::is_active(world, e)) continue;
        auto g = world.get<zuv_scene::GlobalTransform>(e);
        if (!g) return {};
        return {g->matrix.at(3, 0), g->matrix.at(3, 1), g->matrix.at(3, 2)};
    }
    return {};
}

WaterRayCamera water_ray_camera(const CameraView& view, Vec3 water_origin, std::uint32_t width,
                                std::uint32_t height) {
    WaterRayCamera camera;
    camera.camera_pos = {view.position.x, view.position.y, view.position.z, 1.0f};
    camera.water_origin = {water_origin.x, water_origin.y, water_origin.z, 1.0f};
    camera.water_normal = {0.0f, 1.0f, 0.0f, 0.0f};
    camera.viewport = {static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f};
    camera.inv_view_proj = zuv_base::inverse(mat4_mul(view));
    return camera;
}

zuv_base::Result<Image> create_water_radiance_image(const Gfx& gfx, std::uint32_t width,
                                                    std::uint32_t height) {
    auto image = gfx.create_image(width, height, VK_FORMAT_R16G16B16A16_SFLOAT,
                                  VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                  VK_SAMPLE_COUNT_1_BIT, "water ray radiance");
    if (!image) return image;
    if (auto moved = gfx.init_image_layout(*image); !moved) {
        gfx.destroy_image(*image);
        return std::unexpected(std::move(moved.error()));
    }
    return image;
}

// ---- frame preparation ----

void Renderer::prepare_water_ray(const Gfx& gfx, const World& world) {
    // Only the ray paths read the description; a device with neither skips
    // walking every model and terrain each frame.
    if (ray_pipeline_absent && !gfx.ray_query) {
        water_ray.reset();
        return;
    }
    water_ray = zuv_radiance::collect_water_ray(world, zuv_base::Vec4{0, 0, 0, 0});
}

void Renderer::prepare_ray_scene(const Gfx& gfx, const World& world) {
    ray_scene_ready = false;
    if (gfx.ray_query) {
        if (!water_ray) return;
    } else if (ray_pipeline_absent || !water_ray) {
        return;
    }
    if (water_ray->materials.empty()) {
        release_water_ray_buffers(gfx);
        ray_set_written.clear();
        return;
    }
    if (!gfx.ray_tracing_pipeline) {
        zuv_base::log_warn(kRenderLogTarget, "ray scene disabled: {}",
                           "ray-tracing extensions and features are unavailable");
        return;
    }

    auto opened = RayScene::open(gfx);
    if (!opened) {
        zuv_base::log_warn(kRenderLogTarget,
                           "ray scene disabled: acceleration structures could not be built: {}",
                           opened.error().text());
        return;
    }
    auto scene = std::make_unique<RayScene>(std::move(*opened));

    std::vector<GeometryRecord> geometries;
    std::vector<InstanceTransform> transforms;
    for (const auto& [kind, mesh] : shape_meshes) {
        if (mesh.index_count < 3 || mesh.vertex_count == 0) continue;
        geometries.push_back(geometry_record(address_of(gfx, mesh.vertex), kBuiltinVertexStride,
                                             address_of(gfx, mesh.index), mesh.vertex_count,
                                             mesh.index_count));
        transforms.push_back(InstanceTransform{});
    }
    if (auto terrains = world.storage<zuv_gamesys::terrain::Terrain>()) {
        for (const Entity e : terrains->entities()) {
            if (!zuv_scene::is_active(world, e)) continue;
            if (zuv_gamesys::feature_disabled(world, e, "Terrain")) continue;
            auto found = terrain_meshes.find(e);
            if (found == terrain_meshes.end()) continue;
            const GpuMesh& mesh = found->second.mesh;
            if (mesh.index_count < 3 || mesh.vertex_count == 0) continue;
            geometries.push_back(geometry_record(address_of(gfx, mesh.vertex), kTerrainVertexStride,
                                                 address_of(gfx, mesh.index), mesh.vertex_count,
                                                 mesh.index_count));
            auto g = world.get<zuv_scene::GlobalTransform>(e);
            transforms.push_back(g ? instance_transform(g->matrix) : InstanceTransform{});
        }
    }
    if (geometries.empty()) {
        scene->destroy(gfx);
        return;
    }

    auto built = scene->build_blas(gfx, geometries);
    if (built) built = scene->build_tlas(gfx, transforms);
    if (!built) {
        scene->destroy(gfx);
        zuv_base::log_warn(kRenderLogTarget,
                           "ray scene disabled: acceleration structures could not be built: {}",
                           built.error().text());
        return;
    }

    // Frames still on the GPU may trace against the old structures, and the
    // frame set written below may be bound in a frame still on the GPU.
    if (ray_scene || gfx.ray_query) gfx.wait_idle();
    if (ray_scene) ray_scene->destroy(gfx);
    ray_scene = std::move(scene);
    ray_scene_ready = ray_scene->tlas.has_value();
    if (ray_scene_ready && gfx.ray_query)
        write_structure(gfx, frame_set, 2, ray_scene->tlas->structure.handle);
}

void Renderer::prepare_water_ray_buffers(const Gfx& gfx) {
    if (!water_ray) return;
    const bool wanted = ray_scene_ready && ray_pipeline && ray_scene && ray_scene->tlas &&
                        has_ray_light(*water_ray);
    if (!wanted) {
        release_water_ray_buffers(gfx);
        ray_set_written.clear();
        return;
    }
    if (std::all_of(water_ray_buffers.begin(), water_ray_buffers.end(),
                    [](const auto& b) { return b.has_value(); })) {
        return;
    }
    // A partial set never stays: start from none.
    release_water_ray_buffers(gfx);

    std::array<std::optional<Buffer>, 4> made;
    auto made_all = [&]() -> Result<void> {
        auto parameters =
            gfx.create_buffer(sizeof(WaterRayCamera), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                              MemoryPlacement::Upload, "water ray parameters", false);
        if (!parameters) return std::unexpected(std::move(parameters.error()));
        made[kParameters] = std::move(*parameters);
        constexpr VkBufferUsageFlags storage =
            VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
        const std::vector<Vec4> materials = water_ray_materials(*water_ray);
        auto material_buffer =
            gfx.upload_buffer(storage, std::span<const Vec4>(materials), "water ray materials");
        if (!material_buffer) return std::unexpected(std::move(material_buffer.error()));
        made[kMaterials] = std::move(*material_buffer);
        auto environment =
            gfx.create_buffer(sizeof(Vec4), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                              MemoryPlacement::Upload, "water ray environment", false);
        if (!environment) return std::unexpected(std::move(environment.error()));
        made[kEnvironment] = std::move(*environment);
        const std::vector<WaterRayLightRecord> lights = water_ray_lights(*water_ray);
        auto light_buffer = gfx.upload_buffer(storage, std::span<const WaterRayLightRecord>(lights),
                                              "water ray lights");
        if (!light_buffer) return std::unexpected(std::move(light_buffer.error()));
        made[kLights] = std::move(*light_buffer);
        return {};
    };
    if (auto done = made_all(); !done) {
        for (auto& buffer : made) {
            if (buffer) gfx.destroy_buffer(*buffer);
        }
        zuv_base::log_warn(kRenderLogTarget, "water ray resources disabled: {}",
                           done.error().text());
        release_water_ray_buffers(gfx);
        ray_set_written.clear();
        return;
    }
    water_ray_buffers = std::move(made);
}

void Renderer::release_water_ray_buffers(const Gfx& gfx) {
    // The last frame's dispatch may still read them.
    const bool any = std::any_of(water_ray_buffers.begin(), water_ray_buffers.end(),
                                 [](const auto& b) { return b.has_value(); });
    if (!any) return;
    gfx.wait_idle();
    for (auto& buffer : water_ray_buffers) {
        if (buffer) gfx.destroy_buffer(*buffer);
        buffer.reset();
    }
}

// ---- per view ----

bool Renderer::water_rays_possible(const Gfx& gfx) const {
    return gfx.ray_tracing_pipeline && ray_pipeline && ray_scene_ready && ray_scene &&
           ray_scene->tlas && water_ray && !water_ray->materials.empty() &&
           has_ray_light(*water_ray);
}

bool Renderer::prepare_water_ray_set(const Gfx& gfx, std::uint32_t width, std::uint32_t height,
                                     VkImageView radiance, const CameraView& view,
                                     const World& world) {
    const bool buffers = std::all_of(water_ray_buffers.begin(), water_ray_buffers.end(),
                                     [](const auto& b) { return b.has_value(); });
    if (!buffers || !ray_scene_ready || !ray_scene || !ray_scene->tlas || !ray_set) {
        ray_set_written.clear();
        return false;
    }
    // The views of one frame share its command buffer, and there is one ray
    // set and one camera block: rewriting them for a second view would
    // invalidate the first view's recorded dispatch and give it the second
    // view's camera. Only the first view of a frame traces.
    if (ray_set_frame != 0 && ray_set_frame == view_frames) return false;

    const WaterRayCamera camera = water_ray_camera(view, water_plane_origin(world), width, height);
    water_ray_buffers[kParameters]->write_mapped(0, std::as_bytes(std::span(&camera, 1)));
    const Vec4 environment = water_ray ? water_ray->environment : Vec4{0, 0, 0, 0};
    water_ray_buffers[kEnvironment]->write_mapped(0, std::as_bytes(std::span(&environment, 1)));

    auto as_write = vk_struct<VkWriteDescriptorSetAccelerationStructureKHR>(
        VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR);
    as_write.accelerationStructureCount = 1;
    as_write.pAccelerationStructures = &ray_scene->tlas->structure.handle;
    auto whole = [&](std::size_t which) {
        const Buffer& b = *water_ray_buffers[which];
        return VkDescriptorBufferInfo{b.handle, 0, b.size};
    };
    const VkDescriptorBufferInfo parameters = whole(kParameters), materials = whole(kMaterials),
                                 environment_info = whole(kEnvironment), lights = whole(kLights);
    const VkDescriptorImageInfo image{VK_NULL_HANDLE, radiance, VK_IMAGE_LAYOUT_GENERAL};

    VkWriteDescriptorSet writes[6];
    const VkDescriptorType types[6] = {
        VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR,
        VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
        VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
        VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
        VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
        VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
    };
    for (std::uint32_t b = 0; b < 6; ++b) {
        writes[b] = vk_struct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        writes[b].dstSet = ray_set;
        writes[b].dstBinding = b;
        writes[b].descriptorCount = 1;
        writes[b].descriptorType = types[b];
    }
    writes[0].pNext = &as_write;
    writes[1].pBufferInfo = &parameters;
    writes[2].pImageInfo = &image;
    writes[3].pBufferInfo = &materials;
    writes[4].pBufferInfo = &environment_info;
    writes[5].pBufferInfo = &lights;
    zuv_graphics::write_sets(gfx, std::span(writes, 6));

    ray_set_written = {ray_set};
    ray_set_frame = view_frames;
    return true;
}

bool Renderer::trace_water_rays(const Gfx& gfx, VkCommandBuffer cmd, const Image& radiance,
                                std::uint32_t width, std::uint32_t height) {
    if (!ray_pipeline) return false;
    if (radiance_written) {
        gfx.transition_image(cmd, radiance.image, VK_IMAGE_ASPECT_COLOR_BIT,
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL,
                             VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                             VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR,
                             VK_ACCESS_SHADER_WRITE_BIT);
    } else {
        gfx.transition_image(
            cmd, radiance.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
            VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR, VK_ACCESS_SHADER_WRITE_BIT);
    }
    auto traced =
        RayScene::trace_rays(*ray_pipeline, cmd, ray_set_written.data(),
                             static_cast<std::uint32_t>(ray_set_written.size()), width, height);
    // The water set names the image in SHADER_READ_ONLY_OPTIMAL, so it goes
    // back there also when nothing was traced.
    gfx.transition_image(cmd, radiance.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_GENERAL,
                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                         VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR, VK_ACCESS_SHADER_WRITE_BIT,
                         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT);
    if (!traced) return false;
    radiance_written = true;
    return true;
}

void Renderer::destroy_ray_tracing(const Gfx& gfx) {
    if (ray_scene) {
        ray_scene->destroy(gfx);
        ray_scene.reset();
    }
    ray_scene_ready = false;
    if (ray_pipeline) {
        zuv_radiance::destroy_ray_pipeline(gfx, *ray_pipeline);
        ray_pipeline.reset();
    }
    release_water_ray_buffers(gfx);
    ray_set_written.clear();
    water_ray.reset();
}

}  // namespace zuv_render
