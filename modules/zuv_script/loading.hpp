#pragma once
// Loading a script into a record, running one of its functions, and the
// take-out / put-back convention every caller of script code follows.
// Problems are written to the Console (source "x") and leave the record
// stopped; nothing here fails its caller.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_script/record.hpp"
#include "zuv_x/error.hpp"
#include "zuv_x/program.hpp"

namespace zuv_script {

using OptionalResources = std::optional<zuv_resource::ProjectResources>;

// Reads, parses and runs the file, makes the main class's instance and
// gives it the object's saved EDIT values. Always returns a record; one
// that failed to load is stopped and has no instance. World requests of
// the top-level code and the constructor are applied; their timer and
// coroutine requests are dropped.
ScriptRecord load_script(World& world, Entity entity, std::string_view path,
                         const OptionalResources& resources);

// The functions the engine calls on a script, by name.
inline constexpr std::string_view kLifecycleFunctions[] = {
    "Init",        "Update",         "FixedUpdate", "LateUpdate",   "Final",
    "OnCollision", "OnCollisionEnd", "OnTrigger",   "OnTriggerEnd", "OnClick"};

// Warnings about functions of a parsed file that look meant for the engine
// but will never be called: a main class (chosen for `stem`) that defines
// none of the lifecycle functions while the file has top-level ones, and a
// top-level or main-class function named like a lifecycle function in
// another case or by a common other name ("update", "Start"), unless the
// file names it in a timer or coroutine call (`Time.Every(1, "Tick")`),
// which the engine does call. Each text starts with `path`.
std::vector<std::string> lifecycle_warnings(const zuv_x::Program& program, std::string_view path,
                                            std::string_view stem);

// Applies the component's saved values to the record's instance, in name
// order, warning about values that no longer fit.
void apply_saved_values(World& world, ScriptRecord& record, const zuv_gamesys::Script& script);

// A saved field value as the declared type wants it, or none.
std::optional<zuv_x::XValue> convert_saved_value(const zuv_x::XType& type,
                                                 const zuv_gamesys::FieldValue& value);

// The Console error line of a script error: the error's own text when it
// names a file, else "{path}: {text}".
void report_script_error(World& world, std::string_view path, const zuv_x::XError& error);

// Runs `name` of a record taken out of the table, when the record is not
// stopped and defines it: a fresh host context, the record's requests
// absorbed, the rest applied. A failure stops the record and is reported.
void run_script_function(World& world, Entity entity, ScriptRecord& record, std::string_view name,
                         std::vector<zuv_x::XValue> args, const OptionalResources& resources,
                         ScriptTable* table);
// The same by an interned name, for the hooks the frame step calls on
// every object.
void run_script_function(World& world, Entity entity, ScriptRecord& record, zuv_x::Symbol name,
                         std::vector<zuv_x::XValue> args, const OptionalResources& resources,
                         ScriptTable* table);

// Puts a record back after its code ran: only while the object is alive,
// and never over a record stored for it in the meantime (that one is
// newer: it was made for the object's current Script component).
void put_back(World& world, ScriptTable& table, ScriptTable::node_type node);

// One object's record lent out of the table while its code runs, and put
// back (by put_back's rules) when the loan ends, also while unwinding from a
// throw: a fatal stop inside a host function or the interpreter must not
// lose the object's script for the rest of play. Empty when the table has
// no record for the object. Table and world must outlive the loan.
class RecordLoan {
  public:
    RecordLoan(World& world, ScriptTable& table, Entity entity)
        : world_(&world), table_(&table), node_(table.extract(entity)) {}
    ~RecordLoan() { put_back(*world_, *table_, std::move(node_)); }
    RecordLoan(const RecordLoan&) = delete;
    RecordLoan& operator=(const RecordLoan&) = delete;

    explicit operator bool() const { return !node_.empty(); }
    ScriptRecord& operator*() { return node_.mapped(); }
    ScriptRecord* operator->() { return &node_.mapped(); }

  private:
    World* world_;
    ScriptTable* table_;
    ScriptTable::node_type node_;
};

// A click on an object that runs a script.
struct Click {
    Entity entity;
    zuv_base::Vec3 point;
    zuv_base::Vec3 normal;
    float distance = 0.0f;
};

// Calls the clicked object's OnClick with OBJECT {Point, Normal, Distance}
// when its first OnClick takes a parameter, with nothing otherwise.
void deliver_click(ScriptTable& table, World& world, const Click& click,
                   const OptionalResources& resources);

}  // namespace zuv_script
