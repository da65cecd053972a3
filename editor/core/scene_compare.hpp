#pragma once
// Whether two scene documents hold the same scene. The editor keeps no
// modified flag: the undo history and the unsaved-changes test compare
// documents value by value with this. Every field takes part; floats
// compare by IEEE equality (so -0 equals 0 and a NaN never equals itself,
// which makes a document holding one always read as changed), JSON extra
// values by kind and value (1 differs from 1.0), text maps by key set.
// Nothing is allocated or serialised, and the first difference ends it.

#include <span>

#include "zuv_gamesys/scene_file.hpp"

namespace zuv_editor {

// The records at every position are equal; the caller has compared the
// lengths (a length mismatch reads as different here too).
bool scene_entities_equal(std::span<const zuv_gamesys::EntityData> a,
                          std::span<const zuv_gamesys::EntityData> b);

// Same version and equal entity lists.
bool scene_documents_equal(const zuv_gamesys::SceneFile& a, const zuv_gamesys::SceneFile& b);

}  // namespace zuv_editor
