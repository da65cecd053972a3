#pragma once
// The entity-component world: entity handles, one component storage per
// component type and one value per resource type.
//
// Single-threaded by design: nothing here is locked or atomic. The borrow
// counters catch re-entrant misuse on the owning thread (see borrow.hpp).
//
// Component and resource types must declare a type-name text with
// ZUV_TYPE_NAME beside the type; a type without one does not compile here.
//
// What may change while something is held or walked:
// - While a guard of a storage is held (get, get_mut, storage, storage_mut),
//   values of that storage may be read (shared guard) or changed in place
//   (exclusive guard). Inserting or removing values of that same type stops
//   with "already borrowed": it could move the values the guard points at.
//   Other component types may be inserted and removed freely.
// - World::despawn while any guard of any storage is held stops with
//   "already borrowed", before anything is removed.
// - Replacing or removing a resource while a guard of it is held stops with
//   "already borrowed"; other resources are unaffected.
// - Lists returned by entities() and query() are snapshots: the world may
//   change in any way while a caller walks them, and callers look each
//   entity's components up again (the handles may have died meanwhile).
//
// Fatal stops (zuv_base::Fatal): "already borrowed", "already mutably
// borrowed", "insert {} on dead entity {}", "missing resource {}",
// "storage type", "resource type". Everything else reports absence as an
// empty guard, std::nullopt or false.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zuv_base/fatal.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/borrow.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/resource.hpp"
#include "zuv_ecs/sparse_set.hpp"
#include "zuv_ecs/storage.hpp"
#include "zuv_ecs/type_table.hpp"

namespace zuv_ecs {

class World {
  public:
    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    World(World&&) noexcept = default;
    World& operator=(World&&) noexcept = default;
    ~World() = default;

    // ---- Entities -------------------------------------------------------

    // A live entity without components; reuses the most recently freed slot.
    Entity spawn();
    // Deletes a live entity and all its components; false for a dead, stale
    // or never-issued handle.
    bool despawn(Entity e);
    bool is_alive(Entity e) const;
    // All live entities, ascending by index (a new list).
    std::vector<Entity> entities() const;
    void despawn_all();
    std::uint64_t entity_count() const { return live_count_; }

    // ---- Components -----------------------------------------------------

    // The storage object of T; null when no value of T was ever inserted.
    template <Component T>
    StorageCell<T>* storage_cell() {
        return find_storage<T>();
    }
    template <Component T>
    const StorageCell<T>* storage_cell() const {
        return find_storage<T>();
    }

    // Stores a value for a live entity; returns the previous value.
    template <Component T>
    std::optional<T> insert(Entity e, T value) {
        if (!is_alive(e))
            zuv_base::fatal("insert {} on dead entity {}", zuv_base::type_name<T>(), e);
        StorageCell<T>* cell = find_storage<T>();
        if (!cell) {
            auto made = std::make_unique<StorageCell<T>>();
            cell = made.get();
            storages_.emplace(zuv_base::type_id<T>(), std::move(made));
        }
        cell->counter.check_exclusive();
        return cell->set.insert(e, std::move(value));
    }

    // Takes the entity's value out; none when T has no storage or no value.
    template <Component T>
    std::optional<T> remove(Entity e) {
        StorageCell<T>* cell = find_storage<T>();
        if (!cell) return std::nullopt;
        cell->counter.check_exclusive();
        return cell->set.remove(e);
    }

    template <Component T>
    bool has(Entity e) const {
        const StorageCell<T>* cell = find_storage<T>();
        if (!cell) return false;
        cell->counter.check_shared();
        return cell->set.contains(e);
    }

    // Shared borrow of the entity's value; an empty guard when it has none.
    template <Component T>
    ReadGuard<T> get(Entity e) const {
        const StorageCell<T>* cell = find_storage<T>();
        if (!cell) return {};
        cell->counter.acquire_shared();
        const T* value = cell->set.get(e);
        if (!value) {
            cell->counter.release_shared();
            return {};
        }
        return ReadGuard<T>(value, &cell->counter);
    }

    // Exclusive borrow of the entity's value; an empty guard when it has none.
    template <Component T>
    WriteGuard<T> get_mut(Entity e) {
        StorageCell<T>* cell = find_storage<T>();
        if (!cell) return {};
        cell->counter.acquire_exclusive();
        T* value = cell->set.get_mut(e);
        if (!value) {
            cell->counter.release_exclusive();
            return {};
        }
        return WriteGuard<T>(value, &cell->counter);
    }

    template <Component T>
    std::optional<T> get_cloned(Entity e) const {
        ReadGuard<T> guard = get<T>(e);
        if (!guard) return std::nullopt;
        return std::optional<T>(*guard);
    }

    // The whole set under a shared borrow; empty guard when T never had a
    // storage, an empty set when it has no values now.
    template <Component T>
    ReadGuard<SparseSet<T>> storage() const {
        const StorageCell<T>* cell = find_storage<T>();
        if (!cell) return {};
        cell->counter.acquire_shared();
        return ReadGuard<SparseSet<T>>(&cell->set, &cell->counter);
    }

    template <Component T>
    WriteGuard<SparseSet<T>> storage_mut() {
        StorageCell<T>* cell = find_storage<T>();
        if (!cell) return {};
        cell->counter.acquire_exclusive();
        return WriteGuard<SparseSet<T>>(&cell->set, &cell->counter);
    }

    // Live entities having every one of T1..Tn (n = 1 to 3), ascending by
    // index then generation. Candidates come from the smallest storage.
    template <Component... Ts>
    std::vector<Entity> query() const {
        static_assert(sizeof...(Ts) >= 1 && sizeof...(Ts) <= 3, "query takes one to three types");
        const ComponentStorage* cells[] = {find_storage<Ts>()...};
        const ComponentStorage* chosen = nullptr;
        for (const ComponentStorage* cell : cells) {
            if (!cell) return {};
            if (!chosen || cell->len() < chosen->len()) chosen = cell;
        }
        std::vector<Entity> result = chosen->entities();
        std::erase_if(result, [&cells](Entity e) {
            for (const ComponentStorage* cell : cells) {
                if (!cell->contains(e.index, e.generation)) return true;
            }
            return false;
        });
        std::sort(result.begin(), result.end());
        return result;
    }

    // ---- Resources ------------------------------------------------------

    // Inserts or replaces T's value (a fresh cell, counter 0).
    template <Component T>
    void insert_resource(T value) {
        auto made = std::make_unique<ResourceCell<T>>(std::move(value));
        auto it = resources_.find(zuv_base::type_id<T>());
        if (it == resources_.end()) {
            resources_.emplace(zuv_base::type_id<T>(), std::move(made));
            return;
        }
        it->second->borrow().check_exclusive();
        std::unique_ptr<ResourceCellBase> previous = std::exchange(it->second, std::move(made));
        // `previous` and its value are destroyed after the new cell is in place.
    }

    template <Component T>
    ResourceCell<T>* resource_cell() {
        return find_resource<T>();
    }
    template <Component T>
    const ResourceCell<T>* resource_cell() const {
        return find_resource<T>();
    }

    // Optional forms, for resources of modules that may not be installed.
    template <Component T>
    ReadGuard<T> get_resource() const {
        const ResourceCell<T>* cell = find_resource<T>();
        if (!cell) return {};
        cell->counter.acquire_shared();
        return ReadGuard<T>(&cell->value, &cell->counter);
    }
    template <Component T>
    WriteGuard<T> get_resource_mut() {
        ResourceCell<T>* cell = find_resource<T>();
        if (!cell) return {};
        cell->counter.acquire_exclusive();
        return WriteGuard<T>(&cell->value, &cell->counter);
    }

    // For resources the caller's module guarantees: fatal "missing resource
    // {}" when absent.
    template <Component T>
    ReadGuard<T> resource() const {
        const ResourceCell<T>* cell = find_resource<T>();
        if (!cell) zuv_base::fatal("missing resource {}", zuv_base::type_name<T>());
        cell->counter.acquire_shared();
        return ReadGuard<T>(&cell->value, &cell->counter);
    }
    template <Component T>
    WriteGuard<T> resource_mut() {
        ResourceCell<T>* cell = find_resource<T>();
        if (!cell) zuv_base::fatal("missing resource {}", zuv_base::type_name<T>());
        cell->counter.acquire_exclusive();
        return WriteGuard<T>(&cell->value, &cell->counter);
    }

    // Takes T's value out of the world; the type is absent afterwards.
    template <Component T>
    std::optional<T> remove_resource() {
        auto it = resources_.find(zuv_base::type_id<T>());
        if (it == resources_.end()) return std::nullopt;
        if (it->second->type_id() != zuv_base::type_id<ResourceCell<T>>())
            zuv_base::fatal("resource type");
        it->second->borrow().check_exclusive();
        std::unique_ptr<ResourceCellBase> cell = std::move(it->second);
        resources_.erase(it);
        return std::optional<T>(std::move(static_cast<ResourceCell<T>*>(cell.get())->value));
    }

  private:
    template <Component T>
    StorageCell<T>* find_storage() const {
        auto it = storages_.find(zuv_base::type_id<T>());
        if (it == storages_.end()) return nullptr;
        if (it->second->type_id() != zuv_base::type_id<StorageCell<T>>())
            zuv_base::fatal("storage type");
        return static_cast<StorageCell<T>*>(it->second.get());
    }

    template <Component T>
    ResourceCell<T>* find_resource() const {
        auto it = resources_.find(zuv_base::type_id<T>());
        if (it == resources_.end()) return nullptr;
        if (it->second->type_id() != zuv_base::type_id<ResourceCell<T>>())
            zuv_base::fatal("resource type");
        return static_cast<ResourceCell<T>*>(it->second.get());
    }

    // Declared in reverse of the release order: the entity lists go first,
    // then every storage with its values, then every resource.
    TypeTable<ResourceCellBase> resources_;
    TypeTable<ComponentStorage> storages_;
    std::uint64_t live_count_ = 0;
    std::vector<std::uint32_t> generations_;
    std::vector<bool> alive_;
    std::vector<std::uint32_t> free_;
};

}  // namespace zuv_ecs
