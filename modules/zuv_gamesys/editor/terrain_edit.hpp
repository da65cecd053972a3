#pragma once
// The editor's terrain tools: procedural heights from a seed and the
// sculpting brush. Editor only: the player never links this library
// (zuv_gamesys_editor). Both work in the terrain's local space on a grid
// that keeps the invariant of terrain_field.hpp.

#include <cstdint>

#include "zuv_gamesys/terrain.hpp"

namespace zuv_gamesys::terrain {

// Smoothly interpolated lattice noise in 0..1 at column coordinate a, row
// coordinate b, for one octave key. Wrapping 32-bit hashing, plain f32.
float value_noise(float a, float b, std::uint32_t key);

// Overwrites every height with six octaves of value noise sampled at
// (offset_x + column * spacing, offset_z + row * spacing), shaped so that low
// noise gives flat ground at 0 and scaled by `height`. Roughness is clamped
// to 0..1. The same arguments on the same size and resolution always give
// the same grid; neighbouring terrains meet when their offsets continue one
// another.
void generate_heights(Terrain& terrain, std::uint32_t seed, float height, float roughness,
                      float offset_x, float offset_z);

enum class SculptMode : std::uint8_t { Raise = 0, Lower = 1, Smooth = 2, Flatten = 3 };

// One brush dab centred at local (center_x, center_z). The radius is at
// least one grid spacing; the effect fades smoothly from the centre to the
// rim. Raise and Lower add or subtract strength x falloff unclamped; Flatten
// pulls towards `target` and Smooth towards the average of the four
// neighbours, both by at most the whole way.
void sculpt(Terrain& terrain, SculptMode mode, float center_x, float center_z, float radius,
            float strength, float target);

}  // namespace zuv_gamesys::terrain
