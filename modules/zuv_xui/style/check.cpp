/*
 * Checks the attribute names and values of a parsed document against the tables below.
 * check_document walks the tree and hands each element to one Checker, which reduces a name to its
 * bare property with property_of and judges the value by that property. A `style` attribute is
 * split into declarations that take the same route. One Checker serves one document, because its
 * two sets of names and values already reported keep a repeated mistake to a single warning. The
 * tables stand apart from the code that reads the properties, so a property or listed value added
 * there must be added here too, or documents using it draw warnings.
 */
#include "zuv_xui/style/check.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zuv_base/text.hpp"
#include "zuv_xui/doc/parse.hpp"
#include "zuv_xui/doc/text.hpp"
#include "zuv_xui/style/style.hpp"

namespace zuv_xui {

namespace {

// Every attribute and style property that an element, the layout, the
// drawing or the runtime reads.
constexpr std::array<std::string_view, 49> kProperties{"id",
                                                       "class",
                                                       "style",
                                                       "text",
                                                       "name",
                                                       "on",
                                                       "anchor",
                                                       "x",
                                                       "y",
                                                       "left",
                                                       "right",
                                                       "top",
                                                       "bottom",
                                                       "width",
                                                       "height",
                                                       "position",
                                                       "margin",
                                                       "padding",
                                                       "gap",
                                                       "direction",
                                                       "flex-direction",
                                                       "align",
                                                       "align-items",
                                                       "align-self",
                                                       "justify",
                                                       "justify-content",
                                                       "overflow",
                                                       "background",
                                                       "background-color",
                                                       "border",
                                                       "border-bottom",
                                                       "border-radius",
                                                       "box-shadow",
                                                       "opacity",
                                                       "tint",
                                                       "fit",
                                                       "font-size",
                                                       "color",
                                                       "text-color",
                                                       "text-align",
                                                       "visible",
                                                       "display",
                                                       "scale",
                                                       "script",
                                                       "key",
                                                       "src",
                                                       "sprite",
                                                       "interface",
                                                       "flex"};

constexpr std::array<std::string_view, 5> kColorProperties{
    "color", "background", "background-color", "text-color", "tint"};
// Feeds only the suggestion and the list in the colour message. Whether a colour is accepted is
// decided by parse_color, so adding a name here does not make it valid.
constexpr std::array<std::string_view, 12> kColorNames{"red",    "blue",   "gray",  "grey",
                                                       "white",  "black",  "green", "yellow",
                                                       "orange", "purple", "none",  "transparent"};
constexpr std::array<std::string_view, 17> kAnchors{
    "top-left",      "top",           "top-right",      "left",           "center",
    "right",         "bottom-left",   "bottom",         "bottom-right",   "fill",
    "stretch",       "stretch-top",   "stretch-bottom", "stretch-middle", "stretch-left",
    "stretch-right", "stretch-center"};
// Words an anchor may be put together from. Neither their order nor their number is checked, so
// `left-top` passes although kAnchors holds only `top-left`.
constexpr std::array<std::string_view, 6> kAnchorWords{"top",   "bottom", "left",
                                                       "right", "center", "middle"};

// Ties a property to the complete list of values it accepts. The span only refers to the list, so
// the array behind it must outlive the entry, as the constants here do.
struct ClosedValues {
    std::string_view property;
    std::span<const std::string_view> values;
};
constexpr std::array<std::string_view, 4> kDirections{"row", "column", "row-reverse",
                                                      "column-reverse"};
constexpr std::array<std::string_view, 11> kAligns{"start",  "center",     "end",     "stretch",
                                                   "top",    "left",       "middle",  "right",
                                                   "bottom", "flex-start", "flex-end"};
constexpr std::array<std::string_view, 11> kJustifies{
    "start",    "center",  "middle",        "end",  "right",     "bottom",
    "flex-end", "between", "space-between", "left", "flex-start"};
constexpr std::array<std::string_view, 3> kFits{"cover", "contain", "stretch"};
constexpr std::array<std::string_view, 2> kBooleans{"true", "false"};
// Alternative spellings of a property share one array, so `align` and `align-items` cannot drift
// apart. A property missing from this table and without a branch of its own in value_warning
// accepts any value.
constexpr std::array<ClosedValues, 8> kClosed{{
    {"direction", kDirections},
    {"flex-direction", kDirections},
    {"align", kAligns},
    {"align-items", kAligns},
    {"align-self", kAligns},
    {"justify", kJustifies},
    {"justify-content", kJustifies},
    {"fit", kFits},
}};

// Compares exactly, case included. Callers that want to ignore case lower the name first, as the
// anchor and `visible` checks do.
bool contains(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The property a name sets: itself, or the part after a state or class
// prefix ("hover-background", "danger-color").
std::optional<std::string_view> property_of(std::string_view name) {
    // The whole name is tried first, so `background-color` stays itself and is not read as `color`
    // with the prefix `background`.
    if (contains(kProperties, name)) return name;
    for (std::size_t dash = name.find('-'); dash != std::string_view::npos;
         dash = name.find('-', dash + 1)) {
        // Dashes are tried from the left, so the longest known ending wins:
        // `hover-background-color` fails as a whole, then the first dash leaves
        // `background-color`, and the loop stops before it reaches `color`.
        const std::string_view rest = name.substr(dash + 1);
        // The prefix must not be empty, so `-color` is not taken for `color`. What the prefix says
        // is not checked.
        if (dash > 0 && contains(kProperties, rest)) return rest;
    }
    return std::nullopt;
}

// The property name most likely meant, keeping a prefix the name had.
std::optional<std::string> meant_property(std::string_view name) {
    // A match for the whole name is preferred. Only without one is each ending after a dash
    // compared, and the text up to and including that dash is put back in front of the match, so a
    // suggestion for `hover-colr` still starts with `hover-`.
    if (auto meant = zuv_base::closest_name(name, kProperties)) return std::string(*meant);
    for (std::size_t dash = name.find('-'); dash != std::string_view::npos;
         dash = name.find('-', dash + 1)) {
        if (dash == 0) continue;
        if (auto meant = zuv_base::closest_name(name.substr(dash + 1), kProperties))
            return std::string(name.substr(0, dash + 1)) + std::string(*meant);
    }
    return std::nullopt;
}

// Accepts a listed anchor or any run of anchor words separated by dashes or spaces, without regard
// to case. `Bottom Center` is not in kAnchors, but it splits into `bottom` and `center`, which are
// both known.
bool anchor_known(std::string_view value) {
    const std::string whole = ascii_lower(trim(value));
    if (contains(kAnchors, whole)) return true;
    bool any = false;
    for (std::size_t at = 0; at <= whole.size();) {
        std::size_t end = whole.find_first_of("- ", at);
        if (end == std::string::npos) end = whole.size();
        const std::string_view word = std::string_view(whole).substr(at, end - at);
        // Two separators in a row, or one at either end, produce an empty word, which is skipped
        // rather than refused.
        if (!word.empty()) {
            if (!contains(kAnchorWords, word)) return false;
            any = true;
        }
        // When no separator is left, `end` is the size of the text, so this steps one past it and
        // ends the loop.
        at = end + 1;
    }
    // Text without a single word, such as an empty value or a lone dash, is not an anchor.
    return any;
}

std::string did_you_mean(std::optional<std::string_view> meant) {
    return meant ? fmt::format("; did you mean `{}`?", *meant) : std::string();
}

// The warning for one property's value, if it has one.
std::optional<std::string> value_warning(std::string_view property, std::string_view value) {
    // Messages quote the trimmed value in the author's own case; lowered copies serve only for
    // comparing.
    const std::string_view trimmed = trim(value);
    if (property == "anchor") {
        if (anchor_known(trimmed)) return std::nullopt;
        const std::string lowered = ascii_lower(trimmed);
        return fmt::format("`anchor` does not know `{}`{}", trimmed,
                           did_you_mean(zuv_base::closest_name(lowered, kAnchors)));
    }
    if (contains(kColorProperties, property)) {
        // An empty colour is let through, as is an empty value of a kClosed property below. An
        // empty `anchor` or `visible` does get a warning.
        if (trimmed.empty() || parse_color(trimmed)) return std::nullopt;
        const std::string lowered = ascii_lower(trimmed);
        // With a near name the message is short; otherwise it spells out every accepted form,
        // since there is nothing better to point to.
        if (auto meant = zuv_base::closest_name(lowered, kColorNames))
            return fmt::format("`{}` does not know the colour `{}`; did you mean `{}`?", property,
                               trimmed, *meant);
        return fmt::format(
            "`{}` does not know the colour `{}` (colours are #rgb, #rgba, #rrggbb, #rrggbbaa, "
            "rgb(…), rgba(…) or one of {})",
            property, trimmed, fmt::join(kColorNames, ", "));
    }
    if (property == "visible") {
        if (contains(kBooleans, ascii_lower(trimmed))) return std::nullopt;
        return fmt::format("`visible` is `true` or `false`, not `{}`", trimmed);
    }
    for (const ClosedValues& closed : kClosed) {
        if (closed.property != property) continue;
        // Compared as written, without lowering, so `Row` is reported for `direction` while `TRUE`
        // passes for `visible`.
        if (trimmed.empty() || contains(closed.values, trimmed)) return std::nullopt;
        return fmt::format("`{}` does not know `{}`{}", property, trimmed,
                           did_you_mean(zuv_base::closest_name(trimmed, closed.values)));
    }
    return std::nullopt;
}

// Gathers the warnings of one document. It keeps only a view of the text, which must stay alive
// while elements are being checked because offsets are turned into lines and columns from it.
class Checker {
  public:
    explicit Checker(std::string_view text) : text_(text) {}

    void element(const InterfaceElement& element) {
        for (std::size_t i = 0; i < element.attributes.size(); ++i) {
            const auto& [name, value] = element.attributes[i];
            // `_text` is not in kProperties, so without this it would be reported as an unknown
            // attribute.
            if (name == "_text") continue;
            // Spans are matched to attributes by index. The list may be shorter than the
            // attributes or hold empty entries, and the warning then points to the start of the
            // element.
            const std::optional<AttributeSpan> span =
                i < element.attribute_spans.size() ? element.attribute_spans[i] : std::nullopt;
            const std::size_t name_at = span ? span->start : element.start;
            const std::size_t value_at = span ? span->value_start : element.start;
            if (name == "style") {
                style(value, value_at);
                continue;
            }
            property(name, value, name_at, value_at);
        }
    }

    // Moves the warnings out, so it is called once, after the last element.
    std::vector<DocumentWarning> take() { return std::move(warnings_); }

  private:
    void property(std::string_view name, std::string_view value, std::size_t name_at,
                  std::size_t value_at) {
        const std::optional<std::string_view> known = property_of(name);
        if (!known) {
            // The insert both tests and records the name, so the search for a near name runs only
            // at its first appearance.
            if (unknown_names_.insert(std::string(name)).second) {
                const auto meant = meant_property(name);
                add(fmt::format("unknown attribute `{}`{}", name,
                                meant ? fmt::format("; did you mean `{}`?", *meant) : ""),
                    name_at);
            }
            return;
        }
        if (auto warning = value_warning(*known, value)) {
            // The key is built from the bare property and the trimmed value, so `color="gold"` and
            // `hover-color=" gold "` count as the same mistake and only the first is reported.
            // Values that pass are not recorded.
            if (reported_values_.insert(fmt::format("{}={}", *known, trim(value))).second)
                add(std::move(*warning), value_at);
        }
    }

    // `style="width: 420; gap: 4"`: each declaration at its own place.
    void style(std::string_view declarations, std::size_t value_at) {
        // Running up to and including the size lets an empty text or a closing `;` yield one last
        // empty declaration, which has no colon and is passed over.
        for (std::size_t at = 0; at <= declarations.size();) {
            std::size_t end = declarations.find(';', at);
            if (end == std::string_view::npos) end = declarations.size();
            const std::string_view declaration = declarations.substr(at, end - at);
            const std::size_t colon = declaration.find(':');
            if (colon != std::string_view::npos) {
                const std::string_view raw_name = declaration.substr(0, colon);
                const std::string name = ascii_lower(trim(raw_name));
                // For `width: 420; gap: 4` the second declaration starts at 11 and its raw name is
                // ` gap`. Of those 4 characters 3 remain after trimming, so the name lies at
                // value_at + 11 + 1.
                const std::size_t name_at =
                    value_at + at + (raw_name.size() - trim_start_size(raw_name));
                // The name's place is passed twice, so a wrong value inside `style` is reported
                // where its declaration's name starts.
                if (!name.empty()) property(name, declaration.substr(colon + 1), name_at, name_at);
            }
            at = end + 1;
        }
    }

    // Returns the length left after the leading blanks, not the number of blanks; the caller
    // subtracts it from the full size to get the offset.
    static std::size_t trim_start_size(std::string_view text) {
        std::size_t skipped = 0;
        while (skipped < text.size() && (text[skipped] == ' ' || text[skipped] == '\t' ||
                                         text[skipped] == '\n' || text[skipped] == '\r'))
            ++skipped;
        return text.size() - skipped;
    }

    void add(std::string message, std::size_t offset) {
        const auto [line, column] = line_and_column(text_, offset);
        warnings_.push_back({std::move(message), line, column});
    }

    std::string_view text_;
    std::vector<DocumentWarning> warnings_;
    std::set<std::string> unknown_names_;
    std::set<std::string> reported_values_;
};

}  // namespace

std::string DocumentWarning::text() const {
    return fmt::format("line {}, column {}: {}", line, column, message);
}

// `text` must be the very text `root` was parsed from, since the stored offsets are looked up in
// it.
std::vector<DocumentWarning> check_document(const InterfaceElement& root, std::string_view text) {
    Checker checker(text);
    // Walked with a list of its own, in document order, so no tree depth can
    // exhaust the stack.
    std::vector<const InterfaceElement*> pending{&root};
    while (!pending.empty()) {
        const InterfaceElement& element = *pending.back();
        pending.pop_back();
        checker.element(element);
        // Pushed last to first, so the first child is popped next and its whole subtree is checked
        // before its sibling. The order matters beyond the listing: a repeated mistake is reported
        // at the first place visited.
        for (auto child = element.children.rbegin(); child != element.children.rend(); ++child)
            pending.push_back(&*child);
    }
    return checker.take();
}

}  // namespace zuv_xui
