/*
 * Draws the console's lines each frame and carries a click on an error's button out of the list.
 * console_view handles Clear first, then draws the rows through console_row, which reports whether
 * its button was clicked. The prompt for a clicked line is kept until the list is finished, and
 * only then given to the assistant link together with the mutable state. The error count stored in
 * ui_state is taken after Clear and the list.
 */
#include "zuv_editor_shell/console_view.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "zuv_editor_shell/side_cards.hpp"
#include "zuv_editor_ui/cards.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

zuv_ui::Color32 console_line_color(zuv_core::ConsoleLevel level) {
    // Works on the raw number, so a level above 2 also lands in the error colour.
    switch (static_cast<std::uint8_t>(level)) {
        case 0:
            return look::pick(zuv_ui::rgb(36, 33, 45), zuv_ui::rgb(240, 238, 245));
        case 1:
            return look::pick(zuv_ui::rgb(160, 98, 0), zuv_ui::rgb(255, 208, 138));
        default:
            return look::pick(zuv_ui::rgb(196, 43, 75), zuv_ui::rgb(255, 143, 163));
    }
}

std::string explain_error_prompt(const zuv_core::ConsoleLine& line) {
    return fmt::format("Help me fix this error from the console:\n[{}] {}", line.source, line.text);
}

std::optional<std::string_view> explain_error_caption(const EditorState& state) {
    // The missing project comes first because the lines below read its config.
    if (!state.project) return "Ask Mabo";
    if (!state.project->config.mabo.enabled) return std::nullopt;
    return state.project->config.mabo.friendly ? "Ask Mabo" : "Explain error";
}

bool console_row(zuv_ui::Ui& ui, const EditorState& state, const zuv_core::ConsoleLine& line,
                 zuv_ui::Color32 color, bool can_ask) {
    bool asked = false;
    ui.horizontal([&](zuv_ui::Ui& ui) {
        ui.label(line.source, {.size = 11.0f, .color = widgets::muted_color()});
        ui.same_line();
        ui.label(line.text, {.size = 12.0f, .color = color});
        widgets::mark(ui, fmt::format("console_line {}", line.text));
        // Same split as in console_line_color: levels 0 and 1 end the row here, so the button
        // stands only on lines of level 2 and up.
        if (static_cast<std::uint8_t>(line.level) < 2) return;
        const std::optional<std::string_view> caption = explain_error_caption(state);
        if (!caption) return;
        ui.same_line();
        ui.disabled(!can_ask, [&](zuv_ui::Ui& ui) {
            const zuv_ui::Response r =
                ui.button(*caption, {.size = 10.5f, .color = widgets::accent_color()},
                          zuv_ui::Ui::ButtonLook{.frame = false});
            widgets::mark(ui, fmt::format("console_explain {}", line.text));
            ui.hover_text(r, "Ask the assistant to explain this error and suggest a fix");
            asked = r.clicked && can_ask;
        });
    });
    return asked;
}

void console_view(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, const AreaLinks& links) {
    bool clear = false;
    card_header(ui, "CONSOLE", [&](zuv_ui::Ui& ui) { console_clear_button(ui, clear); });
    // Done before the list is drawn, so that this frame already lists the console as it is after
    // the clear.
    if (clear) state.console_mut()->clear();

    std::optional<std::string> prompt;
    const zuv_ui::Vec2 room = ui.available();
    // A floor of 64 points each way: with 20 points of height left, as in a panel that is still
    // sliding open, the area is laid out 64 high.
    ui.sticky_scroll_area(
        "console_lines", {std::max(room.x, 64.0f), std::max(room.y, 64.0f)}, [&](zuv_ui::Ui& ui) {
            ui.with_spacing({ui.context().style().item_spacing.x, 2.0f}, [&](zuv_ui::Ui& ui) {
                // This handle ends with the lambda, before ask_assistant below receives the state.
                const auto console = state.app.world.resource<zuv_core::Console>();
                if (console->lines().empty()) {
                    ui.label(kConsoleEmptyHint, {.size = 12.0f, .color = widgets::muted_color()});
                    widgets::mark(ui, "console_hint");
                    return;
                }
                std::size_t i = 0;
                for (const zuv_core::ConsoleLine& line : console->lines()) {
                    // The index keeps rows with equal text apart, as their buttons share one
                    // caption.
                    ui.with_id(i++, [&](zuv_ui::Ui& ui) {
                        if (console_row(ui, state, line, console_line_color(line.level),
                                        static_cast<bool>(links.ask_assistant)))
                            prompt = explain_error_prompt(line);
                    });
                }
            });
        });
    ui_state.console_seen_count = state.app.world.resource<zuv_core::Console>()->error_count();

    // console_row gets the same test as can_ask, so a prompt is only set when the link exists.
    if (prompt && links.ask_assistant) {
        links.ask_assistant(state, ui_state, "sniff", *prompt);
        if (!state.mabo_panel && assistant_available(state))
            open_view(ui_state, state, ViewKind::assistant);
    }
}

}  // namespace zuv_editor
