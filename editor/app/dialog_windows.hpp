#pragma once
// The native windows of the dialogs that are open (editor/ui's
// DialogKind). Before each frame sync makes the set of windows match the
// open dialogs: a new dialog gets a frameless, fixed-size window attached
// to the editor's GPU session, with a UI context of its own (the current
// theme, the system clipboard) and a painter over the shared texture
// registry. Once share_fonts has named the main window's context and
// painter, every dialog draws with their fonts and one atlas texture;
// otherwise each gets the editor's fonts of its own. A closed dialog's
// window goes with everything made for it. The frame then routes each window's events
// to its context, runs one UI pass per window that draws only its dialog,
// and paints it over transparent black.
//
// A dialog window has no system title bar: its top strip (34 points high)
// drags the window through SDL's hit test, except the top-right 48 points
// where the dialog's close control sits. A close request of the window
// closes the dialog in the UI state; the window follows at the next sync.
//
// Main thread only.

#include <SDL2/SDL.h>

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_editor_ui/dialogs.hpp"
#include "zuv_shell/frame_loop.hpp"
#include "zuv_shell/gpu_session.hpp"
#include "zuv_shell/texture_registry.hpp"
#include "zuv_shell/window.hpp"
#include "zuv_ui/context.hpp"
#include "zuv_ui/painter/painter.hpp"

namespace zuv_editor {

struct EditorApp;

// The window a dialog kind gets, sizes in points.
struct DialogWindowLook {
    std::string_view title;  // the window system's title
    std::string_view name;   // drawn in the dialog's own title strip
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int min_width = 0;
    int min_height = 0;
};
const DialogWindowLook& dialog_window_look(DialogKind kind);

// Whether a left press at `point` (physical pixels from the window's top
// left) starts dragging a dialog window `width` pixels wide, at `scale`
// pixels per point: within the top 34 points and left of the close
// control, a square 48 points wide.
bool starts_window_drag(zuv_base::Vec2 point, float width, float scale);

// One open dialog's window and what draws into it.
struct DialogWindow {
    DialogKind kind{};
    // Declared in teardown order, last first: the painter's textures go
    // before the window (whose swapchain goes with it).
    std::unique_ptr<zuv_shell::Window> window;
    std::unique_ptr<zuv_ui::Context> ui;
    std::unique_ptr<zuv_ui::Painter> painter;
    std::vector<zuv_ui::InputEvent> events;  // since its last UI pass
    double time = 0.0;
    bool painted_once = false;  // a UI pass has run: there is something to paint
};

class DialogWindows {
  public:
    // Creates the windows of the `open` kinds that have none (in list
    // order, appended) and destroys those whose kind is not in it.
    // Returns whether the set changed; an error when a window, its
    // surface, swapchain or painter cannot be made.
    zuv_base::Result<bool> sync(std::span<const DialogKind> open,
                                const zuv_shell::WindowSystem& system, zuv_shell::GpuSession& gpu,
                                zuv_shell::TextureRegistry& textures);

    // In creation order.
    const std::vector<std::unique_ptr<DialogWindow>>& windows() const { return windows_; }
    std::vector<zuv_shell::Window*> shell_windows() const;
    DialogWindow* find(const zuv_shell::Window* window);

    // One event addressed to the dialog's window.
    void window_event(DialogWindow& dialog, const SDL_Event& event, UiState& ui);
    // The dialog's UI pass over its window's current size.
    void ui_pass(DialogWindow& dialog, const zuv_shell::Screen& screen, float dt, EditorApp& app);
    // Clears the window's image to transparent black and paints the pass.
    zuv_base::Result<void> draw(DialogWindow& dialog, zuv_shell::ViewFrame& frame);

    // The context and painter whose fonts and atlas texture the dialogs
    // opened from now on share; both must outlive the dialogs (clear).
    void share_fonts(zuv_ui::Context& main, const zuv_ui::Painter& main_painter);

    // Destroys every window (shutdown), the painters before the windows,
    // and forgets the shared fonts.
    void clear();

  private:
    std::vector<std::unique_ptr<DialogWindow>> windows_;
    zuv_ui::Context* main_ = nullptr;
    const zuv_ui::Painter* main_painter_ = nullptr;
};

// Opens the settings window when a request is pending (the launch option
// or a menu set it) and clears the request.
void take_settings_request(EditorState& state, UiState& ui);

// Draws the content of one dialog in its window of `size` points: its
// title strip with the dialog's name and close control, then what the
// dialog's area provides (EditorApp::dialog_contents; nothing for a kind
// that no area has filled yet).
void show_dialog(zuv_ui::Ui& ui, EditorApp& app, DialogKind kind, zuv_ui::Vec2 size);

}  // namespace zuv_editor
