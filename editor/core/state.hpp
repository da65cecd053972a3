#pragma once
// The editor's central record and its actions. It owns the one App in which
// the game is both edited and played, the open project, the open scene's
// path, the Play snapshot, the undo history, the script tabs, the asset list
// and the status line. Every panel, menu and dialog reads it and changes the
// scene through its actions, so Play/Stop, undo and the unsaved-changes test
// see every edit. Main thread only; no window, GPU or UI library here.
//
// Actions that panels start report their own failures through
// report_error (log, Console under "editor", status line); actions that
// return an error leave the reporting to their caller.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_editor_core/camera.hpp"
#include "zuv_editor_core/controls.hpp"
#include "zuv_editor_core/editor_circuits.hpp"
#include "zuv_editor_core/move_gizmo.hpp"
#include "zuv_editor_core/object_kind.hpp"
#include "zuv_editor_core/rename.hpp"
#include "zuv_editor_core/save_check.hpp"
#include "zuv_editor_core/templates.hpp"
#include "zuv_editor_core/tracked_scene.hpp"
#include "zuv_gamesys/editor/terrain_edit.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_resource/project.hpp"

namespace zuv_editor {

using zuv_ecs::Entity;
using zuv_gamesys::SceneFile;

// The scene as it was when Play was pressed, and where the selection stood
// in hierarchy order then.
struct PlaySnapshot {
    SceneFile document;
    std::optional<std::uint64_t> selection_index;
};

// One step of the scene's history: a document and what was selected while
// the world held it, as a place in the document's hierarchy order.
struct HistoryStep {
    SceneFile document;
    std::optional<std::uint64_t> selection_index;
    bool operator==(const HistoryStep&) const = default;
};

// One open script. It has unsaved changes while text != saved_text.
struct ScriptTab {
    std::string path;                  // project-relative
    std::string text;                  // what the code editor shows and edits
    std::string saved_text;            // the file as last read or written
    std::optional<std::string> error;  // the saved text's check message
    // The file is larger than a script tab edits: text holds its start
    // only, shown read-only and never written back.
    bool cut = false;
    // What the file held when another program's change refused a save.
    std::optional<OutsideChange> refused = std::nullopt;
    bool operator==(const ScriptTab&) const = default;
};

// The tab takes `text`, which the editor wrote to its file through another
// view, as what it shows and what the file holds, with its check message.
// Only for a tab without unsaved changes: those stay the user's.
void take_written_text(ScriptTab& tab, std::string text);

// How much of a file a script tab holds: a script a person writes is
// edited whole up to `editable` bytes; a larger file shows its first
// `shown` bytes, as the preview does, so a tab never holds much more than
// twice the file (its text and its saved text).
struct ScriptTabLimits {
    std::uint64_t editable = std::uint64_t{4} << 20;  // 4 MiB
    std::uint64_t shown = std::uint64_t{256} << 10;   // 256 KiB
};

// What a rename rewrote.
struct RenameOutcome {
    std::string new_path;          // project-relative
    std::uint64_t references = 0;  // references rewritten
    // The project files rewritten, for the open documents of those files
    // that the state does not hold (the Preview's edit, a Diagram).
    std::vector<FileRewrite> rewritten;
};

// The status line of an action that needs an open project.
inline constexpr std::string_view kOpenProjectFirst =
    "Open or create a project first (Project menu)";

struct StatusLine {
    std::string text;
    std::chrono::steady_clock::time_point set_at;
};

// The centre and radius of a group of entities.
struct Bounds {
    zuv_base::Vec3 center{};
    float radius = 0.0f;
};

class EditorState {
  public:
    // A fresh world around the process's current folder with the runtime
    // modules installed and paused, no project and an empty scene.
    EditorState();
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    // ---- record (state.cpp) ---------------------------------------------
    zuv_core::App app;
    std::optional<zuv_resource::Project> project;
    std::optional<std::string> scene_path;  // none for a scene never saved
    std::optional<PlaySnapshot> play_snapshot;
    std::vector<HistoryStep> undo_stack;  // newest last, at most kUndoLimit
    std::vector<HistoryStep> redo_stack;  // newest last
    TrackedScene baseline;                // the last document recorded for the history
    TrackedScene saved;  // as last saved or loaded; differs from baseline when unsaved
    // The scene file's text as last read or written; none while the scene
    // has not met its file (a new scene not saved yet).
    std::optional<std::string> scene_text;
    // What the scene file held when another program's change refused a save.
    std::optional<OutsideChange> scene_refused;
    std::vector<ScriptTab> script_tabs;
    // The project files the editor itself wrote (a save of any open
    // document, a rename's rewrite of references), each with the text
    // written last, until the open documents take them in (editor/ui's
    // follow_own_writes). The other views of such a file then show what
    // the editor wrote, where they would otherwise keep the text they read
    // and refuse their next save as if another program had written.
    std::map<std::string, std::string, std::less<>> own_writes;
    // The script tab that fills the main view; none while the view shows
    // the scene, a preview, a Diagram or an interface.
    std::optional<std::size_t> active_tab;
    ScriptTabLimits script_tab_limits;
    std::vector<std::string> assets;  // project-relative, sorted by bytes
    std::optional<std::chrono::steady_clock::time_point> last_asset_scan;
    std::optional<StatusLine> status;
    std::optional<std::string> previewed_clip;
    EditorCamera camera;
    Controls controls;
    EditorCircuits circuits;  // the open project's installed, enabled Circuits
    float brush_radius = 4.0f;
    float brush_strength = 0.5f;
    std::optional<Entity> selection;
    bool playing = false;
    bool game_view_active = false;  // the game view shows the game's camera
    bool diagram_view = false;
    bool mabo_panel = false;
    bool console_view = false;
    bool canvas_mode = false;
    bool rig_mode = false;
    bool settings_request = false;  // open the settings window on the next UI pass
    // What the Scene View shows, switched by the view toggles and their keys.
    bool show_wireframe = false;
    bool show_lighting = true;
    bool show_grid = true;
    bool show_colliders = true;
    bool preview_volumes = true;
    bool canvas_on_ground = false;  // the canvas tool draws on the ground, else a view plane
    // The active terrain brush; none while no terrain tool is chosen.
    std::optional<zuv_gamesys::terrain::SculptMode> sculpt_tool;
    // The last Stop, undo or redo could not put its document back, so the
    // world holds what the failed spawn left: it is never written over the
    // scene file by the unsaved-changes paths until a restore succeeds, a
    // scene is opened or started, or the user saves explicitly.
    bool restore_failed = false;

    static constexpr std::size_t kUndoLimit = 200;

    // ---- status, errors and labels (state.cpp) --------------------------
    void set_status(std::string_view text);
    // Logs under "zuv_editor::state", pushes an error line with the source
    // "editor" and makes it the status line.
    void report_error(const zuv_base::Error& error);
    template <typename T>
    void report_error(const zuv_base::Result<T>& result) {
        if (!result) report_error(result.error());
    }
    // The world's Console; a world without one is a fatal stop.
    zuv_ecs::WriteGuard<zuv_core::Console> console_mut();
    // The entity's Name, or "Entity".
    std::string entity_name(Entity entity) const;
    // "CAMERA", "LIGHT", "SPRITE", "MODEL", "SOUND", "VOLUME", "SCRIPT" by the
    // first component that applies, else "EMPTY".
    std::string_view object_kind_label(Entity entity) const;
    // scene_path, or "untitled.zscene".
    std::string scene_display_name() const;
    // baseline differs from saved; never while playing. The comparison is
    // kept until either document changes.
    bool is_scene_dirty() const;
    // The active camera's clear colour unless it is the editor's default
    // dark one, else white.
    zuv_base::Vec4 light_theme_background() const;

    // ---- projects and scenes (state.cpp) --------------------------------
    zuv_base::Result<void> open_project(const std::filesystem::path& folder);
    zuv_base::Result<void> create_project(const std::filesystem::path& folder,
                                          const NewProjectChoices& choices);
    zuv_base::Result<void> open_scene(std::string_view path);
    zuv_base::Result<void> save_scene();
    zuv_base::Result<void> save_scene_if_changed();
    // The starter scene, unsaved, named `path` in its normal form. Refused
    // (reported, the open scene kept) while playing and where anything
    // already stands at that name, which the new scene would be saved over.
    void new_scene(std::string_view path);
    // Stops the scene's running state (the module table's reset_scene
    // column), empties the world and spawns the document; the spawned
    // entities in document order.
    zuv_base::Result<std::vector<Entity>> apply_scene_document(const SceneFile& document);
    // The world as a document: every root and its subtree, version 1.
    SceneFile capture_scene() const;

    // ---- Play mode (state.cpp) ------------------------------------------
    void start_play();
    void stop_play();

    // ---- undo (state.cpp) -----------------------------------------------
    // Records one step when the world differs from baseline; `may_close`
    // is false while a pointer button is held or a widget has keyboard
    // focus, so a drag or a text edit becomes one step when it ends. Called
    // once the frame's edits are made, before the runtime's update.
    void record_undo(bool may_close);
    // After the runtime's update: when no edit was pending, what the update
    // wrote follows from the document itself (a rig taking its rest pose
    // once it leaves rig mode), so baseline takes it without a step. Were it
    // a step, each undo would bring the document back only for the update
    // to write it over, and the history would never shrink.
    void settle_undo();
    // Each puts back the newest document of its stack with the selection it
    // had, the current one going to the other stack.
    void undo();
    void redo();

    // ---- objects and hierarchy (state_objects.cpp) ----------------------
    Entity spawn_object(ObjectKind kind, std::optional<Entity> parent = std::nullopt);
    // Hands a play, skip or stop to the cinematics runtime; dropped when the
    // world has no CinematicRequests (cinematics.cpp).
    void queue_cinematic_command(zuv_gamesys::CinematicRequest request);
    Entity add_sound_object(std::string_view path, std::optional<zuv_base::Vec3> position = {});
    Entity add_sprite_object(std::string_view path, std::optional<zuv_base::Vec3> position = {});
    zuv_base::Result<void> place_model(std::string_view path);
    void assign_sound(Entity entity, std::string_view path);
    // The image at `path` becomes the selected object's texture: its
    // Sprite's when it has one, else its Model's; the status line says
    // what happened (also when nothing is selected or nothing takes one).
    void apply_texture_to_selection(std::string_view path);
    void delete_entity(Entity entity);
    void duplicate_entity(Entity entity);
    void move_entity(Entity entity, std::optional<Entity> new_parent, std::size_t index);

    // ---- camera framing (state_objects.cpp) -----------------------------
    std::optional<Bounds> scene_bounds(std::span<const Entity> entities) const;
    void frame_scene();
    void frame_selection();

    // ---- the move gizmo's anchor and pick (move_gizmo.cpp) --------------
    // The selected entity and its world position, when the gizmo may show:
    // not playing, no canvas or terrain tool, a live selection with a Transform and a
    // GlobalTransform.
    std::optional<std::pair<Entity, zuv_base::Vec3>> selected_world_position() const;
    // The gizmo handle at a pointer position: none without an anchor, not
    // visible when the anchor does not project, the centre within 10
    // points, else the first arrow segment within 9 points.
    GizmoHandleAt gizmo_handle_at(const zuv_render::CameraView& camera, const ViewRect& rect,
                                  float x, float y) const;

    // ---- project files (state_files.cpp) --------------------------------
    // Writes `text` to the project file at `path` and keeps it in
    // own_writes, so every other view of the file takes it in: the one
    // write of the editor's saves and creations (state.cpp).
    zuv_base::Result<void> write_file(std::string_view path, std::string_view text);
    // Keeps the editor's own write of `text` to `path` in own_writes
    // (state.cpp), for a write made other than by write_file.
    void note_own_write(std::string_view path, std::string_view text);
    // Rescans the project's asset files; unless forced, at most every 2 s.
    void refresh_assets(bool force);
    std::optional<std::string> new_script(std::string_view typed_name);
    zuv_base::Result<std::string> new_interface(std::string_view typed_name);
    zuv_base::Result<void> delete_file(std::string_view path);
    zuv_base::Result<RenameOutcome> rename_file(std::string_view old_path,
                                                std::string_view typed_name);
    // Shows the script's tab in the main view, opening it first (whole up
    // to the editable limit, else its start read-only); a file that cannot
    // be read is reported and opens nothing.
    void open_script_tab(std::string_view path);
    // Writes the tab's text; a cut tab is never written. A failed write is
    // reported and returned.
    zuv_base::Result<void> save_script_tab(std::size_t index);
    // Closes the tab, saving its unsaved changes first: a tab whose save
    // fails stays open, so typed text is never dropped (true: closed).
    // Closing the shown tab shows the next one, else the one before it,
    // else whatever the main view showed under it.
    bool close_script_tab(std::size_t index);
    void preview_audio(std::string_view path);
    void stop_audio_preview();
    zuv_base::Result<std::string> save_as_prefab(Entity entity);

  private:
    // record_undo's memory from one frame to the next (state.cpp): the
    // buffers of its walk over the world, and how often the world's scene
    // storages had been written when the world last matched `baseline`.
    // While none has been written since and the baseline is unchanged,
    // the world still matches and nothing is compared.
    struct UndoCheck {
        struct WalkId {
            Entity entity{};
            std::uint32_t id = 0;
            std::uint32_t walk = 0;  // the walk that set it; older ones are unset
        };
        std::vector<Entity> roots;
        std::vector<std::pair<std::uint32_t, Entity>> keyed;
        std::vector<WalkId> ids;  // by entity index
        std::vector<Entity> stack;
        std::uint32_t walk = 0;
        std::vector<std::uint64_t> writes;  // of the last match, none until one
        std::vector<std::uint64_t> now;
        std::uint64_t matched_revision = 0;  // the baseline's at the last match
    };
    UndoCheck undo_check_;
    // is_scene_dirty's last answer and the revisions it was given for.
    struct DirtyCheck {
        std::uint64_t baseline_revision = 0;
        std::uint64_t saved_revision = 0;
        bool dirty = false;
    };
    mutable std::optional<DirtyCheck> dirty_check_;

    // What was selected while the world last matched baseline: the entity
    // and its place in baseline's hierarchy order, worked out again when
    // either changes; and whether the world matched at the last
    // record_undo.
    struct BaselineSelection {
        std::optional<Entity> entity;
        std::optional<std::uint64_t> index;
        std::uint64_t baseline_revision = 0;
    };
    BaselineSelection baseline_selection_;
    bool matched_baseline_ = false;
    void note_selection();
    // Whether the world still matches baseline: compared only when a
    // storage a capture reads was written since the last match, and then
    // only with `may_compare` (else false).
    bool world_matches_baseline(bool may_compare);

    // Puts a step's document back after undo or redo, with its selection.
    zuv_base::Result<void> restore_document(const HistoryStep& step);
    void step_history(std::vector<HistoryStep>& from, std::vector<HistoryStep>& to);
};

}  // namespace zuv_editor
