#pragma once
// The camera component: makes its entity a viewpoint the game can be seen
// through.

#include <variant>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_gamesys/record_io.hpp"

namespace zuv_gamesys {

// The two projections, named Projection::Perspective and
// Projection::Orthographic. Full vertical field of view in degrees; clip
// distances in world units.
struct PerspectiveProjection {
    float fov_y = 50.0f;
    float near = 0.05f;
    float far = 500.0f;
    bool operator==(const PerspectiveProjection&) const = default;
};
// Full visible height in world units; clip distances in world units.
struct OrthographicProjection {
    float height = 0.0f;
    float near = 0.0f;
    float far = 0.0f;
    bool operator==(const OrthographicProjection&) const = default;
};

// How a camera's view is projected. Stored in scene files as an object tagged
// under "kind" with the variant's name.
struct Projection {
    using Perspective = PerspectiveProjection;
    using Orthographic = OrthographicProjection;

    std::variant<Perspective, Orthographic> value;

    bool is_perspective() const { return value.index() == 0; }
    bool operator==(const Projection&) const = default;
};

struct Camera {
    Projection projection;
    zuv_base::Vec4 clear_color{0.063f, 0.063f, 0.09f, 1.0f};
    // Whether this camera may become the game's camera.
    bool active = true;
    bool operator==(const Camera&) const = default;
};
ZUV_TYPE_NAME(Camera, "zuv_gamesys::Camera")

// Scene-file forms (see record_io.hpp).
zuv_base::Result<void> read_json(zuv_json::Reader& in, Projection& out);
void write_json(zuv_json::Writer& out, const Projection& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, Camera& out);
void write_json(zuv_json::Writer& out, const Camera& value);

}  // namespace zuv_gamesys
