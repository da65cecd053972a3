#pragma once
// Names and the parent/child tree of entities.
//
// Two orders are fixed here and relied on by the editor's object list and
// the scene writer:
// - roots: by RootOrder ascending (entities without one last), ties by
//   entity index;
// - a subtree: pre-order, each entity before its children, children in
//   their Children order.
//
// Invariants kept by these operations (direct component edits can break
// them): an entity has a Parent exactly when it stands once in that
// parent's Children; a Children component is never left empty; the tree has
// no cycles (set_parent refuses a move that would make one).
//
// Every operation borrows storages only for the moment it needs them, so
// the caller must not hold an exclusive guard of one of these storages
// across a call. Walks use explicit stacks. The lists returned are
// snapshots: the caller may change the tree while walking them. Handles in
// a Children list are returned as they are, even when no longer alive
// (World::despawn alone does not tidy the tree; despawn_recursive does).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_scene {

// Not required to be unique; compared byte for byte.
struct Name {
    std::string value;
    bool operator==(const Name&) const = default;
};
ZUV_TYPE_NAME(Name, "zuv_scene::Name")

struct Parent {
    Entity entity;
    bool operator==(const Parent&) const = default;
};
ZUV_TYPE_NAME(Parent, "zuv_scene::Parent")

// The children in sibling order.
struct Children {
    std::vector<Entity> entities;
    bool operator==(const Children&) const = default;
};
ZUV_TYPE_NAME(Children, "zuv_scene::Children")

// Marker: the entity and its whole subtree count as switched off.
struct Inactive {
    bool operator==(const Inactive&) const = default;
};
ZUV_TYPE_NAME(Inactive, "zuv_scene::Inactive")

// Position of a root among the roots; lower first. No effect on a child.
struct RootOrder {
    std::uint32_t value = 0;
    bool operator==(const RootOrder&) const = default;
};
ZUV_TYPE_NAME(RootOrder, "zuv_scene::RootOrder")

// `position` value for set_parent meaning "after the last child".
inline constexpr std::uint64_t kAtEnd = ~std::uint64_t{0};

// A new root entity with Name, Transform and the matching GlobalTransform.
Entity spawn_named(World& world, std::string_view name, const Transform& transform);

// The first entity, in the Name storage's dense order, with exactly this name.
std::optional<Entity> find_by_name(const World& world, std::string_view name);

// Removes the entity's Parent and every occurrence of it in that parent's
// Children (dropping the parent's Children when it becomes empty).
void detach_from_parent(World& world, Entity entity);

// Moves `child` under `parent` at index min(position, number of children),
// counted without the child itself. False, with nothing changed, when child
// and parent are the same or `parent` lies inside the child's subtree.
// Both must be alive ("insert {} on dead entity {}" otherwise).
bool set_parent(World& world, Entity child, Entity parent, std::uint64_t position = kAtEnd);

// Despawns the entity and all its descendants; nothing for a dead handle.
void despawn_recursive(World& world, Entity entity);

// The entity followed by its descendants in pre-order; the entity comes
// first even when it is not alive.
std::vector<Entity> collect_subtree(const World& world, Entity entity);
// The same into `out` (cleared first), with `stack` as working room: a
// caller walking subtrees every frame keeps both and allocates nothing.
void collect_subtree(const World& world, Entity entity, std::vector<Entity>& out,
                     std::vector<Entity>& stack);

// Entities with a Transform and no Parent, in root order.
std::vector<Entity> roots(const World& world);
// The same list into `out`, with `keyed` as room for the sort: a caller
// asking every frame keeps both and allocates nothing once they are big
// enough.
void roots(const World& world, std::vector<Entity>& out,
           std::vector<std::pair<std::uint32_t, Entity>>& keyed);

// A copy of the entity's Children list; empty when it has none.
std::vector<Entity> children_of(const World& world, Entity entity);

// False when the entity or any ancestor has Inactive.
bool is_active(const World& world, Entity entity);

// is_active for many entities in a row: the storages it reads are borrowed
// once, for as long as the check is kept.
class ActiveCheck {
  public:
    explicit ActiveCheck(const World& world)
        : world_(world), inactive_(world.storage<Inactive>()), parents_(world.storage<Parent>()) {}
    bool operator()(Entity entity) const;

  private:
    const World& world_;
    zuv_ecs::ReadGuard<zuv_ecs::SparseSet<Inactive>> inactive_;
    zuv_ecs::ReadGuard<zuv_ecs::SparseSet<Parent>> parents_;
};

}  // namespace zuv_scene
