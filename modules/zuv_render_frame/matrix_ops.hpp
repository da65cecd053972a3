#pragma once
// Matrix helpers the draw lists, frame uniforms and picking share: the
// general ones of zuv_base, and the colour conversion of the scene.

#include <cmath>

#include "zuv_base/matrix.hpp"

namespace zuv_render {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;

using zuv_base::all_finite;
using zuv_base::column3;
using zuv_base::column4;
using zuv_base::determinant3;
using zuv_base::determinant4;
using zuv_base::from_columns;
using zuv_base::look_at;
using zuv_base::mul;
using zuv_base::scale_matrix;
using zuv_base::transform_direction;
using zuv_base::transform_point;

// sRGB to linear for one colour channel; alpha is never passed through this.
inline float srgb_to_linear(float c) {
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

inline Vec3 srgb_to_linear(Vec3 c) {
    return {srgb_to_linear(c.x), srgb_to_linear(c.y), srgb_to_linear(c.z)};
}

}  // namespace zuv_render
