#include "zuv_json/writer.hpp"

#include <algorithm>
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

constexpr char hex_digits[] = "0123456789abcdef";

template <typename Word>
Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Whether any byte of `w` is below 0x20, a quote or a backslash.
template <typename Word>
bool has_special(Word w) {
    constexpr Word ones = static_cast<Word>(0x0101010101010101u);
    constexpr Word highs = static_cast<Word>(0x8080808080808080u);
    const Word quote = w ^ (ones * '"');
    const Word slash = w ^ (ones * '\\');
    const Word special = static_cast<Word>(((w - ones * 0x20) & ~w) | ((quote - ones) & ~quote) |
                                           ((slash - ones) & ~slash));
    return (special & highs) != 0;
}

// The escape of a byte that JSON text cannot hold as itself, or nothing.
bool needs_escape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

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

void Writer::grow(std::size_t n) {
    // At least doubled, so a text of any length is copied a bounded number
    // of times; the new room is written before it is read.
    std::size_t size = std::max({out_.size() * 2, length_ + n, std::size_t{256}});
#if defined(__cpp_lib_string_resize_and_overwrite)
    out_.resize_and_overwrite(size, [](char*, std::size_t all) { return all; });
#else
    out_.resize(size);
#endif
}

void Writer::pace_array(std::size_t start, std::size_t done, std::size_t count) {
    const std::size_t rest = (length_ - start) / done * (count - done);
    // An eighth more, as later elements may be longer than the first ones.
    const std::size_t wanted = length_ + rest + rest / 8;
    if (wanted <= out_.size()) return;
#if defined(__cpp_lib_string_resize_and_overwrite)
    out_.resize_and_overwrite(wanted, [](char*, std::size_t all) { return all; });
#else
    out_.resize(wanted);
#endif
}

template <typename F>
void Writer::float_text(F value) {
    constexpr bool single = sizeof(F) == 4;
    std::uint64_t bits;
    if constexpr (single) {
        std::uint32_t b;
        std::memcpy(&b, &value, 4);
        bits = b;
    } else {
        std::memcpy(&bits, &value, 8);
    }
    if (!float_texts_) float_texts_ = std::make_unique<FloatTexts>();
    FloatText& e = (*float_texts_)[(bits * 0x9E3779B97F4A7C15u) >> 56];
    const std::uint8_t kind = single ? 1 : 2;
    char* p = room(64);
    if (e.kind == kind && e.bits == bits) {
        std::memcpy(p, e.text, sizeof e.text);
        length_ += e.size;
        return;
    }
    const std::size_t n =
        single ? format_float_into(p, value, -6, 12) : format_float_into(p, value, -5, 15);
    if (n <= sizeof e.text) {
        e.bits = bits;
        e.kind = kind;
        e.size = static_cast<std::uint8_t>(n);
        std::memcpy(e.text, p, n);
    }
    length_ += n;
}

void Writer::quoted(std::string_view text) {
    // Most texts need no escape: they are copied as they are scanned.
    const std::size_t n = text.size();
    char* p = room(n + 2);
    *p++ = '"';
    std::size_t plain = 0;
    // Whole words while none of their bytes is below 0x20, a quote or a
    // backslash; a short text or the tail of a long one is read as words that
    // overlap, so that no byte is tested alone.
    const char* src = text.data();
    if (n >= 8) {
        for (; plain + 8 <= n; plain += 8) {
            const auto w = load<std::uint64_t>(src + plain);
            if (has_special(w)) break;
            std::memcpy(p + plain, &w, 8);
        }
        if (plain + 8 > n && plain < n) {
            const auto w = load<std::uint64_t>(src + n - 8);
            if (!has_special(w)) {
                std::memcpy(p + n - 8, &w, 8);
                plain = n;
            }
        }
    } else if (n >= 4) {
        const auto head = load<std::uint32_t>(src);
        const auto tail = load<std::uint32_t>(src + n - 4);
        if (!has_special(head) && !has_special(tail)) {
            std::memcpy(p, &head, 4);
            std::memcpy(p + n - 4, &tail, 4);
            plain = n;
        }
    }
    while (plain < n && !needs_escape(static_cast<unsigned char>(text[plain]))) {
        p[plain] = text[plain];
        ++plain;
    }
    if (plain == n) {
        p[n] = '"';
        length_ += n + 2;
        return;
    }
    length_ += 1 + plain;
    std::size_t start = plain;
    for (std::size_t i = plain; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needs_escape(c)) continue;
        put(text.substr(start, i - start));
        start = i + 1;
        switch (c) {
            case '"':
                put("\\\"");
                break;
            case '\\':
                put("\\\\");
                break;
            case 0x08:
                put("\\b");
                break;
            case 0x09:
                put("\\t");
                break;
            case 0x0a:
                put("\\n");
                break;
            case 0x0c:
                put("\\f");
                break;
            case 0x0d:
                put("\\r");
                break;
            default: {
                char* p = room(6);
                std::memcpy(p, "\\u00", 4);
                p[4] = hex_digits[c >> 4];
                p[5] = hex_digits[c & 0xf];
                length_ += 6;
                break;
            }
        }
    }
    put(text.substr(start));
    put('"');
}

void Writer::newline_indent(std::size_t depth) {
    // Spaces go in eight at a time, into room that is reserved past the end.
    const std::size_t spaces = depth * 2;
    char* p = room(1 + spaces + 8);
    *p++ = '\n';
    for (std::size_t i = 0; i < spaces; i += 8) std::memcpy(p + i, "        ", 8);
    length_ += 1 + spaces;
}

void Writer::before_value() {
    if (stack_.empty()) return;
    Level& level = stack_.back();
    if (level.is_object) return;  // key() has placed the member
    if (level.count > 0) put(',');
    newline_indent(stack_.size());
    ++level.count;
}

void Writer::open_member(std::string_view key) {
    if (stack_.empty() || !stack_.back().is_object)
        zuv_base::fatal("JSON key `{}` outside an object", key);
    Level& level = stack_.back();
    if (level.count > 0) put(',');
    newline_indent(stack_.size());
    ++level.count;
    level.key = key;
}

void Writer::key(std::string_view key) {
    open_member(key);
    quoted(key);
    put(": ");
}

void Writer::key(std::string_view key, std::string_view written) {
    open_member(key);
    put(written);
}

std::string key_text(std::string_view key) {
    std::string text;
    append_quoted(text, key);
    text += ": ";
    return text;
}

void Writer::begin_object() {
    before_value();
    put('{');
    stack_.push_back(Level{true, 0, {}});
}

void Writer::end_object() {
    if (stack_.empty() || !stack_.back().is_object)
        zuv_base::fatal("JSON object closed while none is open");
    const bool empty = stack_.back().count == 0;
    stack_.pop_back();
    if (!empty) newline_indent(stack_.size());
    put('}');
}

void Writer::begin_array() {
    before_value();
    put('[');
    stack_.push_back(Level{false, 0, {}});
}

void Writer::end_array() {
    if (stack_.empty() || stack_.back().is_object)
        zuv_base::fatal("JSON array closed while none is open");
    const bool empty = stack_.back().count == 0;
    stack_.pop_back();
    if (!empty) newline_indent(stack_.size());
    put(']');
}

void Writer::null() {
    before_value();
    put("null");
}

void Writer::boolean(bool value) {
    before_value();
    put(value ? std::string_view("true") : std::string_view("false"));
}

void Writer::integer(std::uint64_t value) {
    before_value();
    char* p = room(24);
    length_ += static_cast<std::size_t>(std::to_chars(p, p + 24, value).ptr - p);
}

void Writer::integer(std::int64_t value) {
    before_value();
    char* p = room(24);
    length_ += static_cast<std::size_t>(std::to_chars(p, p + 24, value).ptr - p);
}

void Writer::f32(float value) {
    if (widen_f32_) {
        f64(static_cast<double>(value));
        return;
    }
    before_value();
    if (!std::isfinite(value)) note_non_finite();
    float_text(value);
}

void Writer::f64(double value) {
    before_value();
    if (!std::isfinite(value)) note_non_finite();
    float_text(value);
}

void Writer::string(std::string_view value) {
    before_value();
    quoted(value);
}

void Writer::value(const Value& v) {
    before_value();
    if (tree(v, stack_.size()) || non_finite_) return;
    // The path of the first NaN or infinity: the open levels, then where in
    // the tree it stands.
    note_non_finite();
    std::optional<Path> inside = find_non_finite(v);
    if (inside)
        for (auto& segment : inside->segments) non_finite_->segments.push_back(std::move(segment));
}

// Asks for the memory of the values under each container or long text among
// `values` at once, so that a tree too big for the caches waits for it once
// per level rather than once per value.
template <typename Range, typename Get>
void prefetch_children(const Range& values, Get get) {
    for (const auto& item : values) {
        const Value& v = get(item);
        if (const Value::Array* a = v.if_array(); a && !a->empty())
            __builtin_prefetch(a->data());
        else if (const Object* o = v.if_object(); o && !o->empty())
            __builtin_prefetch(o->begin());
        else if (const std::string* t = v.if_string(); t && t->size() > 15)
            __builtin_prefetch(t->data());
    }
}

// Writes a value that is not an array or object, as tree() would, in the
// loop of the container holding it; false (nothing written) for an array or
// an object. `finite` turns false at a NaN or an infinity.
[[gnu::always_inline]] inline bool Writer::scalar(const Value& v, bool& finite) {
    switch (v.kind()) {
        case Value::Kind::Null:
            put("null");
            return true;
        case Value::Kind::Bool:
            put(*v.if_bool() ? std::string_view("true") : std::string_view("false"));
            return true;
        case Value::Kind::U64: {
            char* p = room(24);
            length_ += static_cast<std::size_t>(std::to_chars(p, p + 24, *v.if_u64()).ptr - p);
            return true;
        }
        case Value::Kind::I64: {
            char* p = room(24);
            length_ += static_cast<std::size_t>(std::to_chars(p, p + 24, *v.if_i64()).ptr - p);
            return true;
        }
        case Value::Kind::F64: {
            const double d = *v.if_f64();
            float_text(d);
            finite &= std::isfinite(d);
            return true;
        }
        case Value::Kind::String:
            quoted(*v.if_string());
            return true;
        case Value::Kind::Array:
        case Value::Kind::Object:
            break;
    }
    return false;
}

// Writes a whole tree as the calls of each of its values would, without the
// bookkeeping of open levels: it knows its own shape. False when it wrote a
// NaN or an infinity.
bool Writer::tree(const Value& v, std::size_t depth) {
    switch (v.kind()) {
        case Value::Kind::Null:
        case Value::Kind::Bool:
        case Value::Kind::U64:
        case Value::Kind::I64:
        case Value::Kind::F64:
        case Value::Kind::String: {
            bool finite = true;
            scalar(v, finite);
            return finite;
        }
        case Value::Kind::Array: {
            const Value::Array& items = *v.if_array();
            if (items.empty()) {
                put("[]");
                return true;
            }
            bool finite = true;
            put('[');
            prefetch_children(items, [](const Value& e) -> const Value& { return e; });
            const std::size_t start = length_;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i == pace_sample && items.size() > 2 * pace_sample)
                    pace_array(start, i, items.size());
                if (i > 0) put(',');
                newline_indent(depth + 1);
                if (!scalar(items[i], finite)) finite &= tree(items[i], depth + 1);
            }
            newline_indent(depth);
            put(']');
            return finite;
        }
        case Value::Kind::Object: {
            const Object& members = *v.if_object();
            if (members.empty()) {
                put("{}");
                return true;
            }
            bool finite = true;
            put('{');
            prefetch_children(members, [](const Member& m) -> const Value& { return m.second; });
            bool first = true;
            for (const Member& m : members) {
                if (!first) put(',');
                first = false;
                newline_indent(depth + 1);
                quoted(m.first);
                put(": ");
                if (!scalar(m.second, finite)) finite &= tree(m.second, depth + 1);
            }
            newline_indent(depth);
            put('}');
            return finite;
        }
    }
    return true;
}

void Writer::note_non_finite() {
    if (non_finite_) return;
    Path path;
    for (const Level& level : stack_) {
        if (level.is_object)
            path.segments.emplace_back(std::string(level.key));
        else
            path.segments.emplace_back(level.count - 1);
    }
    non_finite_ = std::move(path);
}

}  // namespace zuv_json
