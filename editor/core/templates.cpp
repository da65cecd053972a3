#include "zuv_editor_core/templates.hpp"

namespace zuv_editor {

const std::array<std::string_view, kProjectTemplateCount> kTemplateNames{};
const std::array<std::string_view, kProjectTemplateCount> kTemplateIcons{};
const std::array<std::string_view, kProjectTemplateCount> kTemplateDescriptions{};
zuv_base::Result<zuv_resource::Project> create_from_template(const std::filesystem::path&,
                                                             const NewProjectChoices&) {
    return zuv_base::fail("create_from_template is not built yet");
}
zuv_gamesys::SceneFile starter_scene_3d() {
    return {};
}
zuv_gamesys::SceneFile explorer_scene() {
    return {};
}
zuv_gamesys::SceneFile diagram_starter_scene() {
    return {};
}
zuv_gamesys::SceneFile scene_2d(bool) {
    return {};
}
void fill_starter_cube(zuv_gamesys::EntityData&) {}
std::string script_class_name(std::string_view) {
    return "Script";
}
std::string new_script_source(std::string_view) {
    return {};
}
std::string_view spinner_script() {
    return {};
}

}  // namespace zuv_editor
