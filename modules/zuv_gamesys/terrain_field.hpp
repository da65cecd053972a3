#pragma once
// Computations on a terrain's height grid in the terrain's local space (the
// entity's Transform is the caller's business): bilinear height sampling,
// ray intersection, resampling to another resolution, and the clean-up that
// makes any stored terrain satisfy the grid invariant. Generation and
// sculpting are editor tools: zuv_gamesys/editor/terrain_edit.hpp.
//
// Every operation except normalize_terrain assumes the invariant
// 2 <= resolution <= 1025 and heights.size() == resolution^2, which spawning
// establishes and set_resolution keeps.

#include <cstdint>
#include <optional>

#include "zuv_base/math.hpp"
#include "zuv_gamesys/terrain.hpp"

namespace zuv_gamesys::terrain {

inline constexpr std::uint32_t kMinTerrainResolution = 2;
inline constexpr std::uint32_t kMaxTerrainResolution = 1025;
inline constexpr float kMinTerrainSize = 0.1f;

// Resolution clamped to 2..1025, heights cut or padded with 0 to
// resolution^2, size raised to at least 0.1 (a NaN size becomes 0.1). Other
// fields are left alone; a terrain already in shape is unchanged.
void normalize_terrain(Terrain& terrain);

// The bilinearly interpolated height under local (x, z); none outside the
// grid (its edges included as inside) or for a NaN coordinate.
std::optional<float> height_at(const Terrain& terrain, float x, float z);

// Distance along the normalised `direction` from `origin` to the first point
// where the ray meets the surface, within `max_distance`; none for a miss or
// a zero, infinite or NaN direction. A ray that starts below the surface, or
// enters the terrain's bounds through a side below it, hits where it enters.
std::optional<float> raycast(const Terrain& terrain, zuv_base::Vec3 origin,
                             zuv_base::Vec3 direction, float max_distance);

// Resamples the grid to `resolution` points per edge (clamped to 2..1025),
// keeping the terrain's size and, up to interpolation, its shape. Nothing
// happens when the clamped count equals the current one.
void set_resolution(Terrain& terrain, std::uint32_t resolution);

}  // namespace zuv_gamesys::terrain
