// Calls, reads and writes through a FEATURE value: an engine feature goes
// to its host module with the feature's object as the current object; a
// script feature goes into that object's running script.

#include <fmt/format.h>

#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_script/dispatch.hpp"
#include "zuv_script/features.hpp"
#include "zuv_script/loading.hpp"

namespace zuv_script {

namespace gs = zuv_gamesys;

namespace {

// The error for a context whose `scripts` pointer is null; engine features stay usable there.
constexpr std::string_view kNoScripts = "scripts aren't reachable here";

// Rewrites the object's DisabledFeatures for `name`: every spelling of it
// goes, and it comes back once when switching off. The list stays even
// when it ends up empty.
void switch_feature(World& world, Entity e, std::string_view name, bool on) {
    // The component has to exist before get_mut, whose result is used below without a test.
    if (!world.has<gs::DisabledFeatures>(e)) world.insert(e, gs::DisabledFeatures{});
    auto list = world.get_mut<gs::DisabledFeatures>(e);
    // With names {"audio", "Audio"}, switching "AUDIO" off leaves {"AUDIO"} and switching it on
    // leaves an empty list. Erasing first also keeps repeated calls from piling up duplicates.
    std::erase_if(list->names,
                  [&](const std::string& n) { return gs::equals_ascii_case_insensitive(n, name); });
    if (!on) list->names.emplace_back(name);
}

}  // namespace

// The order of the tests decides which error a script sees: a dead object first, then the engine
// route, which needs no script records, and then the conditions for entering another object's
// script.
HostResult HostContext::call_other_object(zuv_x::FeatureRef target, std::string_view function,
                                          std::span<const XValue> args) {
    const Entity e = entity_from_id(target.entity);
    if (!world.is_alive(e)) return host_error(std::string(kObjectGone));
    if (is_engine_feature(target.name))
        return dispatch_module_call(*this, e, target.name, function, args);
    // A script feature of the running object itself is refused on this path, while its engine
    // features were already routed above.
    if (e == entity) return host_error(script_feature_error(world, e, target.name, true));
    if (!scripts) return host_error(std::string(kNoScripts));
    if (!find_matching_record(*scripts, e, target.name))
        return host_error(script_feature_error(world, e, target.name, false));

    // The lookup above has established that a matching record exists. The loan lasts until this
    // function returns, so the call and absorb_requests work on the same record.
    RecordLoan loan(world, *scripts, e);
    ScriptRecord& record = *loan;
    if (record.stopped) {
        return host_error(
            fmt::format("{}'s script stopped after an error", entity_display_name(world, e)));
    }
    // The callee gets a context with `e` as its own object, so what it does without naming an
    // object applies to `e`, and its requests collect apart from the caller's.
    HostContext callee(world, e, resources, scripts);
    std::vector<XValue> copies(args.begin(), args.end());
    // A record with an instance runs the function as a method on it; one without runs a free
    // function of the script.
    std::expected<XValue, zuv_x::XError> result =
        record.instance
            ? record.interp->call_method(*record.instance, function, std::move(copies), callee)
            : record.interp->call_function(function, std::move(copies), callee);
    // The callee keeps its timers and coroutines; its world requests wait
    // for the end of the outermost run, after the caller's earlier ones.
    record.absorb_requests(callee.requests);
    // This comes before the result is tested, so requests made ahead of a failing statement are
    // still passed on.
    for (HostRequest& r : callee.requests) requests.push_back(std::move(r));
    if (!result) return host_error(std::move(result.error().message));
    return std::move(*result);
}

// "Enabled" is answered here for engine and script features alike and never reaches a module or a
// class, so a script's own field of that name can't be read this way.
HostResult HostContext::get_field(zuv_x::FeatureRef target, std::string_view field) {
    const Entity e = entity_from_id(target.entity);
    if (!world.is_alive(e)) return host_error(std::string(kObjectGone));
    const std::string_view name = target.name;
    const bool engine = is_engine_feature(name);
    if (field == "Enabled") {
        if (name == "Model") {
            // A missing component reads as FALSE, whereas set_field reports it as an error.
            auto m = world.get<gs::Model>(e);
            return XValue::boolean(m && m->visible);
        }
        if (name == "Sprite") {
            auto s = world.get<gs::Sprite>(e);
            return XValue::boolean(s && s->visible);
        }
        if (name == "Camera") {
            auto c = world.get<gs::Camera>(e);
            return XValue::boolean(c && c->active);
        }
        // All script features of an object share the one entry "Script", whatever name the
        // reference carries.
        return XValue::boolean(!gs::feature_disabled(world, e, engine ? name : "Script"));
    }
    // Reading an engine field is a module call without arguments under the field's own name;
    // set_field uses the name with "Set" in front.
    if (engine) return dispatch_module_call(*this, e, name, field, {});
    if (!scripts) return host_error(std::string(kNoScripts));
    ScriptRecord* record = find_matching_record(*scripts, e, name);
    if (!record) return host_error(script_feature_error(world, e, name, e == entity));
    // as_instance below needs a value of kind Instance, so a record without one is turned away
    // first.
    if (!record->instance || record->instance->kind() != zuv_x::Kind::Instance)
        return host_error("this script has no class to read fields from");
    if (auto value = record->instance->as_instance()->get_field(field)) return std::move(*value);
    return host_error(missing_field_error(*record->instance, field));
}

std::expected<void, std::string> HostContext::set_field(zuv_x::FeatureRef target,
                                                        std::string_view field, XValue value) {
    const Entity e = entity_from_id(target.entity);
    if (!world.is_alive(e)) return std::unexpected(std::string(kObjectGone));
    const std::string_view name = target.name;
    const bool engine = is_engine_feature(name);
    if (field == "Enabled") {
        // Any value is accepted and judged by its truthiness, not just a BOOL.
        const bool on = value.is_truthy();
        if (name == "Transform" || name == "Entity")
            return std::unexpected(fmt::format(
                "{} can't be switched off; use BeActive(FALSE) for the whole object", name));
        // Model, Camera and Sprite keep their switch in the component itself, the same flag
        // get_field reads, and leave DisabledFeatures alone.
        if (name == "Model") {
            auto m = world.get_mut<gs::Model>(e);
            if (!m) return std::unexpected(std::string("no Model"));
            m->visible = on;
            return {};
        }
        if (name == "Camera") {
            auto c = world.get_mut<gs::Camera>(e);
            if (!c) return std::unexpected(std::string("no Camera"));
            c->active = on;
            return {};
        }
        if (name == "Sprite") {
            auto s = world.get_mut<gs::Sprite>(e);
            if (!s) return std::unexpected(std::string("no Sprite"));
            s->visible = on;
            return {};
        }
        switch_feature(world, e, engine ? name : "Script", on);
        // Switching Audio off also queues a stop for the object's sound; switching it on queues
        // nothing. Without a SoundCommands resource the switch above still takes effect.
        if (name == "Audio" && !on) {
            // Built in place: a temporary command moved into the list makes
            // g++ warn about the variant's unused text member.
            if (auto audio = world.get_resource_mut<gs::SoundCommands>())
                audio->commands.emplace_back().value.emplace<gs::SoundCommand::Stop>(e);
        }
        return {};
    }
    if (engine) {
        // Writing "Volume" calls the module's "SetVolume" with the value as its single argument.
        // What the setter returns is dropped; its error is passed on.
        const std::string setter = fmt::format("Set{}", field);
        const XValue one[] = {std::move(value)};
        auto result = dispatch_module_call(*this, e, name, setter, one);
        if (!result) return std::unexpected(std::move(result.error()));
        return {};
    }
    if (!scripts) return std::unexpected(std::string(kNoScripts));
    ScriptRecord* record = find_matching_record(*scripts, e, name);
    if (!record) return std::unexpected(script_feature_error(world, e, name, e == entity));
    if (!record->instance || record->instance->kind() != zuv_x::Kind::Instance)
        return std::unexpected(std::string("this script has no class to set fields on"));
    // The write goes through the interpreter, and a refusal from it becomes this function's error.
    return record->interp->set_instance_field(*record->instance, field, std::move(value));
}

}  // namespace zuv_script
