#pragma once
// Type-erased component storage: the world keeps one StorageCell<T> per
// component type behind ComponentStorage, so that deleting an entity can
// reach every storage without knowing the types.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuv_base/type_name.hpp"
#include "zuv_ecs/borrow.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/sparse_set.hpp"

namespace zuv_ecs {

// A component or resource type: any object type that declares its type-name
// text with ZUV_TYPE_NAME.
template <typename T>
concept Component = zuv_base::Named<T> && std::is_object_v<T> && !std::is_const_v<T> &&
                    std::is_move_constructible_v<T>;

class ComponentStorage {
  public:
    virtual ~ComponentStorage() = default;
    // Identity of the concrete StorageCell<T>, tested before downcasting.
    virtual zuv_base::TypeId type_id() const = 0;
    // Exclusive borrow for the duration ("already borrowed" while any is out).
    virtual void remove(std::uint32_t index, std::uint32_t generation) = 0;
    // Shared borrow for the duration ("already mutably borrowed").
    virtual bool contains(std::uint32_t index, std::uint32_t generation) const = 0;
    virtual std::size_t len() const = 0;
    // Exclusive borrow for the duration; drops every value at once.
    virtual void clear() = 0;
    // A copy of the dense owners, in dense order.
    virtual std::vector<Entity> entities() const = 0;
    // The storage's counter, for tests of the borrow state.
    virtual const BorrowCounter& borrow() const = 0;
};

template <Component T>
class StorageCell final : public ComponentStorage {
  public:
    zuv_base::TypeId type_id() const override { return zuv_base::type_id<StorageCell<T>>(); }

    void remove(std::uint32_t index, std::uint32_t generation) override {
        counter.acquire_exclusive();
        WriteGuard<SparseSet<T>> held(&set, &counter);  // released even if T's destructor throws
        held->remove(Entity{index, generation});
    }
    bool contains(std::uint32_t index, std::uint32_t generation) const override {
        counter.check_shared();
        return set.contains(Entity{index, generation});
    }
    std::size_t len() const override {
        counter.check_shared();
        return set.size();
    }
    void clear() override {
        counter.acquire_exclusive();
        WriteGuard<SparseSet<T>> held(&set, &counter);
        held->clear();
    }
    std::vector<Entity> entities() const override {
        counter.check_shared();
        return {set.entities().begin(), set.entities().end()};
    }
    const BorrowCounter& borrow() const override { return counter; }

    // Mutable so that shared borrows can be taken through a const World.
    mutable BorrowCounter counter;
    SparseSet<T> set;
};

}  // namespace zuv_ecs
