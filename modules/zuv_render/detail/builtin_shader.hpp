#pragma once
// The built-in scene program: one GLSL text holding every vertex and
// fragment entry point of the scene (meshes, instanced meshes, water,
// terrain, terrain grass, sprites and particles, the editor grid, the sky or
// studio backdrop, and the depth-only and mask passes of shadow maps and
// shadow volumes). It is compiled once per renderer into one shader module,
// after the device-dependent parts have been filled in.
//
// Layouts the program reads (see gpu_records.hpp): set 0 binding 0 the
// `Frame` block (dynamic offset), binding 1 the shadow map, binding 2 the
// scene's acceleration structure (ray-query form only); set 1 the texture
// and sampler; set 2 the scene depth for water shores, the water reflection
// and the shadow-volume mask; set 3 the grass heights; the 128-byte `Push`
// block for vertex and fragment stages.

#include <cstddef>
#include <string>
#include <string_view>

#include "zuv_base/text.hpp"

namespace zuv_render {

// The program text before specialisation. It carries five markers that
// specialise_builtin_program replaces.
std::string_view builtin_program_text();

// Replacement snippets for the markers.
inline constexpr std::string_view kMarkerShoreMultisampled = "texture2DMS shore_depth";
inline constexpr std::string_view kMarkerRayQueryEnable = "/* RAY_QUERY_ENABLE */";
inline constexpr std::string_view kMarkerRayQueryTlas = "/* RAY_QUERY_TLAS */";
inline constexpr std::string_view kMarkerRayQueryBody = "/* RAY_QUERY_BODY */ return 1.0;";
inline constexpr std::string_view kMarkerVolumeMaskDecl = "/* VOLUME_MASK_DECL */";
inline constexpr std::string_view kMarkerVolumeMaskBody = "/* VOLUME_MASK_BODY */ return 1.0;";

std::string_view ray_query_enable_snippet();
std::string_view ray_query_tlas_snippet();
std::string_view ray_query_body_snippet();
std::string_view volume_mask_decl_snippet();
std::string_view volume_mask_body_snippet();

// The text for a device: with one sample the shore depth is a plain depth
// texture; with ray queries `ray_visibility` traces the scene; the volume
// mask is always read.
std::string specialise_builtin_program(std::string_view text, unsigned msaa_samples,
                                       bool ray_query);

// A specialised text built as the light set of a view whose only light is
// the sun (see `shade`): shadowed by the sun's map at most, or not at all.
std::string sun_light_set_program(std::string_view specialised, bool unshadowed);

// The backdrop forms of a view, by what its Frame shows: the studio
// backdrop, or the sky with or without the sun's disc and the stars.
enum class BackdropForm : unsigned char { Studio, Sky, SkySun, SkyStars, SkySunStars };
inline constexpr std::size_t kBackdropForms = 5;

// A specialised text built as one backdrop form (see `fs_backdrop`): its
// backdrop draws the pixels of the whole program's wherever the Frame has
// that form.
std::string backdrop_form_program(std::string_view specialised, BackdropForm form);

using zuv_base::replace_all;

inline constexpr std::string_view kBuiltinLabel = "zuv builtin";

}  // namespace zuv_render
