#pragma once
// Records that other parts of the engine leave in the world for the
// renderer to draw: the grass and water components of the gameplay modules,
// the sky module's frame state, the rig system's deformed meshes, the game
// interface's draw data and the scene's light records. Only what the
// renderer reads is declared here; the systems that write these records
// live with their own modules.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_render_frame/gpu_records.hpp"
#include "zuv_xui/runtime/frame.hpp"

namespace zuv_ecs {
class World;
}

namespace zuv_render {

using zuv_base::Vec2;
using zuv_base::Vec3;
using zuv_ecs::Entity;

// Component the grass module puts on each grass entity.
struct TerrainGrass {
    std::string shader;  // material shader path; empty for none
    Entity terrain;      // the terrain entity the grass grows on
    float spacing = 0.0f;
    float length = 0.0f;
    bool operator==(const TerrainGrass&) const = default;
};
ZUV_TYPE_NAME(TerrainGrass, "zuv_render::TerrainGrass")

// Component that makes its entity a water plane: a width x depth surface in
// the entity's XZ plane. Drawn only while `opacity` > 0.
struct Water {
    float width = 0.0f;
    float depth = 0.0f;
    float wave_height = 0.0f;
    float wave_speed = 0.0f;
    float opacity = 0.0f;
    float shore_width = 0.0f;
    float shore_strength = 0.0f;
    Vec3 shore_color{};  // sRGB
    bool operator==(const Water&) const = default;
};
ZUV_TYPE_NAME(Water, "zuv_render::Water")

// Resource the sky module writes each frame. The defaults are the values
// the sky module installs, which the frame uniforms also use when the world
// has no SkyFrame at all.
struct SkyFrame {
    Vec3 top{0.08f, 0.16f, 0.35f};
    Vec3 horizon{0.55f, 0.70f, 0.95f};
    Vec3 bottom{0.03f, 0.04f, 0.08f};
    Vec3 sun_direction{0.3f, 0.8f, 0.2f};  // towards the sun
    Vec3 sun_color{1.0f, 1.0f, 1.0f};
    float stars = 0.0f;
    float intensity = 1.0f;
    std::uint32_t mode = 0;  // the sky shader draws the sun disc below 1.5, stars above 0.5
    bool active = false;     // the procedural sky replaces the backdrop
    bool operator==(const SkyFrame&) const = default;
};
ZUV_TYPE_NAME(SkyFrame, "zuv_render::SkyFrame")

namespace draw {

// One drawn range of a deformed mesh: vertices first .. first + count - 1
// (every three a triangle) with one material slot of the model.
struct DeformedPart {
    std::uint64_t material = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool operator==(const DeformedPart&) const = default;
};

// A rigged model's CPU-deformed mesh: a plain triangle list in vertex order.
struct DeformedMesh {
    std::vector<MeshVertex> vertices;
    std::vector<DeformedPart> parts;
    // Linear rgb per vertex, present while the editor shows skin weights;
    // such a mesh is drawn whole with its colours.
    std::optional<std::vector<Vec3>> colors;
    // Changes whenever the mesh changes.
    std::uint64_t generation = 0;
    bool operator==(const DeformedMesh&) const = default;
};

// Resource written by the rig deformation: the deformed meshes of the
// frame, by rigged model entity.
struct Deformed {
    std::map<Entity, DeformedMesh> meshes;
};
ZUV_TYPE_NAME(Deformed, "zuv_render::draw::Deformed")

}  // namespace draw

using draw::Deformed;
using draw::DeformedMesh;
using draw::DeformedPart;

// The game interface's drawing for one frame is zuv_xui::UiFrame.
using zuv_xui::UiFrame;

// One light of the frame as the renderer uses it, already resolved against
// the scene's shadow settings and clamped to working ranges.
struct SceneLight {
    Entity entity;
    Vec3 position{};
    Vec3 direction{0.0f, 0.0f, -1.0f};  // unit, the way the light travels
    Vec3 color{};                       // colour x max(intensity, 0)
    float range = 0.1f;
    float cone_angle = 1.0f;  // full angle, degrees
    float shadow_bias = 0.001f;
    float shadow_strength = 0.0f;
    float volumetric_shadow_strength = 0.0f;
    zuv_gamesys::LightShadow shadow;
    std::uint8_t technique = 0;  // 0 none, 1 per-light, 2 shadow map, 3 volume, 4 ray traced
    std::uint8_t kind = 0;       // 0 directional, 1 point, 2 spot
    std::uint8_t casts_shadow = 0;
    std::uint8_t casts_rays = 0;
    std::uint8_t volumetric = 0;
    bool operator==(const SceneLight&) const = default;
};

// The scene's light records, one per active Light in storage order. Defined
// by the light collection of the gameplay input module, not here.
std::vector<SceneLight> collect_lights(const zuv_ecs::World& world,
                                       const zuv_gamesys::shadow::ShadowSettings& settings);

}  // namespace zuv_render
