/*
 * Turns screen positions into world rays and back, and lets scripts read and change cameras. For a
 * conversion, chosen_camera picks the object, camera_view_info copies its projection, pose and
 * viewport into a CameraView, and the maths then runs on that copy alone. pick_object_at_cursor
 * takes the same path from the active camera and hands the ray to physics. The field of view and
 * size functions work on the current object's own camera and refuse one with the other projection.
 */
#include "zuv_script/host_camera.hpp"

#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "zuv_collider/physics.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_input/input.hpp"
#include "zuv_script/host_math.hpp"

namespace zuv_script {

namespace {

using namespace host_math;
using zuv_gamesys::Camera;

constexpr float kRadiansPerDegree = 0.017453292f;

// One camera as the conversions see it.
struct CameraView {
    // This flag says which of the next two fields counts: `fov_y` when true, `height` when false.
    // The other stays 0 and must not be used in the maths.
    bool perspective = true;
    float fov_y = 0.0f;   // degrees, perspective
    float height = 0.0f;  // world units, orthographic
    Quat rotation;
    Vec3 position;
    // This size is used until the input resource reports a viewport.
    float width = 1280.0f;
    float screen_height = 720.0f;
};

std::expected<CameraView, std::string> camera_view_info(const World& world, Entity e) {
    CameraView view;
    {
        auto camera = world.get<Camera>(e);
        if (!camera) return std::unexpected(std::string("that object has no Camera"));
        if (const auto* p =
                std::get_if<zuv_gamesys::Projection::Perspective>(&camera->projection.value)) {
            view.fov_y = p->fov_y;
        } else {
            view.perspective = false;
            // std::get relies on Orthographic being the one alternative left; a third projection
            // type would make it throw here.
            view.height =
                std::get<zuv_gamesys::Projection::Orthographic>(camera->projection.value).height;
        }
    }
    const Mat4 m = entity_world_matrix(world, e);
    view.rotation = matrix_rotation(m);
    view.position = translation(m);
    if (auto input = world.get_resource<zuv_input::Input>()) {
        // Both sides must be positive, or the default size stays as a whole. This keeps zero out
        // of the divisions by width and height in the conversions.
        if (input->viewport_size.x > 0.0f && input->viewport_size.y > 0.0f) {
            view.width = input->viewport_size.x;
            view.screen_height = input->viewport_size.y;
        }
    }
    return view;
}

struct Ray {
    Vec3 origin;
    Vec3 direction;
};

Ray camera_screen_ray(const CameraView& view, float x, float y) {
    // Pixels become -1 to 1 with y flipped, since screen y grows downwards. At 1280 by 720, pixel
    // (640, 360) gives (0, 0) and the top left corner (0, 0) gives (-1, 1).
    const float ndc_x = x / view.width * 2.0f - 1.0f;
    const float ndc_y = 1.0f - y / view.screen_height * 2.0f;
    const float aspect = view.width / std::max(view.screen_height, 1.0f);
    if (view.perspective) {
        // `t` is half the height of the view one unit ahead of the camera, which looks along -Z.
        // With a 90 degree field of view it is 1, so the right edge at 1280 by 720 lies about 1.78
        // units to the side.
        const float t = std::tan(view.fov_y * kRadiansPerDegree * 0.5f);
        const Vec3 local{ndc_x * t * aspect, ndc_y * t, -1.0f};
        return {view.position, zuv_base::normalize(rotate(view.rotation, local))};
    }
    // Without perspective the rays are parallel: the pixel moves the origin, not the direction.
    // With height 10 the top edge starts 5 units above the camera's centre.
    const float half = view.height * 0.5f;
    const Vec3 offset{ndc_x * half * aspect, ndc_y * half, 0.0f};
    return {view.position + rotate(view.rotation, offset), rotate(view.rotation, Vec3{0, 0, -1})};
}

// The reverse of camera_screen_ray. x and y are pixels, and z is the depth along the view:
// positive in front of the camera, negative behind it. For a 90 degree view at 1280 by 720, a
// point 5 up and 10 ahead has s = 10 and ny = 0.5, which gives (640, 180, 10).
Vec3 world_to_screen(const CameraView& view, Vec3 p) {
    const Vec3 local = rotate(conjugate(view.rotation), p - view.position);
    // The absolute depth means a point behind the camera gets the same x and y as its twin in
    // front, so the sign of the returned z must be checked to tell them apart. The tiny minimum
    // avoids dividing by zero at the camera's own depth.
    const float s = view.perspective ? std::tan(view.fov_y * kRadiansPerDegree * 0.5f) *
                                           std::max(std::fabs(local.z), 1e-6f)
                                     : view.height * 0.5f;
    const float aspect = view.width / std::max(view.screen_height, 1.0f);
    const float nx = local.x / (s * aspect);
    const float ny = local.y / s;
    return {(nx + 1.0f) * 0.5f * view.width, (1.0f - ny) * 0.5f * view.screen_height, -local.z};
}

// The current object when it has a Camera, else the active camera.
std::expected<Entity, std::string> chosen_camera(ModuleCall& call) {
    // The object's own camera wins even when it isn't the active one.
    if (call.world().has<Camera>(call.current)) return call.current;
    if (auto active = zuv_gamesys::find_active_camera(call.world())) return *active;
    return std::unexpected(std::string("there's no active camera"));
}

HostResult screen_to_ray(ModuleCall& call) {
    auto camera = chosen_camera(call);
    if (!camera) return std::unexpected(std::move(camera.error()));
    // Only x and y of the position are used for the ray.
    auto screen = read_vector_arg(call.arg(0), "the screen position");
    if (!screen) return std::unexpected(std::move(screen.error()));
    auto view = camera_view_info(call.world(), *camera);
    if (!view) return std::unexpected(std::move(view.error()));
    const Ray ray = camera_screen_ray(*view, screen->x, screen->y);
    std::vector<std::pair<zuv_x::SharedText, XValue>> entries;
    entries.emplace_back(zuv_x::SharedText::from("Origin"), vector_value(ray.origin));
    entries.emplace_back(zuv_x::SharedText::from("Direction"), vector_value(ray.direction));
    return XValue::from_object(std::move(entries));
}

HostResult world_to_screen_fn(ModuleCall& call) {
    auto camera = chosen_camera(call);
    if (!camera) return std::unexpected(std::move(camera.error()));
    auto point = read_vector_arg(call.arg(0), "the point");
    if (!point) return std::unexpected(std::move(point.error()));
    auto view = camera_view_info(call.world(), *camera);
    if (!view) return std::unexpected(std::move(view.error()));
    return vector_value(world_to_screen(*view, *point));
}

// An object without a Camera gets FALSE here, not an error, and so does any object while no camera
// is active.
HostResult active(ModuleCall& call) {
    const auto camera = zuv_gamesys::find_active_camera(call.world());
    return XValue::boolean(camera && *camera == call.current);
}

HostResult make_active(ModuleCall& call) {
    if (auto cameras = call.world().storage_mut<Camera>()) {
        // One pass sets and clears the flags together, so no more than one camera is left active.
        for (auto [entity, camera] : *cameras) camera.active = entity == call.current;
    }
    return XValue::null();
}

// The functions on the object's own camera.
#define WITH_OWN_CAMERA(name)                               \
    auto name = call.world().get_mut<Camera>(call.current); \
    if (!name) return host_error("this object has no Camera")

constexpr std::string_view kOrthographic = "this camera is orthographic; use Size / SetSize";
constexpr std::string_view kPerspective =
    "this camera is perspective; use FieldOfView / SetFieldOfView";

HostResult field_of_view(ModuleCall& call) {
    WITH_OWN_CAMERA(camera);
    // get_if gives null for the other projection, and the error then names the calls that do fit
    // this camera.
    auto* p = std::get_if<zuv_gamesys::Projection::Perspective>(&camera->projection.value);
    if (!p) return host_error(std::string(kOrthographic));
    return number_value(p->fov_y);
}

HostResult set_field_of_view(ModuleCall& call) {
    WITH_OWN_CAMERA(camera);
    auto* p = std::get_if<zuv_gamesys::Projection::Perspective>(&camera->projection.value);
    if (!p) return host_error(std::string(kOrthographic));
    auto degrees = read_optional_number(call.arg(0), "the field of view");
    if (!degrees) return std::unexpected(std::move(degrees.error()));
    // The limits keep the tangent of the half angle usable: near 0 it vanishes and world_to_screen
    // would divide by it, and near 180 it grows without bound. SetFieldOfView(200) stores 179.
    p->fov_y = clamped(*degrees, 1.0f, 179.0f);
    return XValue::null();
}

HostResult size(ModuleCall& call) {
    WITH_OWN_CAMERA(camera);
    auto* o = std::get_if<zuv_gamesys::Projection::Orthographic>(&camera->projection.value);
    if (!o) return host_error(std::string(kPerspective));
    return number_value(o->height);
}

HostResult set_size(ModuleCall& call) {
    WITH_OWN_CAMERA(camera);
    auto* o = std::get_if<zuv_gamesys::Projection::Orthographic>(&camera->projection.value);
    if (!o) return host_error(std::string(kPerspective));
    auto height = read_optional_number(call.arg(0), "the size");
    if (!height) return std::unexpected(std::move(height.error()));
    // world_to_screen divides by half this height, so it must stay above zero: SetSize(0) stores
    // 0.01.
    o->height = at_least(*height, 0.01f);
    return XValue::null();
}

#undef WITH_OWN_CAMERA

// The missing camera is reported before the name is looked at.
HostResult unknown(ModuleCall& call) {
    if (!call.world().has<Camera>(call.current)) return host_error("this object has no Camera");
    return host_error(fmt::format("unknown member `{}`", call.function));
}

constexpr ModuleFunction kFunctions[] = {
    // clang-format off
    {"ScreenToRay", screen_to_ray, "(VECTOR screen)", "OBJECT", Acts::Own, "the ray {Origin, Direction} through a pixel, from this camera or the active one"},
    {"WorldToScreen", world_to_screen_fn, "(VECTOR point)", "VECTOR", Acts::Own, "where a world point shows on the screen"},
    {"Active", active, "()", "BOOL", Acts::Own, "whether this camera is the one that draws"},
    {"MakeActive", make_active, "()", "NULL", Acts::Own, "makes this camera the one that draws"},
    {"FieldOfView", field_of_view, "()", "NUMBER", Acts::Own, "the vertical field of view in degrees"},
    {"SetFieldOfView", set_field_of_view, "(NUMBER degrees)", "NULL", Acts::Own, "sets the field of view"},
    {"Size", size, "()", "NUMBER", Acts::Own, "the height an orthographic camera sees"},
    {"SetSize", set_size, "(NUMBER)", "NULL", Acts::Own, "sets that height"},
    // clang-format on
};

}  // namespace

const HostModule camera_module{"Camera", kFunctions, unknown};

// `cursor` is in the same pixels as the viewport size, counted from the top left. Errors from
// reading the camera are dropped, so the caller can't tell them from a miss.
std::optional<Click> pick_object_at_cursor(World& world, zuv_base::Vec2 cursor) {
    const auto camera = zuv_gamesys::find_active_camera(world);
    if (!camera) return std::nullopt;
    auto view = camera_view_info(world, *camera);
    if (!view) return std::nullopt;
    const Ray ray = camera_screen_ray(*view, cursor.x, cursor.y);
    auto physics = world.get_resource<zuv_collider::Physics>();
    if (!physics) return std::nullopt;
    // The direction has unit length for both projections, so the limit and the hit's distance are
    // in world units.
    const auto hit = physics->raycast(ray.origin, ray.direction, std::nullopt, 10000.0f);
    if (!hit) return std::nullopt;
    return Click{hit->entity, hit->point, hit->normal, hit->distance};
}

}  // namespace zuv_script
