// Looking into scripts without running a frame: source checks, the fields a
// file declares, the fields of a running instance, and one-off calls.

#include <fmt/format.h>

#include "zuv_script/runtime.hpp"
#include "zuv_x/parser.hpp"
#include "zuv_x/records.hpp"

namespace zuv_script {

using zuv_x::Kind;

namespace {

// Converts the kinds that have a saved form: booleans, integers, floats, vectors and strings. For
// other kinds, null and objects among them, it gives none.
std::optional<zuv_gamesys::FieldValue> field_value_of(const XValue& v) {
    using FV = zuv_gamesys::FieldValue;
    switch (v.kind()) {
        case Kind::Bool:
            return FV{v.as_bool()};
        case Kind::Integer:
            return FV{v.as_int()};
        case Kind::Float:
            return FV{v.as_float()};
        case Kind::Vector: {
            const auto& p = v.as_vector();
            return FV{FV::Vector{p.x, p.y, p.z}};
        }
        case Kind::String:
            return FV{std::string(v.as_text())};
        default:
            return std::nullopt;
    }
}

ScriptFieldInfo field_info(const zuv_x::ScriptFieldEntry& entry) {
    ScriptFieldInfo info;
    info.name = entry.name;
    info.type_text = entry.type.to_text();
    // The text is written for every kind, so a field whose value has no saved form still has
    // something to show while `value` stays empty.
    entry.value.write_text(info.value_text);
    info.value = field_value_of(entry.value);
    info.kind = static_cast<std::uint8_t>(entry.visibility);
    return info;
}

// The walk starts at the instance's own class and goes up through the parents, so a field declared
// again in a subclass hides the parent's. Declarations hold Symbols, so a name without one can't
// match.
const zuv_x::FieldDecl* first_declaration(const zuv_x::XClass* cls, std::string_view name) {
    auto sym = zuv_x::Symbol::find(name);
    if (!sym) return nullptr;
    for (; cls; cls = cls->parent)
        for (const auto& f : cls->decl->fields)
            if (f.name == *sym) return &f;
    return nullptr;
}

}  // namespace

std::optional<XValue> script_value_for_field(const zuv_x::XType& type,
                                             const zuv_gamesys::FieldValue& value) {
    return convert_saved_value(type, value);
}

std::optional<zuv_x::XError> check_source(std::string_view path, std::string_view source) {
    // The checker gets the source text alone, so the path is added to its error here. None means
    // the source passed.
    auto error = zuv_x::check_program(source);
    if (error) error->file = std::string(path);
    return error;
}

// A failure at any step gives an empty field list with the error's text, so callers can tell it
// from a file that declares no fields.
DeclaredFields read_declared_fields(const OptionalResources& resources, std::string_view path) {
    if (!resources) return {{}, std::string("no project resources")};
    auto text = resources->read_text(path);
    if (!text) return {{}, text.error().text()};
    auto program = zuv_x::parse_program(*text);
    if (!program) return {{}, program.error().text()};
    DeclaredFields out;
    for (const auto& entry : program->declared_fields(file_stem(path)))
        out.fields.push_back(field_info(entry));
    return out;
}

DeclaredFields ScriptRuntime::declared_fields(const OptionalResources& resources,
                                              std::string_view path) {
    // The time is taken before the file is read. If the file changes in between, the entry holds
    // the older time and the next call reads the file again instead of keeping a stale result.
    const auto now = resources ? resources->modified_time(path) : std::nullopt;
    const std::string key(path);
    if (auto it = declared_cache.find(key); it != declared_cache.end()) {
        // Both times must be known and equal. Without a modified time each call parses again,
        // while an error result with a known time is reused until the file changes.
        if (it->second.modified && now && *it->second.modified == *now) return it->second.result;
    }
    DeclaredFields result = read_declared_fields(resources, path);
    declared_cache.insert_or_assign(key, DeclaredFieldsEntry{now, result});
    return result;
}

std::vector<ScriptFieldInfo> ScriptRuntime::entity_fields(Entity entity) const {
    auto it = instances.find(entity);
    if (it == instances.end() || !it->second.instance ||
        it->second.instance->kind() != Kind::Instance)
        return {};
    std::vector<ScriptFieldInfo> out;
    for (const auto& entry : it->second.instance->as_instance()->field_entries())
        out.push_back(field_info(entry));
    return out;
}

bool ScriptRuntime::set_entity_field(Entity entity, std::string_view field,
                                     const zuv_gamesys::FieldValue& value) {
    auto it = instances.find(entity);
    if (it == instances.end() || !it->second.instance ||
        it->second.instance->kind() != Kind::Instance)
        return false;
    zuv_x::XInstance* inst = it->second.instance->as_instance();
    const zuv_x::FieldDecl* decl = first_declaration(inst->cls, field);
    // The nearest declaration decides: a field that isn't Edit there is refused, even if a parent
    // class declares it as Edit.
    if (!decl || decl->visibility != zuv_x::Visibility::Edit) return false;
    auto type = inst->field_type(field);
    if (!type) return false;
    // Converting to the field's type comes before the write, so a value that doesn't fit leaves
    // the old one in place.
    auto converted = script_value_for_field(*type, value);
    if (!converted) return false;
    return inst->set_field(field, std::move(*converted));
}

void ScriptRuntime::call_entity_function(World& world, Entity entity, std::string_view path,
                                         std::string_view function) {
    OptionalResources res;
    if (auto r = world.get_resource<zuv_resource::Resources>()) res = r->resources;
    // The record is local to this call and isn't put into `instances`, so the function runs on a
    // freshly loaded script, not on the object's running one.
    ScriptRecord record = load_script(world, entity, path, res);
    if (record.stopped) return;
    run_script_function(world, entity, record, function, {}, res, nullptr);
}

}  // namespace zuv_script
