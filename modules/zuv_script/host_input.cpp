/*
 * Gives scripts access to the Input resource: each function fetches it from the world, checks its
 * arguments, then reads from it or changes it. Down, Pressed and Released share one path that
 * reads a key name and asks the resource, while Bind and Unbind change the actions it knows. No
 * state is kept here, so calls need no order among themselves beyond what the resource remembers.
 * Without the resource, every function gives the same error, whatever its arguments.
 */
#include "zuv_script/host_input.hpp"

#include <fmt/format.h>

#include "zuv_input/input.hpp"
#include "zuv_script/conversions.hpp"

namespace zuv_script {

namespace {

using zuv_input::Input;
using zuv_x::Kind;

constexpr std::string_view kNoInput = "input is not available";

// Script vectors have three components, so screen values travel in x and y with z at 0.
XValue xy_vector(Vec2 v) {
    return vector_value(Vec3{v.x, v.y, 0.0f});
}

// Every function needs the resource before its arguments are looked at.
#define WITH_INPUT(name)                                \
    auto name = call.world().get_resource_mut<Input>(); \
    if (!name) return host_error(std::string(kNoInput))
// Both macros declare a variable in the calling function and may return from it, which a helper
// function couldn't do. They expect a ModuleCall named `call` and expand to two statements, so
// they can't be the body of an if without braces. This one asks for read access only.
#define WITH_INPUT_READ(name)                       \
    auto name = call.world().get_resource<Input>(); \
    if (!name) return host_error(std::string(kNoInput))

// The common body of Down, Pressed and Released, which differ only in the Input member they pass
// in. The called name goes along to read_key_name, and a key that can't be read ends the call with
// its error.
HostResult key_query(ModuleCall& call, bool (Input::*query)(std::string_view) const) {
    WITH_INPUT_READ(input);
    auto key = read_key_name(call.args, call.function);
    if (!key) return std::unexpected(std::move(key.error()));
    // The outer parentheses are required: a call binds tighter than `.*`, so without them this
    // wouldn't compile.
    return XValue::boolean(((*input).*query)(*key));
}

HostResult down(ModuleCall& call) {
    return key_query(call, &Input::is_down);
}
HostResult pressed(ModuleCall& call) {
    return key_query(call, &Input::was_pressed);
}
HostResult released(ModuleCall& call) {
    return key_query(call, &Input::was_released);
}

HostResult axis(ModuleCall& call) {
    WITH_INPUT_READ(input);
    // The count is tested first, which keeps both index accesses in range. A third argument is
    // refused too, not ignored.
    if (call.args.size() != 2 || call.args[0].kind() != Kind::String ||
        call.args[1].kind() != Kind::String)
        return host_error("Axis(\"Negative\", \"Positive\") expects two key names");
    return number_value(input->axis(call.args[0].as_text(), call.args[1].as_text()));
}

HostResult mouse(ModuleCall& call) {
    WITH_INPUT_READ(input);
    return xy_vector(input->mouse_position);
}

HostResult mouse_delta(ModuleCall& call) {
    WITH_INPUT_READ(input);
    return xy_vector(input->mouse_delta);
}

HostResult scroll(ModuleCall& call) {
    WITH_INPUT_READ(input);
    return number_value(input->scroll);
}

// Keys may come as single values, as lists or as a mix, and are joined into one flat list in
// argument order. "Space" followed by a list of "W" and "Up" gives three keys. With only the
// action name, bind_action receives an empty list.
HostResult bind(ModuleCall& call) {
    WITH_INPUT(input);
    const XValue* action = call.arg(0);
    if (!action || action->kind() != Kind::String)
        return host_error("Bind(\"Action\", \"Key\", ...)");
    std::vector<std::string> keys;
    for (const XValue& arg : call.args.subspan(1)) {
        if (arg.kind() == Kind::Index) {
            zuv_x::XList* list = arg.as_list();
            // Held while the items are copied and released at the end of this branch, before
            // bind_action runs. Only one level is unpacked: a list inside the list is turned into
            // text as a single key.
            zuv_x::SharedBorrow borrow(list->guard);
            for (const XValue& item : list->items) keys.push_back(value_to_text(item));
        } else {
            keys.push_back(value_to_text(arg));
        }
    }
    input->bind_action(action->as_text(), keys);
    return XValue::null();
}

HostResult unbind(ModuleCall& call) {
    WITH_INPUT(input);
    const XValue* action = call.arg(0);
    if (!action || action->kind() != Kind::String) return host_error("Unbind(\"Action\")");
    input->unbind_action(action->as_text());
    return XValue::null();
}

// Unlike Bind and Unbind, a missing or non-STRING action isn't an error here; the lookup is made
// with an empty name.
HostResult bound(ModuleCall& call) {
    WITH_INPUT(input);
    const XValue* action = call.arg(0);
    const std::string_view name = action && action->kind() == Kind::String ? action->as_text() : "";
    const std::vector<std::string> keys = input->binding_keys(name);
    return XValue::from_list(text_values(std::span<const std::string>(keys)));
}

// The side's text lowered (ASCII A-Z only), "left" without a STRING.
std::string side_prefix(const ModuleCall& call) {
    const XValue* side = call.arg(0);
    std::string text = side && side->kind() == Kind::String ? std::string(side->as_text()) : "Left";
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Builds the analog names from the side: "Right" asks for "rightx" and "righty", and Trigger asks
// for "righttrigger" in the same way. The side isn't checked, so any other text is passed on in
// the same form.
HostResult stick(ModuleCall& call) {
    WITH_INPUT(input);
    const std::string side = side_prefix(call);
    return vector_value(Vec3{input->analog(side + "x"), input->analog(side + "y"), 0.0f});
}

HostResult trigger(ModuleCall& call) {
    WITH_INPUT(input);
    return number_value(input->analog(side_prefix(call) + "trigger"));
}

HostResult touches(ModuleCall& call) {
    WITH_INPUT(input);
    std::vector<Vec2> positions;
    positions.reserve(input->touches.size());
    // Keeps the order of the resource's touches, so the list has as many entries as TouchCount
    // reports.
    for (const zuv_input::TouchPoint& touch : input->touches) positions.push_back(touch.position);
    return XValue::from_list(point_values(positions));
}

HostResult touch_count(ModuleCall& call) {
    WITH_INPUT(input);
    return XValue::integer(static_cast<std::int64_t>(input->touches.size()));
}

HostResult lock_mouse(ModuleCall& call) {
    WITH_INPUT(input);
    const XValue* flag = call.arg(0);
    // Without an argument the pointer is locked; any value that isn't truthy unlocks it.
    input->cursor_locked = !flag || flag->is_truthy();
    return XValue::null();
}

HostResult show_mouse(ModuleCall& call) {
    WITH_INPUT(input);
    const XValue* flag = call.arg(0);
    // The stored flag is the opposite of the argument: FALSE hides the pointer, while TRUE or no
    // argument shows it.
    input->cursor_hidden = flag && !flag->is_truthy();
    return XValue::null();
}

HostResult mouse_locked(ModuleCall& call) {
    WITH_INPUT(input);
    return XValue::boolean(input->cursor_locked);
}

HostResult screen_size(ModuleCall& call) {
    WITH_INPUT(input);
    return xy_vector(input->viewport_size);
}

HostResult any_pressed(ModuleCall& call) {
    WITH_INPUT(input);
    const std::optional<std::string> key = input->first_key_in_set();
    return key ? XValue::string(std::string_view(*key)) : XValue::null();
}

#undef WITH_INPUT
#undef WITH_INPUT_READ

// Tests for the resource first, so an unknown name fails in the same order as the known functions:
// missing input is reported before the wrong name.
HostResult unknown(ModuleCall& call) {
    if (!call.world().resource_cell<Input>()) return host_error(std::string(kNoInput));
    return host_error(fmt::format("unknown member `{}`", call.function));
}

constexpr ModuleFunction kFunctions[] = {
    // clang-format off
    {"Down", down, "(STRING key)", "BOOL", Acts::None, "whether the key (or bound action) is held"},
    {"Pressed", pressed, "(STRING key)", "BOOL", Acts::None, "whether it went down this frame"},
    {"Released", released, "(STRING key)", "BOOL", Acts::None, "whether it went up this frame"},
    {"Axis", axis, "(STRING negative, STRING positive)", "NUMBER", Acts::None, "-1, 0 or 1 from two keys held"},
    {"Mouse", mouse, "()", "VECTOR", Acts::None, "the pointer's position in pixels"},
    {"MouseDelta", mouse_delta, "()", "VECTOR", Acts::None, "how far the mouse moved this frame"},
    {"Scroll", scroll, "()", "NUMBER", Acts::None, "the wheel's turn this frame"},
    {"Bind", bind, "(STRING action, STRING key, ...)", "NULL", Acts::None, "names an action that any of the keys triggers"},
    {"Unbind", unbind, "(STRING action)", "NULL", Acts::None, "forgets an action"},
    {"Bound", bound, "(STRING action)", "LIST of STRING", Acts::None, "the keys of an action"},
    {"Stick", stick, "([STRING side])", "VECTOR", Acts::None, "a gamepad stick, \"Left\" (default) or \"Right\""},
    {"Trigger", trigger, "([STRING side])", "NUMBER", Acts::None, "a gamepad trigger, 0 to 1"},
    {"Touches", touches, "()", "LIST of VECTOR", Acts::None, "where the screen is touched"},
    {"TouchCount", touch_count, "()", "INTEGER", Acts::None, "how many touches there are"},
    {"LockMouse", lock_mouse, "([BOOL])", "NULL", Acts::None, "locks the pointer to the window (TRUE without an argument)"},
    {"ShowMouse", show_mouse, "([BOOL])", "NULL", Acts::None, "shows or hides the pointer"},
    {"MouseLocked", mouse_locked, "()", "BOOL", Acts::None, "whether the pointer is locked"},
    {"ScreenSize", screen_size, "()", "VECTOR", Acts::None, "the game view's size in pixels"},
    {"AnyPressed", any_pressed, "()", "STRING or NULL", Acts::None, "a key that went down this frame"},
    // clang-format on
};

}  // namespace

// `unknown` is the fallback for names that the table lacks.
const HostModule input_module{"Input", kFunctions, unknown};

}  // namespace zuv_script
