#pragma once
// Run-time compilation of the program's own GLSL (Vulkan GLSL 4.60) texts
// into SPIR-V 1.3.
//
// One text holds several entry points. Each entry point's body is guarded by
// a macro naming its stage and its name,
//
//     #ifdef ZUV_VERTEX_vs_main
//     void main() { ... }
//     #endif
//
// and everything outside the guards is shared. Each entry point is compiled
// on its own with its macro defined and its `main` renamed to the entry
// point's name; the results are linked into one module that serves every
// entry point, so pipelines pick their stages by name.
//
// Stages: VERTEX, FRAGMENT, COMPUTE, and for ray-tracing texts RAYGEN, MISS,
// CLOSEST_HIT, ANY_HIT, INTERSECTION. Ray queries are allowed only in texts
// that carry the `GL_EXT_ray_query` extension directive, ray-tracing stages
// only in texts that carry `GL_EXT_ray_tracing`.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_graphics {

enum class ShaderStage : unsigned char {
    Vertex,
    Fragment,
    Compute,
    RayGen,
    Miss,
    ClosestHit,
    AnyHit,
    Intersection,
};

std::string_view stage_name(ShaderStage stage);  // "vertex", "fragment", ...

struct EntryPoint {
    ShaderStage stage;
    std::string name;
    bool operator==(const EntryPoint&) const = default;
};

// The entry points a text declares through its guards, in order of first
// appearance, each once.
std::vector<EntryPoint> find_entry_points(std::string_view text);

// The SPIR-V words of the whole text (every entry point). Errors:
// "shader {label}: {diagnostic}" for compile errors (the compiler's report,
// each located line followed by that line of the text), and
// "shader {label}: SPIR-V generation failed: {why}".
zuv_base::Result<std::vector<uint32_t>> compile_shader(std::string_view text,
                                                       std::string_view label);

}  // namespace zuv_graphics
