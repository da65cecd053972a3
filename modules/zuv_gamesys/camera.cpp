#include "zuv_gamesys/camera.hpp"

#include "zuv_json/json.hpp"

namespace zuv_gamesys {

namespace {

using Perspective = Projection::Perspective;
using Orthographic = Projection::Orthographic;

const zuv_json::Tagged<Perspective, Orthographic>& projection_union() {
    // Variant fields have no defaults in a file: each one is required.
    static const zuv_json::Tagged<Perspective, Orthographic> projection(
        "kind", zuv_json::UnionPlace{"`camera.projection`"},
        zuv_json::Alternative{"Perspective", zuv_json::Record<Perspective>()
                                                 .field("fov_y", &Perspective::fov_y)
                                                 .required()
                                                 .field("near", &Perspective::near)
                                                 .required()
                                                 .field("far", &Perspective::far)
                                                 .required()},
        zuv_json::Alternative{"Orthographic", zuv_json::Record<Orthographic>()
                                                  .field("height", &Orthographic::height)
                                                  .required()
                                                  .field("near", &Orthographic::near)
                                                  .required()
                                                  .field("far", &Orthographic::far)
                                                  .required()});
    return projection;
}

const zuv_json::Record<Camera>& camera_record() {
    static const auto record = zuv_json::Record<Camera>("the `camera` component")
                                   .field("projection", &Camera::projection)
                                   .field("clear_color", &Camera::clear_color)
                                   .field("active", &Camera::active);
    return record;
}

}  // namespace

zuv_base::Result<void> read_json(zuv_json::Reader& in, Projection& out) {
    return projection_union().read(in, out.value);
}
void write_json(zuv_json::Writer& out, const Projection& value) {
    projection_union().write(out, value.value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, Camera& out) {
    return camera_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const Camera& value) {
    camera_record().write(out, value);
}

}  // namespace zuv_gamesys
