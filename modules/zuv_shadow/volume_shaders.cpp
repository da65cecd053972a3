/*
 * Holds two GLSL programs as string constants and hands them out as views. In the first,
 * cs_extrude runs twice for a job: a counting run adds up vertices in the job's indirect command,
 * and a writing run fills the pool. Between the two, cs_allocate turns the counts into ranges of
 * the view arena and sets the commands back to zero, so the three runs must keep this order, with
 * memory barriers between them. The second program draws the resulting vertices into the stencil,
 * lowers the mask where the stencil is set, and shows the debug views.
 */
#include "zuv_shadow/volume_shaders.hpp"

namespace zuv_shadow {

namespace {

// Silhouette extrusion and arena allocation. The job records, the indirect
// commands and the allocation table are byte images of the CPU records in
// vulkan.hpp and volumes.hpp.
constexpr std::string_view kExtrude = R"GLSL(// Zuv shadow-volume extrusion.

const uint NO_FACE = 0xFFFFFFFFu;
const uint FLAG_TWO_SIDED = 1u;
const uint FLAG_CAPS = 2u;
const uint FLAG_DEBUG_SILHOUETTE = 4u;
const uint FLAG_DEBUG_FRONT = 8u;
const uint FLAG_DEBUG_BACK = 16u;
const uint FLAG_DEBUG_EXTRUSION = 32u;
const uint MODE_COUNT = 0u;
const uint MODE_WRITE = 1u;

struct Job {
    mat4 model;      // the caster's model matrix
    vec4 light;      // xyz position (w 1) or travel direction (w 0)
    vec4 params;     // x extrusion length (<= 0: infinite), y bias, z debug ray length
    uvec4 counts;    // x vertex stride in floats, y triangles, z edges, w flags
    uvec4 outputs;   // z: the indirect command the job appends to
};

layout(std430, set = 0, binding = 0) readonly buffer Jobs { Job jobs[]; };
layout(std430, set = 0, binding = 1) writeonly buffer OutVertices { vec4 out_vertices[]; };
// VkDrawIndirectCommand records: vertex count, instance count, first vertex, first instance.
layout(std430, set = 0, binding = 2) coherent buffer Args { uint args[]; };
layout(std430, set = 0, binding = 3) writeonly buffer DebugVertices { vec4 debug_vertices[]; };
// Header: arena top, arena end, sets that did not fit, reserved; then per
// command: capacity, first vertex, counted vertices, reserved.
layout(std430, set = 0, binding = 4) coherent buffer Alloc { uint alloc[]; };

layout(std430, set = 1, binding = 0) readonly buffer VertexData { float vertex_data[]; };
layout(std430, set = 1, binding = 1) readonly buffer Triangles { uint triangles[]; };
layout(std430, set = 1, binding = 2) readonly buffer Edges { uvec4 edges[]; };

layout(push_constant) uniform ComputePush {
    uint job;
    uint debug_lines_command;
    uint debug_triangles_command;
    uint debug_capacity;
    uint mode;
    uint count;
    uint pad0;
    uint pad1;
} pc;

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

#ifdef ZUV_COMPUTE_cs_extrude

Job job;

vec3 world_position(uint v) {
    uint base = v * job.counts.x;
    vec3 local = vec3(vertex_data[base], vertex_data[base + 1u], vertex_data[base + 2u]);
    return (job.model * vec4(local, 1.0)).xyz;
}

vec3 to_light(vec3 p) {
    if (job.light.w > 0.5) return job.light.xyz - p;
    return -job.light.xyz;
}

vec3 away(vec3 p) {
    vec3 d = -to_light(p);
    float len = length(d);
    if (len <= 0.0) return vec3(0.0);
    return d / len;
}

vec4 near_point(vec3 p) { return vec4(p + away(p) * job.params.y, 1.0); }

vec4 far_point(vec3 p) {
    if (job.params.x <= 0.0) return vec4(away(p), 0.0);
    return vec4(p + away(p) * (job.params.x + job.params.y), 1.0);
}

// All far points of a directional light at infinity are the same point.
bool directional_infinite() { return job.light.w < 0.5 && job.params.x <= 0.0; }

void face(uint f, out vec3 p0, out vec3 p1, out vec3 p2) {
    p0 = world_position(triangles[3u * f]);
    p1 = world_position(triangles[3u * f + 1u]);
    p2 = world_position(triangles[3u * f + 2u]);
}

bool face_lit(uint f) {
    vec3 p0, p1, p2;
    face(f, p0, p1, p2);
    vec3 n = cross(p1 - p0, p2 - p0);
    return dot(n, to_light((p0 + p1 + p2) * (1.0 / 3.0))) > 0.0;
}

// The first pool vertex of `count` new vertices of the job's command, or
// NO_FACE when nothing is to be written (counting, or no room).
uint reserve(uint count) {
    uint c = job.outputs.z;
    uint at = atomicAdd(args[4u * c], count);
    if (pc.mode == MODE_COUNT) return NO_FACE;
    if (at + count > alloc[4u + 4u * c]) {
        atomicAdd(args[4u * c], 0u - count);
        return NO_FACE;
    }
    return alloc[5u + 4u * c] + at;
}

uint reserve_debug(uint command, uint count) {
    if (pc.mode == MODE_COUNT) return NO_FACE;
    uint at = atomicAdd(args[4u * command], count);
    if (at + count > pc.debug_capacity) {
        atomicAdd(args[4u * command], 0u - count);
        return NO_FACE;
    }
    return args[4u * command + 2u] + at;
}

void debug_vertex(uint at, vec3 p, vec4 colour) {
    debug_vertices[2u * at] = vec4(p, 1.0);
    debug_vertices[2u * at + 1u] = colour;
}

void debug_line(vec3 a, vec3 b, vec4 colour) {
    uint at = reserve_debug(pc.debug_lines_command, 2u);
    if (at == NO_FACE) return;
    debug_vertex(at, a, colour);
    debug_vertex(at + 1u, b, colour);
}

// One side of the volume: the quad from edge a-b away from the light.
void emit_side(vec3 a, vec3 b) {
    vec4 na = near_point(a);
    vec4 nb = near_point(b);
    if (directional_infinite()) {
        uint at = reserve(3u);
        if (at == NO_FACE) return;
        out_vertices[at] = na;
        out_vertices[at + 1u] = far_point(a);
        out_vertices[at + 2u] = nb;
        return;
    }
    uint at = reserve(6u);
    if (at == NO_FACE) return;
    vec4 fa = far_point(a);
    vec4 fb = far_point(b);
    out_vertices[at] = na;
    out_vertices[at + 1u] = fa;
    out_vertices[at + 2u] = fb;
    out_vertices[at + 3u] = na;
    out_vertices[at + 4u] = fb;
    out_vertices[at + 5u] = nb;
}

void silhouette(vec3 a, vec3 b, bool twice) {
    emit_side(a, b);
    if (twice) emit_side(a, b);
    uint flags = job.counts.w;
    if ((flags & FLAG_DEBUG_SILHOUETTE) != 0u) debug_line(a, b, vec4(1.0, 0.85, 0.2, 1.0));
    if ((flags & FLAG_DEBUG_EXTRUSION) != 0u) {
        vec4 ray = vec4(0.45, 0.75, 1.0, 0.8);
        debug_line(a, a + away(a) * job.params.z, ray);
        debug_line(b, b + away(b) * job.params.z, ray);
    }
}

void triangle_thread(uint f, bool two_sided) {
    vec3 a, b, c;
    face(f, a, b, c);
    bool lit = face_lit(f);
    uint flags = job.counts.w;
    uint facing = lit ? FLAG_DEBUG_FRONT : FLAG_DEBUG_BACK;
    if ((flags & facing) != 0u) {
        uint at = reserve_debug(pc.debug_triangles_command, 3u);
        if (at != NO_FACE) {
            vec4 colour = lit ? vec4(1.0, 0.7, 0.25, 0.45) : vec4(0.35, 0.45, 1.0, 0.45);
            debug_vertex(at, a, colour);
            debug_vertex(at + 1u, b, colour);
            debug_vertex(at + 2u, c, colour);
        }
    }
    if (!lit) {
        if (!two_sided) return;
        vec3 t = b;
        b = c;
        c = t;
    }
    if ((flags & FLAG_CAPS) == 0u) return;
    bool back = !directional_infinite();
    uint at = reserve(back ? 6u : 3u);
    if (at == NO_FACE) return;
    out_vertices[at] = near_point(a);
    out_vertices[at + 1u] = near_point(b);
    out_vertices[at + 2u] = near_point(c);
    if (back) {
        // The far cap faces the other way.
        out_vertices[at + 3u] = far_point(a);
        out_vertices[at + 4u] = far_point(c);
        out_vertices[at + 5u] = far_point(b);
    }
}

void edge_thread(uint j, bool two_sided) {
    uvec4 edge = edges[j];
    vec3 ea = world_position(edge.x);
    vec3 eb = world_position(edge.y);
    bool open = edge.w == NO_FACE;
    bool l0 = face_lit(edge.z);
    bool l1 = open ? false : face_lit(edge.w);
    if (two_sided) {
        vec3 a = l0 ? ea : eb;
        vec3 b = l0 ? eb : ea;
        if (open) {
            silhouette(a, b, false);
        } else if (l0 != l1) {
            // Both faces' prisms own this side, in the same direction.
            silhouette(a, b, true);
        }
        return;
    }
    if (open) {
        if (l0) silhouette(ea, eb, false);
    } else if (l0 && !l1) {
        silhouette(ea, eb, false);
    } else if (l1 && !l0) {
        silhouette(eb, ea, false);
    }
}

void main() {
    job = jobs[pc.job];
    uint i = gl_GlobalInvocationID.x;
    uint t = job.counts.y;
    uint e = job.counts.z;
    bool two_sided = (job.counts.w & FLAG_TWO_SIDED) != 0u;
    if (i < t) {
        triangle_thread(i, two_sided);
    } else if (i - t < e) {
        edge_thread(i - t, two_sided);
    }
}

#endif

#ifdef ZUV_COMPUTE_cs_allocate

// Gives each counted set exactly its size from the view arena, or nothing.
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= pc.count) return;
    uint c = jobs[pc.job + i].outputs.z;
    uint count = args[4u * c];
    uint base = 0u;
    uint capacity = 0u;
    if (count > 0u) {
        uint at = atomicAdd(alloc[0], count);
        if (at + count <= alloc[1] && at + count >= at) {
            base = at;
            capacity = count;
        } else {
            atomicAdd(alloc[2], 1u);
        }
    }
    // Stored for empty sets too, so that the read-back never sees the
    // numbers of a set that used the command in an earlier view.
    alloc[4u + 4u * c] = capacity;
    alloc[5u + 4u * c] = base;
    alloc[6u + 4u * c] = count;
    args[4u * c] = 0u;
    args[4u * c + 2u] = base;
}

#endif
)GLSL";

// Stencil volumes, the mask resolve and the debug views.
constexpr std::string_view kVolume = R"GLSL(// Zuv shadow-volume drawing.
#extension GL_EXT_samplerless_texture_functions : require

layout(push_constant) uniform VolumePush {
    mat4 view_proj;
    vec4 color;
} pc;

#ifdef ZUV_VERTEX_vs_volume
layout(location = 0) in vec4 position;  // w = 0 at infinity
void main() { gl_Position = pc.view_proj * position; }
#endif

#if defined(ZUV_VERTEX_vs_full)
// One triangle covering the screen.
void main() {
    int i = gl_VertexIndex;
    vec2 uv = vec2(float((i << 1) & 2), float(i & 2));
    gl_Position = vec4(uv * 2.0 - 1.0, 0.5, 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_mask
layout(location = 0) out vec4 out_color;
void main() { out_color = pc.color; }
#endif

#ifdef ZUV_VERTEX_vs_debug
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;
layout(location = 0) out vec4 v_colour;
void main() {
    gl_Position = pc.view_proj * position;
    v_colour = colour;
}
#endif

#ifdef ZUV_FRAGMENT_fs_debug
layout(location = 0) in vec4 v_colour;
layout(location = 0) out vec4 out_color;
void main() { out_color = v_colour; }
#endif

#ifdef ZUV_VERTEX_vs_debug_volume
layout(location = 0) in vec4 position;
layout(location = 0) out vec4 v_colour;
void main() {
    gl_Position = pc.view_proj * position;
    v_colour = pc.color;
}
#endif

#ifdef ZUV_FRAGMENT_fs_debug_volume
layout(location = 0) in vec4 v_colour;
layout(location = 0) out vec4 out_color;
void main() {
    vec3 tint = gl_FrontFacing ? vec3(1.0, 0.55, 0.3) : vec3(0.3, 0.55, 1.0);
    out_color = vec4(mix(v_colour.rgb, tint, 0.5), v_colour.a);
}
#endif

#ifdef ZUV_FRAGMENT_fs_debug_stencil
layout(set = 0, binding = 0) uniform texture2D shadow_mask;
layout(location = 0) out vec4 out_color;
void main() {
    ivec2 size = textureSize(shadow_mask, 0);
    ivec2 pixel = clamp(ivec2(gl_FragCoord.xy), ivec2(0), size - 1);
    vec4 m = texelFetch(shadow_mask, pixel, 0);
    float shadow = 1.0 - dot(m, pc.color);
    out_color = vec4(1.0, 0.15, 0.25, shadow * 0.55);
}
#endif
)GLSL";

}  // namespace

// The counting and the writing run take the same branches and differ only inside reserve() and
// reserve_debug(), so the range handed out by cs_allocate is as large as what the writing run
// emits. Keep it so: a vertex written without going through reserve() has no room of its own.
// Thread indices below the triangle count take faces, the next ones take edges, and the rest
// return at once. A dispatch must therefore cover triangles plus edges, rounded up to groups of
// 64: 12 triangles and 18 edges need 30 threads, which is one group with 34 idle.
std::string_view extrude_shader_text() {
    // A closed tetrahedron with one lit face, caps on and a point light: the lit face reserves 6
    // vertices for its near and far cap and its 3 edges reserve 6 each, 24 in all. A directional
    // light at infinity needs 3 + 3 * 3 = 12, because its far points coincide. When two-sided, all
    // 4 faces give caps and the 3 silhouette edges are emitted twice, so the point light needs 24
    // + 36 = 60. If those 60 do not fit the arena, the capacity is 0, reserve() takes its
    // additions back in the writing run, and the command ends at 0 vertices.
    return kExtrude;
}
// The stages are written as main behind a macro made of the stage and the entry name, so the entry
// strings set in volumes.cpp, such as vs_volume, must match the macro endings. VolumePush must
// keep the matrix first and the colour at byte 64, as the CPU record is pushed whole. vs_volume
// passes the w of the pool vertex on: with w 0 the translation of view_proj drops out and the
// point lies at infinity in that direction. Forcing w to 1 would pull the far end of an infinite
// volume to within one unit of the world origin.
std::string_view volume_shader_text() {
    // vs_full reads no vertex buffer and must be drawn with three vertices: indices 0, 1 and 2
    // give uv (0,0), (2,0) and (0,2), hence the corners (-1,-1), (3,-1) and (-1,3).
    // fs_debug_stencil picks a mask channel through a unit vector in pc.color: with (1,0,0,0), a
    // red value of 0.25 gives a shadow of 0.75 and an alpha of 0.4125. A fully lit channel of 1.0
    // gives alpha 0, so nothing shows there. The returned view points at a string literal, which
    // lives as long as the program, so a caller may keep it.
    return kVolume;
}

}  // namespace zuv_shadow
