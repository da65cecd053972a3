// Routing of module calls, the argument readers, the value conversions and
// the request bookkeeping of a record.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "common/script_world.hpp"
#include "fake_physics.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/events.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_input/input.hpp"
#include "zuv_script/conversions.hpp"
#include "zuv_script/dispatch.hpp"

namespace zuv_script {
namespace {

using testing::ScriptWorld;

// Takes the items by value and moves them on, so a test can write a braced list of XValues in
// place.
XValue list(std::vector<XValue> items) {
    return XValue::from_list(std::move(items));
}

// Names must match whole and in case: `Log` is a module while `log` and `Cinematics` are not.
// Errors are checked in the order object, module, member, so a call that is wrong in several ways
// reports the first of these.
TEST(Dispatch, ModuleNamesAndRoutingErrors) {
    ScriptWorld w;
    auto me = w.object("Me");
    HostContext ctx(w.world, me, std::nullopt, nullptr);
    for (const char* yes : {"Log", "Cinematic", "Transform", "Save"})
        EXPECT_TRUE(ctx.is_module(yes)) << yes;
    for (const char* no : {"Cinematics", "log", "Math", "Particles"})
        EXPECT_FALSE(ctx.is_module(no)) << no;
    EXPECT_EQ(ctx.call_module("transform", "Position", {}).error(), "unknown module `transform`");
    EXPECT_EQ(ctx.call_module("Transform", "position", {}).error(), "unknown member `position`");
    // The free function is called directly here, and it reports an unknown module by itself,
    // without the context's call_module in front.
    EXPECT_EQ(dispatch_module_call(ctx, me, "Particles", "Rate", {}).error(),
              "unknown module `Particles`");
    // This has to stay after the checks above: ctx keeps pointing at `me`, and once that object is
    // dead no routing error can be seen through call_module any more.
    zuv_scene::despawn_recursive(w.world, me);
    // The liveness check comes before the module is even looked up.
    EXPECT_EQ(ctx.call_module("Time", "Delta", {}).error(), "that object no longer exists");
    // The same call gave "unknown module `transform`" while the object lived, so the changed
    // answer shows which check runs first.
    EXPECT_EQ(ctx.call_module("transform", "Position", {}).error(), "that object no longer exists");
}

// The tables are the reference's source: every entry must read as a
// signature, and a name listed for a module answered by its own reader must
// be one that reader answers.
TEST(Dispatch, EveryListedFunctionHasASignature) {
    for (std::string_view name : host_module_names()) {
        const HostModule* module = find_host_module(name);
        // A fatal check, because the pointer is dereferenced on the next line.
        ASSERT_NE(module, nullptr) << name;
        EXPECT_FALSE(module->functions.empty()) << name;
        // Started afresh for each module: two modules may share a function name, but one module
        // may not list a name twice.
        std::vector<std::string_view> seen;
        for (const ModuleFunction& f : module->functions) {
            SCOPED_TRACE(fmt::format("{}.{}", name, f.name));
            EXPECT_TRUE(f.params.starts_with("(") && f.params.ends_with(")")) << f.params;
            EXPECT_FALSE(f.result.empty());
            EXPECT_FALSE(f.summary.empty());
            // Checked both ways: an entry marked Acts::Id must begin with "(INTEGER id", and an
            // entry that begins so must be marked Acts::Id.
            EXPECT_EQ(f.acts == Acts::Id, f.params.starts_with("(INTEGER id"));
            EXPECT_EQ(std::find(seen.begin(), seen.end(), f.name), seen.end());
            seen.push_back(f.name);
        }
    }
    ScriptWorld w;
    auto me = w.object("Me");
    HostContext ctx(w.world, me, std::nullopt, nullptr);
    w.world.insert_resource(zuv_gamesys::InterfaceRequests{});
    w.world.insert_resource(zuv_gamesys::CinematicRequests{});
    for (std::string_view name : {"Interface", "Cinematic"}) {
        for (const ModuleFunction& f : find_host_module(name)->functions) {
            // Called with no arguments on purpose. An error about missing arguments still proves
            // that the name was recognised; the one answer that fails the test is "unknown member"
            // for a listed name.
            auto answer = ctx.call_module(name, f.name, {});
            EXPECT_TRUE(answer || answer.error() != fmt::format("unknown member `{}`", f.name))
                << name << "." << f.name;
        }
    }
}

// The arguments of a call written as a signature reads: its first form,
// the required arguments only, each a value of the type it names.
std::vector<XValue> documented_args(std::string_view params, Entity other) {
    // Strips the parentheses of the first form. For "(VECTOR v) or (NUMBER x)" the " or " is at
    // 10, so 8 characters from index 1 give "VECTOR v". With a single form, the length less 2
    // drops both parentheses.
    std::string_view form =
        params.substr(1, params.find(" or ") == std::string_view::npos ? params.size() - 2
                                                                       : params.find(" or ") - 2);
    // Optional arguments start at the first bracket, so "VECTOR v[, NUMBER a]" becomes "VECTOR v".
    // Without a bracket, find gives npos and substr keeps the whole form.
    form = form.substr(0, form.find('['));
    std::vector<XValue> args;
    while (!form.empty()) {
        const std::size_t comma = form.find(',');
        std::string_view token = form.substr(0, comma);
        // The last token has no comma after it and must empty the form explicitly: npos + 1 wraps
        // to 0, so substr would hand back the same text and the loop would not end.
        form = comma == std::string_view::npos ? std::string_view{} : form.substr(comma + 1);
        while (token.starts_with(' ')) token.remove_prefix(1);
        while (token.ends_with(' ')) token.remove_suffix(1);
        if (token.empty()) continue;
        const std::string_view type = token.substr(0, token.find(' '));
        // The parameter's name follows the type and one space. A bare "any" has no name: min(3, 4)
        // is 3, which gives an empty view, whereas substr(4) would throw.
        const std::string_view what = token.substr(std::min(token.size(), type.size() + 1));
        if (type == "VECTOR") {
            args.push_back(XValue::vector(1.0, 2.0, 3.0));
        } else if (type == "STRING") {
            // Parameters named key, kind and technique get a particular word in place of the
            // filler "x", so a signature that renames one of them also changes the value passed
            // here.
            const std::string_view text = what == "key"         ? "Space"
                                          : what == "kind"      ? "Static"
                                          : what == "technique" ? "ShadowMap"
                                                                : "x";
            args.push_back(XValue::string(text));
        } else if (type == "BOOL") {
            args.push_back(XValue::boolean(true));
        } else if (type == "INTEGER") {
            // Parameters called id or other get the handle value of a living object, since a plain
            // 1 need not name the object meant. Other integers get 1.
            args.push_back(what == "id" || what == "other" ? entity_value(other)
                                                           : XValue::integer(1));
        } else {
            // NUMBER, the parts of a vector or colour, and "any".
            args.push_back(XValue::number(0.5));
        }
    }
    return args;
}

// Called as its signature reads, no function refuses its arguments: the
// reference and the argument checks say the same. Save is left out, as
// its calls write the player's save file.
TEST(Dispatch, EveryFunctionTakesTheArgumentsItsSignatureNames) {
    using namespace zuv_gamesys;
    ScriptWorld w;
    auto me = w.object("Me");
    auto other = w.object("Other");
    // The caller carries these components, and the world the resources below, so that calls get as
    // far as possible. An error about something absent does not count as a refusal further down,
    // so a call stopped that early could leave its arguments unchecked.
    w.world.insert(me, Light{});
    w.world.insert(me, Camera{});
    w.world.insert(me, Model{});
    w.world.insert(me, Sprite{});
    w.world.insert(me, audio::AudioSource{});
    w.world.insert(me, physics::Collider{});
    w.world.insert(me, physics::RigidBody{});
    w.world.insert(me, physics::PathFollow{});
    w.world.insert_resource(zuv_input::Input{});
    w.world.insert_resource(SoundCommands{});
    w.world.insert_resource(PlayingSounds{});
    w.world.insert_resource(InterfaceRequests{});
    w.world.insert_resource(CinematicRequests{});
    w.world.insert_resource(EventQueue{});
    w.world.insert_resource(DebugDraw{});
    // Physics queries and commands get a recorder that simulates nothing. The returned reference
    // is not needed, as this test looks at errors alone.
    testing::install_fake_physics(w.world);
    HostContext ctx(w.world, me, std::nullopt, nullptr);
    for (std::string_view name : host_module_names()) {
        if (name == "Save") continue;
        for (const ModuleFunction& f : find_host_module(name)->functions) {
            const std::vector<XValue> args = documented_args(f.params, other);
            auto answer = dispatch_module_call(ctx, me, name, f.name, args);
            // Any success passes, whatever the value; the results themselves are not compared
            // here.
            if (answer) continue;
            const std::string& e = answer.error();
            // A refusal is recognised by its wording: a usage text that opens with the function's
            // own name, as in IsDown("Key") expects a key name, or one of the phrases below. An
            // argument error worded differently would pass unnoticed, so new wordings have to be
            // added to this list.
            const bool refused = e.starts_with(std::string(f.name) + "(") ||
                                 e.find("must be a") != std::string::npos ||
                                 e.find("expected a") != std::string::npos ||
                                 e.find("expects") != std::string::npos ||
                                 e.find("takes no arguments") != std::string::npos;
            EXPECT_FALSE(refused) << name << "." << f.name << f.params << ": " << e;
        }
    }
}

// Output is filed under the object's name, or under the entity's text form when it has none.
// Imports are read through the resources given to the context.
TEST(Dispatch, DisplayNamesTheObject) {
    ScriptWorld w;
    auto named = w.object("Hero");
    // Spawned straight from the world, so it gets no name.
    auto bare = w.world.spawn();
    HostContext(w.world, named, std::nullopt, nullptr).display("hello");
    HostContext(w.world, bare, std::nullopt, nullptr).display("bare");
    EXPECT_EQ(w.shown("Hero"), std::vector<std::string>{"hello"});
    EXPECT_EQ(w.shown(zuv_ecs::to_string(bare)), std::vector<std::string>{"bare"});
    w.write("util.x", "X");
    EXPECT_EQ(HostContext(w.world, named, w.resources(), nullptr).resolve_import("util.x"), "X");
    EXPECT_EQ(HostContext(w.world, named, w.resources(), nullptr).resolve_import("none.x"),
              std::nullopt);
    // The file exists, but a context without resources has nowhere to read it from and answers the
    // same as for an absent file.
    EXPECT_EQ(HostContext(w.world, named, std::nullopt, nullptr).resolve_import("util.x"),
              std::nullopt);
}

// An entity id is one integer holding index and generation, so an old id does not match a new
// entity that reuses the index.
TEST(Readers, EntityIds) {
    zuv_ecs::World world;
    // These two take indices 0 and 1, which gives the next one index 2 at generation 0 and
    // therefore the plain id 2.
    world.spawn();
    world.spawn();
    auto two = world.spawn();
    // A NUMBER with a whole value is accepted as an id; 2.5 is refused, not rounded.
    EXPECT_EQ(read_entity_arg(world, XValue::number(2.0)).value(), two);
    EXPECT_EQ(read_entity_arg(world, XValue::number(2.5)).error(),
              "expected an entity id (INTEGER)");
    EXPECT_EQ(read_entity_arg(world, XValue::string("2")).error(),
              "expected an entity id (INTEGER)");
    world.despawn(two);
    auto reused = world.spawn();  // index 2, generation 1
    EXPECT_EQ(read_entity_arg(world, XValue::integer(entity_id(reused))).value(), reused);
    // The bare 2 means index 2 at generation 0. That entity is dead, and the one now at index 2
    // has generation 1, so the lookup must fail.
    EXPECT_EQ(read_entity_arg(world, XValue::integer(2)).error(), "entity 2 does not exist");
    // The generation sits above the low 32 bits: 1 * 4294967296 + 3 = 4294967299.
    EXPECT_EQ(entity_id({3, 1}), 4294967299);
}

// The readers turn script values into engine types and name the faulty argument in their errors.
// Pointer readers take nullptr for an argument that was not passed.
TEST(Readers, NumbersVectorsColoursMasksKeys) {
    const XValue v = XValue::vector(1, 2, 3);
    EXPECT_EQ(read_number_arg(XValue::integer(3), "n").value(), 3.0f);
    // The value is narrowed to a float. Widened back to double, 0.1 shows the float's rounding,
    // which is what the literal spells out.
    EXPECT_EQ(static_cast<double>(read_number_arg(XValue::number(0.1), "n").value()),
              0.10000000149011612);
    EXPECT_EQ(read_number_arg(XValue::string("a"), "speed").error(),
              "speed must be a number, got STRING");
    // An absent argument has no kind to report, so the message lacks the "got ..." part.
    EXPECT_EQ(read_optional_number(nullptr, "speed").error(), "speed must be a number");
    EXPECT_EQ(read_vector_arg(nullptr, "target").error(), "target must be a VECTOR");

    const std::vector<XValue> two{XValue::integer(1), XValue::integer(2)};
    // Two numbers are read as x and y, with z set to 0.
    EXPECT_EQ(read_vector_args(two).value(), (Vec3{1, 2, 0}));
    const std::vector<XValue> bad_y{XValue::integer(1), XValue::null(), XValue::integer(3)};
    EXPECT_EQ(read_vector_args(bad_y).error(), "y must be a number, got NULL");
    const std::vector<XValue> one_number{XValue::integer(1)};
    EXPECT_EQ(read_vector_args(one_number).error(), "expected a VECTOR or (x, y, z)");

    const std::vector<XValue> vec_alpha{v, XValue::number(0.5)};
    // A VECTOR supplies r, g and b, and a number after it supplies alpha. Three plain numbers get
    // alpha 1.
    EXPECT_EQ(read_color_args(vec_alpha).value(), (Vec4{1, 2, 3, 0.5f}));
    const std::vector<XValue> three{XValue::integer(1), XValue::integer(0), XValue::integer(0)};
    EXPECT_EQ(read_color_args(three).value(), (Vec4{1, 0, 0, 1}));
    // The same two numbers that make a valid vector are too few for a colour.
    EXPECT_EQ(read_color_args(two).error(), "expected (r, g, b), (r, g, b, a) or a VECTOR");
    const std::vector<XValue> text_first{XValue::string("x"), XValue::integer(0),
                                         XValue::integer(0)};
    EXPECT_EQ(read_color_args(text_first).error(), "r must be a number, got STRING");

    const XValue mask_list = list({XValue::integer(1), XValue::integer(3)});
    // Each listed layer sets its bit: layers 1 and 3 give 2 + 8 = 10, or 0b1010.
    EXPECT_EQ(read_layer_mask(&mask_list).value(), 0b1010u);
    const XValue high = XValue::integer(99), low = XValue::integer(-3), nul = XValue::null();
    // Single layers are clamped to 0-31, so 99 sets bit 31 and -3 sets bit 0.
    EXPECT_EQ(read_layer_mask(&high).value(), 1u << 31);
    EXPECT_EQ(read_layer_mask(&low).value(), 1u);
    // NULL and an absent argument both mean all layers, not none.
    EXPECT_EQ(read_layer_mask(&nul).value(), 0xffffffffu);
    EXPECT_EQ(read_layer_mask(nullptr).value(), 0xffffffffu);
    const XValue mixed = list({XValue::integer(1), XValue::string("a")});
    // One bad item refuses the whole list; the valid layer 1 is not kept.
    EXPECT_EQ(read_layer_mask(&mixed).error(), "layers are numbers 0-31");

    const std::vector<XValue> key{XValue::integer(1)};
    EXPECT_EQ(read_key_name(key, "IsDown").error(), "IsDown(\"Key\") expects a key name");
}

TEST(Conversions, DataValuesAndEulerAngles) {
    // Exactly four numbers make a colour, with integers and fractions mixed freely. Three numbers,
    // or four items with a string among them, convert to nothing.
    auto color = x_value_to_data_value(
        list({XValue::integer(1), XValue::number(0.5), XValue::integer(0), XValue::integer(1)}));
    ASSERT_TRUE(color);
    EXPECT_EQ(*color, zuv_gamedata::Value::color({1, 0.5f, 0, 1}));
    EXPECT_FALSE(
        x_value_to_data_value(list({XValue::integer(1), XValue::number(0.5), XValue::integer(0)})));
    EXPECT_FALSE(x_value_to_data_value(
        list({XValue::integer(1), XValue::string("a"), XValue::integer(0), XValue::integer(1)})));
    EXPECT_EQ(*x_value_to_data_value(XValue::vector(1, 2, 3)),
              zuv_gamedata::Value::vector3({1, 2, 3}));
    EXPECT_FALSE(x_value_to_data_value(XValue::null()));
    // A handle of a dead object still names it.
    EXPECT_EQ(*x_value_to_data_value(make_feature_value("Light", {7, 2})),
              zuv_gamedata::Value::entity(zuv_ecs::Entity{7, 2}));
    // An entity value that holds no entity reaches the script as NULL.
    EXPECT_EQ(event_value_to_x(zuv_gamedata::Value::entity(std::nullopt)).kind(),
              zuv_x::Kind::Null);

    EXPECT_EQ(euler_degrees(Quat{}), (Vec3{0, 0, 0}));
    // A round trip through a quaternion, with three different angles so that swapped axes would
    // show. The tolerance allows for float rounding.
    const Vec3 back = euler_degrees(zuv_scene::rotation_from_degrees(30, 45, 60));
    EXPECT_NEAR(back.x, 30, 1e-3);
    EXPECT_NEAR(back.y, 45, 1e-3);
    EXPECT_NEAR(back.z, 60, 1e-3);
}

TEST(Geometry, LookRotationAndFreshWorldMatrices) {
    // A zero vector has no direction, so there is no rotation to return.
    EXPECT_FALSE(look_rotation({0, 0, 0}, {0, 1, 0}));
    // Looking along the up vector leaves no sideways axis to derive from the two. The result must
    // still be a unit quaternion, so its squared length is checked rather than one particular
    // turn.
    auto up = look_rotation({0, 1, 0}, {0, 1, 0});
    ASSERT_TRUE(up);
    EXPECT_NEAR(up->x * up->x + up->y * up->y + up->z * up->z + up->w * up->w, 1.0f, 1e-5f);
    // Looking down -Z is no turn at all.
    auto ahead = look_rotation({0, 0, -5}, {0, 1, 0});
    EXPECT_NEAR(ahead->w, 1.0f, 1e-6f);

    ScriptWorld w;
    auto parent = w.object("P");
    auto child = w.object("C");
    zuv_scene::set_parent(w.world, child, parent);
    // Both transforms change after the parenting and no frame runs before the read. The matrix
    // must therefore come from the current local transforms: (5, 0, 0) + (0, 1, 0) = (5, 1, 0).
    w.world.get_mut<zuv_scene::Transform>(child)->translation = {0, 1, 0};
    w.world.get_mut<zuv_scene::Transform>(parent)->translation = {5, 0, 0};
    const Mat4 m = entity_world_matrix(w.world, child);
    EXPECT_EQ((Vec3{m.at(3, 0), m.at(3, 1), m.at(3, 2)}), (Vec3{5, 1, 0}));
}

// A record takes the timer and coroutine requests out of the list, in order, and leaves the rest
// for others to handle.
TEST(Requests, RecordsTakeTheirOwnKinds) {
    ScriptRecord record;
    ScriptTimer a;
    a.id = 1;
    ScriptTimer b;
    b.id = 2;
    HostRequests list;
    list.push_back({HostRequest::Destroy{{1, 0}}});
    list.push_back({HostRequest::Timer{a}});
    list.push_back({HostRequest::Timer{b}});
    list.push_back({HostRequest::CancelTimer{1}});
    // No timer has id 99, and cancelling it changes nothing.
    list.push_back({HostRequest::CancelTimer{99}});
    list.push_back({HostRequest::StartCoroutine{{"Walk", 5, {}}}});
    list.push_back({HostRequest::StopCoroutine{5}});
    list.push_back({HostRequest::Scene{{zuv_gamesys::scenes::SceneRequestKind::Load, "next"}}});
    // Timer 1 is added and then cancelled, timer 2 stays, and the start with id 5 is undone by the
    // stop that follows it.
    record.absorb_requests(list);
    ASSERT_EQ(list.size(), 2u);
    // The requests left keep their order, Destroy before Scene. The numbers are positions in the
    // request variant, so reordering its alternatives breaks these checks.
    EXPECT_EQ(list[0].value.index(), 0u);
    EXPECT_EQ(list[1].value.index(), 1u);
    ASSERT_EQ(record.timers.size(), 1u);
    EXPECT_EQ(record.timers[0].id, 2u);
    EXPECT_TRUE(record.starts.empty());
}

}  // namespace
}  // namespace zuv_script
