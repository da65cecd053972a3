#pragma once
// The six built-in project templates: the catalogue the New Project wizard
// shows, turning an empty folder into a project from one of them, and the
// two pieces the editor reuses elsewhere: the starter 3D scene (also a new
// scene's content) and the new-script source with its class-name rule.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_resource/project.hpp"

namespace zuv_editor {

enum class ProjectTemplate : std::uint8_t {
    Starter3d = 0,
    Empty3d = 1,
    Explorer3d = 2,
    DiagramStarter = 3,
    Starter2d = 4,
    Empty2d = 5,
};

inline constexpr std::size_t kProjectTemplateCount = 6;
// Indexed by the template's number.
extern const std::array<std::string_view, kProjectTemplateCount> kTemplateNames;
extern const std::array<std::string_view, kProjectTemplateCount> kTemplateIcons;
extern const std::array<std::string_view, kProjectTemplateCount> kTemplateDescriptions;

// What the New Project form collects.
struct NewProjectChoices {
    std::string name;
    std::uint32_t window_width = 1280;
    std::uint32_t window_height = 720;
    bool simulate_rigid_bodies = true;
    ProjectTemplate template_kind = ProjectTemplate::Starter3d;
};

// Makes the project in `folder` (missing or empty; any entry refuses it
// with "{} isn't empty. Pick a new folder name."): its zuv.project with the
// choices, the template's scripts and Diagram, and its main scene. Stops at
// the first failure, leaving what was written.
zuv_base::Result<zuv_resource::Project> create_from_template(const std::filesystem::path& folder,
                                                             const NewProjectChoices& choices);

// Camera, Sun and the spinning Cube.
zuv_gamesys::SceneFile starter_scene_3d();
// Camera (flying, FreeCamera.x), Sun, Terrain.
zuv_gamesys::SceneFile explorer_scene();
// Camera, Sun, Lift (the Diagram's object), Floor.
zuv_gamesys::SceneFile diagram_starter_scene();
// The orthographic Camera, then Ground and Player when asked.
zuv_gamesys::SceneFile scene_2d(bool with_player);

// Gives the starter Cube's record its Model and spinner Script, replacing
// whatever it held.
void fill_starter_cube(zuv_gamesys::EntityData& cube);

// The class name of a new script: the text's alphanumeric words, each with
// its first character upper-cased, joined; "Script" in front of an empty
// result or one that starts with a digit.
std::string script_class_name(std::string_view text);

// The source of a new script for the class.
std::string new_script_source(std::string_view class_name);

// "scripts/spinner.x" of the 3D Starter.
std::string_view spinner_script();

}  // namespace zuv_editor
