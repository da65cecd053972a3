#include "zuv_scene/hierarchy.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "zuv_base/fatal.hpp"

namespace zuv_scene {

namespace {

std::optional<Entity> parent_of(const World& world, Entity entity) {
    if (zuv_ecs::ReadGuard<Parent> p = world.get<Parent>(entity)) return p->entity;
    return std::nullopt;
}

}  // namespace

Entity spawn_named(World& world, std::string_view name, const Transform& transform) {
    Entity e = world.spawn();
    world.insert(e, Name{std::string(name)});
    world.insert(e, transform);
    world.insert(e, GlobalTransform{transform.to_matrix()});
    return e;
}

std::optional<Entity> find_by_name(const World& world, std::string_view name) {
    zuv_ecs::ReadGuard<zuv_ecs::SparseSet<Name>> names = world.storage<Name>();
    if (!names) return std::nullopt;
    for (auto [entity, value] : *names) {
        if (value.value == name) return entity;
    }
    return std::nullopt;
}

void detach_from_parent(World& world, Entity entity) {
    std::optional<Parent> parent = world.remove<Parent>(entity);
    if (!parent) return;
    bool now_empty = false;
    {
        zuv_ecs::WriteGuard<Children> children = world.get_mut<Children>(parent->entity);
        if (!children) return;
        std::erase(children->entities, entity);
        now_empty = children->entities.empty();
    }
    if (now_empty) world.remove<Children>(parent->entity);
}

bool set_parent(World& world, Entity child, Entity parent, std::uint64_t position) {
    if (child == parent) return false;
    // Upward walk from the new parent. A chain of distinct live entities is
    // at most entity_count() long, so a longer walk can only be a Parent
    // cycle made by direct edits; the move is refused rather than looping.
    std::uint64_t steps = 0;
    for (std::optional<Entity> at = parent; at; at = parent_of(world, *at)) {
        if (*at == child) return false;
        if (++steps > world.entity_count() + 1) return false;
    }
    // Both ends are tested before anything changes, so a dead handle stops
    // the move without leaving a half-made link.
    if (!world.is_alive(child)) {
        zuv_base::fatal("insert {} on dead entity {}", zuv_base::type_name<Parent>(), child);
    }
    if (!world.is_alive(parent)) {
        zuv_base::fatal("insert {} on dead entity {}", zuv_base::type_name<Children>(), parent);
    }
    detach_from_parent(world, child);
    world.insert(child, Parent{parent});
    if (!world.has<Children>(parent)) world.insert(parent, Children{});
    zuv_ecs::WriteGuard<Children> children = world.get_mut<Children>(parent);
    std::vector<Entity>& list = children->entities;
    const std::uint64_t at = std::min<std::uint64_t>(position, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), child);
    return true;
}

void despawn_recursive(World& world, Entity entity) {
    if (!world.is_alive(entity)) return;
    detach_from_parent(world, entity);
    for (Entity e : collect_subtree(world, entity)) world.despawn(e);
}

std::vector<Entity> collect_subtree(const World& world, Entity entity) {
    std::vector<Entity> result;
    std::vector<Entity> stack;
    collect_subtree(world, entity, result, stack);
    return result;
}

void collect_subtree(const World& world, Entity entity, std::vector<Entity>& out,
                     std::vector<Entity>& stack) {
    out.clear();
    stack.assign(1, entity);
    const auto children = world.storage<Children>();
    while (!stack.empty()) {
        Entity e = stack.back();
        stack.pop_back();
        out.push_back(e);
        const Children* below = children ? children->get(e) : nullptr;
        if (!below) continue;
        stack.insert(stack.end(), below->entities.rbegin(), below->entities.rend());
    }
}

std::vector<Entity> roots(const World& world) {
    std::vector<Entity> out;
    std::vector<std::pair<std::uint32_t, Entity>> keyed;
    roots(world, out, keyed);
    return out;
}

void roots(const World& world, std::vector<Entity>& out,
           std::vector<std::pair<std::uint32_t, Entity>>& keyed) {
    out.clear();
    keyed.clear();
    // Borrowed once for the pass, not found again for every entity.
    const auto transforms = world.storage<Transform>();
    if (!transforms) return;
    const auto parents = world.storage<Parent>();
    const auto orders = world.storage<RootOrder>();
    keyed.reserve(transforms->size());
    for (Entity e : transforms->entities()) {
        if (parents && parents->contains(e)) continue;
        std::uint32_t order = std::numeric_limits<std::uint32_t>::max();
        if (const RootOrder* r = orders ? orders->get(e) : nullptr) order = r->value;
        keyed.emplace_back(order, e);
    }
    // By order, ties by handle (as a query lists them). Usually already so
    // (no root has a RootOrder, or they were set in creation order), and
    // this runs every frame over every root; the keys are unique, so the
    // sort needs no room of its own.
    if (!std::is_sorted(keyed.begin(), keyed.end())) std::sort(keyed.begin(), keyed.end());
    out.reserve(keyed.size());
    for (const auto& [order, e] : keyed) out.push_back(e);
}

std::vector<Entity> children_of(const World& world, Entity entity) {
    if (zuv_ecs::ReadGuard<Children> children = world.get<Children>(entity))
        return children->entities;
    return {};
}

bool is_active(const World& world, Entity entity) {
    return ActiveCheck(world)(entity);
}

bool ActiveCheck::operator()(Entity entity) const {
    if (!inactive_) return true;
    // Bounded like set_parent's walk, so a Parent cycle cannot hang it.
    std::uint64_t steps = 0;
    for (std::optional<Entity> at = entity; at;) {
        if (inactive_->contains(*at)) return false;
        if (++steps > world_.entity_count() + 1) break;
        const Parent* parent = parents_ ? parents_->get(*at) : nullptr;
        at = parent ? std::optional(parent->entity) : std::nullopt;
    }
    return true;
}

}  // namespace zuv_scene
