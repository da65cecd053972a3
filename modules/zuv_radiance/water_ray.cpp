#include "zuv_radiance/water_ray.hpp"

namespace zuv_radiance {

WaterRay collect_water_ray(const zuv_ecs::World&, Vec4 environment) {
    WaterRay ray;
    ray.environment = environment;
    return ray;
}

}  // namespace zuv_radiance
