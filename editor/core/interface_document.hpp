#pragma once
// The interface document the editor edits: the record of the open `.xui`
// file (its source text, which is the document of record, and the element
// tree parsed from it), its undo history of whole texts and the save that
// refuses to overwrite changes made on disk by someone else; and the pure
// readers the canvas, the hierarchy and the property panel share (hex
// colours, element properties, lengths, event classes, element paths).
//
// Element paths name an element by child indices: "root" is the root, a
// child adds "." and its index among all its parent's children
// ("root.2.0"). Embedded interfaces add ".include." and the play overlay
// starts with "runtime"; such paths never resolve, so those elements can
// be shown but never edited.
//
// Main thread only (the UI pass).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_editor_core/save_check.hpp"
#include "zuv_xui/doc/element.hpp"
#include "zuv_xui/runtime/frame.hpp"

namespace zuv_editor {

class EditorState;

using zuv_xui::Color32;
using zuv_xui::InterfaceElement;
using InterfaceAttributes = std::vector<std::pair<std::string, std::string>>;
// Classes added to elements by Live Preview effects, by element path.
using ExtraClasses = std::map<std::string, std::vector<std::string>>;

// A canvas move or resize in progress: the element and its x, y, width and
// height in points when the gesture started.
struct CanvasDrag {
    std::string path;
    float start_x = 0;
    float start_y = 0;
    float start_width = 0;
    float start_height = 0;
};

enum class InterfaceMode : std::uint8_t { canvas, source };

struct InterfaceEditor {
    static constexpr std::size_t kUndoLimit = 64;

    std::string path;  // project-relative
    std::string source;
    std::string saved_source;             // as last loaded or saved
    std::vector<std::string> undo_stack;  // whole earlier sources, newest last
    std::vector<std::string> redo_stack;  // newest last
    // The last include or sprite problem of the canvas's frame.
    std::optional<std::string> canvas_error;
    // The tree of `source`; the last good one while `source` does not parse.
    std::optional<InterfaceElement> document;
    // Why `source` does not parse, with its causes.
    std::optional<std::string> parse_error;
    std::optional<std::string> selection;
    // What another program had written when the window's last close could
    // not save the draft over it (save_at_close); none otherwise.
    std::optional<OutsideChange> refused;
    std::optional<CanvasDrag> drag;
    ExtraClasses extra_classes;
    // The canvas's sprite textures belong to the UI library, so they are
    // kept in the canvas's context memory rather than here.
    InterfaceMode mode = InterfaceMode::canvas;
    bool live_preview = false;

    // Dirty: the source differs from the text last loaded or saved.
    bool unsaved() const { return source != saved_source; }
    // Visual edits are allowed (the caller also refuses them while playing).
    bool editable() const { return !parse_error && !live_preview; }

    // Reads, validates and parses the project file at `path`. A text that
    // does not parse still opens, with `parse_error` set, so it can be
    // mended; "open a project first" without a project.
    static zuv_base::Result<InterfaceEditor> open(const EditorState& state, std::string_view path);
    // Writes `source` when it is a valid interface and the file still holds
    // the text last loaded or saved (or `source` itself); then the status
    // line says "Saved {}" and the assets are rescanned. Refused otherwise,
    // writing nothing and changing nothing.
    zuv_base::Result<void> save(EditorState& state);
    // The editor wrote `text` to the file through another view: it becomes
    // the source and the text last saved, as a fresh opening of the file
    // would hold it. Only for a document without unsaved edits: those stay
    // the user's.
    void take_written_text(std::string text);
    // Saves as save does, for the window's close, which says that closing
    // again writes over a change another program made: such a change
    // refuses this save with changed_elsewhere_message, `refused` keeping
    // what the disk held, and the next call that finds that same version
    // writes over it. `refused` holds a version only after a call refused
    // so; any other outcome clears it.
    zuv_base::Result<void> save_at_close(EditorState& state);
    // Records `previous` (the source before a change) for undo unless it
    // equals the current source; the oldest of 64 goes; redo is emptied.
    void push_undo(std::string previous);
    // `source` becomes the document written out; the old source is one
    // undo step.
    void commit_document();
    // Moves one snapshot between the stacks (`redo` picks the direction),
    // clears the selection and parses again.
    void undo_redo(bool redo);
    // Parses `source` again; on failure the old document stays and
    // `parse_error` says why.
    void reparse();
    // Removes the selected element and its subtree (never the root), then
    // commits; paths that do not resolve do nothing.
    void remove_selected();
};

// ---- element paths ----
// The element `path` names in `root`, or nothing.
InterfaceElement* find_element_by_path(InterfaceElement& root, std::string_view path);
const InterfaceElement* find_element_by_path(const InterfaceElement& root, std::string_view path);
// "{parent}.{index}".
std::string child_path(std::string_view parent, std::size_t index);
// The position of the first '.' in `text`.
std::optional<std::size_t> find_dot(std::string_view text);

// ---- readers ----
// "#rrggbb" or "#rrggbbaa" (a pair may also be "+" and one digit), as a
// premultiplied colour.
std::optional<Color32> parse_hex_color(std::string_view text);
// The attribute of exactly that name, else the declaration of that name
// (ignoring ASCII case, trimmed) in the first "style" attribute.
std::optional<std::string_view> element_property(const InterfaceAttributes& attributes,
                                                 std::string_view name);
// The value that applies to a property in a state: "hover-" and "focus-"
// variants while hovered or focused, then "{class}-{name}" for each extra
// class and each of the element's classes, then the name itself.
std::optional<std::string_view> state_property(const InterfaceElement& element,
                                               std::string_view name, bool hovered, bool focused,
                                               std::span<const std::string> extra_classes);
// The length a text gives ("12", "12px", "2em" = 32, "50%" of
// `reference`), none when it is not a finite length.
std::optional<float> length_value(std::string_view text, float reference);
bool length_text_is_valid(std::string_view text, float reference);
// Writes two numbers with one decimal into the attributes of those names.
void set_element_numbers(InterfaceElement& element, std::string_view first_name,
                         std::string_view second_name, float first, float second);
// Whether the element takes part in its parent's layout flow.
bool in_flow(const InterfaceElement& element);
// Adds, under `key`, the names of the add-class children of every logic
// element among `elements` whose "on" is `event` ("hover", "focus",
// "press"; ASCII case ignored), each name once, in first-seen order.
void collect_event_classes(std::span<const InterfaceElement> elements, std::string_view event,
                           ExtraClasses& classes, std::string_view key);
// The default fill of a tag on the canvas: buttons and panels have one.
Color32 element_tint(std::string_view tag);
// Parses markup of any root.
zuv_base::Result<InterfaceElement> parse_text(std::string text);
// "{path}: {error with its causes}".
std::string error_text(std::string_view path, const zuv_base::Error& error);

// ---- searching ----
// Every word of `query` (lower-cased by the caller) occurs in the
// lower-cased `name` or `second`.
bool matches_search(std::string_view name, std::string_view second, std::string_view query);
// Puts into `matches` the path of every element that matches `query` or
// holds one that does; true when this element is such an element.
bool mark_hierarchy_matches(const InterfaceElement& element, std::string_view query,
                            const std::string& path, std::set<std::string>& matches);

// ---- the element palette ----
enum class PaletteKind : std::uint8_t { panel, row, label, button, sprite };
inline constexpr std::size_t kPaletteKindCount = 5;
std::string_view palette_label(PaletteKind kind);
// Adds a new element of the kind (id "{tag}-{n}" with the smallest free n)
// as the last child of the selected container, of the selected element's
// parent, or of the root; selects it and commits. The parent's path, none
// when nothing was added.
std::optional<std::string> add_palette_element(InterfaceEditor& editor, PaletteKind kind);

}  // namespace zuv_editor
