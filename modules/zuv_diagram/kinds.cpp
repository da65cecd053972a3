// The kind table: one row per node kind, in tag order.

#include "zuv_diagram/kinds.hpp"

#include <array>

#include "zuv_diagram/catalogue_internal.hpp"
#include "zuv_diagram/kind_functions.hpp"
#include "zuv_diagram/validate.hpp"

namespace zuv_diagram {

namespace {

using Tag = NodeKind::Tag;

// Events have neither an evaluation nor an action: a frame fires them.
// SetVariable's palette entries come with GetVariable's, a pair per
// variable; script fields are offered from the scripts' own fields
// (NodeKind::script_field_templates).
// clang-format off
constexpr std::array<KindRow, NodeKind::count> rows = {
    KindRow{.tag = Tag::OnStart, .title = "On Start", .pins = pins_on_start, .palette = offer<Tag::OnStart>},
    KindRow{.tag = Tag::OnInteract, .title = "On Interact", .pins = pins_on_interact, .palette = offer<Tag::OnInteract>},
    KindRow{.tag = Tag::OnTriggerEnter, .title = "On Trigger Enter", .pins = pins_on_trigger, .palette = offer<Tag::OnTriggerEnter>},
    KindRow{.tag = Tag::OnTriggerExit, .title = "On Trigger Exit", .pins = pins_on_trigger, .palette = offer<Tag::OnTriggerExit>},
    KindRow{.tag = Tag::OnTimer, .title = "On Timer", .pins = pins_on_timer, .palette = offer<Tag::OnTimer>},
    KindRow{.tag = Tag::OnCustomEvent, .title_of = title_on_custom_event, .pins = pins_on_custom_event, .palette = offer_custom_event, .check = check_event_name},
    KindRow{.tag = Tag::GetSelf, .title = "Self", .pins = pins_get_self, .palette = offer<Tag::GetSelf>, .evaluate = exec::evaluate_get_self},
    KindRow{.tag = Tag::GetPosition, .title = "Get Position", .pins = pins_get_position, .palette = offer<Tag::GetPosition>, .evaluate = exec::evaluate_get_position},
    KindRow{.tag = Tag::SetPosition, .title = "Set Position", .pins = pins_set_position, .palette = offer<Tag::SetPosition>, .act = exec::act_set_position},
    KindRow{.tag = Tag::MoveOverTime, .title = "Move Over Time", .pins = pins_move_over_time, .palette = offer<Tag::MoveOverTime>, .act = exec::act_move_over_time},
    KindRow{.tag = Tag::SetRotation, .title = "Set Rotation", .pins = pins_set_rotation, .palette = offer<Tag::SetRotation>, .act = exec::act_set_rotation},
    KindRow{.tag = Tag::SetScale, .title = "Set Scale", .pins = pins_set_scale, .palette = offer<Tag::SetScale>, .act = exec::act_set_scale},
    KindRow{.tag = Tag::SetTransform, .title = "Set Transform", .pins = pins_set_transform, .palette = offer<Tag::SetTransform>, .act = exec::act_set_transform},
    KindRow{.tag = Tag::SetVisible, .title = "Set Visible", .pins = pins_set_visible, .palette = offer<Tag::SetVisible>, .act = exec::act_set_visible},
    KindRow{.tag = Tag::SetTint, .title = "Set Tint", .pins = pins_set_tint, .palette = offer<Tag::SetTint>, .act = exec::act_set_tint},
    KindRow{.tag = Tag::SetGravityScale, .title = "Set Gravity Scale", .pins = pins_set_gravity_scale, .palette = offer<Tag::SetGravityScale>, .act = exec::act_set_gravity_scale},
    KindRow{.tag = Tag::SetSceneGravity, .title = "Set Scene Gravity", .pins = pins_set_scene_gravity, .palette = offer<Tag::SetSceneGravity>, .act = exec::act_set_scene_gravity},
    KindRow{.tag = Tag::ApplyImpulse, .title = "Apply Impulse", .pins = pins_apply_impulse, .palette = offer<Tag::ApplyImpulse>, .act = exec::act_impulse_or_velocity},
    KindRow{.tag = Tag::SetVelocity, .title = "Set Velocity", .pins = pins_set_velocity, .palette = offer<Tag::SetVelocity>, .act = exec::act_impulse_or_velocity},
    KindRow{.tag = Tag::GetVelocity, .title = "Get Velocity", .pins = pins_get_velocity, .palette = offer<Tag::GetVelocity>, .evaluate = exec::evaluate_get_velocity},
    KindRow{.tag = Tag::DatasetRow, .title_of = title_dataset_row, .pins = pins_dataset_row, .palette = offer_dataset_rows, .evaluate = exec::evaluate_dataset_row, .check = check_dataset_row},
    KindRow{.tag = Tag::Constant, .title_of = title_constant, .pins = pins_constant, .palette = offer_constants, .evaluate = exec::evaluate_constant, .check = check_constant},
    KindRow{.tag = Tag::GetVariable, .title_of = title_get_named, .pins = pins_get_variable, .palette = offer_variables, .evaluate = exec::evaluate_get_variable, .check = check_variable},
    KindRow{.tag = Tag::SetVariable, .title_of = title_set_named, .pins = pins_set_variable, .act = exec::act_set_variable, .check = check_variable},
    KindRow{.tag = Tag::Compare, .title_of = title_compare, .pins = pins_compare, .palette = offer_compare, .evaluate = exec::evaluate_compare},
    KindRow{.tag = Tag::Branch, .title = "Branch", .pins = pins_branch, .palette = offer<Tag::Branch>, .act = exec::act_branch},
    KindRow{.tag = Tag::Sequence, .title = "Sequence", .pins = pins_sequence, .palette = offer_sequence, .act = exec::act_sequence},
    KindRow{.tag = Tag::Delay, .title = "Delay", .pins = pins_delay, .palette = offer<Tag::Delay>, .act = exec::act_delay},
    KindRow{.tag = Tag::Math, .title_of = title_math, .pins = pins_math, .palette = offer_math, .evaluate = exec::evaluate_math},
    KindRow{.tag = Tag::Logic, .title_of = title_logic, .pins = pins_logic, .palette = offer_logic, .evaluate = exec::evaluate_logic},
    KindRow{.tag = Tag::Convert, .title_of = title_convert, .pins = pins_convert, .palette = offer_convert, .evaluate = exec::evaluate_convert},
    KindRow{.tag = Tag::MakeVector3, .title = "Make Vector3", .pins = pins_make_vector3, .palette = offer<Tag::MakeVector3>, .evaluate = exec::evaluate_make_vector3},
    KindRow{.tag = Tag::BreakVector3, .title = "Break Vector3", .pins = pins_break_vector3, .palette = offer<Tag::BreakVector3>, .evaluate = exec::evaluate_break_vector3},
    KindRow{.tag = Tag::GetScriptField, .title_of = title_get_named, .pins = pins_get_script_field, .evaluate = exec::evaluate_get_script_field},
    KindRow{.tag = Tag::SetScriptField, .title_of = title_set_named, .pins = pins_set_script_field, .act = exec::act_set_script_field},
    KindRow{.tag = Tag::PlaySound, .title = "Play Sound", .pins = pins_play_sound, .palette = offer<Tag::PlaySound>, .act = exec::act_play_sound},
    KindRow{.tag = Tag::StopSound, .title = "Stop Sound", .pins = pins_stop_sound, .palette = offer<Tag::StopSound>, .act = exec::act_stop_sound},
    KindRow{.tag = Tag::EmitEvent, .title_of = title_emit_event, .pins = pins_emit_event, .palette = offer_emit_event, .act = exec::act_emit_event, .check = check_event_name},
    KindRow{.tag = Tag::RunScript, .title_of = title_run_script, .pins = pins_run_script, .palette = offer_run_script, .act = exec::act_run_script, .check = check_run_script},
};
// clang-format on

// The table is indexed by tag: a row out of place would give one kind
// another's behaviour.
constexpr bool in_tag_order() {
    // Compares each row's tag with its position and stops at the first difference. Self stands at
    // index 6 and Get Position at 7; if the two rows were swapped, rows[6] would hold tag 7 and
    // the check would fail at i = 6. Leaving out a row in the middle is caught as well, because
    // each row behind it moves up one place and no longer matches its tag.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<std::size_t>(rows[i].tag) != i) return false;
    // Reached only when every position matches, which also rules out duplicates: one tag cannot
    // equal two different indices.
    return true;
}
// Runs during compilation, so a misplaced row stops the build and lookups need no check of their
// own at run time. When adding a kind, put its row at the same position as its enumerator and keep
// NodeKind::count in step, since that count sets the size of the table. This also requires every
// entry to remain a constant expression: function addresses and literals qualify, values computed
// at run time do not.
static_assert(in_tag_order());

}  // namespace

// Returns a reference into the constant table, so it stays valid for the whole run, costs no copy
// and may be kept by the caller. Not every member is filled in each row. A row gives either a
// fixed title or a title_of function, value nodes set evaluate, execution nodes set act, and
// events set neither. Palette and check are likewise present only on some rows: Set Variable has a
// check but no palette of its own. Code that uses a row has to test for the member it needs before
// calling it.
const KindRow& kind_row(Tag tag) {
    // The cast is needed because a scoped enum does not convert to an index by itself. The index
    // is not range-checked, so the tag must be a real enumerator; a number read from elsewhere and
    // cast to Tag has to be validated before it gets here. For a valid tag the order check above
    // guarantees the match: Compare has the value 24, and rows[24] is the Compare row.
    return rows[static_cast<std::size_t>(tag)];
}

}  // namespace zuv_diagram
