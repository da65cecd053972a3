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
// - A view (World::view) holds its borrows while it lives: the same rules
//   as for guards apply to its types, for its whole lifetime.
// - While a hold (World::hold) of a resource lives, the resource is out of
//   the world, as after remove_resource; it comes back when the hold ends.
// - Lists returned by entities() and query() are snapshots: the world may
//   change in any way while a caller walks them, and callers look each
//   entity's components up again (the handles may have died meanwhile).
//
// Fatal stops (zuv_base::Fatal): "already borrowed", "already mutably
// borrowed", "insert {} on dead entity {}", "missing resource {}", and in
// debug builds "storage type", "resource type" (types are looked up by a
// dense per-type index, so a mismatch would be a broken invariant). Everything else reports absence
// as an empty guard, std::nullopt or false.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zuv_base/fatal.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/borrow.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/resource.hpp"
#include "zuv_ecs/sparse_set.hpp"
#include "zuv_ecs/storage.hpp"
#include "zuv_ecs/view.hpp"

namespace zuv_ecs {

namespace detail {

// Dense indices for component and resource types, handed out in order of
// first use; one counter for both kinds.
std::uint32_t next_type_index();
// A new number for every world made, from any thread.
std::uint64_t next_world_serial();

template <typename T>
std::uint32_t type_index() {
    static const std::uint32_t index = next_type_index();
    return index;
}

// A type a view may name: a component type, plain or const.
template <typename T>
concept ViewType = Component<std::remove_const_t<T>>;

}  // namespace detail

template <Component T>
class ResourceHold;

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
    bool is_alive(Entity e) const {
        return e.index < generations_.size() && generations_[e.index] == e.generation &&
               alive_bit(e.index);
    }
    // All live entities, ascending by index (a new list).
    std::vector<Entity> entities() const;
    void despawn_all();
    std::uint64_t entity_count() const { return live_count_; }

    // ---- Components -----------------------------------------------------

    // This world's number among the worlds of the process (a moved world
    // takes its number along), so that a reader can tell two worlds apart.
    std::uint64_t serial() const { return serial_; }
    // How often T's storage was borrowed exclusively, inserted into or
    // removed from (0 while T has no storage). While it and serial() stay
    // the same, no value of T changed and no entity gained or lost one.
    template <Component T>
    std::uint64_t writes() const {
        const StorageCell<T>* cell = find_storage<T>();
        return cell ? cell->counter.writes() : 0;
    }

    // Every storage's write count added up: while it and serial() stay the
    // same no component changed anywhere. A reader that does not care about
    // some types takes their writes<T>() off.
    std::uint64_t component_writes() const;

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
        if (!is_alive(e)) [[unlikely]]
            stop_dead_insert<T>(e);
        StorageCell<T>* cell = find_storage<T>();
        if (!cell) [[unlikely]]
            cell = make_storage<T>();
        cell->counter.note_write();
        return cell->set.insert(e, std::move(value));
    }

    // Takes the entity's value out; none when T has no storage or no value.
    template <Component T>
    std::optional<T> remove(Entity e) {
        StorageCell<T>* cell = find_storage<T>();
        if (!cell) return std::nullopt;
        cell->counter.note_write();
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
    // index then generation (a new list). Candidates come from the smallest
    // storage; they are sorted only when its dense order is not ascending.
    template <Component... Ts>
    std::vector<Entity> query() const {
        static_assert(sizeof...(Ts) >= 1 && sizeof...(Ts) <= 3, "query takes one to three types");
        return query_cells(find_storage<Ts>()...);
    }

    // The entities having every one of Ts, walked in place (see view.hpp).
    // A plain type is reached as T& under an exclusive borrow, a const one
    // as const T& under a shared borrow, both held by the view.
    template <detail::ViewType... Ts>
    View<Exclude<>, Ts...> view() {
        return view<Ts...>(Exclude<>{});
    }
    template <detail::ViewType... Ts, Component... Xs>
    View<Exclude<Xs...>, Ts...> view(Exclude<Xs...>) {
        return View<Exclude<Xs...>, Ts...>(
            std::tuple<typename detail::ViewBorrow<Ts>::Cell*...>(
                find_storage<std::remove_const_t<Ts>>()...),
            std::tuple<const StorageCell<Xs>*...>(find_storage<Xs>()...));
    }
    template <detail::ViewType... Ts>
    View<Exclude<>, Ts...> view() const {
        return view<Ts...>(Exclude<>{});
    }
    template <detail::ViewType... Ts, Component... Xs>
    View<Exclude<Xs...>, Ts...> view(Exclude<Xs...>) const {
        static_assert((std::is_const_v<Ts> && ...), "a view of a const world reads only");
        return View<Exclude<Xs...>, Ts...>(
            std::tuple<typename detail::ViewBorrow<Ts>::Cell*...>(
                find_storage<std::remove_const_t<Ts>>()...),
            std::tuple<const StorageCell<Xs>*...>(find_storage<Xs>()...));
    }

    // ---- Resources ------------------------------------------------------

    // Inserts or replaces T's value (a fresh cell, counter 0).
    template <Component T>
    void insert_resource(T value) {
        auto made = std::make_unique<ResourceCell<T>>(std::move(value));
        std::unique_ptr<ResourceCellBase>& slot = resource_slot<T>();
        if (slot) slot->borrow().check_exclusive();
        std::unique_ptr<ResourceCellBase> previous = std::exchange(slot, std::move(made));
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
        ResourceCell<T>* cell = find_resource<T>();
        if (!cell) return std::nullopt;
        cell->counter.check_exclusive();
        std::unique_ptr<ResourceCellBase> owned = std::move(resource_slot<T>());
        return std::optional<T>(std::move(cell->value));
    }

    // Lends T's value out of the world for the hold's lifetime: meanwhile T
    // is absent, as after remove_resource, so the holder can change its
    // state and the rest of the world together. Destroying the hold puts
    // the value back, also while unwinding from a throw. Empty when T is
    // absent; "already borrowed" while a guard of T is held. The hold must
    // end before the world is moved or destroyed.
    template <Component T>
    ResourceHold<T> hold();

  private:
    template <Component T>
    friend class ResourceHold;

    template <Component T>
    StorageCell<T>* find_storage() const {
        const std::uint32_t index = detail::type_index<T>();
        if (index >= storages_.size()) return nullptr;
        ComponentStorage* found = storages_[index].get();
#ifndef NDEBUG
        if (found && found->type_id() != zuv_base::type_id<StorageCell<T>>())
            zuv_base::fatal("storage type");
#endif
        return static_cast<StorageCell<T>*>(found);
    }

    // Both kept out of insert's inlined body, which spawning loops run once
    // per entity and component: the stop never happens in a correct program,
    // and only the first insert of a type makes its storage.
    template <Component T>
    [[noreturn, gnu::cold, gnu::noinline]] static void stop_dead_insert(Entity e) {
        zuv_base::fatal("insert {} on dead entity {}", zuv_base::type_name<T>(), e);
    }

    template <Component T>
    [[gnu::noinline]] StorageCell<T>* make_storage() {
        const std::uint32_t index = detail::type_index<T>();
        if (index >= storages_.size()) storages_.resize(std::size_t{index} + 1);
        auto made = std::make_unique<StorageCell<T>>();
        StorageCell<T>* cell = made.get();
        storages_[index] = std::move(made);
        return cell;
    }

    template <Component T>
    ResourceCell<T>* find_resource() const {
        const std::uint32_t index = detail::type_index<T>();
        if (index >= resources_.size()) return nullptr;
        ResourceCellBase* found = resources_[index].get();
#ifndef NDEBUG
        if (found && found->type_id() != zuv_base::type_id<ResourceCell<T>>())
            zuv_base::fatal("resource type");
#endif
        return static_cast<ResourceCell<T>*>(found);
    }

    template <Component T>
    std::unique_ptr<ResourceCellBase>& resource_slot() {
        const std::uint32_t index = detail::type_index<T>();
        if (index >= resources_.size()) resources_.resize(std::size_t{index} + 1);
        return resources_[index];
    }

    // Puts a held cell back. A value inserted meanwhile is replaced, unless
    // it is borrowed right now: then it stays and the held one is dropped.
    void restore_resource(std::uint32_t index, std::unique_ptr<ResourceCellBase> cell) noexcept;

    template <typename... Cells>
    static std::vector<Entity> query_cells(const Cells*... cells) {
        if ((!cells || ...)) return {};
        (cells->counter.check_shared(), ...);
        const std::size_t sizes[] = {cells->set.size()...};
        const std::span<const Entity> lists[] = {cells->set.entities()...};
        std::size_t chosen = 0;
        for (std::size_t i = 1; i < sizeof...(Cells); ++i)
            if (sizes[i] < sizes[chosen]) chosen = i;
        const void* driver = lists[chosen].data();
        std::vector<Entity> result;
        result.reserve(sizes[chosen]);
        bool ascending = true;
        for (Entity e : lists[chosen]) {
            // The storage the candidates come from holds them all.
            if (!((cells->set.entities().data() == driver || cells->set.contains(e)) && ...))
                continue;
            if (!result.empty() && e < result.back()) ascending = false;
            result.push_back(e);
        }
        if (!ascending) std::sort(result.begin(), result.end());
        return result;
    }

    // Indexed by detail::type_index; null where a type has no storage or
    // resource. Declared in reverse of the release order: the entity lists
    // go first, then every storage with its values, then every resource.
    std::vector<std::unique_ptr<ResourceCellBase>> resources_;
    std::vector<std::unique_ptr<ComponentStorage>> storages_;
    std::uint64_t live_count_ = 0;
    // One per slot ever issued: its current generation, and apart, one bit
    // each for whether an entity of that generation lives in it (a spawn
    // touches half the memory of a generation and flag side by side).
    bool alive_bit(std::uint32_t slot) const {
        return (alive_[slot / 64] >> (slot % 64)) & 1;
    }
    void set_alive(std::uint32_t slot, bool alive) {
        const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
        alive_[slot / 64] = alive ? alive_[slot / 64] | bit : alive_[slot / 64] & ~bit;
    }
    detail::TrivialRun<std::uint32_t> generations_;
    detail::TrivialRun<std::uint64_t> alive_;
    std::vector<std::uint32_t> free_;
    std::uint64_t serial_ = detail::next_world_serial();
};

// A resource lent out of the world by World::hold; see there.
template <Component T>
class ResourceHold {
  public:
    ResourceHold() = default;
    ResourceHold(const ResourceHold&) = delete;
    ResourceHold& operator=(const ResourceHold&) = delete;
    ResourceHold(ResourceHold&& other) noexcept
        : world_(std::exchange(other.world_, nullptr)), cell_(std::move(other.cell_)) {}
    ResourceHold& operator=(ResourceHold&& other) noexcept {
        if (this != &other) {
            put_back();
            world_ = std::exchange(other.world_, nullptr);
            cell_ = std::move(other.cell_);
        }
        return *this;
    }
    ~ResourceHold() { put_back(); }

    explicit operator bool() const { return cell_ != nullptr; }
    T& operator*() const { return cell_->value; }
    T* operator->() const { return &cell_->value; }
    T* get() const { return cell_ ? &cell_->value : nullptr; }

  private:
    friend class World;
    ResourceHold(World* world, std::unique_ptr<ResourceCell<T>> cell)
        : world_(world), cell_(std::move(cell)) {}
    void put_back() noexcept {
        if (cell_) world_->restore_resource(detail::type_index<T>(), std::move(cell_));
        world_ = nullptr;
    }

    World* world_ = nullptr;
    std::unique_ptr<ResourceCell<T>> cell_;
};

template <Component T>
ResourceHold<T> World::hold() {
    ResourceCell<T>* cell = find_resource<T>();
    if (!cell) return {};
    cell->counter.check_exclusive();
    resource_slot<T>().release();
    return ResourceHold<T>(this, std::unique_ptr<ResourceCell<T>>(cell));
}

}  // namespace zuv_ecs
