#pragma once
// Resource cells: one value per resource type, owned by the world's resource
// table together with its borrow counter.

#include <utility>

#include "zuv_base/type_name.hpp"
#include "zuv_ecs/borrow.hpp"
#include "zuv_ecs/storage.hpp"

namespace zuv_ecs {

class ResourceCellBase {
  public:
    virtual ~ResourceCellBase() = default;
    // Identity of the concrete ResourceCell<T>, tested before downcasting.
    virtual zuv_base::TypeId type_id() const = 0;
    virtual const BorrowCounter& borrow() const = 0;
};

template <Component T>
class ResourceCell final : public ResourceCellBase {
  public:
    explicit ResourceCell(T v) : value(std::move(v)) {}
    zuv_base::TypeId type_id() const override { return zuv_base::type_id<ResourceCell<T>>(); }
    const BorrowCounter& borrow() const override { return counter; }

    // Mutable so that shared borrows can be taken through a const World.
    mutable BorrowCounter counter;
    T value;
};

}  // namespace zuv_ecs
