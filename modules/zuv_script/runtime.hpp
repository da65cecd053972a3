#pragma once
// The script runtime: one running script per object with a Script
// component, driven every frame by the systems `x_scripts` (Update) and
// `x_late_update` (PostUpdate), both pausable. While either runs, the
// runtime is out of the world, so host functions may borrow the world
// freely; they reach the runtime's table only through their HostContext.
//
// Hooks a script may define (as methods of its main class, or as global
// functions of a classless script): Init, Update(dt), FixedUpdate(dt),
// LateUpdate(dt), Final, OnClick([event]) and the collision hooks
// OnCollision / OnCollisionEnd / OnTrigger / OnTriggerEnd (other[, contact]).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_core/app.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_script/loading.hpp"
#include "zuv_script/record.hpp"
#include "zuv_x/error.hpp"

namespace zuv_script {

// One field of a script as editors and Diagrams see it.
struct ScriptFieldInfo {
    std::string name;
    // "STRING", "INTEGER", ..., or a class name.
    std::string type_text;
    std::string value_text;
    std::optional<zuv_gamesys::FieldValue> value;
    // 0 plain, 1 PUBLIC, 2 EDIT.
    std::uint8_t kind = 0;
};

struct DeclaredFields {
    std::vector<ScriptFieldInfo> fields;
    std::optional<std::string> error;
};

struct DeclaredFieldsEntry {
    std::optional<std::filesystem::file_time_type> modified;
    DeclaredFields result;
};

// What the step saw when it last brought the records in line with the
// Script components: the world's serial, the Script storage's write count
// and the runtime's own. While all three stay the same no component, path
// or record changed, and the step need not compare every record again. A
// moved runtime carries none: its table may be anyone's.
struct ScriptsInLine {
    struct Seen {
        std::uint64_t serial = 0;
        std::uint64_t script_writes = 0;
        std::uint64_t runtime_writes = 0;
        bool operator==(const Seen&) const = default;
    };
    std::optional<Seen> seen;
    // The objects whose Script names a file, ascending: each has a record.
    // Whether its record surely lacks FixedUpdate (an instance whose class
    // has none) holds while no Script changes: only a load makes a record.
    struct Object {
        Entity entity;
        bool no_fixed_update = false;
    };
    std::vector<Object> objects;

    ScriptsInLine() = default;
    ScriptsInLine(const ScriptsInLine&) = delete;
    ScriptsInLine& operator=(const ScriptsInLine&) = delete;
    ScriptsInLine(ScriptsInLine&&) noexcept {}
    ScriptsInLine& operator=(ScriptsInLine&&) noexcept {
        seen.reset();
        objects.clear();
        return *this;
    }
};

class ScriptRuntime {
  public:
    ScriptTable instances;
    std::unordered_map<std::string, DeclaredFieldsEntry> declared_cache;
    // Time::elapsed at the last check of the files' time stamps.
    double last_reload_check = 0.0;
    float fixed_accumulator = 0.0f;
    ScriptsInLine in_line;

    // Ends every script with Final and puts a fresh runtime in place; does
    // nothing when the world has no runtime.
    static void reset(World& world);
    // Runs one function of a throw-away load of the file for the object
    // (no Init, no table of running scripts).
    static void call_entity_function(World& world, Entity entity, std::string_view path,
                                     std::string_view function);

    // The PUBLIC and EDIT fields a file declares, cached by file time.
    DeclaredFields declared_fields(const OptionalResources& resources, std::string_view path);
    // The PUBLIC and EDIT fields of the object's running instance.
    std::vector<ScriptFieldInfo> entity_fields(Entity entity) const;
    // Sets an EDIT field of the running instance; false when it can't.
    bool set_entity_field(Entity entity, std::string_view field,
                          const zuv_gamesys::FieldValue& value);
};
ZUV_TYPE_NAME(ScriptRuntime, "zuv_script::ScriptRuntime")

// The per-frame step and the late update, as systems and on a bare world.
void x_scripts(zuv_core::App& app);
void x_late_update(zuv_core::App& app);
void run_script_step(World& world);
void run_late_update(World& world);

// Inserts a fresh runtime and registers both systems.
void install(zuv_core::App& app);

struct ScriptModule {
    static constexpr std::string_view name = "script";
    static constexpr std::array<std::string_view, 3> prerequisites{"scene", "input", "gamesys"};
    static void install(zuv_core::App& app) { zuv_script::install(app); }
};

// The parse error of the text, with the path as its file; none when it parses.
std::optional<zuv_x::XError> check_source(std::string_view path, std::string_view source);
// The PUBLIC and EDIT fields the file declares, read afresh.
DeclaredFields read_declared_fields(const OptionalResources& resources, std::string_view path);
// A field value as the declared type wants it, or none.
std::optional<zuv_x::XValue> script_value_for_field(const zuv_x::XType& type,
                                                    const zuv_gamesys::FieldValue& value);

// One contact or trigger overlap that began or ended, as the physics step
// reports it; the normal points from `a` towards `b`.
struct ContactHookEvent {
    Entity a;
    Entity b;
    zuv_base::Vec3 point;
    zuv_base::Vec3 normal;
    float impulse = 0.0f;
    bool started = true;
    bool trigger = false;
};
// Calls the matching hook on both sides of each event, in order.
void deliver_contact_events(World& world, ScriptTable& table,
                            std::span<const ContactHookEvent> events,
                            const OptionalResources& resources);

}  // namespace zuv_script
