#pragma once
// Cameras and lights turned into the numbers the GPU reads: the description
// of one recorded view (CameraView), the choice of the sun light, and the
// per-view Frame uniform block.
//
// Conventions: 4x4 column-major f32 matrices applied to column vectors;
// right-handed world with +Y up; cameras and lights look along their -Z
// axis; projections map depth to [0, 1] from near to far and negate Y for
// Vulkan's clip space.
//
// The functions taking a World collect the lights themselves
// (collect_lights under the active shadow settings) and borrow storages
// shared for one call. The span forms do the same work on lights the caller
// already holds.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_render_frame/gpu_records.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_render_frame/shadow_slot.hpp"

namespace zuv_render {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::BuiltinMesh;

// An extra built-in shape a view draws after its transparent items (editor
// gizmos and helpers).
struct OverlayShape {
    Mat4 model{};
    Vec4 color{};  // sRGB rgb, linear alpha
    BuiltinMesh kind = BuiltinMesh::Cube;
    bool operator==(const OverlayShape&) const = default;
};

enum class GridPlane : std::uint8_t { XZ = 0, XY = 1, None = 2 };

inline constexpr float kGridFadeDefault = 80.0f;
inline constexpr Vec3 kDefaultSunDirection{-0.4494385f, -0.7990019f, -0.3995009f};
// The sun's colour when the world has no lights at all.
inline constexpr Vec3 kDefaultSunColor{1.05f, 1.05f, 1.05f};

// One view the renderer records; built per frame and not kept.
struct CameraView {
    Mat4 view{};  // world -> camera
    Mat4 proj{};  // camera -> clip
    Vec4 clear_color{};
    std::vector<Entity> selected;  // drawn with the selection highlight
    std::vector<Entity> ghosted;   // drawn at 32% of their alpha
    std::vector<OverlayShape> overlays;
    Vec3 position{};
    float grid_fade = kGridFadeDefault;
    float time = 0.0f;
    GridPlane grid = GridPlane::None;
    bool backdrop = false;
    bool lighting = true;
    bool wireframe = false;
    bool post = true;
    // Field by field: two equal views of one unchanged world draw the same.
    bool operator==(const CameraView&) const = default;
};

struct ViewVectors {
    Mat4 view_proj{};
    Vec3 position{};
    Vec3 forward{};  // unit
    bool orthographic = false;
};

// The frame's lights and which of them is the sun.
struct SunChoice {
    std::vector<SceneLight> lights;
    std::optional<std::size_t> sun;
};

// The view through a camera entity; none when it has no Camera. A missing
// GlobalTransform counts as the identity; scale and shear of the transform
// do not reach the view.
std::optional<CameraView> camera_view(const World& world, Entity camera, float aspect);
// The view through the game's active camera, or none.
std::optional<CameraView> active_camera_view(const World& world, float aspect);

// The camera's projection matrix for an aspect ratio (clamped as camera_view
// does).
Mat4 projection_matrix(const zuv_gamesys::Projection& projection, float aspect);

// proj x view.
Mat4 mat4_mul(const CameraView& view);
ViewVectors view_vectors(const CameraView& view);

// The sun among the lights: the first directional light that casts shadows
// and has some colour, else the first directional light, else none.
std::optional<std::size_t> choose_sun(std::span<const SceneLight> lights);
// Indices of the extra lights of the Frame: the first eight lights in order
// that are not the sun.
std::vector<std::size_t> extra_light_indices(std::span<const SceneLight> lights,
                                             std::optional<std::size_t> sun);

SunChoice pick_sun_light(const World& world);

// Every field of the Frame block for one view. `world_has_lights` is false
// when the world has no Light component at all (its sun then defaults to
// a white light rather than black). `sky` is the SkyFrame, or none.
Frame build_frame_uniforms(std::span<const SceneLight> lights, bool world_has_lights,
                           const SkyFrame* sky, const CameraView& view);
Frame build_frame_uniforms(const World& world, const CameraView& view);

// Writes the shadow-volume mask channels of the sun and the extra lights.
void assign_light_shadow_slots(Frame& frame, std::span<const SceneLight> lights,
                               std::span<const ShadowSlot> slots);
void assign_light_shadow_slots(Frame& frame, const World& world, std::span<const ShadowSlot> slots);

// How much of the lit shading a view's Frame asks for: every light slot
// (All); the sun alone, shadowed by its map at most (Sun); the sun alone
// with nothing shadowing it (SunUnshadowed). The lesser sets select shader
// forms that leave the unused lighting out.
enum class LightSet : std::uint8_t { All, Sun, SunUnshadowed };
LightSet light_set_of(const Frame& frame);

// The rotation-and-translation part of an affine matrix: scale and shear
// removed (a mirroring matrix keeps its rotation, its x scale goes negative).
Mat4 rigid_part(const Mat4& m);

}  // namespace zuv_render
