// Binary operators of X: wrap-around integers, IEEE floats, vectors, text
// and list concatenation, ordering and equality.

#include <cmath>
#include <optional>

#include "zuv_x/int_ops.hpp"
#include "zuv_x/interp.hpp"

namespace zuv_x {

namespace {

using detail::vector_arith;

std::string cannot_apply(BinaryOp op, const XValue& l, const XValue& r) {
    std::string out = "cannot apply ";
    out += binary_op_name(op);
    out += " to ";
    out += l.type_name();
    out += " and ";
    out += r.type_name();
    return out;
}

// Adds as uint64_t because signed overflow is undefined in C++, while unsigned arithmetic wraps
// modulo 2^64. INT64_MAX + 1 therefore gives INT64_MIN; wrap_sub and wrap_mul rest on the same
// rule.
int64_t wrap_add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrap_sub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t wrap_mul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// The order comparisons of two integers, numbers or texts; empty for any
// other operator.
template <typename T>
std::optional<bool> compare(BinaryOp op, const T& a, const T& b) {
    switch (op) {
        case BinaryOp::Lt:
            return a < b;
        case BinaryOp::Gt:
            return a > b;
        case BinaryOp::Le:
            return a <= b;
        case BinaryOp::Ge:
            return a >= b;
        // An empty result means "not an ordering operator", and binary_op turns it into its
        // cannot-apply error. A comparison with NaN is different: it gives false, not empty.
        default:
            return std::nullopt;
    }
}

}  // namespace

// Computes a vector result into storage that one operand alone holds, trying l first, so no new
// vector is made. On true the result is in l and r may have been moved from; on false neither
// operand was written.
bool XValue::vector_op_in_place(BinaryOp op, XValue& l, XValue& r) {
    XValue* reuse = l.holds_sole_vector() ? &l : r.holds_sole_vector() ? &r : nullptr;
    if (!reuse) return false;
    // The result goes through p because the storage to be overwritten belongs to an operand that
    // vector_arith still reads, and that operand must keep its value if the operator is refused.
    Vec3 p;
    if (!vector_arith(op, l, r, p)) return false;
    reuse->u_.vec->v = p;
    if (reuse != &l) l = std::move(r);
    return true;
}

std::expected<XValue, std::string> XValue::binary_op(BinaryOp op, const XValue& l,
                                                     const XValue& r) {
    if (op == BinaryOp::Eq) return XValue::boolean(l.equals(r));
    if (op == BinaryOp::Ne) return XValue::boolean(!l.equals(r));
    Kind lk = l.kind(), rk = r.kind();
    // One text operand is enough to make `+` a concatenation. This has to come before the cases
    // below: two texts would otherwise reach the ordering case, which refuses Add.
    if (op == BinaryOp::Add && (lk == Kind::String || rk == Kind::String)) {
        // The other side's text is short-lived; the result is made once.
        std::string left_text, right_text;
        // Both buffers are declared outside these expressions because a and b may be views into
        // them, which must stay valid until concat has run.
        std::string_view a =
            lk == Kind::String ? l.as_text() : (l.write_text(left_text), left_text);
        std::string_view b =
            rk == Kind::String ? r.as_text() : (r.write_text(right_text), right_text);
        return XValue::string(SharedText::concat(a, b));
    }
    if (lk == Kind::Integer && rk == Kind::Integer) {
        int64_t a = l.as_int(), b = r.as_int();
        switch (op) {
            case BinaryOp::Add:
                return XValue::integer(wrap_add(a, b));
            case BinaryOp::Sub:
                return XValue::integer(wrap_sub(a, b));
            case BinaryOp::Mul:
                return XValue::integer(wrap_mul(a, b));
            case BinaryOp::Div:
                if (b == 0) return std::unexpected(std::string("division by zero"));
                // INT64_MIN / -1 does not fit in int64_t and is undefined in C++. Subtracting from
                // zero wraps instead: 7 gives -7, and INT64_MIN gives INT64_MIN again.
                if (b == -1) return XValue::integer(wrap_sub(0, a));
                return XValue::integer(a / b);
            case BinaryOp::Rem:
                if (b == 0) return std::unexpected(std::string("division by zero"));
                // The remainder by -1 is 0 for every integer, and INT64_MIN % -1 is undefined just
                // like the division. Other remainders take the sign of a: -7 % 2 is -1.
                if (b == -1) return XValue::integer(0);
                return XValue::integer(a % b);
            default:
                break;
        }
        if (std::optional<bool> c = compare(op, a, b)) return XValue::boolean(*c);
        return std::unexpected(cannot_apply(op, l, r));
    }
    if (l.is_number() && r.is_number()) {
        double a = l.number_value(), b = r.number_value();
        switch (op) {
            case BinaryOp::Add:
                return XValue::number(a + b);
            case BinaryOp::Sub:
                return XValue::number(a - b);
            case BinaryOp::Mul:
                return XValue::number(a * b);
            case BinaryOp::Div:
                // A zero divisor is no error here, unlike for integers: 1.0 / 0.0 is infinity, and
                // fmod(1.0, 0.0) is NaN.
                return XValue::number(a / b);
            case BinaryOp::Rem:
                return XValue::number(std::fmod(a, b));
            default:
                break;
        }
        if (std::optional<bool> c = compare(op, a, b)) return XValue::boolean(*c);
        return std::unexpected(cannot_apply(op, l, r));
    }
    if (lk == Kind::Vector || rk == Kind::Vector) {
        if (Vec3 p; vector_arith(op, l, r, p)) return XValue::vector(p);
        return std::unexpected(cannot_apply(op, l, r));
    }
    if (lk == Kind::String && rk == Kind::String) {
        // Text is ordered by its bytes, not by number or locale, so "10" < "9" and "Z" < "a" both
        // hold.
        std::string_view a = l.as_text(), b = r.as_text();
        if (std::optional<bool> c = compare(op, a, b)) return XValue::boolean(*c);
        return std::unexpected(cannot_apply(op, l, r));
    }
    if (lk == Kind::Index && rk == Kind::Index && op == BinaryOp::Add) {
        // Both lists are copied, so neither operand changes. The second copy is then emptied into
        // the first, left items before right ones.
        std::vector<XValue> items = copy_items(*l.as_list());
        std::vector<XValue> right = copy_items(*r.as_list());
        items.reserve(items.size() + right.size());
        for (auto& v : right) items.push_back(std::move(v));
        return XValue::from_list(std::move(items));
    }
    return std::unexpected(cannot_apply(op, l, r));
}

}  // namespace zuv_x
