#pragma once
// How an inspector section edits a component: its rows change a copy, and
// the copy goes back into the world only when one of its fields differs
// from the stored value. The undo history compares the world once per
// frame, so a section that writes an unchanged copy would still cost that
// comparison, and a write on every frame would keep a drag from ever ending
// its undo step; writing only real changes keeps both cheap and exact.
//
// Fields compare exactly: floats by their bits (a stored not-a-number is
// the same as itself, so it is not written again on every frame), texts by
// length and bytes. Main thread only.

#include <bit>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "zuv_base/fatal.hpp"
#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"

namespace zuv_editor {

inline bool same_field(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
inline bool same_field(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
template <typename T>
requires(std::integral<T> || std::is_enum_v<T>) bool same_field(T a, T b) {
    return a == b;
}
inline bool same_field(const std::string& a, const std::string& b) {
    return a == b;
}
inline bool same_field(const zuv_base::Vec2& a, const zuv_base::Vec2& b) {
    return same_field(a.x, b.x) && same_field(a.y, b.y);
}
inline bool same_field(const zuv_base::Vec3& a, const zuv_base::Vec3& b) {
    return same_field(a.x, b.x) && same_field(a.y, b.y) && same_field(a.z, b.z);
}
inline bool same_field(const zuv_base::Vec4& a, const zuv_base::Vec4& b) {
    return same_field(a.x, b.x) && same_field(a.y, b.y) && same_field(a.z, b.z) &&
           same_field(a.w, b.w);
}
inline bool same_field(const zuv_base::Quat& a, const zuv_base::Quat& b) {
    return same_field(a.x, b.x) && same_field(a.y, b.y) && same_field(a.z, b.z) &&
           same_field(a.w, b.w);
}
template <typename T>
bool same_field(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_field(a[i], b[i])) return false;
    }
    return true;
}

// A component's fields compared in a section's order: true when all match.
template <typename T>
using SameFields = bool (*)(const T& stored, const T& copy);

// Writes `copy` as the entity's T when the entity is alive and the stored
// value is absent or differs by `same`: through World::get_mut when one is
// stored, else inserted. True when it wrote.
template <zuv_ecs::Component T>
bool write_if_changed(zuv_ecs::World& world, zuv_ecs::Entity entity, const T& copy,
                      SameFields<T> same) {
    if (!world.is_alive(entity)) return false;
    {
        // Released before the write takes the storage.
        const zuv_ecs::ReadGuard<T> stored = world.get<T>(entity);
        if (stored && same(*stored, copy)) return false;
    }
    if (zuv_ecs::WriteGuard<T> stored = world.get_mut<T>(entity)) {
        *stored = copy;
        return true;
    }
    world.insert(entity, copy);
    return true;
}

// The section's whole edit: copies the entity's T, lets `edit` change the
// copy while no storage is borrowed, and writes it back by
// write_if_changed. The section is drawn only for an entity carrying a T,
// so a missing one is a broken invariant. True when it wrote.
template <zuv_ecs::Component T, typename Edit>
bool edit_working_copy(zuv_ecs::World& world, zuv_ecs::Entity entity, SameFields<T> same,
                       Edit&& edit) {
    std::optional<T> copy = world.get_cloned<T>(entity);
    if (!copy) {
        zuv_base::fatal("zuv_editor::edit_working_copy: the entity has no {}",
                        zuv_base::type_name<T>());
    }
    edit(*copy);
    return write_if_changed(world, entity, *copy, same);
}

}  // namespace zuv_editor
