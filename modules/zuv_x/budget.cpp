/*
 * Holds each thread's current budget pointer and the throw behind a refused charge.
 */
#include "zuv_x/budget.hpp"

namespace zuv_x {

constinit thread_local ByteBudget* ByteBudget::current_ = nullptr;

void ByteBudget::exceeded() const {
    throw BudgetExceeded(limit_);
}

}  // namespace zuv_x
