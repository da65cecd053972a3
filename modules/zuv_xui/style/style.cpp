/*
 * Turns the text of interface attributes into typed style values, after choosing which attribute
 * or inline declaration applies to an element. Lookup runs from state_style_property into
 * style_property, and the view it yields is then handed to one of the parse functions. Lengths
 * take two steps: parse_length reads number and unit, then resolve_length applies a base and a
 * scale to get pixels. Colours leave parse_color already premultiplied. Nothing is remembered
 * between calls, and unreadable text ends as nullopt or as a default value, not as an error.
 */
#include "zuv_xui/style/style.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "zuv_xui/doc/text.hpp"

namespace zuv_xui {

namespace {

// Calls `piece` with each run of `text` between any of the `separators`
// (empty runs included) until it returns true; whether one did.
template <typename Piece>
bool each_piece(std::string_view text, std::string_view separators, Piece piece) {
    // The bound is `<=` so that a run ending at the very end of the text still counts: "a;" gives
    // "a" and then an empty run, and an empty text gives one empty run. After the last run `at`
    // becomes size + 1, which ends the loop.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find_first_of(separators, at);
        if (end == std::string_view::npos) end = text.size();
        if (piece(text.substr(at, end - at))) return true;
        at = end + 1;
    }
    return false;
}

// Also true for an empty word, which parse_border never passes, since it asks only about words
// that parse_color accepted.
bool all_ascii_letters(std::string_view word) {
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Gives nullopt both for text that is no length and for `Fr` and `Auto`, so the callers below skip
// the two alike.
std::optional<float> resolved(std::string_view word, float base, float scale) {
    const auto length = parse_length(word);
    if (!length) return std::nullopt;
    return resolve_length(*length, base, scale);
}

std::optional<std::uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// Each character is checked before the length is judged, so one bad digit rejects the text
// whatever its size.
std::optional<Color32> parse_hex(std::string_view digits) {
    std::uint8_t values[8] = {};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const auto value = hex_digit(digits[i]);
        if (!value) return std::nullopt;
        // Digits past the eighth are still checked but not stored, which keeps the write inside
        // the array; the switch then rejects that length.
        if (i < 8) values[i] = *value;
    }
    const auto pair = [&](std::size_t i) {
        return static_cast<std::uint8_t>(values[i] * 16 + values[i + 1]);
    };
    // Times 17 repeats the digit, as short colours require: f gives 255 and 8 gives 136, the same
    // as "88".
    const auto single = [&](std::size_t i) { return static_cast<std::uint8_t>(values[i] * 17); };
    switch (digits.size()) {
        case 3:
            return premultiply(single(0), single(1), single(2), 255);
        case 4:
            return premultiply(single(0), single(1), single(2), single(3));
        case 6:
            return premultiply(pair(0), pair(2), pair(4), 255);
        case 8:
            return premultiply(pair(0), pair(2), pair(4), pair(6));
        default:
            return std::nullopt;
    }
}

// Expects text already in lower case, since the prefixes are compared exactly. The prefix only
// decides how much to cut off: "rgb(" takes a fourth piece as alpha just as "rgba(" does, and
// pieces after the fourth are ignored.
std::optional<Color32> parse_functional(std::string_view lowered) {
    std::string_view inside;
    if (lowered.starts_with("rgba(")) {
        inside = lowered.substr(5);
    } else if (lowered.starts_with("rgb(")) {
        inside = lowered.substr(4);
    } else {
        return std::nullopt;
    }
    if (!inside.ends_with(')')) return std::nullopt;
    inside.remove_suffix(1);
    std::vector<std::string_view> pieces;
    each_piece(inside, ",", [&](std::string_view piece) {
        pieces.push_back(trim(piece));
        return false;
    });
    if (pieces.size() < 3) return std::nullopt;
    std::uint8_t channels[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto n = parse_number(pieces[i]);
        if (!n) return std::nullopt;
        // The clamp comes before the cast because converting an out-of-range float to a byte is
        // undefined. The fraction is cut, not rounded: 127.9 gives 127.
        channels[i] = static_cast<std::uint8_t>(std::clamp(*n, 0.0f, 255.0f));
    }
    std::uint8_t alpha = 255;
    // An unreadable alpha leaves the colour opaque, whereas an unreadable channel above rejects
    // it. Alpha is rounded: 0.5 becomes 127.5 and then 128.
    if (pieces.size() > 3) {
        if (const auto a = parse_number(pieces[3])) {
            alpha = static_cast<std::uint8_t>(std::round(std::clamp(*a, 0.0f, 1.0f) * 255.0f));
        }
    }
    return premultiply(channels[0], channels[1], channels[2], alpha);
}

std::optional<Color32> named_color(std::string_view name) {
    struct Named {
        std::string_view name;
        Color32 color;
    };
    // These entries skip premultiply, so they must be stored premultiplied. That holds while alpha
    // is 255, or 0 with all channels 0; a half-transparent entry would need its channels scaled by
    // hand.
    static constexpr Named table[] = {
        {"red", {235, 64, 52, 255}},     {"blue", {10, 132, 255, 255}},
        {"gray", {142, 142, 147, 255}},  {"grey", {142, 142, 147, 255}},
        {"white", {255, 255, 255, 255}}, {"black", {0, 0, 0, 255}},
        {"green", {52, 199, 89, 255}},   {"yellow", {255, 214, 10, 255}},
        {"orange", {255, 149, 0, 255}},  {"purple", {175, 82, 222, 255}},
        {"none", {0, 0, 0, 0}},          {"transparent", {0, 0, 0, 0}},
    };
    for (const Named& entry : table) {
        if (entry.name == name) return entry.color;
    }
    return std::nullopt;
}

}  // namespace

std::optional<float> resolve_length(const Length& length, float base, float scale) {
    switch (length.kind) {
        case LengthKind::Px:
            return length.value * scale;
        case LengthKind::Percent:
            // The scale plays no part here: 50% of a base of 200 is 100 at every scale.
            return length.value * base / 100.0f;
        case LengthKind::Em:
            // An em is a fixed 16 units and does not follow the element's font size: 1.5em at
            // scale 2 is 48 pixels.
            return length.value * 16.0f * scale;
        case LengthKind::Fr:
        case LengthKind::Auto:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string_view> style_property(const InterfaceElement& element,
                                               std::string_view name) {
    if (auto value = element.attribute(name)) return value;
    // Filled from inside the lambda, whose own return value only tells each_piece whether to stop.
    std::optional<std::string_view> found;
    for (const auto& [key, value] : element.attributes) {
        if (key != "style") continue;
        // Stopping at the first match means an earlier declaration wins, unlike in CSS: "gap: 4;
        // gap: 8" gives 4. Only the first colon splits a declaration, so the value may contain
        // more of them.
        const bool declared = each_piece(value, ";", [&](std::string_view declaration) {
            const std::size_t colon = declaration.find(':');
            if (colon == std::string_view::npos ||
                !equals_ignore_ascii_case(trim(declaration.substr(0, colon)), name))
                return false;
            found = trim(declaration.substr(colon + 1));
            return true;
        });
        if (declared) return found;
    }
    return std::nullopt;
}

std::optional<std::string_view> state_style_property(const InterfaceElement& element,
                                                     std::string_view name,
                                                     const ElementState& state) {
    // Each variant goes through style_property, so "hover-color" may be an attribute or an inline
    // declaration. The separator is for class names, as the state prefixes already end in a
    // hyphen. `key` dies with the call, so the result must view the element's text and not the
    // key.
    const auto prefixed = [&](std::string_view prefix, std::string_view separator = {}) {
        std::string key(prefix);
        key += separator;
        key += name;
        return style_property(element, key);
    };
    // A state without its own variant falls through to the next one, separately for each property.
    // A pressed and hovered element with only "pressed-color" and "hover-background" therefore
    // uses both.
    if (state.pressed) {
        if (auto value = prefixed("pressed-")) return value;
    }
    if (state.hover) {
        if (auto value = prefixed("hover-")) return value;
    }
    if (state.focus) {
        if (auto value = prefixed("focus-")) return value;
    }
    for (const std::string& c : state.classes) {
        if (auto value = prefixed(c, "-")) return value;
    }
    for (std::string_view c : element.classes()) {
        if (auto value = prefixed(c, "-")) return value;
    }
    return style_property(element, name);
}

// The keywords ignore case, but the unit suffixes must be in lower case. Space between number and
// unit is allowed, since the number is trimmed again after the suffix is cut.
std::optional<Length> parse_length(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    if (text.size() == 4) {
        if (equals_ignore_ascii_case(text, "fill")) return Length{LengthKind::Fr, 1.0f};
        if (equals_ignore_ascii_case(text, "auto")) return Length{LengthKind::Auto, 0.0f};
    }
    const auto number_before = [&](std::size_t suffix) {
        return parse_number(trim(text.substr(0, text.size() - suffix)));
    };
    LengthKind kind = LengthKind::Px;
    std::optional<float> number;
    if (text.ends_with("fr")) {
        kind = LengthKind::Fr;
        number = number_before(2);
        // Negative shares count as 0; the other units keep their sign, so negative offsets remain
        // possible.
        if (number) number = std::max(*number, 0.0f);
    } else if (text.ends_with('%')) {
        kind = LengthKind::Percent;
        number = number_before(1);
    } else if (text.size() >= 3 && text.ends_with("rem")) {
        kind = LengthKind::Em;
        number = number_before(3);
    } else if (text.ends_with("em")) {
        kind = LengthKind::Em;
        number = number_before(2);
    } else if (text.ends_with("px")) {
        number = number_before(2);
    } else {
        number = parse_number(text);
    }
    if (!number) return std::nullopt;
    return Length{kind, *number};
}

BoxSides parse_box_sides(std::string_view text, float base, float scale) {
    // Skipped words leave no gap, so the count that picks the layout is that of the readable ones:
    // "4 x 8" is read as "4 8", with 4 for top and bottom and 8 for the sides.
    std::vector<float> kept;
    for (std::string_view word : split_white_space(text)) {
        if (const auto value = resolved(word, base, scale)) kept.push_back(*value);
    }
    switch (kept.size()) {
        case 0:
            return {};
        case 1:
            return {kept[0], kept[0], kept[0], kept[0]};
        case 2:
            return {kept[0], kept[1], kept[0], kept[1]};
        case 3:
            return {kept[0], kept[1], kept[2], kept[1]};
        // Four or more; words after the fourth are ignored.
        default:
            return {kept[0], kept[1], kept[2], kept[3]};
    }
}

Color32 premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    const auto times_alpha = [a](std::uint8_t c) {
        // Rounded division by 255 without dividing. For c = 255 and a = 128, t is 32768, adding
        // its upper part 128 gives 32896, and the shift leaves 128. The largest t is 65153, so
        // nothing overflows.
        const std::uint32_t t = std::uint32_t{c} * a + 128;
        return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
    };
    return {times_alpha(r), times_alpha(g), times_alpha(b), a};
}

std::optional<Color32> parse_color(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    if (text.starts_with('#')) return parse_hex(text.substr(1));
    // Kept in a variable because parse_functional and named_color work on views of it. Hex colours
    // return before this, as hex_digit takes both cases.
    const std::string lowered = ascii_lower(text);
    if (auto color = parse_functional(lowered)) return color;
    return named_color(lowered);
}

std::optional<Border> parse_border(std::string_view text, float base, float scale) {
    std::optional<float> width;
    std::optional<Color32> color;
    for (std::string_view word : split_white_space(text)) {
        const auto as_color = parse_color(word);
        // A word that is neither colour nor length, such as "solid", is passed over. When several
        // colours or widths are given, the last one wins.
        if (as_color &&
            (word.starts_with('#') || word.starts_with("rgb") || all_ascii_letters(word))) {
            color = as_color;
        } else if (const auto value = resolved(word, base, scale)) {
            width = value;
        }
    }
    // "none" is also a named colour, so without this test it would give a transparent border of
    // width 1. A missing width counts as 1 pixel, not multiplied by the scale.
    if (!color || equals_ignore_ascii_case(trim(text), "none")) return std::nullopt;
    return Border{width.value_or(1.0f), *color};
}

std::optional<BoxShadow> parse_box_shadow(std::string_view text, float base, float scale) {
    std::vector<float> numbers;
    std::optional<Color32> color;
    for (std::string_view word : split_white_space(text)) {
        const auto as_color = parse_color(word);
        // Unlike in parse_border, a bare colour name is not accepted here.
        if (as_color && (word.starts_with('#') || word.starts_with("rgb"))) {
            color = as_color;
        } else if (const auto value = resolved(word, base, scale)) {
            numbers.push_back(*value);
        }
    }
    if (!color) return std::nullopt;
    // Pads with zeros so that the four reads below stay in bounds: "0 4 #000" has a blur and
    // spread of 0.
    numbers.resize(std::max<std::size_t>(numbers.size(), 4), 0.0f);
    return BoxShadow{numbers[0], numbers[1], numbers[2], numbers[3], *color};
}

Anchor parse_anchor(std::string_view text) {
    const std::string whole = ascii_lower(trim(text));
    struct Keyword {
        std::string_view text;
        Anchor anchor;
    };
    static constexpr Keyword keywords[] = {
        {"fill", {Align::Stretch, Align::Stretch}},
        {"stretch", {Align::Stretch, Align::Stretch}},
        {"stretch-top", {Align::Stretch, Align::Start}},
        {"stretch-bottom", {Align::Stretch, Align::End}},
        {"stretch-middle", {Align::Stretch, Align::Center}},
        {"stretch-left", {Align::Start, Align::Stretch}},
        {"stretch-right", {Align::End, Align::Stretch}},
        {"stretch-center", {Align::Center, Align::Stretch}},
    };
    // Whole keywords go first, because the word loop below knows neither "fill" nor "stretch".
    for (const Keyword& keyword : keywords) {
        if (keyword.text == whole) return keyword.anchor;
    }
    std::optional<Align> horizontal, vertical;
    each_piece(whole, "- ", [&](std::string_view word) {
        if (word == "top") {
            vertical = Align::Start;
        } else if (word == "bottom") {
            vertical = Align::End;
        } else if (word == "left") {
            horizontal = Align::Start;
        } else if (word == "right") {
            horizontal = Align::End;
        } else if (word == "center" || word == "middle") {
            // Fills only the axes still unset, while a side word overwrites its axis. So
            // "left-center" and "center-left" both end as left and vertically centred.
            if (!horizontal) horizontal = Align::Center;
            if (!vertical) vertical = Align::Center;
        }
        return false;
    });
    // "top" alone is centred horizontally. "left" or "right" alone is centred vertically.
    if (vertical && !horizontal) horizontal = Align::Center;
    if (horizontal && !vertical) {
        const bool middle =
            *horizontal == Align::Center || *horizontal == Align::End || whole == "left";
        vertical = middle ? Align::Center : Align::Start;
    }
    return {horizontal.value_or(Align::Start), vertical.value_or(Align::Start)};
}

Align parse_align(std::string_view text) {
    text = trim(text);
    if (text == "top" || text == "left" || text == "start" || text == "flex-start") {
        return Align::Start;
    }
    if (text == "center" || text == "middle") return Align::Center;
    if (text == "end" || text == "right" || text == "bottom" || text == "flex-end") {
        return Align::End;
    }
    // Unknown and empty text means Stretch here, whereas parse_justify falls back to Start. Both
    // compare case exactly.
    return Align::Stretch;
}

Justify parse_justify(std::string_view text) {
    text = trim(text);
    if (text == "center" || text == "middle") return Justify::Center;
    if (text == "end" || text == "right" || text == "bottom" || text == "flex-end") {
        return Justify::End;
    }
    if (text == "between" || text == "space-between") return Justify::SpaceBetween;
    return Justify::Start;
}

std::string_view strip_px_suffixes(std::string_view text) {
    while (text.ends_with("px")) text.remove_suffix(2);
    return text;
}

}  // namespace zuv_xui
