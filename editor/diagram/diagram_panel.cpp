/*
 * Draws the Diagram view each frame: it settles which graph to show, loads it into the shared
 * DiagramView, validates it, then draws a header, the canvas and a settings panel. An open request
 * takes precedence over the selected object's Diagram component, and a preview or open_diagram
 * works by filling in that request. The settings code edits copies of a node or of the variable
 * list, and a copy that differs from the graph is written back through commit_edit. The graph has
 * to be loaded before validation and drawing, and the settings panel has to run before the canvas,
 * since they all read the same view.graph.
 */
#include "zuv_editor_diagram/diagram_panel.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_diagram/objects.hpp"
#include "zuv_diagram/validate.hpp"
#include "zuv_editor_diagram/diagram_canvas.hpp"
#include "zuv_editor_diagram/diagram_popups.hpp"
#include "zuv_editor_diagram/diagram_toolbars.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor::diagram_view {
namespace {
using look::muted;

using zuv_diagram::NodeKind;
using zuv_diagram::NodeTarget;
using zuv_diagram::Variable;
using zuv_diagram::VariableScope;
using zuv_gamedata::Value;
using zuv_gamedata::ValueKind;
using zuv_gamedata::ValueType;
using zuv_ui::Color32;
using zuv_ui::rgb;
using Tag = NodeKind::Tag;

Color32 pick(Color32 dark, Color32 light) {
    // Callers pass the dark-theme colour first and the light-theme one second.
    return theme::is_light() ? light : dark;
}
Color32 error_line() {
    return pick(rgb(255, 143, 163), rgb(196, 43, 75));
}

// Each entry pairs the value to store with the label shown for it.
template <typename T>
using Choices = std::vector<std::pair<T, std::string>>;

// A drop-down over `choices`; true when the user picked another entry.
template <typename T>
bool drop_down(zuv_ui::Ui& ui, std::string_view id, const Choices<T>& choices, T& value,
               float width = 150.0f) {
    // A value that matches no entry leaves the closed combo blank and is itself kept. A node
    // naming a variable that has since been removed therefore shows an empty drop-down and keeps
    // its text until the user picks another.
    std::string shown;
    for (const auto& [choice, label] : choices) {
        if (choice == value) {
            shown = label;
            break;
        }
    }
    bool changed = false;
    ui.combo(id, shown, width, [&](zuv_ui::Ui& ui) {
        option_list<T>(ui, std::span<const std::pair<T, std::string>>(choices), value, changed);
    });
    // The mark carries the id, so id "vt0" is marked "combo vt0".
    ui.mark(fmt::format("combo {}", id));
    return changed;
}

// An event may carry no payload, so the list opens with an empty optional, followed by the plain
// kinds and one row type per dataset.
Choices<std::optional<ValueType>> payload_choices(const zuv_gamedata::GameData& data) {
    Choices<std::optional<ValueType>> out{{std::nullopt, "None"}};
    for (const ValueKind k : {ValueKind::Bool, ValueKind::Int, ValueKind::Float, ValueKind::Text,
                              ValueKind::Color, ValueKind::Vector3, ValueKind::Entity})
        out.emplace_back(ValueType(k), ValueType(k).display_name());
    // The type is built from the dataset's id and the name serves as label only, so renaming a
    // dataset leaves stored types unchanged.
    for (const auto& d : data.datasets)
        out.emplace_back(ValueType::row(d.id), fmt::format("Row of {}", d.name));
    return out;
}

// Lists Self, then the path of each named object in the scene, and lastly the current target if
// the walk did not come across it.
Choices<NodeTarget> target_choices(const EditorState& state, const NodeTarget& current) {
    Choices<NodeTarget> out{{NodeTarget::self_object(), "Self"}};
    const zuv_ecs::World& world = state.app.world;
    // Self is already in the list, so it counts as found. This also guards the dereference of
    // current.picked at the end, which relies on a target that is not Self having a path.
    bool current_found = current.is_self();
    for (const zuv_ecs::Entity root : zuv_scene::roots(world)) {
        for (const zuv_ecs::Entity e : zuv_scene::collect_subtree(world, root)) {
            // Skips this object alone; its named descendants are separate entries of the subtree
            // and are still listed.
            if (!world.has<zuv_scene::Name>(e)) continue;
            std::string path = zuv_diagram::object_path(world, e);
            if (current.picked == path) current_found = true;
            out.emplace_back(NodeTarget::picked_path(path), path);
        }
    }
    // Without this entry a target whose object is gone would show as a blank combo. A stored path
    // "Door/Handle" with no such object is listed as "Door/Handle (missing)" and stays selected.
    if (!current_found) out.emplace_back(current, fmt::format("{} (missing)", *current.picked));
    return out;
}

// Draws the controls for the kind's tag and writes into the caller's copy; show_settings_panel
// compares and commits it. Tags without a case here have no settings of their own.
void kind_settings(zuv_ui::Ui& ui, const zuv_gamedata::GameData& data, NodeKind& kind,
                   const DiagramView& view) {
    switch (kind.tag) {
        case Tag::OnCustomEvent:
        case Tag::EmitEvent:
            ui.label("Event");
            // kind.text is shared between tags: it holds the event name here, and below a dataset
            // id, a constant id, a variable name or a function name.
            ui.text_edit("event", kind.text, 120.0f);
            ui.mark("node_event");
            ui.label("Payload");
            drop_down(ui, "payload", payload_choices(data), kind.payload);
            break;
        case Tag::GetPosition:
        case Tag::SetPosition:
        case Tag::SetRotation:
        case Tag::SetTransform:
            drop_down(ui, "space",
                      Choices<zuv_diagram::Space>{{zuv_diagram::Space::World, "World"},
                                                  {zuv_diagram::Space::Local, "Local (to parent)"}},
                      kind.space);
            break;
        case Tag::DatasetRow: {
            Choices<std::string> datasets;
            for (const auto& d : data.datasets) datasets.emplace_back(d.id, d.name);
            ui.label("Dataset");
            // Picking a dataset replaces the row as well, because the old row id belonged to the
            // previous dataset. The first row is chosen, or none when the dataset is empty, which
            // the next drop-down shows as "From the Row input".
            if (drop_down(ui, "dataset", datasets, kind.text)) {
                const auto* d = data.find_dataset(kind.text);
                kind.row = d && !d->rows.empty() ? std::optional(d->rows.front().id) : std::nullopt;
            }
            // Built after the dataset drop-down, so a newly picked dataset offers its own rows in
            // the same frame.
            Choices<std::optional<std::string>> rows{{std::nullopt, "From the Row input"}};
            if (const auto* d = data.find_dataset(kind.text)) {
                for (const auto& r : d->rows) rows.emplace_back(r.id, r.name);
            }
            ui.label("Row");
            drop_down(ui, "row", rows, kind.row);
            break;
        }
        case Tag::Constant: {
            Choices<std::string> constants;
            for (const auto& c : data.constants) constants.emplace_back(c.id, c.name);
            ui.label("Constant");
            drop_down(ui, "constant", constants, kind.text);
            break;
        }
        case Tag::GetVariable:
        case Tag::SetVariable: {
            Choices<std::string> names;
            // Nodes refer to variables by name, so the stored value and the label are the same
            // string.
            for (const Variable& v : view.graph.variables) names.emplace_back(v.name, v.name);
            ui.label("Variable");
            drop_down(ui, "variable", names, kind.text);
            break;
        }
        case Tag::Compare:
        case Tag::Math: {
            // The two tags differ only in their operator list; the number type below is common to
            // both.
            if (kind.tag == Tag::Compare) {
                using zuv_diagram::CompareOp;
                drop_down(ui, "op",
                          Choices<CompareOp>{{CompareOp::Equal, "="},
                                             {CompareOp::NotEqual, "\u2260"},
                                             {CompareOp::Less, "<"},
                                             {CompareOp::LessOrEqual, "\u2264"},
                                             {CompareOp::Greater, ">"},
                                             {CompareOp::GreaterOrEqual, "\u2265"}},
                          kind.compare);
            } else {
                using zuv_diagram::MathOp;
                drop_down(ui, "op",
                          Choices<MathOp>{{MathOp::Add, "+"},
                                          {MathOp::Subtract, "\u2212"},
                                          {MathOp::Multiply, "\u00d7"},
                                          {MathOp::Divide, "\u00f7"}},
                          kind.math);
            }
            using zuv_diagram::NumberType;
            drop_down(ui, "number",
                      Choices<NumberType>{{NumberType::Int, "Int"},
                                          {NumberType::Float, "Float"},
                                          {NumberType::Vector3, "Vector3"}},
                      kind.number);
            break;
        }
        case Tag::Logic: {
            using zuv_diagram::LogicOp;
            drop_down(
                ui, "op",
                Choices<LogicOp>{{LogicOp::And, "And"}, {LogicOp::Or, "Or"}, {LogicOp::Not, "Not"}},
                kind.logic);
            break;
        }
        case Tag::Convert: {
            using zuv_diagram::Conversion;
            drop_down(ui, "conversion",
                      Choices<Conversion>{{Conversion::IntToFloat, "Int \u2192 Float"},
                                          {Conversion::FloatToInt, "Float \u2192 Int"},
                                          {Conversion::FloatToText, "Float \u2192 Text"},
                                          {Conversion::IntToText, "Int \u2192 Text"}},
                      kind.conversion);
            break;
        }
        case Tag::Sequence:
            ui.label("Outputs");
            // Clamped only when the user drags: a file's 20 stays until then.
            ui.number("outputs", kind.outputs, {.speed = 0.25, .min = 2, .max = 8, .width = 80});
            ui.mark("node_outputs");
            break;
        case Tag::RunScript: {
            ui.label("Function");
            ui.text_edit("function", kind.text, 120.0f);
            ui.label(fmt::format("Args: {}", kind.args.size()));
            ui.mark("node_args");
            // A new argument starts as Float and can be changed in its drop-down below.
            if (ui.button("+").clicked) kind.args.emplace_back(ValueKind::Float);
            ui.mark("node_args_add");
            // Tested after the add button has run, so pop_back is not reached with an empty list.
            if (!kind.args.empty()) {
                ui.same_line();
                if (ui.button("\u2212").clicked) kind.args.pop_back();
                ui.mark("node_args_remove");
            }
            // A shorter list than for payloads and variables: entities and dataset rows are not
            // offered as script arguments.
            Choices<ValueType> types;
            for (const ValueKind k : {ValueKind::Bool, ValueKind::Int, ValueKind::Float,
                                      ValueKind::Text, ValueKind::Color, ValueKind::Vector3})
                types.emplace_back(ValueType(k), ValueType(k).display_name());
            // Runs after the add and remove buttons, so the drop-downs match the list as it now
            // stands. The index in the id keeps arguments of the same type apart.
            for (std::size_t i = 0; i < kind.args.size(); ++i)
                drop_down(ui, fmt::format("arg{}", i), types, kind.args[i]);
            break;
        }
        default:
            break;
    }
}

// A stored selection can outlast its entity, so having a value is not enough.
bool live_entity(const EditorState& state, std::optional<zuv_ecs::Entity> e) {
    return e && state.app.world.is_alive(*e);
}

// The settings panel along the bottom, the canvas above it and the picker.
void view_body(zuv_ui::Ui& ui, EditorState& state, DiagramView& view,
               const zuv_gamedata::GameData& data, zuv_ecs::Entity shown,
               std::span<const zuv_diagram::Diagnostic> diagnostics, float& details_height) {
    // The position and room are taken before anything is drawn, because the lower panel is laid
    // out first and the canvas is placed back at this corner afterwards.
    const zuv_ui::Vec2 at = ui.cursor();
    const zuv_ui::Vec2 room = ui.available();
    // Keeps the height within 60 to 260 points and the room available. The outer max stops the
    // upper bound falling below 60, which std::clamp does not allow: with 40 points of room the
    // bounds are 60 and 60.
    details_height = std::clamp(details_height, 60.0f, std::max(60.0f, std::min(260.0f, room.y)));
    // Lets a very short view go under the 60 minimum: with 40 points of room the clamp gave 60 and
    // this brings it down to 40.
    details_height = std::min(details_height, std::max(0.0f, room.y));
    // The 4 points are the splitter strip. With 600 points of room and a 200 point panel the
    // canvas gets 396, the strip covers 396 to 400 and the panel starts at 400.
    const float canvas_height = std::max(1.0f, room.y - details_height - 4.0f);
    const zuv_ui::Rect canvas{at, {at.x + std::max(1.0f, room.x), at.y + canvas_height}};

    // The settings panel is drawn first: its edits land before the canvas reads the graph.
    ui.set_cursor({at.x, canvas.max.y + 4.0f});
    // A scratch value for the splitter; only details_height is kept between frames. The canvas
    // rectangle is already fixed, so a drag moves the canvas edge on the next frame.
    float above = canvas_height;
    ui.splitter("diagram_details", {{at.x, canvas.max.y}, {canvas.max.x, canvas.max.y + 4.0f}},
                false, above, details_height, 60.0f, 60.0f);
    // The splitter call is not given the 260 limit, so it is applied again to whatever a drag
    // produced.
    details_height = std::min(details_height, 260.0f);
    // Short of the layout's spacing after it, so the view never scrolls.
    const float spacing = ui.context().style().item_spacing.y;
    ui.child("diagram_details",
             {std::max(1.0f, room.x), std::max(1.0f, details_height - spacing - 1.0f)}, false,
             [&](zuv_ui::Ui& ui) { show_settings_panel(ui, state, view, data); });
    // Saved so that layout can carry on from below the settings panel once the cursor has gone
    // back up to draw the canvas.
    const zuv_ui::Vec2 after = ui.cursor();

    ui.set_cursor(at);
    // The diagnostics come from the caller and were computed before any edit the settings panel
    // made in this frame.
    show_canvas(ui, canvas, state, view, data, shown, diagnostics);
    show_picker(ui, state, view, data, shown);
    ui.set_cursor(after);
}

}  // namespace

// The types a variable can have: the same kinds and dataset rows as an event payload, but without
// "None", since a variable must have a type.
Choices<ValueType> variable_types(const zuv_gamedata::GameData& data) {
    Choices<ValueType> out;
    for (const ValueKind k : {ValueKind::Bool, ValueKind::Int, ValueKind::Float, ValueKind::Text,
                              ValueKind::Color, ValueKind::Vector3, ValueKind::Entity})
        out.emplace_back(ValueType(k), ValueType(k).display_name());
    for (const auto& d : data.datasets)
        out.emplace_back(ValueType::row(d.id), fmt::format("Row of {}", d.name));
    return out;
}

Value new_default(const ValueType& type) {
    // The type's own default is each of the table's: false, 0, 0.0, "",
    // opaque white, zero vectors, the identity transform, no object, a Row
    // of the dataset with no row.
    return type.default_value();
}

// Draws one table row per variable and edits the caller's copy in place. A removal is reported
// through `remove` as an index into that copy, for the caller to carry out.
void variable_rows(zuv_ui::Ui& ui, std::vector<Variable>& variables,
                   const zuv_gamedata::GameData& data, std::optional<std::size_t>& remove) {
    const Choices<ValueType> types = variable_types(data);
    const Choices<VariableScope> scopes{{VariableScope::Object, "Per object"},
                                        {VariableScope::Scene, "Shared in scene"}};
    for (std::size_t i = 0; i < variables.size(); ++i) {
        Variable& v = variables[i];
        ui.table_row();
        // Scopes the widget ids to the row, as the rows otherwise hold identical buttons and value
        // editors.
        ui.with_id(i, [&](zuv_ui::Ui& ui) {
            ui.table_cell(0);
            ui.label(v.name);
            ui.table_cell(1);
            // A variable's type is read off its default value, so changing the type means
            // replacing that value.
            ValueType type = v.default_value.type();
            // The old default is dropped rather than converted: a Float variable holding 2.5 that
            // is switched to Bool starts again at false.
            if (drop_down(ui, fmt::format("vt{}", i), types, type, 120.0f))
                v.default_value = new_default(type);
            ui.table_cell(2);
            drop_down(ui, fmt::format("vs{}", i), scopes, v.scope, 120.0f);
            ui.table_cell(3);
            ui.horizontal([&](zuv_ui::Ui& ui) { value_editor(ui, v.default_value); });
            ui.table_cell(4);
            const zuv_ui::Response r = ui.button("\U0001f5d1");
            ui.mark(fmt::format("remove variable {}", i));
            ui.hover_text(r, "Remove (nodes using it will be flagged)");
            // Erasing here would leave `v` dangling and shift the rows still to be drawn.
            if (r.clicked) remove = i;
        });
    }
}

void variable_add_row(zuv_ui::Ui& ui, EditorState& state, DiagramView& view) {
    ui.label("VARIABLES", {.size = 11.0f, .color = muted()});
    ui.text_edit("new_variable_name", view.new_variable_name, 140.0f, "New variable name");
    ui.mark("new_variable_name");
    // Trimmed before the checks, so " hp " counts as "hp" and a name of blanks alone cannot be
    // added. `name` owns its text, so clearing the input field below does not affect it.
    const std::string name(zuv_base::trim(view.new_variable_name));
    const bool can_add = !name.empty() && !view.graph.find_variable(name);
    ui.same_line();
    ui.disabled(!can_add, [&](zuv_ui::Ui& ui) {
        if (ui.button("+ Add").clicked && can_add) {
            view.new_variable_name.clear();
            view.commit_edit(state, [&](zuv_diagram::Graph& g) {
                // A new variable is a per-object Float of 0.0; its scope, type and default are
                // then changed in the table.
                g.variables.push_back({name, VariableScope::Object, Value::floating(0.0)});
            });
        }
        ui.mark("add_variable");
    });
    ui.label("Select a node to edit its settings \u00b7 right-click the canvas to add nodes",
             {.size = 11.0f, .color = muted()});
}

// `unedited` is the kind as stored in the graph, while `kind` and `target` are the caller's
// working copies that the widgets write to.
void node_inspector(zuv_ui::Ui& ui, const NodeKind& unedited, const zuv_gamedata::GameData& data,
                    NodeKind& kind, const DiagramView& view, const EditorState& state,
                    NodeTarget& target) {
    ui.label(unedited.title(data), {.color = pick(rgb(250, 249, 252), rgb(26, 24, 34))});
    ui.mark("node_title");
    ui.space(8);
    kind_settings(ui, data, kind, view);
    // The pins are those of the stored kind, so a setting changed just above affects them on the
    // next frame, after the commit. The Target list appears only for nodes with an input pin
    // called "target".
    const zuv_diagram::NodePins pins = view.graph.node_pins(unedited, data);
    if (pins.input("target")) {
        ui.space(8);
        ui.label("Target");
        drop_down(ui, "target", target_choices(state, target), target, 200.0f);
    }
}

void show_settings_panel(zuv_ui::Ui& ui, EditorState& state, DiagramView& view,
                         const zuv_gamedata::GameData& data) {
    // One selected node opens its inspector. No selection, several nodes, or an id the graph no
    // longer holds gives the variable table instead.
    const zuv_diagram::Node* node =
        view.selection.size() == 1 ? view.graph.find_node(*view.selection.begin()) : nullptr;
    if (node) {
        // The id and the copies are taken so that the commit can look the node up again in the
        // graph it is handed, without relying on this pointer.
        const std::uint32_t id = node->id;
        const NodeKind unedited = node->kind;
        NodeKind kind = node->kind;
        NodeTarget target = node->target;
        ui.child(
            "node_inspector", {std::max(1.0f, ui.available().x), 0.0f}, false,
            [&](zuv_ui::Ui& ui) { node_inspector(ui, unedited, data, kind, view, state, target); });
        // This runs every frame, so an unchanged node has to return here; otherwise merely showing
        // it would commit an edit each time.
        if (kind == node->kind && target == node->target) return;
        view.commit_edit(state, [&](zuv_diagram::Graph& g) {
            for (zuv_diagram::Node& n : g.nodes) {
                if (n.id != id) continue;
                n.kind = std::move(kind);
                n.target = std::move(target);
                // Stops at the first match, because kind and target have been moved from and must
                // not be assigned again.
                break;
            }
        });
        return;
    }
    variable_add_row(ui, state, view);
    // Copied after the add row has run. A copy taken earlier would lack a variable added in this
    // frame, differ from the graph below, and undo the addition when committed.
    std::vector<Variable> copy = view.graph.variables;
    std::optional<std::size_t> remove;
    ui.grid("diagram_variables", 5, {10, 4},
            [&](zuv_ui::Ui& ui) { variable_rows(ui, copy, data, remove); });
    if (remove && *remove < copy.size())
        copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(*remove));
    // Compared after the removal, so value edits and a removed row end up in one commit, and a
    // frame without changes makes none.
    if (copy == view.graph.variables) return;
    view.commit_edit(state, [&](zuv_diagram::Graph& g) { g.variables = std::move(copy); });
}

// Collects the objects whose Diagram component names exactly this path, in the order the hierarchy
// is walked; the caller takes the first as the object to show.
std::vector<zuv_ecs::Entity> diagram_owners(const EditorState& state, std::string_view path) {
    std::vector<zuv_ecs::Entity> owners;
    const zuv_ecs::World& world = state.app.world;
    for (const zuv_ecs::Entity root : zuv_scene::roots(world)) {
        for (const zuv_ecs::Entity e : zuv_scene::collect_subtree(world, root)) {
            const auto diagram = world.get<zuv_gamesys::bridge::Diagram>(e);
            if (diagram && diagram->graph == path) owners.push_back(e);
        }
    }
    return owners;
}

void details_panel(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, float& details_height) {
    DiagramView& view = ui_state.diagram_view_state;
    // Stays a default GameData when the world has no such resource, so the code below can use it
    // without a check.
    zuv_gamedata::GameData data;
    if (const auto game = state.app.world.get_resource<zuv_gamedata::GameData>()) data = *game;

    const zuv_ui::Rect region{ui.cursor(),
                              {ui.cursor().x + ui.available().x, ui.cursor().y + ui.available().y}};
    // There may be no pointer position, in which case the view is not hovered. Points on the
    // region's edges count as inside.
    const std::optional<zuv_ui::Vec2> pointer = ui.context().pointer();
    view.hovered = pointer && pointer->x >= region.min.x && pointer->x <= region.max.x &&
                   pointer->y >= region.min.y && pointer->y <= region.max.y;

    const std::optional<zuv_ecs::Entity> selection = state.selection;
    // A request lasts only while the selection is the one it was made with. Made with object A
    // selected, it is dropped once B is selected; made with nothing selected, it is dropped as
    // soon as anything is.
    if (view.open_request) {
        const bool keep = view.open_request->owner ? view.open_request->owner == selection
                                                   : !selection.has_value();
        if (!keep) view.open_request.reset();
    }
    bool clicked = false;
    if (view.open_request) {
        // Copied so that the path stays valid even if the request is reset while the view is being
        // drawn.
        const std::string path = view.open_request->path;
        view.load_diagram(state, path);
        const std::vector<zuv_ecs::Entity> owners = diagram_owners(state, path);
        // The canvas needs an object to work with: the first owner of the file, else the live
        // selection, else the first root of the scene. The first owner wins even when the
        // selection is another owner of the same file.
        std::optional<zuv_ecs::Entity> shown;
        if (!owners.empty()) {
            shown = owners.front();
        } else if (live_entity(state, selection)) {
            shown = selection;
        } else if (const auto roots = zuv_scene::roots(state.app.world); !roots.empty()) {
            shown = roots.front();
        }
        const std::vector<zuv_diagram::Diagnostic> diagnostics =
            zuv_diagram::validate(view.graph, data);
        file_header(ui, state, view, path, owners, diagnostics);
        if (view.error) {
            ui.label(*view.error, {.size = 11.0f, .color = error_line()});
            ui.mark("diagram_error");
        }
        // Reached only with no live selection and an empty scene. The file header and any load
        // error are already drawn by then; just the canvas and settings are left out.
        if (!shown) {
            centered_hint(ui, "Add an object to the scene to edit this Diagram.", std::nullopt,
                          clicked);
            return;
        }
        view_body(ui, state, view, data, *shown, diagnostics, details_height);
        return;
    }
    if (!live_entity(state, selection)) {
        centered_hint(ui, "Select an object to see its Diagram.", std::nullopt, clicked);
        return;
    }
    const zuv_ecs::Entity object = *selection;
    const auto component = state.app.world.get_cloned<zuv_gamesys::bridge::Diagram>(object);
    // A Diagram component with an empty path is treated like a missing one, so the user is offered
    // to create a file.
    if (!component || component->graph.empty()) {
        const std::string name = state.entity_name(object);
        const std::string action = fmt::format("+ Add Diagram to {}", name);
        centered_hint(ui, fmt::format("{} has no Diagram yet.", name), std::string_view(action),
                      clicked);
        // The button is still drawn while the game plays, but a click on it then does nothing.
        if (clicked && !state.playing) {
            if (const auto path = DiagramView::create_diagram_for_object(state, object))
                view.load_diagram(state, *path);
        }
        return;
    }
    view.load_diagram(state, component->graph);
    const std::vector<zuv_diagram::Diagnostic> diagnostics =
        zuv_diagram::validate(view.graph, data);
    // True only while the game plays and the runtime holds an instance for this object; the header
    // receives it as its own flag.
    bool live = false;
    if (state.playing) {
        if (const auto runtime = state.app.world.get_resource<zuv_diagram::exec::DiagramRuntime>())
            live = runtime->instance_of(object).has_value();
    }
    object_header(ui, state, view, object, component->graph, diagnostics, live);
    if (view.error) {
        ui.label(*view.error, {.size = 11.0f, .color = error_line()});
        ui.mark("diagram_error");
    }
    view_body(ui, state, view, data, object, diagnostics, details_height);
}

// Switches the view on and, given a path, files a request tagged with the current selection, which
// details_panel checks on each draw. An empty path leaves a request already waiting in place.
void open_diagram(EditorState& state, UiState& ui_state, std::string_view path) {
    state.diagram_view = true;
    // No file: the view shows the selected object's Diagram, or offers one.
    if (path.empty()) return;
    ui_state.diagram_view_state.open_request = OpenRequest{std::string(path), state.selection};
}

// The view is switched on only if the file was created. What later draws show is still decided by
// details_panel from the open request or the selection, not by this load.
void create_for_object(EditorState& state, UiState& ui_state, zuv_ecs::Entity entity) {
    if (const auto path = DiagramView::create_diagram_for_object(state, entity)) {
        state.diagram_view = true;
        ui_state.diagram_view_state.load_diagram(state, *path);
    }
}

void DiagramPanel::draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) {
    // A previewed Diagram file shows here as the main view's body, for the
    // selection it was previewed with.
    std::optional<OpenRequest>& request = ui_state.diagram_view_state.open_request;
    // While the preview lasts, the request is rebuilt every frame with the current selection. Its
    // owner therefore matches in details_panel, and selecting another object does not end the
    // preview.
    if (ui_state.diagram_open_before_preview != 2 && ui_state.diagram_preview_path) {
        request = OpenRequest{*ui_state.diagram_preview_path, state.selection};
        // Remembered so that the preview's own request can be recognised once the preview is over.
        previewed_ = ui_state.diagram_preview_path;
    } else if (previewed_) {
        // The preview ended: the view goes back to the selected object's Diagram.
        if (request && request->path == *previewed_) request.reset();
        // Forgetting the path makes this cleanup run once per preview. A request for a different
        // file is left alone by the test above.
        previewed_.reset();
    }
    details_panel(ui, state, ui_state, details_height_);
}

}  // namespace zuv_editor::diagram_view
