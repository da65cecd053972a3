#pragma once
// The settings window's Editor Controls page: the key-binding grid with its
// capture of the next key press, the pointer-gesture grid and the Diagram
// and scroll switches. It edits only the window's working copy; the copy
// reaches the editor when the window saves.

#include <optional>
#include <span>
#include <string_view>

#include "zuv_editor_core/controls.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/input.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::controls_page {

// The combination of the first key press in `events` that is no repeat and
// no modifier key pressed alone; Control counts as the command modifier.
std::optional<Binding> take_key_press(std::span<const zuv_ui::InputEvent> events);

// Ends the window's capture with `combination`: stored in the captured
// slot, or refused with the refusal as the window's message. Nothing
// happens while no capture is waiting.
void capture_key(SettingsWindow& window, const Binding& combination);

// Every binding override removed, every gesture at its default, the
// message cleared and the capture ended.
void reset_all(SettingsWindow& window);

// The scroll box's height where `room` points are left for it: all of
// them, but never under 100, the list scrolling in what it gets.
float list_height(float room);

// The entries of the gesture drop-downs, in value order.
std::span<const std::string_view> button_names();
std::span<const std::string_view> modifier_names();

// The page, its list filling the room down to `foot` points above the
// bottom of the region, which the window keeps for what it draws below.
// While a capture waits, this frame's first key press ends it.
void show(zuv_ui::Ui& ui, SettingsWindow& window, float foot);

}  // namespace zuv_editor::controls_page
