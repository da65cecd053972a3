// Pull evaluation: resolving value inputs through wires, typed-in values
// and defaults, the thirteen value nodes and their operator rules, targets
// and variables.

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "zuv_collider/physics.hpp"
#include "zuv_diagram/kind_functions.hpp"
#include "zuv_diagram/kinds.hpp"
#include "zuv_diagram/objects.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_diagram::exec {

namespace {

using Tag = NodeKind::Tag;
using zuv_base::Vec3;
using Fail = std::unexpected<std::string>;

// Lenient read shared by Float arithmetic, non-vector comparisons, conversions to text and Make
// Vector3: an Int widens to double, and a value that is neither number reads as 0.0 instead of
// failing.
double as_number(const Value& v) {
    if (auto* i = v.get_if<std::int64_t>()) return static_cast<double>(*i);
    if (auto* f = v.get_if<double>()) return *f;
    return 0.0;
}

// A value of another type reads as the zero vector, so the callers need no error path for it.
Vec3 as_vec3(const Value& v) {
    if (auto* p = v.get_if<Vec3>()) return *p;
    return {};
}

// Only a Bool holding true counts. A number such as 1 is false here, because get_if finds no bool
// in it.
bool is_true(const Value& v) {
    auto* b = v.get_if<bool>();
    return b && *b;
}

// Rounds (halves away from zero) or truncates to i64, clamping to the range
// and taking NaN as 0.
std::int64_t clamp_to_int(double d) {
    // NaN fails both range tests below, so without this line it would reach the cast, which is
    // undefined for it.
    if (std::isnan(d)) return 0;
    // The literal has no exact double and rounds up to 2^63, one past the largest i64. The >=
    // therefore catches 2^63 itself, which the final cast could not represent.
    if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    // The cast drops any fraction, so the rounding mode is the caller's choice: convert applies
    // std::round or std::trunc before calling.
    return static_cast<std::int64_t>(d);
}

// Two decimals, so 2.5 gives "2.50". NaN and the infinities are answered first, which fixes their
// spelling instead of leaving it to the formatter.
std::string fixed_two(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    return fmt::format("{:.2f}", d);
}

// For vectors only equality carries meaning. Components match within 1e-5 each, LessOrEqual and
// GreaterOrEqual answer the same as Equal, and Less and Greater are false for every pair. With (1,
// 2, 3) and (1, 2, 3.5) the z difference of 0.5 makes Equal false and NotEqual true. Int and Float
// operands are both compared exactly, as doubles.
NodeResult<Value> compare(CompareOp op, NumberType number, const Value& a, const Value& b) {
    if (number == NumberType::Vector3) {
        const Vec3 x = as_vec3(a), y = as_vec3(b);
        const float eps = 1e-5f;
        const bool equal = std::fabs(x.x - y.x) <= eps && std::fabs(x.y - y.y) <= eps &&
                           std::fabs(x.z - y.z) <= eps;
        switch (op) {
            case CompareOp::Equal:
            case CompareOp::LessOrEqual:
            case CompareOp::GreaterOrEqual:
                return Value::boolean(equal);
            case CompareOp::NotEqual:
                return Value::boolean(!equal);
            default:
                return Value::boolean(false);
        }
    }
    const double x = as_number(a), y = as_number(b);
    switch (op) {
        case CompareOp::Equal:
            return Value::boolean(x == y);
        case CompareOp::NotEqual:
            // With a NaN operand this is true, while the other five operators give false.
            return Value::boolean(!(x == y));
        case CompareOp::Less:
            return Value::boolean(x < y);
        case CompareOp::LessOrEqual:
            return Value::boolean(x <= y);
        case CompareOp::Greater:
            return Value::boolean(x > y);
        case CompareOp::GreaterOrEqual:
            return Value::boolean(x >= y);
    }
    return Value::boolean(false);
}

// Applies one operator in the node's operand type. Division is the only operator that can fail;
// the failure travels as an error result, so a node pulling this one can pass it on.
NodeResult<Value> math(MathOp op, NumberType number, const Value& a, const Value& b) {
    switch (number) {
        case NumberType::Int: {
            const auto* pa = a.get_if<std::int64_t>();
            const auto* pb = b.get_if<std::int64_t>();
            // The work is done on unsigned values because signed overflow is undefined. Results
            // wrap instead: the largest i64 plus 1 becomes the smallest. An operand that isn't an
            // Int counts as 0.
            const std::uint64_t x = static_cast<std::uint64_t>(pa ? *pa : 0);
            const std::uint64_t y = static_cast<std::uint64_t>(pb ? *pb : 0);
            switch (op) {
                case MathOp::Add:
                    return Value::integer(static_cast<std::int64_t>(x + y));
                case MathOp::Subtract:
                    return Value::integer(static_cast<std::int64_t>(x - y));
                case MathOp::Multiply:
                    return Value::integer(static_cast<std::int64_t>(x * y));
                case MathOp::Divide: {
                    const auto sx = static_cast<std::int64_t>(x);
                    const auto sy = static_cast<std::int64_t>(y);
                    // Besides zero, the smallest i64 divided by -1 is refused, since its quotient,
                    // 2^63, doesn't fit in an i64. Both cases share one message.
                    if (sy == 0 || (sx == std::numeric_limits<std::int64_t>::min() && sy == -1))
                        return Fail("divided by zero");
                    // Integer division truncates toward zero: -7 / 2 is -3.
                    return Value::integer(sx / sy);
                }
            }
            break;
        }
        case NumberType::Float: {
            const double x = as_number(a), y = as_number(b);
            switch (op) {
                case MathOp::Add:
                    return Value::floating(x + y);
                case MathOp::Subtract:
                    return Value::floating(x - y);
                case MathOp::Multiply:
                    return Value::floating(x * y);
                case MathOp::Divide:
                    // This also matches -0.0. Without the test the division would yield an
                    // infinity or NaN that flows on through the graph.
                    if (y == 0.0) return Fail("divided by zero");
                    return Value::floating(x / y);
            }
            break;
        }
        case NumberType::Vector3: {
            const Vec3 x = as_vec3(a), y = as_vec3(b);
            switch (op) {
                case MathOp::Add:
                    return Value::vector3(x + y);
                case MathOp::Subtract:
                    return Value::vector3(x - y);
                case MathOp::Multiply:
                    // Multiplication and division work component by component: (1, 2, 3) times (4,
                    // 5, 6) is (4, 10, 18), neither a dot nor a cross product.
                    return Value::vector3({x.x * y.x, x.y * y.y, x.z * y.z});
                case MathOp::Divide:
                    // One zero component fails the whole division, so (6, 8, 9) / (2, 4, 0) gives
                    // an error and no partial vector.
                    if (y.x == 0.0f || y.y == 0.0f || y.z == 0.0f) return Fail("divided by zero");
                    return Value::vector3({x.x / y.x, x.y / y.y, x.z / y.z});
            }
            break;
        }
    }
    // Reached only when the operand type or operator holds none of the listed enumerators.
    return Fail("divided by zero");
}

// Never fails: each conversion also accepts the other number type, and a value that is no number
// converts as 0.
Value convert(Conversion c, const Value& v) {
    switch (c) {
        case Conversion::IntToFloat:
            if (auto* i = v.get_if<std::int64_t>()) return Value::floating(static_cast<double>(*i));
            if (auto* f = v.get_if<double>()) return Value::floating(*f);
            return Value::floating(0.0);
        case Conversion::FloatToInt:
            // Halves round away from zero before the clamp: 2.5 becomes 3 and -2.5 becomes -3.
            if (auto* f = v.get_if<double>()) return Value::integer(clamp_to_int(std::round(*f)));
            if (auto* i = v.get_if<std::int64_t>())
                return Value::integer(clamp_to_int(static_cast<double>(*i)));
            return Value::integer(0);
        case Conversion::FloatToText:
            return Value::text(fixed_two(as_number(v)));
        case Conversion::IntToText:
            // A Float arriving here is truncated, not rounded: 2.7 gives "2", where FloatToInt
            // would give 3.
            return Value::text(fmt::format("{}", clamp_to_int(std::trunc(as_number(v)))));
    }
    return Value::integer(0);
}

// Turns a script field's value into a graph value by visiting its variant, with one overload per
// convertible type. An alternative that no overload accepts stops the build, so a new field type
// has to be handled here. Vector components narrow from their stored type to float.
std::optional<Value> from_field(const zuv_gamesys::FieldValue& f) {
    struct ToValue {
        Value operator()(bool b) const { return Value::boolean(b); }
        Value operator()(std::int64_t i) const { return Value::integer(i); }
        Value operator()(double d) const { return Value::floating(d); }
        Value operator()(const zuv_gamesys::FieldValue::Vector& v) const {
            return Value::vector3(
                {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
        }
        Value operator()(const std::string& s) const { return Value::text(s); }
    };
    return std::visit(ToValue{}, f.value);
}

}  // namespace

// ---- The value nodes' evaluations (kinds.cpp names them) ---------------------

NodeResult<Value> evaluate_get_self(NodeCall& c, std::string_view) {
    return Value::entity(c.self().entity);
}

// World space asks world_position, while Local reads the object's own translation. In Local, an
// object without a Transform answers the zero vector, not an error.
NodeResult<Value> evaluate_get_position(NodeCall& c, std::string_view) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    if (c.kind.space == Space::World) return Value::vector3(world_position(c.world, *target));
    if (auto t = c.world.get<zuv_scene::Transform>(*target)) return Value::vector3(t->translation);
    return Value::vector3({});
}

// The three failures are tested in order, so the message tells a bad target, a project without
// physics and an object without a body apart.
NodeResult<Value> evaluate_get_velocity(NodeCall& c, std::string_view) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto physics = c.world.get_resource<zuv_collider::Physics>();
    if (!physics) return Fail("physics is off in this project");
    auto velocity = physics->linear_velocity(*target);
    if (!velocity)
        return Fail(fmt::format("\"{}\" has no Rigid Body", object_name(c.world, *target)));
    return Value::vector3(*velocity);
}

// The requested output names the field to read, so one node can serve several columns. The dataset
// is checked before the Row input is pulled, so a deleted dataset is reported without evaluating
// what feeds that input.
NodeResult<Value> evaluate_dataset_row(NodeCall& c, std::string_view output) {
    const auto* dataset = c.ctx.data.find_dataset(c.kind.text);
    if (!dataset) return Fail("its dataset was deleted");
    std::string row;
    // A wire takes precedence over the row picked in the node, even when it delivers no row: that
    // case is an error and does not fall back to the pick.
    if (c.form.wire_into(c.id, "row")) {
        auto v = c.input(kind_input::row);
        if (!v) return v;
        const auto* ref = v->get_if<zuv_gamedata::RowRef>();
        if (!ref || !ref->row) return Fail("its Row input has no row");
        // Copied, because the pulled value that owns the text ends with this block.
        row = *ref->row;
    } else if (c.kind.row) {
        row = *c.kind.row;
    } else {
        return Fail("pick a row");
    }
    const auto* field = dataset->find_field(output);
    if (!field) return Fail("that field was deleted");
    // The output was matched to a field first, and the cell is then read by that field's id. An
    // empty cell result is reported as a missing row.
    auto cell = dataset->row_value(row, field->id);
    if (!cell) return Fail(fmt::format("row not found in {}", dataset->name));
    return std::move(*cell);
}

// The node keeps only the constant's key. Its value is looked up on each evaluation, so a deleted
// constant shows up as an error here.
NodeResult<Value> evaluate_constant(NodeCall& c, std::string_view) {
    const auto* constant = c.ctx.data.find_constant(c.kind.text);
    if (!constant) return Fail("its constant was deleted");
    return constant->value;
}

// Variables are looked up per instance, so two instances running the same graph can answer
// differently.
NodeResult<Value> evaluate_get_variable(NodeCall& c, std::string_view) {
    auto v = c.rt.get_variable(c.instance, c.kind.text);
    if (!v) return Fail(fmt::format("no variable \"{}\"", c.kind.text));
    return std::move(*v);
}

// Input a is pulled first, and its error returns before b is evaluated. Math keeps the same order.
NodeResult<Value> evaluate_compare(NodeCall& c, std::string_view) {
    auto a = c.input(kind_input::a);
    if (!a) return a;
    auto b = c.input(kind_input::b);
    if (!b) return b;
    return compare(c.kind.compare, c.kind.number, *a, *b);
}

NodeResult<Value> evaluate_math(NodeCall& c, std::string_view) {
    auto a = c.input(kind_input::a);
    if (!a) return a;
    auto b = c.input(kind_input::b);
    if (!b) return b;
    return math(c.kind.math, c.kind.number, *a, *b);
}

// Short-circuits: b is pulled only when a has not settled the answer. For And with a false, the
// result is false even if b is wired to a division by zero, because that division never runs.
NodeResult<Value> evaluate_logic(NodeCall& c, std::string_view) {
    auto a = c.input(kind_input::a);
    if (!a) return a;
    const bool x = is_true(*a);
    if (c.kind.logic == LogicOp::Not) return Value::boolean(!x);
    if (c.kind.logic == LogicOp::And && !x) return Value::boolean(false);
    if (c.kind.logic == LogicOp::Or && x) return Value::boolean(true);
    auto b = c.input(kind_input::b);
    if (!b) return b;
    // Only And with a true or Or with a false gets this far, and in both the answer is simply b.
    return Value::boolean(is_true(*b));
}

NodeResult<Value> evaluate_convert(NodeCall& c, std::string_view) {
    auto v = c.input(kind_input::convert_value);
    if (!v) return v;
    return convert(c.kind.conversion, *v);
}

// Pulls x, y and z in that order and stops at the first error. Each part may be an Int or a Float
// and is narrowed to float.
NodeResult<Value> evaluate_make_vector3(NodeCall& c, std::string_view) {
    float xyz[3];
    const InputPin pins[3] = {kind_input::x, kind_input::y, kind_input::z};
    for (int i = 0; i < 3; ++i) {
        auto v = c.input(pins[i]);
        if (!v) return v;
        xyz[i] = static_cast<float>(as_number(*v));
    }
    return Value::vector3({xyz[0], xyz[1], xyz[2]});
}

NodeResult<Value> evaluate_break_vector3(NodeCall& c, std::string_view output) {
    auto v = c.input(kind_input::vector);
    if (!v) return v;
    const Vec3 p = as_vec3(*v);
    // Any output name other than "x" or "y" yields z.
    const float part = output == "x" ? p.x : output == "y" ? p.y : p.z;
    return Value::floating(static_cast<double>(part));
}

// Reads the field live from the target's scripts and checks it against the type stored in the
// node, since the script may have changed after the node was made.
NodeResult<Value> evaluate_get_script_field(NodeCall& c, std::string_view) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto scripts = c.world.get_resource<zuv_script::ScriptRuntime>();
    if (!scripts) return Fail("scripts are off");
    const auto field = find_script_field(scripts->entity_fields(*target), c.kind.text);
    if (!field) {
        return Fail(fmt::format("\"{}\" has no running script with a PUBLIC or EDIT field `{}`",
                                object_name(c.world, *target), c.kind.text));
    }
    // from_field yields a value for every alternative it compiles with, so the result is empty
    // only when the field itself carries no value.
    const std::optional<Value> value = field->value ? from_field(*field->value) : std::nullopt;
    if (!value) return Fail(fmt::format("`{}` isn't a value graphs can read", c.kind.text));
    // The value must still have the node's declared type. A field that was Int and is now Float
    // fails here, so a value of an undeclared type never leaves the node.
    if (!value->has_type(c.kind.value_type)) {
        return Fail(fmt::format("`{}` is now {}, not {}", c.kind.text, field->type_text,
                                c.kind.value_type.display_name()));
    }
    return std::move(*value);
}

NodeResult<Value> DiagramRuntime::evaluate_input(FrameContext& ctx, std::size_t instance,
                                                 std::uint32_t node_id, std::string_view pin,
                                                 std::uint32_t depth) {
    // The form, and with it the graph, is held for the call, whatever the
    // nodes do to the instance.
    const std::shared_ptr<const RunForm> form = form_of(instance);
    return pull(ctx, instance, *form, node_id, pin, depth);
}

// Finds the input by its text. The node lookup happens only after a miss, to tell a missing node
// from an unknown pin in the message.
NodeResult<Value> DiagramRuntime::pull(FrameContext& ctx, std::size_t instance, const RunForm& form,
                                       std::uint32_t node_id, std::string_view pin,
                                       std::uint32_t depth) {
    // The form knows every input of the node's kind; any other pin is none.
    const RunForm::Input* slotted = form.input_of(node_id, pin);
    if (!slotted && !form.find_node(node_id)) return Fail("missing node");
    if (!slotted) return Fail(fmt::format("no input {}", pin));
    return pull_input(ctx, instance, form, *slotted, pin, depth);
}

// Finds the input by its place in the kind's list, sparing the text comparison, and falls back to
// the overload above when the form has no such place.
NodeResult<Value> DiagramRuntime::pull(FrameContext& ctx, std::size_t instance, const RunForm& form,
                                       std::uint32_t node_id, InputPin pin, std::uint32_t depth) {
    const RunForm::Input* slotted = form.input_at(node_id, pin.index);
    // A form that could not keep the kind's places answers by text.
    if (!slotted) return pull(ctx, instance, form, node_id, pin.id, depth);
#ifndef NDEBUG
    // Debug builds confirm that the place really holds the named input; a pin index out of step
    // with the kind's list would otherwise read a neighbouring input unnoticed.
    if (slotted->pin != pin.id) {
        zuv_base::fatal("node {}: place {} holds input {}, not {}", node_id, pin.index,
                        slotted->pin, pin.id);
    }
#endif
    return pull_input(ctx, instance, form, *slotted, pin.id, depth);
}

void DiagramRuntime::pulled_as(const RunForm::Input& in, std::string_view pin) {
    zuv_base::fatal("input {} pulled as {}", in.pin, pin);
}

// Worded like the answer of the pull by text, so an unknown pin reads the same by either route.
NodeResult<Value> DiagramRuntime::no_input(std::string_view pin) {
    return Fail(fmt::format("no input {}", pin));
}

NodeResult<Value> DiagramRuntime::wire_to_nowhere() {
    return Fail("a wire points to a missing node");
}

// The helpers below each return one named result, so it is built in place
// of the caller's and never moved on the way.

NodeResult<Value> DiagramRuntime::pull_fixed(std::size_t instance, const RunForm::Input& in) {
    NodeResult<Value> value(std::in_place, in.fixed);
    DiagramInstance& inst = at(instance);
    inst.last_values.set(inst.form, in.slot, *value);
    return value;
}

// A wire from a value node evaluates that node now; a wire from any other node reads what that
// node last produced.
NodeResult<Value> DiagramRuntime::pull_wired(FrameContext& ctx, std::size_t instance,
                                             const RunForm& form, const RunForm::Input& in,
                                             std::uint32_t depth) {
    NodeResult<Value> value =
        in.source_is_value ? pull_source(ctx, instance, form, in, depth) : produced(instance, in);
    if (value) {
        // The instance is looked up only after the pull, so no reference to it is held while other
        // nodes evaluate. The value is recorded for both ends of the wire; a failed pull records
        // nothing.
        DiagramInstance& inst = at(instance);
        inst.last_values.set(inst.form, in.source_slot, *value);
        inst.last_values.set(inst.form, in.slot, *value);
    }
    return value;
}

// Evaluates the node at the wire's other end, afresh on each call. The input must have a source
// form, which is dereferenced unchecked.
NodeResult<Value> DiagramRuntime::pull_source(FrameContext& ctx, std::size_t instance,
                                              const RunForm& form, const RunForm::Input& in,
                                              std::uint32_t depth) {
    const std::uint32_t deeper = depth + 1;
    // Each value node crossed adds one to the depth, so two nodes feeding each other end in this
    // error instead of exhausting the stack. The limit itself is still allowed: only a depth above
    // it fails.
    if (deeper > max_value_depth) return Fail("value nodes feed into each other in a loop");
    const RunForm::NodeForm& node = *in.source_form;
    if (!node.evaluate)
        return Fail(fmt::format("{} isn't a value node", node.node->kind.title(ctx.data)));
    // The call carries the raised depth, not the caller's, so that inputs pulled on its behalf can
    // go on counting from there.
    NodeCall call{*this,  ctx,       instance,        form,          *node.node,
                  deeper, ctx.world, node.node->kind, node.node->id, node};
    return node.evaluate(call, in.source_pin);
}

NodeResult<Value> DiagramRuntime::produced(std::size_t instance, const RunForm::Input& in) {
    const DiagramInstance& inst = at(instance);
    const auto it = inst.outputs.find(in.wire->from);
    // An output with no stored entry, for instance from a node that hasn't run yet, gives the
    // default of the receiving input's type instead of an error. That input must therefore have a
    // value type.
    if (it != inst.outputs.end()) return it->second;
    return in.info->value_type->default_value();
}

// Holds the form by shared pointer for the whole call, as evaluate_input does, because the
// overloads below take it by plain reference.
NodeResult<Entity> DiagramRuntime::resolve_target(FrameContext& ctx, std::size_t instance,
                                                  std::uint32_t node_id, std::uint32_t depth) {
    const std::shared_ptr<const RunForm> form = form_of(instance);
    return target_of(ctx, instance, *form, node_id, depth);
}

NodeResult<Entity> DiagramRuntime::target_of(FrameContext& ctx, std::size_t instance,
                                             const RunForm& form, std::uint32_t node_id,
                                             std::uint32_t depth) {
    const RunForm::NodeForm* node = form.node_form(node_id);
    if (!node) return Fail("missing node");
    return target_of(ctx, instance, form, *node, depth);
}

// Picks the target in a fixed order: a node known to target itself, then a wired Target input,
// then the node's own choice of self or a picked object. Whichever applies, the entity must be
// alive before it is returned.
NodeResult<Entity> DiagramRuntime::target_of(FrameContext& ctx, std::size_t instance,
                                             const RunForm& form,
                                             const RunForm::NodeForm& node_form,
                                             std::uint32_t depth) {
    if (node_form.targets_self) {
        const Entity self = at(instance).entity;
        if (!ctx.world.is_alive(self)) return Fail("its target object no longer exists");
        return self;
    }
    const Node* node = node_form.node;
    std::optional<Entity> target;
    const RunForm::Input* wired = node_form.target_input();
    // The input can exist without a wire, and then the node's own setting decides.
    if (wired && wired->wire) {
        auto v = pull_input(ctx, instance, form, *wired, "target", depth);
        if (!v) return Fail(std::move(v.error()));
        const auto* e = v->get_if<std::optional<Entity>>();
        // Two cases fail alike: a value that isn't an entity, and an entity value that is empty.
        if (!e || !*e) return Fail("its Target input has no object");
        target = **e;
    } else if (node->target.is_self()) {
        target = at(instance).entity;
    } else {
        // Searched on each call, so an object that has left the scene is noticed. The picked
        // reference must be set whenever the target isn't self, as it is dereferenced unchecked.
        target = find_object(ctx.world, *node->target.picked);
        if (!target) {
            return Fail(
                fmt::format("the picked object \"{}\" isn't in the scene", *node->target.picked));
        }
    }
    // A wire can deliver an entity that was destroyed after the value was made, so this check
    // covers that route as well as self and picked objects.
    if (!ctx.world.is_alive(*target)) return Fail("its target object no longer exists");
    return *target;
}

}  // namespace zuv_diagram::exec
