#pragma once
// The two drawable components: a model (built-in shape or imported model)
// and a flat textured sprite.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_gamesys/record_io.hpp"

namespace zuv_gamesys {

// The renderer's built-in shapes.
enum class BuiltinMesh : std::uint8_t { Cube, Sphere, Plane, Quad, Cylinder, Torus, Pyramid };

inline constexpr std::array<std::string_view, 7> builtin_mesh_names{
    "Cube", "Sphere", "Plane", "Quad", "Cylinder", "Torus", "Pyramid"};
// Value names in code order; the scene format reads and writes enumerations
// through this hook.
constexpr std::span<const std::string_view> enum_value_names(BuiltinMesh) {
    return builtin_mesh_names;
}

struct Model {
    BuiltinMesh mesh = BuiltinMesh::Cube;
    // Project-relative path of an imported model drawn instead of `mesh`.
    std::string mesh_asset;
    // Clip to play; empty means the model's first clip.
    std::string animation;
    float animation_speed = 1.0f;
    bool animation_loop = true;
    bool animation_enabled = true;
    zuv_base::Vec4 color{0.76f, 0.66f, 1.0f, 1.0f};
    std::string texture;
    // Compiled fragment shader replacing the built-in shading; empty: none.
    std::string fragment_shader;
    bool unlit = false;
    bool visible = true;
    // Playback position in seconds. Run-time state only: never saved, and
    // every model read from a scene file starts without one.
    std::optional<double> animation_clock;
    bool operator==(const Model&) const = default;
};
ZUV_TYPE_NAME(Model, "zuv_gamesys::Model")

struct Sprite {
    // Width along local x and height along local y.
    zuv_base::Vec2 size{1.0f, 1.0f};
    zuv_base::Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string texture;
    bool flip_x = false;
    bool flip_y = false;
    bool visible = true;
    bool operator==(const Sprite&) const = default;
};
ZUV_TYPE_NAME(Sprite, "zuv_gamesys::Sprite")

// Scene-file forms (see record_io.hpp).
zuv_base::Result<void> read_json(zuv_json::Reader& in, Model& out);
void write_json(zuv_json::Writer& out, const Model& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, Sprite& out);
void write_json(zuv_json::Writer& out, const Sprite& value);

}  // namespace zuv_gamesys
