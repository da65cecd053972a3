#include "zuv_resource/render_helpers.hpp"

namespace zuv_resource {

std::vector<WaterRayLight> build_water_ray_lights(std::span<const WaterLightSource> lights) {
    std::vector<WaterRayLight> out;
    for (const auto& light : lights) {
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

std::vector<VkWriteDescriptorSet> build_descriptor_writes(
    VkDescriptorSet set, const std::array<VkDescriptorImageInfo, 3>& images, std::uint32_t start,
    std::uint32_t end) {
    if (end > images.size() && end > start) {
        zuv_base::fatal("descriptor binding range {}..{} passes the {} scene images", start, end,
                        images.size());
    }
    std::vector<VkWriteDescriptorSet> out;
    for (std::uint32_t b = start; b < end; ++b) {
        VkWriteDescriptorSet write{};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.pNext = nullptr;
        write.dstSet = set;
        write.dstBinding = b;
        write.dstArrayElement = 0;
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        write.pImageInfo = &images[b];
        write.pBufferInfo = nullptr;
        write.pTexelBufferView = nullptr;
        out.push_back(write);
    }
    return out;
}

std::vector<VkVertexInputAttributeDescription> range_to_triples(std::uint32_t start,
                                                                std::uint32_t end) {
    std::vector<VkVertexInputAttributeDescription> out;
    for (std::uint32_t i = start; i < end; ++i) {
        out.push_back(VkVertexInputAttributeDescription{i + 3, kInstanceBinding,
                                                        VK_FORMAT_R32G32B32A32_SFLOAT, 16 * i});
    }
    return out;
}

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
