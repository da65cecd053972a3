#pragma once
// View<Exclude<Xs...>, Ts...>: a walk, in place, over the entities that have
// every one of Ts and none of Xs, as made by World::view.
//
//     for (auto [e, position, velocity] : world.view<Position, const Velocity>())
//         position.x += velocity.dx;
//
// A type written plain is borrowed exclusively and reached as `T&`; a type
// written `const` is borrowed shared and reached as `const T&`; every
// excluded type is borrowed shared. The borrows are taken when the view is
// made (with the usual "already borrowed" / "already mutably borrowed"
// stops) and held until it is destroyed, so while it lives no value of
// those types can be inserted or removed and no entity can be despawned.
// Other component types may change freely.
//
// The walk follows the dense order of the smallest included storage and
// tests the others through their sparse lists: nothing is allocated and
// nothing is called through the storage interface. The order is therefore
// not the entity order; a caller whose result depends on the order uses
// World::query instead.
//
// When an included type has no storage the view is empty (it still holds
// the borrows of the storages that exist). An excluded type without a
// storage excludes nothing (a storage made during the walk is not looked
// at).

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zuv_ecs/borrow.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/sparse_set.hpp"
#include "zuv_ecs/storage.hpp"

namespace zuv_ecs {

// The types a view leaves out: world.view<A>(exclude<B, C>).
template <typename... Xs>
struct Exclude {};
template <typename... Xs>
inline constexpr Exclude<Xs...> exclude{};

namespace detail {

// One storage borrowed for a view's lifetime: shared for `const T`,
// exclusive for `T`. Null when the type has no storage.
template <typename T>
class ViewBorrow {
  public:
    using Value = std::remove_const_t<T>;
    using Set = std::conditional_t<std::is_const_v<T>, const SparseSet<Value>, SparseSet<Value>>;
    using Cell =
        std::conditional_t<std::is_const_v<T>, const StorageCell<Value>, StorageCell<Value>>;

    ViewBorrow() = default;
    explicit ViewBorrow(Cell* cell) {
        if (!cell) return;
        if constexpr (std::is_const_v<T>) {
            cell->counter.acquire_shared();
        } else {
            cell->counter.acquire_exclusive();
        }
        set_ = &cell->set;
        counter_ = &cell->counter;
    }
    ViewBorrow(const ViewBorrow&) = delete;
    ViewBorrow& operator=(const ViewBorrow&) = delete;
    ViewBorrow(ViewBorrow&& other) noexcept
        : set_(std::exchange(other.set_, nullptr)),
          counter_(std::exchange(other.counter_, nullptr)) {}
    ViewBorrow& operator=(ViewBorrow&&) = delete;
    ~ViewBorrow() {
        if (!counter_) return;
        if constexpr (std::is_const_v<T>) {
            counter_->release_shared();
        } else {
            counter_->release_exclusive();
        }
    }

    Set* set() const { return set_; }

  private:
    Set* set_ = nullptr;
    BorrowCounter* counter_ = nullptr;
};

}  // namespace detail

template <typename Ex, typename... Ts>
class View;

template <typename... Xs, typename... Ts>
class View<Exclude<Xs...>, Ts...> {
    static_assert(sizeof...(Ts) >= 1, "a view takes at least one type");
    static constexpr std::size_t N = sizeof...(Ts);

  public:
    using value_type = std::tuple<Entity, Ts&...>;

    template <typename... Cells, typename... ExcludedCells>
    View(std::tuple<Cells*...> cells, std::tuple<ExcludedCells*...> excluded)
        : included_(std::make_from_tuple<std::tuple<detail::ViewBorrow<Ts>...>>(cells)),
          excluded_(std::make_from_tuple<std::tuple<detail::ViewBorrow<const Xs>...>>(excluded)) {
        choose_driver(std::index_sequence_for<Ts...>{});
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    View(View&&) noexcept = default;
    View& operator=(View&&) = delete;
    ~View() = default;

    class Iterator {
      public:
        using value_type = std::tuple<Entity, Ts&...>;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(const View* view, std::size_t pos) : view_(view), pos_(pos) { settle(); }

        value_type operator*() const { return deref(std::index_sequence_for<Ts...>{}); }
        Iterator& operator++() {
            ++pos_;
            settle();
            return *this;
        }
        bool operator==(const Iterator& other) const { return pos_ == other.pos_; }

      private:
        // Moves to the first position at or after pos_ that matches, filling
        // in the dense positions of every included type.
        void settle() {
            while (pos_ < view_->count_ && !view_->match(view_->driven_[pos_], pos_, at_)) ++pos_;
        }
        template <std::size_t... I>
        value_type deref(std::index_sequence<I...>) const {
            return value_type(view_->driven_[pos_], view_->template value_at<I>(at_[I])...);
        }

        const View* view_ = nullptr;
        std::size_t pos_ = 0;
        std::array<std::size_t, N> at_{};
    };

    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count_); }
    // True when nothing matches; walks until the first match.
    bool empty() const { return begin() == end(); }

  private:
    // The value of included type I at a dense position, through the page
    // table taken when the view was made (the borrows keep it unchanged).
    template <std::size_t I>
    std::tuple_element_t<I, std::tuple<Ts...>>& value_at(std::size_t p) const {
        using Value = std::remove_const_t<std::tuple_element_t<I, std::tuple<Ts...>>>;
        constexpr std::size_t per_page = SparseSet<Value>::kValuesPerPage;
        return std::get<I>(pages_)[p / per_page][p % per_page];
    }

    template <std::size_t... I>
    void choose_driver(std::index_sequence<I...>) {
        const bool missing = ((std::get<I>(included_).set() == nullptr) || ...);
        if (missing) return;
        ((std::get<I>(pages_) = std::get<I>(included_).set()->value_pages()), ...);
        std::size_t smallest = 0;
        // First smallest wins a tie, as queries choose.
        std::size_t best = std::get<0>(included_).set()->size();
        ((std::get<I>(included_).set()->size() < best
              ? (best = std::get<I>(included_).set()->size(), smallest = I, void())
              : void()),
         ...);
        driver_ = smallest;
        count_ = best;
        ((I == smallest ? (driven_ = std::get<I>(included_).set()->entities().data(), void())
                        : void()),
         ...);
    }

    // Whether `e`, at position `pos` of the driver, has every included type
    // and no excluded one; fills `at` with its positions.
    bool match(Entity e, std::size_t pos, std::array<std::size_t, N>& at) const {
        return match_included(e, pos, at, std::index_sequence_for<Ts...>{}) &&
               match_excluded(e, std::index_sequence_for<Xs...>{});
    }
    template <std::size_t... I>
    bool match_included(Entity e, std::size_t pos, std::array<std::size_t, N>& at,
                        std::index_sequence<I...>) const {
        return (locate<I>(e, pos, at[I]) && ...);
    }
    template <std::size_t I>
    bool locate(Entity e, std::size_t pos, std::size_t& out) const {
        if (I == driver_) {
            out = pos;
            return true;
        }
        const std::uint32_t p = std::get<I>(included_).set()->dense_position(e);
        out = p;
        return p != SparseSet<int>::kAbsent;
    }
    template <std::size_t... I>
    bool match_excluded([[maybe_unused]] Entity e, std::index_sequence<I...>) const {
        return ((std::get<I>(excluded_).set() == nullptr ||
                 std::get<I>(excluded_).set()->dense_position(e) == SparseSet<int>::kAbsent) &&
                ...);
    }

    std::tuple<detail::ViewBorrow<Ts>...> included_;
    std::tuple<detail::ViewBorrow<const Xs>...> excluded_;
    std::tuple<std::remove_const_t<Ts>* const*...> pages_{};
    const Entity* driven_ = nullptr;  // the driver's dense owners
    std::size_t count_ = 0;           // their number; 0 when a storage is missing
    std::size_t driver_ = 0;          // which of Ts drives the walk
};

}  // namespace zuv_ecs
