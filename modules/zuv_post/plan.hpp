#pragma once
// The post-processing plan of one view: the settings that hold at the
// camera, the objects volumes the GPU evaluates per pixel, the passes to run
// and the uniform record the post shader program reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_post/passes.hpp"
#include "zuv_post/resolve.hpp"
#include "zuv_post/volumes.hpp"

namespace zuv_post {

// At most this many objects volumes reach the GPU.
inline constexpr std::size_t kMaxObjectVolumes = 8;

// GPU layouts (uniform address space, every member 16-byte aligned).

// The effect settings as vectors.
struct Params {
    Vec4 color{};      // saturation, contrast, temperature, 0
    Vec4 exposure{};   // ev, tonemap (1 filmic / 0 none), 0, 0
    Vec4 glow{};       // threshold, intensity, radius, 0
    Vec4 focus{};      // distance, range, strength, 0
    Vec4 ambient{};    // radius, strength, sample count, 0
    Vec4 image{};      // fxaa, sharpen, 0, 0
    Vec4 fog{};        // density, tint r, g, b
    Vec4 fog_extra{};  // scattering, max distance, shadow samples, shadow strength
    bool operator==(const Params&) const = default;
};
static_assert(sizeof(Params) == 128);

// One objects volume.
struct VolumeParams {
    Mat4 to_local{};
    Vec4 shape{};    // 1 sphere / 0 box, blend distance, weight, sphere radius
    Vec4 half{};     // box half extents, 0
    Vec4 modes_a{};  // modes of color, exposure, glow, focus (0 inherit, 1 on, 2 off)
    Vec4 modes_b{};  // modes of ambient, image, fog, 0
    Params p{};
    bool operator==(const VolumeParams&) const = default;
};
static_assert(sizeof(VolumeParams) == 256);

// The `Post` record of one view, copied as it is into the view's slot.
struct PostUniforms {
    Mat4 view_proj{};
    Mat4 inv_view_proj{};
    Vec4 camera_pos{};  // xyz, w 1 for an orthographic camera
    Vec4 camera_fwd{};  // unit forward, w 0
    Vec4 screen{};      // width, height, 1/width, 1/height
    Vec4 info{};        // objects volumes, AO samples, NDC y up, largest blur radius (px)
    Params base{};
    std::array<VolumeParams, kMaxObjectVolumes> objects{};
    Vec4 light_dir{};
    Vec4 light_color{};
    Mat4 shadow_view_proj{};  // the view recorder puts the shadow map's in
    Vec4 light_shadow{};  // volumetric shadows on, strength, volumetric strength, density exponent
};
static_assert(sizeof(PostUniforms) == 2480);
static_assert(offsetof(PostUniforms, base) == 192);
static_assert(offsetof(PostUniforms, objects) == 320);
static_assert(offsetof(PostUniforms, light_dir) == 2368);
static_assert(offsetof(PostUniforms, shadow_view_proj) == 2400);
static_assert(offsetof(PostUniforms, light_shadow) == 2464);

// The camera of the view, as the renderer describes it.
struct PostView {
    Mat4 view_proj{};
    Vec3 position{};
    Vec3 forward{};
    bool orthographic = false;
    bool ndc_y_up = false;  // NDC y points up (never in this renderer)
};

// The scene's main directional light, for fog light and its shadows.
struct PostLight {
    Vec3 direction{};  // the way the light travels
    Vec3 color{};      // colour x intensity
    float shadow_strength = 1.0f;
    float volumetric_shadow_strength = 1.0f;
    bool cast_volumetric_shadows = false;
};

struct PostPlan {
    std::vector<PostPass> passes;
    resolve::Settings settings;  // at the camera
    PostUniforms uniforms;
};

// Params of resolved settings, and of one volume's own stored values.
Params settings_params(const resolve::Settings& settings);
Params effects_params(const zuv_gamesys::post::PostEffects& effects);

// The group flags of the objects volumes (only the first eight count): a
// group is flagged when some volume turns it on with a visible amount.
std::uint32_t object_group_flags(std::span<const VolumeEntry> object_volumes);

// The uniform record of a view; `object_volumes` are those the GPU
// evaluates, already limited to eight and in volume order.
PostUniforms build_uniforms(const PostView& view, const PostLight& light, std::uint32_t width,
                            std::uint32_t height, const resolve::Settings& settings,
                            std::span<const VolumeEntry> object_volumes);

// The view's plan, or none when nothing would change the picture: no volume,
// or camera settings at their neutral values and no objects volume turning
// a group on. Reads the world through shared borrows only.
std::optional<PostPlan> plan(const zuv_ecs::World& world, const PostView& view,
                             const PostLight& light, std::uint32_t width, std::uint32_t height);

}  // namespace zuv_post
