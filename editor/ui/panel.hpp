#pragma once
// What the main window knows of a panel: its title and a stable id, and the
// body drawn once per UI pass. Each area library provides its panels and
// the program hands them to the main window, so the window never links an
// area library. Panels change the editor only through the state's actions
// and queue native dialogs in the UI state.

#include <functional>
#include <string_view>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

class Panel {
  public:
    virtual ~Panel() = default;
    // The text of its tab or header.
    virtual std::string_view title() const = 0;
    // Unique among the panels and never changed: layouts and widget ids
    // are keyed by it.
    virtual std::string_view id() const = 0;
    virtual void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) = 0;
};

// A panel's body; empty draws nothing.
using PanelBody = std::function<void(zuv_ui::Ui&)>;

}  // namespace zuv_editor
