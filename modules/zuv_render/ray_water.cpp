// The frame-preparation side of ray-traced water: the frame's water ray
// description, the ray scene rebuilt every frame, and the water ray buffers;
// and the per-view side: the ray set and the dispatch of the water rays.

#include "zuv_render/detail/ray_water.hpp"

#include <algorithm>

#include "zuv_base/log.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_render/frame_resources.hpp"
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

// Indices into buffers_, not descriptor bindings: prepare_view puts these four at bindings 1, 3, 4
// and 5, around the acceleration structure at 0 and the image at 2.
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
    // Vulkan takes acceleration structures through the pNext chain rather than through a buffer or
    // image pointer, and the count there must equal descriptorCount. Both structs are locals, so
    // the write has to happen before this returns.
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
    // The highest index, not the count. The test keeps an empty mesh at 0, where the unsigned
    // subtraction would wrap to 4294967295.
    record.max_vertex = vertex_count > 0 ? vertex_count - 1 : 0;
    // Whole triangles only: 10 indices give 3, and the last index is left out.
    record.triangle_count = index_count / 3;
    return record;
}

// Stores the upper three rows of the matrix in row order. `at` takes the column first, so the
// translation in column 3 lands in elements 3, 7 and 11; the fourth row is dropped, which suits
// affine transforms only.
InstanceTransform instance_transform(const Mat4& world) {
    InstanceTransform t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) t.rows[r * 4 + c] = world.at(c, r);
    }
    return t;
}

// Returns exactly kWaterRayMaterialCount entries whatever the scene holds: extra materials are cut
// off, and missing ones are filled with a copy of the first.
std::vector<Vec4> water_ray_materials(const WaterRay& ray) {
    std::vector<Vec4> out;
    out.reserve(kWaterRayMaterialCount);
    for (const auto& m : ray.materials) {
        if (out.size() == kWaterRayMaterialCount) break;
        out.push_back(m.radiance);
    }
    // Without this entry the resize below would call front() on an empty vector.
    if (out.empty()) out.push_back({1, 1, 1, 1});
    out.resize(kWaterRayMaterialCount, out.front());
    return out;
}

// Packs the lights that pass lights_rays, the same test has_ray_light uses, into the records
// uploaded for the hit shader.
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
    // One default record keeps the list from being empty, so the upload has a size above zero.
    if (out.empty()) out.emplace_back();
    return out;
}

bool has_ray_light(const WaterRay& ray) {
    return std::any_of(ray.lights.begin(), ray.lights.end(), zuv_radiance::lights_rays);
}

Vec3 water_plane_origin(const World& world) {
    auto waters = world.storage<Water>();
    if (!waters) return {};
    // The first active water decides. If it has no global transform the result is the zero vector,
    // and later waters are not tried.
    for (const Entity e : waters->entities()) {
        if (!zuv_scene::is_active(world, e)) continue;
        auto g = world.get<zuv_scene::GlobalTransform>(e);
        if (!g) return {};
        // Column 3 of the matrix is the translation.
        return {g->matrix.at(3, 0), g->matrix.at(3, 1), g->matrix.at(3, 2)};
    }
    return {};
}

WaterRayCamera water_ray_camera(const CameraView& view, Vec3 water_origin, std::uint32_t width,
                                std::uint32_t height) {
    WaterRayCamera camera;
    camera.camera_pos = {view.position.x, view.position.y, view.position.z, 1.0f};
    camera.water_origin = {water_origin.x, water_origin.y, water_origin.z, 1.0f};
    // The water plane is taken as level, facing up the y axis, whatever rotation the water entity
    // has.
    camera.water_normal = {0.0f, 1.0f, 0.0f, 0.0f};
    camera.viewport = {static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f};
    // The inverse leads from clip space back to the world, which is what lets a pixel position be
    // turned into a point on its view ray.
    camera.inv_view_proj = zuv_base::inverse(mat4_mul(view));
    return camera;
}

zuv_base::Result<Image> create_water_radiance_image(const Gfx& gfx, std::uint32_t width,
                                                    std::uint32_t height) {
    // The image needs both usages: the ray generation shader writes it as a storage image, and the
    // water's fragment shader samples it afterwards.
    auto image = gfx.create_image(width, height, VK_FORMAT_R16G16B16A16_SFLOAT,
                                  VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                  VK_SAMPLE_COUNT_1_BIT, "water ray radiance");
    if (!image) return image;
    if (auto moved = gfx.init_image_layout(*image); !moved) {
        // The image does not reach the caller on this path, so it has to be destroyed here.
        gfx.destroy_image(*image);
        return std::unexpected(std::move(moved.error()));
    }
    return image;
}

// ---- the pass ----

zuv_base::Result<std::unique_ptr<RayWaterPass>> RayWaterPass::create(const Gfx& gfx,
                                                                     FrameResources& resources) {
    std::unique_ptr<RayWaterPass> pass(new RayWaterPass(gfx, resources));
    // Lack of ray tracing is not an error: the caller gets a pass without pipeline or set, and
    // possible() then stays false.
    if (!gfx.ray_tracing_pipeline) return pass;
    constexpr VkShaderStageFlags raygen = VK_SHADER_STAGE_RAYGEN_BIT_KHR;
    constexpr VkShaderStageFlags hit = VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR;
    // The order of this list has to match the bindings 0 to 5 that prepare_view writes, in type as
    // well as in number. The stage flags name the shaders that read each one.
    auto layout = make_sequential_set_layout(
        gfx, {{VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR, raygen | hit},
              {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, raygen},
              {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, raygen},
              {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, hit},
              {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_SHADER_STAGE_MISS_BIT_KHR},
              {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, hit}});
    if (!layout) return std::unexpected(std::move(layout.error()));
    pass->ray_set_layout_ = std::move(*layout);
    // Needs ray_set_layout_ to be in place already. Its own failures are not passed on, so the
    // pass is returned either way.
    pass->create_pipeline();
    return pass;
}

void RayWaterPass::create_pipeline() {
    // Ray-traced water lighting; without it the renderer still works.
    VkDescriptorSetLayout layout = ray_set_layout_.get();
    auto pipeline = zuv_radiance::RayScene::new_pipeline(gfx_, &layout, 1);
    if (!pipeline) {
        zuv_base::log_warn(kRenderLogTarget, "water ray tracing disabled: {}",
                           pipeline.error().text());
        return;
    }
    ray_pipeline_ = std::make_unique<zuv_radiance::RayPipeline>(std::move(*pipeline));
    // If no set can be allocated, ray_set_ stays null and prepare_view turns each view down.
    if (auto ray_sets =
            allocate_descriptor_sets(gfx_, resources_.descriptor_pool.get(), layout, 1)) {
        ray_set_ = ray_sets->front();
    }
}

// Drops the description, the buffers made from it and the record of the written set, so a later
// frame has to build them again before it can trace.
void RayWaterPass::forget_description() {
    water_ray_.reset();
    release_buffers();
    ray_set_written_.clear();
}

// ---- frame preparation ----

void RayWaterPass::prepare_description(const World& world) {
    // Only the ray paths read the description; a device with neither skips
    // walking every model and terrain each frame.
    if (resources_.ray_pipeline_absent && !gfx_.ray_query) {
        // An old description must not stay behind, since the later steps take its presence as
        // leave to go on.
        water_ray_.reset();
        return;
    }
    water_ray_ = zuv_radiance::collect_water_ray(world, zuv_base::Vec4{0, 0, 0, 0});
}

// Rebuilds the acceleration structures for the frame. It must run after prepare_description, whose
// result it reads, and before prepare_buffers and prepare_view, which depend on ray_scene_ready_.
void RayWaterPass::prepare_scene(const World& world) {
    // Cleared first, so that each early return below leaves the frame without a usable ray scene,
    // even while ray_scene_ still holds the structures of an earlier frame.
    ray_scene_ready_ = false;
    if (gfx_.ray_query) {
        if (!water_ray_) return;
    } else if (resources_.ray_pipeline_absent || !water_ray_) {
        return;
    }
    // With no materials there is nothing to trace for, so the buffers and the written set are
    // given up as well.
    if (water_ray_->materials.empty()) {
        release_buffers();
        ray_set_written_.clear();
        return;
    }
    if (!gfx_.ray_tracing_pipeline) {
        zuv_base::log_warn(kRenderLogTarget, "ray scene disabled: {}",
                           "ray-tracing extensions and features are unavailable");
        return;
    }

    auto opened = RayScene::open(gfx_);
    if (!opened) {
        zuv_base::log_warn(kRenderLogTarget,
                           "ray scene disabled: acceleration structures could not be built: {}",
                           opened.error().text());
        return;
    }
    // Built apart from ray_scene_, so that the old structures are replaced only when the new ones
    // are complete.
    auto scene = std::make_unique<RayScene>(std::move(*opened));

    // The two lists are filled in step: each geometry is pushed together with its transform, so
    // entry i of one belongs to entry i of the other. A mesh that is skipped must be skipped in
    // both.
    std::vector<GeometryRecord> geometries;
    std::vector<InstanceTransform> transforms;
    for (const auto& [kind, mesh] : resources_.shape_meshes) {
        // A mesh with fewer than three indices has no triangle to build from.
        if (mesh.index_count < 3 || mesh.vertex_count == 0) continue;
        geometries.push_back(geometry_record(address_of(gfx_, mesh.vertex), kBuiltinVertexStride,
                                             address_of(gfx_, mesh.index), mesh.vertex_count,
                                             mesh.index_count));
        transforms.push_back(InstanceTransform{});
    }
    if (auto terrains = world.storage<zuv_gamesys::terrain::Terrain>()) {
        for (const Entity e : terrains->entities()) {
            if (!zuv_scene::is_active(world, e)) continue;
            if (zuv_gamesys::feature_disabled(world, e, "Terrain")) continue;
            auto found = resources_.terrain_meshes.find(e);
            // A terrain may have no GPU mesh in the resources; it is then left out of this frame's
            // rays.
            if (found == resources_.terrain_meshes.end()) continue;
            const GpuMesh& mesh = found->second.mesh;
            if (mesh.index_count < 3 || mesh.vertex_count == 0) continue;
            geometries.push_back(geometry_record(address_of(gfx_, mesh.vertex),
                                                 kTerrainVertexStride, address_of(gfx_, mesh.index),
                                                 mesh.vertex_count, mesh.index_count));
            auto g = world.get<zuv_scene::GlobalTransform>(e);
            // A terrain without a global transform is placed with the default InstanceTransform,
            // the same one the shape meshes get.
            transforms.push_back(g ? instance_transform(g->matrix) : InstanceTransform{});
        }
    }
    if (geometries.empty()) {
        // The opened scene is given back explicitly on each path that does not keep it, because
        // destroy needs the device.
        scene->destroy(gfx_);
        return;
    }

    auto built = scene->build_blas(gfx_, geometries);
    // The top level comes second because its instances refer to the bottom-level structures. If
    // the first build fails this one is skipped, and the same error is reported below.
    if (built) built = scene->build_tlas(gfx_, transforms);
    if (!built) {
        scene->destroy(gfx_);
        zuv_base::log_warn(kRenderLogTarget,
                           "ray scene disabled: acceleration structures could not be built: {}",
                           built.error().text());
        return;
    }

    // Frames still on the GPU may trace against the old structures, and the
    // frame set written below may be bound in a frame still on the GPU.
    if (ray_scene_ || gfx_.ray_query) gfx_.wait_idle();
    // The old scene goes only after the new one was built and the device has gone idle.
    if (ray_scene_) ray_scene_->destroy(gfx_);
    ray_scene_ = std::move(scene);
    ray_scene_ready_ = ray_scene_->tlas.has_value();
    // Only ray queries read the structure through the frame set. The ray pipeline uses its own
    // set, which prepare_view writes.
    if (ray_scene_ready_ && gfx_.ray_query)
        write_structure(gfx_, resources_.frame_set, 2, ray_scene_->tlas->structure.handle);
}

// Makes the four buffers of the ray set, or releases them when the frame cannot trace. Afterwards
// either all four are held or none, which prepare_view relies on.
void RayWaterPass::prepare_buffers() {
    if (!water_ray_) return;
    // Uses ray_scene_ready_ from this frame's prepare_scene, and needs at least one light that
    // lights rays, since otherwise tracing would add nothing from the lights.
    const bool wanted = ray_scene_ready_ && ray_pipeline_ && ray_scene_ && ray_scene_->tlas &&
                        has_ray_light(*water_ray_);
    if (!wanted) {
        release_buffers();
        ray_set_written_.clear();
        return;
    }
    // A complete set is kept from frame to frame, which spares the wait that release_buffers
    // makes.
    if (std::all_of(buffers_.begin(), buffers_.end(),
                    [](const auto& b) { return b.has_value(); })) {
        return;
    }
    // A partial set never stays: start from none.
    release_buffers();

    // Collected here first, so that buffers_ never holds part of a set when one creation fails.
    std::array<std::optional<Buffer>, 4> made;
    auto made_all = [&]() -> Result<void> {
        // The camera and environment buffers are host-writable, because prepare_view fills them
        // for the view it traces. Materials and lights get their contents at creation.
        auto parameters =
            gfx_.create_buffer(sizeof(WaterRayCamera), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                               MemoryPlacement::Upload, "water ray parameters", false);
        if (!parameters) return std::unexpected(std::move(parameters.error()));
        made[kParameters] = std::move(*parameters);
        // The storage buffers also carry the device address usage, so they can be reached by
        // address as well as through a descriptor.
        constexpr VkBufferUsageFlags storage =
            VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
        const std::vector<Vec4> materials = water_ray_materials(*water_ray_);
        auto material_buffer =
            gfx_.upload_buffer(storage, std::span<const Vec4>(materials), "water ray materials");
        if (!material_buffer) return std::unexpected(std::move(material_buffer.error()));
        made[kMaterials] = std::move(*material_buffer);
        auto environment =
            gfx_.create_buffer(sizeof(Vec4), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                               MemoryPlacement::Upload, "water ray environment", false);
        if (!environment) return std::unexpected(std::move(environment.error()));
        made[kEnvironment] = std::move(*environment);
        const std::vector<WaterRayLightRecord> lights = water_ray_lights(*water_ray_);
        auto light_buffer = gfx_.upload_buffer(
            storage, std::span<const WaterRayLightRecord>(lights), "water ray lights");
        if (!light_buffer) return std::unexpected(std::move(light_buffer.error()));
        made[kLights] = std::move(*light_buffer);
        return {};
    };
    if (auto done = made_all(); !done) {
        // Destroys those made before the failure. No command has used them yet, so this needs no
        // wait.
        for (auto& buffer : made) {
            if (buffer) gfx_.destroy_buffer(*buffer);
        }
        zuv_base::log_warn(kRenderLogTarget, "water ray resources disabled: {}",
                           done.error().text());
        release_buffers();
        ray_set_written_.clear();
        return;
    }
    buffers_ = std::move(made);
}

void RayWaterPass::release_buffers() {
    // The last frame's dispatch may still read them.
    const bool any =
        std::any_of(buffers_.begin(), buffers_.end(), [](const auto& b) { return b.has_value(); });
    // Leaves before the wait, so that calling this with nothing held does not stall the device.
    if (!any) return;
    gfx_.wait_idle();
    for (auto& buffer : buffers_) {
        if (buffer) gfx_.destroy_buffer(*buffer);
        buffer.reset();
    }
}

// ---- per view ----

bool RayWaterPass::possible() const {
    // Tells whether the frame's scene allows tracing. It does not look at the buffers or the ray
    // set, so prepare_view can still return false after this was true.
    return gfx_.ray_tracing_pipeline && ray_pipeline_ && ray_scene_ready_ && ray_scene_ &&
           ray_scene_->tlas && water_ray_ && !water_ray_->materials.empty() &&
           has_ray_light(*water_ray_);
}

bool RayWaterPass::prepare_view(std::uint32_t width, std::uint32_t height, VkImageView radiance,
                                const CameraView& view, const World& world) {
    const bool buffers =
        std::all_of(buffers_.begin(), buffers_.end(), [](const auto& b) { return b.has_value(); });
    // Clearing the written set here keeps record from being handed a set that was last written for
    // other resources.
    if (!buffers || !ray_scene_ready_ || !ray_scene_ || !ray_scene_->tlas || !ray_set_) {
        ray_set_written_.clear();
        return false;
    }
    // The views of one frame share its command buffer, and there is one ray
    // set and one camera block: rewriting them for a second view would
    // invalidate the first view's recorded dispatch and give it the second
    // view's camera. Only the first view of a frame traces.
    if (ray_set_frame_ != 0 && ray_set_frame_ == resources_.view_frames) return false;

    const WaterRayCamera camera = water_ray_camera(view, water_plane_origin(world), width, height);
    // Written straight into mapped memory, so the values must be in place before the commands that
    // read them are submitted.
    buffers_[kParameters]->write_mapped(0, std::as_bytes(std::span(&camera, 1)));
    const Vec4 environment = water_ray_ ? water_ray_->environment : Vec4{0, 0, 0, 0};
    buffers_[kEnvironment]->write_mapped(0, std::as_bytes(std::span(&environment, 1)));

    auto as_write = vk_struct<VkWriteDescriptorSetAccelerationStructureKHR>(
        VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR);
    as_write.accelerationStructureCount = 1;
    as_write.pAccelerationStructures = &ray_scene_->tlas->structure.handle;
    // Describes a buffer from offset 0 to its full size.
    auto whole = [&](std::size_t which) {
        const Buffer& b = *buffers_[which];
        return VkDescriptorBufferInfo{b.handle, 0, b.size};
    };
    const VkDescriptorBufferInfo parameters = whole(kParameters), materials = whole(kMaterials),
                                 environment_info = whole(kEnvironment), lights = whole(kLights);
    // A storage image needs no sampler. The layout must be the one the image is in while the rays
    // run, and record moves it to GENERAL just before the trace.
    const VkDescriptorImageInfo image{VK_NULL_HANDLE, radiance, VK_IMAGE_LAYOUT_GENERAL};

    VkWriteDescriptorSet writes[6];
    // Listed by binding, in the same order as the layout made in create.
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
        writes[b].dstSet = ray_set_;
        writes[b].dstBinding = b;
        writes[b].descriptorCount = 1;
        writes[b].descriptorType = types[b];
    }
    // Each write points at locals of this function, which is enough because the descriptors are
    // updated before it returns.
    writes[0].pNext = &as_write;
    writes[1].pBufferInfo = &parameters;
    writes[2].pImageInfo = &image;
    writes[3].pBufferInfo = &materials;
    writes[4].pBufferInfo = &environment_info;
    writes[5].pBufferInfo = &lights;
    zuv_graphics::write_sets(gfx_, std::span(writes, 6));

    // record binds what this list holds, so it is set only after the descriptors were written.
    ray_set_written_ = {ray_set_};
    // Marks the frame as having had its traced view, so a second prepare_view in the same frame is
    // refused. Zero counts as no frame yet.
    ray_set_frame_ = resources_.view_frames;
    return true;
}

// Records the trace between two layout changes. It expects prepare_view to have returned true for
// the same view, because that call fills the set bound here.
bool RayWaterPass::record(VkCommandBuffer cmd, const Image& radiance, std::uint32_t width,
                          std::uint32_t height) {
    if (!ray_pipeline_) return false;
    // After a successful trace the image was last sampled by a fragment shader, so the barrier
    // makes the ray shaders wait for those reads before they overwrite it.
    if (radiance_written_) {
        gfx_.transition_image(cmd, radiance.image, VK_IMAGE_ASPECT_COLOR_BIT,
                              VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL,
                              VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                              VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR,
                              VK_ACCESS_SHADER_WRITE_BIT);
    } else {
        // Before the first successful trace there is nothing to keep: UNDEFINED lets the driver
        // discard the contents, and there is no earlier access to wait for.
        gfx_.transition_image(
            cmd, radiance.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
            VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR, VK_ACCESS_SHADER_WRITE_BIT);
    }
    // The result is held back until the image has returned to its sampling layout, and only then
    // decides the return value.
    auto traced =
        RayScene::trace_rays(*ray_pipeline_, cmd, ray_set_written_.data(),
                             static_cast<std::uint32_t>(ray_set_written_.size()), width, height);
    // The water set names the image in SHADER_READ_ONLY_OPTIMAL, so it goes
    // back there also when nothing was traced.
    gfx_.transition_image(cmd, radiance.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_GENERAL,
                          VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                          VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR, VK_ACCESS_SHADER_WRITE_BIT,
                          VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT);
    if (!traced) return false;
    // Set only after a success, so a failed first trace starts from UNDEFINED again next time.
    radiance_written_ = true;
    return true;
}

// Destroys what the pass holds and clears each member after it, so a second call finds nothing
// left to destroy.
void RayWaterPass::destroy() {
    if (ray_scene_) {
        ray_scene_->destroy(gfx_);
        ray_scene_.reset();
    }
    ray_scene_ready_ = false;
    if (ray_pipeline_) {
        zuv_radiance::destroy_ray_pipeline(gfx_, *ray_pipeline_);
        ray_pipeline_.reset();
    }
    release_buffers();
    ray_set_written_.clear();
    // Without a description, prepare_scene and prepare_buffers return early until
    // prepare_description runs again.
    water_ray_.reset();
    // The set goes with the pool.
    ray_set_ = VK_NULL_HANDLE;
    ray_set_layout_.reset();
}

}  // namespace zuv_render
