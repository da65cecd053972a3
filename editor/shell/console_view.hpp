#pragma once
// The Console view: the world's Console lines, newest last, under the
// "CONSOLE" header with its "Clear", each line's source and message in the
// colour of its level, and on errors a button that hands the line to the
// assistant. Main thread only.

#include <string>
#include <string_view>

#include "zuv_core/console.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

inline constexpr std::string_view kConsoleEmptyHint =
    "Script output (DISPLAY) and errors appear here.";

// The message colour of a line's level: info, warning, and anything else
// as an error.
zuv_ui::Color32 console_line_color(zuv_core::ConsoleLevel level);

// "Help me fix this error from the console:\n[{source}] {text}".
std::string explain_error_prompt(const zuv_core::ConsoleLine& line);

// The assistant button's caption on error lines, none when the project
// switches the assistant off: "Ask Mabo" without a project or with the
// friendly assistant, else "Explain error".
std::optional<std::string_view> explain_error_caption(const EditorState& state);

// One console row: the source at 11, the message at 12 in `color`, and on
// an error line the assistant button (disabled without `ask_assistant`).
// True when that button was clicked.
bool console_row(zuv_ui::Ui& ui, const EditorState& state, const zuv_core::ConsoleLine& line,
                 zuv_ui::Color32 color, bool can_ask);

// The whole view for one frame: header, Clear, the list; the Console's
// revision is recorded as seen; a clicked button's prompt goes to the
// assistant in the mode "sniff", whose panel opens if it may.
void console_view(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, const AreaLinks& links);

class ConsoleView final : public Panel {
  public:
    explicit ConsoleView(const AreaLinks& links) : links_(links) {}
    std::string_view title() const override { return "Console"; }
    std::string_view id() const override { return "console"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override {
        console_view(ui, state, ui_state, links_);
    }

  private:
    const AreaLinks& links_;
};

}  // namespace zuv_editor
