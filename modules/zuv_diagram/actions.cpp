// Action and flow nodes: what a node does when execution reaches it.

#include <cmath>
#include <span>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_diagram/kind_functions.hpp"
#include "zuv_diagram/kinds.hpp"
#include "zuv_diagram/objects.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_diagram/sound_queue.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_resource/text.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_diagram::exec {

namespace {

using Tag = NodeKind::Tag;
using zuv_base::Quat;
using zuv_base::Vec3;
using Fail = std::unexpected<std::string>;
using Pins = std::span<const std::string>;

// A value of another type gives a default Vec3 instead of an error, so a caller can't tell a
// mismatch from a real vector of that content. Actions that must refuse a wrong type test it
// themselves, as act_set_tint does.
Vec3 as_vec3(const Value& v) {
    if (auto* p = v.get_if<Vec3>()) return *p;
    return {};
}
// Ints are widened to double and lose exactness beyond 2^53. A value that is neither Int nor Float
// counts as 0, so a mistyped duration becomes a duration of 0, not an error.
double as_number(const Value& v) {
    if (auto* i = v.get_if<std::int64_t>()) return static_cast<double>(*i);
    if (auto* f = v.get_if<double>()) return *f;
    return 0.0;
}
// True only for a Bool that holds true: the number 1 or a non-empty text is false here.
bool is_true(const Value& v) {
    auto* b = v.get_if<bool>();
    return b && *b;
}

// Builds the error for a missing component, to be returned straight from an action. With a target
// named Door and "Transform" it reads: "Door" has no Transform.
Fail lacks(const World& world, Entity target, std::string_view what) {
    return Fail(fmt::format("\"{}\" has no {}", object_name(world, target), what));
}

// The quaternion must not have length zero, as the division would then give parts that are not
// finite. The one caller passes the product of two rotations, whose length is already close to 1.
Quat normalized(Quat q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// a × b, Hamilton product.
Quat multiply(Quat a, Quat b) {
    // Parts are in the order x, y, z, w. As rotations, b is applied first and a after it, so
    // swapping the arguments changes the result. With a = (0, 0, 0, 1) each sum shrinks to the
    // part of b.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace

// True only when a velocity was really reset. An object without a dynamic body and a world without
// physics both give false, with nothing changed. Only the linear velocity is cleared; spin is left
// alone.
bool stop_dynamic_body(World& world, Entity target) {
    if (!has_dynamic_body(world, target)) return false;
    auto physics = world.get_resource_mut<zuv_collider::Physics>();
    if (!physics) return false;
    physics->set_linear_velocity(target, {});
    return true;
}

// ---- The execution nodes' actions (kinds.cpp names them) ----------------------

// Made once: a node run allocates none.
const std::string then_pins[] = {"then"};
// These names must equal the output pin ids that pins_branch declares. They live in static storage
// because actions return a span over them, which has to stay valid after the action has ended.
const std::string true_pins[] = {"true"};
const std::string false_pins[] = {"false"};

// What most actions continue from.
const Pins then = then_pins;

// Both inputs are resolved before the first write, so a failing input leaves the object where it
// was. The other actions follow the same order: read, check, then change.
NodeResult<Pins> act_set_position(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto position = c.input_vector(kind_input::position);
    if (!position) return Fail(std::move(position.error()));
    const Vec3 p = *position;
    // Local writes the translation relative to the parent directly and so needs a Transform here.
    // Any other space leaves the conversion to set_world_position.
    if (c.kind.space == Space::Local) {
        auto t = c.world.get_mut<zuv_scene::Transform>(*target);
        if (!t) return lacks(c.world, *target, "Transform");
        t->translation = p;
    } else {
        set_world_position(c.world, *target, p);
    }
    // Reached in both spaces, once the new position is written. When the Transform is missing the
    // function has already returned, and the body keeps its motion.
    stop_body(c.world, *target);
    return then;
}

// Only starts the move: it queues a task holding start, end and duration, then lets the flow go on
// through "then" at once. The "completed" output of the node is not among the pins returned here.
NodeResult<Pins> act_move_over_time(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto destination = c.input(kind_input::destination);
    if (!destination) return Fail(std::move(destination.error()));
    auto duration = c.input(kind_input::duration);
    if (!duration) return Fail(std::move(duration.error()));
    // Decided once, at the start, and stored in the task together with the starting position.
    const bool physics = has_dynamic_body(c.world, *target);
    const Vec3 from = world_position(c.world, *target);
    const Vec3 to = as_vec3(*destination);
    // The body is moved by velocities toward the destination, which one that
    // is not finite would turn NaN. The velocities the move hands on stay
    // within the physics world's limit (run.cpp shortens any beyond it), so
    // a distance beyond that limit could never be covered: it is refused
    // here too.
    if (physics) {
        if (!zuv_collider::finite_for_physics(to))
            return Fail(
                fmt::format("needs a destination with each part {}", zuv_collider::kPhysicsRange));
        // Both ends can be in range while the way between them is not: from x = -6e9 to x = 6e9 is
        // 1.2e10. These checks stand before the gravity and task changes below, so a refused move
        // doesn't disturb one that is already running.
        if (!zuv_collider::finite_for_physics(to - from))
            return Fail("needs a destination less than 1e10 away");
        // Gravity would otherwise add its own pull to the velocities that steer the body. The
        // suspension outlasts this call, as nothing in this function lifts it.
        if (auto p = c.world.get_resource_mut<zuv_collider::Physics>())
            p->set_gravity_suspended(*target, true);
    }
    // An older move of the same object would compete with this one for its position. The call has
    // to come before the push_back below, or the new move would be among the tasks it looks
    // through.
    DiagramRuntime::cancel_moves(c.rt.tasks, *target);
    // A duration of -2, or a value that is no number, is not refused: it is stored as 0.
    const double seconds = as_number(*duration);
    LatentTask::Move move;
    move.physics = physics;
    move.from = from;
    move.to = to;
    move.object = *target;
    move.start = c.rt.now;
    move.duration = seconds > 0.0 ? seconds : 0.0;  // NaN counts as 0
    // The task belongs to the object that runs the diagram, and the object being moved is kept
    // apart in move.object, because the target may be another one.
    c.rt.tasks.push_back({c.self().entity, c.id, move});
    return then;
}

// The input holds angles in degrees. What is stored is a rotation relative to the parent, so a
// World rotation has to be converted before it is written.
NodeResult<Pins> act_set_rotation(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto rotation = c.input(kind_input::rotation);
    if (!rotation) return Fail(std::move(rotation.error()));
    Quat r = zuv_scene::rotation_from_degrees(as_vec3(*rotation));
    // Checked before the conversion, and it is what allows the last write to use get_mut without
    // testing its result.
    if (!c.world.get<zuv_scene::Transform>(*target)) return lacks(c.world, *target, "Transform");
    if (c.kind.space == Space::World) {
        // Without a parent, or with a parent that has no GlobalTransform, the rotation is written
        // unconverted.
        if (auto parent = c.world.get<zuv_scene::Parent>(*target)) {
            if (auto g = c.world.get<zuv_scene::GlobalTransform>(parent->entity)) {
                const Quat p = zuv_scene::Transform::from_matrix(g->matrix).rotation;
                // Negating x, y and z inverts a unit quaternion, so this is inverse(parent) ×
                // world. With the parent turned 90° about Y and 90° about Y wanted in the world,
                // the product is (0, 0, 0, 1), no turn relative to the parent. Normalizing removes
                // the rounding error of the matrix and the product.
                r = normalized(multiply({-p.x, -p.y, -p.z, p.w}, r));
            }
        }
    }
    c.world.get_mut<zuv_scene::Transform>(*target)->rotation = r;
    return then;
}

// The scale is relative to the parent, as this action doesn't look at the node's space. Zero and
// negative parts are stored as given.
NodeResult<Pins> act_set_scale(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto scale = c.input(kind_input::scale);
    if (!scale) return Fail(std::move(scale.error()));
    auto t = c.world.get_mut<zuv_scene::Transform>(*target);
    if (!t) return lacks(c.world, *target, "Transform");
    t->scale = as_vec3(*scale);
    return then;
}

NodeResult<Pins> act_set_transform(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto value = c.input(kind_input::transform);
    if (!value) return Fail(std::move(value.error()));
    const auto* tv = value->get_if<zuv_gamedata::TransformValue>();
    if (!tv) return Fail("needs a Transform");
    {
        // The inner block ends the mutable access to the Transform before set_world_position works
        // on the same object.
        auto t = c.world.get_mut<zuv_scene::Transform>(*target);
        if (!t) return lacks(c.world, *target, "Transform");
        t->rotation = zuv_scene::rotation_from_degrees(tv->rotation);
        t->scale = tv->scale;
        t->translation = tv->position;
    }
    // Replaces the translation written above, so it must come after that block.
    if (c.kind.space == Space::World) set_world_position(c.world, *target, tv->position);
    return then;
}

// An object with both a Model and a Sprite has both switched. It is an error only when neither is
// there.
NodeResult<Pins> act_set_visible(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto visible = c.input(kind_input::visible);
    if (!visible) return Fail(std::move(visible.error()));
    bool any = false;
    if (auto m = c.world.get_mut<zuv_gamesys::Model>(*target)) {
        m->visible = is_true(*visible);
        any = true;
    }
    if (auto s = c.world.get_mut<zuv_gamesys::Sprite>(*target)) {
        s->visible = is_true(*visible);
        any = true;
    }
    if (!any) return lacks(c.world, *target, "Model or Sprite");
    return then;
}

// A Model takes precedence: with both components present the Sprite keeps its color, other than in
// act_set_visible, which changes both.
NodeResult<Pins> act_set_tint(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto color = c.input(kind_input::color);
    if (!color) return Fail(std::move(color.error()));
    const auto* tint = color->get_if<zuv_gamedata::Color>();
    if (!tint) return Fail("needs a Color");
    const zuv_base::Vec4 rgba{tint->r, tint->g, tint->b, tint->a};
    if (auto m = c.world.get_mut<zuv_gamesys::Model>(*target)) {
        m->color = rgba;
    } else if (auto s = c.world.get_mut<zuv_gamesys::Sprite>(*target)) {
        s->color = rgba;
    } else {
        return lacks(c.world, *target, "Model or Sprite to tint");
    }
    return then;
}

// Changes the RigidBody component and not the Physics resource, so the body need not be dynamic
// and physics need not be on for this to succeed.
NodeResult<Pins> act_set_gravity_scale(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto value = c.input(kind_input::gravity_scale);
    if (!value) return Fail(std::move(value.error()));
    auto body = c.world.get_mut<zuv_gamesys::physics::RigidBody>(*target);
    if (!body) return lacks(c.world, *target, "Rigid Body (add Physics to it)");
    const auto scale = static_cast<float>(as_number(*value));
    // Tested after narrowing to float, because that is the value which gets stored.
    if (!zuv_collider::finite_for_physics(scale))
        return Fail(fmt::format("needs a gravity scale {}", zuv_collider::kPhysicsRange));
    body->gravity_scale = scale;
    return then;
}

// Works on the whole physics world, hence no target. The vector is checked before it is handed
// over, so a refused one leaves the old gravity in force.
NodeResult<Pins> act_set_scene_gravity(NodeCall& c) {
    auto gravity = c.input(kind_input::gravity);
    if (!gravity) return Fail(std::move(gravity.error()));
    auto physics = c.world.get_resource_mut<zuv_collider::Physics>();
    if (!physics) return Fail("physics is off in this project");
    const Vec3 vector = as_vec3(*gravity);
    if (!zuv_collider::finite_for_physics(vector))
        return Fail(fmt::format("needs a gravity with each part {}", zuv_collider::kPhysicsRange));
    physics->set_gravity(vector);
    return then;
}

// Serves two node kinds that differ in input pin, message and final call. An impulse adds to the
// motion the body has; a velocity replaces it.
NodeResult<Pins> act_impulse_or_velocity(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    // Tested before the vector is read, so for an object without a dynamic body the input is not
    // evaluated at all.
    if (!has_dynamic_body(c.world, *target)) return lacks(c.world, *target, "dynamic Rigid Body");
    const bool impulse = c.kind.tag == Tag::ApplyImpulse;
    // Each of the two kinds declares only its own pin, in pins_apply_impulse and
    // pins_set_velocity, so the choice has to follow the tag.
    auto vector = c.input(impulse ? kind_input::impulse : kind_input::velocity);
    if (!vector) return Fail(std::move(vector.error()));
    auto physics = c.world.get_resource_mut<zuv_collider::Physics>();
    if (!physics) return Fail("physics is off in this project");
    const Vec3 v = as_vec3(*vector);
    if (!zuv_collider::finite_for_physics(v))
        return Fail(fmt::format("needs {} with each part {}", impulse ? "an impulse" : "a velocity",
                                zuv_collider::kPhysicsRange));
    if (impulse)
        physics->apply_impulse(*target, v);
    else
        physics->set_linear_velocity(*target, v);
    return then;
}

// The variable is found by name, in the kind's text, and set for this diagram instance. The value
// is moved out, so it can't be used after the call. Its type is not compared with the variable's
// here.
NodeResult<Pins> act_set_variable(NodeCall& c) {
    auto value = c.input(kind_input::variable_value);
    if (!value) return Fail(std::move(value.error()));
    c.rt.set_variable(c.instance, c.kind.text, std::move(*value));
    return then;
}

// Exactly one output continues. A condition that can't be evaluated is an error and takes neither
// branch.
NodeResult<Pins> act_branch(NodeCall& c) {
    auto condition = c.input_truth(kind_input::condition);
    if (!condition) return Fail(std::move(condition.error()));
    return *condition ? Pins(true_pins) : Pins(false_pins);
}

// The returned span looks into the node's form instead of a static array, so it is valid only
// while the form is held. That is why run_node copies the names before it lets go.
NodeResult<Pins> act_sequence(NodeCall& c) {
    // An output without a wire would continue nowhere: skipping it
    // keeps a wide Sequence as cheap as the outputs it uses.
    return c.node_form.sequence_outputs;
}

// Returning no pins ends the flow here for now; the task keeps the node id so that it can go on
// from this node. The due time is absolute: at 12.0 with 1.5 seconds it is 13.5. Negative and NaN
// delays fall due at once but still pass through the task list. Running the node again adds a
// second delay and doesn't restart the first.
NodeResult<Pins> act_delay(NodeCall& c) {
    auto seconds = c.input(kind_input::seconds);
    if (!seconds) return Fail(std::move(seconds.error()));
    const double s = as_number(*seconds);
    c.rt.tasks.push_back(
        {c.self().entity, c.id, LatentTask::Delay{c.rt.now + (s > 0.0 ? s : 0.0)}});
    return Pins{};
}

// The checks go from the value to the script runtime, the field, its write permission and last its
// type, so that each failure gets its own message.
NodeResult<Pins> act_set_script_field(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto value = c.input(kind_input::field_value);
    if (!value) return Fail(std::move(value.error()));
    const auto field_value = value_to_field_value(*value);
    if (!field_value) return Fail("this value can't be stored in a script field");
    auto scripts = c.world.get_resource_mut<zuv_script::ScriptRuntime>();
    if (!scripts) return Fail("scripts are off");
    const auto field = find_script_field(scripts->entity_fields(*target), c.kind.text);
    if (!field) {
        return Fail(fmt::format("\"{}\" has no running script with an EDIT field `{}`",
                                object_name(c.world, *target), c.kind.text));
    }
    // Kind 2 marks an EDIT field, the same test with which script_field_templates decides whether
    // to offer a setting node.
    if (field->kind != 2) {
        return Fail(fmt::format(
            "`{}` is PUBLIC (read-only); write EDIT in front of it in the script to set "
            "it",
            c.kind.text));
    }
    // The runtime has the last word on the type; the message names the type of the diagram value,
    // not that of the field.
    if (!scripts->set_entity_field(*target, c.kind.text, *field_value)) {
        return Fail(fmt::format("`{}` can't take a {}", c.kind.text, value->type().display_name()));
    }
    return then;
}

// Has two modes. A blank clip plays the target's own Audio Source, and the volume input, though
// read, has no part in it. A given path plays that file at that volume, and the Audio Source, if
// there is one, only supplies the spatial settings.
NodeResult<Pins> act_play_sound(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    auto clip = c.input(kind_input::clip);
    if (!clip) return Fail(std::move(clip.error()));
    auto volume = c.input(kind_input::volume);
    if (!volume) return Fail(std::move(volume.error()));
    if (!sound::available(c.world)) return Fail("audio is off");
    const auto* text = clip->get_if<std::string>();
    // A clip that is no text becomes an empty path and so selects the Audio Source too.
    const std::string path = text ? *text : std::string();
    // Trimmed for this test only: a path of mere spaces counts as blank, while any other path is
    // passed on exactly as written.
    if (zuv_base::trim(path).empty()) {
        if (!c.world.has<zuv_gamesys::audio::AudioSource>(*target))
            return lacks(c.world, *target, "Audio Source (or give Play Sound a sound file)");
        sound::play(c.world, *target);
        return then;
    }
    sound::Clip played;
    played.path = path;
    played.volume = static_cast<float>(as_number(*volume));
    // Without a source, or with one that is not spatial, the clip keeps its own defaults. The
    // position is read once, at the moment of the call.
    if (auto source = c.world.get<zuv_gamesys::audio::AudioSource>(*target);
        source && source->spatial) {
        played.spatial = true;
        played.position = world_position(c.world, *target);
        played.min_distance = source->min_distance;
        played.max_distance = source->max_distance;
    }
    sound::play_clip(c.world, std::move(played));
    return then;
}

NodeResult<Pins> act_stop_sound(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    if (!sound::stop(c.world, *target)) return Fail("audio is off");
    return then;
}

// The event is only queued here, with the running object as its sender. A declared payload that
// can't be converted fails before the push, so no event goes out without the payload it announces.
NodeResult<Pins> act_emit_event(NodeCall& c) {
    std::optional<zuv_gamesys::ScriptValue> payload;
    if (c.kind.payload) {
        auto value = c.input(kind_input::payload);
        if (!value) return Fail(std::move(value.error()));
        payload = value_to_script_value(*value);
        if (!payload) return Fail("this payload type can't be sent");
    }
    auto queue = c.world.get_resource_mut<zuv_gamesys::EventQueue>();
    if (!queue) return Fail("events are off");
    queue->push({c.kind.text, std::move(payload), c.self().entity});
    return then;
}

// Queues the call and a task that waits for it, then returns no pins, so neither "then" nor
// "failed" continues within this run of the node.
NodeResult<Pins> act_run_script(NodeCall& c) {
    auto target = c.target();
    if (!target) return Fail(std::move(target.error()));
    if (!c.world.has<zuv_gamesys::Script>(*target)) return lacks(c.world, *target, "Script to run");
    std::vector<zuv_gamesys::ScriptValue> args;
    for (std::size_t i = 0; i < c.kind.args.size(); ++i) {
        // The ids arg0, arg1 and so on must match those pins_run_script creates; the position in
        // the list is the position of the argument.
        auto value = c.input(fmt::format("arg{}", i));
        if (!value) return Fail(std::move(value.error()));
        auto arg = value_to_script_value(*value);
        if (!arg) return Fail("this argument type can't be passed to a script");
        args.push_back(std::move(*arg));
    }
    // This number is what links the queued call to the waiting task. It is drawn before the check
    // below, so a failed attempt leaves a gap in the numbers, which does no harm.
    const std::uint64_t call_id = ++c.rt.next_call_id;
    auto calls = c.world.get_resource_mut<zuv_gamesys::ScriptCalls>();
    if (!calls) return Fail("scripts are off");
    calls->push({c.kind.text, std::move(args), call_id, *target});
    // The waiting task belongs to the object running the diagram, while the call above is
    // addressed to the target.
    c.rt.tasks.push_back({c.self().entity, c.id, LatentTask::Script{call_id}});
    return Pins{};
}

NodeResult<std::vector<std::string>> DiagramRuntime::run_node(FrameContext& ctx,
                                                              std::size_t instance,
                                                              std::uint32_t node_id) {
    // The form, and with it the graph, is held for the call.
    const std::shared_ptr<const RunForm> form = form_of(instance);
    auto next = perform(ctx, instance, *form, node_id);
    if (!next) return std::unexpected(std::move(next.error()));
    // Copies the names into strings of its own: the span may point into the form, which this
    // function may be the last to hold.
    return std::vector<std::string>(next->begin(), next->end());
}

// For callers that have only a node id. An id the form doesn't know is an error and isn't counted
// in nodes_run.
NodeResult<Pins> DiagramRuntime::perform(FrameContext& ctx, std::size_t instance,
                                         const RunForm& form, std::uint32_t node_id) {
    const RunForm::NodeForm* node = form.node_form(node_id);
    if (!node) return Fail("missing node");
    return perform(ctx, instance, form, *node);
}

NodeResult<Pins> DiagramRuntime::perform(FrameContext& ctx, std::size_t instance,
                                         const RunForm& form, const RunForm::NodeForm& node) {
    // Counts attempts: a node without an action and one whose action fails are included.
    ++nodes_run;
    const KindRow::Act act = node.act;
    // A kind with no action in its table row can't be executed; the error carries the title the
    // node shows.
    if (!act) return Fail(fmt::format("{} can't be run", node.node->kind.title(ctx.data)));
    NodeCall call{*this, ctx,       instance,        form,          *node.node,
                  0,     ctx.world, node.node->kind, node.node->id, node};
    return act(call);
}

}  // namespace zuv_diagram::exec
