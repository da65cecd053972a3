#pragma once
// The persistent state of the editor's panels: which views are open, what
// the main view shows, the preview and Diagram bookkeeping, the interface
// document, a pending asset rename, the assistant's mode, and the requests
// panels queue for after the frame. Built once at start-up, handed to every
// panel by reference during the UI pass; nothing else touches it. Nothing
// in it is saved: every run starts from the defaults below.

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zuv_ecs/entity.hpp"
#include "zuv_editor_core/controls.hpp"
#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_editor_core/interface_document.hpp"
#include "zuv_editor_core/move_gizmo.hpp"
#include "zuv_editor_core/new_project.hpp"
#include "zuv_editor_core/object_kind.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_core/templates.hpp"
#include "zuv_editor_ui/rig_mode.hpp"
#include "zuv_resource/project_config.hpp"
#include "zuv_ui/types.hpp"

namespace zuv_editor {

// The requests panels queue instead of opening native dialogs or switching
// projects in the middle of drawing; served in order after the frame was
// presented. The alternatives' order is fixed (an index names a request).
namespace dialog_request {
struct ChooseProjectParent {};
struct CreateProject {
    std::filesystem::path folder;
    NewProjectChoices choices;
};
struct OpenProject {};
struct ImportFiles {};
struct OpenProjectAt {
    std::filesystem::path folder;
};
struct ChooseExportFolder {};
struct ImportPublisherKey {};
struct SaveTheme {};
// An image for the store listing form: its cover art, or one more
// screenshot.
struct ChooseStoreImage {
    bool screenshot = false;
};
}  // namespace dialog_request

using DialogRequest =
    std::variant<dialog_request::ChooseProjectParent, dialog_request::CreateProject,
                 dialog_request::OpenProject, dialog_request::ImportFiles,
                 dialog_request::OpenProjectAt, dialog_request::ChooseExportFolder,
                 dialog_request::ImportPublisherKey, dialog_request::SaveTheme,
                 dialog_request::ChooseStoreImage>;

// The running asset preview and the interface document being edited are
// owned here; what they hold belongs to the preview and interface editor
// code, which fills these records in.
struct AssetPreview {
    // The kinds of display, in this order.
    enum class State : std::uint8_t { loading, image, mesh, sound, video, text, binary, error };
    enum class Syntax : std::uint8_t { plain, markdown, script };
    // What the worker, the textures and the video decoder own: the assets
    // area's, released with the preview.
    struct Contents {
        virtual ~Contents() = default;
    };

    std::string path;  // project-relative
    State state = State::loading;
    // A text preview's buffer, shown or edited; an error's message.
    std::string text;
    // The text as it was when editing began (then as last saved).
    std::optional<std::string> saved_text;
    Syntax syntax = Syntax::plain;
    bool truncated = false;  // the text is the file's first 256 KiB only
    bool editing = false;
    // What the file held when another program's change refused a save.
    std::optional<OutsideChange> refused = std::nullopt;
    std::unique_ptr<Contents> contents;
};
// One way the assistant works: its id, its two labels (plain, and the
// persona's when `[mabo] friendly`) and the mood word that picks its face.
struct MaboMode {
    std::string id;
    std::string plain_label;
    std::string persona_label;
    std::string mood;
    std::string_view label(bool friendly) const { return friendly ? persona_label : plain_label; }
};
// The assistant's modes: "buddy" (the default) and "sniff" (errors handed
// over from the Console).
std::vector<MaboMode> default_mabo_modes();

// The asset rename the Rename dialog edits.
struct RenameRequest {
    std::string path;
    std::string name;
    bool focus_pending = true;         // the name field takes the focus on its next frame
    std::optional<std::string> error;  // the last failed rename, shown in the dialog
};

// The project and editor settings window: it edits working copies, so
// nothing changes until the window saves them. Open while it holds a
// project copy.
struct SettingsWindow {
    // The action waiting for a key, and which of its two bindings the key
    // becomes (0 the primary, 1 the alternate).
    struct KeyCapture {
        Shortcut action{};
        std::uint8_t slot = 0;
    };

    std::optional<zuv_resource::ProjectConfig> project;
    Controls controls;
    std::optional<std::string> message;
    std::optional<KeyCapture> capture;
    bool controls_tab = false;  // false: the "Project" tab
    // The folder of the project the copy was taken from: another project
    // opened meanwhile must not receive it.
    std::filesystem::path project_folder;

    bool is_open() const { return project.has_value(); }
    // Fresh working copies of the open project's configuration and of the
    // editor's controls, on the "Project" tab; edits of an earlier opening
    // are dropped. Without a project only the status line changes.
    static void open(SettingsWindow& window, EditorState& state);
};

struct UiState {
    // Moves both in; every other field takes its default.
    UiState(std::vector<std::filesystem::path> recent_projects, std::string text);

    std::vector<std::filesystem::path> recent_projects;
    std::string start_text;

    // ---- views ----
    bool left_dock_open = true;
    bool objects_open = true;
    bool assets_open = true;
    std::uint8_t left_dock_tab = 0;  // 0 Objects, 1 Assets
    bool inspector_open = true;
    bool main_view_open = true;

    // ---- main view ----
    bool show_preview = false;
    bool game_keyboard_focus = false;
    // Which script editor's field held the keyboard when it was last
    // drawn; the next frame's shortcuts take it, so Save writes the script
    // being typed in.
    enum class ScriptFocus : std::uint8_t { none, preview, tab };
    ScriptFocus script_editor_focused = ScriptFocus::none;
    // A step of the shown code field's own undo history, asked by the undo
    // and redo shortcuts while the field did not hold the keyboard; the
    // field takes it as it is drawn in the same frame.
    struct CodeFieldStep {
        ScriptFocus field = ScriptFocus::none;
        zuv_ui::CodeStep step = zuv_ui::CodeStep::none;
    };
    CodeFieldStep code_field_step;
    // Save or Play pressed while a one-line or value field was editing: the
    // field ends its edit first, as when it is left, and the shortcut acts
    // from the pass `due` on, once that edit is applied and made its undo
    // step, so the saved file, the unsaved mark and the play snapshot hold
    // what the field showed.
    struct ShortcutAfterEdit {
        Shortcut action = Shortcut::save;
        std::uint64_t due = 0;  // a UI pass of the main window
    };
    std::optional<ShortcutAfterEdit> shortcut_after_edit;
    // Where the keyboard belongs for the scene's editing keys: the part of
    // the window the last pointer press landed in, the main view (with its
    // tab strip) at start. The two areas are where the last frame drew
    // them, empty while not drawn.
    enum class KeyboardPlace : std::uint8_t { main_view, objects, elsewhere };
    KeyboardPlace keyboard_place = KeyboardPlace::main_view;
    zuv_ui::Rect main_view_area{};
    zuv_ui::Rect objects_area{};
    zuv_ui::Rect main_view_rect{};  // the empty rectangle
    zuv_ui::Vec2 main_view_offset{};
    zuv_ui::Vec2 main_view_drag{};
    std::uint32_t main_view_counter = 0;
    // The scene's picture: the size the main view's body showed it at in
    // this pass (points; zero when nothing showed it), and the texture the
    // frame draws it into (none before the first sizing; it never changes
    // afterwards).
    zuv_ui::Vec2 main_view_size{};
    std::optional<std::uint64_t> main_view_texture;
    // The Scene View's requests and tools: the picture's size in pixels,
    // the camera preview inset's camera and size (and the texture the frame
    // draws it into), the kind click-to-place adds, the move gizmo's drag,
    // and the placement point under the pointer for dropped files.
    std::array<std::uint32_t, 2> view_pixels{};
    bool camera_preview_on = false;
    zuv_ecs::Entity camera_preview_camera{};
    std::array<std::uint32_t, 2> camera_preview_pixels{};
    std::optional<std::uint64_t> camera_preview_texture;
    std::optional<ObjectKind> placing;
    MoveGizmo move_gizmo;
    std::optional<zuv_base::Vec3> pointer_placement;

    // ---- preview and Diagram ----
    std::optional<AssetPreview> preview;
    std::optional<std::string> preview_path;
    std::uint8_t diagram_open_before_preview = 2;  // 0 false, 1 true, 2 nothing saved
    DiagramView diagram_view_state;
    std::optional<std::string> diagram_preview_path;
    std::optional<zuv_ecs::Entity> diagram_preview_selection;

    // ---- interface editing ----
    std::optional<InterfaceEditor> interface_editor;
    std::set<std::string> interface_collapsed;

    // ---- Objects view and project search ----
    std::set<zuv_ecs::Entity> collapsed_objects;
    // The rename shortcut was pressed this frame: the Objects view starts
    // renaming the selected object.
    bool rename_selected_object = false;
    // An asset tile was under the pointer as the last frame drew it: F2
    // there renames that file (the tile's own key), not the selection.
    bool asset_tile_hovered = false;
    std::string project_search_text;
    std::uint8_t project_search_kind = 0;
    // In a header too narrow for the search card, its button opened it.
    bool project_search_open = false;

    // ---- asset rename ----
    std::optional<RenameRequest> rename_request;

    // ---- assistant ----
    std::vector<MaboMode> mabo_modes;
    std::string mabo_mode = "buddy";
    bool mabo_opened = false;

    // ---- other panels' fields ----
    std::uint64_t console_seen_count = 0;
    zuv_ui::Vec2 preview_orbit{};
    float preview_zoom = 1.0f;
    std::uint8_t new_asset_kind = 0;
    std::string new_asset_name;
    bool new_asset_focus = false;
    std::optional<std::string> delete_asset_path;
    std::optional<std::string> delete_asset_error;
    std::string assets_search_text;               // the Assets view's own filter
    std::vector<DialogRequest> pending_requests;  // taken whole after the frame

    // ---- dialogs shown in windows of their own ----
    SettingsWindow settings_window;
    // The New Project wizard, open while set.
    std::optional<NewProjectWizard> new_project_wizard;
    // The dialogs whose records their areas have not brought yet: open
    // while set. The new-asset dialog edits the new_asset_ fields above.
    bool new_asset_open = false;
    bool circuit_settings_open = false;
    bool circuit_manager_open = false;
    bool hook_manager_open = false;
    bool publish_open = false;
    bool export_wizard_open = false;
    bool steam_export_wizard_open = false;
    bool shortcuts_open = false;  // the keyboard-shortcuts window
    float frame_rate = 0;
    // The name of the GPU the device runs on, for the panels that show it.
    std::string gpu_name;
    std::shared_ptr<bool> shared_flag = std::make_shared<bool>(false);

    // The per-project name set, emptied when the project changes.
    std::set<std::string> project_names;

    // ---- rig mode ----
    // The Fit or Pose step, the weights view, the timeline and the current
    // pick, shared by the rig editor, the shortcut and the launch option.
    RigModeState rig;

    // The main view's bookkeeping back to its defaults (when the main view
    // closes): no keyboard focus for the game, the empty rectangle.
    void reset_main_view();
};

// Prepares a rename of the asset at `path`: the request holds the path and
// the file's stem (the name before its last ".", except that a name whose
// only "." is its first character stays whole), with the focus pending.
// A path without a file name (empty, a root, "..") prepares nothing.
void store_file_stem(UiState& state, std::string_view path);

// The new-asset kinds of begin_new_asset, as UiState::new_asset_kind holds
// them.
inline constexpr std::uint8_t kNewScript = 0;
inline constexpr std::uint8_t kNewScene = 1;
inline constexpr std::uint8_t kNewInterface = 2;

// Opens the new-asset dialog for a script, scene or interface with an
// empty name and the name field taking the focus. Without a project, and
// for a scene or an interface while the interface document has unsaved
// edits, only the status line says why not.
void begin_new_asset(EditorState& state, UiState& ui_state, std::uint8_t kind);

}  // namespace zuv_editor
