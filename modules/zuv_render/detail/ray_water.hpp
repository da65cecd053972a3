#pragma once
// Ray-traced water lighting: the RayWaterPass, and the records it builds: the
// build inputs of the ray scene made from the renderer's meshes, and the
// contents of the four water ray buffers the ray shaders read. The records
// are pure functions, so that the byte layouts are checked without a
// ray-tracing device.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_radiance/ray_scene.hpp"
#include "zuv_radiance/water_ray.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"

namespace zuv_render {

// Vertex strides of the meshes that enter the ray scene.
inline constexpr std::uint64_t kBuiltinVertexStride = 32;
inline constexpr std::uint64_t kTerrainVertexStride = 44;

// Records in "water ray materials": every primitive index below this count
// has one.
inline constexpr std::size_t kWaterRayMaterialCount = 4096;

// One ray-casting light as the closest-hit shader reads it.
struct WaterRayLightRecord {
    float position[3] = {0, 0, 0};
    float range = 0.0f;
    float direction[3] = {0, 0, 0};
    float kind = 0.0f;
    float color[3] = {0, 0, 0};
    float one = 0.0f;  // 1 for a real light, 0 in the placeholder record
};
static_assert(sizeof(WaterRayLightRecord) == 48);

// The ray generation shader's camera block ("water ray parameters").
struct WaterRayCamera {
    zuv_base::Vec4 camera_pos{};
    zuv_base::Vec4 water_origin{};
    zuv_base::Vec4 water_normal{};
    zuv_base::Vec4 viewport{};
    zuv_base::Mat4 inv_view_proj{};
};
static_assert(sizeof(WaterRayCamera) == 128);

// The geometry record of one mesh: highest vertex index vertex_count - 1,
// index_count / 3 triangles (rounded down).
zuv_radiance::GeometryRecord geometry_record(VkDeviceAddress vertices, std::uint64_t stride,
                                             VkDeviceAddress indices, std::uint32_t vertex_count,
                                             std::uint32_t index_count);

// The 3 x 4 row-major placement of a column-major world matrix: row r is
// (M[0][r], M[1][r], M[2][r], M[3][r]).
zuv_radiance::InstanceTransform instance_transform(const zuv_base::Mat4& world);

// The radiance of every material in list order, (1, 1, 1, 1) for an empty
// list, padded with copies of the first or cut to exactly 4096 records.
std::vector<zuv_base::Vec4> water_ray_materials(const zuv_radiance::WaterRay& ray);

// One record per light that lights rays, in list order; one all-zero
// record when none does.
std::vector<WaterRayLightRecord> water_ray_lights(const zuv_radiance::WaterRay& ray);

// Whether any light of the description lights rays.
bool has_ray_light(const zuv_radiance::WaterRay& ray);

// The translation of the first Water entity (storage order) that is active
// through its ancestors; the origin without one.
zuv_base::Vec3 water_plane_origin(const zuv_ecs::World& world);

// The camera block of one view of width x height pixels.
WaterRayCamera water_ray_camera(const CameraView& view, zuv_base::Vec3 water_origin,
                                std::uint32_t width, std::uint32_t height);

// The "water ray radiance" storage image of a set of scene targets,
// R16G16B16A16_SFLOAT, storage and sampled, one sample, moved to
// SHADER_READ_ONLY_OPTIMAL so that views drawn without a trace may sample it.
zuv_base::Result<zuv_graphics::Image> create_water_radiance_image(const zuv_graphics::Gfx& gfx,
                                                                  std::uint32_t width,
                                                                  std::uint32_t height);

class FrameResources;

// The water lighting of the views, traced against a ray scene of the
// renderer's meshes: the frame's water ray description, the ray scene (with
// ray queries also bound in the frame set), the ray pipeline with its set
// layout and set, and the four water ray buffers. The pass owns them and
// releases them in destroy() or when it goes; the device must have finished
// every frame that used them. Without ray-tracing pipelines it holds no
// pipeline and traces nothing; with neither ray path it does nothing at all.
class RayWaterPass {
  public:
    // The ray set layout on devices with ray-tracing pipelines (its failure
    // is the pass's), then the ray pipeline and its set: without those the
    // renderer still works, so their failure is logged.
    static zuv_base::Result<std::unique_ptr<RayWaterPass>> create(const zuv_graphics::Gfx& gfx,
                                                                  FrameResources& resources);
    RayWaterPass(const RayWaterPass&) = delete;
    RayWaterPass& operator=(const RayWaterPass&) = delete;
    ~RayWaterPass() { destroy(); }

    // ---- frame preparation ----
    // The frame's water ray description (only on devices with a ray path).
    void prepare_description(const zuv_ecs::World& world);
    // The ray scene of the frame, from the shape meshes and this frame's
    // terrain meshes.
    void prepare_scene(const zuv_ecs::World& world);
    // The buffers the water shaders read, made once the scene and a
    // ray-casting light are there.
    void prepare_buffers();
    // A frame without a project: no description, no buffers, no ray set.
    void forget_description();

    // ---- per view ----
    // Whether the ray pipeline exists: scene targets get a radiance image.
    bool has_pipeline() const { return ray_pipeline_ != nullptr; }
    // Whether this frame's ray scene has its top-level structure (which ray
    // queries read from the frame set).
    bool scene_complete() const { return ray_scene_ready_ && ray_scene_ && ray_scene_->tlas; }
    // The device, the ray pipeline, this frame's complete ray scene and a
    // water ray description with materials and a ray-casting light: what a
    // view with water needs before it may trace.
    bool possible() const;
    // Writes the view's camera block, the environment and the ray set (the
    // radiance image in GENERAL); false, with the written sets emptied, when
    // the buffers, the complete scene or the ray set are missing. Only the
    // first view of a view frame traces.
    bool prepare_view(std::uint32_t width, std::uint32_t height, VkImageView radiance,
                      const CameraView& view, const zuv_ecs::World& world);
    // Records the water rays of one view into `radiance` (outside rendering,
    // after prepare_view returned true). The image is in
    // SHADER_READ_ONLY_OPTIMAL afterwards; true when the rays were traced.
    bool record(VkCommandBuffer cmd, const zuv_graphics::Image& radiance, std::uint32_t width,
                std::uint32_t height);

    // Releases the ray scene, the ray pipeline, its layout and the buffers;
    // a second call does nothing.
    void destroy();

  private:
    RayWaterPass(const zuv_graphics::Gfx& gfx, FrameResources& resources)
        : gfx_(gfx), resources_(resources) {}
    void create_pipeline();
    void release_buffers();

    const zuv_graphics::Gfx& gfx_;
    FrameResources& resources_;
    std::optional<zuv_radiance::WaterRay> water_ray_;
    std::unique_ptr<zuv_radiance::RayScene> ray_scene_;
    bool ray_scene_ready_ = false;
    std::unique_ptr<zuv_radiance::RayPipeline> ray_pipeline_;
    std::array<std::optional<zuv_graphics::Buffer>, 4>
        buffers_;  // parameters, materials, environment, lights
    std::vector<VkDescriptorSet> ray_set_written_;
    zuv_graphics::DescriptorSetLayout ray_set_layout_;
    VkDescriptorSet ray_set_ = VK_NULL_HANDLE;  // freed with the pool
    bool radiance_written_ = false;
    // The view frame (FrameResources::view_frames) whose command buffer
    // holds the ray set and camera block written last; 0 before any.
    std::uint64_t ray_set_frame_ = 0;
};

}  // namespace zuv_render
