#pragma once
// The Objects view: the scene's objects as an indented tree under the
// "OBJECTS" header, filtered by the project search's text. Rows are built
// fresh each frame; clicks, drags, drops, menus and the in-place rename
// become ObjectActions, applied once the list is drawn so the world never
// changes while it is listed. Main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_shell/object_menus.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// One listed object, in display order.
struct ObjectRow {
    std::string name;
    std::string_view icon;
    Entity entity;
    std::uint64_t depth = 0;
    std::uint64_t sibling_index = 0;  // among its parent's children, or the roots
    std::optional<Entity> parent;
    bool has_children = false;
};

// The row icon of an object kind label ("LIGHT" "☀", "MODEL" "◆", …; "○"
// for any other).
std::string_view object_icon(std::string_view kind_label);

// The rows depth first from the roots in root order, children in their
// Children order. With an empty `filter` (already trimmed and lower-cased)
// a collapsed object's subtree is left out; otherwise the collapsed set is
// ignored and only rows whose name or kind label hold every word of the
// filter are kept, with their ancestors. The row of `kept` (the object
// being renamed) stays whatever the filter, its ancestors with it.
std::vector<ObjectRow> object_rows(const EditorState& state, const std::set<Entity>& collapsed,
                                   std::string_view filter,
                                   std::optional<Entity> kept = std::nullopt);

// How far a row of `depth` indents its triangle, icon and name, points,
// in a row `row_width` wide: 14 a level over the first half of the room
// that a 100-point name leaves, the levels closing up past that without
// ever taking the whole room, so a deep tree keeps its names readable and
// every level still stands right of its parent.
float object_row_indent(std::uint64_t depth, float row_width);

// Where an object dropped on `row` goes, `fraction` the pointer's height
// in the row (0 top, 1 bottom): the middle half puts it under the row's
// object at the end; the top quarter before the row and the bottom
// quarter after it, among the row's siblings. `current` is the dropped
// object's position when it already stands among those siblings: a move
// down the same list counts without it.
object_action::Move object_drop_move(const ObjectRow& row, Entity dropped, float fraction,
                                     std::optional<std::size_t> current);

// The in-place rename: the object and the text being typed.
struct ObjectRename {
    Entity entity;
    std::string text;
    bool waited = false;  // typing waited a frame more while its row scrolled in
};

// The rows, the rename field of the renamed one and the empty area below
// them, turned into actions. A committed rename becomes a Rename action
// and ends `rename`, as does Escape. The list scrolls the renamed row into
// view for its field to take the keyboard.
void object_tree(zuv_ui::Ui& ui, std::span<const ObjectRow> rows, EditorState& state,
                 const UiState& ui_state, std::optional<ObjectRename>& rename,
                 std::optional<Entity>& dragged, std::vector<ObjectAction>& actions);

inline constexpr std::string_view kNoMatchingObjects = "No matching objects.";

class ObjectsPanel final : public Panel {
  public:
    std::string_view title() const override { return "Objects"; }
    std::string_view id() const override { return "objects"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override {
        show(ui, state, ui_state);
    }
    // The header, 4 points, the tree in its scroll area (or the no-match
    // line), then the actions carried out.
    void show(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

    const std::optional<ObjectRename>& rename() const { return rename_; }

  private:
    // The rows, built again only when the world, the collapsed set or the
    // filter changed since: a big scene's walk costs more than its visible
    // rows do to draw.
    const std::vector<ObjectRow>& rows_for(const EditorState& state,
                                           const std::set<Entity>& collapsed,
                                           const std::string& filter, std::optional<Entity> kept);
    struct RowsKey {
        std::uint64_t world = 0;   // the world's serial
        std::uint64_t writes = 0;  // its component writes, world matrices left out
        std::uint64_t entities = 0;
        std::set<Entity> collapsed;
        std::string filter;
        std::optional<Entity> kept;
    };
    std::optional<RowsKey> rows_key_;
    std::vector<ObjectRow> rows_;
    std::optional<ObjectRename> rename_;
    // The object a row dragged last frame: rows it hovers mark where it
    // would land, the row of the object itself none.
    std::optional<Entity> dragged_;
};

}  // namespace zuv_editor
