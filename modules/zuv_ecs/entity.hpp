#pragma once
// Entity handles: a slot index plus the generation the slot had when the
// handle was issued. A handle stays valid only while its slot keeps that
// generation, so stale handles kept by the editor or scripts simply stop
// matching anything once the entity is gone.

#include <compare>
#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace zuv_ecs {

struct Entity {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    // Index first, then generation: the order queries return.
    friend constexpr auto operator<=>(const Entity&, const Entity&) = default;
};

// "12v3" for index 12, generation 3; used wherever a message names an entity.
inline std::string to_string(Entity e) {
    return fmt::format("{}v{}", e.index, e.generation);
}

}  // namespace zuv_ecs

template <>
struct fmt::formatter<zuv_ecs::Entity> : fmt::formatter<std::string_view> {
    auto format(zuv_ecs::Entity e, fmt::format_context& ctx) const {
        return fmt::format_to(ctx.out(), "{}v{}", e.index, e.generation);
    }
};
