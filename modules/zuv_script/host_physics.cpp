// The Physics and Collider host modules.

#include "zuv_script/host_physics.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "zuv_collider/physics.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_script/conversions.hpp"
#include "zuv_script/host_collider.hpp"
#include "zuv_script/host_math.hpp"

namespace zuv_script {

namespace {

using zuv_collider::Physics;
using zuv_collider::RayHit;
using zuv_gamesys::physics::BodyKind;
using zuv_gamesys::physics::Collider;
using zuv_gamesys::physics::RigidBody;
using zuv_x::Kind;

// Gives scripts the body and collider of their own object, and the physics world around it.
// Settings such as kind, mass, friction and layer live in the RigidBody and Collider components
// and are changed in place; velocities, forces, contacts, ray queries and gravity go through the
// shared Physics resource. Functions look for their component or resource first and read the
// arguments afterwards, except the layered queries, which do the reverse; this order decides which
// error a call with two mistakes gets. Values that set or push are checked for range before
// anything is stored.
constexpr std::string_view kNoPhysics = "the physics module is not loaded";
// Stands in when Raycast gets two arguments, or SweepSphere gets no number as its distance. The
// layered Raycast does not use it.
constexpr float kDefaultDistance = 1000.0f;

HostResult unknown_member(const ModuleCall& call) {
    return host_error(fmt::format("unknown member `{}`", call.function));
}

// A number or vector that is not finite would make the body vanish at its
// next step: the script's error, read before anything is stored.
std::expected<float, std::string> read_finite_number(const XValue* value, std::string_view name) {
    // An error from the reader passes through unchanged; only a number that was read but lies out
    // of range gets the new message. `name` opens that message, as in "the mass must be a number",
    // so it has to read as the start of a sentence.
    auto number = read_optional_number(value, name);
    if (number && !zuv_collider::finite_for_physics(*number))
        return std::unexpected(
            fmt::format("{} must be a number {}", name, zuv_collider::kPhysicsRange));
    return number;
}
// Takes the whole argument list, so a single vector and separate numbers both work. One bad part
// refuses the whole vector: (0, NaN, 0) stores nothing.
std::expected<Vec3, std::string> read_finite_vector(std::span<const XValue> args,
                                                    std::string_view name) {
    auto vector = read_vector_args(args);
    if (vector && !zuv_collider::finite_for_physics(*vector))
        return std::unexpected(fmt::format("{} must be a vector with each part {}", name,
                                           zuv_collider::kPhysicsRange));
    return vector;
}

// A miss is NULL and not an error, so scripts can test the result directly.
XValue hit_value(const std::optional<RayHit>& hit) {
    if (!hit) return XValue::null();
    // The fields are filled by position. Point and normal sit side by side, so mixing them up
    // would be easy to miss.
    return raycast_hit_object(HitRecord{hit->entity, hit->distance, hit->point, hit->normal});
}

// ---- Body component -----------------------------------------------------------------

#define WITH_BODY(name)                                        \
    auto name = call.world().get_mut<RigidBody>(call.current); \
    if (!name) return host_error("this object has no Physics body")

HostResult kind(ModuleCall& call) {
    WITH_BODY(body);
    const auto index = static_cast<std::size_t>(body->kind);
    // The enum value indexes the name table, so the names must stay in the enum's order. The cap
    // at 2 keeps an unexpected value inside the table: 7 would read entry 2.
    return XValue::string(zuv_gamesys::physics::kBodyKindNames[std::min<std::size_t>(index, 2)]);
}

// The text's length picks the candidate; then each byte is lowered and
// compared.
std::optional<BodyKind> body_kind_named(std::string_view text) {
    std::string_view candidate;
    BodyKind kind{};
    // This works because the three names have different lengths: 7, 9 and 6. A new kind whose name
    // shares a length would need a further test. "bouncy" has six letters, so it is compared with
    // "static" and fails at its first letter.
    switch (text.size()) {
        case 7:
            candidate = "dynamic", kind = BodyKind::Dynamic;
            break;
        case 9:
            candidate = "kinematic", kind = BodyKind::Kinematic;
            break;
        case 6:
            candidate = "static", kind = BodyKind::Static;
            break;
        default:
            return std::nullopt;
    }
    // Both texts have the same length by now, so `candidate[i]` stays in range.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Lowers plain ASCII letters only, whatever the locale: 'S' is 83, and 83 - 65 + 97 = 115
        // is 's'. Case is thus ignored, and "STATIC" is accepted.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != candidate[i]) return std::nullopt;
    }
    return kind;
}

HostResult set_kind(ModuleCall& call) {
    WITH_BODY(body);
    const XValue* v = call.arg(0);
    // A missing argument or one that is not text becomes an empty result, so it shares the error
    // below with an unknown name.
    const std::optional<BodyKind> kind =
        v && v->kind() == Kind::String ? body_kind_named(v->as_text()) : std::nullopt;
    if (!kind) return host_error("Kind is \"Dynamic\", \"Kinematic\" or \"Static\"");
    // Only the kind changes; mass and gravity scale keep their values.
    body->kind = *kind;
    return XValue::null();
}

HostResult mass(ModuleCall& call) {
    WITH_BODY(body);
    return number_value(body->mass);
}

HostResult set_mass(ModuleCall& call) {
    WITH_BODY(body);
    auto m = read_finite_number(call.arg(0), "the mass");
    if (!m) return std::unexpected(std::move(m.error()));
    // Zero and negative masses are raised to 0.001 without an error, so a mass set here is always
    // above zero. NaN never gets this far, as the read above refuses it.
    body->mass = host_math::at_least(*m, 0.001f);
    return XValue::null();
}

HostResult gravity_scale(ModuleCall& call) {
    WITH_BODY(body);
    return number_value(body->gravity_scale);
}

HostResult set_gravity_scale(ModuleCall& call) {
    WITH_BODY(body);
    auto s = read_finite_number(call.arg(0), "the gravity scale");
    if (!s) return std::unexpected(std::move(s.error()));
    // No lower bound, unlike the mass: 0 and negative scales are stored as given.
    body->gravity_scale = *s;
    return XValue::null();
}

#undef WITH_BODY

// ---- Layered queries: arguments first, then the resource ----------------------------

HostResult raycast_layered(ModuleCall& call) {
    // The arguments are read in the script's order and the first bad one ends the call, so its
    // message names the leftmost mistake.
    auto origin = read_vector_arg(call.arg(0), "the origin");
    if (!origin) return std::unexpected(std::move(origin.error()));
    auto direction = read_vector_arg(call.arg(1), "the direction");
    if (!direction) return std::unexpected(std::move(direction.error()));
    auto distance = read_optional_number(call.arg(2), "the max distance");
    if (!distance) return std::unexpected(std::move(distance.error()));
    // Raycast comes here only with exactly four arguments, so the layers argument is present.
    auto mask = read_layer_mask(call.arg(3));
    if (!mask) return std::unexpected(std::move(mask.error()));
    auto physics = call.world().get_resource<Physics>();
    // Looked up only now, so a bad direction is reported even when there is no physics module.
    if (!physics) return host_error(std::string(kNoPhysics));
    // The script passes distance and then layers, but this call takes the mask before the
    // distance. `call.current` is the object the query leaves out.
    return hit_value(physics->raycast_layers(*origin, *direction, call.current, *mask, *distance));
}

HostResult sweep_sphere(ModuleCall& call) {
    auto start = read_vector_arg(call.arg(0), "the start");
    if (!start) return std::unexpected(std::move(start.error()));
    auto direction = read_vector_arg(call.arg(1), "the direction");
    if (!direction) return std::unexpected(std::move(direction.error()));
    auto radius = read_optional_number(call.arg(2), "the radius");
    if (!radius) return std::unexpected(std::move(radius.error()));
    float distance = kDefaultDistance;
    // Anything that is not a number keeps the default of 1000 and is no error. A script can
    // therefore pass NULL here to reach the layers argument behind it.
    if (const XValue* d = call.arg(3); d && d->is_number())
        distance = static_cast<float>(d->number_value());
    auto mask = read_layer_mask(call.arg(4));
    if (!mask) return std::unexpected(std::move(mask.error()));
    auto physics = call.world().get_resource<Physics>();
    if (!physics) return host_error(std::string(kNoPhysics));
    // The mask comes before radius and distance. Those two are both floats, so swapping them would
    // still compile.
    return hit_value(
        physics->sphere_cast(*start, *direction, call.current, *mask, *radius, distance));
}

// Same order as the other layered queries, but the layers are the third argument because there is
// no direction or distance. It gives a list of ids, not hit records, so nothing near means an
// empty list and not NULL.
HostResult find_near(ModuleCall& call) {
    auto center = read_vector_arg(call.arg(0), "the center");
    if (!center) return std::unexpected(std::move(center.error()));
    auto radius = read_optional_number(call.arg(1), "the radius");
    if (!radius) return std::unexpected(std::move(radius.error()));
    auto mask = read_layer_mask(call.arg(2));
    if (!mask) return std::unexpected(std::move(mask.error()));
    auto physics = call.world().get_resource<Physics>();
    if (!physics) return host_error(std::string(kNoPhysics));
    const std::vector<Entity> near = physics->overlap_sphere(*center, call.current, *mask, *radius);
    return XValue::from_list(id_values(near));
}

// ---- Physics world: the resource first ------------------------------------------------

#define WITH_PHYSICS(name)                                \
    auto name = call.world().get_resource_mut<Physics>(); \
    if (!name) return host_error(std::string(kNoPhysics))

HostResult gravity(ModuleCall& call) {
    WITH_PHYSICS(physics);
    return vector_value(physics->gravity());
}

// The resource comes first here, so without a physics module even a malformed vector gets the
// module error.
HostResult set_gravity(ModuleCall& call) {
    WITH_PHYSICS(physics);
    auto v = read_finite_vector(call.args, "the gravity");
    if (!v) return std::unexpected(std::move(v.error()));
    // Changes gravity for the whole world, not only for the calling object. A single body is
    // adjusted with SetGravityScale.
    physics->set_gravity(*v);
    return XValue::null();
}

// The form without a layer mask. Its argument check is strict and answers a wrong call with the
// usage text.
HostResult raycast_all_layers(ModuleCall& call) {
    WITH_PHYSICS(physics);
    const auto& a = call.args;
    // The size test has to stand first, as it keeps `a[0]` and `a[1]` from being read in a shorter
    // list.
    const bool two_vectors =
        a.size() >= 2 && a[0].kind() == Kind::Vector && a[1].kind() == Kind::Vector;
    if (!two_vectors || (a.size() != 2 && a.size() != 3))
        return host_error("Raycast(VECTOR origin, VECTOR direction[, FLOAT max])");
    float distance = kDefaultDistance;
    // A third argument goes through the number reader and its error ends the call, where
    // SweepSphere would fall back to the default.
    if (a.size() == 3) {
        auto d = read_number_arg(a[2], "maxDistance");
        if (!d) return std::unexpected(std::move(d.error()));
        distance = *d;
    }
    // Dereferenced without an error test because `two_vectors` has already confirmed both kinds.
    const Vec3 origin = *read_vector_arg(&a[0], "the origin");
    const Vec3 direction = *read_vector_arg(&a[1], "the direction");
    return hit_value(physics->raycast(origin, direction, call.current, distance));
}

// Four arguments take the layered form, which reads its arguments before it
// looks for the resource.
HostResult raycast(ModuleCall& call) {
    // Only a count of exactly four is layered. Five or more arguments go to the other form, whose
    // usage error answers them.
    return call.args.size() == 4 ? raycast_layered(call) : raycast_all_layers(call);
}

HostResult velocity(ModuleCall& call) {
    WITH_PHYSICS(physics);
    const auto v = physics->linear_velocity(call.current);
    // NULL means the physics world has no velocity for this object, which a script has to expect
    // in `Init`, before the first physics step has brought its body in.
    return v ? vector_value(*v) : XValue::null();
}

HostResult angular_velocity(ModuleCall& call) {
    WITH_PHYSICS(physics);
    const auto v = physics->angular_velocity(call.current);
    return v ? vector_value(*v) : XValue::null();
}

// Shared by the functions that set a velocity or push the body. `command` is the Physics method to
// run on the current object, and `name` is used in the error text. The method returns nothing, so
// the script gets NULL whether or not the physics world holds a body for the object.
HostResult body_command(ModuleCall& call, void (Physics::*command)(Entity, Vec3),
                        std::string_view name) {
    WITH_PHYSICS(physics);
    // Checked before the command runs, so a refused vector leaves the body as it was.
    auto v = read_finite_vector(call.args, name);
    if (!v) return std::unexpected(std::move(v.error()));
    ((*physics).*command)(call.current, *v);
    return XValue::null();
}

HostResult set_velocity(ModuleCall& call) {
    return body_command(call, &Physics::set_linear_velocity, "the velocity");
}
HostResult set_angular_velocity(ModuleCall& call) {
    return body_command(call, &Physics::set_angular_velocity, "the angular velocity");
}
HostResult add_force(ModuleCall& call) {
    return body_command(call, &Physics::add_force, "the force");
}
// Also reached under the script name `Impulse`, so a change here affects both.
HostResult apply_impulse(ModuleCall& call) {
    return body_command(call, &Physics::apply_impulse, "the impulse");
}

// Contacts come from the physics world and not from the Collider component, so this needs the
// resource but no component lookup.
HostResult contacts(ModuleCall& call) {
    WITH_PHYSICS(physics);
    const std::vector<Entity> touching = physics->touching(call.current);
    return XValue::from_list(id_values(touching));
}

HostResult touching(ModuleCall& call) {
    WITH_PHYSICS(physics);
    // Guards the `call.args[0]` below against an empty argument list.
    if (!call.arg(0)) return host_error("Touching(id)");
    // An id that cannot be read as an entity is an error, not FALSE.
    auto other = read_entity_arg(call.world(), call.args[0]);
    if (!other) return std::unexpected(std::move(other.error()));
    const std::vector<Entity> touching = physics->touching(call.current);
    // Searches the same contact list that Contacts returns, so the two agree for the same state of
    // the physics world.
    return XValue::boolean(std::find(touching.begin(), touching.end(), *other) != touching.end());
}

// A name neither list holds still needs the physics module first.
HostResult physics_unknown(ModuleCall& call) {
    // Used only for its early return; the handle itself is not needed afterwards.
    WITH_PHYSICS(physics);
    return unknown_member(call);
}

#undef WITH_PHYSICS

// Rows marked `Acts::Own` work on the current object's body. The spatial queries and the world's
// gravity are marked `Acts::None`, even though the queries use the current object to leave it out.
// Keep a new row's mark in line with what its function touches.
constexpr ModuleFunction kPhysicsFunctions[] = {
    // clang-format off
    {"Kind", kind, "()", "STRING", Acts::Own, "the body's kind: \"Dynamic\", \"Kinematic\" or \"Static\""},
    {"SetKind", set_kind, "(STRING kind)", "NULL", Acts::Own, "changes the body's kind"},
    {"Mass", mass, "()", "NUMBER", Acts::Own, "the body's mass"},
    {"SetMass", set_mass, "(NUMBER)", "NULL", Acts::Own, "sets the mass"},
    {"GravityScale", gravity_scale, "()", "NUMBER", Acts::Own, "how strongly gravity pulls the body"},
    {"SetGravityScale", set_gravity_scale, "(NUMBER)", "NULL", Acts::Own, "sets the gravity scale"},
    {"SweepSphere", sweep_sphere, "(VECTOR start, VECTOR direction, NUMBER radius[, NUMBER distance[, layers]])", "OBJECT or NULL", Acts::None, "the first hit of a moving sphere, this object left out"},
    {"FindNear", find_near, "(VECTOR center, NUMBER radius[, layers])", "LIST of INTEGER", Acts::None, "the ids of the colliders inside a sphere, this object left out"},
    {"Raycast", raycast, "(VECTOR origin, VECTOR direction[, NUMBER distance[, layers]])", "OBJECT or NULL", Acts::None, "the first hit along a ray, {Entity, Distance, Point, Normal}, this object left out"},
    {"Gravity", gravity, "()", "VECTOR", Acts::None, "the world's gravity"},
    {"SetGravity", set_gravity, "(VECTOR) or (x, y[, z])", "NULL", Acts::None, "sets the world's gravity"},
    {"Velocity", velocity, "()", "VECTOR or NULL", Acts::Own, "the body's velocity"},
    {"SetVelocity", set_velocity, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "sets the velocity"},
    {"AngularVelocity", angular_velocity, "()", "VECTOR or NULL", Acts::Own, "the body's spin"},
    {"SetAngularVelocity", set_angular_velocity, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "sets the spin"},
    {"AddForce", add_force, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "pushes the body during the next physics step"},
    {"ApplyImpulse", apply_impulse, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "changes the body's momentum at once"},
    {"Impulse", apply_impulse, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "the same as ApplyImpulse"},
    {"Contacts", contacts, "()", "LIST of INTEGER", Acts::Own, "the ids of the objects the body touches"},
    {"Touching", touching, "(INTEGER other)", "BOOL", Acts::Own, "whether the body touches the object of that id"},
    // clang-format on
};

// ---- Collider -----------------------------------------------------------------------

#define WITH_COLLIDER(name)                                   \
    auto name = call.world().get_mut<Collider>(call.current); \
    if (!name) return host_error("this object has no Collider")

HostResult friction(ModuleCall& call) {
    WITH_COLLIDER(collider);
    return number_value(collider->friction);
}

HostResult set_friction(ModuleCall& call) {
    WITH_COLLIDER(collider);
    auto v = read_finite_number(call.arg(0), "friction");
    if (!v) return std::unexpected(std::move(v.error()));
    // Negative friction becomes 0. There is no upper limit of 1, so 1.7 is stored as 1.7.
    collider->friction = host_math::at_least(*v, 0.0f);
    return XValue::null();
}

HostResult bounciness(ModuleCall& call) {
    WITH_COLLIDER(collider);
    // Scripts say bounciness where the component says restitution; both mean this one field.
    return number_value(collider->restitution);
}

HostResult set_bounciness(ModuleCall& call) {
    WITH_COLLIDER(collider);
    auto v = read_finite_number(call.arg(0), "bounciness");
    if (!v) return std::unexpected(std::move(v.error()));
    // Kept within 0 to 1 without an error: 1.5 becomes 1 and -0.2 becomes 0. Only a number outside
    // the physics range is refused, by the read above.
    collider->restitution = host_math::clamped(*v, 0.0f, 1.0f);
    return XValue::null();
}

HostResult trigger(ModuleCall& call) {
    WITH_COLLIDER(collider);
    return XValue::boolean(collider->trigger);
}

HostResult set_trigger(ModuleCall& call) {
    WITH_COLLIDER(collider);
    const XValue* flag = call.arg(0);
    // A missing argument counts as FALSE and makes the collider solid.
    collider->trigger = flag && flag->is_truthy();
    return XValue::null();
}

HostResult layer(ModuleCall& call) {
    WITH_COLLIDER(collider);
    return XValue::integer(collider->layer);
}

HostResult set_layer(ModuleCall& call) {
    WITH_COLLIDER(collider);
    const XValue* v = call.arg(0);
    // Left unset on purpose of the branches below: two assign it and the third returns, so it has
    // a value by the time it is clamped.
    std::int64_t n;
    if (v && v->kind() == Kind::Integer) {
        n = v->as_int();
    } else if (v && v->kind() == Kind::Float && zuv_x::float_is_integral(v->as_float())) {
        // Whole floats are accepted, so 3.0 means layer 3, while 3.5 falls through to the error.
        n = zuv_x::float_to_int(v->as_float());
    } else {
        return host_error("SetLayer(0-31)");
    }
    // Clamped while still 64 bits wide. Narrowing first would turn 256 into layer 0, where this
    // gives 31; -1 gives 0. Out-of-range layers are therefore adjusted and not refused.
    collider->layer = static_cast<std::uint8_t>(std::clamp<std::int64_t>(n, 0, 31));
    return XValue::null();
}

#undef WITH_COLLIDER

// The missing collider is reported before the name is looked at.
HostResult collider_unknown(ModuleCall& call) {
    if (!call.world().has<Collider>(call.current)) return host_error("this object has no Collider");
    return unknown_member(call);
}

// These functions need only the Collider component, so they work even when there is no Physics
// resource.
constexpr ModuleFunction kColliderFunctions[] = {
    // clang-format off
    {"Friction", friction, "()", "NUMBER", Acts::Own, "the collider's friction"},
    {"SetFriction", set_friction, "(NUMBER)", "NULL", Acts::Own, "sets the friction"},
    {"Bounciness", bounciness, "()", "NUMBER", Acts::Own, "how much of a hit's speed bounces back"},
    {"SetBounciness", set_bounciness, "(NUMBER)", "NULL", Acts::Own, "sets the bounciness"},
    {"Trigger", trigger, "()", "BOOL", Acts::Own, "whether the collider only reports overlaps"},
    {"SetTrigger", set_trigger, "(BOOL)", "NULL", Acts::Own, "makes the collider a trigger or a solid"},
    {"Layer", layer, "()", "INTEGER", Acts::Own, "the collider's layer, 0-31"},
    {"SetLayer", set_layer, "(INTEGER layer)", "NULL", Acts::Own, "moves the collider to a layer, 0-31"},
    // clang-format on
};

}  // namespace

// The adjacent literals join into one note. Its limit of 1e10 is written by hand, while the
// setters test with `finite_for_physics` and quote `kPhysicsRange`, so a change to the range must
// be repeated here.
const HostModule physics_module{
    "Physics", kPhysicsFunctions, physics_unknown,
    "Bodies enter the physics world in each frame's physics step, which runs after the "
    "scripts: the physics queries of `Init`, and of the first frame's `Update`, see no body "
    "yet. A number or vector that is not finite (a NaN, an infinity, or a number beyond 1e10 "
    "either way, past which the physics world's 32-bit arithmetic overflows) is an error in "
    "every function that sets or pushes, and nothing changes: a body handed one would vanish "
    "at its next step, and take the bodies it touches with it."};
// The note names just the two setters that go through `read_finite_number`. SetLayer clamps its
// number and SetTrigger takes any value as a flag.
const HostModule collider_module{
    "Collider", kColliderFunctions, collider_unknown,
    "`SetFriction` and `SetBounciness` refuse a number that is not finite, as the Physics "
    "setters do."};

}  // namespace zuv_script
