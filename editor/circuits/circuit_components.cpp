/*
 * Draws the inspector sections for components that Circuits declare, and the menu group that adds
 * them. Both work on a clone of the entity's ExtraData: field edits, presets, removals and
 * additions change the clone, and write_if_changed then takes it back to the world.
 * component_defaults fills a newly added component, and circuit_component_body edits one already
 * there. The switched-off state is kept apart from ExtraData and goes to the world directly.
 */
#include "zuv_editor_circuits/circuit_components.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_editor_circuits/circuit_field_row.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/scene_file.hpp"

namespace zuv_editor {

namespace {

using zuv_gamesys::ExtraData;
using zuv_ui::Ui;

bool same_extra_data(const ExtraData& stored, const ExtraData& copy) {
    return stored == copy;
}

bool declares_components(const EditorCircuits& circuits) {
    return std::ranges::any_of(circuits.circuits,
                               [](const zuv_circuit::Manifest& m) { return !m.component.empty(); });
}

}  // namespace

zuv_json::Object component_defaults(const zuv_circuit::ComponentDef& component) {
    zuv_json::Object values;
    for (const zuv_circuit::NamedField& f : component.fields)
        values.insert(f.key, f.field.initial_value());
    return values;
}

bool circuit_component_body(Ui& ui, const zuv_circuit::ComponentDef& component,
                            const zuv_circuit::Manifest& circuit, zuv_json::Object& values) {
    bool changed = false;
    const zuv_ui::Color32 muted = widgets::muted_color();
    ui.space(2);
    if (!component.description.empty())
        ui.label(component.description, {.size = 11, .color = muted});
    if (!circuit.presets.empty()) {
        ui.horizontal([&](Ui& ui) {
            for (const zuv_circuit::Preset& preset : circuit.presets) {
                const bool clicked = ui.button(preset.name, {.size = 11}).clicked;
                widgets::mark(ui, fmt::format("circuit_preset {} {}", component.id, preset.id));
                if (!clicked) continue;
                // Only the keys the preset names are touched. The buttons precede the field rows,
                // so rows drawn after a click work on values with the preset applied.
                for (const auto& [key, value] : preset.values) values.insert(key, value);
                changed = true;
            }
        });
    }
    for (const zuv_circuit::NamedField& f : component.fields) {
        // setting_row stands on the left of || so that it runs for every field; the other way
        // round, the rows after a change would be skipped for that frame. The id scope keeps equal
        // field keys of two components apart.
        ui.with_id(fmt::format("circuit_{}", component.id),
                   [&](Ui& ui) { changed = setting_row(ui, f.key, f.field, values) || changed; });
    }
    ui.label(fmt::format("From the {} Circuit", circuit.circuit.name),
             {.size = 10.5f, .color = muted});
    ui.space(4);
    return changed;
}

void circuit_component_sections(Ui& ui, const EditorCircuits& circuits, zuv_ecs::World& world,
                                zuv_ecs::Entity entity) {
    std::optional<ExtraData> copy = world.get_cloned<ExtraData>(entity);
    if (!copy) return;
    bool changed = false;
    for (const zuv_circuit::Manifest& circuit : circuits.circuits) {
        for (const zuv_circuit::ComponentDef& component : circuit.component) {
            // Removing the last entry in an earlier pass can empty the clone, which leaves nothing
            // more to draw.
            if (copy->values.empty()) break;
            zuv_json::Value* stored = copy->values.find(component.id);
            // An entry that is not an object is passed over and stays as stored, which also makes
            // the if_object() dereference below valid.
            if (!stored || !stored->is_object()) continue;
            bool off = zuv_gamesys::feature_disabled(world, entity, component.id);
            bool body_changed = false;
            const bool keep = widgets::component_section(
                ui, fmt::format("circuit_{}", component.id), component.name,
                {.icon = "⚡", .removable = true}, &off, [&](Ui& ui) {
                    body_changed =
                        circuit_component_body(ui, component, circuit, *stored->if_object());
                });
            if (world.is_alive(entity)) {
                // A removed component takes its switched-off name with it.
                const bool wanted = off && keep;
                // Compared first so that the world is written only in a frame where the switch or
                // a removal changed the state.
                if (wanted != zuv_gamesys::feature_disabled(world, entity, component.id))
                    zuv_gamesys::set_feature_disabled(world, entity, component.id, wanted);
            }
            if (keep) {
                changed = changed || body_changed;
            } else {
                // Done only after the section has returned, because its body edits through
                // `stored`, which points into these values. The next pass looks its own entry up
                // afresh.
                copy->values.erase(component.id);
                changed = true;
            }
        }
    }
    // One write after all the sections, so edits, presets and removals from the same frame go back
    // together.
    if (changed) write_if_changed(world, entity, *copy, same_extra_data);
}

void circuit_component_menu(Ui& ui, const EditorCircuits& circuits, zuv_ecs::World& world,
                            zuv_ecs::Entity entity) {
    // Returns before the heading is drawn, so a menu with no Circuit components to offer shows no
    // bare "CIRCUITS" label.
    if (!declares_components(circuits) || !world.is_alive(entity)) return;
    ui.label("CIRCUITS",
             {.family = "Inter SemiBold", .size = 10.5f, .color = widgets::muted_color()});
    // An entity without ExtraData starts from an empty one, so it can be given its first Circuit
    // component here.
    ExtraData copy = world.get_cloned<ExtraData>(entity).value_or(ExtraData{});
    for (const zuv_circuit::Manifest& circuit : circuits.circuits) {
        for (const zuv_circuit::ComponentDef& component : circuit.component) {
            const bool carried = copy.values.contains(component.id);
            bool clicked = false;
            ui.disabled(carried, [&](Ui& ui) {
                const zuv_ui::Response button = ui.button(fmt::format("⚡ {}", component.name));
                widgets::mark(ui, fmt::format("add_circuit_component {}", component.id));
                if (!component.description.empty()) {
                    ui.hover_text(button, fmt::format("{} (from {})", component.description,
                                                      circuit.circuit.name));
                }
                clicked = button.clicked;
            });
            if (clicked && !carried) {
                // The entry starts with every declared field at its initial value, and being an
                // object it passes the check in circuit_component_sections.
                copy.values.insert(component.id, component_defaults(component));
                write_if_changed(world, entity, copy, same_extra_data);
                ui.close_popup();
                // Leaves both loops, so one click adds one component and the remaining buttons are
                // not drawn in this frame.
                return;
            }
        }
    }
}

}  // namespace zuv_editor
