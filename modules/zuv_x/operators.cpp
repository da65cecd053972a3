// Binary operators of X: wrap-around integers, IEEE floats, vectors, text
// and list concatenation, ordering and equality.

#include <cmath>
#include <optional>

#include "zuv_x/interp.hpp"

namespace zuv_x {

namespace {

std::string cannot_apply(BinaryOp op, const XValue& l, const XValue& r) {
    std::string out = "cannot apply ";
    out += binary_op_name(op);
    out += " to ";
    out += l.type_name();
    out += " and ";
    out += r.type_name();
    return out;
}

int64_t wrap_add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrap_sub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t wrap_mul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// The vector arithmetic: VECTOR with VECTOR (+, -, *), VECTOR by a number
// (*, /) and a number by a VECTOR (*). Nothing when `op` is none of those.
std::optional<Vec3> vector_arith(BinaryOp op, const XValue& l, const XValue& r) {
    Kind lk = l.kind(), rk = r.kind();
    if (lk == Kind::Vector && rk == Kind::Vector) {
        const Vec3 &a = l.as_vector(), &b = r.as_vector();
        switch (op) {
            case BinaryOp::Add:
                return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
            case BinaryOp::Sub:
                return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
            case BinaryOp::Mul:
                return Vec3{a.x * b.x, a.y * b.y, a.z * b.z};
            default:
                return std::nullopt;
        }
    }
    if (lk == Kind::Vector && r.is_number()) {
        const Vec3& a = l.as_vector();
        double n = r.number_value();
        if (op == BinaryOp::Mul) return Vec3{a.x * n, a.y * n, a.z * n};
        if (op == BinaryOp::Div) return Vec3{a.x / n, a.y / n, a.z / n};
    } else if (l.is_number() && rk == Kind::Vector && op == BinaryOp::Mul) {
        const Vec3& b = r.as_vector();
        double n = l.number_value();
        return Vec3{n * b.x, n * b.y, n * b.z};
    }
    return std::nullopt;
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
        default:
            return std::nullopt;
    }
}

}  // namespace

bool XValue::vector_op_in_place(BinaryOp op, XValue& l, XValue& r) {
    XValue* reuse = l.holds_sole_vector() ? &l : r.holds_sole_vector() ? &r : nullptr;
    if (!reuse) return false;
    std::optional<Vec3> p = vector_arith(op, l, r);
    if (!p) return false;
    reuse->u_.vec->v = *p;
    if (reuse != &l) l = std::move(r);
    return true;
}

void XValue::set_vector(Vec3 p) {
    if (holds_sole_vector())
        u_.vec->v = p;
    else
        *this = vector(p);
}

std::expected<XValue, std::string> XValue::binary_op(BinaryOp op, const XValue& l,
                                                     const XValue& r) {
    if (op == BinaryOp::Eq) return XValue::boolean(l.equals(r));
    if (op == BinaryOp::Ne) return XValue::boolean(!l.equals(r));
    Kind lk = l.kind(), rk = r.kind();
    if (op == BinaryOp::Add && (lk == Kind::String || rk == Kind::String)) {
        // The other side's text is short-lived; the result is made once.
        std::string left_text, right_text;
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
                if (b == -1) return XValue::integer(wrap_sub(0, a));
                return XValue::integer(a / b);
            case BinaryOp::Rem:
                if (b == 0) return std::unexpected(std::string("division by zero"));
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
        if (std::optional<Vec3> p = vector_arith(op, l, r)) return XValue::vector(*p);
        return std::unexpected(cannot_apply(op, l, r));
    }
    if (lk == Kind::String && rk == Kind::String) {
        std::string_view a = l.as_text(), b = r.as_text();
        if (std::optional<bool> c = compare(op, a, b)) return XValue::boolean(*c);
        return std::unexpected(cannot_apply(op, l, r));
    }
    if (lk == Kind::Index && rk == Kind::Index && op == BinaryOp::Add) {
        std::vector<XValue> items = copy_items(*l.as_list());
        std::vector<XValue> right = copy_items(*r.as_list());
        items.reserve(items.size() + right.size());
        for (auto& v : right) items.push_back(std::move(v));
        return XValue::from_list(std::move(items));
    }
    return std::unexpected(cannot_apply(op, l, r));
}

}  // namespace zuv_x
