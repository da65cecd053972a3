#pragma once
// The cinematic menu: its button at the end of the main view's tab strip
// and its contents, which control a playing cinematic, list the scene's
// cinematics with their shots, add a shot framed like the Scene View and
// create a new cinematic. Main thread only, inside the UI pass.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_editor_core/cinematics.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

struct CinematicShotRow {
    // "{n} shot" or "{n} shots".
    static std::string caption(std::size_t shots);
    // The play button and its shot caption for one cinematic.
    static void show(std::size_t shots, std::string_view name, EditorState& state, zuv_ui::Ui& ui);
};

struct CinematicMenu {
    // "🎬 Cinematic", or "🎬 {name}" while one is requested.
    static std::string button_label(const std::optional<std::string>& name);
    // The accent colour while a cinematic is named, else the text colour.
    static zuv_ui::Color32 button_color(bool named, bool light_theme);
    // The menu button; the tab strip draws it while the cinematics Circuit
    // is installed and enabled.
    static void button(zuv_ui::Ui& ui, const std::optional<std::string>& name, EditorState& state);
    // The menu's contents.
    static void show(const std::optional<std::string>& playing, EditorState& state, zuv_ui::Ui& ui);

    // "Cinematic" for the first, then "Cinematic {n + 1}".
    static std::string new_cinematic_name(std::size_t cinematics);
    // An Empty named for the count, holding a default "cinematic" record,
    // with a first shot framed like the Scene View.
    static Entity new_cinematic(EditorState& state);
};

// The tab strip's entry: the button, named after the requested cinematic.
void cinematic_menu_entry(zuv_ui::Ui& ui, EditorState& state);

}  // namespace zuv_editor
