#pragma once
// The Script section: the script file, "Edit" and "New script", and the
// script's fields — the object's saved values while editing, the running
// instance's live values while playing.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_script/runtime.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {
class EditorState;
}

namespace zuv_editor::inspector {

// The project's scripts (".x", compared without regard to case), in the
// asset list's order.
std::vector<std::string> script_assets(std::span<const std::string> assets);

// The name "New script" proposes for an object: its name lower-cased with
// every space turned into "_" ("Player Ship" gives "player_ship").
std::string new_script_name(std::string_view entity_name);

// The saved values no EDIT field of `fields` takes, in the map's order.
std::vector<std::string> unused_saved_values(
    const std::map<std::string, zuv_gamesys::FieldValue>& values,
    std::span<const zuv_script::ScriptFieldInfo> fields);

// The edit-mode grid over `fields`: an EDIT field shows the saved value or
// its default, and an edit back to the default drops the saved value;
// "↺" drops it too. PUBLIC fields are read-only.
void declared_field_rows(zuv_ui::Ui& ui, std::span<const zuv_script::ScriptFieldInfo> fields,
                         std::map<std::string, zuv_gamesys::FieldValue>& values);

// The body over the entity's Script, written back on a real change; then
// "New script" attaches the script the editor state made and "Edit" opens
// the file in a code tab.
void script_body(zuv_ui::Ui& ui, EditorState& state, zuv_ecs::Entity entity);

}  // namespace zuv_editor::inspector
