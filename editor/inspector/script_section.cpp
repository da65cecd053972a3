/*
 * Draws the Script section: choosing, opening or creating the file, then the script's fields.
 * script_body edits a clone of the component and writes it back once at the end. While the game is
 * stopped, the fields come from the script's declarations and edits become saved values in that
 * clone; while it plays, they come from the running instance and edits go to that instance
 * instead. Button clicks that create a script or open a tab are only noted during drawing and
 * carried out afterwards.
 */
#include "zuv_editor_inspector/script_section.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::FieldValue;
using zuv_gamesys::Script;
using zuv_script::ScriptFieldInfo;
using zuv_ui::Ui;

// A field's kind as the script runtime gives it: 1 for PUBLIC (shown
// read-only), 2 for EDIT.
constexpr std::uint8_t kEdit = 2;

// Floats as numbers (so 0 and -0 are the same default), the rest exactly.
bool same_value(const FieldValue& a, const FieldValue& b) {
    return a == b;
}

bool same_script(const Script& a, const Script& b) {
    // The size test has to come first: std::equal is given no end for the second range and would
    // read past it if `b` had fewer values. Both maps are sorted by name, so equal sets line up
    // pair by pair.
    if (a.path != b.path || a.values.size() != b.values.size()) return false;
    return std::equal(a.values.begin(), a.values.end(), b.values.begin(),
                      [](const auto& x, const auto& y) {
                          return x.first == y.first && same_value(x.second, y.second);
                      });
}

zuv_ui::Color32 error_color() {
    return look::pick(zuv_ui::rgb(196, 43, 75), zuv_ui::rgb(255, 143, 163));
}

// The running instance stopped after an error (a failed load or hook).
bool stopped_after_error(zuv_ecs::World& world, zuv_ecs::Entity entity) {
    const auto runtime = world.get_resource<zuv_script::ScriptRuntime>();
    // A missing runtime, like an entity without an instance below, counts as not stopped.
    if (!runtime) return false;
    const auto found = runtime->instances.find(entity);
    return found != runtime->instances.end() && found->second.stopped;
}

// Shows the fields of the running instance. Nothing here touches the Script component, so values
// tried out during play don't become saved values.
void live_field_rows(Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity) {
    // The fields are copied out so that read access to the runtime ends before the loop, where an
    // edit asks for the same resource as mutable.
    std::vector<ScriptFieldInfo> fields;
    if (const auto runtime = world.get_resource<zuv_script::ScriptRuntime>()) {
        fields = runtime->entity_fields(entity);
    }
    if (fields.empty()) return;
    ui.space(4);
    constexpr std::array<zuv_ui::TableColumn, 2> columns{
        {{.width = 0, .stretch = 1}, {.width = 0, .stretch = 2}}};
    ui.with_spacing({10, 3}, [&](Ui& ui) {
        ui.table("script_fields", columns, {}, [&](Ui& ui) {
            for (const ScriptFieldInfo& field : fields) {
                ui.table_row();
                ui.table_cell(0);
                widgets::script_field_caption(ui, field);
                ui.table_cell(1);
                ui.with_id(field.name, [&](Ui& ui) {
                    // An EDIT field that carries no value can't be given to the editor, so it
                    // falls to the text branch along with the PUBLIC ones.
                    if (field.kind == kEdit && field.value) {
                        // The editor changes this local copy; the instance sees it only through
                        // set_entity_field, and only after a change.
                        FieldValue value = *field.value;
                        const bool changed = widgets::script_value_editor(ui, value);
                        ui.mark(fmt::format("script_field {}", field.name));
                        if (changed) {
                            // Straight into the running instance; the
                            // scene restored at Stop undoes it.
                            if (auto runtime =
                                    world.get_resource_mut<zuv_script::ScriptRuntime>()) {
                                runtime->set_entity_field(entity, field.name, value);
                            }
                        }
                    } else {
                        ui.label(field.value_text, {.size = 12.0f, .color = look::strong()});
                        ui.mark(fmt::format("script_field {}", field.name));
                    }
                });
            }
        });
    });
    ui.label("Changes while playing are undone when you stop.",
             {.size = 10.5f, .color = widgets::muted_color()});
}

}  // namespace

// Keeps the paths that end in ".x", in either letter case and in their given order: "door.x" and
// "DOOR.X" stay, "door.xx" goes.
std::vector<std::string> script_assets(std::span<const std::string> assets) {
    std::vector<std::string> out;
    for (const std::string& path : assets) {
        // The size test must come first, because size() - 2 would wrap around for a shorter path.
        if (path.size() >= 2 && path[path.size() - 2] == '.' &&
            std::tolower(static_cast<unsigned char>(path.back())) == 'x') {
            out.push_back(path);
        }
    }
    return out;
}

// Lower-cases the name and turns spaces into underscores, so "Blue Door 2" gives "blue_door_2". An
// empty name stays empty.
std::string new_script_name(std::string_view entity_name) {
    std::string name;
    for (const char c : entity_name) {
        name += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// Lists saved names that no EDIT field claims. With values saved for speed and hp, and a script
// that has speed as EDIT but hp as PUBLIC, the result is just hp: a read-only field doesn't count
// as using its saved value.
std::vector<std::string> unused_saved_values(const std::map<std::string, FieldValue>& values,
                                             std::span<const ScriptFieldInfo> fields) {
    std::vector<std::string> unused;
    for (const auto& [name, value] : values) {
        const bool taken = std::any_of(fields.begin(), fields.end(), [&](const ScriptFieldInfo& f) {
            return f.name == name && f.kind == kEdit;
        });
        if (!taken) unused.push_back(name);
    }
    return unused;
}

// Edits the saved values against the script's declared defaults. `values` holds overrides only: a
// name missing from it means the field follows the default.
void declared_field_rows(Ui& ui, std::span<const ScriptFieldInfo> fields,
                         std::map<std::string, FieldValue>& values) {
    // The last column is as wide as its reset button, so the button ends
    // inside the panel.
    const zuv_ui::TextStyle reset_style{.size = 11.5f};
    const float reset_width = ui.measure("↺", reset_style).x + 2 * ui.frame_padding().x;
    const std::array<zuv_ui::TableColumn, 3> columns{
        {{.width = 0, .stretch = 1}, {.width = 0, .stretch = 2}, {.width = reset_width}}};
    ui.with_spacing({10, 3}, [&](Ui& ui) {
        ui.table("script_fields", columns, {}, [&](Ui& ui) {
            for (const ScriptFieldInfo& field : fields) {
                ui.table_row();
                ui.table_cell(0);
                widgets::script_field_caption(ui, field);
                ui.table_cell(1);
                const bool editable = field.kind == kEdit && field.value.has_value();
                ui.with_id(field.name, [&](Ui& ui) {
                    if (editable) {
                        const auto saved = values.find(field.name);
                        // The saved value wins over the default. The editor gets a copy, so merely
                        // drawing the row never adds an entry to the map.
                        FieldValue current = saved != values.end() ? saved->second : *field.value;
                        const bool changed = widgets::script_value_editor(ui, current);
                        ui.mark(fmt::format("script_field {}", field.name));
                        if (changed) {
                            // Only values that differ from the script's
                            // default are saved with the object.
                            if (same_value(current, *field.value)) {
                                // With a default of 5, dragging to 7 saves 7 and dragging back to
                                // 5 removes the entry. The object then follows the script again if
                                // its default is changed later.
                                values.erase(field.name);
                            } else {
                                values.insert_or_assign(field.name, std::move(current));
                            }
                        }
                    } else {
                        const zuv_ui::Response r = ui.label(
                            field.value_text, {.size = 12.0f, .color = widgets::muted_color()});
                        ui.mark(fmt::format("script_field {}", field.name));
                        ui.hover_text(
                            r, "PUBLIC: shown, not editable. Write EDIT in front to edit it here.");
                    }
                    ui.table_cell(2);
                    // Looked up again after the editor has run, so the reset button appears in the
                    // same pass as the first change and is gone once the value is back at its
                    // default.
                    if (editable && values.contains(field.name)) {
                        const zuv_ui::Response reset = ui.button("↺", reset_style);
                        ui.mark(fmt::format("script_reset {}", field.name));
                        ui.hover_text(reset, fmt::format("Back to the script's default ({})",
                                                         field.value_text));
                        if (reset.clicked) values.erase(field.name);
                    } else {
                        ui.label("");
                    }
                });
            }
        });
    });
}

// The entity must have a Script; without one this ends in a fatal error. The file row comes first,
// so a newly picked path already decides which buttons and fields are drawn below it.
void script_body(Ui& ui, EditorState& state, zuv_ecs::Entity entity) {
    zuv_ecs::World& world = state.app.world;
    const std::vector<std::string> scripts = script_assets(state.assets);
    std::optional<std::string> open_request;
    bool new_script = false;
    // A clone, so the rows can change it freely while the world is being read. It reaches the
    // entity only through the write at the end.
    std::optional<Script> copy = world.get_cloned<Script>(entity);
    if (!copy) zuv_base::fatal("zuv_editor::script_body: the entity has no Script");

    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "File");
        ui.same_line();
        ui.combo("script_file", path_or_none(copy->path), std::max(1.0f, ui.available().x - 4.0f),
                 [&](Ui& ui) { path_choice_list(ui, "script_file", scripts, copy->path); });
        ui.mark("combo script_file");
    });
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        if (!copy->path.empty()) {
            // Keeps its own copy of the path, since the clone's path may still be replaced before
            // the tab is opened.
            if (ui.button("Edit").clicked) open_request = copy->path;
            ui.mark("script_edit");
            ui.same_line();
        }
        if (ui.button("New script").clicked) new_script = true;
        ui.mark("script_new");
    });

    if (state.playing) {
        if (stopped_after_error(world, entity)) {
            ui.label("Stopped after an error (see console)",
                     {.size = 11.0f, .color = error_color()});
            ui.mark("script_stopped");
        }
        live_field_rows(ui, world, entity);
    } else if (!copy->path.empty()) {
        // Fetched in a scope of its own, so access to the Resources entry ends before the script
        // runtime is taken as mutable. Without resources the fields can't be read and nothing more
        // is drawn.
        zuv_script::OptionalResources resources;
        if (const auto r = world.get_resource<zuv_resource::Resources>()) resources = r->resources;
        if (resources) {
            zuv_script::DeclaredFields declared;
            if (auto runtime = world.get_resource_mut<zuv_script::ScriptRuntime>()) {
                declared = runtime->declared_fields(resources, copy->path);
            } else {
                zuv_base::fatal("zuv_editor::script_body: the world has no script runtime");
            }
            // An error doesn't end the section: fields that came with it are still shown, while
            // the "no fields" hint is held back because it could be untrue.
            if (declared.error) {
                ui.label(fmt::format("Can't read fields: {}", *declared.error),
                         {.size = 11.0f, .color = error_color()});
                ui.mark("script_error");
            }
            if (!declared.fields.empty()) {
                ui.space(4);
                declared_field_rows(ui, declared.fields, copy->values);
            } else if (!declared.error) {
                ui.label(
                    "No editable fields. Put EDIT in front of a field to set it here (PUBLIC "
                    "shows it read-only).",
                    {.size = 11.0f, .color = widgets::muted_color()});
                ui.mark("script_no_fields");
            }
            const std::vector<std::string> unused =
                unused_saved_values(copy->values, declared.fields);
            // Not offered after a read error. The field list may then be empty, which would make
            // all saved values look unused and let one click remove them.
            if (!unused.empty() && !declared.error) {
                ui.horizontal([&](Ui& ui) {
                    ui.label(
                        fmt::format("Unused saved values: {}", fmt::join(unused, ", ")),
                        {.size = 11.0f,
                         .color = look::pick(zuv_ui::rgb(160, 98, 0), zuv_ui::rgb(255, 208, 138))});
                    ui.mark("script_unused");
                    ui.same_line();
                    const bool remove = ui.button("Remove", {.size = 11.5f}).clicked;
                    ui.mark("script_unused_remove");
                    if (remove) {
                        // The names are separate strings, not references into the map, so erasing
                        // while going through them is fine.
                        for (const std::string& name : unused) copy->values.erase(name);
                    }
                });
            }
        }
    }

    // Runs after the rows are drawn. If no script was made, the path stays as it was. Saved values
    // are kept in either case, and those the new script doesn't take are then listed as unused.
    if (new_script) {
        if (std::optional<std::string> made =
                state.new_script(new_script_name(state.entity_name(entity)))) {
            copy->path = std::move(*made);
        }
    }
    // Comes after the new path is set, so that path is part of this write, and before the tab is
    // opened, so the entity is already up to date by then.
    write_if_changed<Script>(world, entity, *copy, same_script);
    if (open_request) state.open_script_tab(*open_request);
}

}  // namespace zuv_editor::inspector
