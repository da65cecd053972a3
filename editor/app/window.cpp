#include "zuv_editor_app/window.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_base/text.hpp"
#include "zuv_editor_app/dialog_requests.hpp"
#include "zuv_editor_app/icon.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/save_check.hpp"
#include "zuv_editor_platform/settings_files.hpp"
#include "zuv_gamesys/editor/terrain_edit.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_shell/screenshot.hpp"

namespace zuv_editor {
namespace {

// Said when there is no window to open, as on a machine without a display.
constexpr std::string_view kNoDisplayHint = " (xvfb-run gives the editor a virtual display)";

// The display's usable area, none when the window system cannot tell.
std::optional<WindowPlace> usable_area() {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
        zuv_base::log_info("zuv_editor_app", "no usable display bounds: {}", SDL_GetError());
        return std::nullopt;
    }
    return WindowPlace{area.x, area.y, area.w, area.h};
}

}  // namespace

WindowPlace first_window_place(WindowPlace usable, std::array<int, 2> wanted,
                               std::array<int, 2> least) {
    // One side at a time: the start of the area, its length, the window's.
    const auto place = [](int start, int room, int want, int floor) {
        const int length = std::max(std::min(want, room), floor);
        return std::pair{start + std::max(0, (room - length) / 2), length};
    };
    const auto [x, width] = place(usable.x, usable.width, wanted[0], least[0]);
    const auto [y, height] = place(usable.y, usable.height, wanted[1], least[1]);
    return {x, y, width, height};
}

EditorWindow::EditorWindow(EditorApp& app, zuv_shell::WindowSystem system)
    : app_(app), system_(std::move(system)), last_frame_(std::chrono::steady_clock::now()) {}

EditorWindow::~EditorWindow() {
    shutdown();
}

bool EditorWindow::save_interface_draft() {
    std::optional<InterfaceEditor>& editor = app_.ui.interface_editor;
    if (!editor || !editor->unsaved()) return true;
    auto saved = editor->save_at_close(app_.state);
    // Another program's change stops this close only after the rest is
    // saved, and is told with it.
    if (!saved && editor->refused) return true;
    app_.state.report_error(saved);
    return saved.has_value();
}

void EditorWindow::stop_mcp_server() {
    // Dropping the server kills its program and waits for it.
    app_.mcp_server.reset();
}

void EditorWindow::finish_input() {
    if (shut_down()) return;
    // A pass applies every waiting key the running game took, and a field's
    // keys one a pass (the keyboard on its way to a field holds them a few
    // passes at most); a pass draws nothing, so even a long queue ends at
    // once. The bound only keeps a fault from holding the close for ever.
    constexpr float kStep = 1.0f / 60.0f;
    constexpr std::size_t kLeastPasses = 16;
    const std::size_t most = kLeastPasses + 2 * frames_->events_waiting();
    for (std::size_t i = 0; i < most && frames_->events_waiting() > 0; ++i)
        loop_->settle(*frames_, kStep);
    // An edit made while a field holds the keyboard becomes an undo step,
    // and marks its document unsaved, only once the field is left.
    if (frames_->end_field_edits()) loop_->settle(*frames_, kStep);
}

bool EditorWindow::close() {
    finish_input();
    EditorState& state = app_.state;
    if (!save_interface_draft()) {
        state.set_status("Fix or revert the interface draft before closing.");
        return false;
    }
    // The close right after a refused one quits: the user was told that
    // the rest stays unsaved, and whatever can be written now still is.
    // An edit or a save in between makes the warning stale: what fails
    // then is told again.
    const bool warned = refused_work_ && *refused_work_ == open_work_mark(app_);
    refused_work_.reset();
    auto saved = save_open_work(app_);
    // A draft another program's change kept from its file is told, once,
    // whatever else was told before: the next close writes it over that
    // version.
    const std::optional<InterfaceEditor>& draft = app_.ui.interface_editor;
    const bool draft_refused = draft && draft->unsaved() && draft->refused;
    if (draft_refused || (!saved && !warned)) {
        std::vector<std::string> failures;
        if (draft_refused)
            failures.push_back(zuv_base::Error(changed_elsewhere_message(draft->path))
                                   .with_context("Could not save {}", draft->path)
                                   .text());
        if (!saved) failures.push_back(saved.error().text());
        const zuv_base::Error refusal(fmt::format("{}", fmt::join(failures, "; ")));
        refused_work_ = open_work_mark(app_);
        state.report_error(refusal);
        state.set_status(
            zuv_base::then_sentence(refusal.text(), "Closing again saves what it can and quits."));
        return false;
    }
    shutdown();
    return true;
}

void EditorWindow::drop_closes_meanwhile() {
    // A signal caught meanwhile becomes its quit event as events are pumped.
    SDL_PumpEvents();
    std::uint32_t main_id = window_ ? window_->id() : 0;
    SDL_FilterEvents(
        [](void* main_id, SDL_Event* event) -> int {
            const bool closes = event->type == SDL_WINDOWEVENT &&
                                event->window.event == SDL_WINDOWEVENT_CLOSE &&
                                event->window.windowID == *static_cast<std::uint32_t*>(main_id);
            return event->type == SDL_QUIT || closes ? 0 : 1;
        },
        &main_id);
}

void EditorWindow::shutdown() {
    stop_mcp_server();
    if (app_.state.playing) app_.state.stop_play();
    // The dialog windows before everything of the main window: their
    // painters return their atlases to the registry, their swapchains go
    // with their windows.
    dialog_windows_.clear();
    // The frame first (its painter and its views return their textures to
    // the registry), the registry's textures before the device, and the
    // device (which waits for its frames) before the window.
    frames_.reset();
    loop_.reset();
    textures_.reset();
    gpu_.reset();
    window_.reset();
}

zuv_base::Result<std::unique_ptr<EditorWindow>> EditorWindow::open(EditorApp& app) {
    // A window manager gives a window the keyboard as it passes on the press
    // that asked for it, and SDL drops a press that comes so soon after: the
    // first click in the main window after a dialog had the keyboard would
    // select nothing. The editor acts on every click; a game keeps SDL's
    // choice, where the click that brings its window forward fires nothing.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL would hold the pointer for the window that has the keyboard while
    // a button is down, which with a dialog's window open may be the other
    // one: the window pressed would hear the pointer leave and the drag go
    // to the other. The editor's PointerHold holds it for the window
    // pressed instead; the player, of one window, keeps SDL's hold.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    auto system = zuv_shell::WindowSystem::start();
    if (!system)
        return zuv_base::fail("cannot start the window system: {}{}", system.error().text(),
                              kNoDisplayHint);
    std::unique_ptr<EditorWindow> editor(new EditorWindow(app, *system));
    zuv_shell::WindowSettings settings{
        .title = "Zuv", .width = kWindowWidth, .height = kWindowHeight};
    if (const std::optional<WindowPlace> usable = usable_area()) {
        const WindowPlace place = first_window_place(
            *usable, {static_cast<int>(kWindowWidth), static_cast<int>(kWindowHeight)},
            {kWindowMinWidth, kWindowMinHeight});
        settings.width = static_cast<std::uint32_t>(place.width);
        settings.height = static_cast<std::uint32_t>(place.height);
        settings.position = std::array{place.x, place.y};
    }
    auto window = zuv_shell::Window::open(editor->system_, settings);
    if (!window)
        return zuv_base::fail("cannot open the editor window: {}{}", window.error().text(),
                              kNoDisplayHint);
    editor->window_ = std::move(*window);
    SDL_SetWindowMinimumSize(editor->window_->sdl(), kWindowMinWidth, kWindowMinHeight);
    set_window_icon(editor->window_->sdl());

    auto display = editor->window_->display();
    if (!display) return std::unexpected(std::move(display.error()));
    auto gpu = zuv_shell::GpuSession::create(*display, "Zuv Editor");
    if (!gpu) return std::unexpected(std::move(gpu.error()));
    editor->gpu_ = std::move(*gpu);
    app.ui.gpu_name = editor->gpu_->gfx().gpu_name;
    if (auto attached = editor->gpu_->attach(*editor->window_, true); !attached)
        return std::unexpected(std::move(attached.error()));

    const zuv_render::Renderer& renderer = editor->gpu_->renderer();
    editor->textures_ = std::make_unique<zuv_shell::TextureRegistry>(
        editor->gpu_->gfx(), renderer.texture_layout(), renderer.texture_sampler());
    zuv_shell::Window* const windows[] = {editor->window_.get()};
    editor->loop_ = std::make_unique<zuv_shell::FrameLoop>(*editor->gpu_, windows);
    editor->frames_ = std::make_unique<EditorFrames>(app, editor->gpu_->gfx(), *editor->textures_,
                                                     editor->window_.get());
    editor->frames_->attach_dialogs(editor->dialog_windows_);
    editor->dialog_windows_.share_fonts(app.ui_ctx, editor->frames_->painter());
    editor->open_startup_project();
    apply_launch_options(app.launch, app.state, app.ui);
    // The export window opens once the project is: it needs one.
    if (app.launch.wizard && app.links.export_window) app.links.export_window(app.state, app.ui);
    return editor;
}

void EditorWindow::open_startup_project() {
    if (!app_.startup_project) return;
    const std::filesystem::path folder = std::move(*app_.startup_project);
    app_.startup_project.reset();
    auto opened = app_.state.open_project(folder);
    if (!opened) {
        // The editor keeps running without a project; the status line says why.
        app_.state.report_error(
            std::move(opened.error()).with_context("opening {}", folder.string()));
        return;
    }
    remember_recent(app_.ui.recent_projects, folder, app_.settings);
}

void apply_launch_options(const LaunchOptions& options, EditorState& state, UiState& ui) {
    if (options.terrain) {
        const Entity terrain = state.spawn_object(ObjectKind::Terrain);
        zuv_ecs::World& world = state.app.world;
        if (auto field = world.get_mut<zuv_gamesys::terrain::Terrain>(terrain))
            zuv_gamesys::terrain::generate_heights(*field, 4, 7.0f, 0.55f, 0.0f, 0.0f);
        {
            auto transform = world.get_mut<zuv_scene::Transform>(terrain);
            if (!transform) zuv_base::fatal("a new terrain object has no Transform");
            // Its ground a little below the origin, where the camera looks.
            transform->translation.y = -0.5f;
        }
        zuv_scene::propagate_transforms(world);
        state.frame_scene();
    }
    if (options.select) {
        state.selection = zuv_scene::find_by_name(state.app.world, *options.select);
        state.frame_selection();
    }
    if (options.script) state.open_script_tab(*options.script);
    if (options.play) state.start_play();
    // Switched on only: an absent option leaves the view as it was.
    state.canvas_mode |= options.canvas;
    state.diagram_view |= options.diagram;
    state.mabo_panel |= options.mabo || options.mabo_ask.has_value();
    if (options.rig) {
        state.rig_mode = true;
        ui.rig.apply_launch_value(*options.rig);
    }
    if (options.rename) store_file_stem(ui, *options.rename);
    if (options.new_script) begin_new_asset(state, ui, kNewScript);
    if (options.mabo_mode) {
        state.mabo_panel = true;
        ui.mabo_mode = *options.mabo_mode;
    }
    state.settings_request |= options.settings;
}

zuv_base::Result<void> EditorWindow::sync_dialogs() {
    take_settings_request(app_.state, app_.ui);
    export_::poll_window(*app_.export_panel, app_.state, app_.ui, app_.links);
    const std::vector<DialogKind> open = open_dialogs(app_.ui);
    std::vector<DialogKind> shown;
    for (const auto& dialog : dialog_windows_.windows()) shown.push_back(dialog->kind);
    auto changed = dialog_windows_.sync(open, system_, *gpu_, *textures_);
    if (!changed) return std::unexpected(std::move(changed.error()));
    if (!*changed) return {};
    // What was typed for a dialog that opened is its own (the newest takes
    // it when two open at once).
    for (const auto& dialog : dialog_windows_.windows())
        if (std::ranges::find(shown, dialog->kind) == shown.end()) frames_->hand_typing_to(*dialog);
    std::vector<zuv_shell::Window*> windows{window_.get()};
    for (zuv_shell::Window* dialog : dialog_windows_.shell_windows()) windows.push_back(dialog);
    loop_->set_windows(windows);
    // A dialog's window takes the keyboard while it is shown. When it goes,
    // the window system may give it to no window at all (without a window
    // manager, as under Xvfb, the focus reverts to none), and then no key
    // reaches a field or a shortcut until the editor starts again: the
    // newest window left takes it.
    if (SDL_GetKeyboardFocus() == nullptr) {
        SDL_Window* next = windows.back()->sdl();
        SDL_RaiseWindow(next);
        SDL_SetWindowInputFocus(next);
    }
    return {};
}

zuv_base::Result<bool> EditorWindow::step() {
    if (shut_down()) return false;
    if (frames_->finished()) {
        shutdown();
        return false;
    }
    // A dialog that closed itself in the last frame loses its window now,
    // not after the idle wait.
    const bool dialogs_changed = open_dialogs(app_.ui).size() != dialog_windows_.windows().size();
    const std::chrono::milliseconds wait = frames_->next_wait();
    if (wait.count() > 0 && !dialogs_changed && !app_.state.settings_request)
        SDL_WaitEventTimeout(nullptr, static_cast<int>(wait.count()));
    if (auto synced = sync_dialogs(); !synced) {
        shutdown();
        return std::unexpected(std::move(synced.error()));
    }

    const auto now = std::chrono::steady_clock::now();
    const float dt = std::chrono::duration<float>(now - last_frame_).count();
    last_frame_ = now;
    auto running = loop_->run_frame(*frames_, dt);
    if (!running) {
        shutdown();
        return std::unexpected(std::move(running.error()));
    }
    if (!*running || frames_->close_requested()) {
        if (close()) return false;
        frames_->cancel_close();
        drop_closes_meanwhile();
    }
    if (auto written = frames_->after_present(); !written) {
        shutdown();
        return std::unexpected(std::move(written.error()));
    }
    if (frames_->finished()) return false;
    handle_dialogs(app_, dialogs_);
    return true;
}

zuv_base::Result<void> run_editor(const LaunchOptions& options,
                                  const std::optional<std::filesystem::path>& project) {
    // A mistyped screenshot path costs no window.
    if (options.screenshot) {
        if (auto writable = zuv_shell::check_screenshot_path(*options.screenshot); !writable)
            return writable;
    }
    EditorApp app(options, project, settings_folder());
    auto editor = EditorWindow::open(app);
    if (!editor) return std::unexpected(std::move(editor.error()));
    for (;;) {
        auto running = (*editor)->step();
        if (!running) return std::unexpected(std::move(running.error()));
        if (!*running) return {};
    }
}

}  // namespace zuv_editor
