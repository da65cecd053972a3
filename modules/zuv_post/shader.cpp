/*
 * Holds the GLSL text of the post passes and ties the C++ uniform records to the blocks that text
 * declares. In the text, a typical pass finds its uv, samples its input, and gets its settings
 * from params_at, which starts from the camera's values and layers the objects volumes over them
 * by influence at the pixel's world position. post_source fits the depth declaration to the
 * scene's sample count, and post_source_without_object_volumes builds on it to drop the per-pixel
 * volume work. The asserts stop the build when a record moves away from the offsets the shader
 * reads.
 */
#include "zuv_post/shader.hpp"

#include <cstddef>

#include "zuv_base/text.hpp"
#include "zuv_post/plan.hpp"

namespace zuv_post {

// The blocks of the text below are read straight from these records.
static_assert(offsetof(PostUniforms, inv_view_proj) == 64);
// Two 64-byte matrices come first, hence 128. The w component is a flag and not a homogeneous 1:
// fs_ao tests it against 0.5 to choose the direction that its normal must face, which is the
// reversed forward axis for parallel rays and the way back to the camera position otherwise.
// Filling w with 1 out of habit would turn normals the wrong way in perspective views.
static_assert(offsetof(PostUniforms, camera_pos) == 128);
// view_depth projects an offset from the camera onto this axis, so it needs unit length for the
// result to be a world distance. A vector of length 2 would double every depth that the focus and
// occlusion passes compare. fs_fog also scales it by the maximum distance to place the end of a
// sky ray.
static_assert(offsetof(PostUniforms, camera_fwd) == 144);
// This is the size of the view, while pass_info.dst is the size of the target being drawn; the
// smaller bloom levels need both to be kept apart. depth_at multiplies uv by xy and clamps to the
// last texel, so uv 1 at width 1920 gives 1920 and reads texel 1919. The reciprocals in zw are the
// one-pixel steps of fs_ao, fs_dof and fs_image.
static_assert(offsetof(PostUniforms, screen) == 160);
// Four unrelated numbers share this vector as floats: counts are truncated to int and the y-up
// flag is tested against 0.5. The blur radius in w scales circle_of_confusion. With focus distance
// 10, range 4, strength 0.5 and w 16, a point at distance 14 gives (4 - 2) / 4 = 0.5, then 0.5 *
// 0.5 * 16 = 4 pixels. fs_dof leaves a pixel untouched when its radius is below half a pixel.
static_assert(offsetof(PostUniforms, info) == 176);
// The starting point of params_at, and its final answer where no volume applies. fs_bloom_up reads
// the glow radius straight from here, so an objects volume cannot change how far the bloom
// spreads, although it can change the threshold and intensity used by fs_bloom_prefilter. The
// eight vec4 members take 128 bytes, which puts the volume array at 320.
static_assert(offsetof(PostUniforms, base) == 192);
// The number 8 appears in the array declaration, in the clamp of the count and in the loop bound
// of params_at, so these have to change together with the C++ array. The loop runs in index order
// and blends each volume over the result so far, which means the records must be written in volume
// order to agree with resolve_camera.
static_assert(offsetof(PostUniforms, objects) == 320);
// Eight volumes of 256 bytes follow offset 320, and 320 + 2048 = 2368. fs_fog negates this vector
// and compares it with the view ray, so fog is brightest when looking towards the light:
// scattering 0.5 gives a phase of 0.2 + 1.2 * 0.5 = 0.8 there and 0.2 when looking away. The
// vector is normalized in the shader, so its length is free but must not be zero.
static_assert(offsetof(PostUniforms, light_dir) == 2368);
// The shader reads rgb and multiplies it into the light that the fog adds. What the fog takes away
// does not depend on it, so a black light still dims the scene. The steps multiply to exp(-density
// * distance) whatever the sample count: density 0.1 over 10 units lets through about 0.37 of the
// source.
static_assert(offsetof(PostUniforms, light_color) == 2384);
// shadow_visibility maps the projected point to uv without the y flip that uv_of can make, so the
// matrix has to match the row order of the shadow map by itself. Points behind the projection or
// outside the map count as lit. Inside it, nine texels are compared with a depth bias of 0.002 to
// soften the edge.
static_assert(offsetof(PostUniforms, shadow_view_proj) == 2400);
// shadow_visibility takes x as its switch and w as its exponent; the strength comes from
// fog_extra.w, so volumes can blend it per pixel. With 6 of 9 texels lit and exponent 2,
// visibility is about 0.44, and strength 0.5 raises it to 1 - 0.56 * 0.5, about 0.72. Strengths
// above 1 are allowed, as the result is floored at 0.
static_assert(offsetof(PostUniforms, light_shadow) == 2464);
// The last vec4 ends at 2464 + 16. The offsets alone would miss a member added at the end of the
// C++ record that the GLSL block does not have.
static_assert(sizeof(PostUniforms) == 2480);
// Follows the 64-byte matrix. influence tests x against 0.5 to tell a box from a sphere, and the
// last component is the radius that the sphere branch alone reads. The weight in z is clamped
// there, so it may arrive outside 0 to 1.
static_assert(offsetof(VolumeParams, shape) == 64);
// Distances to the box are taken after to_local, in the units of the local frame. The half extents
// and the blend distance must therefore be in those same units; a scale left in the matrix would
// stretch the fade along with the shape.
static_assert(offsetof(VolumeParams, half) == 80);
// apply_volume reads the components by position, so swapping two of them would apply one group's
// mode to another without an error. The codes are compared within 0.5 of 1 and 2, which makes 0
// fall through both tests and leave the group as it was.
static_assert(offsetof(VolumeParams, modes_a) == 96);
// Switching fog off fades density and scattering and leaves tint, distance and shadow values
// alone, as Settings::apply does. A rule changed for one of these groups has to change in both
// places, or the camera and objects volumes would blend differently.
static_assert(offsetof(VolumeParams, modes_b) == 112);
// The same struct as base, so apply_volume can mix the two member by member. A group's values are
// read where its mode is on; for a group that is off, the neutral targets are written into the
// shader itself.
static_assert(offsetof(VolumeParams, p) == 128);
// std140 steps through an array of structs in multiples of 16 bytes, and 256 already is one, so
// the C++ and GLSL strides agree. One more vec4 on the C++ side would make the stride 272 and move
// the second volume from 576 to 592, while the shader would still read at 576.
static_assert(sizeof(VolumeParams) == 256);
// Seven vec4 members come before it, 7 * 16 = 112, so one check covers the size of all of them.
// Swapping two earlier members would still pass; their order has to be kept equal to the GLSL
// struct by hand.
static_assert(offsetof(Params, fog_extra) == 112);
// The destination size fills the first 16 bytes. Here xy is the texel size of the source, which
// the blur and bloom passes use as their sampling step. The meaning of zw depends on the pass:
// fs_final takes a glow switch and a glow factor, while fs_debug_depth divides by w, so w must not
// be zero there and is the distance shown as white.
static_assert(offsetof(PassUniform, a) == 16);

namespace {

// Layouts mirror plan.hpp (std140: every member 16-byte aligned, the volume
// array at a 256-byte stride). GLSL reserves `half`, so the volume's half
// extents are `half_ext` here.
constexpr std::string_view kProgram =
    R"GLSL(// Zuv post-processing passes. Colours are linear HDR until fs_final.
#extension GL_EXT_samplerless_texture_functions : require

struct Params {
    vec4 color;      // saturation, contrast, temperature, 0
    vec4 exposure;   // ev, tonemap (1 filmic), 0, 0
    vec4 glow;       // threshold, intensity, radius, 0
    vec4 focus;      // distance, range, strength, 0
    vec4 ambient;    // radius, strength, sample count, 0
    vec4 image;      // fxaa, sharpen, 0, 0
    vec4 fog;        // density, tint rgb
    vec4 fog_extra;  // scattering, max distance, shadow samples, shadow strength
};

struct Volume {
    mat4 to_local;
    vec4 shape;     // 1 sphere / 0 box, blend distance, weight, sphere radius
    vec4 half_ext;  // box half extents, 0
    vec4 modes_a;   // color, exposure, glow, focus (0 inherit, 1 on, 2 off)
    vec4 modes_b;   // ambient, image, fog, 0
    Params p;
};

layout(set = 0, binding = 0, std140) uniform PostBlock {
    mat4 view_proj;
    mat4 inv_view_proj;
    vec4 camera_pos;  // w 1 for orthographic cameras
    vec4 camera_fwd;
    vec4 screen;      // width, height, 1/width, 1/height
    vec4 info;        // object volumes, AO samples, NDC y up, largest blur radius (px)
    Params base;
    Volume objects[8];
    vec4 light_dir;   // the way the light travels
    vec4 light_color;
    mat4 shadow_view_proj;
    vec4 light_shadow;  // volumetric shadows on, strength, volumetric strength, density exponent
} post;

layout(set = 0, binding = 1, std140) uniform PassBlock {
    vec4 dst;  // destination width, height, 1/width, 1/height
    vec4 a;    // source texel size x, y; flags; extra
} pass_info;

layout(set = 0, binding = 2) uniform sampler samp;
layout(set = 0, binding = 3) uniform texture2D tex_a;
layout(set = 0, binding = 4) uniform texture2D tex_b;
layout(set = 0, binding = 5) uniform texture2DMS depth_tex;
layout(set = 0, binding = 6) uniform texture2D shadow_tex;

#ifdef ZUV_VERTEX_vs_post
// One triangle over the whole screen.
void main() {
    int i = gl_VertexIndex;
    vec2 uv = vec2(float((i << 1) & 2), float(i & 2));
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
#else

layout(location = 0) out vec4 out_color;

const vec3 LUMA = vec3(0.2126, 0.7152, 0.0722);

vec2 pixel_uv() { return gl_FragCoord.xy * pass_info.dst.zw; }
vec4 sample_a(vec2 uv) { return textureLod(sampler2D(tex_a, samp), uv, 0.0); }
vec4 sample_b(vec2 uv) { return textureLod(sampler2D(tex_b, samp), uv, 0.0); }

// 0 near, 1 far.
float depth_at(vec2 uv) {
    vec2 px = clamp(uv * post.screen.xy, vec2(0.0), post.screen.xy - 1.0);
    return texelFetch(depth_tex, ivec2(px), 0).r;
}
bool is_sky(float depth) { return depth >= 0.999999; }

vec2 ndc_of(vec2 uv) {
    vec2 n = uv * 2.0 - 1.0;
    if (post.info.z > 0.5) n.y = -n.y;
    return n;
}
vec2 uv_of(vec2 ndc) {
    vec2 n = ndc;
    if (post.info.z > 0.5) n.y = -n.y;
    return n * 0.5 + 0.5;
}
vec3 world_at(vec2 uv, float depth) {
    vec4 h = post.inv_view_proj * vec4(ndc_of(uv), depth, 1.0);
    return h.xyz / h.w;
}
// Distance along the camera's forward axis, for perspective and
// orthographic views alike.
float view_depth(vec3 p) { return dot(p - post.camera_pos.xyz, post.camera_fwd.xyz); }

float smooth01(float x) {
    float s = clamp(x, 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}
float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
// x^y with 0^0 = 1 and 0^y = 0, where pow itself is undefined.
float safe_pow(float x, float y) {
    if (y <= 0.0) return 1.0;
    if (x <= 0.0) return 0.0;
    return pow(x, y);
}
bool inside01(vec2 uv) { return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))); }

// ---- objects volumes ------------------------------------------------------

float influence(int i, vec3 p) {
    float w = clamp(post.objects[i].shape.z, 0.0, 1.0);
    vec3 q = (post.objects[i].to_local * vec4(p, 1.0)).xyz;
    float d;
    if (post.objects[i].shape.x < 0.5) {
        d = length(max(abs(q) - post.objects[i].half_ext.xyz, vec3(0.0)));
    } else {
        d = max(length(q) - post.objects[i].shape.w, 0.0);
    }
    if (d <= 0.0) return w;
    float blend_distance = post.objects[i].shape.y;
    if (blend_distance <= 0.0) return 0.0;
    float s = clamp(1.0 - d / blend_distance, 0.0, 1.0);
    return w * s * s * (3.0 - 2.0 * s);
}

bool mode_on(float m) { return abs(m - 1.0) < 0.5; }
bool mode_off(float m) { return abs(m - 2.0) < 0.5; }

Params apply_volume(Params s, int i, float t) {
    t = clamp(t, 0.0, 1.0);
    if (t <= 0.0) return s;
    Params v = post.objects[i].p;
    vec4 ma = post.objects[i].modes_a;
    vec4 mb = post.objects[i].modes_b;
    bool at_half = t >= 0.5;
    float keep = 1.0 - t;

    if (mode_on(ma.x)) {
        s.color = vec4(mix(s.color.xyz, v.color.xyz, t), 0.0);
    } else if (mode_off(ma.x)) {
        s.color = vec4(mix(s.color.xyz, vec3(1.0, 1.0, 0.0), t), 0.0);
    }
    if (mode_on(ma.y)) {
        s.exposure.x = mix(s.exposure.x, v.exposure.x, t);
        if (at_half) s.exposure.y = v.exposure.y;
    } else if (mode_off(ma.y)) {
        s.exposure.x *= keep;
        if (at_half) s.exposure.y = 0.0;
    }
    if (mode_on(ma.z)) {
        s.glow = vec4(mix(s.glow.xyz, v.glow.xyz, t), 0.0);
    } else if (mode_off(ma.z)) {
        s.glow.y *= keep;
    }
    if (mode_on(ma.w)) {
        s.focus = vec4(mix(s.focus.xyz, v.focus.xyz, t), 0.0);
    } else if (mode_off(ma.w)) {
        s.focus.z *= keep;
    }
    // The sample count stays the camera's: it sizes the loop.
    if (mode_on(mb.x)) {
        s.ambient.xy = mix(s.ambient.xy, v.ambient.xy, t);
    } else if (mode_off(mb.x)) {
        s.ambient.y *= keep;
    }
    if (mode_on(mb.y)) {
        s.image = vec4(mix(s.image.xy, v.image.xy, t), 0.0, 0.0);
    } else if (mode_off(mb.y)) {
        s.image.xy *= keep;
    }
    if (mode_on(mb.z)) {
        s.fog = mix(s.fog, v.fog, t);
        s.fog_extra = mix(s.fog_extra, v.fog_extra, t);
    } else if (mode_off(mb.z)) {
        s.fog.x *= keep;
        s.fog_extra.x *= keep;
    }
    return s;
}

// The camera's settings with the objects volumes at this pixel layered over
// them; sky pixels keep the camera's.
// A plan without objects volumes builds the program with NO_OBJECT_VOLUMES:
// the software rasteriser runs code behind a branch as if it were taken, so
// the volume lookups would cost every pixel although none applies.
Params params_at(vec2 uv) {
    Params s = post.base;
#ifdef NO_OBJECT_VOLUMES
    return s;
#else
    int count = int(clamp(post.info.x, 0.0, 8.0));
    if (count == 0) return s;
    float depth = depth_at(uv);
    if (is_sky(depth)) return s;
    vec3 p = world_at(uv, depth);
    for (int i = 0; i < 8; ++i) {
        if (i >= count) break;
        float t = influence(i, p);
        if (t > 0.0) s = apply_volume(s, i, t);
    }
    return s;
#endif
}

// ---- shadows for the fog ----------------------------------------------------

float shadow_visibility(vec3 p, float strength) {
    if (post.light_shadow.x < 0.5) return 1.0;
    vec4 clip = post.shadow_view_proj * vec4(p, 1.0);
    if (clip.w <= 0.0) return 1.0;
    vec2 uv = clip.xy / clip.w * 0.5 + 0.5;
    if (!inside01(uv)) return 1.0;
    ivec2 size = textureSize(shadow_tex, 0);
    ivec2 centre = clamp(ivec2(uv * vec2(size)), ivec2(0), size - 1);
    float z = clip.z / clip.w;
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            ivec2 at = clamp(centre + ivec2(x, y), ivec2(0), size - 1);
            if (z <= texelFetch(shadow_tex, at, 0).r + 0.002) lit += 1.0;
        }
    }
    float visibility = safe_pow(lit / 9.0, max(post.light_shadow.w, 0.001));
    return max(1.0 - (1.0 - visibility) * strength, 0.0);
}

// ---- depth of field -----------------------------------------------------------

float circle_of_confusion(Params s, float d) {
    float range = max(s.focus.y, 0.01);
    float outside = clamp((abs(d - s.focus.x) - range * 0.5) / range, 0.0, 1.0);
    return clamp(s.focus.z, 0.0, 1.0) * outside * post.info.w;
}
float distance_at(vec2 uv) {
    float depth = depth_at(uv);
    return is_sky(depth) ? 1000000.0 : view_depth(world_at(uv, depth));
}

float luma(vec3 c) { return sqrt(max(dot(c, LUMA), 0.0)); }

// ---- entry points ------------------------------------------------------------

#ifdef ZUV_FRAGMENT_fs_fog
void main() {
    vec2 uv = pixel_uv();
    vec4 source = sample_a(uv);
    Params s = params_at(uv);
    float density = max(s.fog.x, 0.0);
    if (density <= 0.00001) {
        out_color = source;
        return;
    }
    float max_distance = max(s.fog_extra.y, 0.0);
    vec3 camera = post.camera_pos.xyz;
    float depth = depth_at(uv);
    vec3 end_point = is_sky(depth) ? camera + post.camera_fwd.xyz * max_distance : world_at(uv, depth);
    vec3 ray = end_point - camera;
    float dist = min(length(ray), max_distance);
    if (dist <= 0.0) {
        out_color = source;
        return;
    }
    int samples = int(clamp(s.fog_extra.z, 1.0, 32.0));
    float step_length = dist / float(samples);
    float view_light = max(dot(-normalize(post.light_dir.xyz), normalize(ray)), 0.0);
    float phase = 0.2 + 1.2 * view_light * max(s.fog_extra.x, 0.0);
    float amount = 1.0 - exp(-density * step_length);
    float transmittance = 1.0;
    vec3 inscatter = vec3(0.0);
    for (int i = 0; i < 32; ++i) {
        if (i >= samples) break;
        vec3 p = camera + ray * ((float(i) + 0.5) / float(samples));
        float shadow = shadow_visibility(p, s.fog_extra.w);
        inscatter += transmittance * amount * s.fog.yzw * post.light_color.rgb * phase * shadow;
        transmittance *= 1.0 - amount;
    }
    out_color = vec4(source.rgb * transmittance + inscatter, source.a);
}
#endif

#ifdef ZUV_FRAGMENT_fs_ao
void main() {
    vec2 uv = pixel_uv();
    float depth = depth_at(uv);
    if (is_sky(depth)) {
        out_color = vec4(1.0);
        return;
    }
    Params s = params_at(uv);
    float radius = max(s.ambient.x, 0.01);
    if (s.ambient.y <= 0.001) {
        out_color = vec4(1.0);
        return;
    }
    vec3 p = world_at(uv, depth);
    vec2 t = post.screen.zw;
    vec2 uv_r = uv + vec2(t.x, 0.0);
    vec2 uv_l = uv - vec2(t.x, 0.0);
    vec2 uv_d = uv + vec2(0.0, t.y);
    vec2 uv_u = uv - vec2(0.0, t.y);
    vec3 right = world_at(uv_r, depth_at(uv_r)) - p;
    vec3 left = p - world_at(uv_l, depth_at(uv_l));
    vec3 down = world_at(uv_d, depth_at(uv_d)) - p;
    vec3 up_d = p - world_at(uv_u, depth_at(uv_u));
    vec3 dx = length(right) < length(left) ? right : left;
    vec3 dy = length(down) < length(up_d) ? down : up_d;
    vec3 n = normalize(cross(dy, dx));
    vec3 toward = post.camera_pos.w > 0.5 ? -post.camera_fwd.xyz : post.camera_pos.xyz - p;
    if (dot(n, toward) < 0.0) n = -n;

    vec3 up = abs(n.y) > 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
    vec3 t1 = normalize(cross(up, n));
    vec3 t2 = cross(n, t1);

    int count = max(int(post.info.y), 1);
    float spin = hash(gl_FragCoord.xy) * 6.2831853;
    float depth_here = view_depth(p);
    float occluded = 0.0;
    for (int i = 0; i < 32; ++i) {
        if (i >= count) break;
        float f = (float(i) + 0.5) / float(count);
        float angle = float(i) * 2.3999632 + spin;
        vec3 dir = t1 * cos(angle) * sqrt(f) + t2 * sin(angle) * sqrt(f) + n * sqrt(1.0 - f);
        vec3 sample_point = p + dir * radius * mix(0.15, 1.0, f * f);
        vec4 clip = post.view_proj * vec4(sample_point, 1.0);
        if (clip.w <= 0.0) continue;
        vec2 sample_uv = uv_of(clip.xy / clip.w);
        if (!inside01(sample_uv)) continue;
        float sample_depth = depth_at(sample_uv);
        if (is_sky(sample_depth)) continue;
        float scene = view_depth(world_at(sample_uv, sample_depth));
        if (scene < view_depth(sample_point) - 0.02 * radius) {
            occluded += smooth01(radius / max(abs(depth_here - scene), 0.0001));
        }
    }
    float ao = 1.0 - occluded / float(count);
    out_color = vec4(ao, ao, ao, 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_ao_blur
void main() {
    vec2 uv = pixel_uv();
    float sum = 0.0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            vec2 offset = vec2(float(x) - 1.5, float(y) - 1.5) * pass_info.a.xy;
            sum += sample_a(uv + offset).r;
        }
    }
    float ao = sum / 16.0;
    out_color = vec4(ao, ao, ao, 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_ao_apply
void main() {
    vec2 uv = pixel_uv();
    vec4 c = sample_a(uv);
    float ao = sample_b(uv).r;
    Params s = params_at(uv);
    float factor = safe_pow(clamp(ao, 0.0, 1.0), max(s.ambient.y, 0.0));
    out_color = vec4(c.rgb * factor, c.a);
}
#endif

#ifdef ZUV_FRAGMENT_fs_dof
void main() {
    vec2 uv = pixel_uv();
    vec4 source = sample_a(uv);
    Params s = params_at(uv);
    float radius = circle_of_confusion(s, distance_at(uv));
    if (radius < 0.5) {
        out_color = source;
        return;
    }
    vec3 sum = source.rgb;
    float weight = 1.0;
    for (int i = 0; i < 24; ++i) {
        float f = (float(i) + 0.5) / 24.0;
        float angle = float(i) * 2.3999632;
        float r = sqrt(f) * radius;
        vec2 tap_uv = uv + vec2(cos(angle), sin(angle)) * r * post.screen.zw;
        float tap_radius = circle_of_confusion(s, distance_at(tap_uv));
        // Sharp things in front do not smear into the blurred background.
        float w = clamp(tap_radius - r + 1.0, 0.0, 1.0);
        sum += sample_a(tap_uv).rgb * w;
        weight += w;
    }
    out_color = vec4(sum / weight, source.a);
}
#endif

#ifdef ZUV_FRAGMENT_fs_bloom_prefilter
void main() {
    vec2 uv = pixel_uv();
    vec2 o = pass_info.a.xy;
    vec3 c = (sample_a(uv + vec2(-o.x, -o.y)).rgb + sample_a(uv + vec2(o.x, -o.y)).rgb +
              sample_a(uv + vec2(-o.x, o.y)).rgb + sample_a(uv + vec2(o.x, o.y)).rgb) * 0.25;
    c = min(c, vec3(64.0));
    Params s = params_at(uv);
    float threshold = max(s.glow.x, 0.0);
    float knee = threshold * 0.5 + 0.0001;
    float lum = max(c.r, max(c.g, c.b));
    float soft = clamp(lum - threshold + knee, 0.0, 2.0 * knee);
    float contribution = max(soft * soft / (4.0 * knee), lum - threshold) / max(lum, 0.0001);
    out_color = vec4(c * contribution * max(s.glow.y, 0.0), 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_bloom_down
void main() {
    vec2 uv = pixel_uv();
    vec2 o = pass_info.a.xy;
    vec3 c = sample_a(uv).rgb * 4.0 + sample_a(uv + vec2(-o.x, -o.y)).rgb + sample_a(uv + vec2(o.x, -o.y)).rgb +
             sample_a(uv + vec2(-o.x, o.y)).rgb + sample_a(uv + vec2(o.x, o.y)).rgb;
    out_color = vec4(c / 8.0, 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_bloom_up
void main() {
    vec2 uv = pixel_uv();
    vec2 o = pass_info.a.xy;
    vec3 tent = sample_a(uv).rgb * 4.0;
    tent += (sample_a(uv + vec2(o.x, 0.0)).rgb + sample_a(uv - vec2(o.x, 0.0)).rgb +
             sample_a(uv + vec2(0.0, o.y)).rgb + sample_a(uv - vec2(0.0, o.y)).rgb) * 2.0;
    tent += sample_a(uv + vec2(-o.x, -o.y)).rgb + sample_a(uv + vec2(o.x, -o.y)).rgb +
            sample_a(uv + vec2(-o.x, o.y)).rgb + sample_a(uv + vec2(o.x, o.y)).rgb;
    float spread = mix(0.35, 1.0, clamp(post.base.glow.z, 0.0, 1.0));
    out_color = vec4(tent / 16.0 * spread + sample_b(uv).rgb, 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_final
void main() {
    vec2 uv = pixel_uv();
    vec3 c = sample_a(uv).rgb;
    if (pass_info.a.z > 0.5) c += sample_b(uv).rgb * pass_info.a.w;
    Params s = params_at(uv);
    c *= exp2(s.exposure.x);
    if (s.exposure.y > 0.5) {
        c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    } else {
        c = clamp(c, 0.0, 1.0);
    }
    float temperature = s.color.z;
    c *= vec3(1.0 + 0.25 * temperature, 1.0 + 0.02 * temperature, 1.0 - 0.25 * temperature);
    vec3 g = sqrt(max(c, vec3(0.0)));
    g = (g - 0.5) * s.color.y + 0.5;
    g = max(g, vec3(0.0));
    c = g * g;
    float l = dot(c, LUMA);
    c = mix(vec3(l), c, s.color.x);
    out_color = vec4(clamp(c, 0.0, 1.0), 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_image
void main() {
    vec2 uv = pixel_uv();
    vec2 t = post.screen.zw;
    vec3 m = sample_a(uv).rgb;
    vec3 nw = sample_a(uv + vec2(-t.x, -t.y)).rgb;
    vec3 ne = sample_a(uv + vec2(t.x, -t.y)).rgb;
    vec3 sw = sample_a(uv + vec2(-t.x, t.y)).rgb;
    vec3 se = sample_a(uv + vec2(t.x, t.y)).rgb;
    float l_m = luma(m);
    float l_nw = luma(nw);
    float l_ne = luma(ne);
    float l_sw = luma(sw);
    float l_se = luma(se);
    float l_min = min(l_m, min(min(l_nw, l_ne), min(l_sw, l_se)));
    float l_max = max(l_m, max(max(l_nw, l_ne), max(l_sw, l_se)));

    vec2 dir = vec2(-((l_nw + l_ne) - (l_sw + l_se)), (l_nw + l_sw) - (l_ne + l_se));
    float reduce = max((l_nw + l_ne + l_sw + l_se) * 0.25 * 0.125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * t;

    vec3 a = 0.5 * (sample_a(uv + dir * (1.0 / 3.0 - 0.5)).rgb + sample_a(uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = 0.5 * a + 0.25 * (sample_a(uv - 0.5 * dir).rgb + sample_a(uv + 0.5 * dir).rgb);
    float l_b = luma(b);
    vec3 aa = (l_b < l_min || l_b > l_max) ? a : b;

    Params s = params_at(uv);
    vec3 c = mix(m, aa, clamp(s.image.x, 0.0, 1.0));
    vec3 mean = 0.25 * (sample_a(uv + vec2(t.x, 0.0)).rgb + sample_a(uv - vec2(t.x, 0.0)).rgb +
                        sample_a(uv + vec2(0.0, t.y)).rgb + sample_a(uv - vec2(0.0, t.y)).rgb);
    c += (m - mean) * clamp(s.image.y, 0.0, 1.0) * 0.8;
    out_color = vec4(clamp(c, 0.0, 1.0), 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_debug_depth
void main() {
    vec2 uv = pixel_uv();
    float depth = depth_at(uv);
    if (is_sky(depth)) {
        out_color = vec4(1.0, 0.0, 1.0, 1.0);
        return;
    }
    float v = view_depth(world_at(uv, depth)) / pass_info.a.w;
    out_color = vec4(v, v, v, 1.0);
}
#endif

#endif  // fragment entries
)GLSL";

}  // namespace

// The view points at static storage and stays valid for the whole run. Each entry has its own main
// behind an #ifdef, so a compile must define exactly one entry macro: two fragment macros would
// define main twice, and without the vertex macro the fragment half is used.
std::string_view post_program_text() {
    return kProgram;
}

// Counts of 0 and 1 both mean a plain depth texture, since a multisampled declaration cannot be
// bound to a single-sampled image. Returns a fresh string that the caller owns.
std::string post_source(std::uint32_t samples) {
    std::string text(kProgram);
    // This is a plain text search, so the searched name must not be used in the program for
    // anything but the depth texture. For 4 samples the text stays as written and depth_at reads
    // sample 0 alone, so depths on either side of an edge are not averaged.
    if (samples < 2)
        text = zuv_base::replace_all(std::move(text), kDepthMultisampled, kDepthSingle);
    return text;
}

// Use it only when the plan has no objects volumes, because params_at then returns the camera's
// settings without looking at the volume count in info.x. This also saves its depth fetch and
// world position.
std::string post_source_without_object_volumes(std::uint32_t samples) {
    // The define has to precede the #ifdef in params_at. It may stand before the #extension line,
    // as GLSL only bars non-preprocessor text there. The program has no #version line, which would
    // have to come before both.
    return "#define NO_OBJECT_VOLUMES 1\n" + post_source(samples);
}

}  // namespace zuv_post
