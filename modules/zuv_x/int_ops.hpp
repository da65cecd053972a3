#pragma once
// Arithmetic shared by the compiled-code loop, the tree evaluator and the
// operators: two's-complement wrapping, the fast paths of the common
// operators on two integers and on floats, and the vector arithmetic.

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

// The arithmetic operators on two numbers of which at least one is a FLOAT,
// as the general operator does them (in doubles); false when they do not
// apply. `out` may be one of the operands.
[[gnu::always_inline]] inline bool float_fast(BinaryOp op, const XValue& l, const XValue& r,
                                              XValue& out) {
    const Kind lk = l.kind(), rk = r.kind();
    if (!(lk == Kind::Float || rk == Kind::Float) || !l.is_number() || !r.is_number()) return false;
    const double a = l.number_value(), b = r.number_value();
    switch (op) {
        case BinaryOp::Add:
            out.set_number(a + b);
            return true;
        case BinaryOp::Sub:
            out.set_number(a - b);
            return true;
        case BinaryOp::Mul:
            out.set_number(a * b);
            return true;
        case BinaryOp::Div:
            out.set_number(a / b);
            return true;
        default:
            return false;
    }
}

// The vector arithmetic: VECTOR with VECTOR (+, -, *), VECTOR by a number
// (*, /) and a number by a VECTOR (*) into `out`; false, `out` untouched,
// when `op` is none of those.
[[gnu::always_inline]] inline bool vector_arith(BinaryOp op, const XValue& l, const XValue& r,
                                                Vec3& out) {
    const Kind lk = l.kind(), rk = r.kind();
    if (lk == Kind::Vector && rk == Kind::Vector) {
        const Vec3 &a = l.as_vector(), &b = r.as_vector();
        switch (op) {
            case BinaryOp::Add:
                out = {a.x + b.x, a.y + b.y, a.z + b.z};
                return true;
            case BinaryOp::Sub:
                out = {a.x - b.x, a.y - b.y, a.z - b.z};
                return true;
            case BinaryOp::Mul:
                out = {a.x * b.x, a.y * b.y, a.z * b.z};
                return true;
            default:
                return false;
        }
    }
    if (lk == Kind::Vector && r.is_number()) {
        const Vec3& a = l.as_vector();
        const double n = r.number_value();
        if (op == BinaryOp::Mul) {
            out = {a.x * n, a.y * n, a.z * n};
            return true;
        }
        if (op == BinaryOp::Div) {
            out = {a.x / n, a.y / n, a.z / n};
            return true;
        }
    } else if (l.is_number() && rk == Kind::Vector && op == BinaryOp::Mul) {
        const Vec3& b = r.as_vector();
        const double n = l.number_value();
        out = {n * b.x, n * b.y, n * b.z};
        return true;
    }
    return false;
}

// `out` becomes the VECTOR `l op r`, in its own box when it holds the only
// owner of one; false, changing nothing, when `op` is not vector arithmetic
// on these kinds. `out` may be `l` or `r`.
[[gnu::always_inline]] inline bool vector_fast(BinaryOp op, const XValue& l, const XValue& r,
                                               XValue& out) {
    if (l.kind() != Kind::Vector && r.kind() != Kind::Vector) return false;
    Vec3 p;
    if (!vector_arith(op, l, r, p)) return false;
    out.set_vector(p);
    return true;
}

}  // namespace zuv_x::detail
