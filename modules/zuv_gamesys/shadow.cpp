#include "zuv_gamesys/shadow.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "zuv_gamesys/features.hpp"
#include "zuv_json/json.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_gamesys {

namespace {

bool feature_switched_off(const zuv_ecs::World& world, zuv_ecs::Entity entity,
                          std::string_view feature) {
    const auto disabled = world.get<DisabledFeatures>(entity);
    return disabled && disabled->contains(feature);
}

// Where an entity stands in hierarchy order, as a key that sorts like that
// order: its root's place among the roots (RootOrder, missing ones last, ties
// by entity), then the child position at each level down. An ancestor's key
// is a prefix of its descendants' keys and so sorts before them. None when
// the entity hangs under no root (its top has no Transform) or the tree is
// broken.
using OrderStep = std::array<std::uint64_t, 3>;

std::optional<std::vector<OrderStep>> hierarchy_key(const zuv_ecs::World& world,
                                                    zuv_ecs::Entity entity) {
    std::vector<OrderStep> steps;
    zuv_ecs::Entity at = entity;
    for (std::uint64_t guard = 0;; ++guard) {
        if (guard > world.entity_count()) return std::nullopt;  // a Parent cycle
        const auto parent = world.get<zuv_scene::Parent>(at);
        if (!parent) break;
        const std::vector<zuv_ecs::Entity> siblings = zuv_scene::children_of(world, parent->entity);
        const auto it = std::find(siblings.begin(), siblings.end(), at);
        if (it == siblings.end()) return std::nullopt;
        steps.push_back({0, static_cast<std::uint64_t>(it - siblings.begin()), 0});
        at = parent->entity;
    }
    if (!world.has<zuv_scene::Transform>(at)) return std::nullopt;
    std::uint64_t order = std::numeric_limits<std::uint32_t>::max();
    if (const auto root_order = world.get<zuv_scene::RootOrder>(at)) order = root_order->value;
    steps.push_back({order, at.index, at.generation});
    std::reverse(steps.begin(), steps.end());
    return steps;
}

}  // namespace

shadow::ShadowSettings active_shadow_settings(const zuv_ecs::World& world) {
    // Only the few entities holding settings are placed in hierarchy order,
    // rather than walking the whole tree every frame.
    std::optional<std::vector<OrderStep>> best_key;
    std::optional<zuv_ecs::Entity> best;
    for (zuv_ecs::Entity entity : world.query<shadow::ShadowSettings>()) {
        if (!zuv_scene::is_active(world, entity)) continue;
        if (feature_switched_off(world, entity, "shadowsettings")) continue;
        auto key = hierarchy_key(world, entity);
        if (!key) continue;
        if (!best_key || *key < *best_key) {
            best_key = std::move(key);
            best = entity;
        }
    }
    if (!best) return {};
    return *world.get<shadow::ShadowSettings>(*best);
}

shadow::ShadowCaster effective_shadow_caster(const zuv_ecs::World& world, zuv_ecs::Entity entity) {
    if (feature_switched_off(world, entity, "shadows")) return {};
    if (const auto caster = world.get<shadow::ShadowCaster>(entity)) return *caster;
    return {};
}

}  // namespace zuv_gamesys

namespace zuv_gamesys::shadow {

namespace {

const zuv_json::Record<ShadowCaster>& caster_record() {
    static const auto record = zuv_json::Record<ShadowCaster>("the `shadow_caster` component")
                                   .field("cast", &ShadowCaster::cast)
                                   .field("receive", &ShadowCaster::receive)
                                   .field("layers", &ShadowCaster::layers);
    return record;
}

const zuv_json::Record<ShadowSettings>& settings_record() {
    static const auto record = zuv_json::Record<ShadowSettings>("the `shadow_settings` component")
                                   .field("technique", &ShadowSettings::technique)
                                   .field("max_volume_lights", &ShadowSettings::max_volume_lights)
                                   .field("vertex_budget", &ShadowSettings::vertex_budget)
                                   .field("caster_budget", &ShadowSettings::caster_budget);
    return record;
}

}  // namespace

zuv_base::Result<void> read_json(zuv_json::Reader& in, ShadowCaster& out) {
    return caster_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const ShadowCaster& value) {
    caster_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, ShadowSettings& out) {
    return settings_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const ShadowSettings& value) {
    settings_record().write(out, value);
}

}  // namespace zuv_gamesys::shadow
