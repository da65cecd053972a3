#pragma once
// Fog cloud emitter settings of an entity, as held in memory and as they
// stand under "fog_emitter" in a scene document. The live clouds belong to the
// fog systems, which clamp these values to their working ranges.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"

namespace zuv_json {
class Reader;
class Writer;
}  // namespace zuv_json

namespace zuv_gamesys::fog {

using zuv_base::Vec3;
using zuv_base::Vec4;

// Look of the clouds; the renderer shades each kind differently.
enum class FogKind : std::uint8_t { Mist, Dust, Smog, Ghost, Radiance };
inline constexpr std::array<std::string_view, 5> kFogKindNames{"Mist", "Dust", "Smog", "Ghost",
                                                               "Radiance"};
constexpr std::span<const std::string_view> enum_value_names(FogKind) {
    return kFogKindNames;
}

struct FogEmitter {
    bool enabled = true;
    FogKind kind = FogKind::Mist;
    float rate = 10.0f;              // clouds per second
    std::uint32_t burst = 8;         // clouds created on start
    float lifetime = 8.0f;           // seconds
    float size = 2.8f;               // cloud diameter
    float size_variation = 0.35f;    // fraction of size
    Vec3 drift{0.15f, 0.05f, 0.0f};  // entity-local starting velocity
    float turbulence = 0.25f;
    float density = 0.35f;  // opacity of each cloud
    std::uint32_t shadow_samples = 8;
    float shadow_softness = 1.0f;
    Vec4 color{0.68f, 0.75f, 0.9f, 1.0f};
    std::string texture;  // project-relative path, empty for none

    bool operator==(const FogEmitter&) const = default;
};
ZUV_TYPE_NAME(FogEmitter, "zuv_gamesys::fog::FogEmitter")
zuv_base::Result<void> read_json(zuv_json::Reader& in, FogEmitter& out);
void write_json(zuv_json::Writer& out, const FogEmitter& value);

}  // namespace zuv_gamesys::fog
