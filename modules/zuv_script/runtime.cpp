// The per-frame script step, the late update and the reset hook.

#include "zuv_script/runtime.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "zuv_base/fatal.hpp"
#include "zuv_collider/collision_events.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_input/input.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/conversions.hpp"
#include "zuv_script/dispatch.hpp"
#include "zuv_script/host_camera.hpp"
#include "zuv_script/host_context.hpp"
#include "zuv_script/host_transform.hpp"

namespace zuv_script {

namespace {

// The fixed step, and at most five of them per frame.
constexpr float kFixedStep = 0.016666668f;
constexpr float kFixedCap = 0.083333336f;

OptionalResources copy_resources(const World& world) {
    if (auto r = world.get_resource<zuv_resource::Resources>()) return r->resources;
    return std::nullopt;
}

zuv_core::Time read_time(const World& world) {
    const auto* cell = world.resource_cell<zuv_core::Time>();
    if (!cell) zuv_base::fatal("missing resource {}", "zuv_core::Time");
    return *world.resource<zuv_core::Time>();
}

// Alive, active through its ancestors, and its script not switched off.
bool can_run(const World& world, Entity e) {
    return world.is_alive(e) && zuv_scene::is_active(world, e) &&
           !zuv_gamesys::feature_disabled(world, e, "Script");
}

bool is_blank(std::string_view path) {
    // ASCII white space, plus the no-break and ideographic spaces that a
    // pasted path may carry.
    std::size_t i = 0;
    while (i < path.size()) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0d)) {
            ++i;
        } else if (path.substr(i, 2) == "\xc2\xa0" || path.substr(i, 2) == "\xc2\x85") {
            i += 2;
        } else if (path.substr(i, 3) == "\xe3\x80\x80" || path.substr(i, 3) == "\xe2\x80\xa8" ||
                   path.substr(i, 3) == "\xe2\x80\xa9" ||
                   (path.substr(i, 2) == "\xe2\x80" && i + 2 < path.size() &&
                    static_cast<unsigned char>(path[i + 2]) <= 0x8a)) {
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// Runs `f` on the object's record lent out of the table; the record goes
// back however `f` ends.
template <typename F>
void with_record(World& world, ScriptTable& table, Entity e, F&& f) {
    RecordLoan record(world, table, e);
    if (record) f(*record);
}

void call_hook(World& world, ScriptTable& table, Entity e, std::string_view name,
               std::vector<XValue> args, const OptionalResources& resources) {
    with_record(world, table, e, [&](ScriptRecord& record) {
        run_script_function(world, e, record, name, std::move(args), resources, &table);
    });
}
// The same by the Symbol of a hook called on every object every frame.
void call_hook(World& world, ScriptTable& table, Entity e, zuv_x::Symbol name,
               std::vector<XValue> args, const OptionalResources& resources) {
    with_record(world, table, e, [&](ScriptRecord& record) {
        run_script_function(world, e, record, name, std::move(args), resources, &table);
    });
}

// Whether a record of the table passes `test`. Most frames no record has
// timers, coroutines or an Init still to run: one walk of the table
// answers that for less than a look-up per object.
template <typename Test>
bool any_record(const ScriptTable& table, Test test) {
    for (const auto& [e, record] : table)
        if (test(record)) return true;
    return false;
}

// Interned once for the process: the step names them for every object.
zuv_x::Symbol fixed_update_name() {
    static const zuv_x::Symbol name = zuv_x::Symbol::permanent("FixedUpdate");
    return name;
}
zuv_x::Symbol update_name() {
    static const zuv_x::Symbol name = zuv_x::Symbol::permanent("Update");
    return name;
}

void run_timers(World& world, ScriptTable& table, Entity e, double now,
                const OptionalResources& res) {
    auto it = table.find(e);
    if (it == table.end() || it->second.timers.empty()) return;
    ScriptRecord& record = it->second;
    std::vector<ScriptTimer> due;
    std::vector<ScriptTimer> later;
    for (ScriptTimer& t : record.timers) (now >= t.due ? due : later).push_back(std::move(t));
    record.timers = std::move(later);
    for (const ScriptTimer& t : due) {
        if (!t.repeating) continue;
        ScriptTimer again = t;
        again.due = t.due + std::max(t.interval, 0.001);
        record.timers.push_back(std::move(again));
    }
    for (ScriptTimer& t : due) {
        if (!can_run(world, e)) break;
        call_hook(world, table, e, t.method, t.args, res);
    }
}

// Runs the object's due coroutines when it can run; looks at its record
// first, which most objects leave with nothing to do.
void run_coroutines(World& world, ScriptTable& table, Entity e, double now,
                    const OptionalResources& res) {
    auto found = table.find(e);
    if (found == table.end()) return;
    if (found->second.coroutines.empty() && found->second.starts.empty()) return;
    if (!can_run(world, e)) return;
    with_record(world, table, e, [&](ScriptRecord& record) {
        if (record.stopped) return;
        const XValue self = record.instance ? *record.instance : XValue::null();
        std::vector<CoroutineStart> starts = std::move(record.starts);
        record.starts.clear();
        for (CoroutineStart& s : starts) {
            HostContext ctx(world, e, res, &table);
            auto co = record.interp->start_coroutine(self, s.method, std::move(s.args), ctx);
            finish_run(world, record, ctx.requests);
            if (!co) {
                report_script_error(world, record.path, co.error());
                continue;
            }
            record.coroutines.push_back({std::move(*co), s.id, now});
        }
        std::size_t i = 0;
        while (world.is_alive(e)) {
            auto next = std::find_if(record.coroutines.begin() + static_cast<std::ptrdiff_t>(i),
                                     record.coroutines.end(),
                                     [&](const ScriptCoroutine& c) { return c.wake <= now; });
            if (next == record.coroutines.end()) break;
            ScriptCoroutine co = std::move(*next);
            record.coroutines.erase(next);
            HostContext ctx(world, e, res, &table);
            auto outcome = record.interp->run_block_limited(co.state, ctx);
            // A coroutine that stops itself ends here, even when it waits.
            const bool stopped_itself =
                std::any_of(ctx.requests.begin(), ctx.requests.end(), [&](const HostRequest& r) {
                    auto* stop = std::get_if<HostRequest::StopCoroutine>(&r.value);
                    return stop && stop->id == co.id;
                });
            finish_run(world, record, ctx.requests);
            if (!outcome) {
                report_script_error(world, record.path, outcome.error());
                continue;
            }
            if (outcome->kind == zuv_x::RunOutcome::Kind::Waiting && !stopped_itself) {
                const double w = outcome->seconds > 0.0 ? outcome->seconds : 0.000000001;
                co.wake = now + w;
                const std::size_t at = std::min(i, record.coroutines.size());
                record.coroutines.insert(
                    record.coroutines.begin() + static_cast<std::ptrdiff_t>(at), std::move(co));
                i = at + 1;
            }
        }
    });
}

// Runs one Diagram call on its target's script; the reply's outcome.
std::expected<std::optional<zuv_gamesys::ScriptValue>, std::string> answer_call(
    World& world, ScriptTable& table, const zuv_gamesys::ScriptCall& call,
    const OptionalResources& res) {
    const Entity target = call.target;
    if (!world.is_alive(target) || !table.contains(target)) {
        std::string name;
        if (auto n = world.get<zuv_scene::Name>(target)) name = n->value;
        return std::unexpected(fmt::format("{} has no script running", name));
    }
    if (!can_run(world, target))
        return std::unexpected(std::string("that object or its script is switched off"));
    std::vector<XValue> args;
    args.reserve(call.args.size());
    for (const auto& a : call.args) args.push_back(x_value_from_script_value(a));
    RecordLoan loan(world, table, target);
    ScriptRecord& record = *loan;
    std::expected<std::optional<zuv_gamesys::ScriptValue>, std::string> outcome;
    if (record.stopped || !record.interp) {
        outcome = std::unexpected(fmt::format("{} stopped after an error", record.path));
    } else if (!record.defines(call.function)) {
        outcome =
            std::unexpected(fmt::format("{} has no function `{}`", record.path, call.function));
    } else {
        HostContext ctx(world, target, res, &table);
        auto result =
            record.instance
                ? record.interp->call_method(*record.instance, call.function, std::move(args), ctx)
                : record.interp->call_function(call.function, std::move(args), ctx);
        finish_run(world, record, ctx.requests);
        // A failed call goes back to the Diagram only: the script keeps
        // running and nothing reaches the Console.
        if (result) {
            outcome = script_value_from_x_value(*result);
        } else {
            std::string text;
            result.error().write_text(text);
            outcome = std::unexpected(std::move(text));
        }
    }
    return outcome;
}

void answer_script_calls(World& world, ScriptTable& table, const OptionalResources& res) {
    std::vector<zuv_gamesys::ScriptCall> calls;
    {
        auto queue = world.get_resource_mut<zuv_gamesys::ScriptCalls>();
        if (!queue) return;
        calls = std::move(queue->requests);
        queue->requests.clear();
    }
    for (const auto& call : calls) {
        auto outcome = answer_call(world, table, call, res);
        // The function may have taken the queue away; the answer is lost then.
        if (auto queue = world.get_resource_mut<zuv_gamesys::ScriptCalls>())
            queue->replies.push_back({call.request_id, std::move(outcome)});
    }
}

// Ends the scripts whose component went away, loads or reloads the ones
// whose file is new or changed, and lists the objects left with a record
// and those of them that run.
void bring_in_line(World& world, ScriptTable& table, const std::vector<Entity>& scripted,
                   bool check_files, const OptionalResources& res,
                   std::vector<ScriptsInLine::Object>& objects, std::vector<Entity>& run_list) {
    // End the scripts whose component went away.
    std::vector<Entity> gone;
    for (const auto& [e, record] : table)
        if (!std::binary_search(scripted.begin(), scripted.end(), e)) gone.push_back(e);
    for (Entity e : gone) {
        auto node = table.extract(e);
        if (node.empty()) continue;
        if (world.is_alive(e))
            run_script_function(world, e, node.mapped(), "Final", {}, res, &table);
    }

    // Bring the records in line with the components; collect who runs.
    // Many objects run one file: its time stamp is read once per check.
    std::unordered_map<std::string, std::optional<std::filesystem::file_time_type>> stamps;
    const auto stamp_of = [&](const std::string& path) {
        auto [at, fresh] = stamps.try_emplace(path);
        if (fresh && res) at->second = res->modified_time(path);
        return at->second;
    };
    for (Entity e : scripted) {
        auto it = table.find(e);
        // The path is copied only for a load: most frames find every record
        // running the file its component names.
        std::string path;
        bool blank = false;
        bool current = false;
        {
            auto script = world.get<zuv_gamesys::Script>(e);
            const std::string_view named = script ? std::string_view(script->path) : "";
            blank = named.empty() || is_blank(named);
            current = !blank && it != table.end() && it->second.path == named;
            if (!blank && !current) path = named;
        }
        if (blank) {
            table.erase(e);
            continue;
        }
        bool reload = !current;
        if (!reload && check_files) {
            reload = stamp_of(it->second.path) != it->second.modified;
            if (reload) path = it->second.path;
        }
        if (reload) {
            if (it != table.end()) {
                auto node = table.extract(e);
                run_script_function(world, e, node.mapped(), "Final", {}, res, &table);
                if (node.mapped().path == path)
                    world.resource_mut<zuv_core::Console>()->push(zuv_core::ConsoleLevel::Info, "x",
                                                                  "reloaded " + path, kLogTarget);
            }
            ScriptRecord record = load_script(world, e, path, res);
            table.insert_or_assign(e, std::move(record));
        }
        const auto found = table.find(e);
        objects.push_back({e, found != table.end() && found->second.instance &&
                                  !found->second.defines(fixed_update_name())});
        if (can_run(world, e)) run_list.push_back(e);
    }
}

}  // namespace

void deliver_contact_events(World& world, ScriptTable& table,
                            std::span<const ContactHookEvent> events,
                            const OptionalResources& resources) {
    for (const ContactHookEvent& ev : events) {
        const char* name = ev.trigger ? (ev.started ? "OnTrigger" : "OnTriggerEnd")
                                      : (ev.started ? "OnCollision" : "OnCollisionEnd");
        const std::pair<Entity, Entity> sides[] = {{ev.a, ev.b}, {ev.b, ev.a}};
        const float signs[] = {1.0f, -1.0f};
        for (int s = 0; s < 2; ++s) {
            const auto [self, other] = sides[s];
            auto it = table.find(self);
            if (it == table.end() || !it->second.initialised || !can_run(world, self)) continue;
            with_record(world, table, self, [&](ScriptRecord& record) {
                std::vector<XValue> args{entity_value(other)};
                auto params = record.method_param_count(name);
                if (ev.started && params && *params >= 2)
                    args.push_back(contact_object(ev.point, ev.normal, ev.impulse, signs[s]));
                run_script_function(world, self, record, name, std::move(args), resources, &table);
            });
        }
    }
}

void run_script_step(World& world) {
    // Read while the runtime is in the world: out of it, nobody can borrow it.
    const auto* runtime_cell = world.resource_cell<ScriptRuntime>();
    if (!runtime_cell) return;
    const std::uint64_t runtime_writes = runtime_cell->counter.writes();
    // Out of the world while the scripts run, and back even if one throws.
    zuv_ecs::ResourceHold<ScriptRuntime> held = world.hold<ScriptRuntime>();
    if (!held) return;
    // Only script calls change Transforms until the step ends.
    const TransformSyncScope transforms(world);
    ScriptRuntime& runtime = *held;
    ScriptTable& table = runtime.instances;
    const OptionalResources res = copy_resources(world);
    const zuv_core::Time time = read_time(world);
    const double now = time.elapsed;
    const float dt = time.delta;
    const bool check_files =
        now < runtime.last_reload_check || !(now - runtime.last_reload_check <= 0.5);
    if (check_files) runtime.last_reload_check = now;

    // Contacts that the previous frame's physics step published.
    if (world.get_resource<zuv_gamesys::physics::CollisionEvents>()) {
        std::vector<ContactHookEvent> events;
        {
            auto published = world.get_resource<zuv_gamesys::physics::CollisionEvents>();
            events.reserve(published->events.size());
            for (const auto& ev : published->events)
                events.push_back({ev.entity_a, ev.entity_b, ev.point, ev.normal, ev.impulse,
                                  ev.started, ev.trigger});
        }
        deliver_contact_events(world, table, events, res);
    }

    // Taken before the components are read, so that anything changed from
    // here on makes the next frame look again.
    const ScriptsInLine::Seen seen{world.serial(), world.writes<zuv_gamesys::Script>(),
                                   runtime_writes};
    ScriptsInLine& in_line = runtime.in_line;
    std::vector<Entity> run_list;
    if (check_files || in_line.seen != seen) {
        in_line.seen.reset();
        in_line.objects.clear();
        const std::vector<Entity> scripted = world.query<zuv_gamesys::Script>();
        run_list.reserve(scripted.size());
        bring_in_line(world, table, scripted, check_files, res, in_line.objects, run_list);
        in_line.seen = seen;
    } else {
        run_list.reserve(in_line.objects.size());
        for (const ScriptsInLine::Object& object : in_line.objects)
            if (can_run(world, object.entity)) run_list.push_back(object.entity);
    }

    // Init, once per record.
    if (any_record(table, [](const ScriptRecord& record) { return !record.initialised; })) {
        for (Entity e : run_list) {
            auto it = table.find(e);
            if (it == table.end() || it->second.initialised) continue;
            with_record(world, table, e, [&](ScriptRecord& record) {
                record.initialised = true;
                run_script_function(world, e, record, "Init", {}, res, &table);
            });
        }
    }

    // A click goes to the object under the cursor, on the run list or not.
    std::optional<Vec2> cursor;
    if (auto input = world.get_resource<zuv_input::Input>()) {
        if (input->was_pressed("MouseLeft")) cursor = input->mouse_position;
    }
    if (cursor) {
        if (auto click = pick_object_at_cursor(world, *cursor)) {
            auto it = table.find(click->entity);
            if (it != table.end() && can_run(world, click->entity) && it->second.initialised &&
                it->second.defines("OnClick"))
                deliver_click(table, world, *click, res);
        }
    }

    answer_script_calls(world, table, res);

    if (any_record(table, [](const ScriptRecord& record) { return !record.timers.empty(); }))
        for (Entity e : run_list) run_timers(world, table, e, now, res);
    if (any_record(table, [](const ScriptRecord& record) {
            return !record.coroutines.empty() || !record.starts.empty();
        }))
        for (Entity e : run_list) run_coroutines(world, table, e, now, res);

    float acc = runtime.fixed_accumulator + dt;
    acc = std::isnan(acc) ? kFixedCap : std::min(acc, kFixedCap);
    while (acc >= kFixedStep) {
        acc -= kFixedStep;
        // While no Script changed since the records were brought in line,
        // those known to lack FixedUpdate are passed over unseen. The run
        // list is a part of the objects, in the same order.
        const bool as_seen = world.serial() == seen.serial &&
                             world.writes<zuv_gamesys::Script>() == seen.script_writes;
        std::size_t object = 0;
        for (Entity e : run_list) {
            while (object < in_line.objects.size() && in_line.objects[object].entity != e) ++object;
            if (as_seen && object < in_line.objects.size() &&
                in_line.objects[object].no_fixed_update)
                continue;
            if (!can_run(world, e)) continue;
            auto it = table.find(e);
            if (it == table.end() || !it->second.defines(fixed_update_name())) continue;
            call_hook(world, table, e, fixed_update_name(),
                      {XValue::number(static_cast<double>(kFixedStep))}, res);
        }
    }
    runtime.fixed_accumulator = acc;

    for (Entity e : run_list) {
        if (!can_run(world, e)) continue;
        // The argument list comes from the interpreter's pool and goes back
        // to it: no allocation per object per frame.
        with_record(world, table, e, [&](ScriptRecord& record) {
            std::vector<XValue> args =
                record.interp ? record.interp->argument_list() : std::vector<XValue>();
            args.push_back(XValue::number(static_cast<double>(dt)));
            run_script_function(world, e, record, update_name(), std::move(args), res, &table);
        });
    }
}

void run_late_update(World& world) {
    zuv_ecs::ResourceHold<ScriptRuntime> held = world.hold<ScriptRuntime>();
    if (!held) return;
    ScriptTable& table = held->instances;
    std::vector<Entity> late;
    for (const auto& [e, record] : table)
        if (record.initialised && record.defines("LateUpdate")) late.push_back(e);
    if (!late.empty()) {
        const OptionalResources res = copy_resources(world);
        const float dt = read_time(world).delta;
        zuv_scene::propagate_transforms(world);
        const TransformSyncScope transforms(world);
        for (Entity e : late) {
            if (!can_run(world, e)) continue;
            call_hook(world, table, e, "LateUpdate", {XValue::number(static_cast<double>(dt))},
                      res);
        }
        zuv_scene::propagate_transforms(world);
    }
}

void x_scripts(zuv_core::App& app) {
    run_script_step(app.world);
}
void x_late_update(zuv_core::App& app) {
    run_late_update(app.world);
}

void ScriptRuntime::reset(World& world) {
    // The fresh runtime is what goes back, even if a Final throws.
    zuv_ecs::ResourceHold<ScriptRuntime> held = world.hold<ScriptRuntime>();
    if (!held) return;
    ScriptRuntime old = std::exchange(*held, ScriptRuntime{});
    const OptionalResources res = copy_resources(world);
    std::vector<Entity> entities;
    entities.reserve(old.instances.size());
    for (const auto& [e, record] : old.instances) entities.push_back(e);
    for (Entity e : entities) {
        auto node = old.instances.extract(e);
        if (node.empty()) continue;
        if (world.is_alive(e))
            run_script_function(world, e, node.mapped(), "Final", {}, res, &old.instances);
    }
}

void install(zuv_core::App& app) {
    app.world.insert_resource(ScriptRuntime{});
    app.stage_systems(zuv_core::Stage::Update).push_back({"x_scripts", x_scripts, true});
    app.stage_systems(zuv_core::Stage::PostUpdate)
        .push_back({"x_late_update", x_late_update, true});
}

}  // namespace zuv_script
