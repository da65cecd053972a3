#pragma once
// The script host: the one implementation of zuv_x::ScriptHost. A
// HostContext lives for exactly one entry into an interpreter (loading a
// script, running one of its functions, a cross-object call) and borrows the
// World for that time. It knows:
// - `world`: the World, used exclusively by this call;
// - `entity`: the object whose script runs (DISPLAY names it, Log names it,
//   module calls act on it unless a feature value names another object);
// - `resources`: the project's files, or none: the caller's, borrowed for
//   the entry (a context made from a temporary keeps it itself);
// - `scripts`: the runtime's table of running scripts, or null while a
//   script is being loaded ("scripts aren't reachable here");
// - `requests`: work queued during the call, handled after it returns.
//
// Module calls go through dispatch_module_call (dispatch.hpp); spawning,
// features and cross-object calls are implemented in spawn.cpp,
// features.cpp and cross_object.cpp.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zuv_ecs/world.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_script/record.hpp"
#include "zuv_script/requests.hpp"
#include "zuv_x/host.hpp"

namespace zuv_script {

// The log target of what scripts write (DISPLAY, Log) and of the errors of
// their files and calls, as Console lines mirror them to the log.
inline constexpr std::string_view kLogTarget = "zuv_script";

using zuv_x::XValue;
using HostResult = zuv_x::HostValue;  // std::expected<XValue, std::string>

class HostContext final : public zuv_x::ScriptHost {
  public:
    // Borrows the caller's resources, which outlive the entry: a copy of
    // them for every call would cost more than many a call itself.
    HostContext(World& world, Entity entity,
                const std::optional<zuv_resource::ProjectResources>& resources,
                ScriptTable* scripts)
        : resources(resources), world(world), entity(entity), scripts(scripts) {}
    HostContext(World& world, Entity entity,
                std::optional<zuv_resource::ProjectResources>&& resources, ScriptTable* scripts)
        : owned_(std::move(resources)),
          resources(owned_),
          world(world),
          entity(entity),
          scripts(scripts) {}
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;

  private:
    std::optional<zuv_resource::ProjectResources> owned_;

  public:
    const std::optional<zuv_resource::ProjectResources>& resources;
    World& world;
    HostRequests requests;
    Entity entity;
    ScriptTable* scripts;

    // The twenty host module names, byte for byte.
    bool is_module(std::string_view name) override;
    HostResult call_module(std::string_view module, std::string_view member,
                           std::span<const XValue> args) override;
    // A Console information line whose source is the object's display name.
    void display(std::string_view text) override;
    // The file's text through the resources; none on any failure.
    std::optional<std::string> resolve_import(std::string_view path) override;
    HostResult spawn(std::span<const XValue> args, bool invoke) override;
    HostResult features(std::string_view builtin, std::span<const XValue> args) override;
    HostResult call_other_object(zuv_x::FeatureRef feature, std::string_view member,
                                 std::span<const XValue> args) override;
    HostResult get_field(zuv_x::FeatureRef feature, std::string_view member) override;
    std::expected<void, std::string> set_field(zuv_x::FeatureRef feature, std::string_view member,
                                               XValue value) override;
};

// Ends a run of a script record: the record takes its script-local
// requests, the rest are applied to the world.
void finish_run(World& world, ScriptRecord& record, HostRequests& requests);

}  // namespace zuv_script
