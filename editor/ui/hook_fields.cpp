/*
 * Draws the option lists and the description text of a settings form straight from the caller's
 * data, writing a click back into that data within the same call. The selected and ticked states
 * are worked out from the caller's values on each call, so those values are the only record of a
 * choice. Options are told apart by id throughout; labels are only shown.
 */
#include "zuv_editor_ui/hook_fields.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor::hook_fields {

// Later options are still compared with `current` after a click has written `value`, so `current`
// must stay readable through that write.
void choice_options(zuv_ui::Ui& ui, std::span<const HookOption> options, std::string_view current,
                    zuv_json::Value& value, bool& changed) {
    for (const HookOption& option : options) {
        const bool clicked = ui.selectable(option.label, option.id == current).clicked;
        widgets::mark(ui, fmt::format("hook_choice {}", option.id));
        if (clicked) {
            // A click on the option already selected also writes it and reports a change.
            value = zuv_json::Value(option.id);
            changed = true;
        }
    }
}

bool checklist(zuv_ui::Ui& ui, float min_width, std::span<const HookOption> options,
               std::vector<std::string>& selection) {
    bool changed = false;
    ui.group([&](zuv_ui::Ui& ui) {
        // The empty label is a spacer that gives the group its minimum width, even when there are
        // no options.
        ui.label_in({std::max(min_width, 1.0f), 0.0f}, "");
        for (const HookOption& option : options) {
            bool ticked =
                std::find(selection.begin(), selection.end(), option.id) != selection.end();
            bool clicked = false;
            // Options may share a label; their ids tell the boxes apart.
            ui.with_id(option.id, [&](zuv_ui::Ui& ui) {
                clicked = ui.checkbox(option.label, ticked, {.size = 11.5f}).changed;
                widgets::mark(ui, fmt::format("hook_check {}", option.id));
            });
            if (!clicked) continue;
            changed = true;
            // The checkbox has already flipped `ticked`, so here it holds the state after the
            // click.
            if (ticked) {
                selection.push_back(option.id);
            } else {
                std::erase(selection, option.id);
            }
        }
    });
    return changed;
}

bool checklist_strip(zuv_ui::Ui& ui, std::span<const HookOption> options,
                     std::vector<std::string>& selection) {
    return checklist(ui, ui.available().x, options, selection);
}

float wrapped_text_width(float available, float reserved) {
    // With 200 available and 60 reserved the text wraps at 140; with 50 available it wraps at 40
    // and not at a negative width.
    return std::max(available - reserved, 40.0f);
}

void wrapped_text(zuv_ui::Ui& ui, float reserved, std::string_view text) {
    const zuv_ui::TextRun run{
        text,
        {.size = 12.0f,
         .color = look::pick(zuv_ui::rgb(0x24, 0x21, 0x2d), zuv_ui::rgb(0xf0, 0xee, 0xf5))}};
    ui.text({&run, 1}, wrapped_text_width(ui.available().x, reserved));
}

}  // namespace zuv_editor::hook_fields
