// The simple host operations, the request list and the script record's
// own bookkeeping.

#include "zuv_script/host_context.hpp"

#include <algorithm>

#include "zuv_core/console.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_script/dispatch.hpp"
#include "zuv_x/records.hpp"

namespace zuv_script {

bool HostContext::is_module(std::string_view name) {
    return is_host_module_name(name);
}

HostResult HostContext::call_module(std::string_view module, std::string_view member,
                                    std::span<const XValue> args) {
    return dispatch_module_call(*this, entity, module, member, args);
}

void HostContext::display(std::string_view text) {
    const std::string source = entity_display_name(world, entity);
    world.resource_mut<zuv_core::Console>()->push(zuv_core::ConsoleLevel::Info, source, text,
                                                  kLogTarget);
}

// The reason for a failed read is dropped here, so the caller learns only that there is no text.
std::optional<std::string> HostContext::resolve_import(std::string_view path) {
    if (!resources) return std::nullopt;
    auto text = resources->read_text(path);
    if (!text) return std::nullopt;
    return std::move(*text);
}

// The list is moved out and cleared first, so anything added to `requests` during the work can't
// disturb the loop. Requests run in the order they were queued. Kinds other than Destroy and Scene
// are dropped without a word.
void apply_requests(World& world, HostRequests& requests) {
    HostRequests list = std::move(requests);
    requests.clear();
    for (HostRequest& r : list) {
        if (auto* d = std::get_if<HostRequest::Destroy>(&r.value)) {
            zuv_scene::despawn_recursive(world, d->entity);
        } else if (auto* s = std::get_if<HostRequest::Scene>(&r.value)) {
            zuv_gamesys::push_scene_event(world, std::move(s->request));
        }
    }
}

void finish_run(World& world, ScriptRecord& record, HostRequests& requests) {
    // This must come first: apply_requests empties the list and would lose the timers and
    // coroutines meant for the record.
    record.absorb_requests(requests);
    apply_requests(world, requests);
}

// ---- ScriptRecord ------------------------------------------------------------

bool ScriptRecord::take_request(HostRequest& request) {
    // True means the request was used up and its contents may have been moved out, so the caller
    // must discard it. False leaves it untouched for the world.
    if (auto* t = std::get_if<HostRequest::Timer>(&request.value)) {
        timers.push_back(std::move(t->timer));
        return true;
    }
    if (auto* c = std::get_if<HostRequest::CancelTimer>(&request.value)) {
        // Requests arrive in order, so a timer set and cancelled in the same run is already in the
        // list and is removed here.
        std::erase_if(timers, [&](const ScriptTimer& t) { return t.id == c->id; });
        return true;
    }
    if (auto* s = std::get_if<HostRequest::StartCoroutine>(&request.value)) {
        starts.push_back(std::move(s->start));
        return true;
    }
    if (auto* s = std::get_if<HostRequest::StopCoroutine>(&request.value)) {
        std::erase_if(coroutines, [&](const ScriptCoroutine& c) { return c.id == s->id; });
        // A coroutine started earlier in the same run is still waiting in `starts`, so both lists
        // must be searched.
        std::erase_if(starts, [&](const CoroutineStart& c) { return c.id == s->id; });
        return true;
    }
    return false;
}

void ScriptRecord::absorb_requests(HostRequests& requests) {
    // Closes the gaps in place and keeps the order: Timer, Destroy, Timer, Scene becomes Destroy,
    // Scene with `kept` at 2. The index check avoids moving a request onto itself.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (take_request(requests[i])) continue;
        if (kept != i) requests[kept] = std::move(requests[i]);
        ++kept;
    }
    requests.erase(requests.begin() + static_cast<std::ptrdiff_t>(kept), requests.end());
}

std::string ScriptRecord::display_name() const {
    if (instance && instance->kind() == zuv_x::Kind::Instance)
        return std::string(instance->as_instance()->cls->name().text());
    return std::string(file_stem(path));
}

bool ScriptRecord::defines(std::string_view name) const {
    const std::optional<zuv_x::Symbol> symbol = zuv_x::Symbol::find(name);
    return symbol && defines(*symbol);
}

bool ScriptRecord::defines(zuv_x::Symbol name) const {
    // Once there is an instance, it alone decides, and a global function of that name doesn't
    // count. Without one, the global must hold a function, not just any value.
    if (instance) return instance->kind() == zuv_x::Kind::Instance && instance->has_function(name);
    if (!interp) return false;
    auto g = interp->global(name);
    return g && g->kind() == zuv_x::Kind::Function;
}

// Counts parameters for methods of an instance only. A script of plain global functions gives
// none, even for a name that `defines` accepts.
std::optional<std::size_t> ScriptRecord::method_param_count(std::string_view name) const {
    if (!instance || instance->kind() != zuv_x::Kind::Instance) return std::nullopt;
    auto sym = zuv_x::Symbol::find(name);
    if (!sym) return std::nullopt;
    const zuv_x::XFunc* fn = instance->as_instance()->cls->find_method(*sym);
    if (!fn) return std::nullopt;
    return fn->fn().params.size();
}

std::string_view file_stem(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Without this line the last dot would cut ".." down to ".".
    if (name == "..") return name;
    const std::size_t dot = name.find_last_of('.');
    // A leading dot doesn't start an extension: "a/.cfg" gives ".cfg", while "a/b.c.d" gives
    // "b.c". The result is a view into `path` and must not outlive its text.
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

}  // namespace zuv_script
