#pragma once
// One object's running script: its own interpreter, the instance of the
// file's main class, its timers and coroutines, and the two flags the frame
// step keeps. The runtime's table owns the records, one per object; whoever
// runs a record's code takes it out of the table first and puts it back
// afterwards (only while the object is still alive), so a script that is
// running is never reachable through the table.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuv_gamesys/requests.hpp"
#include "zuv_script/requests.hpp"
#include "zuv_x/interp.hpp"

namespace zuv_script {

// A started coroutine, resumed by the frame step once `wake` (seconds on
// the Time::elapsed clock) has come.
using zuv_x::XValue;

struct ScriptCoroutine {
    zuv_x::Coroutine state;
    std::uint64_t id = 0;
    double wake = 0.0;
};

struct ScriptRecord {
    // The interpreter comes first so that it outlives everything below that
    // may point into its classes and syntax trees.
    std::unique_ptr<zuv_x::Interp> interp;
    // Project-relative path, as the Script component gave it.
    std::string path;
    std::vector<ScriptTimer> timers;
    std::vector<ScriptCoroutine> coroutines;
    std::vector<CoroutineStart> starts;
    // The instance of the main class; none for a classless script or a
    // failed load.
    std::optional<zuv_x::XValue> instance;
    // The file's time stamp at load; none without resources or for a pack.
    std::optional<std::filesystem::file_time_type> modified;
    // Set once Init has been attempted.
    bool initialised = false;
    // Set until loading succeeds, and again when a hook fails.
    bool stopped = true;

    // Takes one script-local request (timer, cancel, coroutine start or
    // stop) into the record's lists; false for destroy and scene requests.
    bool take_request(HostRequest& request);
    // Offers every request in order and leaves only the unconsumed ones.
    void absorb_requests(HostRequests& requests);

    // The instance's class name, or the path's file stem without one.
    std::string display_name() const;
    // Whether the instance's class chain has a method `name` (with an
    // instance), or a global function `name` (without one).
    bool defines(std::string_view name) const;
    bool defines(zuv_x::Symbol name) const;
    // Parameter count of the first method `name` in the instance's class
    // chain; none without an instance or without such a method.
    std::optional<std::size_t> method_param_count(std::string_view name) const;
};

using ScriptTable = std::unordered_map<Entity, ScriptRecord, zuv_gamesys::EntityHash>;

// The last path component without its last extension. A component whose
// only dot is its first character, and "..", keep their whole text.
std::string_view file_stem(std::string_view path);

}  // namespace zuv_script
