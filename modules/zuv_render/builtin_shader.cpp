/*
 * Holds the GLSL text of the built-in entry points and turns it into the variants that get
 * compiled. specialise_builtin_program fills the text's comment markers for the sample count and
 * ray-query support; sun_light_set_program or backdrop_form_program can then put defines in front
 * that cut the fragment code down further. An entry point's guard macro finally selects one main
 * and its half of the shared code. The accessors return views of constants, the builders return
 * new strings, and no state is shared, so calls do not affect each other.
 */
#include "zuv_render/detail/builtin_shader.hpp"

namespace zuv_render {

namespace {

// Kept as one raw string; the preprocessor guards inside select each entry
// point's half when it is compiled.
constexpr std::string_view kProgram =
    R"GLSL(// Zuv built-in shaders. Colors arrive in linear space; targets are sRGB.
/* RAY_QUERY_ENABLE */
#extension GL_EXT_samplerless_texture_functions : require

// One text, one module: every entry point below is compiled with its own
// guard macro defined. Vertex entries see the vertex half of the shared
// code, fragment entries the fragment half.
#if defined(ZUV_VERTEX_vs_mesh) || defined(ZUV_VERTEX_vs_instanced) || defined(ZUV_VERTEX_vs_shadow) || defined(ZUV_VERTEX_vs_shadow_instanced) || defined(ZUV_VERTEX_vs_water) || defined(ZUV_VERTEX_vs_water_instanced) || defined(ZUV_VERTEX_vs_terrain_grass) || defined(ZUV_VERTEX_vs_full) || defined(ZUV_VERTEX_vs_terrain)
#define BUILTIN_VERTEX 1
#else
#define BUILTIN_FRAGMENT 1
#endif

struct ExtraLight {
    vec4 position_range;   // xyz position, w range
    vec4 direction_outer;  // xyz travel direction, w cosine of the spot's outer edge
    vec4 color_kind;       // rgb colour, w kind (+0.5: ray-traced shadows)
    vec4 shadow_params;    // x ray bias, y strength, z mask channel, w receiver layers
};

layout(set = 0, binding = 0) uniform FrameBlock {
    mat4 view_proj;
    vec4 camera_pos;
    vec4 light_dir;
    vec4 light_color;
    vec4 params;
    mat4 inv_view_proj;
    ExtraLight lights[8];
    mat4 shadow_view_proj;
    vec4 sky_top;
    vec4 sky_horizon;
    vec4 sky_bottom;
    vec4 sky_sun;
    vec4 ray_flags;
    vec4 volumetric_flags;
    vec4 volume;
} frame;

layout(push_constant) uniform PushBlock {
    mat4 model;
    vec4 color;
    vec4 extra;
    vec4 surface;
    vec4 emission;
} push;

const vec3 ACCENT = vec3(0.533, 0.396, 1.0);

// Three travelling sine waves: (height, slope x, slope z).
vec3 water_wave(vec2 p, float t) {
    const vec2 dirs[3] = vec2[3](vec2(0.94, 0.34), vec2(0.53, 0.85), vec2(0.99, -0.14));
    const float freqs[3] = float[3](0.49, 0.82, 1.13);
    const float speeds[3] = float[3](-0.85, -0.57, -1.06);
    const float weights[3] = float[3](0.62, 0.27, 0.11);
    float height = 0.0;
    vec2 slope = vec2(0.0);
    for (int n = 0; n < 3; ++n) {
        float phase = dot(p, dirs[n]) * freqs[n] + t * speeds[n];
        height += weights[n] * sin(phase);
        slope += weights[n] * freqs[n] * cos(phase) * dirs[n];
    }
    return vec3(height, slope.x, slope.y);
}

// ---------------------------------------------------------------------------
#ifdef BUILTIN_VERTEX

layout(set = 3, binding = 0) readonly buffer GrassHeights {
    float grass_heights[];
};

#if defined(ZUV_VERTEX_vs_mesh) || defined(ZUV_VERTEX_vs_instanced) || defined(ZUV_VERTEX_vs_shadow) || defined(ZUV_VERTEX_vs_shadow_instanced)
layout(location = 0) in vec3 in_pos;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_uv;
#endif

#if defined(ZUV_VERTEX_vs_instanced) || defined(ZUV_VERTEX_vs_water_instanced) || defined(ZUV_VERTEX_vs_shadow_instanced)
layout(location = 3) in vec4 in_m0;
layout(location = 4) in vec4 in_m1;
layout(location = 5) in vec4 in_m2;
layout(location = 6) in vec4 in_m3;
layout(location = 7) in vec4 in_color;
layout(location = 8) in vec4 in_extra;
layout(location = 9) in vec4 in_surface;
layout(location = 10) in vec4 in_emission;
#endif

#if defined(ZUV_VERTEX_vs_mesh) || defined(ZUV_VERTEX_vs_instanced) || defined(ZUV_VERTEX_vs_water) || defined(ZUV_VERTEX_vs_water_instanced) || defined(ZUV_VERTEX_vs_terrain_grass)
layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec2 v_uv;
layout(location = 3) flat out vec4 v_color;
layout(location = 4) flat out vec4 v_extra;
layout(location = 5) flat out vec4 v_surface;
layout(location = 6) flat out vec4 v_emission;
#endif

#if defined(ZUV_VERTEX_vs_mesh) || defined(ZUV_VERTEX_vs_instanced)
void mesh_vertex(mat4 model, vec4 color, vec4 extra, vec4 surface, vec4 emission) {
    vec4 w = model * vec4(in_pos, 1.0);
    gl_Position = frame.view_proj * w;
    v_world = w.xyz;
    v_normal = (model * vec4(in_normal, 0.0)).xyz;
    vec2 uv = in_uv;
    if (extra.x > 0.5) uv.x = 1.0 - uv.x;
    if (extra.y > 0.5) uv.y = 1.0 - uv.y;
    v_uv = uv;
    v_color = color;
    v_extra = extra;
    v_surface = surface;
    v_emission = emission;
}
#endif

#if defined(ZUV_VERTEX_vs_water) || defined(ZUV_VERTEX_vs_water_instanced)
// A 48 x 48 grid of cells over the unit square of the model's XZ plane, six
// vertices per cell, made from the vertex index alone.
void water_vertex(int vertex, mat4 model, vec4 color, vec4 surface, vec4 emission) {
    const float xs[6] = float[6](0.0, 1.0, 1.0, 0.0, 1.0, 0.0);
    const float zs[6] = float[6](1.0, 1.0, 0.0, 1.0, 0.0, 0.0);
    int cell = vertex / 6;
    int corner = vertex % 6;
    vec2 uv = (vec2(float(cell % 48), float(cell / 48)) + vec2(xs[corner], zs[corner])) / 48.0;
    vec3 base = (model * vec4(uv.x - 0.5, 0.0, uv.y - 0.5, 1.0)).xyz;
    vec3 up = normalize(model[1].xyz);
    float time = frame.params.y * surface.y;
    float height = water_wave(base.xz, time).x * surface.x;
    vec3 world = base + up * height;
    gl_Position = frame.view_proj * vec4(world, 1.0);
    v_world = world;
    v_normal = up;
    v_uv = uv;
    v_color = color;
    v_extra = vec4(up, height);
    v_surface = surface;
    v_emission = emission;
}
#endif

#ifdef ZUV_VERTEX_vs_mesh
void main() {
    mesh_vertex(push.model, push.color, push.extra, push.surface, push.emission);
}
#endif

#ifdef ZUV_VERTEX_vs_instanced
void main() {
    mesh_vertex(mat4(in_m0, in_m1, in_m2, in_m3), in_color, in_extra, in_surface, in_emission);
}
#endif

// The position alone, for depth-only shadow casters: the same arithmetic
// as mesh_vertex.
#ifdef ZUV_VERTEX_vs_shadow
void main() {
    vec4 w = push.model * vec4(in_pos, 1.0);
    gl_Position = frame.view_proj * w;
}
#endif

#ifdef ZUV_VERTEX_vs_shadow_instanced
void main() {
    vec4 w = mat4(in_m0, in_m1, in_m2, in_m3) * vec4(in_pos, 1.0);
    gl_Position = frame.view_proj * w;
}
#endif

#ifdef ZUV_VERTEX_vs_water
void main() {
    water_vertex(gl_VertexIndex, push.model, push.color, push.surface, push.emission);
}
#endif

#ifdef ZUV_VERTEX_vs_water_instanced
void main() {
    water_vertex(gl_VertexIndex, mat4(in_m0, in_m1, in_m2, in_m3), in_color, in_surface, in_emission);
}
#endif

#ifdef ZUV_VERTEX_vs_terrain_grass
// One instance per clump of blades; each card is four segments of two
// triangles. The clump stands on the terrain's height grid.
void main() {
    int vertex = gl_VertexIndex;
    int instance = gl_InstanceIndex;
    uint columns = uint(push.extra.x);
    uint rows = uint(push.extra.y);
    float size = push.extra.z;
    uint resolution = uint(push.extra.w);
    uint col = uint(instance) % max(columns, 1u);
    uint row = uint(instance) / max(columns, 1u);
    float seed = float(instance);

    vec2 jitter = vec2(fract(sin(seed * 12.9898 + 1.0) * 43758.5453),
                       fract(sin(seed * 78.233 + 2.0) * 12345.6789));
    vec2 grid = (vec2(float(col), float(row)) + 0.25 + jitter * 0.5) / vec2(float(columns), float(rows));

    vec2 cell = grid * float(resolution - 1u);
    uint ix = min(uint(floor(cell.x)), resolution - 2u);
    uint iz = min(uint(floor(cell.y)), resolution - 2u);
    vec2 f = cell - vec2(float(ix), float(iz));
    float h00 = grass_heights[iz * resolution + ix];
    float h10 = grass_heights[iz * resolution + ix + 1u];
    float h01 = grass_heights[(iz + 1u) * resolution + ix];
    float h11 = grass_heights[(iz + 1u) * resolution + ix + 1u];
    float cell_size = size / float(resolution - 1u);
    float height;
    float dx;
    float dz;
    if (f.x + f.y <= 1.0) {
        height = h00 + (h10 - h00) * f.x + (h01 - h00) * f.y;
        dx = h10 - h00;
        dz = h01 - h00;
    } else {
        height = h11 + (h01 - h11) * (1.0 - f.x) + (h10 - h11) * (1.0 - f.y);
        dx = h11 - h01;
        dz = h11 - h10;
    }

    mat4 model = push.model;
    vec3 root = (model * vec4((grid.x - 0.5) * size, height, (grid.y - 0.5) * size, 1.0)).xyz;
    vec3 tangent_x = (model * vec4(cell_size, dx, 0.0, 0.0)).xyz;
    vec3 tangent_z = (model * vec4(0.0, dz, cell_size, 0.0)).xyz;
    float s = sign(dot(cross(model[0].xyz, model[1].xyz), model[2].xyz));
    vec3 up = normalize(cross(tangent_z, tangent_x) * s);
    vec3 base_right = normalize(tangent_x);
    vec3 base_forward = normalize(cross(base_right, up));

    const float xs[6] = float[6](-0.5, 0.5, 0.5, -0.5, 0.5, -0.5);
    const float ys[6] = float[6](0.0, 0.0, 1.0, 0.0, 1.0, 1.0);
    int card = vertex / 24;
    int segment = (vertex % 24) / 6;
    int corner = vertex % 6;
    float angle = jitter.x * 6.2831853 + float(card) * 1.04719755;
    vec3 right = base_right * cos(angle) + base_forward * sin(angle);
    float y = (float(segment) + ys[corner]) * 0.25;
    float blade = push.surface.x * 1.1;

    float time = frame.params.y;
    float gust = sin(time * 1.4 + dot(root.xz, vec2(1.3, 0.9)));
    float crosswind = sin(time * 1.1 + dot(root.xz, vec2(-0.6, 1.1)) + 1.2);
    float heading = time * 0.35 + 0.7 * sin(time * 0.23);
    vec3 wind = base_right * cos(heading) + base_forward * sin(heading);
    vec3 across = base_forward * cos(heading) - base_right * sin(heading);
    vec3 bend = (wind * (0.10 + 0.157 * gust) + across * (0.12 * crosswind)) * clamp(push.surface.x, 0.1, 3.0);

    vec3 world = root + right * xs[corner] + (up * y + bend * y * y) * blade;
    gl_Position = frame.view_proj * vec4(world, 1.0);
    v_world = world;
    v_normal = normalize(cross(right, up + 2.0 * y * bend));
    v_uv = vec2(xs[corner] + 0.5, 1.0 - y);
    v_color = push.color;
    v_extra = push.extra;
    v_surface = push.surface;
    v_emission = push.emission;
}
#endif

#ifdef ZUV_VERTEX_vs_full
layout(location = 0) out vec2 f_uv;
// One triangle over the whole screen at depth 1.
void main() {
    vec2 uv = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    gl_Position = vec4(uv * 2.0 - 1.0, 1.0, 1.0);
    f_uv = uv;
}
#endif

#ifdef ZUV_VERTEX_vs_terrain
layout(location = 0) in vec3 in_pos;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_uv;
layout(location = 3) in vec3 in_color;
layout(location = 0) out vec3 t_world;
layout(location = 1) out vec3 t_normal;
layout(location = 2) out vec3 t_color;
void main() {
    vec4 w = push.model * vec4(in_pos, 1.0);
    gl_Position = frame.view_proj * w;
    t_world = w.xyz;
    t_normal = (push.model * vec4(in_normal, 0.0)).xyz;
    t_color = in_color;
}
#endif

#endif  // BUILTIN_VERTEX

// ---------------------------------------------------------------------------
#ifdef BUILTIN_FRAGMENT

layout(set = 0, binding = 1) uniform texture2D shadow_depth;
layout(set = 0, binding = 3) uniform sampler shadow_gather;  // nearest, clamped to the edge
/* RAY_QUERY_TLAS */
layout(set = 1, binding = 0) uniform texture2D tex;
layout(set = 1, binding = 1) uniform sampler samp;
layout(set = 2, binding = 0) uniform texture2DMS shore_depth;
layout(set = 2, binding = 1) uniform texture2D water_radiance;

layout(location = 0) out vec4 out_color;

// The pixel being shaded, for the shadow-volume mask; (-1, -1) until an
// entry that reads the mask sets it.
ivec2 shadow_pixel = ivec2(-1, -1);

ivec2 depth_size(texture2DMS t) { return textureSize(t); }
ivec2 depth_size(texture2D t) { return textureSize(t, 0); }

float ray_visibility(vec3 world, vec3 n, vec3 direction, float max_distance, float bias) {
    /* RAY_QUERY_BODY */ return 1.0;
}

/* VOLUME_MASK_DECL */
float volume_mask(float channel) {
    /* VOLUME_MASK_BODY */ return 1.0;
}

bool uses_volume(float channel) { return frame.volume.x > 0.5 && channel >= 0.0; }

vec3 direct_light(vec3 base, vec3 n, vec3 v, vec3 l, vec4 surface) {
    float diff = max(dot(n, l), 0.0);
    vec3 h = (l + v) / max(length(l + v), 0.0001);
    if (surface.z > 0.5) {
        float r = clamp(surface.x, 0.0, 1.0);
        float m = clamp(surface.y, 0.0, 1.0);
        float highlight = pow(max(dot(n, h), 0.0), mix(128.0, 2.0, r));
        vec3 reflectance = mix(vec3(0.04), base, m);
        return base * (1.0 - m) * diff + highlight * reflectance;
    }
    // The power 64 as six squarings: the software rasteriser makes a
    // power of exp2 and log2 polynomials, several times the cost.
    float highlight = max(dot(n, h), 0.0);
    for (int i = 0; i < 6; ++i) highlight *= highlight;
    return base * diff + vec3(highlight * 0.4);
}

// 1 = lit.
float shadow_visibility(vec3 world, vec3 n, vec3 l, float light, bool cast_ray, float max_distance,
                        float bias, float strength) {
    if (cast_ray && frame.ray_flags.y > 0.5) {
        float vis = ray_visibility(world, n, l, max_distance, bias);
        return max(1.0 - (1.0 - vis) * strength, 0.0);
    }
    if (frame.light_dir.w != light) return 1.0;
    vec4 clip = frame.shadow_view_proj * vec4(world + n * 0.035, 1.0);
    if (clip.w <= 0.0) return 1.0;
    vec3 p = clip.xyz / clip.w;
    vec2 uv = p.xy * 0.5 + 0.5;
    if (uv.x <= 0.0 || uv.y <= 0.0 || uv.x >= 1.0 || uv.y >= 1.0 || p.z <= 0.0 || p.z >= 1.0) return 1.0;
    ivec2 size = textureSize(shadow_depth, 0);
    ivec2 pixel = ivec2(uv * vec2(size));
    float bias_map = 0.00035 + 0.0005 * (1.0 - max(dot(n, l), 0.0));
    // The 3 x 3 texels around `pixel`, each clamped to the map, through
    // four gathers of 2 x 2 (the software rasteriser pays per fetch far
    // more than per texel). A gather at the corner shared by texels i - 1
    // and i picks those two on each axis, at half a texel from where the
    // pick would change, and returns them as (i-1, j), (i, j), (i, j-1),
    // (i-1, j-1).
    vec2 texel = 1.0 / vec2(size);
    vec2 corner = vec2(pixel);
    vec4 low = textureGather(sampler2D(shadow_depth, shadow_gather), corner * texel);
    vec4 right = textureGather(sampler2D(shadow_depth, shadow_gather), (corner + vec2(1.0, 0.0)) * texel);
    vec4 up = textureGather(sampler2D(shadow_depth, shadow_gather), (corner + vec2(0.0, 1.0)) * texel);
    vec4 far = textureGather(sampler2D(shadow_depth, shadow_gather), (corner + vec2(1.0, 1.0)) * texel);
    vec4 lit_low = vec4(lessThanEqual(vec4(p.z), low + bias_map));
    vec2 lit_right = vec2(lessThanEqual(vec2(p.z), right.yz + bias_map));
    vec2 lit_up = vec2(lessThanEqual(vec2(p.z), up.xy + bias_map));
    float lit_far = float(p.z <= far.y + bias_map);
    float lit = lit_low.x + lit_low.y + lit_low.z + lit_low.w + lit_right.x + lit_right.y +
                lit_up.x + lit_up.y + lit_far;
    return lit / 9.0;
}

// Volumes follow flat facets while shading uses smooth normals; fading over
// the first 0.3 of N.L hides saw-tooth edges at a curved caster's own
// terminator.
float volume_visibility(float channel, float light_layers, float receiver_layers, float n_dot_l) {
    uint shared_layers = uint(max(receiver_layers, 0.0)) & uint(max(light_layers, 0.0));
    if (shared_layers == 0u) return 1.0;
    float shadow = 1.0 - volume_mask(channel);
    return 1.0 - shadow * smoothstep(0.0, 0.3, n_dot_l);
}

// The program is also built as two light sets for views whose sun is their
// only light: SUN_ONLY where its shadows come from the sun's map alone, and
// with SUN_UNSHADOWED too where nothing shadows it. Code behind a branch
// costs the software rasteriser as much as code that runs, so leaving out
// what such a view never uses makes its shading cheaper; the pixels are
// those of the whole program.
vec3 shade(vec3 base, vec3 n_in, vec3 world, vec4 extra, vec4 surface, vec4 emission) {
    if (frame.params.x < 0.5 || extra.w > 0.5) return base;
    vec3 n = normalize(n_in);
    vec3 l = normalize(-frame.light_dir.xyz);
    vec3 v = normalize(frame.camera_pos.xyz - world);
    vec3 ambient = mix(vec3(0.035, 0.03, 0.05), vec3(0.20, 0.17, 0.30), n.y * 0.5 + 0.5);
    float edge = 1.0 - max(dot(n, v), 0.0);
    // The cube as products, for the reason direct_light gives.
    vec3 rim = edge * edge * edge * 0.35 * ACCENT;
    vec3 c = base * ambient + (surface.z > 0.5 ? emission.rgb : rim);

    float visibility;
#if defined(SUN_UNSHADOWED)
    visibility = 1.0;
#elif defined(SUN_ONLY)
    visibility = shadow_visibility(world, n, l, 1.0, frame.ray_flags.x > 0.5, 10000.0,
                                   frame.ray_flags.z, frame.ray_flags.w);
#else
    if (uses_volume(frame.volume.y)) {
        visibility = volume_visibility(frame.volume.y, frame.volume.z, surface.w, dot(n, l));
    } else {
        visibility = shadow_visibility(world, n, l, 1.0, frame.ray_flags.x > 0.5, 10000.0,
                                       frame.ray_flags.z, frame.ray_flags.w);
    }
#endif
    c += direct_light(base, n, v, l, surface) * frame.light_color.rgb * visibility;

#ifndef SUN_ONLY
    for (int i = 0; i < 8; ++i) {
        ExtraLight e = frame.lights[i];
        float kind = floor(e.color_kind.w);
        if (kind < 0.5) break;
        bool cast_ray = fract(e.color_kind.w) > 0.25;
        vec3 ray;
        float power = 1.0;
        float max_distance = 10000.0;
        if (kind < 1.5) {
            ray = -e.direction_outer.xyz;
        } else {
            vec3 delta = e.position_range.xyz - world;
            float distance = length(delta);
            ray = delta / max(distance, 0.0001);
            max_distance = max(distance - 0.05, 0.01);
            float q = distance / e.position_range.w;
            float fade = max(1.0 - q * q, 0.0);
            power = fade * fade;
            if (kind >= 2.5) {
                float outer = e.direction_outer.w;
                power *= smoothstep(outer, mix(outer, 1.0, 0.35), dot(-ray, e.direction_outer.xyz));
            }
        }
        float vis;
        if (uses_volume(e.shadow_params.z)) {
            vis = volume_visibility(e.shadow_params.z, e.shadow_params.w, surface.w, dot(n, ray));
        } else {
            vis = shadow_visibility(world, n, ray, float(i + 2), cast_ray, max_distance,
                                    e.shadow_params.x, e.shadow_params.y);
        }
        c += direct_light(base, n, v, ray, surface) * e.color_kind.rgb * power * vis;
    }
#endif
    return c;
}

#if defined(ZUV_FRAGMENT_fs_mesh) || defined(ZUV_FRAGMENT_fs_mesh_solid) || defined(ZUV_FRAGMENT_fs_mesh_matte) || defined(ZUV_FRAGMENT_fs_sprite) || defined(ZUV_FRAGMENT_fs_grid) || defined(ZUV_FRAGMENT_fs_water) || defined(ZUV_FRAGMENT_fs_shadow_mesh) || defined(ZUV_FRAGMENT_fs_volume_prepass)
layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec2 v_uv;
layout(location = 3) flat in vec4 v_color;
layout(location = 4) flat in vec4 v_extra;
layout(location = 5) flat in vec4 v_surface;
layout(location = 6) flat in vec4 v_emission;
#endif

#if defined(ZUV_FRAGMENT_fs_mesh) || defined(ZUV_FRAGMENT_fs_mesh_solid) || defined(ZUV_FRAGMENT_fs_mesh_matte)
// A selected item (extra.z) is tinted towards the accent, most at its
// silhouette.
vec3 selection_tint(vec3 c) {
    if (v_extra.z > 0.5) {
        vec3 v = normalize(frame.camera_pos.xyz - v_world);
        float f = pow(1.0 - abs(dot(normalize(v_normal), v)), 2.0);
        c = mix(c, ACCENT, 0.2 + 0.6 * f);
    }
    return c;
}
#endif

// fs_mesh_solid: the same shading for single-sided items without an alpha
// test, drawn with back faces culled; without a discard the depth test can
// run before the shading.
#if defined(ZUV_FRAGMENT_fs_mesh) || defined(ZUV_FRAGMENT_fs_mesh_solid)
void main() {
#ifdef ZUV_FRAGMENT_fs_mesh
    if (!gl_FrontFacing && v_extra.x >= 0.0) discard;
#endif
    vec4 t = texture(sampler2D(tex, samp), v_uv) * v_color;
#ifdef ZUV_FRAGMENT_fs_mesh
    if (t.a < -v_extra.y) discard;
#endif
    vec3 normal = gl_FrontFacing ? v_normal : -v_normal;
    shadow_pixel = ivec2(gl_FragCoord.xy);
    vec3 c = shade(t.rgb, normal, v_world, v_extra, v_surface, v_emission);
    out_color = vec4(selection_tint(c), t.a);
}
#endif

// fs_mesh_matte: fs_mesh_solid for batches without a texture whose items all
// lack a material. The white texture's one texel is exactly 1, and such
// items' surface and emission are zero but for the receiver layers (w):
// with those as constants the texture filter and the polished and emissive
// shading leave the shader, which the software rasteriser would otherwise
// run for every pixel.
#ifdef ZUV_FRAGMENT_fs_mesh_matte
void main() {
    vec4 t = v_color;
    vec3 normal = gl_FrontFacing ? v_normal : -v_normal;
    shadow_pixel = ivec2(gl_FragCoord.xy);
    vec3 c = shade(t.rgb, normal, v_world, v_extra, vec4(0.0, 0.0, 0.0, v_surface.w), vec4(0.0));
    out_color = vec4(selection_tint(c), t.a);
}
#endif

#ifdef ZUV_FRAGMENT_fs_sprite
void main() {
    vec4 t = texture(sampler2D(tex, samp), v_uv) * v_color;
    if (v_surface.x > 0.5) {
        float d = length(v_uv - 0.5) * 2.0;
        t.a *= 1.0 - smoothstep(0.55, 1.0, d);
    }
    if (t.a < 0.004) discard;
    vec3 c = t.rgb + v_emission.rgb;
    if (frame.volumetric_flags.x > 0.5) {
        vec3 light_ray = normalize(-frame.light_dir.xyz);
        bool cast_ray = frame.ray_flags.x > 0.5;
        float shadow;
        if (v_surface.y > 0.5) {
            float radius = length(push.model[0].xyz) * 0.5;
            uint samples = uint(clamp(v_surface.z, 1.0, 16.0));
            float softness = clamp(v_surface.w, 0.0, 3.0);
            float sum = 0.0;
            for (uint s = 0u; s < samples && s < 16u; ++s) {
                float ts = samples > 1u ? float(s) / float(samples - 1u) : 0.5;
                float offset = (ts - 0.5) * radius * 2.0 * softness;
                sum += shadow_visibility(v_world + light_ray * offset, normalize(v_normal), light_ray, 1.0,
                                         cast_ray, 10000.0, frame.ray_flags.z, frame.volumetric_flags.y);
            }
            shadow = sum / float(samples);
        } else {
            shadow = shadow_visibility(v_world, normalize(v_normal), light_ray, 1.0, cast_ray, 10000.0,
                                       frame.ray_flags.z, frame.volumetric_flags.y);
        }
        c *= shadow;
    }
    if (v_extra.z > 0.5) c = mix(c, ACCENT, 0.35);
    out_color = vec4(c, t.a);
}
#endif

#ifdef ZUV_FRAGMENT_fs_grid
float grid_line(vec2 p, float s) {
    vec2 c = p / s;
    vec2 d = max(fwidth(c), vec2(1e-5));
    vec2 g = abs(fract(c - 0.5) - 0.5) / d;
    return 1.0 - min(min(g.x, g.y), 1.0);
}
void main() {
    bool xy = frame.params.z > 0.5;
    vec2 p = xy ? v_world.xy : v_world.xz;
    float minor = grid_line(p, 1.0);
    float major = grid_line(p, 10.0);
    float dist = length(v_world - frame.camera_pos.xyz);
    float fade = xy ? 1.0 : 1.0 - smoothstep(frame.params.w * 0.25, frame.params.w, dist);
    vec2 axis_w = fwidth(p) * 1.5;
    float axis = max(1.0 - smoothstep(0.0, axis_w.x, abs(p.x)), 1.0 - smoothstep(0.0, axis_w.y, abs(p.y)));
    float alpha = max(max(minor * 0.16, major * 0.32), axis * 0.5) * fade;
    out_color = vec4(mix(vec3(0.30, 0.22, 0.55), ACCENT, axis), alpha);
}
#endif

#ifdef ZUV_FRAGMENT_fs_backdrop
layout(location = 0) in vec2 f_uv;
float hash21(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
// The program is also built as one backdrop form at a time
// (backdrop_form_program): BACKDROP_STUDIO, or BACKDROP_SKY with
// BACKDROP_SUN_DISC and BACKDROP_STARS where the view's sky shows them. The
// tests the whole program makes per pixel are then known, and what they
// would leave out is left out of the shader.
#if defined(BACKDROP_SKY)
#define SKY_TEST true
#else
#define SKY_TEST frame.sky_top.w > 0.5
#endif
void main() {
#ifndef BACKDROP_STUDIO
    if (SKY_TEST) {
        vec4 far_point = frame.inv_view_proj * vec4(f_uv * 2.0 - 1.0, 1.0, 1.0);
        vec3 ray = normalize(far_point.xyz / max(far_point.w, 0.0001) - frame.camera_pos.xyz);
        float up = clamp(ray.y * 0.5 + 0.5, 0.0, 1.0);
        vec3 c = mix(frame.sky_bottom.rgb, frame.sky_horizon.rgb, smoothstep(0.0, 0.48, up));
        c = mix(c, frame.sky_top.rgb, smoothstep(0.48, 1.0, up));
#if !defined(BACKDROP_SKY) || defined(BACKDROP_SUN_DISC)
        float sun = pow(max(dot(ray, normalize(frame.sky_sun.xyz)), 0.0), 900.0);
        if (frame.sky_sun.w < 1.5) c += sun * vec3(1.0, 0.82, 0.55) * 2.0;
#endif
#if !defined(BACKDROP_SKY) || defined(BACKDROP_STARS)
        if (frame.sky_horizon.w > 0.0 && frame.sky_sun.w > 0.5) {
            float h = hash21(floor((f_uv + vec2(frame.params.y * 0.00001, 0.0)) * 900.0));
            c += step(0.9975, h) * frame.sky_horizon.w * vec3(0.8, 0.9, 1.0);
        }
#endif
        out_color = vec4(c * frame.sky_bottom.w, 1.0);
        return;
    }
#endif
#ifndef BACKDROP_SKY
    // Studio backdrop: fixed sRGB colours, taken to linear by the power 2.2.
    vec2 centre = vec2(0.5, 0.43);
    vec2 radii = vec2(0.5, 0.57) * 1.41421;
    float t = length((f_uv - centre) / radii);
    vec3 c0 = vec3(64.0, 52.0, 91.0) / 255.0;
    vec3 c1 = vec3(32.0, 27.0, 48.0) / 255.0;
    vec3 c2 = vec3(21.0, 20.0, 32.0) / 255.0;
    vec3 c = mix(c0, c1, smoothstep(0.0, 0.5, t));
    c = mix(c, c2, smoothstep(0.5, 0.89, t));
    out_color = vec4(pow(c, vec3(2.2)), 1.0);
#endif
}
#endif

#ifdef ZUV_FRAGMENT_fs_water
void main() {
    vec3 up = normalize(v_extra.xyz);
    vec3 base = v_world - up * v_extra.w;
    float time = frame.params.y * v_surface.y;
    vec2 slope = water_wave(base.xz, time).yz * v_surface.x;
    vec3 gradient = vec3(slope.x, 0.0, slope.y);
    vec3 normal = normalize(up - 0.65 * (gradient - up * dot(up, gradient)));
    vec3 view = normalize(frame.camera_pos.xyz - v_world);
    vec3 light = normalize(-frame.light_dir.xyz);
    float fresnel = pow(1.0 - clamp(abs(dot(normal, view)), 0.0, 1.0), 4.0);
    vec3 colour = mix(vec3(0.018, 0.16, 0.23), vec3(0.24, 0.45, 0.58), fresnel * 0.6);
    vec3 h = (light + view) / max(length(light + view), 0.0001);
    colour += frame.light_color.rgb * pow(max(dot(normal, h), 0.0), 72.0) * 0.18;

    vec2 cuv = base.xz * 1.7 + vec2(time * 0.23, -time * 0.17);
    float c0 = sin(dot(cuv, vec2(1.0, 1.37)) + sin(time * 0.8));
    float c1 = sin(dot(cuv.yx, vec2(1.71, 0.83)) - time * 0.6);
    float caustic = pow(clamp(0.5 + 0.5 * c0 * c1, 0.0, 1.0), 3.0);
    colour += frame.light_color.rgb * caustic * 0.06 * max(dot(normal, light), 0.0);

    ivec2 size = depth_size(shore_depth);
    ivec2 pixel = clamp(ivec2(gl_FragCoord.xy), ivec2(0), size - 1);
    if (v_emission.a > 0.5) {
        ivec2 rsize = textureSize(water_radiance, 0);
        ivec2 rp = clamp(ivec2(gl_FragCoord.xy / vec2(size) * vec2(rsize)), ivec2(0), rsize - 1);
        vec3 reflection = texelFetch(water_radiance, rp, 0).rgb;
        colour = mix(colour, reflection, fresnel);
    }
    float scene_depth = texelFetch(shore_depth, pixel, 0).r;
    if (scene_depth < 0.999999 && scene_depth >= gl_FragCoord.z && v_surface.z > 0.0 && v_surface.w > 0.0) {
        vec2 ndc = (gl_FragCoord.xy / vec2(size)) * 2.0 - 1.0;
        vec4 sw = frame.inv_view_proj * vec4(ndc, scene_depth, 1.0);
        vec3 scene_world = sw.xyz / sw.w;
        float depth = max(dot(v_world - scene_world, up), 0.0);
        float shallow = 1.0 - smoothstep(0.0, v_surface.z, depth);
        float foam = 1.0 - smoothstep(0.0, v_surface.z * 0.20, depth);
        colour = mix(colour, vec3(0.09, 0.48, 0.43), shallow * 0.22 * v_surface.w);
        colour = mix(colour, v_emission.rgb, foam * 0.78 * v_surface.w);
    }
    out_color = vec4(colour, clamp(v_color.a + fresnel * (1.0 - v_color.a) * 0.35, 0.0, 1.0));
}
#endif

#ifdef ZUV_FRAGMENT_fs_terrain
layout(location = 0) in vec3 t_world;
layout(location = 1) in vec3 t_normal;
layout(location = 2) in vec3 t_color;
// Terrain-shaded draws are matte and lit: their surface, emission and the
// extra record but its selection (z) are zero, and so they are passed here
// as constants. The shading of polished, emissive and unlit surfaces then
// leaves the shader, which the software rasteriser would otherwise run for
// every pixel of the ground.
void main() {
    shadow_pixel = ivec2(gl_FragCoord.xy);
    const vec4 matte = vec4(0.0);
    vec3 c = shade(t_color * push.color.rgb, t_normal, t_world, vec4(0.0, 0.0, push.extra.z, 0.0),
                   vec4(0.0, 0.0, 0.0, push.surface.w), matte);
    if (push.extra.z > 0.5) c = mix(c, ACCENT, 0.12);
    out_color = vec4(c, 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_shadow_mesh
// The alpha test of a shadow caster; the map keeps depth only.
void main() {
    if (texture(sampler2D(tex, samp), v_uv).a * v_color.a < -v_extra.y) discard;
}
#endif

#ifdef ZUV_FRAGMENT_fs_volume_prepass
// The coverage of fs_mesh, marked lit in the shadow mask.
void main() {
    if (!gl_FrontFacing && v_extra.x >= 0.0) discard;
    vec4 t = texture(sampler2D(tex, samp), v_uv) * v_color;
    if (t.a < -v_extra.y) discard;
    out_color = vec4(1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_volume_prepass_terrain
void main() {
    out_color = vec4(1.0);
}
#endif

#endif  // BUILTIN_FRAGMENT
)GLSL";

// GLSL wants #extension lines before any non-preprocessor token, so the marker for this one stands
// near the top of the text, ahead of the vertex and fragment guards. A vertex entry built with ray
// queries on therefore requires the extension as well, although just the fragment half traces
// rays.
constexpr std::string_view kRayQueryEnable = "#extension GL_EXT_ray_query : require";
// Binding 2 fills the gap that the text leaves in set 0 between shadow_depth at 1 and
// shadow_gather at 3. The marker lies in the fragment half, so vertex entries never declare the
// acceleration structure. The name scene_tlas is what the query body below traces against.
constexpr std::string_view kRayQueryTlas =
    "layout(set = 0, binding = 2) uniform accelerationStructureEXT scene_tlas;";
// Becomes the body of ray_visibility: 0 where something blocks the ray, 1 where nothing does. The
// bias is used twice, to lift the origin along the normal and as the nearest distance that counts,
// so a surface does not shadow itself. The loop body is empty because opaque triangles are
// committed by the query itself; candidates that need confirming are never confirmed and so cast
// no shadow. shadow_visibility then applies the strength: a blocked ray at strength 0.8 gives 1 -
// (1 - 0) * 0.8 = 0.2.
constexpr std::string_view kRayQueryBody = R"GLSL(rayQueryEXT query;
    rayQueryInitializeEXT(query, scene_tlas, 0u, 0xFFu, world + n * bias, bias, direction, max_distance);
    while (rayQueryProceedEXT(query)) {
    }
    return rayQueryGetIntersectionTypeEXT(query, true) != gl_RayQueryCommittedIntersectionNoneEXT ? 0.0 : 1.0;)GLSL";
// Takes binding 2 of set 2, after shore_depth at 0 and water_radiance at 1. It is declared as a
// texture without a sampler, which works because the body below reads it with textureSize and
// texelFetch under the samplerless extension that the text requires.
constexpr std::string_view kVolumeMaskDecl =
    "layout(set = 2, binding = 2) uniform texture2D volume_mask_texture;";
constexpr std::string_view kVolumeMaskBody =
    R"GLSL(ivec2 size = textureSize(volume_mask_texture, 0);
    if (shadow_pixel.x < 0 || shadow_pixel.x >= size.x || shadow_pixel.y >= size.y) return 1.0;
    vec4 mask = texelFetch(volume_mask_texture, shadow_pixel, 0);
    int c = int(channel);
    if (c == 0) return mask.r;
    if (c == 1) return mask.g;
    if (c == 2) return mask.b;
    return mask.a;)GLSL";

}  // namespace

// The raw text with its markers still in place; the view points at a constant that lives as long
// as the program, so the caller owns nothing. The markers are GLSL comments or ordinary
// declarations, which lets the unfilled text read as GLSL too. The frame and push blocks are
// declared once, ahead of both halves, so a field added, removed or moved there shifts the layout
// for every entry point, and the data written from the CPU has to follow.
std::string_view builtin_program_text() {
    return kProgram;
}
// This accessor and the four after it hand out the same constants that specialise_builtin_program
// substitutes, as views without a copy. A change to a constant therefore reaches both routes at
// once.
std::string_view ray_query_enable_snippet() {
    return kRayQueryEnable;
}
// Compiles just in a text that has enabled the ray query extension first, since
// accelerationStructureEXT is not a core type.
std::string_view ray_query_tlas_snippet() {
    return kRayQueryTlas;
}
// These are statements, not a function. The text around them must be a function returning float
// with world, n, direction, max_distance and bias in scope, and scene_tlas declared earlier.
// Renaming a parameter of ray_visibility breaks this snippet without touching it.
std::string_view ray_query_body_snippet() {
    return kRayQueryBody;
}
// Has to stand above the function that takes the mask body, because GLSL needs a name declared
// before its use.
std::string_view volume_mask_decl_snippet() {
    return kVolumeMaskDecl;
}
// Leans on two names from the text around it: the parameter channel and the global shadow_pixel.
// The mesh and terrain entries set shadow_pixel from gl_FragCoord before they call shade; a new
// entry that shades without doing so would see each volume shadow as lit.
std::string_view volume_mask_body_snippet() {
    return kVolumeMaskBody;
}

// Narrows shade to the sun. SUN_ONLY removes the loop over the eight extra lights and the
// volume-mask choice for the sun, leaving the call to shadow_visibility. SUN_UNSHADOWED replaces
// that call with a visibility of 1. The choice is made when the shader is built and not checked
// against the frame: in a view that does have a second light, that light would simply be missing
// from the picture.
std::string sun_light_set_program(std::string_view specialised, bool unshadowed) {
    // The unshadowed set defines both macros. shade tests SUN_UNSHADOWED first to settle the
    // visibility, but the extra-light loop is dropped by SUN_ONLY alone, so the second macro
    // without the first would still run the loop. Each line ends in a newline because a define
    // runs to the end of its line.
    std::string text =
        unshadowed ? "#define SUN_ONLY 1\n#define SUN_UNSHADOWED 1\n" : "#define SUN_ONLY 1\n";
    // The defines go in front because the preprocessor reads from top to bottom and must know them
    // before it meets the tests in shade. GLSL wants a #version line ahead of them, so if one is
    // needed it has to be added in front of this result, not in the text passed in.
    text += specialised;
    return text;
}

// Fixes at build time which backdrop fs_backdrop draws. The pixels match those of the whole
// program as long as the form agrees with the frame: Studio for sky_top.w up to 0.5, otherwise a
// sky form, with the disc where sky_sun.w is below 1.5 and the stars where sky_horizon.w is above
// 0 and sky_sun.w above 0.5. The macros are read by that entry alone, so other entries compile the
// same with or without them.
std::string backdrop_form_program(std::string_view specialised, BackdropForm form) {
    std::string text;
    // There is no default case. A value outside the five leaves the defines empty, and the result
    // is then the whole program, which picks studio or sky for each pixel from frame.sky_top.w. A
    // form added to the enum without a case here would still draw, just without the saving.
    switch (form) {
        case BackdropForm::Studio:
            // Drops the whole sky block, its inverse projection included, and leaves the gradient.
            // This macro must not be combined with BACKDROP_SKY: each removes the other's block,
            // and main would be left with nothing that writes out_color.
            text = "#define BACKDROP_STUDIO 1\n";
            break;
        case BackdropForm::Sky:
            // SKY_TEST becomes the constant true and the studio code goes. With neither extra
            // macro, the disc and star blocks are left out as well. This suits a frame with
            // sky_sun.w at 2 and sky_horizon.w at 0, where the whole program would add neither.
            text = "#define BACKDROP_SKY 1\n";
            break;
        case BackdropForm::SkySun:
            // Suits a frame with sky_sun.w at 0: the disc shows because 0 is below 1.5, and no
            // stars can appear because 0 is not above 0.5. The disc block keeps its own test of
            // sky_sun.w, so the macro allows the disc but does not force it.
            text = "#define BACKDROP_SKY 1\n#define BACKDROP_SUN_DISC 1\n";
            break;
        case BackdropForm::SkyStars:
            // Suits a frame with sky_sun.w at 2 and sky_horizon.w at 0.5: 2 is not below 1.5, so
            // there is no disc, while both star tests pass. The star block still makes those
            // tests, and sky_horizon.w also scales the brightness of the stars.
            text = "#define BACKDROP_SKY 1\n#define BACKDROP_STARS 1\n";
            break;
        case BackdropForm::SkySunStars:
            // The two ranges of sky_sun.w overlap between 0.5 and 1.5, which is why a form with
            // both is needed. At sky_sun.w 1 and sky_horizon.w 0.5 the disc and the stars are
            // drawn together.
            text =
                "#define BACKDROP_SKY 1\n#define BACKDROP_SUN_DISC 1\n#define BACKDROP_STARS 1\n";
            break;
    }
    // The text follows unchanged, and its guards remain, so the result still needs an entry
    // point's macro when it is compiled.
    text += specialised;
    return text;
}

// Fills the markers of a copy of the source; the source itself is left as it was. Two inputs
// decide the variant: the sample count sets the type of shore_depth, and ray_query sets whether
// shadow rays are traced or answered as lit. The replacements are plain text matches, so editing a
// marker in the shader text without its kMarker constant would leave that place unfilled, with no
// error from this function.
std::string specialise_builtin_program(std::string_view source, unsigned msaa_samples,
                                       bool ray_query) {
    // The view is copied into an owned string, which then moves through each replacement below.
    std::string text(source);
    // The declared type has to match the image bound to it, and the text starts out with the
    // multisampled one. The rest of the water shader needs no change: depth_size has an overload
    // for both types, and the last argument of texelFetch, 0, means the first sample for a
    // multisampled texture and the top mip level for a plain one. A count other than 1 keeps the
    // multisampled type.
    if (msaa_samples == 1)
        text = replace_all(std::move(text), kMarkerShoreMultisampled, "texture2D shore_depth");
    // The three ray-query markers are filled together, because the body needs the declaration and
    // the declaration needs the extension. Filling one without the others gives a shader that does
    // not compile.
    if (ray_query) {
        text = replace_all(std::move(text), kMarkerRayQueryEnable, kRayQueryEnable);
        text = replace_all(std::move(text), kMarkerRayQueryTlas, kRayQueryTlas);
        // The body brings line breaks of its own, so line numbers in shader compile messages after
        // this point differ from those of a build without ray queries.
        text = replace_all(std::move(text), kMarkerRayQueryBody, kRayQueryBody);
    } else {
        // With the extension line gone, the shader can be compiled for a device that has no ray
        // queries. The next replacement likewise removes binding 2 of set 0, so nothing has to be
        // bound there.
        text = replace_all(std::move(text), kMarkerRayQueryEnable, "");
        text = replace_all(std::move(text), kMarkerRayQueryTlas, "");
        // ray_visibility stays as a function because shadow_visibility calls it in both variants,
        // and it has to return a value. Lit is the neutral answer, but it also bypasses the shadow
        // map: with cast_ray set and frame.ray_flags.y above 0.5, the result is 1 - (1 - 1) *
        // strength = 1 and the map is never read. Frames drawn with this variant should therefore
        // keep ray_flags.y at 0 to get mapped shadows.
        text = replace_all(std::move(text), kMarkerRayQueryBody, "return 1.0;");
    }
    // Stands outside the ray-query choice, so both variants declare the mask at the same binding.
    // Whether it is read is decided while drawing: uses_volume asks for frame.volume.x above 0.5
    // and a channel of 0 or more.
    text = replace_all(std::move(text), kMarkerVolumeMaskDecl, kVolumeMaskDecl);
    // Without this body volume_mask would return 1, and surfaces set to use shadow volumes would
    // appear fully lit.
    text = replace_all(std::move(text), kMarkerVolumeMaskBody, kVolumeMaskBody);
    return text;
}

}  // namespace zuv_render
