#pragma once
// The fields of a Hook's settings form that other areas draw: the choice
// list of a one-of setting, the checklist of a several-of setting (and the
// strip that holds it) and the wrapped description under a field. They
// keep no state; the form owns the values and its changed flag.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_json/value.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::hook_fields {

// One option of a Hook setting, in the Hook's order.
struct HookOption {
    std::string id;
    std::string label;
};

// One selectable per option, selected when its id equals `current` byte
// for byte, marked "hook_choice {id}". A click writes the id into `value`
// as text and sets `changed` (never cleared here).
void choice_options(zuv_ui::Ui& ui, std::span<const HookOption> options, std::string_view current,
                    zuv_json::Value& value, bool& changed);

// At least `min_width` wide: a checkbox per option, labelled at 11.5,
// ticked while `selection` holds its id, marked "hook_check {id}". Ticking
// appends the id at the end; unticking removes every copy of it, the
// other entries kept in order. True when the selection changed.
bool checklist(zuv_ui::Ui& ui, float min_width, std::span<const HookOption> options,
               std::vector<std::string>& selection);

// The checklist in a strip as wide as the room and one interaction height
// high.
bool checklist_strip(zuv_ui::Ui& ui, std::span<const HookOption> options,
                     std::vector<std::string>& selection);

// The width the description wraps at: the room less `reserved`, at least
// 40 points.
float wrapped_text_width(float available, float reserved);
// `text` wrapped at that width, 12 points in the main text colour.
void wrapped_text(zuv_ui::Ui& ui, float reserved, std::string_view text);

}  // namespace zuv_editor::hook_fields
