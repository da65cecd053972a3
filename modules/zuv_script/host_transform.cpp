/*
 * Reads and writes the current object's Transform for scripts, in the parent's space or through
 * world matrices. Local setters write the component and call `moved`, which lists the object in
 * the world's TransformSync. SetWorldPosition and SetWorldRotation turn their world value into a
 * local one and then call `propagate_placed`, which uses that list to refresh only the trees that
 * changed, or the whole world when the list can't be relied on. A new function that writes a
 * Transform must end in one of these two calls, or later placing calls leave stale
 * GlobalTransforms.
 */
#include "zuv_script/host_transform.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/conversions.hpp"
#include "zuv_script/host_math.hpp"

namespace zuv_script {

namespace {

using namespace host_math;
using zuv_scene::Transform;
using zuv_x::Kind;

constexpr std::string_view kNoTransform = "entity has no transform";
constexpr float kDegrees = 57.29578f;

HostResult no_arguments(const ModuleCall& call) {
    return host_error(fmt::format("{} takes no arguments", call.function));
}

// Declares `name` as the object's mutable Transform, or returns from the calling function with an
// error. It stands first in the local functions, so a missing Transform is reported before bad
// arguments. The borrow lasts until the function ends, which is why the functions that propagate
// take theirs in a narrower scope instead.
#define WITH_TRANSFORM(name)                                   \
    auto name = call.world().get_mut<Transform>(call.current); \
    if (!name) return host_error(std::string(kNoTransform))

// After a call wrote the current object's Transform: the next placing call
// brings its tree up to date too.
void moved(ModuleCall& call) {
    auto sync = call.world().get_resource_mut<TransformSync>();
    // When `exact` is false the next placing call propagates the whole world anyway, so there is
    // nothing worth listing.
    if (!sync || !sync->exact) return;
    // Catches only repeats in a row, such as Move called many times on one object. Moves of A, B
    // and A again make three entries, which costs an extra pass but changes no result.
    if (!sync->moved.empty() && sync->moved.back() == call.current) return;
    // With 64 entries listed, one more object drops the list and clears `exact`, so the next
    // placing call does the whole world. The flag and the list must change together: an emptied
    // list with `exact` still set would lose those 64 moves.
    if (sync->moved.size() == TransformSync::most_moved) {
        sync->exact = false;
        sync->moved.clear();
        return;
    }
    sync->moved.push_back(call.current);
}

// After SetWorldPosition or SetWorldRotation wrote the current object's
// Transform: every GlobalTransform as propagate_transforms would leave it.
void propagate_placed(ModuleCall& call) {
    World& world = call.world();
    bool exact = false;
    std::vector<Entity> trees;
    // The resource is borrowed in this block only and is released before the propagation below.
    // Without a TransformSync `exact` stays false and the whole world is propagated.
    if (auto sync = world.get_resource_mut<TransformSync>()) {
        // Takes the old state and sets the new one in one step: whichever branch runs below, the
        // world is up to date afterwards. Swapping the list out also leaves it empty for the moves
        // that follow.
        exact = std::exchange(sync->exact, true);
        if (!sync->moved.empty()) std::swap(trees, sync->moved);
    }
    if (!exact) {
        zuv_scene::propagate_transforms(world);
    } else {
        // If A and B were moved and C is now placed, the trees of A, B and C are refreshed and the
        // rest of the world is left alone.
        for (Entity e : trees) zuv_scene::propagate_transforms_of(world, e);
        zuv_scene::propagate_transforms_of(world, call.current);
        // The world is now as a whole propagation leaves it: the frame's own
        // propagation has nothing to do unless something moves after this.
        zuv_scene::note_transforms_propagated(world);
    }
    // The list's storage goes back for the next moves.
    if (trees.capacity() == 0) return;
    // Cleared before the swap: the entries have been dealt with and must not come back as pending
    // moves, while the capacity is kept so later moves need not allocate.
    trees.clear();
    if (auto sync = world.get_resource_mut<TransformSync>()) std::swap(trees, sync->moved);
}

// ---- Main list: the local Transform ------------------------------------------

HostResult position(ModuleCall& call) {
    WITH_TRANSFORM(t);
    if (!call.args.empty()) return no_arguments(call);
    return vector_value(t->translation);
}

HostResult set_position(ModuleCall& call) {
    WITH_TRANSFORM(t);
    auto v = read_vector_args(call.args);
    if (!v) return std::unexpected(std::move(v.error()));
    t->translation = *v;
    moved(call);
    return XValue::null();
}

HostResult move(ModuleCall& call) {
    WITH_TRANSFORM(t);
    auto v = read_vector_args(call.args);
    if (!v) return std::unexpected(std::move(v.error()));
    t->translation = t->translation + *v;
    moved(call);
    return XValue::null();
}

HostResult world_position(ModuleCall& call) {
    WITH_TRANSFORM(t);
    if (!call.args.empty()) return no_arguments(call);
    // This is the stored result of the last propagation, so a SetPosition just before does not
    // show in it yet. An object without a GlobalTransform gives (0, 0, 0) and no error.
    auto global = call.world().get<zuv_scene::GlobalTransform>(call.current);
    return vector_value(global ? translation(global->matrix) : Vec3{});
}

HostResult rotation(ModuleCall& call) {
    WITH_TRANSFORM(t);
    if (!call.args.empty()) return no_arguments(call);
    return vector_value(zuv_scene::rotation_to_degrees(t->rotation));
}

HostResult set_rotation(ModuleCall& call) {
    WITH_TRANSFORM(t);
    auto v = read_vector_args(call.args);
    if (!v) return std::unexpected(std::move(v.error()));
    t->rotation = zuv_scene::rotation_from_degrees(*v);
    moved(call);
    return XValue::null();
}

// Normalised after the product because each call builds on the last, and rounding errors would
// otherwise add up over many small turns.
HostResult rotate_by(ModuleCall& call) {
    WITH_TRANSFORM(t);
    auto v = read_vector_args(call.args);
    if (!v) return std::unexpected(std::move(v.error()));
    // The turn is applied in the object's own axes.
    t->rotation = qnormalize(mul(t->rotation, zuv_scene::rotation_from_degrees(*v)));
    moved(call);
    return XValue::null();
}

HostResult look_at_point(ModuleCall& call) {
    WITH_TRANSFORM(t);
    auto target = read_vector_args(call.args);
    if (!target) return std::unexpected(std::move(target.error()));
    *t = t->look_at(*target, Vec3{0, 1, 0});
    moved(call);
    return XValue::null();
}

HostResult scale(ModuleCall& call) {
    WITH_TRANSFORM(t);
    if (!call.args.empty()) return no_arguments(call);
    return vector_value(t->scale);
}

HostResult set_scale(ModuleCall& call) {
    WITH_TRANSFORM(t);
    // A lone number is handled before the vector forms: SetScale(2) gives (2, 2, 2).
    if (call.args.size() == 1 && call.args[0].is_number()) {
        auto n = read_number_arg(call.args[0], "scale");
        if (!n) return std::unexpected(std::move(n.error()));
        t->scale = Vec3{*n, *n, *n};
        moved(call);
        return XValue::null();
    }
    auto v = read_vector_args(call.args);
    if (!v) return std::unexpected(std::move(v.error()));
    t->scale = *v;
    moved(call);
    return XValue::null();
}

// Forward, Right and Up turn a unit axis by the local rotation alone, so a rotated parent does not
// show in the answer. With no rotation Forward is (0, 0, -1).
HostResult forward(ModuleCall& call) {
    WITH_TRANSFORM(t);
    return vector_value(rotate(t->rotation, Vec3{0, 0, -1}));
}

HostResult right(ModuleCall& call) {
    WITH_TRANSFORM(t);
    return vector_value(rotate(t->rotation, Vec3{1, 0, 0}));
}

HostResult up(ModuleCall& call) {
    WITH_TRANSFORM(t);
    return vector_value(rotate(t->rotation, Vec3{0, 1, 0}));
}

// Searched only by call_transform_main. These names stand in kFunctions as well, so a change to a
// shared function's entry has to be made in both. LookAt differs on purpose of the call: here it
// goes straight to look_at_point, without the form that takes an up vector.
constexpr ModuleFunction kMainList[] = {
    // clang-format off
    {"Position", position, "()", "VECTOR", Acts::Own, "the local position, relative to the parent"},
    {"SetPosition", set_position, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "sets the local position"},
    {"Move", move, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "adds to the local position"},
    {"WorldPosition", world_position, "()", "VECTOR", Acts::Own, "the position in the world as of the last transform update"},
    {"Rotation", rotation, "()", "VECTOR", Acts::Own, "the local rotation as X, Y, Z angles in degrees"},
    {"SetRotation", set_rotation, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "sets the local rotation from angles in degrees"},
    {"Rotate", rotate_by, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "turns by angles in degrees about the object's own axes"},
    {"LookAt", look_at_point, "(VECTOR target)", "NULL", Acts::Own, "turns the object's -Z toward a point, +Y upward"},
    {"Scale", scale, "()", "VECTOR", Acts::Own, "the local scale"},
    {"SetScale", set_scale, "(NUMBER) or (VECTOR) or (x, y[, z])", "NULL", Acts::Own, "sets the local scale; one number scales evenly"},
    {"Forward", forward, "()", "VECTOR", Acts::Own, "the local -Z axis, where the object faces"},
    {"Right", right, "()", "VECTOR", Acts::Own, "the local +X axis"},
    {"Up", up, "()", "VECTOR", Acts::Own, "the local +Y axis"},
    // clang-format on
};

// ---- World list: world matrices ------------------------------------------------

HostResult point_through(ModuleCall& call, std::string_view name, bool inverse, float w) {
    // `w` decides whether translation counts: 1 for points, 0 for directions. For an unturned,
    // unscaled object at (10, 0, 0), the input (1, 0, 0) gives (11, 0, 0) from ToWorld, (-9, 0, 0)
    // from ToLocal and (1, 0, 0) from ToWorldDirection. Scale still acts on directions, as the
    // result is not normalised.
    auto p = read_vector_arg(call.arg(0), name);
    if (!p) return std::unexpected(std::move(p.error()));
    Mat4 m = entity_world_matrix(call.world(), call.current);
    if (inverse) m = zuv_base::inverse(m);
    return vector_value(transform(m, *p, w));
}

HostResult to_world(ModuleCall& call) {
    return point_through(call, "the point", false, 1.0f);
}
HostResult to_local(ModuleCall& call) {
    return point_through(call, "the point", true, 1.0f);
}
HostResult to_world_direction(ModuleCall& call) {
    return point_through(call, "the direction", false, 0.0f);
}
HostResult to_local_direction(ModuleCall& call) {
    return point_through(call, "the direction", true, 0.0f);
}

HostResult world_rotation(ModuleCall& call) {
    const Mat4 m = entity_world_matrix(call.world(), call.current);
    return vector_value(euler_degrees(Transform::from_matrix(m).rotation));
}

// The parent's world matrix, or none for a root.
std::optional<Mat4> parent_matrix(const World& world, Entity e) {
    auto parent = world.get<zuv_scene::Parent>(e);
    if (!parent) return std::nullopt;
    const Entity p = parent->entity;
    return entity_world_matrix(world, p);
}

HostResult set_world_position(ModuleCall& call) {
    auto p = read_vector_args(call.args);
    if (!p) return std::unexpected(std::move(p.error()));
    const std::optional<Mat4> parent = parent_matrix(call.world(), call.current);
    // The parent's inverse takes the world point into the space the translation is stored in.
    // Under an unturned, unscaled parent at (5, 0, 0), the world position (8, 0, 0) is stored as
    // (3, 0, 0). A root's local position is its world position.
    const Vec3 local = parent ? transform(zuv_base::inverse(*parent), *p, 1.0f) : *p;
    if (auto t = call.world().get_mut<Transform>(call.current)) t->translation = local;
    // Released before the propagation, which borrows the storage itself.
    propagate_placed(call);
    return XValue::null();
}

HostResult set_world_rotation(ModuleCall& call) {
    auto e = read_vector_args(call.args);
    if (!e) return std::unexpected(std::move(e.error()));
    const std::optional<Mat4> parent = parent_matrix(call.world(), call.current);
    // World rotation is the parent's times the local one, so the local one is the parent's inverse
    // times the target; for a unit quaternion the conjugate is that inverse. With the parent
    // turned 90 degrees about Y, a target of 120 about Y is stored as 30. A root uses the
    // identity.
    const Quat r = parent ? matrix_rotation(*parent) : Quat{};
    const Quat target = zuv_scene::rotation_from_degrees(*e);
    if (auto t = call.world().get_mut<Transform>(call.current))
        t->rotation = qnormalize(mul(conjugate(r), target));
    propagate_placed(call);
    return XValue::null();
}

// Arguments are read before the Transform is fetched, so bad arguments are reported first, the
// other way round from the local functions above.
HostResult look_at_with_up(ModuleCall& call) {
    auto target = read_vector_arg(call.arg(0), "the target");
    if (!target) return std::unexpected(std::move(target.error()));
    auto upv = read_vector_arg(call.arg(1), "up");
    if (!upv) return std::unexpected(std::move(upv.error()));
    auto t = call.world().get_mut<Transform>(call.current);
    if (!t) return host_error("no transform");
    // The target is measured from the local translation, so it is a point in the parent's space.
    // When look_rotation gives nothing, the rotation stays as it was and the call still succeeds.
    if (auto q = look_rotation(*target - t->translation, *upv)) t->rotation = *q;
    moved(call);
    return XValue::null();
}

// Exactly two arguments mean a target and an up vector. Other counts, such as one vector or three
// numbers, go to look_at_point.
HostResult look_at(ModuleCall& call) {
    return call.args.size() == 2 ? look_at_with_up(call) : look_at_point(call);
}

// c turned toward goal by the fraction f along the shorter arc.
Quat slerp(Quat c, Quat goal, float f) {
    float d = qdot(c, goal);
    // q and -q are the same rotation, so a negative dot product means the goal's other sign is
    // nearer. Without the flip the blend would go the long way round.
    if (d < 0.0f) {
        goal = {-goal.x, -goal.y, -goal.z, -goal.w};
        d = -d;
    }
    // For nearly equal rotations sin_theta comes close to zero and the divisions below would break
    // down, so a plain linear blend is used.
    if (d > 0.99999988f) {
        const float a = 1.0f - f;
        return qnormalize({c.x * a + goal.x * f, c.y * a + goal.y * f, c.z * a + goal.z * f,
                           c.w * a + goal.w * f});
    }
    // `theta` is half the turn between the two rotations. For a turn of 90 degrees it is 45; with
    // f = 1/3, a is sin 30 / sin 45, about 0.707, and b is sin 15 / sin 45, about 0.366, which
    // gives a turn of 30 degrees.
    const float theta = std::acos(d);
    const float sin_theta = std::sin(theta);
    const float a = std::sin((1.0f - f) * theta) / sin_theta;
    const float b = std::sin(f * theta) / sin_theta;
    return qnormalize(
        {c.x * a + goal.x * b, c.y * a + goal.y * b, c.z * a + goal.z * b, c.w * a + goal.w * b});
}

HostResult turn_toward(ModuleCall& call) {
    auto target = read_vector_arg(call.arg(0), "the target");
    if (!target) return std::unexpected(std::move(target.error()));
    auto most = read_optional_number(call.arg(1), "the most degrees to turn");
    if (!most) return std::unexpected(std::move(most.error()));
    auto t = call.world().get_mut<Transform>(call.current);
    if (!t) return host_error("no transform");
    const std::optional<Quat> goal = look_rotation(*target - t->translation, Vec3{0, 1, 0});
    // Without a usable direction to the target nothing is written, so the object is not listed as
    // moved either.
    if (!goal) return XValue::null();
    const Quat c = t->rotation;
    // The absolute value treats q and -q as one rotation, and the cap at 1 keeps rounding from
    // pushing acos out of its range, where it would give NaN.
    const float d = std::min(std::fabs(qdot(*goal, c)), 1.0f);
    const float angle = 2.0f * std::acos(d) * kDegrees;
    const float limit = at_least(*most, 0.0f);
    // Being 90 degrees off with a limit of 30 gives f = 1/3. Comparing first also avoids dividing
    // by zero: when the angle is 0, any limit reaches it and f is 1. A negative limit counts as 0,
    // so an object that is off target does not turn.
    const float f = limit >= angle ? 1.0f : limit / angle;
    t->rotation = qnormalize(slerp(c, *goal, f));
    moved(call);
    return XValue::null();
}

// Names the list lacks: the main list's answer.
HostResult unknown(ModuleCall& call) {
    // Tested before the name is reported, so an object without a Transform gets the same error for
    // a misspelt function as for a real one.
    if (!call.world().has<Transform>(call.current)) return host_error(std::string(kNoTransform));
    return host_error(fmt::format("unknown member `{}`", call.function));
}

constexpr ModuleFunction kFunctions[] = {
    // clang-format off
    {"Position", position, "()", "VECTOR", Acts::Own, "the local position, relative to the parent"},
    {"SetPosition", set_position, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "sets the local position"},
    {"Move", move, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "adds to the local position"},
    {"WorldPosition", world_position, "()", "VECTOR", Acts::Own, "the position in the world as of the last transform update"},
    {"Rotation", rotation, "()", "VECTOR", Acts::Own, "the local rotation as X, Y, Z angles in degrees"},
    {"SetRotation", set_rotation, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "sets the local rotation from angles in degrees"},
    {"Rotate", rotate_by, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "turns by angles in degrees about the object's own axes"},
    {"LookAt", look_at, "(VECTOR target[, VECTOR up])", "NULL", Acts::Own, "turns the object's -Z toward a point, +Y (or `up`) upward"},
    {"Scale", scale, "()", "VECTOR", Acts::Own, "the local scale"},
    {"SetScale", set_scale, "(NUMBER) or (VECTOR) or (x, y[, z])", "NULL", Acts::Own, "sets the local scale; one number scales evenly"},
    {"Forward", forward, "()", "VECTOR", Acts::Own, "the local -Z axis, where the object faces"},
    {"Right", right, "()", "VECTOR", Acts::Own, "the local +X axis"},
    {"Up", up, "()", "VECTOR", Acts::Own, "the local +Y axis"},
    {"ToWorld", to_world, "(VECTOR point)", "VECTOR", Acts::Own, "a point in the object's space, in world space"},
    {"ToLocal", to_local, "(VECTOR point)", "VECTOR", Acts::Own, "a world point, in the object's space"},
    {"ToWorldDirection", to_world_direction, "(VECTOR direction)", "VECTOR", Acts::Own, "a direction in the object's space, in world space"},
    {"ToLocalDirection", to_local_direction, "(VECTOR direction)", "VECTOR", Acts::Own, "a world direction, in the object's space"},
    {"WorldRotation", world_rotation, "()", "VECTOR", Acts::Own, "the rotation in the world as angles in degrees"},
    {"SetWorldPosition", set_world_position, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "moves the object to a world position"},
    {"SetWorldRotation", set_world_rotation, "(VECTOR) or (x, y[, z])", "NULL", Acts::Own, "sets the world rotation from angles in degrees"},
    {"TurnToward", turn_toward, "(VECTOR target, NUMBER degrees)", "NULL", Acts::Own, "turns toward a point by at most that many degrees"},
    // clang-format on
};

#undef WITH_TRANSFORM

}  // namespace

const HostModule transform_module{"Transform", kFunctions, unknown};

HostResult call_transform_main(ModuleCall& call) {
    // The functions in this list check for the Transform themselves and `unknown` does so for
    // other names, so a missing one is reported first either way. Names found only in kFunctions,
    // such as ToWorld, end up in `unknown`.
    for (const ModuleFunction& f : kMainList) {
        if (f.name == call.function) return f.fn(call);
    }
    return unknown(call);
}

}  // namespace zuv_script
