/*
 * Draws the editor's controls page: a grid of key bindings with two slots for each action,
 * drop-downs for pointer buttons and modifiers, and a few checkboxes. Gesture widgets write
 * straight into the window's controls, while key bindings go through assign_binding, which may
 * refuse one. A click on a binding button stores a pending capture in the window, and a later
 * frame's key press completes it through take_key_press and capture_key. The page keeps no state
 * of its own: controls, capture and message all live in SettingsWindow.
 */
#include "zuv_editor_settings/controls_page.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor::controls_page {
namespace {

// The names the window shell gives the modifier keys themselves: held with
// a key they are flags, pressed alone they are no combination.
constexpr std::array<std::string_view, 8> kModifierKeys{"ShiftLeft",    "ShiftRight", "ControlLeft",
                                                        "ControlRight", "AltLeft",    "AltRight",
                                                        "SuperLeft",    "SuperRight"};

// Ties a label to the field it edits. The member pointer lets one constant table serve whichever
// Gestures is passed in. The label is also the row's widget id and mark, so it must differ from
// the labels of both tables.
struct ButtonRow {
    std::string_view label;
    GestureButton Gestures::*field;
};
struct ModifierRow {
    std::string_view label;
    GestureModifier Gestures::*field;
};

// Keep the array size equal to the number of entries. A surplus entry does not compile, but a
// missing one leaves a row with an empty label and a null member pointer, which gesture_grid would
// then follow.
constexpr std::array<ButtonRow, 9> kButtonRows{{
    {"Select / focus viewport", &Gestures::select},
    {"Pan", &Gestures::pan},
    {"Alternate pan", &Gestures::alternate_pan},
    {"Orbit", &Gestures::orbit},
    {"Draw Canvas paths", &Gestures::canvas_draw},
    {"Sculpt terrain", &Gestures::sculpt},
    {"Drag transform gizmo", &Gestures::gizmo},
    {"Open Diagram node picker", &Gestures::diagram_picker},
    {"Close script tab", &Gestures::close_script_tab},
}};
constexpr std::array<ModifierRow, 6> kModifierRows{{
    {"Alternate orbit", &Gestures::alternate_orbit},
    {"Fast camera", &Gestures::fast_camera},
    {"Restart Canvas path", &Gestures::canvas_restart},
    {"Reverse terrain brush", &Gestures::reverse_sculpt},
    {"Snap transform gizmo", &Gestures::snap_gizmo},
    {"Diagram multi-select", &Gestures::diagram_multiselect},
}};

zuv_ui::Color32 error_color() {
    return look::pick(zuv_ui::rgb(196, 43, 75), zuv_ui::rgb(255, 143, 163));
}

// Slot 0 is the primary binding and any other number the alternate, the same reading as in
// slot_binding and binding_cell.
BindingSlot slot_of(const SettingsWindow::KeyCapture& capture) {
    return capture.slot == 0 ? BindingSlot::primary : BindingSlot::alternate;
}

// The open list of a gesture drop-down: one entry per name; picking the
// current one changes nothing.
template <typename Value>
void choice_entries(zuv_ui::Ui& ui, std::span<const std::string_view> names, Value& value) {
    // An entry's position is the enum value it stands for, so the names must be listed in the
    // order of the enumerators, counted from 0.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool current = static_cast<std::size_t>(value) == i;
        if (ui.selectable(names[i], current).clicked && !current) value = static_cast<Value>(i);
        widgets::mark(ui, fmt::format("gesture_choice {}", names[i]));
    }
}

template <typename Value>
void gesture_row(zuv_ui::Ui& ui, std::string_view label, std::span<const std::string_view> names,
                 Value& value) {
    ui.table_row();
    ui.table_cell(0);
    ui.label(label);
    ui.table_cell(1);
    // A stored value beyond the list shows the last name: with four names, a value of 9 gives
    // index 3. Only the caption is held in range; the value stays as it is until the user picks.
    // The list must not be empty, or size() - 1 would wrap around.
    const std::size_t index =
        std::min<std::size_t>(static_cast<std::size_t>(value), names.size() - 1);
    // Every drop-down is called "gesture", so the label's id is what tells one row's from the
    // next.
    ui.with_id(zuv_ui::id_from_text(label), [&](zuv_ui::Ui& ui) {
        ui.combo("gesture", names[index], 120.0f,
                 [&](zuv_ui::Ui& ui) { choice_entries(ui, names, value); });
        widgets::mark(ui, fmt::format("gesture {}", label));
    });
}

// The buttons' own face, which measures their captions.
zuv_ui::TextStyle button_text(zuv_ui::Ui& ui) {
    const zuv_ui::Style& style = ui.context().style();
    return {.family = style.fonts.button.family, .size = style.fonts.button.size};
}

// A grid cell's text, centred in a box as high as the bindings' buttons, so
// that the header row stands as far from the first row as the rows do from
// each other and each action's label sits on its buttons' line.
void row_label(zuv_ui::Ui& ui, std::string_view text) {
    // The width comes from the label's own face and the height from the button face plus padding
    // above and below, but no less than the style's interact height. Text 14 high with a padding
    // of 3 gives 20, even where the interact height is 18.
    const zuv_ui::Style& style = ui.context().style();
    const zuv_ui::Vec2 size = ui.measure(text);
    const float button = ui.measure(text, button_text(ui)).y + style.button_padding.y * 2;
    ui.label_in({size.x, std::max(button, style.interact_height)}, text);
}

// Empty when the slot has no binding; callers use that to show the "Set…" caption and to leave out
// the clear button.
std::optional<Binding> slot_binding(const SettingsWindow& window, Shortcut action,
                                    std::uint8_t slot) {
    const ShortcutBindings pair = window.controls.binding_pair(action);
    return slot == 0 ? pair.primary : pair.alternate;
}

// The same function feeds the measuring and the drawing of a button, so a column's width fits what
// its cells show.
std::string binding_caption(const std::optional<Binding>& binding) {
    return binding ? binding->text() : std::string("Set\u2026");
}

// The width of a column's binding buttons: its widest caption's, so that
// the "×" after each stands at one x.
float binding_button_width(zuv_ui::Ui& ui, const SettingsWindow& window, std::uint8_t slot) {
    // Measures in the button face, as the captions are drawn in it. Empty slots count with their
    // "Set…" caption. With a widest caption of 60 and a side padding of 4, every button in the
    // column is 68 wide.
    const zuv_ui::TextStyle style = button_text(ui);
    float widest = 0.0f;
    for (Shortcut action : shortcuts())
        widest = std::max(widest,
                          ui.measure(binding_caption(slot_binding(window, action, slot)), style).x);
    return widest + ui.context().style().button_padding.x * 2;
}

// The binding is read once at the top, so the caption and the clear button agree within a pass
// even if a click changes the slot.
void binding_cell(zuv_ui::Ui& ui, SettingsWindow& window, Shortcut action, std::uint8_t slot,
                  float button_width) {
    const std::optional<Binding> binding = slot_binding(window, action, slot);
    const std::string mark =
        fmt::format("binding {} {}", shortcut_word(action), slot == 0 ? "primary" : "alternate");
    // Captions such as "Set…" and "×" repeat all over the grid, so the action and slot in the mark
    // also serve as the id that keeps the buttons apart.
    ui.with_id(mark, [&](zuv_ui::Ui& ui) {
        ui.horizontal([&](zuv_ui::Ui& ui) {
            if (ui.button(binding_caption(binding), {}, {.min_size = {button_width, 0.0f}})
                    .clicked) {
                // Replaces a capture still waiting for another slot, so at most one is pending.
                // The old message goes because it belonged to an earlier attempt.
                window.capture = SettingsWindow::KeyCapture{action, slot};
                window.message.reset();
            }
            widgets::mark(ui, mark);
            if (!binding) return;
            ui.same_line();
            const zuv_ui::Response clear = ui.button("\u00d7");
            ui.hover_text(clear, "Clear binding");
            widgets::mark(ui, fmt::format("clear {}", mark));
            if (clear.clicked) {
                // Clearing a slot is never refused.
                (void)window.controls.assign_binding(
                    action, slot == 0 ? BindingSlot::primary : BindingSlot::alternate,
                    std::nullopt);
                window.message.reset();
            }
        });
    });
}

void binding_grid(zuv_ui::Ui& ui, SettingsWindow& window) {
    // Measured before the grid opens, as each row needs the final width of its column. A binding
    // changed during this pass affects the width from the next frame on.
    const std::array<float, 2> button_widths{binding_button_width(ui, window, 0),
                                             binding_button_width(ui, window, 1)};
    ui.grid("editor_key_bindings", 3, {12.0f, 4.0f}, [&](zuv_ui::Ui& ui) {
        ui.table_row();
        const std::array<std::string_view, 3> headers{"Action", "Primary", "Alternate"};
        for (int column = 0; column < 3; ++column) {
            ui.table_cell(column);
            row_label(ui, headers[static_cast<std::size_t>(column)]);
        }
        for (Shortcut action : shortcuts()) {
            ui.table_row();
            ui.table_cell(0);
            row_label(ui, shortcut_label(action));
            widgets::mark(ui, fmt::format("action {}", shortcut_word(action)));
            for (std::uint8_t slot = 0; slot < 2; ++slot) {
                ui.table_cell(slot + 1);
                binding_cell(ui, window, action, slot, button_widths[slot]);
            }
        }
    });
}

// Both tables share one grid so that their columns line up. Each row gets a reference to its
// field, and a pick is stored at once without a check for clashes.
void gesture_grid(zuv_ui::Ui& ui, Gestures& gestures) {
    ui.grid("editor_gestures", 2, {12.0f, 4.0f}, [&](zuv_ui::Ui& ui) {
        for (const ButtonRow& row : kButtonRows)
            gesture_row(ui, row.label, gesture_button_names(), gestures.*row.field);
        for (const ModifierRow& row : kModifierRows)
            gesture_row(ui, row.label, gesture_modifier_names(), gestures.*row.field);
    });
}

void diagram_pan_row(zuv_ui::Ui& ui, Gestures& gestures) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        ui.label("Pan Diagram with");
        ui.same_line();
        // The captions Left, Middle and Right are short and general, so this id sets them apart
        // from other widgets. The three flags are independent; any mix is allowed, including none.
        ui.with_id("diagram_pan", [&](zuv_ui::Ui& ui) {
            ui.checkbox("Left", gestures.diagram_pan_left);
            widgets::mark(ui, "diagram_pan Left");
            ui.same_line();
            ui.checkbox("Middle", gestures.diagram_pan_middle);
            widgets::mark(ui, "diagram_pan Middle");
            ui.same_line();
            ui.checkbox("Right", gestures.diagram_pan_right);
            widgets::mark(ui, "diagram_pan Right");
        });
    });
}

}  // namespace

std::span<const std::string_view> button_names() {
    return gesture_button_names();
}
std::span<const std::string_view> modifier_names() {
    return gesture_modifier_names();
}

// Returns the first key press in the events that can stand as a combination, or nothing. Releases,
// repeats, nameless keys and lone modifiers are passed over: pressing Ctrl and then K skips the
// ControlLeft event and returns K with the ctrl flag set. Skipping repeats keeps a key already
// held down from being taken as the new binding. Later presses in the same frame are ignored.
std::optional<Binding> take_key_press(std::span<const zuv_ui::InputEvent> events) {
    for (const zuv_ui::InputEvent& event : events) {
        const auto* key = std::get_if<zuv_ui::KeyEvent>(&event);
        if (key == nullptr || !key->pressed || key->repeat || key->key.empty()) continue;
        if (std::ranges::find(kModifierKeys, key->key) != kModifierKeys.end()) continue;
        const zuv_ui::Modifiers& held = key->modifiers;
        return Binding::from_key(
            key->key,
            KeyModifiers{
                .shift = held.shift, .ctrl = held.ctrl, .alt = held.alt, .command = held.command});
    }
    return std::nullopt;
}

// Does nothing without a pending capture. A refused combination ends the capture as well: the slot
// is not assigned, the reason becomes the message, and the user has to click the button again for
// another try.
void capture_key(SettingsWindow& window, const Binding& combination) {
    if (!window.capture) return;
    // A copy, because the reset on the next line destroys the stored capture while its action and
    // slot are still needed.
    const SettingsWindow::KeyCapture capture = *window.capture;
    window.capture.reset();
    if (auto stored = window.controls.assign_binding(capture.action, slot_of(capture), combination);
        !stored) {
        window.message = stored.error().text();
        return;
    }
    window.message.reset();
}

// A fresh Gestures also resets the Diagram pan and scroll wheel checkboxes, which live in it. The
// pending capture is dropped so that the next key press does not bind anything after the reset.
void reset_all(SettingsWindow& window) {
    window.controls.bindings.clear();
    window.controls.gestures = Gestures{};
    window.message.reset();
    window.capture.reset();
}

// The room left may be small or even negative when the footer is taller than what remains. A room
// of 340 gives 340, while 60 or -20 gives 100.
float list_height(float room) {
    return std::max(room, 100.0f);
}

// The foot is the height to leave free below the list. Keys are read before the grid is drawn, so
// a capture started by a click in the grid takes its key from a later frame, when the prompt is
// shown as well.
void show(zuv_ui::Ui& ui, SettingsWindow& window, float foot) {
    ui.label("These controls apply to the Zuv editor on this computer.");
    if (window.capture) {
        ui.horizontal([&](zuv_ui::Ui& ui) {
            ui.label(fmt::format("Press a key combination for {}.",
                                 shortcut_label(window.capture->action)));
            ui.same_line();
            // This may empty the capture in the middle of the pass, so it is tested again before
            // any key is read. No key cancels: Escape is not treated apart from other keys here.
            if (ui.button("Cancel capture").clicked) window.capture.reset();
            widgets::mark(ui, "cancel_capture");
        });
        // The dialog has its own UI context, so its key events reach no
        // shortcut of the main window; the press is only the binding's.
        if (window.capture) {
            if (auto press = take_key_press(ui.context().input().events))
                capture_key(window, *press);
        }
    }
    if (window.message) {
        ui.label(*window.message, {.color = error_color()});
        widgets::mark(ui, "controls_message");
    }
    // Comes before the list, so the grid below already shows the reset controls in the same pass.
    if (ui.button("Reset all controls").clicked) reset_all(window);
    widgets::mark(ui, "reset_controls");
    // Taken after the prompt, message and reset button are placed, so these shorten the list and
    // the footer keeps its space. With 500 available and a foot of 40 the list is 460 high.
    const float height = list_height(ui.available().y - foot);
    ui.scroll_area("editor_controls_list", height, true, [&](zuv_ui::Ui& ui) {
        binding_grid(ui, window);
        ui.separator();
        ui.label("Pointer and modifiers");
        gesture_grid(ui, window.controls.gestures);
        Gestures& gestures = window.controls.gestures;
        diagram_pan_row(ui, gestures);
        ui.checkbox("Scroll wheel zoom (Game View)", gestures.scroll_zoom);
        widgets::mark(ui, "scroll_zoom");
        // Reads the flag after its checkbox was drawn, so a change takes effect in the same pass.
        // Turning zoom off greys out the inversion but keeps its stored value.
        ui.disabled(!gestures.scroll_zoom, [&](zuv_ui::Ui& ui) {
            ui.checkbox("Invert scroll zoom", gestures.invert_scroll);
            widgets::mark(ui, "invert_scroll");
        });
    });
    widgets::mark(ui, "editor_controls_list");
}

}  // namespace zuv_editor::controls_page
