#pragma once
// The editor's frame on the shell's frame loop. The loop polls the events
// and hands each to window_event, which turns the main window's into the
// UI context's input (and a dialog window's into its dialog's), handing
// them to the game's Input first while the game view has the focus during
// play; update runs the UI pass (then each dialog window's), the game's
// viewport, the editor camera, the one App::update of the world, the
// game's cursor, undo recording, the window title and the sizing of the
// scene's picture; the drawing steps draw the scene into that picture,
// clear to the theme's background and paint the UI over it in the same
// frame, and the frame of a pending start-up screenshot records a copy of
// its image, read and written by after_present once the loop has
// presented it.
//
// Main thread only.

#include <SDL2/SDL.h>

#include <array>
#include <bitset>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_editor_app/cli.hpp"
#include "zuv_editor_app/screenshot.hpp"
#include "zuv_editor_app/view_texture.hpp"
#include "zuv_editor_assets/import_files.hpp"
#include "zuv_editor_assistant/mabo_panel.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_export/export_window.hpp"
#include "zuv_editor_export/publish_form.hpp"
#include "zuv_editor_hooks/hook_area.hpp"
#include "zuv_editor_hooks/mcp.hpp"
#include "zuv_editor_shell/main_window.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/dialogs.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_input/window.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_shell/frame_loop.hpp"
#include "zuv_shell/texture_registry.hpp"
#include "zuv_ui/context.hpp"
#include "zuv_ui/painter/painter.hpp"

namespace zuv_editor {

// Everything the interactive editor owns apart from its window and GPU
// objects, built before the window opens.
// The keyboard-shortcuts list as the content of its dialog window.
class ShortcutsDialog final : public Panel {
  public:
    std::string_view title() const override { return "Keyboard shortcuts"; }
    std::string_view id() const override { return "shortcuts"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;
};

// The least size of the editor's window, points, whatever its layout
// needs (EditorFrames keeps it at least as large as that too).
inline constexpr int kWindowMinWidth = 900;
inline constexpr int kWindowMinHeight = 560;

struct EditorApp {
    EditorApp(LaunchOptions options, std::optional<std::filesystem::path> project,
              std::optional<std::filesystem::path> settings);
    // The preview releases its textures in ui_ctx, which goes first.
    ~EditorApp() { ui.preview.reset(); }
    EditorApp(const EditorApp&) = delete;
    EditorApp& operator=(const EditorApp&) = delete;

    std::optional<std::filesystem::path> settings;  // the per-user folder, none without one
    EditorState state;
    UiState ui;
    zuv_ui::Context ui_ctx;
    LaunchOptions launch;
    std::optional<std::filesystem::path> startup_project;  // taken once the window is up
    // The one table of links between the areas, filled here at start-up by
    // the areas the program is built with; the main window and every
    // area's panels are handed it.
    AreaLinks links;
    // The model-import worker of the asset browser, started on first need.
    ModelImports model_imports;
    // The editor's one assistant client, signed in with the saved token;
    // it outlives the panels that borrow it.
    std::unique_ptr<zuv_mabo::MaboClient> mabo_client;
    // The panels of the other areas, slotted into the main window by id.
    std::vector<std::unique_ptr<Panel>> panels;
    MainWindow main_window{links};
    // The content of each dialog's window, by kind, below the title strip
    // the window draws itself; none where no area has provided it yet.
    std::array<std::unique_ptr<Panel>, kDialogKindCount> dialog_contents;

    // The Hook jobs panel's state, reached through `links`.
    std::shared_ptr<HookArea> hooks = std::make_shared<HookArea>();
    // The export window's state: its folder and key dialogs are the
    // program's, and the program polls its export.
    std::shared_ptr<export_::HookPanel> export_panel;
    // The store listing form, which the program's image dialogs fill.
    std::shared_ptr<PublishForm> publish_form;
    // The MCP server of the open project, at most one, and what the last
    // decision about it was made on.
    std::optional<mcp::McpServer> mcp_server;
    std::optional<mcp::McpWatchKey> mcp_watch;
    // Starts, keeps, restarts or stops the MCP server so that it runs
    // exactly while the open project asks for it; at the start of every
    // frame and right after a project switch. Cheap while nothing changed.
    void poll_tool_processes();
    // The assistant panel, one of `panels`; its client's reports are taken
    // every frame.
    MaboPanel* assistant = nullptr;

  private:
    // The Assets panel, its three dialogs (windows and modals) and the
    // import of dropped files.
    void add_asset_browser();
    // The assistant's client and panel, and their links.
    void add_assistant();
};

class DialogWindows;
struct DialogWindow;

// "Zuv — <project title or No project> — <scene>" with " •" while the
// scene has unsaved changes.
std::string window_title(const EditorState& state);

// The UI's name of a key ("A", "Enter", "ShiftLeft"), none for keys the UI
// does not know.
std::optional<std::string_view> ui_key_name(SDL_Keycode key, SDL_Scancode scancode);

// The UI input one SDL event of a window gives, appended to `events`
// (pointer, wheel, keys the UI names, typed text, dropped files, the
// pointer leaving); other events give none.
void append_ui_events(const SDL_Event& event, std::vector<zuv_ui::InputEvent>& events);
zuv_ui::Modifiers ui_modifiers(SDL_Keymod mod);
// Puts the input method's window at the text field a focused window's UI
// edits (its context's text_input_area, in the window's points).
void place_text_input(const zuv_ui::Context& context, bool focused);

// The background behind the UI, 8-bit sRGB: the theme's panel background
// of the scheme.
zuv_ui::Color32 background_color(bool light);

// The view the main view draws at `aspect`. With the Game View tab on, the
// game's active camera (the editor camera while the scene has none); with
// the Scene View, the editor camera, highlighting the selected object and
// its descendants outside play and, in the light theme, without the
// backdrop in front of light_theme_background(). Its time is the world's.
zuv_render::CameraView main_view_camera(const EditorState& state, float aspect, bool light_theme);

// The system pointer shapes the UI asks for: each made on first use and
// set only when the shape changes.
class SystemPointers {
  public:
    SystemPointers() = default;
    SystemPointers(const SystemPointers&) = delete;
    SystemPointers& operator=(const SystemPointers&) = delete;
    ~SystemPointers();
    void show(zuv_ui::PointerShape shape);

  private:
    std::array<SDL_Cursor*, 10> cursors_{};
    std::optional<zuv_ui::PointerShape> shown_;
};

class EditorFrames final : public zuv_shell::FrameProgram {
  public:
    // `gfx`, `textures` and `window` outlive the frames; with no window
    // the loop's headless target is the main window (tests, benchmarks).
    EditorFrames(EditorApp& app, const zuv_graphics::Gfx& gfx, zuv_shell::TextureRegistry& textures,
                 zuv_shell::Window* window);
    // The scene views' textures go back to the registry.
    ~EditorFrames() override;
    EditorFrames(const EditorFrames&) = delete;
    EditorFrames& operator=(const EditorFrames&) = delete;

    void window_event(const SDL_Event& event, zuv_shell::Window* window) override;
    void update(std::span<const zuv_shell::Screen> screens, float dt) override;
    zuv_ecs::World& world() override { return app_.state.app.world; }
    zuv_base::Result<void> draw_views(const zuv_shell::Screen& screen,
                                      zuv_shell::ViewFrame& frame) override;
    zuv_base::Result<void> draw_interface(const zuv_shell::Screen& screen,
                                          zuv_shell::ViewFrame& frame) override;

    // The dialog windows drawn beside the main window from the next frame
    // on; they outlive the frames.
    void attach_dialogs(DialogWindows& dialogs) { dialogs_ = &dialogs; }
    // The main window's painter (its atlas texture the dialogs share).
    const zuv_ui::Painter& painter() const { return painter_; }

    // After the loop turn: writes the screenshot copied in it. An error
    // ends the program.
    zuv_base::Result<void> after_present();
    // A dialog's window just opened: the keys and characters typed since
    // the keyboard left for it (waiting in the main window's UI, or not
    // yet handed to it) are the dialog's, and so is what the main window
    // gets until a window of the editor takes the keyboard: the window
    // system gives the new window the keyboard only after some of the
    // typing meant for its field reached the main window.
    void hand_typing_to(DialogWindow& dialog);
    // How many events came that no UI pass has applied yet, or that a UI
    // keeps for a later frame.
    std::size_t events_waiting() const;
    // The field holding the keyboard, in any of the editor's windows, ends
    // its edit in the next pass as Return would (zuv_ui::Context::
    // end_field_edit): what it shows is applied. False when no field holds
    // it, and the next pass ends nothing.
    bool end_field_edits();
    // The main window asked to close.
    bool close_requested() const { return close_requested_; }
    // The close was refused: the window stays open.
    void cancel_close() { close_requested_ = false; }
    // The screenshot was written: the editor ends.
    bool finished() const { return finished_; }
    // How long the loop may sleep before the next frame when no event
    // comes; zero while something animates or a screenshot is pending.
    std::chrono::milliseconds next_wait() const;

    const std::string& title() const { return last_title_; }
    float frames_per_second() const { return fps_; }
    // The main scene view and the second view, without images until a
    // panel shows them.
    ViewTexture& main_view() { return main_view_; }
    ViewTexture& second_view() { return second_view_; }
    // How often the main view's and the camera preview's pictures have
    // been drawn.
    std::uint64_t main_view_draws() const { return main_view_draws_; }
    std::uint64_t camera_preview_draws() const { return camera_preview_draws_; }

  private:
    void ui_pass(const zuv_shell::Screen& screen, float dt);
    void follow_play();
    void update_title();
    // Keeps the window at least as large as the floor and as the layout
    // needs, at the screen's scale.
    void keep_needed_size(const zuv_shell::Screen& screen, float ppp);
    void size_views(const zuv_shell::Screen& screen);
    zuv_base::Result<void> draw_main_view(zuv_shell::ViewFrame& frame);
    // The selected camera's inset, while the view panel asks for it.
    void size_camera_preview();
    zuv_base::Result<void> draw_camera_preview(zuv_shell::ViewFrame& frame);

    EditorApp& app_;
    const zuv_graphics::Gfx& gfx_;
    zuv_shell::TextureRegistry& textures_;
    SystemPointers pointers_;
    zuv_shell::Window* window_;
    DialogWindows* dialogs_ = nullptr;
    zuv_ui::Painter painter_;
    StartupScreenshot screenshot_;
    std::optional<zuv_shell::WindowReadBack> capture_;
    std::vector<zuv_ui::InputEvent> events_;  // since the last UI pass
    // The dialog the main window's keys go to (see hand_typing_to).
    std::optional<DialogKind> typing_for_;
    ViewTexture main_view_;
    ViewTexture second_view_;
    // What a view's picture was last drawn from: while none of it changed
    // the picture stands and is not drawn again, outside play.
    struct Picture {
        zuv_render::CameraView view;
        VkImage image = VK_NULL_HANDLE;
        std::uint64_t world = 0;    // the world's serial
        std::uint64_t changes = 0;  // scene_changes of the world
        std::uint64_t made = 0;     // the device's objects_made
    };
    bool picture_stands(const std::optional<Picture>& picture, const zuv_render::CameraView& view,
                        VkImage image) const;
    Picture picture_of(zuv_render::CameraView view, VkImage image) const;
    std::optional<Picture> picture_;          // the main view's
    std::optional<Picture> preview_picture_;  // the camera preview's
    std::uint64_t main_view_draws_ = 0;
    std::uint64_t camera_preview_draws_ = 0;
    std::optional<zuv_base::Error> sizing_error_;  // of this frame's views, ends the frame
    zuv_input::CursorCaptureState cursor_state_;   // applied for the game
    bool was_playing_ = false;
    bool game_had_focus_ = false;
    // The pointer's buttons pressed in the main window and not released
    // since, by zuv_ui::PointerButton.
    std::bitset<3> buttons_held_;
    // The dialog's window each button was pressed in and not released
    // since, by zuv_ui::PointerButton; none for the main window's.
    std::array<zuv_shell::Window*, 3> dialog_presses_{};
    double time_ = 0.0;
    float fps_seconds_ = 0.0f;
    std::uint32_t fps_frames_ = 0;
    float fps_ = 0.0f;
    std::optional<double> repaint_after_;
    const zuv_ui::DrawData* draw_data_ = nullptr;
    std::string last_title_;
    // The window's minimum as last set, first by the window's opening. Set
    // only when it changes: the window system also raises the window.
    std::array<int, 2> least_size_{kWindowMinWidth, kWindowMinHeight};
    bool finished_ = false;
    bool close_requested_ = false;
};

}  // namespace zuv_editor
