#include "zuv_json/writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "zuv_base/fatal.hpp"

namespace zuv_json {

namespace {

// Lays out the shortest digits of a float into `out` (at least 40 bytes):
// plain notation when the exponent of the first digit lies within [lo, hi],
// else exponent notation with a signed exponent. Returns the length.
template <typename F>
std::size_t format_float_into(char* out, F value, int lo, int hi) {
    char* p = out;
    if (!std::isfinite(value)) {
        std::memcpy(p, "null", 4);
        return 4;
    }
    if (std::signbit(value)) *p++ = '-';
    if (value == 0) {
        std::memcpy(p, "0.0", 3);
        return static_cast<std::size_t>(p - out) + 3;
    }

    // Scientific form of the shortest round-trip digits: [-]d[.ddd]e(+|-)xx
    char sci[48];
    const auto res =
        std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
    char digits[24];
    int n = 0;
    const char* q = sci;
    for (; q < res.ptr && *q != 'e'; ++q) {
        if (*q != '.') digits[n++] = *q;
    }
    ++q;  // past 'e'
    const bool exponent_negative = *q == '-';
    ++q;
    int exponent = 0;
    for (; q < res.ptr; ++q) exponent = exponent * 10 + (*q - '0');
    if (exponent_negative) exponent = -exponent;
    while (n > 1 && digits[n - 1] == '0') --n;

    if (exponent >= lo && exponent <= hi) {
        if (exponent >= 0) {
            const int whole = exponent + 1;
            if (n <= whole) {
                std::memcpy(p, digits, static_cast<std::size_t>(n));
                p += n;
                for (int k = n; k < whole; ++k) *p++ = '0';
                *p++ = '.';
                *p++ = '0';
            } else {
                std::memcpy(p, digits, static_cast<std::size_t>(whole));
                p += whole;
                *p++ = '.';
                std::memcpy(p, digits + whole, static_cast<std::size_t>(n - whole));
                p += n - whole;
            }
        } else {
            *p++ = '0';
            *p++ = '.';
            for (int k = 0; k < -exponent - 1; ++k) *p++ = '0';
            std::memcpy(p, digits, static_cast<std::size_t>(n));
            p += n;
        }
    } else {
        *p++ = digits[0];
        if (n > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, static_cast<std::size_t>(n - 1));
            p += n - 1;
        }
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        p = std::to_chars(p, p + 8, exponent < 0 ? -exponent : exponent).ptr;
    }
    return static_cast<std::size_t>(p - out);
}

template <typename F>
std::string format_float(F value, int lo, int hi) {
    char buf[64];
    return std::string(buf, format_float_into(buf, value, lo, hi));
}

template <typename F>
void append_float(std::string& out, F value, int lo, int hi) {
    char buf[64];
    out.append(buf, format_float_into(buf, value, lo, hi));
}

constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace

std::string format_f32(float value) {
    return format_float(value, -6, 12);
}

std::string format_f64(double value) {
    return format_float(value, -5, 15);
}

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, start, i - start);
        start = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case 0x08:
                out += "\\b";
                break;
            case 0x09:
                out += "\\t";
                break;
            case 0x0a:
                out += "\\n";
                break;
            case 0x0c:
                out += "\\f";
                break;
            case 0x0d:
                out += "\\r";
                break;
            default:
                out += "\\u00";
                out += hex_digits[c >> 4];
                out += hex_digits[c & 0xf];
                break;
        }
    }
    out.append(text, start, text.size() - start);
    out += '"';
}

void Writer::newline_indent(std::size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

void Writer::before_value() {
    if (stack_.empty()) return;
    Level& level = stack_.back();
    if (level.is_object) return;  // key() has placed the member
    if (level.count > 0) out_ += ',';
    newline_indent(stack_.size());
    ++level.count;
}

void Writer::key(std::string_view key) {
    if (stack_.empty() || !stack_.back().is_object)
        zuv_base::fatal("JSON key `{}` outside an object", key);
    Level& level = stack_.back();
    if (level.count > 0) out_ += ',';
    newline_indent(stack_.size());
    ++level.count;
    append_quoted(out_, key);
    out_ += ": ";
    level.key.assign(key);
}

void Writer::begin_object() {
    before_value();
    out_ += '{';
    stack_.push_back(Level{true, 0, {}});
}

void Writer::end_object() {
    if (stack_.empty() || !stack_.back().is_object)
        zuv_base::fatal("JSON object closed while none is open");
    const bool empty = stack_.back().count == 0;
    stack_.pop_back();
    if (!empty) newline_indent(stack_.size());
    out_ += '}';
}

void Writer::begin_array() {
    before_value();
    out_ += '[';
    stack_.push_back(Level{false, 0, {}});
}

void Writer::end_array() {
    if (stack_.empty() || stack_.back().is_object)
        zuv_base::fatal("JSON array closed while none is open");
    const bool empty = stack_.back().count == 0;
    stack_.pop_back();
    if (!empty) newline_indent(stack_.size());
    out_ += ']';
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void Writer::integer(std::uint64_t value) {
    before_value();
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, res.ptr);
}

void Writer::integer(std::int64_t value) {
    before_value();
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, res.ptr);
}

void Writer::f32(float value) {
    if (widen_f32_) {
        f64(static_cast<double>(value));
        return;
    }
    before_value();
    if (!std::isfinite(value)) note_non_finite();
    append_float(out_, value, -6, 12);
}

void Writer::f64(double value) {
    before_value();
    if (!std::isfinite(value)) note_non_finite();
    append_float(out_, value, -5, 15);
}

void Writer::string(std::string_view value) {
    before_value();
    append_quoted(out_, value);
}

void Writer::value(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            null();
            return;
        case Value::Kind::Bool:
            boolean(*v.if_bool());
            return;
        case Value::Kind::U64:
            integer(*v.if_u64());
            return;
        case Value::Kind::I64:
            integer(*v.if_i64());
            return;
        case Value::Kind::F64:
            f64(*v.if_f64());
            return;
        case Value::Kind::String:
            string(*v.if_string());
            return;
        case Value::Kind::Array:
            begin_array();
            for (const Value& e : *v.if_array()) value(e);
            end_array();
            return;
        case Value::Kind::Object:
            begin_object();
            for (const Member& m : *v.if_object()) {
                key(m.first);
                value(m.second);
            }
            end_object();
            return;
    }
}

void Writer::note_non_finite() {
    if (non_finite_) return;
    Path path;
    for (const Level& level : stack_) {
        if (level.is_object)
            path.segments.emplace_back(level.key);
        else
            path.segments.emplace_back(level.count - 1);
    }
    non_finite_ = std::move(path);
}

}  // namespace zuv_json
