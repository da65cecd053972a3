/*
 * Keeps one native window per open dialog and runs each window through open, input, layout, paint
 * and teardown. sync compares the list of open kinds with windows_, builds what is missing through
 * open_window and tears down what is no longer listed. In between, window_event queues input on
 * the DialogWindow, ui_pass hands that queue to the dialog's context and lays out its content
 * through show_dialog, and draw paints the result. Closing only changes the UI state, so a window
 * lives on until a later sync. The title strip constants serve both the hit test and the drawing,
 * which keeps the two in agreement.
 */
#include "zuv_editor_app/dialog_windows.hpp"

#include <algorithm>
#include <utility>

#include "zuv_editor_app/frame.hpp"
#include "zuv_editor_app/icon.hpp"
#include "zuv_editor_app/system_clipboard.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {
namespace {

constexpr float kTitleStrip = 34.0f;    // points: the dragging strip along the top
constexpr float kCloseControl = 48.0f;  // points: the close control's square, top right
constexpr float kTitleMargin = 12.0f;   // points before the dialog's name
constexpr float kTitleTextSize = 14.0f;
constexpr float kTitleTextTop = 8.0f;
// Half of this is also the button's distance from the top of the window.
constexpr float kCloseInset = 12.0f;  // points from the close square's left edge to its button

// Indexed by the numeric value of DialogKind, so the rows must stand in the enumerators' order. If
// kDialogKindCount grows without a new row, this still compiles and the last kind gets empty names
// and zero sizes.
constexpr std::array<DialogWindowLook, kDialogKindCount> kLooks{{
    {"Zuv", "New asset", 404, 220, 380, 190},
    {"Zuv", "Rename", 484, 250, 450, 220},
    {"Zuv", "Delete", 464, 220, 430, 190},
    {"Zuv", "Project Settings", 560, 720, 480, 600},
    {"Zuv", "Circuit Manager", 860, 620, 780, 520},
    {"Zuv", "Hook Manager", 800, 580, 720, 480},
    {"Zuv", "Circuit settings", 560, 600, 480, 500},
    {"Zuv", "Publish to Zuv Store", 700, 760, 620, 640},
    {"Zuv", "Export", 640, 700, 580, 600},
    {"Steam Export", "Steam Export", 760, 820, 620, 600},
    {"Zuv", "New Project", 638, 620, 590, 520},
    {"Zuv", "Keyboard shortcuts", 428, 520, 390, 460},
}};

// SDL asks this on every press in the window, before the press becomes
// an event; the window is a dialog's, `data` unused.
SDL_HitTestResult dialog_hit_test(SDL_Window* window, const SDL_Point* area, void*) {
    // SDL gives window coordinates, which are points: one pixel per point.
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const zuv_base::Vec2 point{static_cast<float>(area->x), static_cast<float>(area->y)};
    return starts_window_drag(point, static_cast<float>(width), 1.0f) ? SDL_HITTEST_DRAGGABLE
                                                                      : SDL_HITTEST_NORMAL;
}

// Builds the window completely or returns an error. The window is a local until every step that
// can fail has passed, so an early return drops it and the caller's list never holds a half-made
// dialog.
zuv_base::Result<std::unique_ptr<DialogWindow>> open_window(DialogKind kind,
                                                            const zuv_shell::WindowSystem& system,
                                                            zuv_shell::GpuSession& gpu,
                                                            zuv_shell::TextureRegistry& textures,
                                                            zuv_ui::Context* main,
                                                            const zuv_ui::Painter* main_painter) {
    const DialogWindowLook& look = dialog_window_look(kind);
    auto window = zuv_shell::Window::open(system, {.title = std::string(look.title),
                                                   .width = look.width,
                                                   .height = look.height,
                                                   .resizable = false});
    if (!window)
        return zuv_base::fail("cannot open the {} window: {}", look.name, window.error().text());
    SDL_Window* sdl = (*window)->sdl();
    SDL_SetWindowBordered(sdl, SDL_FALSE);
    SDL_SetWindowMinimumSize(sdl, look.min_width, look.min_height);
    set_window_icon(sdl);
    if (SDL_SetWindowHitTest(sdl, dialog_hit_test, nullptr) != 0)
        return zuv_base::fail("cannot make the {} window draggable: {}", look.name, SDL_GetError());
    // Fresh frames without waiting for the display: the main window's
    // present already paces the loop.
    if (auto attached = gpu.attach(**window, false); !attached)
        return std::unexpected(
            std::move(attached.error()).with_context("presenting the {} window", look.name));

    auto dialog = std::make_unique<DialogWindow>();
    dialog->kind = kind;
    dialog->window = std::move(*window);
    // In the scheme the editor shows now; the main window's fonts and atlas
    // when it shares them, so a dialog costs no atlas of its own.
    if (main != nullptr && main_painter != nullptr) {
        // Sharing is decided per window at this moment, so a dialog opened before share_fonts
        // keeps its own fonts and atlas.
        dialog->ui = std::make_unique<zuv_ui::Context>(main->shared_fonts());
        theme::apply(*dialog->ui, theme::is_light());
        dialog->painter = std::make_unique<zuv_ui::Painter>(textures, main_painter->shared_atlas());
    } else {
        dialog->ui = std::make_unique<zuv_ui::Context>();
        theme::install_fonts(*dialog->ui);
        dialog->painter = std::make_unique<zuv_ui::Painter>(textures);
    }
    join_system_clipboard(*dialog->ui);
    return dialog;
}

void destroy(DialogWindow& dialog) {
    // The painter's textures are released after the frames that sample
    // them; the window's swapchain waits for the device as it goes.
    dialog.painter.reset();
    dialog.ui.reset();
    dialog.window.reset();
}

}  // namespace

// The checked at() throws std::out_of_range for a value outside the table instead of reading past
// it.
const DialogWindowLook& dialog_window_look(DialogKind kind) {
    return kLooks.at(static_cast<std::size_t>(kind));
}

// Example: a window 1400 pixels wide at scale 2 drags for y up to 68 and x below 1304. The limit
// is held at 0 for a window narrower than the close control, which leaves no draggable part inside
// it.
bool starts_window_drag(zuv_base::Vec2 point, float width, float scale) {
    return point.y <= kTitleStrip * scale &&
           point.x < std::max(width - kCloseControl * scale, 0.0f);
}

// An error stops at the kind that failed: windows opened earlier in the same call stay in the set,
// and closed dialogs are not yet removed. A repeated call skips the ones already there and carries
// on.
zuv_base::Result<bool> DialogWindows::sync(std::span<const DialogKind> open,
                                           const zuv_shell::WindowSystem& system,
                                           zuv_shell::GpuSession& gpu,
                                           zuv_shell::TextureRegistry& textures) {
    bool changed = false;
    for (DialogKind kind : open) {
        const bool shown = std::any_of(windows_.begin(), windows_.end(),
                                       [&](const auto& w) { return w->kind == kind; });
        if (shown) continue;
        auto dialog = open_window(kind, system, gpu, textures, main_, main_painter_);
        if (!dialog) return std::unexpected(std::move(dialog.error()));
        windows_.push_back(std::move(*dialog));
        changed = true;
    }
    // The stable partition keeps the surviving windows in creation order and gathers the closed
    // ones at the end.
    const auto closed = std::stable_partition(windows_.begin(), windows_.end(), [&](const auto& w) {
        return std::find(open.begin(), open.end(), w->kind) != open.end();
    });
    for (auto it = closed; it != windows_.end(); ++it) destroy(**it);
    // Must be read before the erase, which invalidates the iterator `closed`.
    changed = changed || closed != windows_.end();
    windows_.erase(closed, windows_.end());
    return changed;
}

// The pointers are borrowed and dangle once sync or clear destroys their dialog, so take a new
// list after either.
std::vector<zuv_shell::Window*> DialogWindows::shell_windows() const {
    std::vector<zuv_shell::Window*> out;
    out.reserve(windows_.size());
    for (const auto& dialog : windows_) out.push_back(dialog->window.get());
    return out;
}

// Returns null for a window that belongs to no dialog, such as the main window.
DialogWindow* DialogWindows::find(const zuv_shell::Window* window) {
    for (const auto& dialog : windows_) {
        if (dialog->window.get() == window) return dialog.get();
    }
    return nullptr;
}

// A close request is consumed here and never reaches the dialog's own event queue.
void DialogWindows::window_event(DialogWindow& dialog, const SDL_Event& event, UiState& ui) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        close_dialog(dialog.kind, ui);
        return;
    }
    append_ui_events(event, dialog.events);
}

void DialogWindows::ui_pass(DialogWindow& dialog, const zuv_shell::Screen& screen, float dt,
                            EditorApp& app) {
    const float ppp = screen.pixels_per_point > 0.0f ? screen.pixels_per_point : 1.0f;
    dialog.time += dt;
    zuv_ui::FrameInput input;
    input.time = dialog.time;
    // A zero or negative step is replaced by a sixtieth of a second for the delta only; the
    // dialog's clock above still advances by the raw dt.
    input.delta = dt > 0.0f ? dt : 1.0f / 60.0f;
    // Layout works in points: 1400 by 1520 pixels at 2 pixels per point become 700 by 760.
    input.screen_size = {screen.inner_pixels.x / ppp, screen.inner_pixels.y / ppp};
    input.pixels_per_point = ppp;
    input.modifiers = ui_modifiers(SDL_GetModState());
    // Taking the queue leaves it empty, so each event is delivered to one pass only.
    input.events = std::exchange(dialog.events, {});
    zuv_ui::Ui ui = dialog.ui->begin_frame(input);
    // Square corners: the native window is square, and what a rounded
    // corner leaves unpainted shows the swapchain's clear, which is black
    // on a display without a compositor.
    ui.window("##dialog",
              {.position = zuv_ui::Vec2{0.0f, 0.0f},
               .size = input.screen_size,
               .scroll_bars = false,
               .rounding = 0.0f},
              [&](zuv_ui::Ui& ui) { show_dialog(ui, app, dialog.kind, input.screen_size); });
    dialog.ui->end_frame();
    dialog.painted_once = true;
}

zuv_base::Result<void> DialogWindows::draw(DialogWindow& dialog, zuv_shell::ViewFrame& frame) {
    // Cleared before the check below, so a window whose first UI pass has not run yet still gets a
    // defined image.
    frame.clear({0.0f, 0.0f, 0.0f, 0.0f});
    if (!dialog.painted_once) return {};
    return dialog.painter->paint(frame, *dialog.ui);
}

void DialogWindows::share_fonts(zuv_ui::Context& main, const zuv_ui::Painter& main_painter) {
    main_ = &main;
    main_painter_ = &main_painter;
}

// The borrowed pointers are dropped too, so a window opened afterwards uses its own fonts unless
// share_fonts is called again.
void DialogWindows::clear() {
    for (const auto& dialog : windows_) destroy(*dialog);
    windows_.clear();
    main_ = nullptr;
    main_painter_ = nullptr;
}

void take_settings_request(EditorState& state, UiState& ui) {
    if (!state.settings_request) return;
    // Lowered before opening, so one request opens the window once.
    state.settings_request = false;
    SettingsWindow::open(ui.settings_window, state);
}

void show_dialog(zuv_ui::Ui& ui, EditorApp& app, DialogKind kind, zuv_ui::Vec2 size) {
    const zuv_ui::Style& style = ui.context().style();
    ui.fill_rect(zuv_ui::Rect::from_min_size({0.0f, 0.0f}, {size.x, kTitleStrip}),
                 style.extreme_background);
    ui.set_cursor({kTitleMargin, kTitleTextTop});
    ui.label(dialog_window_look(kind).name, {.size = kTitleTextSize});
    // In a window 700 points wide the button starts at x 664, y 6. That lies inside the square
    // from x 652 that starts_window_drag leaves out; within the draggable part, SDL would take the
    // press as a window move and the button would get no click.
    ui.set_cursor({size.x - kCloseControl + kCloseInset, kCloseInset * 0.5f});
    // The content below is still drawn in this pass after a click, since only the UI state has
    // changed.
    if (ui.button("\u00d7").clicked) close_dialog(kind, app.ui);
    ui.set_cursor({style.window_margin, kTitleStrip + style.window_margin});
    // An empty slot draws the title strip alone, and the dialog can still be closed.
    if (const auto& content = app.dialog_contents.at(static_cast<std::size_t>(kind)))
        content->draw(app.state, app.ui, ui);
}

}  // namespace zuv_editor
