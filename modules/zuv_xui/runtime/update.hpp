#pragma once
// `xui_update`, the interface runtime's PostUpdate system. Once a frame it
// builds the document to show (the active camera's interface, the
// cinematic panels, the scripts' overrides), lays it out on the UiScreen,
// tracks the pointer and the keys, publishes the frame's UiFrame and last
// runs the button actions: class changes by button logic and the script
// function "OnPress" on the camera's entity.
//
// It runs after `x_late_update` and before `cinematics`, so it sees this
// frame's script requests and the overlay the cinematics left last frame.
// The UiHost is borrowed only while the frame is made: actions run after
// the frame is published, and the scripts they call may use any resource.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuv_core/app.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_xui/doc/element.hpp"
#include "zuv_xui/runtime/runtime.hpp"

namespace zuv_xui {

// Element id -> the property changes scripts asked for, in order.
using PropertyOverrides =
    std::unordered_map<std::string, std::vector<zuv_gamesys::InterfacePropertyChange>>;

// A button press waiting to run.
struct InterfaceAction {
    BoxPath path;
    std::optional<std::string> script;  // the button's first "script" attribute
    std::optional<std::string> id;      // the button's id
    bool operator==(const InterfaceAction&) const = default;
};

void xui_update(zuv_core::App& app);

// Sets every requested property as an attribute of the element whose id it
// names, through the whole tree.
void apply_overrides(InterfaceElement& root, const PropertyOverrides& overrides);

// The project path of a button's script attribute: trimmed, ".x" added
// unless it ends so, and under "scripts/" unless it names a folder
// ("menu" and "menu.x" give "scripts/menu.x", "ui/menu" gives "ui/menu.x").
std::string script_path(std::string_view text);

// Runs one action for the camera: the button logic of the file's document
// (classes added on press) and then its script's "OnPress".
void run_interface_action(zuv_core::App& app, zuv_ecs::Entity camera,
                          std::string_view interface_path, const InterfaceAction& action);

}  // namespace zuv_xui
