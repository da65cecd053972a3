#pragma once
// The interactive editor's window and device: the main window (titled
// "Zuv" until the first frame names the project and scene; 1480 x 900
// points where the screen holds that, at least 900 x 560 and as large as
// its layout needs), the GPU session made for its
// display with the application name "Zuv Editor", the texture registry the UI painter keeps its
// atlas in, and the frame loop that drives EditorFrames.
//
// Before each frame the dialog windows are made to match the open dialogs
// (DialogWindows); the loop draws them after the main window.
//
// Between frames the editor sleeps in SDL_WaitEventTimeout until an event
// comes or the frame's requested wait (0.5 s at most) is over; nothing else
// wakes it.
//
// Main thread only.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

#include "zuv_base/error.hpp"
#include "zuv_editor_app/cli.hpp"
#include "zuv_editor_app/dialog_requests.hpp"
#include "zuv_editor_app/dialog_windows.hpp"
#include "zuv_editor_app/frame.hpp"
#include "zuv_editor_platform/file_dialogs.hpp"
#include "zuv_shell/frame_loop.hpp"
#include "zuv_shell/gpu_session.hpp"
#include "zuv_shell/pointer_hold.hpp"
#include "zuv_shell/texture_registry.hpp"
#include "zuv_shell/window.hpp"

namespace zuv_editor {

inline constexpr std::uint32_t kWindowWidth = 1480;
inline constexpr std::uint32_t kWindowHeight = 900;

// A window's place on the desktop, in the window system's units.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowPlace&) const = default;
};

// Where the first window opens inside `usable`, the display's area that
// panels and docks leave free: `wanted` where that holds it, else cut to
// the area on each side it overruns, though never below `least`, and
// centred in the area. A window larger than the area even at `least`
// keeps its top left corner inside, where the header and the title are:
// without a window manager nothing moves a window that runs past an edge.
WindowPlace first_window_place(WindowPlace usable, std::array<int, 2> wanted,
                               std::array<int, 2> least);

class EditorWindow {
  public:
    // Opens the window and the device for `app`, which must outlive it,
    // then opens the command line's project.
    static zuv_base::Result<std::unique_ptr<EditorWindow>> open(EditorApp& app);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Sleeps until an event or the scheduled frame, then runs one frame
    // and, once it is presented, serves the requests its panels queued;
    // false once the editor is to end (the window system quit, or the
    // start-up screenshot was written).
    zuv_base::Result<bool> step();

    // The main window's close: first what was typed and clicked before it
    // is applied, then the interface draft is saved (one
    // that cannot be saved cancels the close: false, the window stays),
    // then the open work (save_open_work: the scene, the script tabs, the
    // Preview's edit, a Diagram whose write failed). A failure there
    // cancels the close too, its status line naming each file and saying
    // that closing again saves what it can and quits; the next close does
    // so, unless something was edited or saved in between, when a failure
    // cancels it again. A draft whose file another program changed is
    // such a failure, told with the rest once it is saved: the next close
    // writes the draft over that version. Then the editor shuts down.
    bool close();
    // Stops the MCP server, leaves play mode and releases the dialog
    // windows, the frame, the views, the textures, the device and the window, in that
    // order; safe to call again (a fatal frame error shuts down, and so
    // does the end of the loop). Afterwards step() ends at once.
    void shutdown();
    bool shut_down() const { return !window_; }

    zuv_shell::Window& window() { return *window_; }
    EditorFrames& frames() { return *frames_; }
    const DialogWindows& dialog_windows() const { return dialog_windows_; }
    // The main scene view and the second view, without images until a
    // view panel shows them (the frame sizes and draws them).
    ViewTexture& main_view() { return frames_->main_view(); }
    ViewTexture& second_view() { return frames_->second_view(); }
    const zuv_graphics::Gfx& gfx() const { return gpu_->gfx(); }
    zuv_shell::TextureRegistry& textures() { return *textures_; }

  private:
    EditorWindow(EditorApp& app, zuv_shell::WindowSystem system);
    void open_startup_project();
    // The parts of close and shutdown that other owners' records hold: the
    // interface editor's draft, saved when it has unsaved edits (true:
    // saved or unchanged, or refused because another program changed its
    // file, which the close tells; false: any other failure, reported),
    // and the MCP server's process.
    bool save_interface_draft();
    void stop_mcp_server();
    // Before a close saves: every event that came before it is applied
    // (those the UI keeps for a later frame too), then the field holding
    // the keyboard ends its edit as Return would, so the saves write what
    // the user typed and what the fields show. In passes that draw
    // nothing, the window system answered in between.
    void finish_input();
    // After a refused close: the closes and signals that came while it ran
    // are dropped. They were given before its refusal was shown, and a
    // close after a refusal quits with what could not be saved unsaved.
    void drop_closes_meanwhile();
    // The dialog windows made to match the open dialogs, and the loop told.
    zuv_base::Result<void> sync_dialogs();

    EditorApp& app_;
    // Declared in teardown order, last first: the painter's atlas goes to
    // the registry, the registry's textures to the device, the device's
    // swapchain with the window.
    zuv_shell::WindowSystem system_;
    // A drag holds the pointer for the window it began in until its release.
    zuv_shell::PointerHold pointer_hold_;
    std::unique_ptr<zuv_shell::Window> window_;
    std::unique_ptr<zuv_shell::GpuSession> gpu_;
    std::unique_ptr<zuv_shell::TextureRegistry> textures_;
    std::unique_ptr<zuv_shell::FrameLoop> loop_;
    std::unique_ptr<EditorFrames> frames_;
    DialogWindows dialog_windows_;  // goes first: its painters use the registry
    ZenityFileDialogs dialogs_;
    // The open work as it stood when a close was refused because it could
    // not be saved; none once a close goes by.
    std::optional<OpenWorkMark> refused_work_;
    std::chrono::steady_clock::time_point last_frame_;
};

// Puts the freshly opened editor into the situation the command line asks
// for, once, after the command line's project was opened: the named object
// selected and framed, a script tab, Play, the views switched on, the
// settings window requested, a terrain added, the rename dialog, rig mode
// and the assistant. Failures are the actions' own to report.
void apply_launch_options(const LaunchOptions& options, EditorState& state, UiState& ui);

// The interactive editor from start-up to its end; the error of a failed
// start-up or frame.
zuv_base::Result<void> run_editor(const LaunchOptions& options,
                                  const std::optional<std::filesystem::path>& project);

}  // namespace zuv_editor
