#pragma once
// Particle emitter settings of an entity, as held in memory and as they stand
// under "particle_emitter" in a scene document. The live particles belong to
// the particle systems, which clamp these values to their working ranges.

#include <cstdint>
#include <string>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"

namespace zuv_json {
class Reader;
class Writer;
}  // namespace zuv_json

namespace zuv_gamesys::particles {

using zuv_base::Vec3;
using zuv_base::Vec4;

struct ParticleEmitter {
    bool enabled = true;
    float rate = 24.0f;                // particles per second
    std::uint32_t burst = 0;           // emitted at once on start
    float lifetime = 1.25f;            // seconds
    float speed = 2.0f;                // units per second
    Vec3 direction{0.0f, 1.0f, 0.0f};  // entity-local launch direction
    float spread_degrees = 25.0f;      // cone angle around direction
    Vec3 gravity{0.0f, -2.0f, 0.0f};   // world-space acceleration
    float size = 0.15f;
    Vec4 color{1.0f, 0.65f, 0.25f, 1.0f};
    std::string texture;  // project-relative path, empty for none

    bool operator==(const ParticleEmitter&) const = default;
};
ZUV_TYPE_NAME(ParticleEmitter, "zuv_gamesys::particles::ParticleEmitter")
zuv_base::Result<void> read_json(zuv_json::Reader& in, ParticleEmitter& out);
void write_json(zuv_json::Writer& out, const ParticleEmitter& value);

}  // namespace zuv_gamesys::particles
