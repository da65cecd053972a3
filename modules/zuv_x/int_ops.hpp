#pragma once
// Integer arithmetic shared by the compiled-code loop and the tree
// evaluator: two's-complement wrapping and the fast path of the common
// operators on two integers.

#include <cstdint>

#include "zuv_x/ast.hpp"
#include "zuv_x/value.hpp"

namespace zuv_x::detail {

inline int64_t wrap(uint64_t v) {
    return static_cast<int64_t>(v);
}

// Integer fast path of the common operators; false when it does not apply.
[[gnu::always_inline]] inline bool int_fast(BinaryOp op, int64_t a, int64_t b, XValue& out) {
    switch (op) {
        case BinaryOp::Add:
            out.set_integer(wrap(uint64_t(a) + uint64_t(b)));
            return true;
        case BinaryOp::Sub:
            out.set_integer(wrap(uint64_t(a) - uint64_t(b)));
            return true;
        case BinaryOp::Mul:
            out.set_integer(wrap(uint64_t(a) * uint64_t(b)));
            return true;
        case BinaryOp::Div:
            if (b == 0 || b == -1) return false;
            out.set_integer(a / b);
            return true;
        case BinaryOp::Rem:
            if (b == 0 || b == -1) return false;
            out.set_integer(a % b);
            return true;
        case BinaryOp::Lt:
            out.set_boolean(a < b);
            return true;
        case BinaryOp::Gt:
            out.set_boolean(a > b);
            return true;
        case BinaryOp::Le:
            out.set_boolean(a <= b);
            return true;
        case BinaryOp::Ge:
            out.set_boolean(a >= b);
            return true;
        case BinaryOp::Eq:
            out.set_boolean(a == b);
            return true;
        case BinaryOp::Ne:
            out.set_boolean(a != b);
            return true;
        default:
            return false;
    }
}

}  // namespace zuv_x::detail
