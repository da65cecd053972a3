// The node catalogue: pins, titles and templates of every node kind.

#include "zuv_diagram/catalogue.hpp"

#include <fmt/format.h>

#include "zuv_diagram/document.hpp"
#include "zuv_diagram/node_kind.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_diagram {

using Tag = NodeKind::Tag;

PinInfo PinInfo::exec(std::string id, std::string label) {
    return {std::move(id), std::move(label), std::nullopt, std::nullopt};
}

PinInfo PinInfo::value(std::string id, std::string label, ValueType type) {
    Value d = type.default_value();
    return {std::move(id), std::move(label), std::move(type), std::move(d)};
}

PinInfo PinInfo::with_default(std::string id, std::string label, Value value) {
    ValueType type = value.type();
    return {std::move(id), std::move(label), std::move(type), std::move(value)};
}

const PinInfo* NodePins::input(std::string_view id) const {
    for (const auto& p : inputs)
        if (p.id == id) return &p;
    return nullptr;
}

const PinInfo* NodePins::output(std::string_view id) const {
    for (const auto& p : outputs)
        if (p.id == id) return &p;
    return nullptr;
}

bool NodePins::is_value_node() const {
    for (const auto& p : inputs)
        if (p.is_exec()) return false;
    for (const auto& p : outputs)
        if (p.is_exec()) return false;
    return true;
}

namespace {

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
PinInfo then_out() {
    return PinInfo::exec("then", "");
}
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
    p.inputs.push_back(exec_in());
    p.inputs.push_back(target_in());
    for (auto& e : extra) p.inputs.push_back(std::move(e));
    p.outputs.push_back(then_out());
    return p;
}

}  // namespace

NodePins NodeKind::pins(const GameData& data) const {
    NodePins p;
    switch (tag) {
        case Tag::OnStart:
            p.outputs = {then_out()};
            break;
        case Tag::OnInteract:
            p.outputs = {then_out(), typed("interactor", "Interactor", ValueKind::Entity)};
            break;
        case Tag::OnTriggerEnter:
        case Tag::OnTriggerExit:
            p.outputs = {then_out(), typed("other", "Other Entity", ValueKind::Entity)};
            break;
        case Tag::OnTimer:
            p.inputs = {float_pin("interval", "Interval (s)", 1.0),
                        PinInfo::with_default("repeat", "Repeat", Value::boolean(true))};
            p.outputs = {then_out()};
            break;
        case Tag::OnCustomEvent:
            p.outputs = {then_out(), typed("sender", "Sender", ValueKind::Entity)};
            if (payload) p.outputs.push_back(PinInfo::value("payload", "Payload", *payload));
            break;
        case Tag::GetSelf:
            p.outputs = {typed("object", "Self", ValueKind::Entity)};
            break;
        case Tag::GetPosition:
            p.inputs = {target_in()};
            p.outputs = {vec3_pin("position", "Position")};
            break;
        case Tag::SetPosition:
            return action({vec3_pin("position", "Position")});
        case Tag::MoveOverTime:
            p = action({vec3_pin("destination", "Destination"),
                        float_pin("duration", "Duration (s)", 1.0)});
            p.outputs.push_back(PinInfo::exec("completed", "Completed"));
            break;
        case Tag::SetRotation:
            return action({vec3_pin("rotation", "Rotation (\u00b0)")});
        case Tag::SetScale:
            return action({vec3_pin("scale", "Scale", {1, 1, 1})});
        case Tag::SetTransform:
            return action({typed("transform", "Transform", ValueKind::Transform)});
        case Tag::SetVisible:
            return action({PinInfo::with_default("visible", "Visible", Value::boolean(true))});
        case Tag::SetTint:
            return action({typed("color", "Color", ValueKind::Color)});
        case Tag::SetGravityScale:
            return action({float_pin("value", "Gravity Scale", 1.0)});
        case Tag::SetSceneGravity:
            p.inputs = {exec_in(), vec3_pin("gravity", "Gravity", {0, -9.81f, 0})};
            p.outputs = {then_out()};
            break;
        case Tag::ApplyImpulse:
            return action({vec3_pin("impulse", "Impulse")});
        case Tag::SetVelocity:
            return action({vec3_pin("velocity", "Velocity")});
        case Tag::GetVelocity:
            p.inputs = {target_in()};
            p.outputs = {vec3_pin("velocity", "Velocity")};
            break;
        case Tag::DatasetRow:
            p.inputs = {PinInfo::value("row", "Row", ValueType::row(text))};
            if (const auto* dataset = data.find_dataset(text)) {
                for (const auto& field : dataset->fields)
                    p.outputs.push_back(PinInfo::value(field.id, field.name, field.value_type));
            }
            break;
        case Tag::Constant: {
            const auto* c = data.find_constant(text);
            p.outputs = {PinInfo::value("value", "Value",
                                        c ? c->value.type() : ValueType(ValueKind::Float))};
            break;
        }
        case Tag::GetVariable:
            p.outputs = {{"value", "Value", ValueType(ValueKind::Float), std::nullopt}};
            break;
        case Tag::SetVariable:
            p.inputs = {exec_in(), {"value", "Value", ValueType(ValueKind::Float), std::nullopt}};
            p.outputs = {then_out()};
            break;
        case Tag::Compare:
            p.inputs = {PinInfo::value("a", "A", number_value_type(number)),
                        PinInfo::value("b", "B", number_value_type(number))};
            p.outputs = {typed("result", "Result", ValueKind::Bool)};
            break;
        case Tag::Branch:
            p.inputs = {exec_in(), typed("condition", "Condition", ValueKind::Bool)};
            p.outputs = {PinInfo::exec("true", "True"), PinInfo::exec("false", "False")};
            break;
        case Tag::Sequence: {
            p.inputs = {exec_in()};
            const unsigned n = outputs < 2 ? 2u : outputs;
            for (unsigned i = 0; i < n; ++i)
                p.outputs.push_back(
                    PinInfo::exec(fmt::format("then{}", i), fmt::format("Then {}", i)));
            break;
        }
        case Tag::Delay:
            p.inputs = {exec_in(), float_pin("seconds", "Seconds", 1.0)};
            p.outputs = {then_out()};
            break;
        case Tag::Math:
            p.inputs = {PinInfo::value("a", "A", number_value_type(number)),
                        PinInfo::value("b", "B", number_value_type(number))};
            p.outputs = {PinInfo::value("result", "Result", number_value_type(number))};
            break;
        case Tag::Logic:
            p.inputs = {typed("a", "A", ValueKind::Bool)};
            if (logic != LogicOp::Not) p.inputs.push_back(typed("b", "B", ValueKind::Bool));
            p.outputs = {typed("result", "Result", ValueKind::Bool)};
            break;
        case Tag::Convert: {
            const bool from_int =
                conversion == Conversion::IntToFloat || conversion == Conversion::IntToText;
            ValueKind to = ValueKind::Text;
            if (conversion == Conversion::IntToFloat) to = ValueKind::Float;
            if (conversion == Conversion::FloatToInt) to = ValueKind::Int;
            p.inputs = {typed("value", "Value", from_int ? ValueKind::Int : ValueKind::Float)};
            p.outputs = {typed("result", "Result", to)};
            break;
        }
        case Tag::MakeVector3:
            p.inputs = {typed("x", "X", ValueKind::Float), typed("y", "Y", ValueKind::Float),
                        typed("z", "Z", ValueKind::Float)};
            p.outputs = {typed("vector", "Vector", ValueKind::Vector3)};
            break;
        case Tag::BreakVector3:
            p.inputs = {typed("vector", "Vector", ValueKind::Vector3)};
            p.outputs = {typed("x", "X", ValueKind::Float), typed("y", "Y", ValueKind::Float),
                         typed("z", "Z", ValueKind::Float)};
            break;
        case Tag::GetScriptField:
            p.inputs = {target_in()};
            p.outputs = {PinInfo::value("value", "Value", value_type)};
            break;
        case Tag::SetScriptField:
            return action({PinInfo::value("value", "Value", value_type)});
        case Tag::PlaySound:
            return action({typed("clip", "Sound (empty = its Audio Source)", ValueKind::Text),
                           float_pin("volume", "Volume", 1.0)});
        case Tag::StopSound:
            return action({});
        case Tag::EmitEvent:
            p.inputs = {exec_in()};
            if (payload) p.inputs.push_back(PinInfo::value("payload", "Payload", *payload));
            p.outputs = {then_out()};
            break;
        case Tag::RunScript: {
            std::vector<PinInfo> extra;
            for (std::size_t i = 0; i < args.size(); ++i)
                extra.push_back(
                    PinInfo::value(fmt::format("arg{}", i), fmt::format("Arg {}", i), args[i]));
            p = action(std::move(extra));
            p.outputs.push_back(PinInfo::exec("failed", "Failed"));
            p.outputs.push_back(typed("result", "Result", ValueKind::Text));
            p.outputs.push_back(typed("error", "Error", ValueKind::Text));
            break;
        }
    }
    return p;
}

NodePins Graph::node_pins(const NodeKind& kind, const GameData& data) const {
    NodePins p = kind.pins(data);
    if (kind.tag != Tag::GetVariable && kind.tag != Tag::SetVariable) return p;
    ValueType resolved(ValueKind::Float);
    for (const auto& v : variables) {
        if (v.name == kind.text) {
            resolved = v.default_value.type();
            break;
        }
    }
    for (auto* list : {&p.inputs, &p.outputs}) {
        for (auto& pin : *list) {
            if (pin.id != "value") continue;
            pin.value_type = resolved;
            pin.default_value = resolved.default_value();
        }
    }
    return p;
}

// ---- Titles ------------------------------------------------------------------

std::string NodeKind::title(const GameData& data) const {
    switch (tag) {
        case Tag::OnStart:
            return "On Start";
        case Tag::OnInteract:
            return "On Interact";
        case Tag::OnTriggerEnter:
            return "On Trigger Enter";
        case Tag::OnTriggerExit:
            return "On Trigger Exit";
        case Tag::OnTimer:
            return "On Timer";
        case Tag::OnCustomEvent:
            return "On Event: " + text;
        case Tag::GetSelf:
            return "Self";
        case Tag::GetPosition:
            return "Get Position";
        case Tag::SetPosition:
            return "Set Position";
        case Tag::MoveOverTime:
            return "Move Over Time";
        case Tag::SetRotation:
            return "Set Rotation";
        case Tag::SetScale:
            return "Set Scale";
        case Tag::SetTransform:
            return "Set Transform";
        case Tag::SetVisible:
            return "Set Visible";
        case Tag::SetTint:
            return "Set Tint";
        case Tag::SetGravityScale:
            return "Set Gravity Scale";
        case Tag::SetSceneGravity:
            return "Set Scene Gravity";
        case Tag::ApplyImpulse:
            return "Apply Impulse";
        case Tag::SetVelocity:
            return "Set Velocity";
        case Tag::GetVelocity:
            return "Get Velocity";
        case Tag::DatasetRow: {
            const auto* d = data.find_dataset(text);
            return d ? d->name : "Missing dataset";
        }
        case Tag::Constant: {
            const auto* c = data.find_constant(text);
            return c ? c->name : "Missing constant";
        }
        case Tag::GetVariable:
        case Tag::GetScriptField:
            return "Get " + text;
        case Tag::SetVariable:
        case Tag::SetScriptField:
            return "Set " + text;
        case Tag::Compare:
            return fmt::format("Compare {}", symbol(compare));
        case Tag::Branch:
            return "Branch";
        case Tag::Sequence:
            return "Sequence";
        case Tag::Delay:
            return "Delay";
        case Tag::Math:
            return fmt::format("Math {}", symbol(math));
        case Tag::Logic:
            return std::string(symbol(logic));
        case Tag::Convert:
            return std::string(symbol(conversion));
        case Tag::MakeVector3:
            return "Make Vector3";
        case Tag::BreakVector3:
            return "Break Vector3";
        case Tag::PlaySound:
            return "Play Sound";
        case Tag::StopSound:
            return "Stop Sound";
        case Tag::EmitEvent:
            return "Emit Event: " + text;
        case Tag::RunScript:
            return "Run Script: " + text;
    }
    return {};
}

// ---- Templates ---------------------------------------------------------------

void NodeKind::append_constant_kinds(std::vector<NodeKind>& kinds,
                                     std::span<const zuv_gamedata::Constant> constants) {
    for (const auto& c : constants) kinds.push_back(NodeKind::constant(c.id));
}

std::vector<NodeKind> NodeKind::templates(const GameData& data,
                                          std::span<const Variable> variables) {
    std::vector<NodeKind> out = {
        Tag::OnStart,
        Tag::OnInteract,
        Tag::OnTriggerEnter,
        Tag::OnTriggerExit,
        Tag::OnTimer,
        NodeKind::custom_event("MyEvent"),
        Tag::GetSelf,
        NodeKind::with_space(Tag::GetPosition, Space::World),
        NodeKind::with_space(Tag::SetPosition, Space::World),
        Tag::MoveOverTime,
        NodeKind::with_space(Tag::SetRotation, Space::World),
        Tag::SetScale,
        NodeKind::with_space(Tag::SetTransform, Space::World),
        Tag::SetVisible,
        Tag::SetTint,
        Tag::SetGravityScale,
        Tag::SetSceneGravity,
        Tag::ApplyImpulse,
        Tag::SetVelocity,
        Tag::GetVelocity,
    };
    for (const auto& d : data.datasets) {
        std::optional<std::string> row;
        if (!d.rows.empty()) row = d.rows.front().id;
        out.push_back(NodeKind::dataset_row(d.id, std::move(row)));
    }
    append_constant_kinds(out, data.constants);
    for (const auto& v : variables) {
        out.push_back(NodeKind::get_variable(v.name));
        out.push_back(NodeKind::set_variable(v.name));
    }
    const NodeKind rest[] = {
        NodeKind::compare_of(CompareOp::Greater, NumberType::Float),
        Tag::Branch,
        NodeKind::sequence(2),
        Tag::Delay,
        NodeKind::math_of(MathOp::Add, NumberType::Float),
        NodeKind::logic_of(LogicOp::And),
        NodeKind::logic_of(LogicOp::Not),
        NodeKind::convert(Conversion::IntToFloat),
        NodeKind::convert(Conversion::FloatToInt),
        Tag::MakeVector3,
        Tag::BreakVector3,
        Tag::PlaySound,
        Tag::StopSound,
        NodeKind::emit_event("MyEvent"),
        NodeKind::run_script("MyFunction", {}),
    };
    out.insert(out.end(), std::begin(rest), std::end(rest));
    return out;
}

std::vector<NodeKind> NodeKind::script_field_templates(
    std::span<const zuv_script::ScriptFieldInfo> fields) {
    std::vector<NodeKind> out;
    for (const auto& f : fields) {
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
