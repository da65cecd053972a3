// The Path and Terrain host modules.

#include "zuv_script/host_path.hpp"

#include <fmt/format.h>

#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_gamesys/terrain_field.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/host_math.hpp"
#include "zuv_script/host_terrain.hpp"

namespace zuv_script {

namespace {

using zuv_gamesys::physics::PathFollow;
using zuv_x::Kind;

// ---- Path -----------------------------------------------------------------------

constexpr std::string_view kNoPath = "entity has no sketched path";

// Fetches the current object's PathFollow, or leaves the calling function with the error. The
// functions below only read or set fields of that component; none of them moves the object itself.
#define WITH_PATH(name)                                         \
    auto name = call.world().get_mut<PathFollow>(call.current); \
    if (!name) return host_error(std::string(kNoPath))

HostResult path_play(ModuleCall& call) {
    WITH_PATH(path);
    // No progress is reset, so the follower goes on from where Stop left it, and a second Play
    // changes nothing.
    path->playing = true;
    return XValue::null();
}

// Stop and Pause both only halt the follower; Play continues from there.
HostResult path_stop(ModuleCall& call) {
    WITH_PATH(path);
    path->playing = false;
    return XValue::null();
}

HostResult path_playing(ModuleCall& call) {
    WITH_PATH(path);
    return XValue::boolean(path->playing);
}

HostResult path_speed(ModuleCall& call) {
    WITH_PATH(path);
    return number_value(path->speed);
}

HostResult path_set_speed(ModuleCall& call) {
    WITH_PATH(path);
    // Must come before `call.args[0]`, which would index an empty list when the script passes
    // nothing.
    if (!call.arg(0)) return host_error("SetSpeed(speed)");
    auto speed = read_number_arg(call.args[0], "speed");
    if (!speed) return std::unexpected(std::move(speed.error()));
    // Stored without a clamp, so zero and negative speeds are kept as given, unlike the model's
    // animation speed.
    path->speed = *speed;
    return XValue::null();
}

HostResult path_points(ModuleCall& call) {
    WITH_PATH(path);
    // Script integers are signed 64-bit, hence the cast from the container's unsigned size.
    return XValue::integer(static_cast<std::int64_t>(path->points.size()));
}

#undef WITH_PATH

HostResult path_unknown(ModuleCall& call) {
    if (!call.world().has<PathFollow>(call.current)) return host_error(std::string(kNoPath));
    return host_error(fmt::format("unknown member `{}`", call.function));
}

// Stop and Pause are two names for one function, so a change to `path_stop` alters both.
constexpr ModuleFunction kPathFunctions[] = {
    // clang-format off
    {"Play", path_play, "()", "NULL", Acts::Own, "moves the object along its path, on from where it stopped"},
    {"Stop", path_stop, "()", "NULL", Acts::Own, "stops it where it is"},
    {"Pause", path_stop, "()", "NULL", Acts::Own, "the same as Stop"},
    {"Playing", path_playing, "()", "BOOL", Acts::Own, "whether it moves"},
    {"Speed", path_speed, "()", "NUMBER", Acts::Own, "the speed along the path"},
    {"SetSpeed", path_set_speed, "(NUMBER)", "NULL", Acts::Own, "sets the speed"},
    {"Points", path_points, "()", "INTEGER", Acts::Own, "the number of points of the path"},
    // clang-format on
};

// ---- Terrain --------------------------------------------------------------------

HostResult height_at(ModuleCall& call) {
    float x = 0.0f;
    float z = 0.0f;
    // The argument count picks the form. `HeightAt(3, 4)` and `HeightAt` with the vector (3, 9, 4)
    // ask about the same point, as the vector's y is ignored.
    if (call.args.size() == 2) {
        auto rx = read_number_arg(call.args[0], "x");
        if (!rx) return std::unexpected(std::move(rx.error()));
        auto rz = read_number_arg(call.args[1], "z");
        if (!rz) return std::unexpected(std::move(rz.error()));
        x = *rx;
        z = *rz;
    } else if (call.args.size() == 1 && call.args[0].kind() == Kind::Vector) {
        // Used without an error test because the branch has already checked that the argument is a
        // vector.
        auto v = read_vector_arg(call.arg(0), "the point");
        x = v->x;
        z = v->z;
    } else {
        return host_error("HeightAt(x, z)");
    }
    const std::optional<float> height = terrain_height_at(call.world(), x, z);
    // NULL means no terrain was hit, which a script must tell apart from a height of 0.
    return height ? number_value(*height) : XValue::null();
}

constexpr ModuleFunction kTerrainFunctions[] = {
    // clang-format off
    {"HeightAt", height_at, "(x, z) or (VECTOR point)", "NUMBER or NULL", Acts::None, "the terrain's height under a point; NULL off every terrain"},
    // clang-format on
};

}  // namespace

// Drops a ray straight down through x, z in each terrain's own space and turns the hit back into a
// world height. The first terrain hit in storage order answers, whether or not another lies above
// it.
std::optional<float> terrain_height_at(const World& world, float x, float z) {
    using zuv_gamesys::terrain::Terrain;
    auto terrains = world.storage<Terrain>();
    if (!terrains) return std::nullopt;
    for (auto [entity, terrain] : *terrains) {
        auto global = world.get<zuv_scene::GlobalTransform>(entity);
        // Without a world matrix the terrain cannot be placed, so it is skipped.
        if (!global) continue;
        const Mat4 inverse = zuv_base::inverse(global->matrix);
        // With w = 1 the terrain's position counts. For an unscaled terrain at y = 10 the ray
        // starts at local y 99990; a hit after 99985 gives local y 5, and so world height 15.
        const Vec3 origin = host_math::transform(inverse, Vec3{x, 100000.0f, z}, 1.0f);
        // With w = 0 the terrain's position stays out of the direction. Scale does not: a terrain
        // scaled by 2 gives a length of 0.5, which is why the direction is normalised before it is
        // multiplied by the distance.
        const Vec3 direction = host_math::transform(inverse, Vec3{0.0f, -1.0f, 0.0f}, 0.0f);
        const std::optional<float> distance =
            zuv_gamesys::terrain::raycast(terrain, origin, direction, 1000000.0f);
        if (!distance) continue;
        const Vec3 local = origin + zuv_base::normalize(direction) * *distance;
        return host_math::transform(global->matrix, local, 1.0f).y;
    }
    return std::nullopt;
}

const HostModule path_module{"Path", kPathFunctions, path_unknown};
// No handler for unknown names is given: HeightAt reads no component of the current object, so
// there is none to report as missing first.
const HostModule terrain_module{"Terrain", kTerrainFunctions};

}  // namespace zuv_script
