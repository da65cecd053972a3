/*
 * Keeps an interface file as markup text and as a parsed element tree, and moves edits between the
 * two. An edit changes the tree, then commit_document writes it back to the text and records the
 * earlier text for undo; undo and redo swap texts and parse the result again. Saving parses the
 * text and checks the file on disk before anything is written. Elements are addressed by index
 * paths such as "root.2.1", which can name a different element once siblings are added or removed.
 * The remaining functions read colours, lengths and properties from the tree, search it, and add
 * palette elements to it.
 */
#include "zuv_editor_core/interface_document.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_editor_core/palette_match.hpp"
#include "zuv_editor_core/save_check.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_xui/doc/parse.hpp"
#include "zuv_xui/doc/write.hpp"

namespace zuv_editor {
namespace {

// Folds only A to Z; bytes outside ASCII must be identical.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// An unsigned decimal index with an optional leading "+", that fits in 64
// bits.
std::optional<std::size_t> parse_index(std::string_view text) {
    // std::from_chars takes no leading plus, so it is removed here. The next line refuses a second
    // sign, as in "++1".
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "3x" is refused rather than read as 3.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return static_cast<std::size_t>(value);
}

// A whole decimal float text: an optional sign, no white space.
std::optional<float> parse_float(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Without this, "+-5" would be read as -5 once its plus is gone.
        if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return std::nullopt;
    // Beyond the 32-bit range the number counts as infinite.
    if (ec == std::errc::result_out_of_range) {
        return text.starts_with('-') ? -INFINITY : INFINITY;
    }
    if (ec != std::errc()) return std::nullopt;
    return value;
}

// Needs at least two characters, since both are read without a length check. "7f" gives 7 * 16 +
// 15 = 127.
std::optional<std::uint8_t> hex_pair(std::string_view pair) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Read as the usual text-to-integer reading does: "+f" is 15.
    if (pair[0] == '+') {
        const int d = digit(pair[1]);
        if (d < 0) return std::nullopt;
        return static_cast<std::uint8_t>(d);
    }
    const int high = digit(pair[0]);
    const int low = digit(pair[1]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<std::uint8_t>(high * 16 + low);
}

// The shared parse of open, reparse and save: the interface check first,
// then the tree.
zuv_base::Result<InterfaceElement> parse_interface_tree(std::string_view text) {
    auto checked = zuv_xui::parse_interface(text);
    if (!checked) return std::unexpected(std::move(checked.error()));
    return parse_text(std::move(*checked));
}

}  // namespace

// ---- the record ----

zuv_base::Result<InterfaceEditor> InterfaceEditor::open(const EditorState& state,
                                                        std::string_view spelled) {
    // Only a missing project, a bad path or an unreadable file fails the open. Text that does not
    // parse still opens, with its source kept, no document and the reason in parse_error, so that
    // the user can mend it.
    if (!state.project) return zuv_base::fail("open a project first");
    auto name = zuv_resource::normal_path(spelled);
    if (!name) return std::unexpected(std::move(name.error()));
    const std::string_view path = *name;
    auto text = state.project->resources.read_text(path);
    if (!text) return std::unexpected(std::move(text.error()));
    InterfaceEditor editor;
    editor.path = std::string(path);
    editor.source = *text;
    editor.saved_source = std::move(*text);
    if (auto tree = parse_interface_tree(editor.source)) {
        editor.document = std::move(*tree);
    } else {
        editor.parse_error = tree.error().text();
    }
    return editor;
}

namespace {

// The one write of a document's save, after the check that the file may be
// written.
zuv_base::Result<void> write_checked(InterfaceEditor& editor, EditorState& state,
                                     InterfaceElement tree) {
    // Must come first: when the write fails nothing in the editor has changed, so saved_source
    // still holds the text from before and the draft still counts as differing from it.
    if (auto written = state.write_file(editor.path, editor.source); !written) return written;
    editor.document = std::move(tree);
    editor.parse_error.reset();
    editor.saved_source = editor.source;
    editor.refused.reset();
    state.set_status(fmt::format("Saved {}", editor.path));
    state.refresh_assets(true);
    return {};
}

}  // namespace

zuv_base::Result<void> InterfaceEditor::save(EditorState& state) {
    if (!state.project) return zuv_base::fail("open a project first");
    // Parsing comes before the disk check, so text that does not parse is never written. The
    // resulting tree becomes the document once the write succeeds.
    auto tree = parse_interface_tree(source);
    if (!tree) return std::unexpected(std::move(tree.error()));
    const zuv_resource::ProjectResources& resources = state.project->resources;
    if (auto unchanged = check_before_interface_save(resources, path, saved_source, source);
        !unchanged)
        return unchanged;
    return write_checked(*this, state, std::move(*tree));
}

zuv_base::Result<void> InterfaceEditor::save_at_close(EditorState& state) {
    // Only this close's refusal is kept: a draft that fails otherwise is
    // told again, as it stands then, by the next close.
    const std::optional<OutsideChange> before = std::exchange(refused, std::nullopt);
    if (!state.project) return zuv_base::fail("open a project first");
    auto tree = parse_interface_tree(source);
    if (!tree) return std::unexpected(std::move(tree.error()));
    // The check gets a copy that it may change, while the earlier version stays in `before` to
    // tell afterwards whether this close met a new one.
    std::optional<OutsideChange> seen = before;
    if (auto unchanged =
            check_before_save(state.project->resources, path, saved_source, source, seen);
        !unchanged) {
        // A file that cannot be read leaves the version as it was: there is
        // no other program's change to write over.
        if (seen != before) refused = std::move(seen);
        return unchanged;
    }
    return write_checked(*this, state, std::move(*tree));
}

void InterfaceEditor::take_written_text(std::string text) {
    // An undo must not bring back a source from before that write.
    undo_stack.clear();
    redo_stack.clear();
    // A drag begun on the old tree must not carry on in the new one. The selection is kept, and
    // its path may no longer lead to an element, which find_element_by_path reports as null.
    drag.reset();
    refused.reset();
    source = text;
    saved_source = std::move(text);
    reparse();
}

// Expects the source to hold the new text already: `previous` is compared with it, so an edit that
// leaves the markup the same adds no step and keeps the redo history.
void InterfaceEditor::push_undo(std::string previous) {
    if (previous == source) return;
    // Makes room before the push so that the stack ends at kUndoLimit entries at most. With
    // exactly kUndoLimit stored, the count to erase is 1, the oldest.
    if (undo_stack.size() >= kUndoLimit)
        undo_stack.erase(
            undo_stack.begin(),
            undo_stack.begin() + static_cast<std::ptrdiff_t>(undo_stack.size() - kUndoLimit + 1));
    undo_stack.push_back(std::move(previous));
    // The undone texts followed from a source that this edit has now left behind.
    redo_stack.clear();
}

// Call this after changing the tree. The whole source is replaced by the markup written from it,
// and no reparse is needed because the tree is already the newer side.
void InterfaceEditor::commit_document() {
    if (!document) return;
    std::string previous = std::exchange(source, zuv_xui::to_markup(*document));
    push_undo(std::move(previous));
}

// Moves the current source onto the opposite stack directly. Going through push_undo instead would
// clear the redo history on each undo.
void InterfaceEditor::undo_redo(bool redo) {
    std::vector<std::string>& from = redo ? redo_stack : undo_stack;
    std::vector<std::string>& to = redo ? undo_stack : redo_stack;
    if (from.empty()) return;
    std::string text = std::move(from.back());
    from.pop_back();
    to.push_back(std::exchange(source, std::move(text)));
    // The path was made for the tree being replaced and could point at another element in the
    // restored one.
    selection.reset();
    reparse();
}

// When the text does not parse, the last good document stays in place beside the new parse_error,
// so a document being present does not mean that it matches the source.
void InterfaceEditor::reparse() {
    extra_classes.clear();
    if (auto tree = parse_interface_tree(source)) {
        document = std::move(*tree);
        parse_error.reset();
    } else {
        parse_error = tree.error().text();
    }
}

void InterfaceEditor::remove_selected() {
    if (!editable() || !selection || !document) return;
    const std::size_t dot = selection->rfind('.');
    if (dot == std::string::npos) return;  // the root stays
    // For "root.2.1" the parent is "root.2" and the child index is 1.
    InterfaceElement* parent =
        find_element_by_path(*document, std::string_view(*selection).substr(0, dot));
    if (!parent) return;
    const std::optional<std::size_t> index =
        parse_index(std::string_view(*selection).substr(dot + 1));
    // A stale selection may carry an index past the end; erasing there would be undefined
    // behaviour.
    if (!index || *index >= parent->children.size()) return;
    parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(*index));
    // The next sibling has moved into the removed index, so the old path would now select that
    // one.
    selection.reset();
    commit_document();
}

// ---- element paths ----

const InterfaceElement* find_element_by_path(const InterfaceElement& root, std::string_view path) {
    // The first part must be the word "root", whatever the root element's tag is. Each later part
    // is an index into the children: "root.0.2" goes to the first child, then to that one's third.
    // An empty part, as in "root.", or an index out of range gives null. The pointer lasts only
    // until a child list on the way to it is changed.
    std::size_t dot = path.find('.');
    if (path.substr(0, dot) != "root") return nullptr;
    const InterfaceElement* element = &root;
    while (dot != std::string_view::npos) {
        const std::size_t start = dot + 1;
        dot = path.find('.', start);
        const std::string_view part = path.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        const std::optional<std::size_t> index = parse_index(part);
        if (!index || *index >= element->children.size()) return nullptr;
        element = &element->children[*index];
    }
    return element;
}

InterfaceElement* find_element_by_path(InterfaceElement& root, std::string_view path) {
    // The cast only takes back the const added for sharing the walk; `root` came in as non-const.
    return const_cast<InterfaceElement*>(
        find_element_by_path(static_cast<const InterfaceElement&>(root), path));
}

std::string child_path(std::string_view parent, std::size_t index) {
    return fmt::format("{}.{}", parent, index);
}

std::optional<std::size_t> find_dot(std::string_view text) {
    const std::size_t at = text.find('.');
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

// ---- readers ----

std::optional<Color32> parse_hex_color(std::string_view text) {
    // Accepts six or eight hex digits after the "#". The result has its colour channels multiplied
    // by alpha.
    if (!text.starts_with('#') || (text.size() != 7 && text.size() != 9)) return std::nullopt;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    }
    std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
    // Pairs start at offsets 1, 3 and 5, and at 7 when the text has nine characters. With seven,
    // the loop ends before the fourth channel, so alpha keeps its 255.
    for (std::size_t i = 0; 1 + 2 * i < text.size(); ++i) {
        const std::optional<std::uint8_t> value = hex_pair(text.substr(1 + 2 * i, 2));
        if (!value) return std::nullopt;
        channels[i] = *value;
    }
    const unsigned a = channels[3];
    if (a == 0) return Color32{0, 0, 0, 0};
    const auto times = [a](unsigned c) {
        // Divides c * a by 255 with rounding, in integers. For c = 200 and a = 128, t is 25728,
        // and (25728 + 100) >> 8 gives 100.
        const unsigned t = c * a + 128;
        return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
    };
    if (a == 255) return Color32{channels[0], channels[1], channels[2], 255};
    return Color32{times(channels[0]), times(channels[1]), times(channels[2]),
                   static_cast<std::uint8_t>(a)};
}

// An attribute of that exact name wins over a declaration in `style`, where names are compared
// without regard to ASCII case. For "width", the style "color: red; WIDTH: 4em" gives "4em". The
// view returned points into the attribute's own text, so it must not outlive the attributes or a
// change to them.
std::optional<std::string_view> element_property(const InterfaceAttributes& attributes,
                                                 std::string_view name) {
    for (const auto& [key, value] : attributes) {
        if (key == name) return std::string_view(value);
    }
    for (const auto& [key, value] : attributes) {
        if (key != "style") continue;
        std::string_view rest = value;
        while (true) {
            const std::size_t semicolon = rest.find(';');
            const std::string_view declaration = rest.substr(0, semicolon);
            // Splits at the first colon, so a value may hold colons itself. A declaration without
            // one is skipped.
            const std::size_t colon = declaration.find(':');
            if (colon != std::string_view::npos &&
                equals_ignoring_ascii_case(zuv_base::trim(declaration.substr(0, colon)), name))
                return zuv_base::trim(declaration.substr(colon + 1));
            if (semicolon == std::string_view::npos) break;
            rest.remove_prefix(semicolon + 1);
        }
        // Only the first style attribute counts.
        return std::nullopt;
    }
    return std::nullopt;
}

// The first hit wins, in the order hover, focus, extra classes, the element's own classes, then
// the plain name. When hovered, "hover-color" therefore beats "focus-color" and "color". Each
// prefixed name goes through element_property, so it may also stand in the style attribute.
std::optional<std::string_view> state_property(const InterfaceElement& element,
                                               std::string_view name, bool hovered, bool focused,
                                               std::span<const std::string> extra_classes) {
    const auto look_up = [&](const std::string& key) {
        return element_property(element.attributes, key);
    };
    if (hovered) {
        if (auto v = look_up(fmt::format("hover-{}", name))) return v;
    }
    if (focused) {
        if (auto v = look_up(fmt::format("focus-{}", name))) return v;
    }
    for (const std::string& c : extra_classes) {
        if (auto v = look_up(fmt::format("{}-{}", c, name))) return v;
    }
    for (const std::string_view c : element.classes()) {
        if (auto v = look_up(fmt::format("{}-{}", c, name))) return v;
    }
    return element_property(element.attributes, name);
}

// With a reference of 200, "50%" gives 100; "2em" gives 32 whatever the reference; "12px" and "12"
// both give 12. White space around the text is dropped, but "5 px" is refused because the number
// part must be read whole.
std::optional<float> length_value(std::string_view text, float reference) {
    const std::string_view t = zuv_base::trim(text);
    if (t.empty()) return std::nullopt;
    std::optional<float> value;
    if (t.ends_with('%')) {
        const std::optional<float> number = parse_float(t.substr(0, t.size() - 1));
        if (number) value = reference * *number / 100.0f;
    } else if (t.size() >= 2 && t.ends_with("em")) {
        const std::optional<float> number = parse_float(t.substr(0, t.size() - 2));
        if (number) value = *number * 16.0f;
    } else {
        const std::string_view number =
            t.size() >= 2 && t.ends_with("px") ? t.substr(0, t.size() - 2) : t;
        value = parse_float(number);
    }
    // The float reader can return infinity or NaN, and neither may reach layout arithmetic.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

bool length_text_is_valid(std::string_view text, float reference) {
    return length_value(text, reference).has_value();
}

// Rounds to one decimal, so 12.34 is stored as "12.3". This changes the element alone; the markup
// source follows only when commit_document runs.
void set_element_numbers(InterfaceElement& element, std::string_view first_name,
                         std::string_view second_name, float first, float second) {
    element.set_attribute(first_name, fmt::format("{:.1f}", first));
    element.set_attribute(second_name, fmt::format("{:.1f}", second));
}

bool in_flow(const InterfaceElement& element) {
    if (element.name == "logic" || element.name == "add-class") return false;
    // A missing property compares unequal to the text, so an element with neither `visible` nor
    // `position` is in the flow.
    if (element_property(element.attributes, "visible") == "false") return false;
    return element_property(element.attributes, "position") != "absolute";
}

// Looks only at the given elements and the direct children of each logic element. Classes are
// added to what the map already holds under the key, in the order first met and without
// duplicates; a key with nothing to add gets no entry.
void collect_event_classes(std::span<const InterfaceElement> elements, std::string_view event,
                           ExtraClasses& classes, std::string_view key) {
    for (const InterfaceElement& logic : elements) {
        if (logic.name != "logic") continue;
        const std::optional<std::string_view> on = logic.attribute("on");
        if (!on || on->size() != 5 || !equals_ignoring_ascii_case(*on, event)) continue;
        for (const InterfaceElement& child : logic.children) {
            if (child.name != "add-class") continue;
            const std::optional<std::string_view> name = child.attribute("name");
            if (!name) continue;
            std::vector<std::string>& list = classes[std::string(key)];
            if (std::find(list.begin(), list.end(), *name) == list.end()) list.emplace_back(*name);
        }
    }
}

Color32 element_tint(std::string_view tag) {
    if (tag == "button") return {114, 85, 190, 255};
    if (tag == "panel") return {43, 38, 72, 255};
    return {0, 0, 0, 0};
}

zuv_base::Result<InterfaceElement> parse_text(std::string text) {
    auto tree = zuv_xui::parse_document(text);
    if (!tree) return std::unexpected(zuv_xui::error_from_interface_parse_error(tree.error()));
    return std::move(*tree);
}

std::string error_text(std::string_view path, const zuv_base::Error& error) {
    return fmt::format("{}: {}", path, error.text());
}

// ---- searching ----

bool matches_search(std::string_view name, std::string_view second, std::string_view query) {
    // The query comes last here but first in palette_matches.
    return palette_matches(query, name, second);
}

bool mark_hierarchy_matches(const InterfaceElement& element, std::string_view query,
                            const std::string& path, std::set<std::string>& matches) {
    const std::optional<std::string_view> text = element.attribute("text");
    bool found = matches_search(element.attribute("id").value_or(""), element.name, query) ||
                 (text && matches_search(*text, element.name, query));
    // Every child is walked, so the set is whole.
    for (std::size_t i = 0; i < element.children.size(); ++i) {
        // The recursive call stands on the left of the "or" because a match already found would
        // otherwise skip it.
        found = mark_hierarchy_matches(element.children[i], query, child_path(path, i), matches) ||
                found;
    }
    // Runs after the children, so a match deep down marks its ancestors too: one at "root.1.0"
    // also adds "root.1" and "root", which keeps the way to it visible.
    if (found) matches.insert(path);
    return found;
}

// ---- the element palette ----

namespace {

// An attribute slot with an empty name is unused and is skipped when an element is built.
struct PaletteEntry {
    std::string_view label;
    std::string_view tag;
    std::array<std::pair<std::string_view, std::string_view>, 2> attributes;
};

// The order must follow PaletteKind, whose values are used as indexes here.
constexpr std::array<PaletteEntry, kPaletteKindCount> kPalette{{
    {"Panel", "panel", {{{"height", "8em"}, {}}}},
    {"Row", "row", {{{}, {}}}},
    {"Label", "label", {{{"text", "Label"}, {}}}},
    {"Button", "button", {{{"text", "Button"}, {}}}},
    {"Sprite", "image", {{{"width", "8em"}, {"height", "8em"}}}},
}};

bool is_container(std::string_view tag) {
    return tag == "panel" || tag == "interface" || tag == "row" || tag == "grid";
}

}  // namespace

std::string_view palette_label(PaletteKind kind) {
    return kPalette[static_cast<std::size_t>(kind)].label;
}

// Adds to the selected container, else beside the selected element, else to the root. The returned
// path is the parent's; the new element's own path goes to the selection.
std::optional<std::string> add_palette_element(InterfaceEditor& editor, PaletteKind kind) {
    if (!editor.editable() || !editor.document) return std::nullopt;
    const PaletteEntry& entry = kPalette[static_cast<std::size_t>(kind)];
    std::string id;
    // Takes the lowest free number, so with "label-1" in use the next label is "label-2", and a
    // removed element's number is used again.
    for (std::size_t n = 1;; ++n) {
        id = fmt::format("{}-{}", entry.tag, n);
        if (!editor.document->find_by_id(id)) break;
    }
    std::string parent_path = "root";
    if (editor.selection) {
        const InterfaceElement* selected =
            find_element_by_path(*editor.document, *editor.selection);
        if (selected && is_container(selected->name)) {
            parent_path = *editor.selection;
        } else {
            // "root.2.1" becomes "root.2". A selected root has no dot, and the substring is then
            // the whole text, so the path stays "root".
            const std::size_t dot = editor.selection->rfind('.');
            parent_path = editor.selection->substr(0, dot);
        }
    }
    InterfaceElement* parent = find_element_by_path(*editor.document, parent_path);
    if (!parent) return std::nullopt;
    InterfaceElement element;
    element.name = std::string(entry.tag);
    element.set_attribute("id", id);
    for (const auto& [name, value] : entry.attributes) {
        if (!name.empty()) element.set_attribute(name, value);
    }
    parent->children.push_back(std::move(element));
    // Set after the push, when the new element is the last child and its index is the size minus
    // one.
    editor.selection = child_path(parent_path, parent->children.size() - 1);
    editor.commit_document();
    return parent_path;
}

}  // namespace zuv_editor
