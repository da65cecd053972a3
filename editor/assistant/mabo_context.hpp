#pragma once
// What "Share scene" sends with a question: the active scene as a tree,
// the selected object's script text and the last errors of the Console,
// each capped so that one question never carries a whole project.

#include <cstddef>

#include "zuv_editor_core/state.hpp"
#include "zuv_json/value.hpp"

namespace zuv_editor {

// The caps, bytes of text (the scene as its JSON text).
inline constexpr std::size_t kSharedSceneLimit = 64 * 1024;
inline constexpr std::size_t kSharedScriptLimit = 16 * 1024;
inline constexpr std::size_t kSharedErrorLimit = 1024;
inline constexpr std::size_t kSharedErrorCount = 10;

// {"scene": {"path", "tree"}, "script": {"path", "text"}, "errors": [...]}.
// A scene over its cap is sent as {"path", "omitted": "too large"}; a
// script is cut at its cap (on a character boundary) with "truncated";
// "script" is left out without a selected object that has a script file,
// "errors" keeps the newest error lines, oldest first.
zuv_json::Value scene_context(const EditorState& state);

}  // namespace zuv_editor
