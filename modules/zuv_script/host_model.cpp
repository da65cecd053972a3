// The Sprite and Model host modules.

#include "zuv_script/host_model.hpp"

#include <fmt/format.h>

#include "zuv_gamesys/model.hpp"
#include "zuv_script/host_math.hpp"
#include "zuv_script/host_sprite.hpp"

namespace zuv_script {

namespace {

using host_math::at_least;
using zuv_gamesys::Model;
using zuv_gamesys::Sprite;
using zuv_x::Kind;

// Lets a script read and change the sprite or the model of the object it runs on. Each call looks
// up the component on `call.current`, answers with an error when there is none, and otherwise
// reads or writes its fields in place; nothing is remembered here between calls. Setters that
// parse a number or a colour return the reader's error before they store that value. The two
// tables tie script names to functions, and each module also carries a handler that reports a
// missing component before an unknown name.
XValue color_list(Vec4 c) {
    return XValue::from_list(
        {number_value(c.x), number_value(c.y), number_value(c.z), number_value(c.w)});
}

// A missing flag argument counts as FALSE.
bool flag_or_false(const XValue* v) {
    // The null test has to come first, because a missing argument arrives as a null pointer. So
    // `SetVisible()` without an argument hides, and `SetLoop()` ends looping.
    return v && v->is_truthy();
}

// Callers check for the component before they come here, so an object without one hears about that
// and not about the name.
HostResult unknown_member(const ModuleCall& call) {
    return host_error(fmt::format("unknown member `{}`", call.function));
}

// ---- Sprite ---------------------------------------------------------------------

constexpr std::string_view kNoSprite = "entity has no sprite";

// Expands to a declaration and a `return`, so it must stand as its own statement in a function
// that returns HostResult, and never as the body of an unbraced `if`. The caller supplies the last
// semicolon.
#define WITH_SPRITE(name)                                   \
    auto name = call.world().get_mut<Sprite>(call.current); \
    if (!name) return host_error(std::string(kNoSprite))

// The list has four entries in the order r, g, b, a: a tint of {1, 0.5, 0, 1} comes back as (1,
// 0.5, 0, 1).
HostResult sprite_color(ModuleCall& call) {
    WITH_SPRITE(sprite);
    return color_list(sprite->color);
}

HostResult sprite_set_color(ModuleCall& call) {
    WITH_SPRITE(sprite);
    // Parsed in full before the store, so a refused argument leaves the old tint in place.
    auto c = read_color_args(call.args);
    if (!c) return std::unexpected(std::move(c.error()));
    sprite->color = *c;
    return XValue::null();
}

HostResult sprite_set_size(ModuleCall& call) {
    WITH_SPRITE(sprite);
    auto v = read_vector_args(call.args);
    if (!v) return std::unexpected(std::move(v.error()));
    // Only x and y are kept. The shared vector reader also takes a third part, which is dropped:
    // `SetSize(2, 3, 9)` stores (2, 3).
    sprite->size = Vec2{v->x, v->y};
    return XValue::null();
}

HostResult sprite_set_flip_x(ModuleCall& call) {
    WITH_SPRITE(sprite);
    // Sets the flag and does not toggle it: a second `SetFlipX(TRUE)` leaves the sprite mirrored.
    sprite->flip_x = flag_or_false(call.arg(0));
    return XValue::null();
}

HostResult sprite_set_flip_y(ModuleCall& call) {
    WITH_SPRITE(sprite);
    sprite->flip_y = flag_or_false(call.arg(0));
    return XValue::null();
}

HostResult sprite_set_visible(ModuleCall& call) {
    WITH_SPRITE(sprite);
    // Touches only this flag, so colour, size and flips are still there when the sprite is shown
    // again.
    sprite->visible = flag_or_false(call.arg(0));
    return XValue::null();
}

#undef WITH_SPRITE

HostResult sprite_unknown(ModuleCall& call) {
    // `has` is enough here, as no field is read.
    if (!call.world().has<Sprite>(call.current)) return host_error(std::string(kNoSprite));
    return unknown_member(call);
}

// The argument and result texts are plain strings that nothing checks against the functions, so
// change a row together with the code it describes.
constexpr ModuleFunction kSpriteFunctions[] = {
    // clang-format off
    {"Color", sprite_color, "()", "INDEX of (r, g, b, a)", Acts::Own, "the sprite's tint"},
    {"SetColor", sprite_set_color, "(VECTOR[, alpha]) or (r, g, b[, a])", "NULL", Acts::Own, "sets the tint"},
    {"SetSize", sprite_set_size, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "sets the sprite's size"},
    {"SetFlipX", sprite_set_flip_x, "(BOOL)", "NULL", Acts::Own, "mirrors the sprite left to right"},
    {"SetFlipY", sprite_set_flip_y, "(BOOL)", "NULL", Acts::Own, "mirrors the sprite top to bottom"},
    {"SetVisible", sprite_set_visible, "(BOOL)", "NULL", Acts::Own, "shows or hides the sprite"},
    // clang-format on
};

// ---- Model ----------------------------------------------------------------------

// The reading and animation functions and the two setters report a missing
// model in different words.
#define WITH_MODEL(name)                                   \
    auto name = call.world().get_mut<Model>(call.current); \
    if (!name) return host_error("this object has no Model")
// Same lookup as WITH_MODEL. Only the message differs, and it is the one that `model_unknown`
// gives as well.
#define WITH_MODEL_SETTER(name)                            \
    auto name = call.world().get_mut<Model>(call.current); \
    if (!name) return host_error("entity has no model")

HostResult model_color(ModuleCall& call) {
    WITH_MODEL(model);
    return color_list(model->color);
}

HostResult model_visible(ModuleCall& call) {
    WITH_MODEL(model);
    return XValue::boolean(model->visible);
}

// Gives back the name that Play stored, which is empty after a Play without a text argument.
HostResult model_animation(ModuleCall& call) {
    WITH_MODEL(model);
    return XValue::string(std::string_view(model->animation));
}

HostResult model_animation_time(ModuleCall& call) {
    WITH_MODEL(model);
    // The clock is optional. An unset one reads as 0, and reading does not start it.
    return XValue::number(model->animation_clock.value_or(0.0));
}

HostResult model_animation_speed(ModuleCall& call) {
    WITH_MODEL(model);
    return number_value(model->animation_speed);
}

HostResult model_playing(ModuleCall& call) {
    WITH_MODEL(model);
    // This is the flag that Play and Resume set and Pause clears. The clock is not consulted.
    return XValue::boolean(model->animation_enabled);
}

HostResult model_loop(ModuleCall& call) {
    WITH_MODEL(model);
    return XValue::boolean(model->animation_loop);
}

HostResult model_play(ModuleCall& call) {
    WITH_MODEL(model);
    const XValue* clip = call.arg(0);
    // Anything but a string counts as no name, so `Play(3)` is no error and acts like `Play()`.
    // The name is stored without a lookup, so a misspelt clip is not reported here.
    model->animation =
        clip && clip->kind() == Kind::String ? std::string(clip->as_text()) : std::string();
    // Needed after a Pause, which cleared the flag. Speed and looping keep their earlier settings.
    model->animation_enabled = true;
    // Restarting the clock starts the clip from its beginning.
    model->animation_clock = 0.0;
    return XValue::null();
}

HostResult model_pause(ModuleCall& call) {
    WITH_MODEL(model);
    // Only an unset clock becomes 0. A clock at 2.5 stays at 2.5, which gives Resume its place to
    // go on from.
    if (!model->animation_clock) model->animation_clock = 0.0;
    model->animation_enabled = false;
    return XValue::null();
}

HostResult model_resume(ModuleCall& call) {
    WITH_MODEL(model);
    // Leaves clip name and clock alone, which is the difference from Play: a clock at 2.5 stays
    // there, where Play would write 0.
    model->animation_enabled = true;
    return XValue::null();
}

HostResult model_set_animation_time(ModuleCall& call) {
    WITH_MODEL(model);
    auto seconds = read_optional_number(call.arg(0), "the time");
    if (!seconds) return std::unexpected(std::move(seconds.error()));
    // Negative times and NaN become 0, while a large time is stored as given, with no check
    // against the clip's length. The playing flag is untouched, so a paused clip moves and stays
    // paused.
    model->animation_clock = static_cast<double>(at_least(*seconds, 0.0f));
    return XValue::null();
}

HostResult model_set_animation_speed(ModuleCall& call) {
    WITH_MODEL(model);
    // The clock starts even when the speed is refused.
    if (!model->animation_clock) model->animation_clock = 0.0;
    auto speed = read_optional_number(call.arg(0), "the speed");
    if (!speed) return std::unexpected(std::move(speed.error()));
    // A speed of -1 becomes 0, so a clip cannot be run backwards this way. At 0 `Playing` can
    // still report TRUE, since that flag is separate.
    model->animation_speed = at_least(*speed, 0.0f);
    return XValue::null();
}

HostResult model_set_loop(ModuleCall& call) {
    WITH_MODEL(model);
    model->animation_loop = flag_or_false(call.arg(0));
    return XValue::null();
}

HostResult model_set_color(ModuleCall& call) {
    WITH_MODEL_SETTER(model);
    auto c = read_color_args(call.args);
    if (!c) return std::unexpected(std::move(c.error()));
    // Replaces all four parts at once, alpha included.
    model->color = *c;
    return XValue::null();
}

HostResult model_set_visible(ModuleCall& call) {
    WITH_MODEL_SETTER(model);
    // The animation fields are left alone, so `Playing` answers the same for a hidden model.
    model->visible = flag_or_false(call.arg(0));
    return XValue::null();
}

#undef WITH_MODEL
#undef WITH_MODEL_SETTER

HostResult model_unknown(ModuleCall& call) {
    if (!call.world().has<Model>(call.current)) return host_error("entity has no model");
    return unknown_member(call);
}

// Some names, such as `SetColor`, also stand in the sprite table. They do not clash, because each
// module has its own table.
constexpr ModuleFunction kModelFunctions[] = {
    // clang-format off
    {"Color", model_color, "()", "INDEX of (r, g, b, a)", Acts::Own, "the model's tint"},
    {"Visible", model_visible, "()", "BOOL", Acts::Own, "whether the model is drawn"},
    {"Animation", model_animation, "()", "STRING", Acts::Own, "the name of the animation clip"},
    {"AnimationTime", model_animation_time, "()", "NUMBER", Acts::Own, "seconds into the clip"},
    {"AnimationSpeed", model_animation_speed, "()", "NUMBER", Acts::Own, "the clip's playback speed"},
    {"Playing", model_playing, "()", "BOOL", Acts::Own, "whether the clip plays"},
    {"Loop", model_loop, "()", "BOOL", Acts::Own, "whether the clip loops"},
    {"Play", model_play, "([STRING clip])", "NULL", Acts::Own, "plays the named clip from its start; without a name, the model's default"},
    {"Pause", model_pause, "()", "NULL", Acts::Own, "stops the clip where it is"},
    {"Resume", model_resume, "()", "NULL", Acts::Own, "plays on from where the clip stopped"},
    {"SetAnimationTime", model_set_animation_time, "(NUMBER seconds)", "NULL", Acts::Own, "moves the clip to that time"},
    {"SetAnimationSpeed", model_set_animation_speed, "(NUMBER speed)", "NULL", Acts::Own, "sets the playback speed"},
    {"SetLoop", model_set_loop, "(BOOL)", "NULL", Acts::Own, "makes the clip loop or stop at its end"},
    {"SetColor", model_set_color, "(VECTOR[, alpha]) or (r, g, b[, a])", "NULL", Acts::Own, "sets the tint"},
    {"SetVisible", model_set_visible, "(BOOL)", "NULL", Acts::Own, "shows or hides the model"},
    // clang-format on
};

}  // namespace

const HostModule sprite_module{"Sprite", kSpriteFunctions, sprite_unknown};
// A const at namespace scope is private to its source file unless an `extern` declaration comes
// first, so the include of host_model.hpp must stay for other files to link to this.
const HostModule model_module{"Model", kModelFunctions, model_unknown};

}  // namespace zuv_script
