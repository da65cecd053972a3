#pragma once
// The rows inspector sections share, whichever area draws them (the
// Inspector's own sections, the rig rows, the Circuit components): drop-down choices, the
// texture picker, the post effects' three-way override, a script field's
// caption and value editor, and the sixteen shadow layer toggles. Each
// draws one row where the cursor stands and keeps nothing between frames
// but what the UI library keeps for its widgets (a list's open state).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zuv_gamesys/script.hpp"
#include "zuv_script/runtime.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// One entry of a drop-down list.
template <typename T>
struct Choice {
    std::string_view label;
    T value;
};

// A drop-down under `id` showing `closed`, listing one selectable per
// entry, the one equal to `value` selected, each marked "choice {id}
// {label}". Choosing another entry stores its value; choosing the current
// one changes nothing. True when `value` changed.
template <typename T>
bool choice_combo(zuv_ui::Ui& ui, std::string_view id, std::string_view closed,
                  std::span<const Choice<T>> entries, T& value);

// A row of selectable buttons, one per entry, the current one selected,
// each marked "choice {id} {label}"; a click on another stores it. True
// when `value` changed.
template <typename T>
bool choice_buttons(zuv_ui::Ui& ui, std::string_view id, std::span<const Choice<T>> entries,
                    T& value, std::string_view hover = {});

// A slider over [min, max] that first pulls a stored value outside the
// range into it (a stored value that is not a number is left alone): the
// pull counts as a change (the response's `changed`). Marked `id`.
zuv_ui::Response clamped_slider(zuv_ui::Ui& ui, std::string_view id, float& value, float min,
                                float max);
// The same over whole numbers, its value shown with `suffix`.
zuv_ui::Response clamped_slider(zuv_ui::Ui& ui, std::string_view id, std::uint32_t& value,
                                std::uint32_t min, std::uint32_t max, std::string_view suffix = {});

// "None" for the empty path, else the path.
std::string_view path_or_none(std::string_view path);

// "None" (the empty path), then every path of `paths` in order, each
// marked "choice {id} {label}"; the current one selected. True when
// `path` changed.
bool path_choice_list(zuv_ui::Ui& ui, std::string_view id, std::span<const std::string> paths,
                      std::string& path);

namespace inspector {

// The caption "Texture" and a drop-down under `id_text` over the image
// list, "None" first.
void texture_row(zuv_ui::Ui& ui, std::span<const std::string> image_list, std::string_view id_text,
                 std::string& texture);
// The sixteen layer buttons "1" … "16" over bits 0 to 15 of `mask`, each
// marked "layer {id_text} {n}"; a click flips its bit at once, so the
// buttons after it see the new mask. Bits 16 to 31 are never touched.
void layer_buttons(zuv_ui::Ui& ui, std::string_view id_text, std::uint32_t& mask);

}  // namespace inspector

namespace widgets {

// A post effect's override: "Inherit" (0), "On" (1), "Off" (2) after the
// label; the "On" button is marked "fx_{key}_on". True when the state is
// On after the buttons.
bool effect_override_row(zuv_ui::Ui& ui, std::string_view key, std::string_view label,
                         std::uint8_t& state);
// A script field's type in the code face above its name.
void script_field_caption(zuv_ui::Ui& ui, const zuv_script::ScriptFieldInfo& field);
// The editor of one saved field value by its kind; true when it changed.
bool script_value_editor(zuv_ui::Ui& ui, zuv_gamesys::FieldValue& value);
// Three unbounded fields x, y, z at 0.05 per point, three decimals.
bool vector_editor(zuv_ui::Ui& ui, double& x, double& y, double& z);
// The compact row of a layer field (object layers, light caster and
// receiver layers): the sixteen toggles of inspector::layer_buttons under
// the identity `id_text`, 2 points apart, wrapping onto further lines when
// the row is too narrow instead of widening the panel.
void layer_row(zuv_ui::Ui& ui, std::string_view id_text, std::uint32_t& mask);

}  // namespace widgets

// ---- templates ----

template <typename T>
bool choice_combo(zuv_ui::Ui& ui, std::string_view id, std::string_view closed,
                  std::span<const Choice<T>> entries, T& value) {
    bool changed = false;
    ui.combo(id, closed, [&](zuv_ui::Ui& ui) {
        for (const Choice<T>& entry : entries) {
            const bool current = entry.value == value;
            const bool clicked = ui.selectable(entry.label, current).clicked;
            ui.mark(std::string("choice ") + std::string(id) + " " + std::string(entry.label));
            if (clicked && !current) {
                value = entry.value;
                changed = true;
            }
        }
    });
    ui.mark(std::string("combo ") + std::string(id));
    return changed;
}

template <typename T>
bool choice_buttons(zuv_ui::Ui& ui, std::string_view id, std::span<const Choice<T>> entries,
                    T& value, std::string_view hover) {
    bool changed = false;
    bool first = true;
    for (const Choice<T>& entry : entries) {
        if (!first) ui.same_line();
        first = false;
        const bool current = entry.value == value;
        const zuv_ui::Response r = ui.selectable(entry.label, current);
        ui.mark(std::string("choice ") + std::string(id) + " " + std::string(entry.label));
        if (!hover.empty()) ui.hover_text(r, hover);
        if (r.clicked && !current) {
            value = entry.value;
            changed = true;
        }
    }
    return changed;
}

}  // namespace zuv_editor
