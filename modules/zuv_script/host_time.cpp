// The Time and Diagram host modules.

#include "zuv_script/host_time.hpp"

#include <atomic>
#include <cmath>

#include <fmt/format.h>

#include "zuv_core/time.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_script/conversions.hpp"
#include "zuv_script/host_diagram.hpp"
#include "zuv_script/host_math.hpp"

namespace zuv_script {

namespace {

using zuv_x::Kind;

// Atomic, so calls from different threads can't draw the same id. Counting starts at 1, which
// keeps 0 from being the first id handed out.
std::atomic<std::uint64_t> g_schedule_ids{1};

// ---- Clock ----------------------------------------------------------------------

HostResult delta(ModuleCall& call) {
    // The clock functions use the Time resource without testing for it, so the world must hold one
    // before a script can call them.
    return number_value(call.world().resource<zuv_core::Time>()->delta);
}

HostResult elapsed(ModuleCall& call) {
    return XValue::number(call.world().resource<zuv_core::Time>()->elapsed);
}

HostResult frame(ModuleCall& call) {
    return XValue::integer(
        static_cast<std::int64_t>(call.world().resource<zuv_core::Time>()->frame));
}

HostResult scale(ModuleCall& call) {
    return number_value(call.world().resource<zuv_core::Time>()->scale);
}

HostResult set_scale(ModuleCall& call) {
    const XValue* v = call.arg(0);
    if (!v || !v->is_number()) return host_error("SetScale(scale) expects a number");
    // A NaN or infinite scale would poison every later delta and the
    // elapsed time for good; so would a number too large for 32 bits.
    const float scale = static_cast<float>(v->number_value());
    // The test is on the narrowed value: 1e39 is finite as a double but not as a float, so testing
    // the script's own number would let it through.
    if (!std::isfinite(scale)) return host_error("SetScale(scale) expects a finite number");
    call.world().resource_mut<zuv_core::Time>()->scale = scale;
    return XValue::null();
}

// ---- Timers and coroutines -------------------------------------------------------

std::vector<XValue> extra_arguments(const ModuleCall& call, std::size_t first) {
    // Guards the iterator arithmetic below, which must not step past the end. For After(2, "Fire",
    // 7, 8) `first` is 2 and the result is 7 and 8; without extra arguments it is empty.
    if (call.args.size() <= first) return {};
    return std::vector<XValue>(call.args.begin() + static_cast<std::ptrdiff_t>(first),
                               call.args.end());
}

// Shared by After and Every. Nothing is scheduled here: the checked arguments become a
// ScriptTimer, which is queued in the context's requests. An id is drawn only once all checks have
// passed, so a refused call uses none up.
HostResult schedule_timer(ModuleCall& call, bool repeating) {
    auto delay = read_optional_number(call.arg(0), "the delay in seconds");
    if (!delay) return std::unexpected(std::move(delay.error()));
    const XValue* method = call.arg(1);
    if (!method || method->kind() != Kind::String)
        return host_error("the method name must be a STRING");
    std::string name(method->as_text());
    // `current` can be a different object from the one whose script is running. The method name
    // would then be meant for another object, so the call is refused.
    if (call.current != call.ctx.entity) return host_error("timers call this script's own methods");
    // The due time is on the scaled game clock. At elapsed 10, After(2.5, ...) is due at 12.5 and
    // After(-3, ...) at 10.
    const double now = call.world().resource<zuv_core::Time>()->elapsed;

    ScriptTimer timer;
    timer.id = next_schedule_id();
    timer.method = std::move(name);
    timer.args = extra_arguments(call, 2);
    const double d = static_cast<double>(*delay);
    // A negative delay fires at the next check; NaN counts as 0 (0.001 for
    // the interval).
    timer.due = now + host_math::at_least(d, 0.0);
    timer.repeating = repeating;
    // The floor keeps a repeating timer's interval above zero. It applies to the interval only:
    // Every(0, ...) is first due at once and has an interval of 0.001.
    if (repeating) timer.interval = host_math::at_least(d, 0.001);
    // Read before the timer is moved into the request on the next line; the script needs this id
    // for Cancel.
    const auto id = static_cast<std::int64_t>(timer.id);
    call.ctx.requests.push_back(HostRequest{HostRequest::Timer{std::move(timer)}});
    return XValue::integer(id);
}

HostResult after(ModuleCall& call) {
    return schedule_timer(call, false);
}
HostResult every(ModuleCall& call) {
    return schedule_timer(call, true);
}

// The coroutine counterpart of schedule_timer: the method does not run during this call, only a
// request is queued. Arguments after the name are copied into it, since it outlives the call.
HostResult start(ModuleCall& call) {
    const XValue* method = call.arg(0);
    if (!method || method->kind() != Kind::String) return host_error("Start(\"Method\", ...)");
    std::string name(method->as_text());
    if (call.current != call.ctx.entity)
        return host_error("coroutines run this script's own methods");
    CoroutineStart request;
    request.id = next_schedule_id();
    request.method = std::move(name);
    request.args = extra_arguments(call, 1);
    const auto id = static_cast<std::int64_t>(request.id);
    call.ctx.requests.push_back(HostRequest{HostRequest::StartCoroutine{std::move(request)}});
    return XValue::integer(id);
}

// An INTEGER, or a FLOAT without fraction.
std::optional<std::uint64_t> schedule_id_arg(const XValue* v) {
    // A missing argument and a value of the wrong kind both give none, which the callers turn into
    // their own error text. 5 and 5.0 both give id 5, while 5.5 is refused.
    if (!v) return std::nullopt;
    if (v->kind() == Kind::Integer) return static_cast<std::uint64_t>(v->as_int());
    if (v->kind() == Kind::Float && zuv_x::float_is_integral(v->as_float()))
        return static_cast<std::uint64_t>(zuv_x::float_to_int(v->as_float()));
    return std::nullopt;
}

HostResult cancel(ModuleCall& call) {
    const auto id = schedule_id_arg(call.arg(0));
    if (!id) return host_error("Cancel(timer) takes what After or Every gave back");
    // Whether the id names a live timer is not looked at here, so an old or unknown id still gives
    // NULL. Timers and coroutines draw from one counter, so a coroutine's id is not also a
    // timer's.
    call.ctx.requests.push_back(HostRequest{HostRequest::CancelTimer{*id}});
    return XValue::null();
}

HostResult stop(ModuleCall& call) {
    const auto id = schedule_id_arg(call.arg(0));
    if (!id) return host_error("Stop(coroutine) takes what Start gave back");
    call.ctx.requests.push_back(HostRequest{HostRequest::StopCoroutine{*id}});
    return XValue::null();
}

// The functions marked Acts::Own are those that queue requests for the running script; the ones
// that read or set the clock are marked Acts::None.
constexpr ModuleFunction kTimeFunctions[] = {
    // clang-format off
    {"Delta", delta, "()", "NUMBER", Acts::None, "the seconds of this frame, scaled"},
    {"Elapsed", elapsed, "()", "NUMBER", Acts::None, "the seconds since play started, scaled"},
    {"Frame", frame, "()", "INTEGER", Acts::None, "the number of the frame"},
    {"Scale", scale, "()", "NUMBER", Acts::None, "how fast game time runs (1 is real time)"},
    {"SetScale", set_scale, "(NUMBER)", "NULL", Acts::None, "sets the time scale"},
    {"After", after, "(NUMBER seconds, STRING method, any, ...)", "INTEGER", Acts::Own, "calls one of this script's functions once, later; gives the timer"},
    {"Every", every, "(NUMBER seconds, STRING method, any, ...)", "INTEGER", Acts::Own, "calls one of this script's functions again and again; gives the timer"},
    {"Start", start, "(STRING method, any, ...)", "INTEGER", Acts::Own, "runs one of this script's functions as a coroutine; gives the coroutine"},
    {"Stop", stop, "(INTEGER coroutine)", "NULL", Acts::Own, "ends a coroutine Start gave"},
    {"Cancel", cancel, "(INTEGER timer)", "NULL", Acts::Own, "cancels a timer After or Every gave"},
    // clang-format on
};

// ---- Diagram --------------------------------------------------------------------

HostResult emit(ModuleCall& call) {
    const XValue* name = call.arg(0);
    if (!name || name->kind() != Kind::String) return host_error("Emit(\"EventName\"[, value])");
    zuv_gamesys::GameEvent event;
    event.name = std::string(name->as_text());
    if (const XValue* value = call.arg(1)) {
        event.payload = script_value_from_x_value(*value);
        // Conversion comes before the queue lookup, so a value that can't be sent is reported even
        // when diagrams are off. Without a second argument the payload is left as the event was
        // built.
        if (!event.payload) return host_error("this value can't be sent to a diagram");
    }
    auto queue = call.world().get_resource_mut<zuv_gamesys::EventQueue>();
    if (!queue) return host_error("diagrams are off");
    // The sender is the current object, which need not be the one whose script is running.
    event.sender = call.current;
    queue->push(std::move(event));
    return XValue::null();
}

constexpr ModuleFunction kDiagramFunctions[] = {
    // clang-format off
    {"Emit", emit, "(STRING event[, value])", "NULL", Acts::None, "sends an event, with an optional value, to the scene's Diagrams"},
    // clang-format on
};

}  // namespace

std::uint64_t next_schedule_id() {
    // fetch_add gives the value before the addition, so the first caller gets 1. Relaxed order is
    // enough because the ids only have to differ; no other data is published through the counter.
    return g_schedule_ids.fetch_add(1, std::memory_order_relaxed);
}

const HostModule time_module{"Time", kTimeFunctions};
const HostModule diagram_module{"Diagram", kDiagramFunctions};

}  // namespace zuv_script
