#pragma once
// Ray-traced water lighting: on a GPU with ray-tracing pipelines the
// renderer traces one reflection ray per pixel from the water surface into
// a scene of acceleration structures and stores the radiance in "water ray
// radiance", which the water shading reads.
//
// This header holds the frame's water ray description and its collector;
// ray_scene.hpp holds the pipeline, the binding table and the structures.

#include <cstdint>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/world.hpp"

namespace zuv_radiance {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_ecs::Entity;

// Source kinds of a material.
inline constexpr std::uint8_t kSourceTerrain = 0;
inline constexpr std::uint8_t kSourceImportedModel = 2;
inline constexpr std::uint8_t kSourceBuiltinModel = 3;

struct WaterRayMaterial {
    Mat4 transform{};
    Vec4 radiance{};
    Entity entity;
    std::uint8_t source = kSourceTerrain;
};

struct WaterRayLight {
    Entity entity;
    Vec3 position{};
    Vec3 direction{};
    Vec3 color{};  // colour x max(intensity, 0)
    float range = 0.1f;
    std::uint8_t kind = 0;
    bool casts_rays = false;
};

struct WaterRay {
    Vec4 environment{};  // radiance of rays that hit nothing
    std::vector<WaterRayMaterial> materials;
    std::vector<WaterRayLight> lights;
};

// The frame's water ray description, every list in storage order.
WaterRay collect_water_ray(const zuv_ecs::World& world, Vec4 environment);

// Determinant of the whole 4 x 4 matrix.
float determinant(const Mat4& m);

// A world matrix that geometry can be placed with: all 16 elements finite
// and |determinant| above 1e-10.
bool usable_transform(const Mat4& m);

// Whether the light lights anything in the ray shaders: it casts rays and
// one colour component is above 0.
bool lights_rays(const WaterRayLight& light);

}  // namespace zuv_radiance
