#pragma once
// SparseSet<T>: the values of one component type, packed densely.
//
// `sparse` maps an entity index to a position in the dense lists; the dense
// lists hold the owning handles and the values side by side. Lookups match
// the exact handle (index and generation), so a stale handle finds nothing.
// Removal swaps the last value into the hole, so the dense order is
// insertion order changed only by those swaps.
//
// Growing copies little: the sparse list grows a page's worth of slots at
// a time over room that doubles, and it and the owners grow without
// copying what they hold once they are large (trivial_run.hpp); the values
// stand in pages that never move (paged_list.hpp), so a reference to a
// value stays good until that value is removed. A lookup is one load into
// the sparse list and `entities()` is a plain span.
//
// Iteration (`for (auto [entity, value] : set)`) walks the dense lists in
// order. While iterating, values may be changed in place; inserting or
// removing values of the same set invalidates the walk. Through the world
// this rule is enforced: the set is only reachable under a guard, and
// World::insert/remove of the same type stop with "already borrowed" while
// any guard of the storage is held.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/paged_list.hpp"
#include "zuv_ecs/trivial_run.hpp"

namespace zuv_ecs {

namespace detail {}  // namespace detail

template <typename T>
class SparseSet {
  public:
    static constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();

    template <bool Const>
    class Iterator {
      public:
        using Value = std::conditional_t<Const, const T, T>;
        using Owner = std::conditional_t<Const, const SparseSet, SparseSet>;
        using value_type = std::pair<Entity, Value&>;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(Owner* set, std::size_t pos) : set_(set), pos_(pos) {}
        std::pair<Entity, Value&> operator*() const {
            return {set_->entities_[pos_], set_->values_[pos_]};
        }
        Iterator& operator++() {
            ++pos_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator copy = *this;
            ++pos_;
            return copy;
        }
        bool operator==(const Iterator& other) const { return pos_ == other.pos_; }

      private:
        Owner* set_ = nullptr;
        std::size_t pos_ = 0;
    };

    // Position of the exact handle's value in the dense lists.
    std::optional<std::size_t> dense_index(Entity e) const {
        const std::uint32_t p = dense_position(e);
        if (p == kAbsent) return std::nullopt;
        return p;
    }

    // The same as a raw position, kAbsent when the handle has no value.
    std::uint32_t dense_position(Entity e) const {
        const std::uint32_t p = sparse_at(e.index);
        if (p == kAbsent || entities_[p].generation != e.generation) return kAbsent;
        return p;
    }

    bool contains(Entity e) const { return dense_position(e) != kAbsent; }

    // Stores the value; returns the previous value of the same handle. A value
    // left by an older generation of the slot is dropped and gives none.
    std::optional<T> insert(Entity e, T value) {
        std::uint32_t& slot = sparse_slot(e.index);
        const std::uint32_t p = slot;
        if (p != kAbsent) {
            if (entities_[p] == e) {
                std::optional<T> old(std::move(values_[p]));
                values_[p] = std::move(value);
                return old;
            }
            entities_[p] = e;
            values_[p] = std::move(value);
            return std::nullopt;
        }
        values_.push_back(std::move(value));
        try {
            entities_.push_back(e);
        } catch (...) {
            values_.pop_back();
            throw;
        }
        slot = static_cast<std::uint32_t>(entities_.size() - 1);
        return std::nullopt;
    }

    std::optional<T> remove(Entity e) {
        std::optional<std::size_t> found = dense_index(e);
        if (!found) return std::nullopt;
        std::size_t p = *found;
        std::size_t last = entities_.size() - 1;
        if (p != last) {
            std::swap(entities_[p], entities_[last]);
            std::swap(values_[p], values_[last]);
        }
        // The moved entity's slot first: when p was last, both are e's slot
        // and it must end absent.
        sparse_slot(entities_[p].index) = static_cast<std::uint32_t>(p);
        sparse_slot(e.index) = kAbsent;
        std::optional<T> out(std::move(values_.back()));
        entities_.pop_back();
        values_.pop_back();
        return out;
    }

    const T* get(Entity e) const {
        const std::uint32_t p = dense_position(e);
        return p != kAbsent ? &values_[p] : nullptr;
    }
    T* get_mut(Entity e) {
        const std::uint32_t p = dense_position(e);
        return p != kAbsent ? &values_[p] : nullptr;
    }

    // Drops every value; the sparse list keeps its length, all slots absent.
    void clear() {
        for (Entity e : entities_) sparse_slot(e.index) = kAbsent;
        entities_.clear();
        values_.clear();
    }

    // The value at a dense position (below size()).
    const T& dense_value(std::size_t p) const { return values_[p]; }
    T& dense_value(std::size_t p) { return values_[p]; }

    // The values' page table (paged_list.hpp), for walks that hold the set
    // unchanged and reach many values.
    static constexpr std::size_t kValuesPerPage = detail::PagedList<T>::kPerPage;
    T* const* value_pages() const { return values_.pages(); }

    std::size_t size() const { return entities_.size(); }
    bool empty() const { return entities_.empty(); }
    // Owners and values in dense order: values()[p] is the value of
    // entities()[p].
    std::span<const Entity> entities() const { return {entities_.data(), entities_.size()}; }
    typename detail::PagedList<T>::Values values() const {
        return typename detail::PagedList<T>::Values(values_);
    }

    Iterator<false> begin() { return {this, 0}; }
    Iterator<false> end() { return {this, entities_.size()}; }
    Iterator<true> begin() const { return {this, 0}; }
    Iterator<true> end() const { return {this, entities_.size()}; }

  private:
    std::uint32_t sparse_at(std::uint32_t index) const {
        return index < sparse_.size() ? sparse_[index] : kAbsent;
    }
    // The slot of `index`; the list grows to reach it, at least doubling.
    std::uint32_t& sparse_slot(std::uint32_t index) {
        if (index >= sparse_.size()) [[unlikely]]
            grow_sparse(index);
        return sparse_[index];
    }
    // Up to the end of the page's worth of slots that holds `index`: slots
    // are filled (and their memory touched) a page at a time as indices
    // come, while the room under them doubles.
    [[gnu::noinline]] void grow_sparse(std::uint32_t index) {
        constexpr std::size_t step = 4096 / sizeof(std::uint32_t);
        sparse_.resize((std::size_t{index} / step + 1) * step, kAbsent);
    }

    // One slot per entity index up to the highest with a value, and room.
    detail::TrivialRun<std::uint32_t> sparse_;
    detail::TrivialRun<Entity> entities_;
    detail::PagedList<T> values_;
};

}  // namespace zuv_ecs
