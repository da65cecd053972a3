// Conversion calls (STRING(x) ... VECTOR(x, y, z)), RANGE's list, index
// resolution and the built-in methods of texts, lists, objects and vectors.

#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "zuv_base/utf8.hpp"
#include "zuv_x/interp.hpp"

namespace zuv_x {

namespace {

using Text = std::expected<XValue, std::string>;

// The returned std::unexpected converts to a std::expected of any value type, so functions giving
// an XValue, a Vec3 or a size_t all fail through this one helper.
std::unexpected<std::string> err(std::string s) {
    return std::unexpected(std::move(s));
}

// Goes through ICU's UTF-16 string because case mapping works on whole characters and may change
// the length: "ß" in upper case is "SS". Mapping the UTF-8 bytes in place could not do that.
std::string case_map(std::string_view s, bool upper) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    // The root locale keeps the result the same on every machine. Under a Turkish locale, "i"
    // would become a dotted capital instead of "I".
    if (upper)
        u.toUpper(icu::Locale::getRoot());
    else
        u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string count_error(std::string_view method, size_t count) {
    return fmt::format("{} expects {} argument(s)", method, count);
}

// Lets the text and object methods, and Join's separator, take an argument of another kind by
// using its written form. A text is taken as it stands.
std::string arg_text(const XValue& v) {
    if (v.kind() == Kind::String) return std::string(v.as_text());
    return v.to_text();
}

// `s` is a view into the receiver's own text, so `recv` must stay alive for the whole call; each
// result is built as a new value. Names match exactly, case included, and an unknown one falls
// through to the error at the end. Trim, Upper, Lower and Length ignore any arguments.
Text string_method(const XValue& recv, std::string_view name, Args& args) {
    std::string_view s = recv.as_text();
    if (name == "Trim") return XValue::string(zuv_base::trim(s));
    if (name == "Upper") return XValue::string(case_map(s, true));
    if (name == "Lower") return XValue::string(case_map(s, false));
    // Length counts characters, not bytes. In an ASCII text the two are equal, so its size answers
    // without walking the text.
    if (name == "Length") {
        const SharedText& text = recv.as_shared_text();
        return XValue::integer(
            static_cast<int64_t>(text.is_ascii() ? text.size() : utf8_length(s)));
    }
    if (name == "Split") {
        if (args.size() != 1) return err(count_error(name, 1));
        std::string sep = arg_text(args[0]);
        std::vector<XValue> parts;
        // An empty separator matches before, between and after the characters, hence the empty
        // text at both ends: "ab" gives "", "a", "b", "". The search loop below could not handle
        // it, since adding a separator size of 0 would never move `pos` on.
        if (sep.empty()) {
            parts.push_back(XValue::string(std::string_view()));
            for (auto c : utf8_chars(s)) parts.push_back(XValue::string(c));
            parts.push_back(XValue::string(std::string_view()));
        } else {
            // Every hit closes one part and the rest of the text is the last, so n hits give n + 1
            // parts. "a,,b" split at "," hits at 1 and 2 and gives "a", "", "b". A text without a
            // hit, even an empty one, gives a single part.
            size_t pos = 0;
            while (true) {
                size_t hit = s.find(sep, pos);
                if (hit == std::string_view::npos) {
                    parts.push_back(XValue::string(s.substr(pos)));
                    break;
                }
                parts.push_back(XValue::string(s.substr(pos, hit - pos)));
                pos = hit + sep.size();
            }
        }
        return XValue::from_list(std::move(parts));
    }
    if (name == "Replace") {
        if (args.size() != 2) return err(count_error(name, 2));
        std::string from = arg_text(args[0]), to = arg_text(args[1]);
        std::string out;
        // As in Split, an empty pattern matches around every character: "ab" with "-" gives
        // "-a-b-".
        if (from.empty()) {
            for (auto c : utf8_chars(s)) {
                out += to;
                out += c;
            }
            out += to;
        } else {
            // The search runs over the source and never over `out`, so inserted text is not
            // replaced again: "aa" with "a" to "aa" ends as "aaaa". Hits are taken from the left
            // without overlap: "aaa" with "aa" to "b" gives "ba".
            size_t pos = 0;
            while (true) {
                size_t hit = s.find(from, pos);
                if (hit == std::string_view::npos) break;
                out.append(s.substr(pos, hit - pos));
                out += to;
                pos = hit + from.size();
            }
            out.append(s.substr(pos));
        }
        return XValue::string(std::move(out));
    }
    if (name == "Contains") {
        if (args.size() != 1) return err(count_error(name, 1));
        // An empty argument is found at position 0, so the answer is then TRUE for every text;
        // StartsWith agrees.
        return XValue::boolean(s.find(arg_text(args[0])) != std::string_view::npos);
    }
    if (name == "StartsWith") {
        if (args.size() != 1) return err(count_error(name, 1));
        return XValue::boolean(s.starts_with(arg_text(args[0])));
    }
    return err(fmt::format("STRING has no method `{}`", name));
}

// Works on the shared list record itself, so a change shows through every value that refers to it.
// Calls that change items hold an ExclusiveBorrow on `list.guard` while they do so; Find, Contains
// and Join hold a SharedBorrow while they run over the items.
Text list_method(const XValue& recv, std::string_view name, Args& args) {
    XList& list = *recv.as_list();
    if (name == "Add") {
        if (args.size() != 1) return err(count_error(name, 1));
        ExclusiveBorrow b(list.guard);
        list.items.push_back(std::move(args[0]));
        list.account();
        return XValue();
    }
    if (name == "Insert") {
        if (args.size() != 2) return err(count_error(name, 2));
        const XValue& ix = args[0];
        int64_t i;
        if (ix.kind() == Kind::Integer) {
            i = ix.as_int();
        } else if (ix.kind() == Kind::Float && float_is_integral(ix.as_float()) &&
                   std::fabs(ix.as_float()) < 9.2e18) {
            i = static_cast<int64_t>(ix.as_float());
        } else {
            return err("Insert(index, value)");
        }
        ExclusiveBorrow b(list.guard);
        // An index equal to the size is allowed and appends. Negative indices are refused here,
        // while Remove counts them from the end.
        if (i < 0 || static_cast<uint64_t>(i) > list.items.size())
            return err(fmt::format("index {} is out of range", ix.to_text()));
        list.items.insert(list.items.begin() + i, std::move(args[1]));
        list.account();
        return XValue();
    }
    if (name == "Remove") {
        if (args.size() != 1) return err(count_error(name, 1));
        // Declared outside the block so that the item outlives the borrow and is returned after
        // the guard is released. The argument is an index, not a value to look for: Remove(-1)
        // takes out the last item.
        XValue removed;
        {
            ExclusiveBorrow b(list.guard);
            auto pos = resolve_index(args[0], list.items.size());
            if (!pos) return std::unexpected(std::move(pos.error()));
            removed = std::move(list.items[*pos]);
            list.items.erase(list.items.begin() + static_cast<std::ptrdiff_t>(*pos));
        }
        return removed;
    }
    if (name == "Pop") {
        ExclusiveBorrow b(list.guard);
        // An empty list is no error: the caller gets a default XValue, and back() is never called
        // on an empty vector.
        if (list.items.empty()) return XValue();
        XValue last = std::move(list.items.back());
        list.items.pop_back();
        return last;
    }
    if (name == "Find" || name == "Contains") {
        if (args.size() != 1) return err(count_error(name, 1));
        // Both names share one scan that stops at the first equal item. In a list of 5, 7, 7,
        // Find(7) gives 1; -1 means no match, which Contains turns into FALSE.
        int64_t found = -1;
        {
            SharedBorrow b(list.guard);
            for (size_t i = 0; i < list.items.size(); ++i)
                if (list.items[i].equals(args[0])) {
                    found = static_cast<int64_t>(i);
                    break;
                }
        }
        if (name == "Find") return XValue::integer(found);
        return XValue::boolean(found >= 0);
    }
    if (name == "Join") {
        // Without an argument the items are joined directly. The separator is made before the
        // borrow starts, and it is written before each item but the first, so an empty list gives
        // an empty text.
        std::string sep = args.empty() ? std::string() : arg_text(args[0]);
        std::string out;
        SharedBorrow b(list.guard);
        for (size_t i = 0; i < list.items.size(); ++i) {
            if (i) out += sep;
            list.items[i].write_text(out);
        }
        return XValue::string(std::move(out));
    }
    if (name == "Copy") return XValue::from_list(copy_items(list));
    if (name == "Clear") {
        // The items are swapped into `old`, which is destroyed only after the inner block has
        // released the borrow. Freeing an item can free further records it owns, and by then this
        // list is already empty and its guard is no longer held.
        std::vector<XValue> old;
        {
            ExclusiveBorrow b(list.guard);
            old.swap(list.items);
        }
        return XValue();
    }
    if (name == "Reverse") {
        ExclusiveBorrow b(list.guard);
        std::reverse(list.items.begin(), list.items.end());
        return XValue();
    }
    if (name == "Length") return XValue::integer(static_cast<int64_t>(list.items.size()));
    return err(fmt::format("INDEX has no method `{}`", name));
}

// Keys are compared as texts, so arguments of other kinds go through arg_text first. That happens
// before the guard is taken, because the argument may be this same object and turning it into text
// reads it.
Text object_method(const XValue& recv, std::string_view name, Args& args) {
    XObject& obj = *recv.as_object();
    if (name == "Has") {
        if (args.size() != 1) return err(count_error(name, 1));
        std::string key = arg_text(args[0]);
        SharedBorrow b(obj.guard);
        return XValue::boolean(obj.find(key) != nullptr);
    }
    if (name == "Keys") return XValue::from_list(obj.keys());
    if (name == "Remove") {
        if (args.size() != 1) return err(count_error(name, 1));
        std::string key = arg_text(args[0]);
        ExclusiveBorrow b(obj.guard);
        return obj.remove(key);
    }
    if (name == "Length") return XValue::integer(static_cast<int64_t>(obj.entries.size()));
    return err(fmt::format("OBJECT has no method `{}`", name));
}

// `a` is a copy of the components and results are new values, so no method changes the receiver.
Text vector_method(const XValue& recv, std::string_view name, Args& args) {
    const Vec3 a = recv.as_vector();
    if (name == "Length") return XValue::number(std::sqrt((a.x * a.x + a.y * a.y) + a.z * a.z));
    if (name == "Normalize") {
        double sq = (a.x * a.x + a.y * a.y) + a.z * a.z;
        // A zero vector has no direction, and dividing by its length would give NaN, so it is
        // returned unchanged. Otherwise (3, 0, 4) has the length 5 and becomes (0.6, 0, 0.8).
        if (sq > 0) {
            double len = std::sqrt(sq);
            return XValue::vector(a.x / len, a.y / len, a.z / len);
        }
        return recv;
    }
    // Shared argument check of Dot, Cross and Distance: exactly one argument, and it must be a
    // VECTOR. The callers pass its message on as their own failure.
    auto other = [&](std::string_view what) -> std::expected<Vec3, std::string> {
        if (args.size() != 1) return err(count_error(name, 1));
        if (args[0].kind() != Kind::Vector) return err(fmt::format("{} expects a VECTOR", what));
        return args[0].as_vector();
    };
    if (name == "Dot") {
        auto b = other("Dot");
        if (!b) return std::unexpected(b.error());
        return XValue::number((a.x * b->x + a.y * b->y) + a.z * b->z);
    }
    if (name == "Cross") {
        auto b = other("Cross");
        if (!b) return std::unexpected(b.error());
        // The order of the operands matters: (1, 0, 0) crossed with (0, 1, 0) gives (0, 0, 1), and
        // swapping them flips the sign.
        return XValue::vector(a.y * b->z - a.z * b->y, a.z * b->x - a.x * b->z,
                              a.x * b->y - a.y * b->x);
    }
    if (name == "Distance") {
        auto b = other("Distance");
        if (!b) return std::unexpected(b.error());
        double dx = a.x - b->x, dy = a.y - b->y, dz = a.z - b->z;
        return XValue::number(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return err(fmt::format("VECTOR has no member `{}`", name));
}

// Reads trimmed text as an optionally signed decimal integer of 64 bits.
std::optional<int64_t> read_integer(std::string_view t) {
    if (t.empty()) return std::nullopt;
    // std::from_chars accepts a leading minus but no plus, so the plus is skipped here. A plus
    // alone is then refused by the next line.
    size_t start = t[0] == '+' ? 1 : 0;
    if (start == t.size()) return std::nullopt;
    int64_t v = 0;
    auto r = std::from_chars(t.data() + start, t.data() + t.size(), v);
    // The whole text must be used up: "12a" stops at the "a" and is refused. So is
    // 9223372036854775808, one past the largest int64_t, which sets an error code.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    // With its plus skipped, "+-5" would otherwise read as -5.
    if (start == 1 && t.size() > 1 && t[1] == '-') return std::nullopt;
    return v;
}

// Tries the words for infinity and NaN first, in any letter case, then a decimal number. An empty
// result means the text is no number.
std::optional<double> read_float(std::string_view t) {
    if (t.empty()) return std::nullopt;
    size_t start = t[0] == '+' ? 1 : 0;
    // The size is tested first, so `t[1]` is read only when a character follows the plus.
    if (start == t.size() || (start == 1 && t[1] == '-')) return std::nullopt;
    std::string_view body = t.substr(start);
    bool neg = false;
    std::string_view word = body;
    if (!word.empty() && word[0] == '-') {
        neg = true;
        word.remove_prefix(1);
    }
    auto lower = [](std::string_view w) {
        std::string s(w);
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which bytes of non-ASCII text can be where char is signed.
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string lw = lower(word);
    if (lw == "inf" || lw == "infinity") return neg ? -INFINITY : INFINITY;
    if (lw == "nan") return neg ? -NAN : NAN;
    double v = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    // std::from_chars reports too large and too small with the same error and leaves `v`
    // untouched, so strtod reads the text again to tell them apart. It needs a terminated string,
    // hence the copy of the view.
    if (r.ec == std::errc::result_out_of_range) {
        // Overflowing texts read as the infinity of their sign, tiny ones as zero.
        v = std::strtod(std::string(body).c_str(), nullptr);
        return v;
    }
    if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
    return v;
}

}  // namespace

// A negative index counts from the end: with length 3, -1 gives 2, -3 gives 0, and -4 is still
// negative after the addition and fails. A returned position is always below `length`, so callers
// use it without another check; with length 0 every index fails. The error names the index as the
// script gave it.
std::expected<size_t, std::string> resolve_index(const XValue& index, size_t length) {
    int64_t i;
    if (index.kind() == Kind::Integer) {
        i = index.as_int();
    } else if (index.kind() == Kind::Float) {
        double x = index.as_float();
        // The range test is negated as a whole so that NaN, for which every comparison is false,
        // is refused too. The limits are -2^63, which fits an int64_t, and 2^63, which does not
        // and is excluded; this keeps the cast below defined.
        if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0) || x != std::trunc(x))
            return err(fmt::format("index must be an INTEGER, got {}", index.type_name()));
        i = static_cast<int64_t>(x);
    } else {
        return err(fmt::format("index must be an INTEGER, got {}", index.type_name()));
    }
    int64_t pos = i;
    if (pos < 0) pos += static_cast<int64_t>(length);
    if (pos < 0 || static_cast<uint64_t>(pos) >= length)
        return err(fmt::format("index {} is out of range (length {})", index.to_text(), length));
    return static_cast<size_t>(pos);
}

// Chooses the method table by the receiver's kind. The helpers may move values out of `args`, as
// Add and Insert do, so the caller must not rely on its contents afterwards.
std::expected<XValue, std::string> XValue::call_method(const XValue& receiver,
                                                       std::string_view name, Args&& args) {
    switch (receiver.kind()) {
        case Kind::String:
            return string_method(receiver, name, args);
        case Kind::Index:
            return list_method(receiver, name, args);
        case Kind::Object:
            return object_method(receiver, name, args);
        case Kind::Vector:
            return vector_method(receiver, name, args);
        default:
            return err(fmt::format("{} has no member `{}`", receiver.type_name(), name));
    }
}

// The end is exclusive: 2 to 5 gives 2, 3, 4, and an end at or below the start gives an empty
// list. All items are built at once, so memory grows with the length of the range.
XValue make_range(int64_t start, int64_t end) {
    std::vector<XValue> items;
    if (end > start) {
        items.reserve(static_cast<size_t>(end - start));
        for (int64_t i = start; i < end; ++i) items.push_back(XValue::integer(i));
    }
    return XValue::from_list(std::move(items));
}

std::expected<XValue, std::string> Interp::convert_to_type(const XType& type, Args&& args) {
    // Gives a message when the count is wrong and nothing when it is right, so a true `e` in the
    // cases below means failure.
    auto one = [&](std::string_view name) -> std::optional<std::string> {
        if (args.size() != 1) return fmt::format("{}(x) takes one argument", name);
        return std::nullopt;
    };
    switch (type.code) {
        case XType::String: {
            if (auto e = one("STRING")) return err(*e);
            if (args[0].kind() == Kind::String) return args[0];
            return XValue::string(args[0].to_text());
        }
        case XType::Integer: {
            if (auto e = one("INTEGER")) return err(*e);
            const XValue& v = args[0];
            switch (v.kind()) {
                case Kind::Bool:
                    return XValue::integer(v.as_bool() ? 1 : 0);
                case Kind::Integer:
                    return v;
                case Kind::Float:
                    return XValue::integer(float_to_int(v.as_float()));
                case Kind::String: {
                    // Surrounding space is ignored, so " 42 " converts, but "4.5" fails because
                    // the reader stops at the point.
                    if (auto n = read_integer(zuv_base::trim(v.as_text())))
                        return XValue::integer(*n);
                    return err(fmt::format("cannot convert \"{}\" to INTEGER", v.as_text()));
                }
                default:
                    return err(fmt::format("cannot convert {} to INTEGER", v.type_name()));
            }
        }
        case XType::Float: {
            if (auto e = one("FLOAT")) return err(*e);
            const XValue& v = args[0];
            // BOOL has no case here, unlike in the INTEGER conversion, and ends in the error.
            switch (v.kind()) {
                case Kind::Integer:
                    // Beyond 2^53 a double cannot hold every integer, so 9007199254740993 becomes
                    // 9007199254740992.
                    return XValue::number(static_cast<double>(v.as_int()));
                case Kind::Float:
                    return v;
                case Kind::String: {
                    if (auto n = read_float(zuv_base::trim(v.as_text()))) return XValue::number(*n);
                    return err(fmt::format("cannot convert \"{}\" to FLOAT", v.as_text()));
                }
                default:
                    return err(fmt::format("cannot convert {} to FLOAT", v.type_name()));
            }
        }
        case XType::Bool: {
            if (auto e = one("BOOL")) return err(*e);
            return XValue::boolean(args[0].is_truthy());
        }
        case XType::Index:
            // The arguments themselves become the items, whatever their number. A single list
            // argument is not copied but becomes the one item of a new list.
            return XValue::from_list(std::move(args));
        case XType::Object: {
            if (!args.empty()) return err("cannot convert to OBJECT");
            return XValue::adopt_object(new XObject());
        }
        case XType::Vector: {
            if (args.empty()) return XValue::vector(0, 0, 0);
            // One number fills all three components, so 2 gives (2, 2, 2), and a VECTOR is
            // returned as it is.
            if (args.size() == 1) {
                if (args[0].kind() == Kind::Vector) return args[0];
                if (!args[0].is_number()) return err("VECTOR takes (x, y, z)");
                double n = args[0].number_value();
                return XValue::vector(n, n, n);
            }
            // Must come before the loop, since `c` has room for three numbers only. Missing
            // components stay 0: the arguments 1 and 2 give (1, 2, 0).
            if (args.size() > 3) return err("VECTOR takes (x, y, z)");
            double c[3] = {0, 0, 0};
            for (size_t i = 0; i < args.size(); ++i) {
                std::string e;
                if (!args[i].to_number(c[i], e)) return err(e);
            }
            return XValue::vector(c[0], c[1], c[2]);
        }
        default:
            return err(fmt::format("cannot convert to {}", type.to_text()));
    }
}

}  // namespace zuv_x
