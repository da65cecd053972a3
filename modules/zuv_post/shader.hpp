#pragma once
// The post shader program: one GLSL text whose vertex entry `vs_post` draws
// a full-screen triangle and whose fragment entries are the passes a
// PostPlan lists ("fs_ao", "fs_ao_blur", "fs_ao_apply", "fs_dof", "fs_fog",
// "fs_bloom_prefilter", "fs_bloom_down", "fs_bloom_up", "fs_final",
// "fs_image", "fs_debug_depth").
//
// Every pass sees the same set 0:
//   0 `post`       the view's `Post` record (PostUniforms), dynamic offset
//   1 `pass_info`  the pass's `Pass` record (PassUniform), dynamic offset
//   2 `samp`       linear clamp sampler
//   3 `tex_a`      the pass's first input
//   4 `tex_b`      the pass's second input
//   5 `depth_tex`  the scene depth (multisampled when the scene is)
//   6 `shadow_tex` the scene shadow map
//
// The objects volumes are evaluated per pixel with the same influence and
// blending rules as zuv_post::resolve.

#include <cstdint>
#include <string>
#include <string_view>

namespace zuv_post {

// The depth texture declaration of the text as written (multisampled) and
// its single-sampled replacement. Depth reads use texelFetch with the
// integer argument 0, which is the sample index for the multisampled form
// and the mip level for the plain one, so both compile.
inline constexpr std::string_view kDepthMultisampled = "texture2DMS";
inline constexpr std::string_view kDepthSingle = "texture2D";

inline constexpr std::string_view kPostShaderLabel = "zuv post";

// The program as written, before the depth declaration is chosen.
std::string_view post_program_text();

// The text to compile for a scene of `samples` MSAA samples: below 2 every
// multisampled depth declaration becomes a plain one.
std::string post_source(std::uint32_t samples);
// The same for plans without objects volumes (info.x below 1): every pass
// reads the camera's settings alone, with the pictures of post_source.
std::string post_source_without_object_volumes(std::uint32_t samples);

}  // namespace zuv_post
