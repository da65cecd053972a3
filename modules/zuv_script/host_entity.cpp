// The Entity, Scene and Log host modules.

#include "zuv_script/host_entity.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_core/console.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_script/conversions.hpp"
#include "zuv_script/host_log.hpp"
#include "zuv_script/host_scene.hpp"
#include "zuv_script/host_transform.hpp"

namespace zuv_script {

namespace {

using zuv_gamesys::Tags;
using zuv_x::Kind;

// Accepts null, so callers can pass call.arg(0) directly. Once it returns true the argument
// exists, which is why they then index args[0] without another check.
bool is_string(const XValue* v) {
    return v && v->kind() == Kind::String;
}

XValue list_value(std::vector<XValue> items) {
    return XValue::from_list(std::move(items));
}

// ---- Entity ---------------------------------------------------------------------

HostResult entity_id_fn(ModuleCall& call) {
    return entity_value(call.current);
}

HostResult entity_name(ModuleCall& call) {
    return XValue::string(entity_display_name(call.world(), call.current));
}

HostResult entity_parent(ModuleCall& call) {
    auto parent = call.world().get<zuv_scene::Parent>(call.current);
    // An object counts as being at the root when it has no Parent component.
    if (!parent) return XValue::null();
    return entity_value(parent->entity);
}

HostResult entity_children(ModuleCall& call) {
    const std::vector<Entity> children = zuv_scene::children_of(call.world(), call.current);
    return list_value(id_values(children));
}

// Takes a value of any kind and stores its text form, so a number works as a name too. Only a
// missing argument is an error.
HostResult set_name(ModuleCall& call) {
    const XValue* v = call.arg(0);
    if (!v) return host_error("SetName(\"Name\")");
    std::string text = value_to_text(*v);
    // An object without a Name component is left as it is: none is added, and the script still
    // gets NULL, not an error.
    if (auto name = call.world().get_mut<zuv_scene::Name>(call.current))
        name->value = std::move(text);
    return XValue::null();
}

// Applied after the script call returns, with the whole subtree.
void queue_destroy(ModuleCall& call, Entity e) {
    // Adds a request and fills it in place. The object stays in the world for the rest of the
    // script call, so later lines can still read it. Nothing here looks for an earlier request, so
    // destroying the same object twice queues two.
    call.ctx.requests.emplace_back().value.emplace<HostRequest::Destroy>(HostRequest::Destroy{e});
}

HostResult entity_destroy(ModuleCall& call) {
    queue_destroy(call, call.current);
    return XValue::null();
}

// The one rule for comparing tags in this module, shared by has_tag and edit_tags so that a tag
// HasTag finds is also one RemoveTag removes. "Enemy" and "enemy" are equal; letters outside ASCII
// must match exactly.
bool same_tag(std::string_view a, std::string_view b) {
    return zuv_gamesys::equals_ascii_case_insensitive(a, b);
}

HostResult has_tag(ModuleCall& call) {
    if (!is_string(call.arg(0))) return host_error("HasTag(\"Tag\")");
    const std::string_view tag = call.args[0].as_text();
    auto tags = call.world().get<Tags>(call.current);
    // No Tags component means no tags. Asking doesn't add the component, while edit_tags does.
    if (!tags) return XValue::boolean(false);
    const bool found = std::any_of(tags->tags.begin(), tags->tags.end(),
                                   [&](const std::string& t) { return same_tag(t, tag); });
    return XValue::boolean(found);
}

// Removes every entry equal to the tag (ASCII case ignored), giving the
// object a Tags component first; AddTag then appends the tag as written.
HostResult edit_tags(ModuleCall& call, bool add) {
    // Uses the called name, so the shared body reports AddTag("Tag") or RemoveTag("Tag") as fits.
    if (!is_string(call.arg(0))) return host_error(fmt::format("{}(\"Tag\")", call.function));
    const std::string_view tag = call.args[0].as_text();
    World& world = call.world();
    // Makes sure that the get_mut below finds a component. As a result, RemoveTag on an object
    // that never had tags leaves it with an empty Tags.
    if (!world.has<Tags>(call.current)) world.insert(call.current, Tags{});
    auto tags = world.get_mut<Tags>(call.current);
    // Erasing before adding keeps at most one spelling of the edited tag. With "Enemy" and "boss"
    // present, AddTag("ENEMY") first leaves "boss" and then gives "boss", "ENEMY": the new
    // spelling replaces the old one and moves to the end.
    std::erase_if(tags->tags, [&](const std::string& t) { return same_tag(t, tag); });
    if (add) tags->tags.emplace_back(tag);
    return XValue::null();
}

HostResult add_tag(ModuleCall& call) {
    return edit_tags(call, true);
}
HostResult remove_tag(ModuleCall& call) {
    return edit_tags(call, false);
}

HostResult tags(ModuleCall& call) {
    auto tags = call.world().get<Tags>(call.current);
    // An object without the component answers an empty list, not NULL, so scripts can loop over
    // the result without a check.
    if (!tags) return list_value({});
    return list_value(text_values(std::span<const std::string>(tags->tags)));
}

// Acts::Own marks functions that work on the object the call acts on, call.current. In the Scene
// table, Acts::Id marks those whose first argument is the id of the object, and Acts::None the
// rest.
constexpr ModuleFunction kEntityFunctions[] = {
    // clang-format off
    {"Id", entity_id_fn, "()", "INTEGER", Acts::Own, "the object's id"},
    {"Name", entity_name, "()", "STRING", Acts::Own, "the object's name"},
    {"Parent", entity_parent, "()", "INTEGER or NULL", Acts::Own, "the parent's id; NULL for an object at the root"},
    {"Children", entity_children, "()", "LIST of INTEGER", Acts::Own, "the ids of the object's children"},
    {"SetName", set_name, "(STRING name)", "NULL", Acts::Own, "renames the object"},
    {"Destroy", entity_destroy, "()", "NULL", Acts::Own, "destroys the object and its children once the call returns"},
    {"HasTag", has_tag, "(STRING tag)", "BOOL", Acts::Own, "whether the object carries the tag"},
    {"AddTag", add_tag, "(STRING tag)", "NULL", Acts::Own, "adds a tag"},
    {"RemoveTag", remove_tag, "(STRING tag)", "NULL", Acts::Own, "removes a tag"},
    {"Tags", tags, "()", "LIST of STRING", Acts::Own, "the object's tags"},
    // clang-format on
};

// ---- Scene ----------------------------------------------------------------------

HostResult scene_current(ModuleCall& call) {
    auto loaded = call.world().get_resource<zuv_gamesys::scenes::LoadedScenes>();
    // A missing resource and an empty list of scenes give the same empty answer, so a script can't
    // tell them apart.
    if (!loaded || loaded->scenes.empty()) return XValue::string("");
    std::string_view path = loaded->scenes.front().name;
    constexpr std::string_view suffix = ".zscene";
    while (path.ends_with(suffix)) path.remove_suffix(suffix.size());
    return XValue::string(path);
}

HostResult scene_find(ModuleCall& call) {
    if (!is_string(call.arg(0))) return host_error("Find(\"Name\")");
    const auto found = zuv_scene::find_by_name(call.world(), call.args[0].as_text());
    // Finding nothing is a normal result and gives NULL; only a missing or non-STRING name is an
    // error.
    return found ? entity_value(*found) : XValue::null();
}

HostResult scene_find_all(ModuleCall& call) {
    if (!is_string(call.arg(0))) return host_error("FindAll(\"Name\")");
    return list_value(ids_with_name(call.world(), call.args[0].as_text()));
}

HostResult scene_find_tagged(ModuleCall& call) {
    if (!is_string(call.arg(0))) return host_error("FindTagged(\"Tag\")");
    return list_value(ids_with_tag(call.world(), call.args[0].as_text()));
}

// An id that can't be resolved is an error, but a resolved object without a Name component gives
// an empty string. Entity.Name goes through entity_display_name instead, so the two need not agree
// for a nameless object.
HostResult scene_name(ModuleCall& call) {
    if (!call.arg(0)) return host_error("Name(id)");
    auto e = read_entity_arg(call.world(), call.args[0]);
    if (!e) return std::unexpected(std::move(e.error()));
    auto name = call.world().get<zuv_scene::Name>(*e);
    return XValue::string(name ? std::string_view(name->value) : std::string_view());
}

// Uses the same id check as the other functions but turns its failure into FALSE. A missing
// argument is FALSE as well, so this function never raises an error and can guard calls to Name or
// Destroy.
HostResult scene_exists(ModuleCall& call) {
    if (!call.arg(0)) return XValue::boolean(false);
    return XValue::boolean(read_entity_arg(call.world(), call.args[0]).has_value());
}

// The id is resolved now, so a bad one is reported to the script at once; only the destruction
// itself waits in the queue.
HostResult scene_destroy(ModuleCall& call) {
    if (!call.arg(0)) return host_error("Destroy(id)");
    auto e = read_entity_arg(call.world(), call.args[0]);
    if (!e) return std::unexpected(std::move(e.error()));
    queue_destroy(call, *e);
    return XValue::null();
}

// Shared by Load, LoadAdditive and Unload, which differ only in the kind. The path isn't checked
// here, so success means only that the request was queued. It goes into the same list as Destroy
// requests, in call order.
HostResult queue_scene(ModuleCall& call, zuv_gamesys::scenes::SceneRequestKind kind) {
    if (!is_string(call.arg(0)))
        return host_error(fmt::format("Scene.{}(\"scenes/name\")", call.function));
    // Copies the path into the request, because the request outlives the arguments of this call.
    zuv_gamesys::scenes::SceneRequest request{kind, std::string(call.args[0].as_text())};
    call.ctx.requests.push_back(HostRequest{HostRequest::Scene{std::move(request)}});
    return XValue::null();
}

HostResult scene_load(ModuleCall& call) {
    return queue_scene(call, zuv_gamesys::scenes::SceneRequestKind::Load);
}
HostResult scene_load_additive(ModuleCall& call) {
    return queue_scene(call, zuv_gamesys::scenes::SceneRequestKind::LoadAdditive);
}
HostResult scene_unload(ModuleCall& call) {
    return queue_scene(call, zuv_gamesys::scenes::SceneRequestKind::Unload);
}

// Any other name: a Transform function of the object named by the first
// argument, with the remaining arguments.
HostResult scene_forward(ModuleCall& call) {
    // A misspelt Scene function ends up here too. Without arguments it gets this hint about the
    // id; with a valid id the name goes on to Transform.
    if (!call.arg(0)) return host_error(fmt::format("Scene.{}(id, ...)", call.function));
    auto e = read_entity_arg(call.world(), call.args[0]);
    if (!e) return std::unexpected(std::move(e.error()));
    // Only the object, the module name and the arguments change; the context is shared.
    // Scene.SetPosition(7, v) becomes Transform's SetPosition with object 7 as the current one and
    // v as its first argument, so the Transform code needs no special case for ids.
    ModuleCall forwarded{call.ctx, *e, "Transform", call.function, call.args.subspan(1)};
    return call_transform_main(forwarded);
}

constexpr ModuleFunction kSceneFunctions[] = {
    // clang-format off
    {"Current", scene_current, "()", "STRING", Acts::None, "the path of the first loaded scene, without `.zscene`; \"\" for the scene the game starts with, until a script calls `Scene.Load`, and before any"},
    {"Find", scene_find, "(STRING name)", "INTEGER or NULL", Acts::None, "the id of the first object with exactly that name"},
    {"FindAll", scene_find_all, "(STRING name)", "LIST of INTEGER", Acts::None, "the ids of every object with exactly that name"},
    {"FindTagged", scene_find_tagged, "(STRING tag)", "LIST of INTEGER", Acts::None, "the ids of every object with the tag, case ignored"},
    {"Name", scene_name, "(INTEGER id)", "STRING", Acts::Id, "that object's name"},
    {"Exists", scene_exists, "(INTEGER id)", "BOOL", Acts::Id, "whether an object with that id is alive"},
    {"Destroy", scene_destroy, "(INTEGER id)", "NULL", Acts::Id, "destroys that object and its children once the call returns"},
    {"Load", scene_load, "(STRING path)", "NULL", Acts::None, "replaces the playing scenes with that scene file after this frame"},
    {"LoadAdditive", scene_load_additive, "(STRING path)", "NULL", Acts::None, "adds that scene file's objects after this frame"},
    {"Unload", scene_unload, "(STRING path)", "NULL", Acts::None, "removes the objects an additive load of that file brought"},
    // clang-format on
};

// ---- Log ------------------------------------------------------------------------

HostResult log_line(ModuleCall& call, zuv_core::ConsoleLevel level) {
    // The arguments may be of any kind and number. Info("door", "open") writes "door open", and a
    // call without arguments still writes a line, with empty text.
    std::string text;
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i > 0) text += ' ';
        text += value_to_text(call.args[i]);
    }
    // The writer, not the object the call acts on.
    const std::string source = entity_display_name(call.world(), call.ctx.entity);
    call.world().resource_mut<zuv_core::Console>()->push(level, source, text, kLogTarget);
    return XValue::null();
}

HostResult log_info(ModuleCall& call) {
    return log_line(call, zuv_core::ConsoleLevel::Info);
}
HostResult log_warn(ModuleCall& call) {
    return log_line(call, zuv_core::ConsoleLevel::Warning);
}
HostResult log_error(ModuleCall& call) {
    return log_line(call, zuv_core::ConsoleLevel::Error);
}

constexpr ModuleFunction kLogFunctions[] = {
    // clang-format off
    {"Info", log_info, "(any, ...)", "NULL", Acts::None, "writes its arguments to the Console, joined by spaces"},
    {"Warn", log_warn, "(any, ...)", "NULL", Acts::None, "the same, as a warning"},
    {"Error", log_error, "(any, ...)", "NULL", Acts::None, "the same, as an error"},
    // clang-format on
};

}  // namespace

// Entity and Log have no fallback function; among the modules here only Scene forwards names that
// its table lacks.
const HostModule entity_module{"Entity", kEntityFunctions};
// The last string is a note on the forwarded functions, which have no rows of their own in the
// table.
const HostModule scene_module{
    "Scene", kSceneFunctions, scene_forward,
    "Scene also answers every Transform function for another object, its id first: "
    "`Scene.SetPosition(id, VECTOR)`, `Scene.Position(id)`."};
const HostModule log_module{"Log", kLogFunctions};

}  // namespace zuv_script
