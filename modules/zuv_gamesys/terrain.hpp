#pragma once
// Square height-field landscape of an entity, as held in memory and as it
// stands under "terrain" in a scene document.
//
// Grid layout shared by every user: resolution x resolution points stored row
// by row (element r * resolution + c is column c, row r); columns along local
// X, rows along local Z, spacing size / (resolution - 1), centred on the
// entity's origin with column 0, row 0 at (-size/2, -size/2). A usable terrain
// has resolution >= 2 and exactly resolution^2 heights; the reader checks
// neither, so users must not index outside `heights`.

#include <cstdint>
#include <optional>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"

namespace zuv_json {
class Reader;
class Writer;
}  // namespace zuv_json

namespace zuv_gamesys::terrain {

using zuv_base::Vec4;

inline constexpr std::uint32_t kDefaultTerrainResolution = 129;

// The height a scene file keeps: files hold heights to three decimals,
// round(h * 1000) / 1000 in f32 with ties away from zero, while the record in
// memory keeps its full values.
float rounded_height(float h);

struct Terrain {
    float size = 64.0f;
    std::uint32_t resolution = kDefaultTerrainResolution;
    std::vector<float> heights =
        std::vector<float>(kDefaultTerrainResolution * kDefaultTerrainResolution, 0.0f);
    // Colours are red, green, blue, alpha.
    Vec4 sand{0.86f, 0.8f, 0.62f, 1.0f};
    Vec4 grass{0.42f, 0.62f, 0.36f, 1.0f};
    Vec4 rock{0.5f, 0.46f, 0.52f, 1.0f};
    Vec4 snow{0.96f, 0.96f, 1.0f, 1.0f};
    float sand_height = -0.6f;
    float snow_height = 7.0f;
    bool collide = true;  // takes part in physics as a height-field collider

    // Fingerprint of everything a mesh or collider is built from (not
    // `collide`); users rebuild when it differs from the one they built with.
    std::uint64_t content_hash() const;

    bool operator==(const Terrain&) const = default;
};
ZUV_TYPE_NAME(Terrain, "zuv_gamesys::terrain::Terrain")
zuv_base::Result<void> read_json(zuv_json::Reader& in, Terrain& out);
// A terrain component (null: none). The default grid of heights is built
// only when the value leaves `heights` out, not for every terrain read.
zuv_base::Result<void> read_json(zuv_json::Reader& in, std::optional<Terrain>& out);
void write_json(zuv_json::Writer& out, const Terrain& value);

}  // namespace zuv_gamesys::terrain
