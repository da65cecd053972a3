#pragma once
// The renderer's records for ray-traced water: the build inputs of the ray
// scene made from its meshes, and the contents of the four water ray
// buffers the ray shaders read. Pure functions, so that the byte layouts
// are checked without a ray-tracing device.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_graphics/gfx.hpp"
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

}  // namespace zuv_render
