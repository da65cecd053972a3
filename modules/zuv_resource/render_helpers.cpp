/*
 * Builds plain lists for the renderer: light records for the water shader, a flat index list, and
 * a table leading from resolved locations back to project paths. The upload variant wraps the
 * light builder so that its list is never empty.
 */
#include "zuv_resource/render_helpers.hpp"

namespace zuv_resource {

std::vector<WaterRayLight> build_water_ray_lights(std::span<const WaterLightSource> lights) {
    std::vector<WaterRayLight> out;
    for (const auto& light : lights) {
        // The negated comparison also skips a light whose largest component is NaN, which `<=
        // 0.0f` would let through.
        if (!light.enabled || !(largest_component(light.color) > 0.0f)) continue;
        out.push_back(WaterRayLight{
            {light.position.x, light.position.y, light.position.z, light.range},
            {light.direction.x, light.direction.y, light.direction.z,
             static_cast<float>(light.kind)},
            {light.color.x, light.color.y, light.color.z, 1.0f},
        });
    }
    return out;
}

std::vector<WaterRayLight> water_ray_lights_for_upload(std::span<const WaterLightSource> lights) {
    auto out = build_water_ray_lights(lights);
    if (out.empty()) out.push_back(WaterRayLight{});
    return out;
}

// Keeps triangle and corner order: {0, 1, 2} and {2, 1, 3} become 0, 1, 2, 2, 1, 3.
std::vector<std::uint32_t> collect_index_chain(
    std::span<const std::array<std::uint32_t, 3>> triangles) {
    std::vector<std::uint32_t> out;
    out.reserve(triangles.size() * 3);
    for (const auto& t : triangles) out.insert(out.end(), t.begin(), t.end());
    return out;
}

void fill_path_table(std::span<const std::string> paths, const ProjectResources& resources,
                     std::map<std::filesystem::path, std::string>& table) {
    for (const auto& path : paths) {
        auto resolved = resources.resolve_path(path);
        if (!resolved) continue;
        table.insert_or_assign(*resolved, path);
    }
}

}  // namespace zuv_resource
