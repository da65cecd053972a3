#pragma once
// Small list-building routines of the renderer's frame preparation, view
// recording and shadow code. None keeps state, and none fails except where a
// broken invariant is named. The light, material and retired-resource
// records belong to the renderer; the templates below read only the fields
// they name.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zuv_base/fatal.hpp"
#include "zuv_base/math.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_resource {

using zuv_ecs::Entity;

// The light collection's code of the shadow-volume technique.
inline constexpr std::uint32_t kVolumeShadowTechnique = 3;
inline constexpr std::uint32_t kDirectionalLight = 0;

// Red against green, the greater against blue.
inline float largest_component(const zuv_base::Vec3& color) {
    float m = color.x > color.y ? color.x : color.y;
    return m > color.z ? m : color.z;
}

// A light record L has: entity, position, direction, color (Vec3, already
// times intensity), range, technique (u32), shadow (its parameters), kind.
template <typename L>
bool casts_volume_shadow(const L& light) {
    return light.technique == kVolumeShadowTechnique && largest_component(light.color) > 0.0f;
}

template <typename L>
std::vector<const L*> collect_volume_lights(std::span<const L> lights) {
    std::vector<const L*> out;
    for (const L& light : lights) {
        if (casts_volume_shadow(light)) out.push_back(&light);
    }
    return out;
}

template <typename Shadow>
struct VolumeLightRecord {
    Entity entity;
    float strength = 0.0f;
    zuv_base::Vec3 position;
    zuv_base::Vec3 direction;
    float range = 0.0f;
    Shadow shadow{};
    std::uint32_t kind = 0;
    bool matches = false;  // the directional light the caller asked about
};

// `first_index` is the frame light-list index of the run's first light;
// every light of the run counts, qualifying or not.
template <typename L>
auto build_volume_light_records(std::span<const L> lights, std::size_t first_index,
                                std::optional<std::size_t> match_index) {
    using Shadow = std::remove_cvref_t<decltype(lights[0].shadow)>;
    std::vector<VolumeLightRecord<Shadow>> out;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const L& light = lights[i];
        if (!casts_volume_shadow(light)) continue;
        VolumeLightRecord<Shadow> record;
        record.entity = light.entity;
        record.strength = largest_component(light.color);
        record.position = light.position;
        record.direction = light.direction;
        record.range = light.range;
        record.shadow = light.shadow;
        record.kind = light.kind;
        record.matches =
            match_index && *match_index == first_index + i && light.kind == kDirectionalLight;
        out.push_back(record);
    }
    return out;
}

// The renderer's compact light entry for ray-traced water.
struct WaterLightSource {
    Entity entity;
    zuv_base::Vec3 position;
    zuv_base::Vec3 direction;
    zuv_base::Vec3 color;
    float range = 0.0f;
    std::uint32_t kind = 0;
    bool enabled = false;
};

// The water shader's light record: three vec4<f32>.
struct WaterRayLight {
    zuv_base::Vec4 position_range;
    zuv_base::Vec4 direction_kind;
    zuv_base::Vec4 color;
    bool operator==(const WaterRayLight&) const = default;
};
static_assert(sizeof(WaterRayLight) == 48);

// Enabled lights with some colour; empty when none qualify (the upload then
// holds one all-zero record, see water_ray_lights_for_upload).
std::vector<WaterRayLight> build_water_ray_lights(std::span<const WaterLightSource> lights);
std::vector<WaterRayLight> water_ray_lights_for_upload(std::span<const WaterLightSource> lights);

// Resizes to exactly n entries, cutting off or filling with copies of `value`.
template <typename T>
void resize_filled(std::vector<T>& list, std::size_t n, const T& value) {
    list.resize(n, value);
}

inline constexpr std::size_t kWaterMaterialCount = 4096;

// Each material record's four-float `color`, as the water shader's radiance.
template <typename M>
std::vector<zuv_base::Vec4> collect_material_radiance(std::span<const M> materials) {
    std::vector<zuv_base::Vec4> out;
    out.reserve(materials.size());
    for (const M& material : materials) out.push_back(material.color);
    return out;
}

// The uploaded table: exactly 4096 entries, filled with the first (or with
// (1, 1, 1, 1) when there is no material at all).
template <typename M>
std::vector<zuv_base::Vec4> water_material_table(std::span<const M> materials) {
    auto table = collect_material_radiance(materials);
    zuv_base::Vec4 fill = table.empty() ? zuv_base::Vec4{1, 1, 1, 1} : table.front();
    resize_filled(table, kWaterMaterialCount, fill);
    return table;
}

std::vector<std::uint32_t> collect_index_chain(
    std::span<const std::array<std::uint32_t, 3>> triangles);

// Enters each path that resolves under its resolved location; failures are
// dropped and a later path with the same location wins.
void fill_path_table(std::span<const std::string> paths, const ProjectResources& resources,
                     std::map<std::filesystem::path, std::string>& table);

// Copies of the non-empty `mesh_asset` texts of a run of Model components.
template <typename Models>
std::vector<std::string> collect_texts(const Models& models) {
    std::vector<std::string> out;
    for (const auto& model : models) {
        if (!model.mesh_asset.empty()) out.push_back(model.mesh_asset);
    }
    return out;
}

// Every text of `first` when `all` is set, else those `second` lacks.
template <typename A, typename B>
std::vector<std::string> missing_texts(const A& first, const B& second, bool all) {
    std::vector<std::string> out;
    for (const auto& text : first) {
        if (all || !second.contains(text)) out.push_back(std::string(text));
    }
    return out;
}

// (entity, content hash) per terrain of a run of (Entity, Terrain) pairs.
template <typename Run>
std::vector<std::pair<Entity, std::uint64_t>> terrain_fingerprints(const Run& terrains) {
    std::vector<std::pair<Entity, std::uint64_t>> out;
    for (const auto& [entity, terrain] : terrains) out.emplace_back(entity, terrain.content_hash());
    return out;
}

// Cache keys the other table lacks or holds with another stamp.
template <typename Cache, typename Other, typename CacheStamp, typename OtherStamp>
std::vector<Entity> stale_by_stamp(const Cache& cache, const Other& other, CacheStamp cache_stamp,
                                   OtherStamp other_stamp) {
    std::vector<Entity> out;
    for (const auto& [key, entry] : cache) {
        auto found = other.find(key);
        if (found == other.end() ||
            std::uint64_t(other_stamp(found->second)) != std::uint64_t(cache_stamp(entry))) {
            out.push_back(key);
        }
    }
    return out;
}

// Cache keys without a pair of the same entity and stamp.
template <typename Cache, typename CacheStamp>
std::vector<Entity> stale_by_pairs(const Cache& cache,
                                   std::span<const std::pair<Entity, std::uint64_t>> pairs,
                                   CacheStamp cache_stamp) {
    std::vector<Entity> out;
    for (const auto& [key, entry] : cache) {
        std::uint64_t stamp = cache_stamp(entry);
        bool current = std::any_of(pairs.begin(), pairs.end(), [&](const auto& pair) {
            return pair.first == key && pair.second == stamp;
        });
        if (!current) out.push_back(key);
    }
    return out;
}

// Cache keys the other table lacks.
template <typename Cache, typename Other>
std::vector<Entity> stale_missing(const Cache& cache, const Other& other) {
    std::vector<Entity> out;
    for (const auto& [key, entry] : cache) {
        if (other.find(key) == other.end()) out.push_back(key);
    }
    return out;
}

// A GPU record may be released four frames after it was retired, when no
// frame in flight can still use it. R has a `frame` (u64) field.
inline constexpr std::uint64_t kRetireFrames = 4;

template <typename R>
std::pair<std::vector<R>, std::vector<R>> split_retired(std::vector<R> retired,
                                                        std::uint64_t current) {
    std::pair<std::vector<R>, std::vector<R>> out;
    for (R& record : retired) {
        bool ready = current >= record.frame && current - record.frame >= kRetireFrames;
        (ready ? out.first : out.second).push_back(std::move(record));
    }
    return out;
}

template <typename T>
void remove_at(std::vector<T>& list, std::size_t index) {
    if (index >= list.size())
        zuv_base::fatal("removal index {} beyond a list of {}", index, list.size());
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

template <typename R>
void append_texts(std::vector<std::string>& list, std::span<const R> records,
                  std::string R::*field) {
    list.reserve(list.size() + records.size());
    for (const R& record : records) list.push_back(record.*field);
}

// n empty resource slots, one per index of start..end.
template <typename T>
std::vector<std::optional<T>> empty_slots(std::size_t start, std::size_t end) {
    return std::vector<std::optional<T>>(end > start ? end - start : 0);
}

}  // namespace zuv_resource
