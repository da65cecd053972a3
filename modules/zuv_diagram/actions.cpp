// Action and flow nodes: what a node does when execution reaches it.

#include <cmath>
#include <span>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_collider/physics.hpp"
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

// The outputs actions continue from, made once: a node run allocates none.
const std::string then_pins[] = {"then"};
const std::string true_pins[] = {"true"};
const std::string false_pins[] = {"false"};

Vec3 as_vec3(const Value& v) {
    if (auto* p = v.get_if<Vec3>()) return *p;
    return {};
}
double as_number(const Value& v) {
    if (auto* i = v.get_if<std::int64_t>()) return static_cast<double>(*i);
    if (auto* f = v.get_if<double>()) return *f;
    return 0.0;
}
bool is_true(const Value& v) {
    auto* b = v.get_if<bool>();
    return b && *b;
}

Fail lacks(const World& world, Entity target, std::string_view what) {
    return Fail(fmt::format("\"{}\" has no {}", object_name(world, target), what));
}

Quat normalized(Quat q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// a × b, Hamilton product.
Quat multiply(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Zeroes a dynamic body's velocity after a teleport, when physics is there.
void stop_body(World& world, Entity target) {
    if (!has_dynamic_body(world, target)) return;
    if (auto physics = world.get_resource_mut<zuv_collider::Physics>())
        physics->set_linear_velocity(target, {});
}

}  // namespace

NodeResult<std::vector<std::string>> DiagramRuntime::run_node(FrameContext& ctx,
                                                              std::size_t instance,
                                                              std::uint32_t node_id) {
    // The form, and with it the graph, is held for the call.
    const std::shared_ptr<const RunForm> form = form_of(instance);
    auto next = perform(ctx, instance, *form, node_id);
    if (!next) return std::unexpected(std::move(next.error()));
    return std::vector<std::string>(next->begin(), next->end());
}

NodeResult<Pins> DiagramRuntime::perform(FrameContext& ctx, std::size_t instance,
                                         const RunForm& form, std::uint32_t node_id) {
    const Node* node = form.find_node(node_id);
    if (!node) return Fail("missing node");
    ++nodes_run;
    const NodeKind& kind = node->kind;
    World& world = ctx.world;
    const Pins then = then_pins;
    const auto input = [&](std::string_view pin) {
        return pull(ctx, instance, form, node_id, pin, 0);
    };
    const auto target_of = [&]() { return this->target_of(ctx, instance, form, node_id, 0); };

    switch (kind.tag) {
        case Tag::SetPosition: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            auto position = input("position");
            if (!position) return Fail(std::move(position.error()));
            const Vec3 p = as_vec3(*position);
            if (kind.space == Space::Local) {
                auto t = world.get_mut<zuv_scene::Transform>(*target);
                if (!t) return lacks(world, *target, "Transform");
                t->translation = p;
            } else {
                set_world_position(world, *target, p);
            }
            stop_body(world, *target);
            return then;
        }
        case Tag::MoveOverTime: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            auto destination = input("destination");
            if (!destination) return Fail(std::move(destination.error()));
            auto duration = input("duration");
            if (!duration) return Fail(std::move(duration.error()));
            const bool physics = has_dynamic_body(world, *target);
            if (physics) {
                if (auto p = world.get_resource_mut<zuv_collider::Physics>())
                    p->set_gravity_suspended(*target, true);
            }
            cancel_moves(tasks, *target);
            const double seconds = as_number(*duration);
            LatentTask::Move move;
            move.physics = physics;
            move.from = world_position(world, *target);
            move.to = as_vec3(*destination);
            move.object = *target;
            move.start = now;
            move.duration = seconds > 0.0 ? seconds : 0.0;  // NaN counts as 0
            tasks.push_back({at(instance).entity, node_id, move});
            return then;
        }
        case Tag::SetRotation: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            auto rotation = input("rotation");
            if (!rotation) return Fail(std::move(rotation.error()));
            Quat r = zuv_scene::rotation_from_degrees(as_vec3(*rotation));
            if (!world.get<zuv_scene::Transform>(*target))
                return lacks(world, *target, "Transform");
            if (kind.space == Space::World) {
                if (auto parent = world.get<zuv_scene::Parent>(*target)) {
                    if (auto g = world.get<zuv_scene::GlobalTransform>(parent->entity)) {
                        const Quat p = zuv_scene::Transform::from_matrix(g->matrix).rotation;
                        r = normalized(multiply({-p.x, -p.y, -p.z, p.w}, r));
                    }
                }
            }
            world.get_mut<zuv_scene::Transform>(*target)->rotation = r;
            return then;
        }
        case Tag::SetScale: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            auto scale = input("scale");
            if (!scale) return Fail(std::move(scale.error()));
            auto t = world.get_mut<zuv_scene::Transform>(*target);
            if (!t) return lacks(world, *target, "Transform");
            t->scale = as_vec3(*scale);
            return then;
        }
        case Tag::SetTransform: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            auto value = input("transform");
            if (!value) return Fail(std::move(value.error()));
            const auto* tv = value->get_if<zuv_gamedata::TransformValue>();
            if (!tv) return Fail("needs a Transform");
            {
                auto t = world.get_mut<zuv_scene::Transform>(*target);
                if (!t) return lacks(world, *target, "Transform");
                t->rotation = zuv_scene::rotation_from_degrees(tv->rotation);
                t->scale = tv->scale;
                t->translation = tv->position;
            }
            if (kind.space == Space::World) set_world_position(world, *target, tv->position);
            return then;
        }
        case Tag::SetVisible: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            auto visible = input("visible");
            if (!visible) return Fail(std::move(visible.error()));
            bool any = false;
            if (auto m = world.get_mut<zuv_gamesys::Model>(*target)) {
                m->visible = is_true(*visible);
                any = true;
            }
            if (auto s = world.get_mut<zuv_gamesys::Sprite>(*target)) {
                s->visible = is_true(*visible);
                any = true;
            }
            if (!any) return lacks(world, *target, "Model or Sprite");
            return then;
        }
        case Tag::SetTint: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            auto color = input("color");
            if (!color) return Fail(std::move(color.error()));
            const auto* c = color->get_if<zuv_gamedata::Color>();
            if (!c) return Fail("needs a Color");
            const zuv_base::Vec4 rgba{c->r, c->g, c->b, c->a};
            if (auto m = world.get_mut<zuv_gamesys::Model>(*target)) {
                m->color = rgba;
            } else if (auto s = world.get_mut<zuv_gamesys::Sprite>(*target)) {
                s->color = rgba;
            } else {
                return lacks(world, *target, "Model or Sprite to tint");
            }
            return then;
        }
        case Tag::SetGravityScale: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            auto value = input("value");
            if (!value) return Fail(std::move(value.error()));
            auto body = world.get_mut<zuv_gamesys::physics::RigidBody>(*target);
            if (!body) return lacks(world, *target, "Rigid Body (add Physics to it)");
            body->gravity_scale = static_cast<float>(as_number(*value));
            return then;
        }
        case Tag::SetSceneGravity: {
            auto gravity = input("gravity");
            if (!gravity) return Fail(std::move(gravity.error()));
            auto physics = world.get_resource_mut<zuv_collider::Physics>();
            if (!physics) return Fail("physics is off in this project");
            physics->set_gravity(as_vec3(*gravity));
            return then;
        }
        case Tag::ApplyImpulse:
        case Tag::SetVelocity: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            if (!has_dynamic_body(world, *target))
                return lacks(world, *target, "dynamic Rigid Body");
            const bool impulse = kind.tag == Tag::ApplyImpulse;
            auto vector = input(impulse ? "impulse" : "velocity");
            if (!vector) return Fail(std::move(vector.error()));
            auto physics = world.get_resource_mut<zuv_collider::Physics>();
            if (!physics) return Fail("physics is off in this project");
            if (impulse)
                physics->apply_impulse(*target, as_vec3(*vector));
            else
                physics->set_linear_velocity(*target, as_vec3(*vector));
            return then;
        }
        case Tag::SetVariable: {
            auto value = input("value");
            if (!value) return Fail(std::move(value.error()));
            set_variable(instance, kind.text, std::move(*value));
            return then;
        }
        case Tag::Branch: {
            auto condition = input("condition");
            if (!condition) return Fail(std::move(condition.error()));
            return is_true(*condition) ? Pins(true_pins) : Pins(false_pins);
        }
        case Tag::Sequence: {
            // An output without a wire would continue nowhere: skipping it
            // keeps a wide Sequence as cheap as the outputs it uses.
            return form.wired_sequence_outputs(node_id);
        }
        case Tag::Delay: {
            auto seconds = input("seconds");
            if (!seconds) return Fail(std::move(seconds.error()));
            const double s = as_number(*seconds);
            tasks.push_back(
                {at(instance).entity, node_id, LatentTask::Delay{now + (s > 0.0 ? s : 0.0)}});
            return Pins{};
        }
        case Tag::SetScriptField: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            auto value = input("value");
            if (!value) return Fail(std::move(value.error()));
            const auto field_value = value_to_field_value(*value);
            if (!field_value) return Fail("this value can't be stored in a script field");
            auto scripts = world.get_resource_mut<zuv_script::ScriptRuntime>();
            if (!scripts) return Fail("scripts are off");
            const auto field = find_script_field(scripts->entity_fields(*target), kind.text);
            if (!field) {
                return Fail(fmt::format("\"{}\" has no running script with an EDIT field `{}`",
                                        object_name(world, *target), kind.text));
            }
            if (field->kind != 2) {
                return Fail(fmt::format(
                    "`{}` is PUBLIC (read-only); write EDIT in front of it in the script to set "
                    "it",
                    kind.text));
            }
            if (!scripts->set_entity_field(*target, kind.text, *field_value)) {
                return Fail(
                    fmt::format("`{}` can't take a {}", kind.text, value->type().display_name()));
            }
            return then;
        }
        case Tag::PlaySound: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            auto clip = input("clip");
            if (!clip) return Fail(std::move(clip.error()));
            auto volume = input("volume");
            if (!volume) return Fail(std::move(volume.error()));
            if (!sound::available(world)) return Fail("audio is off");
            const auto* text = clip->get_if<std::string>();
            const std::string path = text ? *text : std::string();
            if (zuv_base::trim(path).empty()) {
                if (!world.has<zuv_gamesys::audio::AudioSource>(*target))
                    return lacks(world, *target, "Audio Source (or give Play Sound a sound file)");
                sound::play(world, *target);
                return then;
            }
            sound::Clip c;
            c.path = path;
            c.volume = static_cast<float>(as_number(*volume));
            if (auto source = world.get<zuv_gamesys::audio::AudioSource>(*target);
                source && source->spatial) {
                c.spatial = true;
                c.position = world_position(world, *target);
                c.min_distance = source->min_distance;
                c.max_distance = source->max_distance;
            }
            sound::play_clip(world, std::move(c));
            return then;
        }
        case Tag::StopSound: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            if (!sound::stop(world, *target)) return Fail("audio is off");
            return then;
        }
        case Tag::EmitEvent: {
            std::optional<zuv_gamesys::ScriptValue> payload;
            if (kind.payload) {
                auto value = input("payload");
                if (!value) return Fail(std::move(value.error()));
                payload = value_to_script_value(*value);
                if (!payload) return Fail("this payload type can't be sent");
            }
            auto queue = world.get_resource_mut<zuv_gamesys::EventQueue>();
            if (!queue) return Fail("events are off");
            queue->push({kind.text, std::move(payload), at(instance).entity});
            return then;
        }
        case Tag::RunScript: {
            auto target = target_of();
            if (!target) return Fail(std::move(target.error()));
            if (!world.has<zuv_gamesys::Script>(*target))
                return lacks(world, *target, "Script to run");
            std::vector<zuv_gamesys::ScriptValue> args;
            for (std::size_t i = 0; i < kind.args.size(); ++i) {
                auto value = input(fmt::format("arg{}", i));
                if (!value) return Fail(std::move(value.error()));
                auto arg = value_to_script_value(*value);
                if (!arg) return Fail("this argument type can't be passed to a script");
                args.push_back(std::move(*arg));
            }
            const std::uint64_t id = ++next_call_id;
            auto calls = world.get_resource_mut<zuv_gamesys::ScriptCalls>();
            if (!calls) return Fail("scripts are off");
            calls->push({kind.text, std::move(args), id, *target});
            tasks.push_back({at(instance).entity, node_id, LatentTask::Script{id}});
            return Pins{};
        }
        default:
            return Fail(fmt::format("{} can't be run", kind.title(ctx.data)));
    }
}

}  // namespace zuv_diagram::exec
