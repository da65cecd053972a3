#pragma once
// The kinds of objects the editor creates from its menus. The numbers are
// stored by the add-object menus' queued actions and shared with the asset
// browser (a placed sound is 14), so they are fixed: 0..6 are the built-in
// shapes in BuiltinMesh order, 8 is unused.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zuv_gamesys/model.hpp"

namespace zuv_editor {

enum class ObjectKind : std::uint8_t {
    Cube = 0,
    Sphere = 1,
    Plane = 2,
    Quad = 3,
    Cylinder = 4,
    Torus = 5,
    Pyramid = 6,
    Empty = 7,
    Sprite = 9,
    Camera = 10,
    Camera2D = 11,
    Light = 12,
    Terrain = 13,
    Sound = 14,
};

// Every menu lists the kinds in this order: Empty, the shapes as the
// primitive list orders them, then the other kinds. Kind 8 is not one.
inline constexpr std::array<ObjectKind, 14> kAddObjectOrder{
    ObjectKind::Empty,   ObjectKind::Cube,     ObjectKind::Sphere,   ObjectKind::Pyramid,
    ObjectKind::Plane,   ObjectKind::Cylinder, ObjectKind::Torus,    ObjectKind::Quad,
    ObjectKind::Sprite,  ObjectKind::Camera,   ObjectKind::Camera2D, ObjectKind::Light,
    ObjectKind::Terrain, ObjectKind::Sound};

// The shape of the kinds 0..6; none for the others.
constexpr std::optional<zuv_gamesys::BuiltinMesh> shape_of(ObjectKind kind) {
    const auto value = static_cast<std::uint8_t>(kind);
    if (value > static_cast<std::uint8_t>(ObjectKind::Pyramid)) return std::nullopt;
    return static_cast<zuv_gamesys::BuiltinMesh>(value);
}

constexpr ObjectKind object_kind_of(zuv_gamesys::BuiltinMesh shape) {
    return static_cast<ObjectKind>(static_cast<std::uint8_t>(shape));
}

// The menus' display name: the shape's name, "Empty", "Sprite", "Camera",
// "Camera (2D)", "Light", "Terrain", "Sound".
std::string_view object_kind_name(ObjectKind kind);

// A stored number back to a kind; none for 8 and anything above 14.
std::optional<ObjectKind> object_kind_from_number(std::uint8_t value);

}  // namespace zuv_editor
