#pragma once
// What sits above and instead of the Diagram canvas: the two header rows
// (a previewed file's, the selected object's), their toolbars with the
// error and warning counts, and the centred hint of an empty view.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_diagram/diagnostic.hpp"
#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::diagram_view {

// "● {} error{}" of the diagnostics' errors; empty without errors.
std::string error_count_text(std::span<const zuv_diagram::Diagnostic> diagnostics);
// "{object} › {path}", the object header's title.
std::string object_title(const EditorState& state, zuv_ecs::Entity object, std::string_view path);
// "not used by any object", "used by {}" or "used by {} objects".
std::string usage_text(const EditorState& state, std::span<const zuv_ecs::Entity> owners);

// "+ Node": the picker without a wire at the middle of the shown region,
// the popup at the middle of the screen.
void open_picker_from_toolbar(zuv_ui::Ui& ui, DiagramView& view);

// The header of a Diagram file opened from the asset browser.
void file_header(zuv_ui::Ui& ui, EditorState& state, DiagramView& view, std::string_view path,
                 std::span<const zuv_ecs::Entity> owners,
                 std::span<const zuv_diagram::Diagnostic> diagnostics);
// The header of the selected object's Diagram.
void object_header(zuv_ui::Ui& ui, EditorState& state, DiagramView& view, zuv_ecs::Entity object,
                   std::string_view path, std::span<const zuv_diagram::Diagnostic> diagnostics,
                   bool live);

// The empty view's hint: the message, an optional action button (its click
// written to `clicked`) and the line about Diagrams.
struct DiagramHint {
    static void show(zuv_ui::Ui& ui, std::string_view message,
                     std::optional<std::string_view> action, bool& clicked);
};
// The hint centred in a column of the whole available width.
void centered_hint(zuv_ui::Ui& ui, std::string_view message, std::optional<std::string_view> action,
                   bool& clicked);

}  // namespace zuv_editor::diagram_view
