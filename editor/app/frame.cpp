#include "zuv_editor_app/frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_core/time.hpp"
#include "zuv_editor_app/dialog_windows.hpp"
#include "zuv_editor_app/system_clipboard.hpp"
#include "zuv_editor_assets/asset_dialogs.hpp"
#include "zuv_editor_assets/asset_view.hpp"
#include "zuv_editor_assets/preview.hpp"
#include "zuv_editor_assets/preview_view.hpp"
#include "zuv_editor_circuits/circuit_manager.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_diagram/diagram_panel.hpp"
#include "zuv_editor_export/export_job.hpp"
#include "zuv_editor_export/hook_manager.hpp"
#include "zuv_editor_inspector/inspector_panel.hpp"
#include "zuv_editor_interface/interface_canvas.hpp"
#include "zuv_editor_interface/interface_editor.hpp"
#include "zuv_editor_platform/settings_files.hpp"
#include "zuv_editor_rig/rig_area.hpp"
#include "zuv_editor_rig/rig_editor.hpp"
#include "zuv_editor_rig/rigg_timeline.hpp"
#include "zuv_editor_settings/settings_window.hpp"
#include "zuv_editor_shell/console_view.hpp"
#include "zuv_editor_shell/new_project.hpp"
#include "zuv_editor_shell/objects_panel.hpp"
#include "zuv_editor_shell/side_cards.hpp"
#include "zuv_editor_ui/open_documents.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_viewport/cinematics_menu.hpp"
#include "zuv_editor_viewport/view_panel.hpp"
#include "zuv_input/sdl_window.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {
namespace {

constexpr float kMaxStep = 0.25f;        // seconds: a stall never becomes a huge step
constexpr float kFpsWindow = 0.5f;       // seconds the shown rate averages over
constexpr double kLongestWait = 0.5;     // seconds the idle editor sleeps at most
constexpr double kNoWaitRequest = 10.0;  // a request this long counts as none
constexpr float kWheelPoints = 40.0f;    // points one wheel notch scrolls

struct KeyName {
    SDL_Keycode key;
    std::string_view name;
};
// The keys the UI names, by key code (the layout's meaning of the key);
// letters, digits and function keys are ranges below.
constexpr std::array<KeyName, 38> kKeys{{
    {SDLK_DOWN, "Down"},
    {SDLK_LEFT, "Left"},
    {SDLK_RIGHT, "Right"},
    {SDLK_UP, "Up"},
    {SDLK_ESCAPE, "Escape"},
    {SDLK_TAB, "Tab"},
    {SDLK_BACKSPACE, "Backspace"},
    {SDLK_RETURN, "Enter"},
    {SDLK_KP_ENTER, "Enter"},
    {SDLK_SPACE, "Space"},
    {SDLK_INSERT, "Insert"},
    {SDLK_DELETE, "Delete"},
    {SDLK_HOME, "Home"},
    {SDLK_END, "End"},
    {SDLK_PAGEUP, "PageUp"},
    {SDLK_PAGEDOWN, "PageDown"},
    {SDLK_COPY, "Copy"},
    {SDLK_CUT, "Cut"},
    {SDLK_PASTE, "Paste"},
    {SDLK_COLON, "Colon"},
    {SDLK_COMMA, "Comma"},
    {SDLK_BACKSLASH, "Backslash"},
    {SDLK_SLASH, "Slash"},
    {SDLK_QUESTION, "Questionmark"},
    {SDLK_EXCLAIM, "Exclamationmark"},
    {SDLK_LEFTBRACKET, "OpenBracket"},
    {SDLK_RIGHTBRACKET, "CloseBracket"},
    {SDLK_BACKQUOTE, "Backtick"},
    {SDLK_MINUS, "Minus"},
    {SDLK_KP_MINUS, "Minus"},
    {SDLK_PERIOD, "Period"},
    {SDLK_PLUS, "Plus"},
    {SDLK_KP_PLUS, "Plus"},
    {SDLK_EQUALS, "Equals"},
    {SDLK_SEMICOLON, "Semicolon"},
    {SDLK_QUOTE, "Quote"},
    {SDLK_AC_BACK, "BrowserBack"},
    {SDLK_KP_PERIOD, "Period"},
}};
// Modifier keys and the key beside left Shift by their place on the board.
constexpr std::array<std::pair<SDL_Scancode, std::string_view>, 9> kPlacedKeys{{
    {SDL_SCANCODE_LSHIFT, "ShiftLeft"},
    {SDL_SCANCODE_RSHIFT, "ShiftRight"},
    {SDL_SCANCODE_LCTRL, "ControlLeft"},
    {SDL_SCANCODE_RCTRL, "ControlRight"},
    {SDL_SCANCODE_LALT, "AltLeft"},
    {SDL_SCANCODE_RALT, "AltRight"},
    {SDL_SCANCODE_LGUI, "SuperLeft"},
    {SDL_SCANCODE_RGUI, "SuperRight"},
    {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
}};
constexpr std::array<std::string_view, 26> kLetters{"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                                    "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                                    "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr std::array<std::string_view, 10> kDigits{"0", "1", "2", "3", "4",
                                                   "5", "6", "7", "8", "9"};
constexpr std::array<std::string_view, 24> kFunctionKeys{
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

std::optional<zuv_ui::PointerButton> button_of(std::uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return zuv_ui::PointerButton::primary;
        case SDL_BUTTON_RIGHT:
            return zuv_ui::PointerButton::secondary;
        case SDL_BUTTON_MIDDLE:
            return zuv_ui::PointerButton::middle;
        default:
            return std::nullopt;
    }
}

// The world's component write counts added up, leaving out the world
// matrices: every frame writes them, from the counted transforms and
// hierarchy. Resources are left out: in edit mode what the renderer reads
// of them is made from components or stands still (the paused clock, the
// sky's frame), and every frame of play is drawn.
std::uint64_t scene_changes(const zuv_ecs::World& world) {
    return world.component_writes() - world.writes<zuv_scene::GlobalTransform>();
}

}  // namespace

zuv_ui::Modifiers ui_modifiers(SDL_Keymod mod) {
    zuv_ui::Modifiers m;
    m.shift = (mod & KMOD_SHIFT) != 0;
    m.ctrl = (mod & KMOD_CTRL) != 0;
    m.alt = (mod & KMOD_ALT) != 0;
    m.command = m.ctrl;
    m.super = (mod & KMOD_GUI) != 0;
    return m;
}

void place_text_input(const zuv_ui::Context& context, bool focused) {
    const std::optional<zuv_ui::Rect> area = context.text_input_area();
    if (!focused || !area) return;
    SDL_Rect rect{static_cast<int>(std::floor(area->min.x)),
                  static_cast<int>(std::floor(area->min.y)),
                  std::max(1, static_cast<int>(std::ceil(area->width()))),
                  std::max(1, static_cast<int>(std::ceil(area->height())))};
    SDL_SetTextInputRect(&rect);
}

SystemPointers::~SystemPointers() {
    for (SDL_Cursor* cursor : cursors_)
        if (cursor) SDL_FreeCursor(cursor);
}

void SystemPointers::show(zuv_ui::PointerShape shape) {
    // The game's own hiding of the pointer while playing is left alone.
    if (shape == zuv_ui::PointerShape::hidden || shown_ == shape) return;
    static constexpr SDL_SystemCursor kSystem[] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_HAND,
        SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENS,
        SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_NO,
    };
    const auto index = static_cast<std::size_t>(shape);
    if (!cursors_[index]) cursors_[index] = SDL_CreateSystemCursor(kSystem[index]);
    // A platform without that shape keeps the one shown.
    if (!cursors_[index]) return;
    SDL_SetCursor(cursors_[index]);
    shown_ = shape;
}

EditorApp::EditorApp(LaunchOptions options, std::optional<std::filesystem::path> project,
                     std::optional<std::filesystem::path> settings_folder)
    : settings(std::move(settings_folder)),
      ui(read_recent_projects(settings), std::string()),
      launch(std::move(options)),
      startup_project(std::move(project)) {
    theme::install_fonts(ui_ctx);
    theme::apply(ui_ctx, launch.light.value_or(read_theme_is_light(settings)));
    join_system_clipboard(ui_ctx);
    state.controls = Controls::load(settings);
    main_window.settings_folder = settings;
    // Modal windows get native windows of their own, so the main window
    // draws none of them.
    main_window.suppress_modals = true;
    dialog_contents.at(static_cast<std::size_t>(DialogKind::shortcuts)) =
        std::make_unique<ShortcutsDialog>();
    dialog_contents.at(static_cast<std::size_t>(DialogKind::new_project_wizard)) =
        std::make_unique<NewProjectDialog>();
    links.new_project = [](EditorState&, UiState& ui_state) { open_new_project_wizard(ui_state); };
    fill_hook_links(links, hooks);
    links.cinematic_menu = [](zuv_ui::Ui& ui, EditorState& s, UiState&) {
        cinematic_menu_entry(ui, s);
    };
    fill_export_links(links);
    ExportArea exports = make_export_area(links, settings);
    export_panel = std::move(exports.panel);
    dialog_contents.at(static_cast<std::size_t>(DialogKind::export_wizard)) =
        std::move(exports.window);
    // The export window's job panel shows the Hook of the chosen platform,
    // not merely the first one installed.
    links.draw_hook_panel = [this, draw = std::move(links.draw_hook_panel)](
                                zuv_ui::Ui& ui, EditorState& s, UiState& u) {
        if (export_panel->selected) {
            const HookList list = HookRegistry::hooks();
            const HookEntry* entry =
                find_hook(*list, registry_platform_name(*export_panel->selected));
            if (entry && entry->exporter) hooks->hook = entry->exporter;
        }
        if (draw) draw(ui, s, u);
    };
    dialog_contents.at(static_cast<std::size_t>(DialogKind::hook_manager)) =
        make_hook_manager_window(links, settings);
    PublishArea publishing = make_publish_area(links, settings);
    publish_form = std::move(publishing.form);
    dialog_contents.at(static_cast<std::size_t>(DialogKind::publish)) =
        std::move(publishing.window);
    dialog_contents.at(static_cast<std::size_t>(DialogKind::project_settings)) =
        std::make_unique<settings_window::SettingsPanel>(settings);
    links.project_settings = [](EditorState& s, UiState& u) {
        SettingsWindow::open(u.settings_window, s);
    };
    fill_rig_links(links);
    panels.push_back(std::make_unique<RigTimelinePanel>());
    panels.push_back(std::make_unique<ViewPanel>(&links));
    panels.push_back(std::make_unique<InspectorPanel>(links));
    panels.push_back(std::make_unique<ObjectsPanel>());
    panels.push_back(std::make_unique<ConsoleView>(links));
    add_asset_browser();
    panels.push_back(std::make_unique<diagram_view::DiagramPanel>());
    links.open_diagram = diagram_view::open_diagram;
    links.create_diagram_for_object = diagram_view::create_for_object;
    CircuitsArea circuits = make_circuits_area(links);
    dialog_contents.at(static_cast<std::size_t>(DialogKind::circuit_manager)) =
        std::move(circuits.manager_window);
    dialog_contents.at(static_cast<std::size_t>(DialogKind::circuit_settings)) =
        std::move(circuits.settings_window);
    for (auto& panel : make_interface_panels()) panels.push_back(std::move(panel));
    links.open_interface = open_interface_document;
    links.interface_play_overlay = [](zuv_ui::Ui& ui, EditorState& s, UiState& u, zuv_ui::Rect view,
                                      bool hovered) {
        if (u.interface_editor) interface_play_overlay(ui, s, *u.interface_editor, view, hovered);
    };
    add_assistant();
}

void EditorApp::add_assistant() {
    mabo_client = std::make_unique<zuv_mabo::MaboClient>(
        zuv_mabo::service_address(), load_account_token(settings),
        settings ? std::optional(*settings / "mabo_token") : std::nullopt);
    auto panel = std::make_unique<MaboPanel>(mabo_client.get(), links);
    assistant = panel.get();
    panels.push_back(std::move(panel));
    links.ask_assistant = [this](EditorState& s, UiState&, std::string_view mode,
                                 std::string_view prompt) {
        assistant->open_with(mode, prompt);
        s.mabo_panel = true;
    };
    // The device code shows in the assistant's panel.
    links.sign_in = [this](EditorState& s, UiState&, std::string_view client_name) {
        assistant->begin_sign_in(client_name);
        s.mabo_panel = true;
    };
    // A question from the command line waits for the sign-in, then goes in
    // the default mode.
    if (launch.mabo_ask) assistant->open_with("buddy", *launch.mabo_ask);
}

void EditorApp::add_asset_browser() {
    panels.push_back(std::make_unique<AssetsPanel>(links, model_imports));
    panels.push_back(std::make_unique<PreviewPanel>());
    panels.push_back(std::make_unique<ScriptTabPanel>());
    links.preview_asset = [](EditorState& s, UiState& u, std::string_view path) {
        preview_asset(u, s, path);
    };
    links.script_tab = script_tab;
    links.save_previewed_script = [](EditorState& s, UiState& u) {
        if (u.preview) save_script(*u.preview, s);
    };
    dialog_contents.at(static_cast<std::size_t>(DialogKind::new_asset)) =
        std::make_unique<NewAssetDialog>(links);
    dialog_contents.at(static_cast<std::size_t>(DialogKind::rename_asset)) =
        std::make_unique<RenameAssetDialog>(links);
    dialog_contents.at(static_cast<std::size_t>(DialogKind::delete_asset)) =
        std::make_unique<DeleteAssetDialog>();
    main_window.modals[static_cast<std::size_t>(ModalWindow::new_asset)] =
        [this](zuv_ui::Ui& ui, EditorState& s, UiState& u) { new_asset_modal(ui, s, u, links); };
    main_window.modals[static_cast<std::size_t>(ModalWindow::rename_asset)] =
        [this](zuv_ui::Ui& ui, EditorState& s, UiState& u) { rename_asset_modal(ui, s, u, links); };
    main_window.modals[static_cast<std::size_t>(ModalWindow::delete_asset)] = delete_asset_modal;
    // A model converted in the background has no path yet: nothing to place
    // where it was dropped.
    links.import_dropped_file =
        [this](EditorState& s, const std::filesystem::path& file) -> zuv_base::Result<std::string> {
        auto imported = import_file(s, model_imports, file);
        if (!imported) return std::unexpected(std::move(imported.error()));
        return imported->value_or(std::string());
    };
}

void ShortcutsDialog::draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) {
    // While it holds the keyboard the main window reads none of its keys:
    // Escape closes it, as a modal's would, and so does the help key that
    // opened it.
    if (ui.key_pressed("Escape", false) || shortcut_pressed(ui, state.controls, Shortcut::help))
        ui_state.shortcuts_open = false;
    // The window's title strip stands above the overlay: what is below it
    // is the overlay's area.
    shortcuts_overlay(ui, state.controls, ui_state.shortcuts_open,
                      ui.context().input().screen_size.y - ui.cursor().y);
}

std::string window_title(const EditorState& state) {
    const std::string_view project =
        state.project ? std::string_view(state.project->config.project.title) : "No project";
    return fmt::format("Zuv \u2014 {} \u2014 {}{}", project, state.scene_display_name(),
                       state.is_scene_dirty() ? " \u2022" : "");
}

std::optional<std::string_view> ui_key_name(SDL_Keycode key, SDL_Scancode scancode) {
    for (const auto& [code, name] : kPlacedKeys) {
        if (code == scancode) return name;
    }
    if (key >= SDLK_a && key <= SDLK_z) return kLetters[static_cast<std::size_t>(key - SDLK_a)];
    if (key >= SDLK_0 && key <= SDLK_9) return kDigits[static_cast<std::size_t>(key - SDLK_0)];
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return kDigits[static_cast<std::size_t>(key - SDLK_KP_1 + 1)];
    if (key == SDLK_KP_0) return kDigits[0];
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return kFunctionKeys[static_cast<std::size_t>(key - SDLK_F1)];
    if (key >= SDLK_F13 && key <= SDLK_F24)
        return kFunctionKeys[static_cast<std::size_t>(key - SDLK_F13 + 12)];
    for (const KeyName& k : kKeys) {
        if (k.key == key) return k.name;
    }
    return std::nullopt;
}

zuv_ui::Color32 background_color(bool light) {
    return theme::style(light).panel_background;
}

zuv_render::CameraView main_view_camera(const EditorState& state, float aspect, bool light_theme) {
    const zuv_ecs::World& world = state.app.world;
    zuv_render::CameraView view;
    if (state.game_view_active) {
        auto game = zuv_render::active_camera_view(world, aspect);
        view = game ? std::move(*game) : state.camera.camera(aspect);
    } else {
        view = state.camera.camera(aspect);
        if (state.selection && !state.playing && world.is_alive(*state.selection))
            view.selected = zuv_scene::collect_subtree(world, *state.selection);
        RigEditor::draw_volume_overlay(state, view);
        if (light_theme) {
            view.backdrop = false;
            view.clear_color = state.light_theme_background();
        }
        // The Scene View's display toggles.
        view.wireframe = state.show_wireframe;
        view.lighting = state.show_lighting;
        view.post = state.preview_volumes;
        if (!state.show_grid) view.grid = zuv_render::GridPlane::None;
    }
    if (auto time = world.get_resource<zuv_core::Time>())
        view.time = static_cast<float>(time->elapsed);
    return view;
}

EditorFrames::EditorFrames(EditorApp& app, const zuv_graphics::Gfx& gfx,
                           zuv_shell::TextureRegistry& textures, zuv_shell::Window* window)
    : app_(app),
      gfx_(gfx),
      textures_(textures),
      window_(window),
      painter_(textures),
      screenshot_(app.launch.screenshot, app.launch.frames) {}

EditorFrames::~EditorFrames() {
    main_view_.release(textures_);
    second_view_.release(textures_);
    app_.ui.main_view_texture.reset();
    app_.ui.camera_preview_texture.reset();
}

namespace {

// Keys and characters typed for a field, except the release of a key the
// main window holds down: that release is the main window's, or the key
// would stay down there.
bool is_typing(const zuv_ui::InputEvent& event, const zuv_ui::Context& main) {
    if (const auto* key = std::get_if<zuv_ui::KeyEvent>(&event))
        return key->pressed || !main.holds_key(key->key);
    return std::holds_alternative<zuv_ui::TextTyped>(event);
}

// Without a window manager (as under Xvfb) a click moves no keyboard: the
// window that last took it keeps every key typed for another, and none
// acts there, however often the other is clicked. A press in a window of
// the editor gives it the keyboard, as a window manager would.
void take_keyboard_to(SDL_Window* window) {
    if (window && SDL_GetKeyboardFocus() != window) SDL_SetWindowInputFocus(window);
}

}  // namespace

void EditorFrames::hand_typing_to(DialogWindow& dialog) {
    std::vector<zuv_ui::InputEvent> typed = app_.ui_ctx.take_waiting_keys();
    std::erase_if(events_, [&](zuv_ui::InputEvent& event) {
        if (!is_typing(event, app_.ui_ctx)) return false;
        typed.push_back(std::move(event));
        return true;
    });
    dialog.events.insert(dialog.events.begin(), std::make_move_iterator(typed.begin()),
                         std::make_move_iterator(typed.end()));
    // Its field takes the keyboard as it appears, a frame or two on.
    dialog.ui->expect_field();
    typing_for_ = dialog.kind;
}

std::size_t EditorFrames::events_waiting() const {
    std::size_t count = events_.size() + app_.ui_ctx.events_waiting();
    if (dialogs_)
        for (const auto& dialog : dialogs_->windows())
            count += dialog->events.size() + dialog->ui->events_waiting();
    return count;
}

bool EditorFrames::end_field_edits() {
    bool any = false;
    const auto end = [&](zuv_ui::Context& ui) {
        if (!ui.text_input_area()) return;
        ui.end_field_edit();
        any = true;
    };
    end(app_.ui_ctx);
    if (dialogs_)
        for (const auto& dialog : dialogs_->windows()) end(*dialog->ui);
    return any;
}

void EditorFrames::window_event(const SDL_Event& event, zuv_shell::Window* window) {
    // Until a window takes the keyboard, the main window's typing is the
    // new dialog's.
    if (typing_for_) {
        DialogWindow* dialog = nullptr;
        if (dialogs_)
            for (const auto& open : dialogs_->windows())
                if (open->kind == *typing_for_) dialog = open.get();
        // A window took the keyboard, or a press in the main window took
        // it back.
        const bool focus_moved =
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) ||
            (event.type == SDL_MOUSEBUTTONDOWN && window == window_);
        if (!dialog || focus_moved) {
            typing_for_.reset();
        } else if (window == window_) {
            std::vector<zuv_ui::InputEvent> typed;
            append_ui_events(event, typed);
            if (!typed.empty() && std::ranges::all_of(typed, [&](const zuv_ui::InputEvent& e) {
                    return is_typing(e, app_.ui_ctx);
                })) {
                dialog->events.insert(dialog->events.end(), std::make_move_iterator(typed.begin()),
                                      std::make_move_iterator(typed.end()));
                return;
            }
        }
    }
    const bool press = event.type == SDL_MOUSEBUTTONDOWN;
    const std::optional<zuv_ui::PointerButton> button =
        press || event.type == SDL_MOUSEBUTTONUP ? button_of(event.button.button) : std::nullopt;
    const std::size_t b = button ? static_cast<std::size_t>(*button) : 0;
    // A button's release belongs to the window its press went to. Until
    // that window holds the pointer (the editor's PointerHold, once the
    // press has brought it the keyboard), the window system stamps the
    // release with the window the pointer is over, which may be another of
    // the editor's, or with none when the pointer left. Were it lost, the
    // window pressed would keep the button down: the main window would
    // count it held for the rest of the session, no edit would ever
    // become an undo step or mark the scene unsaved, and the game would
    // hold the button down during play. Where another window saw the
    // release says nothing of the pressed one's pointer, which stays where
    // it last moved.
    const bool from_main = !window || window == window_;
    if (button && !press && from_main && !buttons_held_.test(b) && dialog_presses_[b]) {
        if (DialogWindow* pressed = dialogs_ ? dialogs_->find(dialog_presses_[b]) : nullptr)
            pressed->events.emplace_back(
                zuv_ui::PointerPressed{*button, false, event.button.clicks});
        dialog_presses_[b] = nullptr;
        return;
    }
    if (button) dialog_presses_[b] = press && !from_main ? window : nullptr;
    SDL_Event own = event;
    if (button && !press && window != window_ && buttons_held_.test(b)) {
        own.button.windowID = window_ ? window_->id() : 0;
    } else if (!from_main) {
        // Events of a dialog's window are that dialog's; window-less ones
        // (quit, device changes) concern every window.
        if (press) take_keyboard_to(window->sdl());
        if (DialogWindow* dialog = dialogs_ ? dialogs_->find(window) : nullptr)
            dialogs_->window_event(*dialog, event, app_.ui);
        return;
    }
    if (press && window_) take_keyboard_to(window_->sdl());
    // The game sees its keys and pointer before the UI does, and also when
    // the UI acts on them too.
    if (app_.state.playing && app_.ui.game_keyboard_focus)
        zuv_input::handle_window_event(app_.state.app.world, own,
                                       window_ ? window_->sdl() : nullptr);
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
        close_requested_ = true;
    if (button) buttons_held_.set(b, press);
    if (from_main) {
        append_ui_events(event, events_);
    } else {
        events_.emplace_back(zuv_ui::PointerPressed{*button, false, event.button.clicks});
    }
}

void append_ui_events(const SDL_Event& event, std::vector<zuv_ui::InputEvent>& events) {
    // SDL reports the pointer in window coordinates, which are the UI's
    // points.
    switch (event.type) {
        case SDL_MOUSEMOTION:
            events.emplace_back(zuv_ui::PointerMoved{
                {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)}});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            events.emplace_back(zuv_ui::PointerMoved{
                {static_cast<float>(event.button.x), static_cast<float>(event.button.y)}});
            if (auto button = button_of(event.button.button))
                events.emplace_back(zuv_ui::PointerPressed{
                    *button, event.type == SDL_MOUSEBUTTONDOWN, event.button.clicks});
            break;
        case SDL_MOUSEWHEEL:
            events.emplace_back(zuv_ui::WheelScrolled{
                {event.wheel.preciseX * kWheelPoints, event.wheel.preciseY * kWheelPoints}});
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE)
                events.emplace_back(zuv_ui::PointerLeft{});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (auto name = ui_key_name(event.key.keysym.sym, event.key.keysym.scancode)) {
                events.emplace_back(zuv_ui::KeyEvent{
                    .key = std::string(*name),
                    .pressed = event.type == SDL_KEYDOWN,
                    .repeat = event.key.repeat != 0,
                    .modifiers = ui_modifiers(static_cast<SDL_Keymod>(event.key.keysym.mod))});
            }
            break;
        case SDL_TEXTINPUT:
            events.emplace_back(zuv_ui::TextTyped{event.text.text});
            break;
        case SDL_DROPFILE:
            if (event.drop.file) events.emplace_back(zuv_ui::FileDropped{event.drop.file});
            break;
        default:
            break;
    }
}

void EditorFrames::update(std::span<const zuv_shell::Screen> screens, float dt) {
    app_.poll_tool_processes();
    if (app_.assistant) app_.assistant->update(app_.state, app_.ui);
    // A NaN step counts as the longest.
    const float step = dt >= 0.0f && dt <= kMaxStep ? dt : kMaxStep;
    ++fps_frames_;
    fps_seconds_ += step;
    if (fps_seconds_ >= kFpsWindow) {
        fps_ = static_cast<float>(fps_frames_) / fps_seconds_;
        fps_frames_ = 0;
        fps_seconds_ = 0.0f;
    }
    const zuv_shell::Screen* main = nullptr;
    // The pointer takes the look asked for by the window it is over.
    SDL_Window* const pointed = SDL_GetMouseFocus();
    const zuv_ui::Context* pointer_owner = nullptr;
    std::optional<double> dialog_repaint;
    for (const zuv_shell::Screen& screen : screens) {
        const bool under_pointer = pointed && screen.window && screen.window->sdl() == pointed;
        if (screen.window == window_) {
            main = &screen;
            ui_pass(screen, step);
            place_text_input(app_.ui_ctx, screen.focused);
            if (under_pointer) pointer_owner = &app_.ui_ctx;
        } else if (DialogWindow* dialog = dialogs_ ? dialogs_->find(screen.window) : nullptr) {
            dialogs_->ui_pass(*dialog, screen, step, app_);
            place_text_input(*dialog->ui, screen.focused);
            if (under_pointer) pointer_owner = dialog->ui.get();
            if (const std::optional<double> asked = dialog->ui->repaint_after();
                asked && (!dialog_repaint || *asked < *dialog_repaint))
                dialog_repaint = asked;
        }
    }
    // A dialog's own request for a frame counts as the main window's does.
    if (dialog_repaint && (!repaint_after_ || *dialog_repaint < *repaint_after_))
        repaint_after_ = dialog_repaint;
    if (pointer_owner) pointers_.show(pointer_owner->pointer_shape());
    EditorState& state = app_.state;
    zuv_ecs::World& world = state.app.world;
    follow_play();
    const float ppp = main && main->pixels_per_point > 0.0f ? main->pixels_per_point : 1.0f;
    // The game's pointer positions are relative to the main view.
    if (const zuv_ui::Rect view = app_.ui.main_view_rect;
        main && view.min.x < view.max.x && view.min.y < view.max.y) {
        zuv_input::set_input_viewport(world, view.min.x * ppp, view.min.y * ppp, view.width() * ppp,
                                      view.height() * ppp);
    }
    // A model import still running keeps the frames coming until it lands.
    if (poll_model_imports(state, app_.model_imports)) repaint_after_ = 0.0;
    state.camera.smooth(step);
    // An edit becomes one undo step once the drag or the typing that made
    // it has ended: a text field holding the keyboard still edits. The
    // frame's edits are all made by now; what the update then writes from
    // an unedited document is no step of its own.
    const bool typing = app_.ui_ctx.text_input_area().has_value();
    state.record_undo(buttons_held_.none() && !typing);
    state.app.update(step);
    state.settle_undo();
    if (main) {
        const bool game_control =
            state.playing && state.game_view_active && app_.ui.game_keyboard_focus && main->focused;
        zuv_input::sync_cursor_capture(*main->cursor, world, game_control, cursor_state_);
    }
    update_title();
    if (main) size_views(*main);
}

void EditorFrames::follow_play() {
    // Until a click into the view gives the game the focus, Play gives it
    // and Stop takes it back; the release shortcut (Escape) takes it back
    // during play, and the game then sees its held keys released, as when
    // its window loses the focus.
    UiState& ui = app_.ui;
    const bool playing = app_.state.playing;
    if (playing && !was_playing_) ui.game_keyboard_focus = true;
    if (!playing) ui.game_keyboard_focus = false;
    if (playing && game_had_focus_ && !ui.game_keyboard_focus)
        zuv_input::translate_window_event(app_.state.app.world, zuv_input::FocusChanged{false});
    was_playing_ = playing;
    game_had_focus_ = ui.game_keyboard_focus;
}

void EditorFrames::size_views(const zuv_shell::Screen& screen) {
    const float ppp = screen.pixels_per_point > 0.0f ? screen.pixels_per_point : 1.0f;
    const zuv_ui::Vec2 size = app_.ui.main_view_size;
    size_camera_preview();
    if (!(size.x > 0.0f && size.y > 0.0f)) return;
    const auto pixels = [&](float points) {
        return static_cast<std::uint32_t>(std::min(std::lround(points * ppp), 1L << 20));
    };
    // The panel's own pixel count when it gave one.
    const std::array<std::uint32_t, 2> asked = app_.ui.view_pixels;
    const std::uint32_t width = asked[0] > 0 ? asked[0] : pixels(size.x);
    const std::uint32_t height = asked[1] > 0 ? asked[1] : pixels(size.y);
    auto ensured = main_view_.ensure(gfx_, textures_, width, height);
    if (!ensured) {
        sizing_error_ = std::move(ensured.error()).with_context("sizing the scene view");
        return;
    }
    if (*ensured) picture_.reset();  // a new image holds no picture yet
    app_.ui.main_view_texture = main_view_.texture();
}

void EditorFrames::size_camera_preview() {
    UiState& ui = app_.ui;
    if (!ui.camera_preview_on || ui.camera_preview_pixels[0] == 0 ||
        ui.camera_preview_pixels[1] == 0)
        return;
    auto ensured = second_view_.ensure(gfx_, textures_, ui.camera_preview_pixels[0],
                                       ui.camera_preview_pixels[1]);
    if (!ensured) {
        sizing_error_ = std::move(ensured.error()).with_context("sizing the camera preview");
        return;
    }
    if (*ensured) preview_picture_.reset();
    ui.camera_preview_texture = second_view_.texture();
}

zuv_base::Result<void> EditorFrames::draw_camera_preview(zuv_shell::ViewFrame& frame) {
    const UiState& ui = app_.ui;
    zuv_render::OffscreenTarget* target = second_view_.target();
    const zuv_ecs::World& world = app_.state.app.world;
    if (!ui.camera_preview_on || !target || !world.is_alive(ui.camera_preview_camera)) return {};
    const auto& image = target->image;
    const float aspect = static_cast<float>(image.width) /
                         static_cast<float>(std::max<std::uint32_t>(image.height, 1));
    auto view = zuv_render::camera_view(world, ui.camera_preview_camera, aspect);
    if (!view) return {};
    if (auto time = world.get_resource<zuv_core::Time>())
        view->time = static_cast<float>(time->elapsed);
    if (picture_stands(preview_picture_, *view, image.image)) return {};
    if (auto drawn = frame.draw_view(*target, *view, world); !drawn)
        return std::unexpected(std::move(drawn.error()).with_context("drawing the camera preview"));
    ++camera_preview_draws_;
    preview_picture_ = picture_of(std::move(*view), image.image);
    return {};
}

bool EditorFrames::picture_stands(const std::optional<Picture>& picture,
                                  const zuv_render::CameraView& view, VkImage image) const {
    const zuv_ecs::World& world = app_.state.app.world;
    return picture && !app_.state.playing && picture->image == image &&
           picture->world == world.serial() && picture->changes == scene_changes(world) &&
           picture->made == gfx_.objects_made() && picture->view == view;
}

EditorFrames::Picture EditorFrames::picture_of(zuv_render::CameraView view, VkImage image) const {
    const zuv_ecs::World& world = app_.state.app.world;
    return Picture{std::move(view), image, world.serial(), scene_changes(world),
                   gfx_.objects_made()};
}

void EditorFrames::ui_pass(const zuv_shell::Screen& screen, float dt) {
    const float ppp = screen.pixels_per_point > 0.0f ? screen.pixels_per_point : 1.0f;
    time_ += dt;
    zuv_ui::FrameInput input;
    input.time = time_;
    input.delta = dt > 0.0f ? dt : 1.0f / 60.0f;
    input.screen_size = {screen.inner_pixels.x / ppp, screen.inner_pixels.y / ppp};
    input.pixels_per_point = ppp;
    input.modifiers = ui_modifiers(SDL_GetModState());
    input.events = std::exchange(events_, {});
    // The game has had its keys already (window_event); of them the UI
    // reads only its few shortcuts, so a burst of the game's keys never
    // holds the editor's own input back.
    if (app_.state.playing && app_.ui.game_keyboard_focus)
        input.keyboard_elsewhere = [this](const zuv_ui::KeyEvent& key) {
            return read_during_play(app_.state.controls, key);
        };

    zuv_ui::Ui ui = app_.ui_ctx.begin_frame(input);
    app_.ui.main_view_size = {};  // until a panel shows the picture in this pass
    app_.ui.view_pixels = {};
    app_.ui.frame_rate = fps_;
    assign_panels(app_.main_window, app_.panels);
    // What the editor wrote since the last pass, through any view, is
    // shown by every other view of the file before anything is drawn.
    follow_own_writes(app_.ui, app_.state);
    // A tab opened since the last pass (the Inspector's "Edit", a new
    // script) may be on the script the Preview edits.
    hand_preview_edit_to_tab(app_.ui, app_.state);
    draw_main_window(ui, app_.state, app_.ui, app_.main_window);
    draw_data_ = &app_.ui_ctx.end_frame();
    repaint_after_ = app_.ui_ctx.repaint_after();
    keep_needed_size(screen, ppp);
}

void EditorFrames::keep_needed_size(const zuv_shell::Screen& screen, float ppp) {
    if (!window_) return;  // headless frames have no window to keep
    // The window system counts in its own units, pixels or points.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_->sdl(), &w, &h);
    const float units =
        screen.inner_pixels.x > 0.0f ? static_cast<float>(w) / screen.inner_pixels.x : 1.0f;
    const zuv_ui::Vec2 need = app_.main_window.needed_size;
    const std::array<int, 2> least = {
        static_cast<int>(std::ceil(std::max(need.x, float{kWindowMinWidth}) * ppp * units)),
        static_cast<int>(std::ceil(std::max(need.y, float{kWindowMinHeight}) * ppp * units))};
    if (least == least_size_) return;
    least_size_ = least;
    // A window smaller than this grows to it.
    SDL_SetWindowMinimumSize(window_->sdl(), least[0], least[1]);
}

void EditorFrames::update_title() {
    std::string title = window_title(app_.state);
    if (title == last_title_) return;
    if (window_) window_->set_title(title);
    last_title_ = std::move(title);
}

zuv_base::Result<void> EditorFrames::draw_views(const zuv_shell::Screen& screen,
                                                zuv_shell::ViewFrame& frame) {
    if (screen.window != window_) return {};  // a dialog's window: drawn as its interface
    if (sizing_error_) {
        zuv_base::Error error = std::move(*sizing_error_);
        sizing_error_.reset();
        return std::unexpected(std::move(error));
    }
    if (auto drawn = draw_camera_preview(frame); !drawn) return drawn;
    if (auto drawn = draw_main_view(frame); !drawn) return drawn;
    const zuv_ui::Color32 bg = background_color(theme::is_light());
    frame.clear({bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f});
    return {};
}

zuv_base::Result<void> EditorFrames::draw_main_view(zuv_shell::ViewFrame& frame) {
    // Drawn only when a panel showed the picture in this pass.
    zuv_render::OffscreenTarget* target = main_view_.target();
    const zuv_ui::Vec2 shown = app_.ui.main_view_size;
    if (!target || !(shown.x > 0.0f && shown.y > 0.0f)) return {};
    const auto& image = target->image;
    const float aspect = static_cast<float>(image.width) /
                         static_cast<float>(std::max<std::uint32_t>(image.height, 1));
    zuv_render::CameraView view = main_view_camera(app_.state, aspect, theme::is_light());
    // An idle editor redraws its UI at every pointer move; the scene's
    // picture is drawn again only when the view, its image, the world's
    // components or the device's content changed (meshes, textures and
    // shaders the renderer loaded or reloaded from disk), and on every
    // frame of play.
    if (picture_stands(picture_, view, image.image)) return {};
    if (auto drawn = frame.draw_view(*target, view, app_.state.app.world); !drawn)
        return std::unexpected(std::move(drawn.error()).with_context("drawing the scene view"));
    ++main_view_draws_;
    app_.main_window.volume_stats = frame.renderer().volume_stats();
    // What the drawing made itself (pipelines, targets) is in the picture.
    picture_ = picture_of(std::move(view), image.image);
    return {};
}

zuv_base::Result<void> EditorFrames::draw_interface(const zuv_shell::Screen& screen,
                                                    zuv_shell::ViewFrame& frame) {
    if (screen.window != window_) {
        DialogWindow* dialog = dialogs_ ? dialogs_->find(screen.window) : nullptr;
        return dialog ? dialogs_->draw(*dialog, frame) : zuv_base::Result<void>{};
    }
    if (!draw_data_) return {};
    // Through the context, so textures the panels registered are uploaded first.
    if (auto painted = painter_.paint(frame, app_.ui_ctx); !painted) return painted;
    if (screenshot_.count_painted_frame()) {
        auto copy = frame.record_read_back();
        if (!copy)
            return std::unexpected(std::move(copy.error()).with_context("taking the screenshot"));
        capture_.emplace(std::move(*copy));
    }
    return {};
}

zuv_base::Result<void> EditorFrames::after_present() {
    if (!capture_) return {};
    auto pixels = capture_->pixels();
    capture_.reset();
    if (!pixels)
        return std::unexpected(std::move(pixels.error()).with_context("taking the screenshot"));
    auto path = screenshot_.write(*pixels);
    if (!path) return std::unexpected(std::move(path.error()));
    zuv_base::log_info("zuv_editor", "screenshot written to {}", path->string());
    finished_ = true;
    return {};
}

std::chrono::milliseconds EditorFrames::next_wait() const {
    const EditorState& state = app_.state;
    const bool animating = state.playing || state.camera.turntable || state.camera.flying != 0;
    if (animating || screenshot_.pending() || (repaint_after_ && *repaint_after_ <= 0.0))
        return std::chrono::milliseconds(0);
    double wait =
        repaint_after_ && *repaint_after_ < kNoWaitRequest ? *repaint_after_ : kLongestWait;
    if (wait > kLongestWait) wait = kLongestWait;
    return std::chrono::milliseconds(static_cast<long>(std::ceil(wait * 1000.0)));
}

}  // namespace zuv_editor
