#pragma once
// Records the GPU reads byte for byte: vertex layouts, the per-draw instance
// record and the per-view uniform block of the built-in scene program. They
// are plain structs with the uniform-buffer layout the shaders declare
// (every vec4 and mat4x4 on a 16-byte boundary); the static_asserts pin the
// offsets the pipelines and shaders rely on.

#include <array>
#include <cstddef>
#include <cstdint>

#include "zuv_base/math.hpp"
#include "zuv_resource/model_asset.hpp"
#include "zuv_xui/runtime/frame.hpp"

namespace zuv_render {

using zuv_base::Mat4;
using zuv_base::Vec4;

// Position, normal, uv: 32 bytes. The same record as an imported model's
// vertices, so loaded geometry uploads without conversion.
using MeshVertex = zuv_resource::ModelVertex;
static_assert(sizeof(MeshVertex) == 32);
static_assert(offsetof(MeshVertex, normal) == 12 && offsetof(MeshVertex, uv) == 24);

// A terrain (or coloured deformed) vertex: a MeshVertex followed by a linear
// rgb colour; 44 bytes.
struct TerrainVertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> uv{};
    std::array<float, 3> color{};
    bool operator==(const TerrainVertex&) const = default;
};
static_assert(sizeof(TerrainVertex) == 44);
static_assert(offsetof(TerrainVertex, normal) == 12 && offsetof(TerrainVertex, uv) == 24 &&
              offsetof(TerrainVertex, color) == 32);

// One instanced draw's per-instance data, and equally the 128-byte push
// constant block of a single draw: model matrix then four vec4.
struct alignas(16) DrawInstance {
    Mat4 model{};
    Vec4 color{};
    Vec4 extra{};
    Vec4 surface{};
    Vec4 emission{};
    bool operator==(const DrawInstance&) const = default;
};
static_assert(sizeof(DrawInstance) == 128);
static_assert(offsetof(DrawInstance, color) == 64 && offsetof(DrawInstance, extra) == 80 &&
              offsetof(DrawInstance, surface) == 96 && offsetof(DrawInstance, emission) == 112);

// The push constant block has exactly the instance layout.
using Push = DrawInstance;

// One entry of the frame's extra light array. Kind code in color_kind.w:
// 0 ends the list, 1 directional, 2 point, 3 spot, plus 0.5 for ray-traced
// shadows.
struct alignas(16) ExtraLight {
    Vec4 position_range{};
    Vec4 direction_outer{};
    Vec4 color_kind{};
    Vec4 shadow_params{};
    bool operator==(const ExtraLight&) const = default;
};
static_assert(sizeof(ExtraLight) == 64);

inline constexpr std::size_t kMaxExtraLights = 8;

// The per-view uniform block (group 0, binding 0, dynamic offset).
struct alignas(16) Frame {
    Mat4 view_proj{};
    Vec4 camera_pos{};
    Vec4 light_dir{};
    Vec4 light_color{};
    Vec4 params{};
    Mat4 inv_view_proj{};
    std::array<ExtraLight, kMaxExtraLights> lights{};
    Mat4 shadow_view_proj{std::array<float, 16>{}};  // all zero until a shadow map is drawn
    Vec4 sky_top{};
    Vec4 sky_horizon{};
    Vec4 sky_bottom{};
    Vec4 sky_sun{};
    Vec4 ray_flags{};
    Vec4 volumetric_flags{};
    Vec4 volume{};
    bool operator==(const Frame&) const = default;
};
static_assert(sizeof(Frame) == 880);
static_assert(offsetof(Frame, camera_pos) == 64 && offsetof(Frame, light_dir) == 80 &&
              offsetof(Frame, light_color) == 96 && offsetof(Frame, params) == 112 &&
              offsetof(Frame, inv_view_proj) == 128 && offsetof(Frame, lights) == 192 &&
              offsetof(Frame, shadow_view_proj) == 704 && offsetof(Frame, sky_top) == 768 &&
              offsetof(Frame, sky_horizon) == 784 && offsetof(Frame, sky_bottom) == 800 &&
              offsetof(Frame, sky_sun) == 816 && offsetof(Frame, ray_flags) == 832 &&
              offsetof(Frame, volumetric_flags) == 848 && offsetof(Frame, volume) == 864);

// The interface vertex belongs to the interface frame it is drawn from.
using zuv_xui::UiVertex;

}  // namespace zuv_render
