// The run_diagrams system: one frame of every object's Diagram.

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "zuv_collider/collision_events.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_core/time.hpp"
#include "zuv_diagram/kind_functions.hpp"
#include "zuv_diagram/objects.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_diagram/value_program_run.hpp"
#include "zuv_gamedata/tables.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_input/input.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_diagram {

namespace exec {

namespace {

using Tag = NodeKind::Tag;
using zuv_base::Vec3;

// A waiting node whose time has come: fire `pin` of `node` on `owner`.
struct Resume {
    Entity owner;
    std::uint32_t node = 0;
    std::string pin;
};

Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return {a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t, a.z * (1 - t) + b.z * t};
}

// The velocity that carries a body from `current` to `to` in `seconds`.
// A move across a large distance in a short frame asks for more than a
// float holds, or for a velocity whose steps overflow the body's position,
// and the body would vanish with any body it touches: the velocity is
// worked out in double and handed on within the physics world's limit, so
// the body falls behind its schedule but keeps heading for the destination,
// and the move still ends at rest when its time is up.
Vec3 move_velocity(Vec3 current, Vec3 to, double seconds) {
    return zuv_collider::velocity_for_physics((double{to.x} - current.x) / seconds,
                                              (double{to.y} - current.y) / seconds,
                                              (double{to.z} - current.z) / seconds);
}

// Advances one MoveOverTime; true when it is finished.
bool advance_move(World& world, const LatentTask::Move& move, double now, float delta) {
    const double t =
        move.duration > 0.0 ? std::clamp((now - move.start) / move.duration, 0.0, 1.0) : 1.0;
    if (!world.is_alive(move.object)) return true;
    const Vec3 p = lerp(move.from, move.to, static_cast<float>(t));
    if (!move.physics) {
        set_world_position(world, move.object, p);
    } else if (auto physics = world.get_resource_mut<zuv_collider::Physics>()) {
        const Vec3 current = world_position(world, move.object);
        Vec3 velocity{};
        if (delta > 0.0f && t < 1.0) {
            const double t2 = std::min((now + delta - move.start) / move.duration, 1.0);
            velocity =
                move_velocity(current, lerp(move.from, move.to, static_cast<float>(t2)), delta);
        }
        physics->set_linear_velocity(move.object, velocity);
        if (t >= 1.0) physics->set_gravity_suspended(move.object, false);
    }
    return t >= 1.0;
}

}  // namespace

void DiagramRuntime::fire_pin(FrameContext& ctx, std::size_t instance, const PinRef& start) {
    // The instance keeps its form, and with it the graph, for the walk: only
    // synchronise replaces an instance's graph, and nodes never add or
    // remove instances.
    const std::shared_ptr<const RunForm>& form = form_of(instance);
    // An event node's own outputs answer without hashing the pin's text.
    const RunForm::NodeForm* node = form->node_form(start.node);
    fire_wires(ctx, instance, form,
               node ? node->wires_of(start.pin) : form->wires_from(start.node, start.pin));
}

void DiagramRuntime::fire_wires(FrameContext& ctx, std::size_t instance,
                                const std::shared_ptr<const RunForm>& form,
                                std::span<const RunForm::Wire> wires) {
    // Whatever ran since the last walk may have moved anything.
    ctx.known_position.reset();
    std::vector<std::span<const RunForm::Wire>> stack = std::move(walk_stack_);
    stack.assign(1, wires);
    walk(ctx, instance, form, stack);
    walk_stack_ = std::move(stack);
}

const std::span<const RunForm::Wire>* DiagramRuntime::step(FrameContext& ctx, std::size_t instance,
                                                           DiagramInstance& inst,
                                                           const RunForm::NodeForm& node) {
    // What act_branch and act_set_position do for these forms, in their
    // order; whatever they would not run typed goes back to the action.
    using Step = RunForm::NodeForm::Step;
    const RunForm::Input& in = *node.step_input;
    if (!runs_typed(in, 0)) return &no_wires;
    const Entity self = inst.entity;
    if (node.step == Step::SetWorldPosition && !ctx.world.is_alive(self)) return &no_wires;
    ++nodes_run;
    ValueProgram::Register regs[ValueProgram::max_registers];
    ctx.in_step = true;
    auto ran = run_ops(ctx, inst, *in.program, regs);
    ctx.in_step = false;
    if (!ran) {
        report_node_error(ctx, instance, node.node->id, std::move(ran.error()));
        return nullptr;
    }
    // The result read as the type it was written in.
    const ValueProgram::Register& result = regs[in.program->result];
    const ValueProgram::Type type = in.program->result_type;
    if (node.step == Step::Branch)
        return type == ValueProgram::Type::Bool && result.b ? &node.true_wires : &node.false_wires;
    ctx.known_position.reset();
    const zuv_base::Vec3 to = type == ValueProgram::Type::Vector3 ? result.v : zuv_base::Vec3{};
    const bool placed = set_world_position(ctx.world, self, to);
    // The object is now exactly where it was put (at the origin when it has
    // no GlobalTransform to read), unless physics took hold of it.
    if (!stop_body(ctx.world, self)) ctx.known_position = {self, placed ? to : zuv_base::Vec3{}};
    return &node.then_wires;
}

void DiagramRuntime::walk(FrameContext& ctx, std::size_t instance,
                          const std::shared_ptr<const RunForm>& form,
                          std::vector<std::span<const RunForm::Wire>>& stack) {
    // Only wired outputs are ever pushed, so the stack and the work of a walk
    // follow the nodes it runs, however many pins they have. Nodes never add
    // or remove instances, so the instance stays where it is for the walk.
    DiagramInstance& inst = at(instance);
    // The trace's times are written straight into their arrays, found again
    // only after an action, which may run anything.
    const double time = now;
    KeptTime* wire_times = inst.wire_times.bound(form);
    KeptTime* node_times = inst.node_times.bound(form);
    while (!stack.empty()) {
        std::span<const RunForm::Wire> wires = stack.back();
        stack.pop_back();
        // A span of one wire whose node continues along one output goes on
        // with that output at once: the stack would only push it and pop it
        // straight back.
        while (!wires.empty()) {
            std::span<const RunForm::Wire> follow;
            const bool alone = wires.size() == 1;
            for (auto it = wires.rbegin(); it != wires.rend(); ++it) {
                const std::uint32_t to = it->to_node;
                wire_times[it->slot].time = time;
                if (budget == 0) {
                    report_node_error(
                        ctx, instance, to,
                        fmt::format("stopped: more than {} nodes ran this frame (a loop?)",
                                    node_budget));
                    return;
                }
                --budget;
                const RunForm::NodeForm* target = it->to;
                if (!target) {
                    inst.node_times.set(form, to, time);
                    report_node_error(ctx, instance, to, "missing node");
                    continue;
                }
                node_times[target->place].time = time;
                if (target->step != RunForm::NodeForm::Step::Act) {
                    const std::span<const RunForm::Wire>* leaving =
                        step(ctx, instance, inst, *target);
                    if (!leaving) continue;  // failed, and reported
                    if (leaving != &no_wires) {
                        if (alone)
                            follow = *leaving;
                        else if (!leaving->empty())
                            stack.push_back(*leaving);
                        continue;
                    }
                }
                auto next = perform(ctx, instance, *form, *target);
                // Any action may move any object, and may run walks of its
                // own, each of which begins by forgetting.
                ctx.known_position.reset();
                wire_times = inst.wire_times.bound(form);
                node_times = inst.node_times.bound(form);
                if (!next) {
                    report_node_error(ctx, instance, to, std::move(next.error()));
                    continue;
                }
                // A Sequence gives its form's own list of outputs, whose
                // wires the form holds by place: however wide it is, no
                // output is looked up by name.
                const std::string* own = target->sequence_outputs.data();
                const bool sequence = !next->empty() && next->data() == own;
                for (auto pin = next->rbegin(); pin != next->rend(); ++pin) {
                    const std::string* out = &*pin;
                    const std::span<const RunForm::Wire> leaving =
                        out == then_pins    ? target->then_wires
                        : out == true_pins  ? target->true_wires
                        : out == false_pins ? target->false_wires
                        : sequence          ? target->sequence_wires[out - own]
                                            : target->wires_of(*pin);
                    if (alone && next->size() == 1)
                        follow = leaving;
                    else if (!leaving.empty())
                        stack.push_back(leaving);
                }
            }
            wires = follow;
        }
    }
}

}  // namespace exec

using zuv_base::Vec3;

void run_diagrams(zuv_core::App& app) {
    run_diagrams(app.world);
}

void run_diagrams(World& world) {
    // Lent out for the run and put back however it ends, a failing node
    // included, so no failure can lose the Diagrams' state.
    auto taken = world.hold<DiagramRuntime>();
    if (!taken) return;
    DiagramRuntime& rt = *taken;

    exec::FrameContext ctx{world, {}};
    if (auto data = world.get_resource<zuv_gamedata::GameData>()) ctx.data = *data;
    if (auto time = world.get_resource<zuv_core::Time>()) {
        rt.now = time->elapsed;
        rt.delta = time->delta;
    } else {
        rt.now = 0.0;
        rt.delta = 0.0f;
    }
    rt.budget = node_budget;
    rt.nodes_run = 0;

    rt.synchronise(ctx);

    // Waiting nodes.
    std::vector<exec::LatentTask> pending = std::move(rt.tasks);
    rt.tasks.clear();
    std::vector<zuv_gamesys::ScriptReply> replies;
    if (auto calls = world.get_resource_mut<zuv_gamesys::ScriptCalls>())
        replies = std::move(calls->replies), calls->replies.clear();
    std::vector<exec::LatentTask> kept;
    std::vector<exec::Resume> resumes;
    for (auto& task : pending) {
        if (auto* delay = std::get_if<exec::LatentTask::Delay>(&task.wait)) {
            if (rt.now >= delay->due)
                resumes.push_back({task.owner, task.node, "then"});
            else
                kept.push_back(std::move(task));
        } else if (auto* move = std::get_if<exec::LatentTask::Move>(&task.wait)) {
            if (exec::advance_move(world, *move, rt.now, rt.delta))
                resumes.push_back({task.owner, task.node, "completed"});
            else
                kept.push_back(std::move(task));
        } else if (auto* script = std::get_if<exec::LatentTask::Script>(&task.wait)) {
            const auto reply = std::find_if(replies.begin(), replies.end(), [&](const auto& r) {
                return r.request_id == script->call_id;
            });
            if (reply == replies.end()) {
                kept.push_back(std::move(task));
                continue;
            }
            const auto instance = rt.instance_of(task.owner);
            if (!instance) continue;
            auto& outputs = rt.instances[*instance].outputs;
            if (reply->outcome) {
                const auto& returned = *reply->outcome;
                outputs.insert_or_assign(
                    PinRef(task.node, "result"),
                    Value::text(returned ? script_value_to_value(*returned).to_display_text()
                                         : std::string()));
                outputs.insert_or_assign(PinRef(task.node, "error"), Value::text(""));
                resumes.push_back({task.owner, task.node, "then"});
            } else {
                outputs.insert_or_assign(PinRef(task.node, "result"), Value::text(""));
                outputs.insert_or_assign(PinRef(task.node, "error"),
                                         Value::text(reply->outcome.error()));
                rt.report_node_error(ctx, *instance, task.node,
                                     fmt::format("the script failed: {}", reply->outcome.error()));
                resumes.push_back({task.owner, task.node, "failed"});
            }
        }
    }
    kept.insert(kept.end(), std::make_move_iterator(rt.tasks.begin()),
                std::make_move_iterator(rt.tasks.end()));
    rt.tasks = std::move(kept);

    const auto fire = [&](std::size_t instance, std::uint32_t node, std::string pin) {
        rt.instances[instance].node_times.set(rt.form_of(instance), node, rt.now);
        rt.fire_pin(ctx, instance, PinRef(node, std::move(pin)));
    };

    for (auto& r : resumes) {
        if (auto instance = rt.instance_of(r.owner)) fire(*instance, r.node, std::move(r.pin));
    }

    // OnStart.
    for (std::size_t i = 0; i < rt.instances.size(); ++i) {
        if (rt.instances[i].started) continue;
        rt.instances[i].started = true;
        const auto form = rt.form_of(i);
        for (std::uint32_t node : form->nodes_of(NodeKind::Tag::OnStart)) fire(i, node, "then");
    }

    // Custom events queued until now.
    std::vector<zuv_gamesys::GameEvent> events;
    if (auto queue = world.get_resource_mut<zuv_gamesys::EventQueue>())
        events = std::move(queue->events), queue->events.clear();
    for (const auto& event : events) {
        for (std::size_t i = 0; i < rt.instances.size(); ++i) {
            const auto form = rt.form_of(i);
            for (std::uint32_t node : form->nodes_of(NodeKind::Tag::OnCustomEvent)) {
                if (form->find_node(node)->kind.text != event.name) continue;
                auto& outputs = rt.instances[i].outputs;
                outputs.insert_or_assign(PinRef(node, "sender"), Value::entity(event.sender));
                if (event.payload)
                    outputs.insert_or_assign(PinRef(node, "payload"),
                                             script_value_to_value(*event.payload));
                fire(i, node, "then");
            }
        }
    }

    // Trigger contacts.
    std::vector<zuv_gamesys::physics::CollisionEvent> contacts;
    if (auto collisions = world.get_resource<zuv_gamesys::physics::CollisionEvents>())
        contacts = collisions->events;
    for (const auto& contact : contacts) {
        if (!contact.trigger) continue;
        const std::pair<Entity, Entity> pairs[2] = {{contact.entity_a, contact.entity_b},
                                                    {contact.entity_b, contact.entity_a}};
        for (const auto& [self, other] : pairs) {
            const auto instance = rt.instance_of(self);
            if (!instance) continue;
            const auto form = rt.form_of(*instance);
            const auto tag =
                contact.started ? NodeKind::Tag::OnTriggerEnter : NodeKind::Tag::OnTriggerExit;
            for (std::uint32_t node : form->nodes_of(tag)) {
                rt.instances[*instance].outputs.insert_or_assign(PinRef(node, "other"),
                                                                 Value::entity(other));
                fire(*instance, node, "then");
            }
        }
    }

    // Interaction: "e" pressed while a camera looks on.
    bool pressed = false;
    if (auto input = world.get_resource<zuv_input::Input>()) pressed = input->was_pressed("e");
    const auto camera = pressed ? zuv_gamesys::find_active_camera(world) : std::nullopt;
    std::optional<zuv_base::Mat4> view;
    if (camera) {
        if (auto g = world.get<zuv_scene::GlobalTransform>(*camera)) view = g->matrix;
    }
    if (view) {
        Entity interactor = *camera;
        for (std::size_t guard = 0; guard < 100000; ++guard) {
            auto parent = world.get<zuv_scene::Parent>(interactor);
            if (!parent) break;
            interactor = parent->entity;
        }
        const Vec3 origin{view->at(3, 0), view->at(3, 1), view->at(3, 2)};
        const auto has_interact = [&](Entity e) -> std::optional<std::size_t> {
            const auto instance = rt.instance_of(e);
            if (!instance) return std::nullopt;
            const auto& nodes = rt.instances[*instance].graph->nodes;
            const bool any = std::any_of(nodes.begin(), nodes.end(), [](const Node& n) {
                return n.kind.tag == NodeKind::Tag::OnInteract;
            });
            return any ? instance : std::nullopt;
        };
        std::optional<std::size_t> target;
        std::optional<zuv_collider::RayHit> hit;
        if (auto physics = world.get_resource<zuv_collider::Physics>()) {
            const Vec3 forward{-view->at(2, 0), -view->at(2, 1), -view->at(2, 2)};
            const float len = zuv_base::length(forward);
            const Vec3 direction =
                len > 0.0f && std::isfinite(len) ? forward / len : Vec3{0, 0, -1};
            hit = physics->raycast(origin, direction, interactor, interact_reach);
        }
        if (hit) {
            std::optional<Entity> at = hit->entity;
            for (std::size_t guard = 0; at && guard < 100000 && !target; ++guard) {
                target = has_interact(*at);
                auto parent = world.get<zuv_scene::Parent>(*at);
                at = parent ? std::optional(parent->entity) : std::nullopt;
            }
        }
        if (!target) {
            if (auto nearest = rt.nearest_interactable(world, origin))
                target = rt.instance_of(nearest->first);
        }
        if (target) {
            const auto form = rt.form_of(*target);
            for (std::uint32_t node : form->nodes_of(NodeKind::Tag::OnInteract)) {
                rt.instances[*target].outputs.insert_or_assign(PinRef(node, "interactor"),
                                                               Value::entity(interactor));
                fire(*target, node, "then");
            }
        }
    }

    // Timers. A setting typed in or left at its default is read in place,
    // as the pull would copy it, and recorded as the pull records it.
    exec::NodeResult<Value> pulled;
    const auto setting = [&](std::size_t instance, const exec::RunForm& form,
                             const exec::RunForm::NodeForm& node, InputPin pin) -> const Value* {
        const exec::RunForm::Input* in = node.input_at(pin.index);
        if (in && in->pullable && !in->wire && in->pin == pin.id) {
            exec::DiagramInstance& inst = rt.instances[instance];
            inst.last_values.set(inst.form, in->slot, in->fixed, in->fixed_kept);
            return &in->fixed;
        }
        pulled = rt.pull(ctx, instance, form, node.node->id, pin, 0);
        return pulled ? &*pulled : nullptr;
    };
    for (std::size_t i = 0; i < rt.instances.size(); ++i) {
        // Kept by the instance for the frame, as fire_wires keeps it.
        const std::shared_ptr<const exec::RunForm>& form = rt.form_of(i);
        const std::span<const std::uint32_t> timers = form->nodes_of(NodeKind::Tag::OnTimer);
        for (std::size_t place = 0; place < timers.size(); ++place) {
            const std::uint32_t node = timers[place];
            // The first node of the id, as a pin fired by its id would find.
            const exec::RunForm::NodeForm& timer = *form->node_form(node);
            double interval = 1.0;
            if (const Value* v = setting(i, *form, timer, kind_input::interval)) {
                double seconds = 0.0;
                if (auto* f = v->get_if<double>()) seconds = *f;
                if (auto* n = v->get_if<std::int64_t>()) seconds = static_cast<double>(*n);
                interval = std::max(seconds, 0.01);
            }
            const Value* r = setting(i, *form, timer, kind_input::repeat);
            const bool repeat = r && r->get_if<bool>() && *r->get_if<bool>();
            exec::DiagramInstance& inst = rt.instances[i];
            double& due = inst.timer_due(place, node, rt.now + interval);
            if (rt.now < due) continue;
            due = repeat ? interval + std::max(due, rt.now - interval)
                         : std::numeric_limits<double>::infinity();
            inst.node_times.set_at(form, timer.place, rt.now);
            rt.fire_wires(ctx, i, form, timer.then_wires);
        }
    }
}

}  // namespace zuv_diagram
