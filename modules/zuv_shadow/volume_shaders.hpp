#pragma once
// The two GLSL programs of the shadow volumes, compiled at run time.
//
// The extrusion program ("zuv_shadow extrude") holds the compute entry
// points: `cs_extrude` runs one job (a caster towards one light) with a
// thread per triangle and per edge, and `cs_allocate` hands every counted
// volume set its range of the view arena. Both use 64-thread workgroups.
//   set 0: 0 jobs, 1 out_vertices (the pool), 2 args (indirect draws),
//          3 debug_vertices, 4 alloc (the allocation table)
//   set 1: 0 vertex_data (the caster's vertex buffer, floats), 1 triangles
//          (u32 triples), 2 edges (uvec4: vertex a, vertex b, face 0, face 1)
//   push:  ComputePush (32 bytes)
//
// The volume program ("zuv_shadow volume") draws the volumes into the
// stencil (`vs_volume`, no fragment stage), resolves the stencil into the
// mask (`vs_full`, `fs_mask`) and draws the debug views (`vs_debug`,
// `fs_debug`, `vs_debug_volume`, `fs_debug_volume`, `fs_debug_stencil`).
//   set 0: 0 shadow_mask (sampled image, fragment stage)
//   push:  VolumePush (80 bytes, vertex and fragment stages)

#include <string_view>

namespace zuv_shadow {

inline constexpr std::string_view kExtrudeShaderLabel = "zuv_shadow extrude";
inline constexpr std::string_view kVolumeShaderLabel = "zuv_shadow volume";

std::string_view extrude_shader_text();
std::string_view volume_shader_text();

}  // namespace zuv_shadow
