/*
 * Builds the one-line texts for value faults as plain strings and keeps no state between calls.
 * The unknown-name texts hand a non-empty list of names to one_of and word the empty case
 * themselves. Apart from quoted, the functions insert their text arguments unchanged, so a caller
 * that needs control characters escaped has to pass the text through quoted first.
 */
#include "zuv_base/value_messages.hpp"

#include <fmt/format.h>

namespace zuv_base::value_message {

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case 0:
                out += "\\0";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7f) {
            out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
            // U+0080..U+009F, the second set of control characters.
            out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(s[i + 1]));
            ++i;
        } else {
            // Bytes from 0x80 up land here one by one, so other UTF-8 sequences pass through
            // intact, and malformed ones are not rejected.
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view field) {
    return fmt::format("missing field `{}`", field);
}

std::string duplicate_field(std::string_view field) {
    return fmt::format("duplicate field `{}`", field);
}

std::string one_of(std::span<const std::string_view> names) {
    switch (names.size()) {
        case 0:
            return "nothing";
        case 1:
            return fmt::format("`{}`", names[0]);
        case 2:
            return fmt::format("`{}` or `{}`", names[0], names[1]);
        default: {
            std::string out = "one of ";
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (i > 0) out += ", ";
                out += fmt::format("`{}`", names[i]);
            }
            return out;
        }
    }
}

std::string unknown_field(std::string_view field, std::span<const std::string_view> expected) {
    // Handled before one_of, which would otherwise make the text end in "expected nothing".
    if (expected.empty()) return fmt::format("unknown field `{}`, there are no fields", field);
    return fmt::format("unknown field `{}`, expected {}", field, one_of(expected));
}

std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
    if (expected.empty())
        return fmt::format("unknown variant `{}`, there are no variants", variant);
    return fmt::format("unknown variant `{}`, expected {}", variant, one_of(expected));
}

std::string with_elements(std::string_view expecting, std::size_t count) {
    // The singular is used for exactly 1, so a count of 0 reads "with 0 elements".
    return fmt::format("{} with {} element{}", expecting, count, count == 1 ? "" : "s");
}

}  // namespace zuv_base::value_message
