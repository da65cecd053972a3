// The node catalogue: pins, titles and templates of every node kind.

#include "zuv_diagram/catalogue.hpp"

#include <fmt/format.h>

#include "zuv_diagram/catalogue_internal.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_diagram/kinds.hpp"
#include "zuv_diagram/node_kind.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_diagram {

using Tag = NodeKind::Tag;

// An execution pin has neither a value type nor a default.
PinInfo PinInfo::exec(std::string id, std::string label) {
    return {std::move(id), std::move(label), std::nullopt, std::nullopt};
}

PinInfo PinInfo::value(std::string id, std::string label, ValueType type) {
    // Taken first, because the type is moved away in the next statement.
    Value d = type.default_value();
    return {std::move(id), std::move(label), std::move(type), std::move(d)};
}

// The type is read from the value, so the pin's type and default can't disagree.
PinInfo PinInfo::with_default(std::string id, std::string label, Value value) {
    ValueType type = value.type();
    return {std::move(id), std::move(label), std::move(type), std::move(value)};
}

// Gives the first pin with this id, or nullptr. The pointer leads into this object's own list, so
// it ends with the object or with a change to the list; don't keep one taken from a temporary
// NodePins.
const PinInfo* NodePins::input(std::string_view id) const {
    for (const auto& p : inputs)
        if (p.id == id) return &p;
    return nullptr;
}

// Looks at the outputs only, so an input id such as "target" gives nullptr. The pointer is as
// short-lived as that of input().
const PinInfo* NodePins::output(std::string_view id) const {
    for (const auto& p : outputs)
        if (p.id == id) return &p;
    return nullptr;
}

// A value node has no execution pin on either side. Get Position qualifies; On Start doesn't,
// because of its "then". A node without any pins counts as a value node too.
bool NodePins::is_value_node() const {
    for (const auto& p : inputs)
        if (p.is_exec()) return false;
    for (const auto& p : outputs)
        if (p.is_exec()) return false;
    return true;
}

namespace {

// Vector3 leaves the switch by break, so the final return serves it and the function has a result
// on every path.
ValueType number_value_type(NumberType n) {
    switch (n) {
        case NumberType::Int:
            return ValueKind::Int;
        case NumberType::Float:
            return ValueKind::Float;
        case NumberType::Vector3:
            break;
    }
    return ValueKind::Vector3;
}

PinInfo exec_in() {
    return PinInfo::exec("exec", "");
}
// The id must stay equal to the name in then_pins, from which most actions continue.
PinInfo then_out() {
    return PinInfo::exec("then", "");
}
// Carries no default value, unlike a pin made by typed(), which gets the default of its type.
PinInfo target_in() {
    return {"target", "Target", ValueType(ValueKind::Entity), std::nullopt};
}
PinInfo vec3_pin(std::string id, std::string label, zuv_base::Vec3 v = {}) {
    return PinInfo::with_default(std::move(id), std::move(label), Value::vector3(v));
}
PinInfo float_pin(std::string id, std::string label, double v) {
    return PinInfo::with_default(std::move(id), std::move(label), Value::floating(v));
}
PinInfo typed(std::string id, std::string label, ValueKind kind) {
    return PinInfo::value(std::move(id), std::move(label), ValueType(kind));
}

// An action on a target: "exec", "target", then `extra`; output "then".
NodePins action(std::vector<PinInfo> extra) {
    NodePins p;
    // The order here is the order of the pins: execution, target, then the extras as given. Kinds
    // that need more outputs append them after "then".
    p.inputs.push_back(exec_in());
    p.inputs.push_back(target_in());
    for (auto& e : extra) p.inputs.push_back(std::move(e));
    p.outputs.push_back(then_out());
    return p;
}

}  // namespace

// ---- The kinds' pins (kinds.cpp names them) -----------------------------------

NodePins pins_on_start(const NodeKind&, const GameData&) {
    // An event starts a flow and so has no execution input; the other events below are built the
    // same way.
    NodePins p;
    p.outputs = {then_out()};
    return p;
}

NodePins pins_on_interact(const NodeKind&, const GameData&) {
    NodePins p;
    p.outputs = {then_out(), typed("interactor", "Interactor", ValueKind::Entity)};
    return p;
}

NodePins pins_on_trigger(const NodeKind&, const GameData&) {
    NodePins p;
    p.outputs = {then_out(), typed("other", "Other Entity", ValueKind::Entity)};
    return p;
}

// The one event here with inputs. They are plain values, one second and repeating unless set
// otherwise, and the node still isn't a value node because of its "then".
NodePins pins_on_timer(const NodeKind&, const GameData&) {
    NodePins p;
    p.inputs = {float_pin("interval", "Interval (s)", 1.0),
                PinInfo::with_default("repeat", "Repeat", Value::boolean(true))};
    p.outputs = {then_out()};
    return p;
}

// The payload output exists only when the kind declares a payload type. pins_emit_event reads the
// same field for its input, so both ends of an event can carry the same type.
NodePins pins_on_custom_event(const NodeKind& k, const GameData&) {
    NodePins p;
    p.outputs = {then_out(), typed("sender", "Sender", ValueKind::Entity)};
    if (k.payload) p.outputs.push_back(PinInfo::value("payload", "Payload", *k.payload));
    return p;
}

NodePins pins_get_self(const NodeKind&, const GameData&) {
    NodePins p;
    p.outputs = {typed("object", "Self", ValueKind::Entity)};
    return p;
}

// A value node: with no execution pins it takes no place in a flow and only supplies its output.
NodePins pins_get_position(const NodeKind&, const GameData&) {
    NodePins p;
    p.inputs = {target_in()};
    p.outputs = {vec3_pin("position", "Position")};
    return p;
}

NodePins pins_set_position(const NodeKind&, const GameData&) {
    return action({vec3_pin("position", "Position")});
}

NodePins pins_move_over_time(const NodeKind&, const GameData&) {
    NodePins p;
    p = action(
        {vec3_pin("destination", "Destination"), float_pin("duration", "Duration (s)", 1.0)});
    // A second execution output beside "then". act_move_over_time returns just "then", as the move
    // has only begun at that point.
    p.outputs.push_back(PinInfo::exec("completed", "Completed"));
    return p;
}

NodePins pins_set_rotation(const NodeKind&, const GameData&) {
    return action({vec3_pin("rotation", "Rotation (\u00b0)")});
}

// The default is 1 on each axis, since the zero vector vec3_pin would otherwise supply shrinks the
// object to nothing.
NodePins pins_set_scale(const NodeKind&, const GameData&) {
    return action({vec3_pin("scale", "Scale", {1, 1, 1})});
}

NodePins pins_set_transform(const NodeKind&, const GameData&) {
    return action({typed("transform", "Transform", ValueKind::Transform)});
}

NodePins pins_set_visible(const NodeKind&, const GameData&) {
    return action({PinInfo::with_default("visible", "Visible", Value::boolean(true))});
}

// act_set_tint refuses anything but a Color, so the pin type must stay Color.
NodePins pins_set_tint(const NodeKind&, const GameData&) {
    return action({typed("color", "Color", ValueKind::Color)});
}

// The pin id is "value", not a name of its own. Graph::node_pins retypes pins with that id, but
// only for the two variable kinds, so this one stays a Float.
NodePins pins_set_gravity_scale(const NodeKind&, const GameData&) {
    return action({float_pin("value", "Gravity Scale", 1.0)});
}

// Not built with action(), because gravity belongs to the whole scene and there is no target to
// choose. The default pulls along negative Y.
NodePins pins_set_scene_gravity(const NodeKind&, const GameData&) {
    NodePins p;
    p.inputs = {exec_in(), vec3_pin("gravity", "Gravity", {0, -9.81f, 0})};
    p.outputs = {then_out()};
    return p;
}

NodePins pins_apply_impulse(const NodeKind&, const GameData&) {
    return action({vec3_pin("impulse", "Impulse")});
}

NodePins pins_set_velocity(const NodeKind&, const GameData&) {
    return action({vec3_pin("velocity", "Velocity")});
}

NodePins pins_get_velocity(const NodeKind&, const GameData&) {
    NodePins p;
    p.inputs = {target_in()};
    p.outputs = {vec3_pin("velocity", "Velocity")};
    return p;
}

// The kind's text is the dataset id, and the row input accepts rows of that dataset. When the
// dataset is gone the input stays and there are no outputs.
NodePins pins_dataset_row(const NodeKind& k, const GameData& data) {
    NodePins p;
    p.inputs = {PinInfo::value("row", "Row", ValueType::row(k.text))};
    if (const auto* dataset = data.find_dataset(k.text)) {
        for (const auto& field : dataset->fields)
            p.outputs.push_back(PinInfo::value(field.id, field.name, field.value_type));
    }
    return p;
}

// A constant that is no longer found gives a Float output, so the node still has its pin.
NodePins pins_constant(const NodeKind& k, const GameData& data) {
    NodePins p;
    const auto* c = data.find_constant(k.text);
    p.outputs = {
        PinInfo::value("value", "Value", c ? c->value.type() : ValueType(ValueKind::Float))};
    return p;
}

// Float is only provisional: a kind knows the variable's name but not the graph it is in.
// Graph::node_pins puts in the real type and a default.
NodePins pins_get_variable(const NodeKind&, const GameData&) {
    NodePins p;
    p.outputs = {{"value", "Value", ValueType(ValueKind::Float), std::nullopt}};
    return p;
}

// The type is provisional as in pins_get_variable. The id "value" matters, since Graph::node_pins
// finds the pin by it.
NodePins pins_set_variable(const NodeKind&, const GameData&) {
    NodePins p;
    p.inputs = {exec_in(), {"value", "Value", ValueType(ValueKind::Float), std::nullopt}};
    p.outputs = {then_out()};
    return p;
}

// Both operands share one number type, while the result is a Bool whatever that type is. With
// Vector3 chosen, A and B are both vectors.
NodePins pins_compare(const NodeKind& k, const GameData&) {
    NodePins p;
    p.inputs = {PinInfo::value("a", "A", number_value_type(k.number)),
                PinInfo::value("b", "B", number_value_type(k.number))};
    p.outputs = {typed("result", "Result", ValueKind::Bool)};
    return p;
}

NodePins pins_branch(const NodeKind&, const GameData&) {
    NodePins p;
    p.inputs = {exec_in(), typed("condition", "Condition", ValueKind::Bool)};
    // act_branch continues from these ids by name, so they must agree with true_pins and
    // false_pins.
    p.outputs = {PinInfo::exec("true", "True"), PinInfo::exec("false", "False")};
    return p;
}

NodePins pins_sequence(const NodeKind& k, const GameData&) {
    NodePins p;
    p.inputs = {exec_in()};
    // There are at least two outputs: a stored count of 0 or 1 gives 2, and 4 gives then0 to
    // then3. The ids are numbered from 0 and there is no plain "then".
    const unsigned n = k.outputs < 2 ? 2u : k.outputs;
    for (unsigned i = 0; i < n; ++i)
        p.outputs.push_back(PinInfo::exec(fmt::format("then{}", i), fmt::format("Then {}", i)));
    return p;
}

// act_delay returns no pins, so "then" doesn't continue in the run that starts the delay.
NodePins pins_delay(const NodeKind&, const GameData&) {
    NodePins p;
    p.inputs = {exec_in(), float_pin("seconds", "Seconds", 1.0)};
    p.outputs = {then_out()};
    return p;
}

// The result has the type of the operands: two Ints give an Int, two vectors a vector.
NodePins pins_math(const NodeKind& k, const GameData&) {
    NodePins p;
    p.inputs = {PinInfo::value("a", "A", number_value_type(k.number)),
                PinInfo::value("b", "B", number_value_type(k.number))};
    p.outputs = {PinInfo::value("result", "Result", number_value_type(k.number))};
    return p;
}

NodePins pins_logic(const NodeKind& k, const GameData&) {
    NodePins p;
    p.inputs = {typed("a", "A", ValueKind::Bool)};
    // Not takes a single operand; every other operator has a second input.
    if (k.logic != LogicOp::Not) p.inputs.push_back(typed("b", "B", ValueKind::Bool));
    p.outputs = {typed("result", "Result", ValueKind::Bool)};
    return p;
}

// Derives both pin types from the conversion. IntToText starts from Int and keeps the initial Text
// result; FloatToInt starts from Float and ends in Int. A conversion none of the tests names is
// treated as Float to Text.
NodePins pins_convert(const NodeKind& k, const GameData&) {
    NodePins p;
    const bool from_int =
        k.conversion == Conversion::IntToFloat || k.conversion == Conversion::IntToText;
    ValueKind to = ValueKind::Text;
    if (k.conversion == Conversion::IntToFloat) to = ValueKind::Float;
    if (k.conversion == Conversion::FloatToInt) to = ValueKind::Int;
    p.inputs = {typed("value", "Value", from_int ? ValueKind::Int : ValueKind::Float)};
    p.outputs = {typed("result", "Result", to)};
    return p;
}

NodePins pins_make_vector3(const NodeKind&, const GameData&) {
    NodePins p;
    p.inputs = {typed("x", "X", ValueKind::Float), typed("y", "Y", ValueKind::Float),
                typed("z", "Z", ValueKind::Float)};
    p.outputs = {typed("vector", "Vector", ValueKind::Vector3)};
    return p;
}

// The counterpart of pins_make_vector3, with the same ids on the opposite sides.
NodePins pins_break_vector3(const NodeKind&, const GameData&) {
    NodePins p;
    p.inputs = {typed("vector", "Vector", ValueKind::Vector3)};
    p.outputs = {typed("x", "X", ValueKind::Float), typed("y", "Y", ValueKind::Float),
                 typed("z", "Z", ValueKind::Float)};
    return p;
}

// The type is the one stored in the kind when the node was made; the script isn't consulted here,
// so a later change of the field's type doesn't show in the pin.
NodePins pins_get_script_field(const NodeKind& k, const GameData&) {
    NodePins p;
    p.inputs = {target_in()};
    p.outputs = {PinInfo::value("value", "Value", k.value_type)};
    return p;
}

NodePins pins_set_script_field(const NodeKind& k, const GameData&) {
    return action({PinInfo::value("value", "Value", k.value_type)});
}

// The clip is plain Text holding a path, and the label states the fallback that act_play_sound
// carries out for a blank one.
NodePins pins_play_sound(const NodeKind&, const GameData&) {
    return action({typed("clip", "Sound (empty = its Audio Source)", ValueKind::Text),
                   float_pin("volume", "Volume", 1.0)});
}

NodePins pins_stop_sound(const NodeKind&, const GameData&) {
    return action({});
}

NodePins pins_emit_event(const NodeKind& k, const GameData&) {
    NodePins p;
    p.inputs = {exec_in()};
    if (k.payload) p.inputs.push_back(PinInfo::value("payload", "Payload", *k.payload));
    p.outputs = {then_out()};
    return p;
}

// Each declared argument type becomes an input, numbered from 0, so two types give arg0 and arg1.
// After "then" come a second execution output for failure and two texts for result and error.
NodePins pins_run_script(const NodeKind& k, const GameData&) {
    NodePins p;
    std::vector<PinInfo> extra;
    for (std::size_t i = 0; i < k.args.size(); ++i)
        extra.push_back(
            PinInfo::value(fmt::format("arg{}", i), fmt::format("Arg {}", i), k.args[i]));
    p = action(std::move(extra));
    p.outputs.push_back(PinInfo::exec("failed", "Failed"));
    p.outputs.push_back(typed("result", "Result", ValueKind::Text));
    p.outputs.push_back(typed("error", "Error", ValueKind::Text));
    return p;
}

// The table row of the tag supplies the function. For the variable kinds the result still has the
// provisional Float type; use Graph::node_pins for a node inside a graph.
NodePins NodeKind::pins(const GameData& data) const {
    return kind_row(tag).pins(*this, data);
}

// Completes the pins with what only the graph knows, the types of its variables. Kinds other than
// the two variable ones come back unchanged.
NodePins Graph::node_pins(const NodeKind& kind, const GameData& data) const {
    NodePins p = kind.pins(data);
    if (kind.tag != Tag::GetVariable && kind.tag != Tag::SetVariable) return p;
    // Stays Float when no variable has the name. If several share it, the first in the list
    // decides.
    ValueType resolved(ValueKind::Float);
    for (const auto& v : variables) {
        if (v.name == kind.text) {
            resolved = v.default_value.type();
            break;
        }
    }
    // Both lists are searched because the pin is an output when getting and an input when setting.
    // Execution pins are passed over by their id.
    for (auto* list : {&p.inputs, &p.outputs}) {
        for (auto& pin : *list) {
            if (pin.id != "value") continue;
            pin.value_type = resolved;
            // The default must change with the type, or the pin could hold a value of another
            // type. It also fills the default that the kind's own pins leave empty.
            pin.default_value = resolved.default_value();
        }
    }
    return p;
}

// ---- Titles ------------------------------------------------------------------

std::string title_on_custom_event(const NodeKind& k, const GameData&) {
    return "On Event: " + k.text;
}

// Looked up by id but shown by name, so the title follows a rename. A dataset that is gone still
// gives the node a readable title.
std::string title_dataset_row(const NodeKind& k, const GameData& data) {
    const auto* d = data.find_dataset(k.text);
    return d ? d->name : "Missing dataset";
}

std::string title_constant(const NodeKind& k, const GameData& data) {
    const auto* c = data.find_constant(k.text);
    return c ? c->name : "Missing constant";
}

std::string title_get_named(const NodeKind& k, const GameData&) {
    return "Get " + k.text;
}

std::string title_set_named(const NodeKind& k, const GameData&) {
    return "Set " + k.text;
}

std::string title_compare(const NodeKind& k, const GameData&) {
    return fmt::format("Compare {}", symbol(k.compare));
}

std::string title_math(const NodeKind& k, const GameData&) {
    return fmt::format("Math {}", symbol(k.math));
}

std::string title_logic(const NodeKind& k, const GameData&) {
    return std::string(symbol(k.logic));
}

std::string title_convert(const NodeKind& k, const GameData&) {
    return std::string(symbol(k.conversion));
}

std::string title_emit_event(const NodeKind& k, const GameData&) {
    return "Emit Event: " + k.text;
}

std::string title_run_script(const NodeKind& k, const GameData&) {
    return "Run Script: " + k.text;
}

// A title function in the table row wins over the fixed title, which serves the kinds whose title
// doesn't depend on their settings.
std::string NodeKind::title(const GameData& data) const {
    const KindRow& row = kind_row(tag);
    return row.title_of ? row.title_of(*this, data) : std::string(row.title);
}

// ---- Templates ---------------------------------------------------------------

void NodeKind::append_constant_kinds(std::vector<NodeKind>& kinds,
                                     std::span<const zuv_gamedata::Constant> constants) {
    // Appends to what the list already holds, one kind per constant, each referring to its
    // constant by id.
    for (const auto& c : constants) kinds.push_back(NodeKind::constant(c.id));
}

// Collects the kinds on offer by walking the tags from 0 up to count, so the tags must run without
// gaps. A row with no palette function adds nothing, and the order of the tags is the order of the
// result.
std::vector<NodeKind> NodeKind::templates(const GameData& data,
                                          std::span<const Variable> variables) {
    std::vector<NodeKind> out;
    for (std::size_t i = 0; i < count; ++i) {
        if (const KindRow::Palette palette = kind_row(static_cast<Tag>(i)).palette)
            palette(out, data, variables);
    }
    return out;
}

// The same name as in offer_emit_event, so a freshly placed emitter and listener already match.
void offer_custom_event(std::vector<NodeKind>& out, const GameData&, std::span<const Variable>) {
    out.push_back(NodeKind::custom_event("MyEvent"));
}

void offer_dataset_rows(std::vector<NodeKind>& out, const GameData& data,
                        std::span<const Variable>) {
    for (const auto& d : data.datasets) {
        std::optional<std::string> row;
        // Preselects the first row. A dataset without rows is still offered, with no row chosen,
        // and front() is not called on an empty list.
        if (!d.rows.empty()) row = d.rows.front().id;
        out.push_back(NodeKind::dataset_row(d.id, std::move(row)));
    }
}

void offer_constants(std::vector<NodeKind>& out, const GameData& data, std::span<const Variable>) {
    NodeKind::append_constant_kinds(out, data.constants);
}

// Two entries per variable, getting before setting: three variables give six entries.
void offer_variables(std::vector<NodeKind>& out, const GameData&,
                     std::span<const Variable> variables) {
    for (const auto& v : variables) {
        out.push_back(NodeKind::get_variable(v.name));
        out.push_back(NodeKind::set_variable(v.name));
    }
}

// One entry stands for all comparisons; the other operators and number types get no entry of their
// own.
void offer_compare(std::vector<NodeKind>& out, const GameData&, std::span<const Variable>) {
    out.push_back(NodeKind::compare_of(CompareOp::Greater, NumberType::Float));
}

// Two is also the smallest number of outputs pins_sequence produces.
void offer_sequence(std::vector<NodeKind>& out, const GameData&, std::span<const Variable>) {
    out.push_back(NodeKind::sequence(2));
}

void offer_math(std::vector<NodeKind>& out, const GameData&, std::span<const Variable>) {
    out.push_back(NodeKind::math_of(MathOp::Add, NumberType::Float));
}

// And and Not cover both pin layouts, with two operands and with one.
void offer_logic(std::vector<NodeKind>& out, const GameData&, std::span<const Variable>) {
    out.push_back(NodeKind::logic_of(LogicOp::And));
    out.push_back(NodeKind::logic_of(LogicOp::Not));
}

// Only the two conversions between numbers are offered; those to Text are not in this list.
void offer_convert(std::vector<NodeKind>& out, const GameData&, std::span<const Variable>) {
    out.push_back(NodeKind::convert(Conversion::IntToFloat));
    out.push_back(NodeKind::convert(Conversion::FloatToInt));
}

void offer_emit_event(std::vector<NodeKind>& out, const GameData&, std::span<const Variable>) {
    out.push_back(NodeKind::emit_event("MyEvent"));
}

// Starts with no arguments and hence without any arg pins.
void offer_run_script(std::vector<NodeKind>& out, const GameData&, std::span<const Variable>) {
    out.push_back(NodeKind::run_script("MyFunction", {}));
}

// Makes nodes for the fields of a script: one to read each field of a known type, and one to write
// it if it is editable. An editable FLOAT gives two entries, a read-only INTEGER one.
std::vector<NodeKind> NodeKind::script_field_templates(
    std::span<const zuv_script::ScriptFieldInfo> fields) {
    std::vector<NodeKind> out;
    for (const auto& f : fields) {
        // Stays empty for a type name outside the five below, and such a field is skipped
        // entirely. The names are compared exactly, capitals included.
        std::optional<ValueKind> kind;
        if (f.type_text == "BOOL") kind = ValueKind::Bool;
        if (f.type_text == "FLOAT") kind = ValueKind::Float;
        if (f.type_text == "STRING") kind = ValueKind::Text;
        if (f.type_text == "VECTOR") kind = ValueKind::Vector3;
        if (f.type_text == "INTEGER") kind = ValueKind::Int;
        if (!kind) continue;
        out.push_back(NodeKind::get_script_field(f.name, *kind));
        // Field kind 2 is EDIT: only those can be written.
        if (f.kind == 2) out.push_back(NodeKind::set_script_field(f.name, *kind));
    }
    return out;
}

}  // namespace zuv_diagram
