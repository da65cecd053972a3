/*
 * Maps object kinds to menu names and stored numbers back to kinds.
 */
#include "zuv_editor_core/object_kind.hpp"

namespace zuv_editor {

std::string_view object_kind_name(ObjectKind kind) {
    // The shape's value indexes the name table directly, so both must keep the same order.
    if (auto shape = shape_of(kind))
        return zuv_gamesys::builtin_mesh_names[static_cast<std::size_t>(*shape)];
    switch (kind) {
        case ObjectKind::Empty:
            return "Empty";
        case ObjectKind::Sprite:
            return "Sprite";
        case ObjectKind::Camera:
            return "Camera";
        case ObjectKind::Camera2D:
            return "Camera (2D)";
        case ObjectKind::Light:
            return "Light";
        case ObjectKind::Terrain:
            return "Terrain";
        case ObjectKind::Sound:
            return "Sound";
        // Reached only by a value without an enumerator, such as 8.
        default:
            return "Empty";
    }
}

std::optional<ObjectKind> object_kind_from_number(std::uint8_t value) {
    // 8 lies below Sound, so the upper bound alone would let it through.
    if (value == 8 || value > static_cast<std::uint8_t>(ObjectKind::Sound)) return std::nullopt;
    return static_cast<ObjectKind>(value);
}

}  // namespace zuv_editor
