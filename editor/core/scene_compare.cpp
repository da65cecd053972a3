#include "zuv_editor_core/scene_compare.hpp"

#include <algorithm>

namespace zuv_editor {

// The records' defaulted member-wise equality already follows the rules:
// optionals, variants and vectors compare presence, choice and length
// before contents, and floats with ==.
bool scene_entities_equal(std::span<const zuv_gamesys::EntityData> a,
                          std::span<const zuv_gamesys::EntityData> b) {
    return std::ranges::equal(a, b);
}

bool scene_documents_equal(const zuv_gamesys::SceneFile& a, const zuv_gamesys::SceneFile& b) {
    return a.version == b.version && a.entities.size() == b.entities.size() &&
           scene_entities_equal(a.entities, b.entities);
}

}  // namespace zuv_editor
