// The parts of the interface update that work on documents and actions
// alone: overrides, script paths and running a button's action.

#include <utility>

#include "zuv_resource/resources.hpp"
#include "zuv_script/runtime.hpp"
#include "zuv_xui/doc/text.hpp"
#include "zuv_xui/runtime/runtime.hpp"
#include "zuv_xui/runtime/update.hpp"

namespace zuv_xui {

void apply_overrides(InterfaceElement& root, const PropertyOverrides& overrides) {
    if (overrides.empty()) return;
    // Walked with a list of its own, in document order, so no tree depth
    // can exhaust the stack.
    std::vector<InterfaceElement*> pending{&root};
    while (!pending.empty()) {
        InterfaceElement& element = *pending.back();
        pending.pop_back();
        if (auto id = element.attribute("id"); id && !id->empty()) {
            if (auto found = overrides.find(std::string(*id)); found != overrides.end()) {
                for (const auto& change : found->second) {
                    element.set_attribute(change.property, change.value);
                }
            }
        }
        for (auto child = element.children.rbegin(); child != element.children.rend(); ++child) {
            pending.push_back(&*child);
        }
    }
}

std::string script_path(std::string_view text) {
    std::string path(trim(text));
    if (!path.ends_with(".x")) path += ".x";
    if (path.find('/') == std::string::npos) path = "scripts/" + path;
    return path;
}

namespace {

// The element a box path leads to from the root, or none when an index
// runs past its parent's children.
const InterfaceElement* element_at(const InterfaceElement& root, const BoxPath& path) {
    const InterfaceElement* at = &root;
    for (auto index : path) {
        if (index >= at->children.size()) return nullptr;
        at = &at->children[index];
    }
    return at;
}

// The classes the button's logic adds on press: every "add-class" name of
// every "logic" child whose first "on" is "press".
std::vector<std::string> classes_on_press(const InterfaceElement& button) {
    std::vector<std::string> names;
    for (const InterfaceElement& logic : button.children) {
        if (logic.name != "logic") continue;
        auto on = logic.attribute("on");
        if (!on || !equals_ignore_ascii_case(*on, "press")) continue;
        for (const InterfaceElement& add : logic.children) {
            if (add.name != "add-class") continue;
            if (auto name = add.attribute("name")) names.emplace_back(*name);
        }
    }
    return names;
}

}  // namespace

void run_interface_action(zuv_core::App& app, zuv_ecs::Entity camera,
                          std::string_view interface_path, const InterfaceAction& action) {
    if (action.id) {
        // The file's own document, without panels or overrides: the button
        // logic is part of what the file says.
        SharedElement document;
        if (auto resources = zuv_resource::project_resources(app.world)) {
            auto host = app.world.get_resource_mut<runtime::UiHost>();
            if (host) document = host->document(*resources, interface_path);
        }
        const InterfaceElement* button = document ? element_at(*document, action.path) : nullptr;
        if (button) {
            for (const std::string& name : classes_on_press(*button)) {
                InterfaceRuntime::add_class(app.world, camera, *action.id, name);
            }
        }
    }
    if (action.script && !trim(*action.script).empty()) {
        zuv_script::ScriptRuntime::call_entity_function(app.world, camera,
                                                        script_path(*action.script), "OnPress");
    }
}

}  // namespace zuv_xui
