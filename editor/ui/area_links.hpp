#pragma once
// One table of links between areas: an area, or editor/shell, calls another area only through it.
// editor/app fills it at start-up and hands it to the main window and to every area's panels.
// An empty entry means "not available": its control is drawn disabled and does nothing; no error.
//
// Every entry the areas call is declared here, empty until the area that
// implements it lands; that area then fills it in editor/app, and the
// callers are already written against it. Main thread only.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/types.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The games a Hook job can have the export pipeline build: the desktop
// platform words this editor can build now and the build of one of them
// into a folder (the path of the build made there). Gathered on the main
// thread from the open project; `build` holds copies of all it needs, so
// it runs on the job's thread.
struct HookBuilds {
    std::vector<std::string> buildable;
    std::function<zuv_base::Result<std::filesystem::path>(std::string_view platform,
                                                          const std::filesystem::path& folder)>
        build;
};

struct AreaLinks {
    // Opens the area's window or carries out its action.
    using Action = std::function<void(EditorState&, UiState&)>;
    // Draws the area's piece into the caller's layout.
    using Draw = std::function<void(zuv_ui::Ui&, EditorState&, UiState&)>;
    // Acts on a project-relative file.
    using PathAction = std::function<void(EditorState&, UiState&, std::string_view path)>;
    // Draws the area's rows for one object.
    using EntityDraw = std::function<void(zuv_ui::Ui&, EditorState&, UiState&, Entity)>;

    // The windows of the Project menu and the header.
    Action new_project;
    Action project_settings;
    Action circuit_manager;
    Action hook_manager;
    Action publish;
    Action export_window;
    // Copies a file dropped on the window into the project; the
    // project-relative path of the copy.
    std::function<zuv_base::Result<std::string>(EditorState&, const std::filesystem::path&)>
        import_dropped_file;
    // Draws its own Circuit settings buttons into the Project menu.
    Draw circuit_settings_entries;

    // Opens the assistant in the mode of this id ("buddy", ...) with
    // `prompt` ready to send.
    std::function<void(EditorState&, UiState&, std::string_view mode, std::string_view prompt)>
        ask_assistant;
    // Starts the client's sign-in (the assistant's device-code sign-in).
    std::function<void(EditorState&, UiState&, std::string_view client_name)> sign_in;

    // Shows the file in the main view's Preview (a Diagram file in the
    // Diagram view).
    PathAction preview_asset;
    // The main view's tab strip: the Script tab with its "Edit" toggle
    // while a script is previewed.
    Draw script_tab;
    // Writes the text the Preview's script editor holds.
    Action save_previewed_script;

    // Opens an interface document in the interface editor.
    PathAction open_interface;
    // While the game plays, the open interface document over the view's
    // picture in `view` (screen points); `hovered`: the pointer is over the
    // view.
    std::function<void(zuv_ui::Ui&, EditorState&, UiState&, zuv_ui::Rect view, bool hovered)>
        interface_play_overlay;

    // Creates a Diagram file for the object and attaches it.
    std::function<void(EditorState&, UiState&, Entity)> create_diagram_for_object;
    // Shows the Diagram file in the Diagram view.
    PathAction open_diagram;

    // The tab strip's cinematic menu button.
    Draw cinematic_menu;

    // The Inspector's rig rows of the object, drawn first in its body.
    // `object_sections` draws the object's header and its sections from
    // Transform to Shadow Settings, for a block that shows them with its
    // own; true when the block drew the whole body, so nothing follows.
    std::function<bool(zuv_ui::Ui&, EditorState&, UiState&, Entity,
                       const std::function<void(zuv_ui::Ui&)>& object_sections)>
        inspector_rig_block;
    // The rig toolbar and volume overlay over the scene view, inside `view`
    // (screen points).
    std::function<void(zuv_ui::Ui&, EditorState&, UiState&, zuv_ui::Rect view)> rig_view_overlay;

    // The Inspector's Circuit component sections of the object, and the
    // Circuit components' items of its Add component menu.
    EntityDraw inspector_circuit_sections;
    EntityDraw circuit_component_items;

    // The Hook panel of the export wizard, and the save of its settings.
    Draw draw_hook_panel;
    std::function<zuv_base::Result<void>(EditorState&, UiState&)> save_hook_settings;
    // The games a Hook job can have built, gathered on the main thread
    // when the job is prepared (nothing buildable while empty).
    std::function<HookBuilds(EditorState&)> hook_builds;
};

}  // namespace zuv_editor
