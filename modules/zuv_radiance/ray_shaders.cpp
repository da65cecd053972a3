#include "zuv_radiance/ray_shaders.hpp"

namespace zuv_radiance {

namespace {

// One reflection ray per pixel. Every ray starts at the same point just
// above the water plane's origin; the pixel only chooses the direction, by
// reflecting the camera ray through that pixel off the water normal.
constexpr std::string_view kRaygen = R"GLSL(#version 460
#extension GL_EXT_ray_tracing : require

struct Payload {
    vec4 radiance;
};

layout(set = 0, binding = 0) uniform accelerationStructureEXT scene;
layout(set = 0, binding = 1, std140) uniform Camera {
    vec4 camera_pos;
    vec4 water_origin;
    vec4 water_normal;
    vec4 viewport;
    mat4 inv_view_proj;
} camera;
layout(set = 0, binding = 2, rgba16f) uniform writeonly image2D radiance_output;

layout(location = 0) rayPayloadEXT Payload payload;

#ifdef ZUV_RAYGEN_main
void main() {
    uvec2 id = gl_LaunchIDEXT.xy;
    vec2 uv = (vec2(id) + 0.5) / camera.viewport.xy;
    vec2 ndc = uv * 2.0 - 1.0;
    vec4 near_h = camera.inv_view_proj * vec4(ndc, 0.0, 1.0);
    vec4 far_h = camera.inv_view_proj * vec4(ndc, 1.0, 1.0);
    vec3 near_point = near_h.xyz / near_h.w;
    vec3 far_point = far_h.xyz / far_h.w;
    vec3 incident = normalize(far_point - near_point);
    vec3 origin = camera.water_origin.xyz + camera.water_normal.xyz * 0.01;
    vec3 direction = reflect(incident, normalize(camera.water_normal.xyz));
    payload.radiance = vec4(0.0);
    traceRayEXT(scene, 0u, 0xFFu, 0u, 0u, 0u, origin, 0.001, direction, 1000.0, 0);
    imageStore(radiance_output, ivec2(id), payload.radiance);
}
#endif
)GLSL";

constexpr std::string_view kMiss = R"GLSL(#version 460
#extension GL_EXT_ray_tracing : require

struct Payload {
    vec4 radiance;
};

layout(set = 0, binding = 4, std140) uniform Environment {
    vec4 radiance;
} environment;

layout(location = 0) rayPayloadInEXT Payload payload;

#ifdef ZUV_MISS_main
void main() {
    payload.radiance = environment.radiance;
}
#endif
)GLSL";

// The hit primitive's material radiance, tinted by the first ray-casting
// light when there is one.
constexpr std::string_view kClosestHit = R"GLSL(#version 460
#extension GL_EXT_ray_tracing : require

struct Payload {
    vec4 radiance;
};

struct Material {
    vec4 radiance;
};

struct Light {
    vec4 position_range;
    vec4 direction_kind;
    vec4 color;
};

layout(set = 0, binding = 3, std430) readonly buffer Materials {
    Material materials[];
};
layout(set = 0, binding = 5, std430) readonly buffer Lights {
    Light lights[];
};

layout(location = 0) rayPayloadInEXT Payload payload;

#ifdef ZUV_CLOSEST_HIT_main
void main() {
    vec4 radiance = materials[gl_PrimitiveID].radiance;
    if (lights.length() > 0) {
        radiance *= lights[0].color;
    }
    payload.radiance = radiance;
}
#endif
)GLSL";

}  // namespace

std::string_view raygen_shader_text() {
    return kRaygen;
}
std::string_view miss_shader_text() {
    return kMiss;
}
std::string_view closest_hit_shader_text() {
    return kClosestHit;
}

}  // namespace zuv_radiance
