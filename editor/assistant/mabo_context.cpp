/*
 * Gathers what the assistant is told about the editor's state into one JSON object: the open
 * scene, the selected entity's script and the newest console errors. scene_context() calls one
 * helper for each part and leaves out a scene or script that has no value, while "errors" is
 * present even when empty. Size limits keep each part bounded.
 */
#include "zuv_editor_assistant/mabo_context.hpp"

#include <deque>

#include "zuv_base/utf8.hpp"
#include "zuv_core/console.hpp"
#include "zuv_editor_core/scene_tree.hpp"
#include "zuv_gamesys/script.hpp"

namespace zuv_editor {
namespace {

// The longest start of `text` of at most `limit` bytes that ends on a
// character boundary.
std::string_view cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = 0;
    // Steps over whole characters: "aé" is three bytes, so a limit of 2 keeps only "a".
    while (end < text.size()) {
        const std::size_t next = end + zuv_base::decode_utf8(text, end).length;
        if (next > limit) break;
        end = next;
    }
    return text.substr(0, end);
}

std::optional<zuv_json::Value> scene_part(const EditorState& state) {
    zuv_json::Object scene;
    scene.insert("path", state.scene_display_name());
    auto tree = to_tree(state.capture_scene());
    // Without a tree the whole part is dropped, the path included.
    if (!tree) return std::nullopt;
    // The limit counts bytes of the tree's text. A larger scene is replaced by a note, as a cut
    // tree would no longer be whole.
    if (tree->to_text().size() > kSharedSceneLimit) {
        scene.insert("omitted", "too large");
    } else {
        scene.insert("tree", std::move(*tree));
    }
    return zuv_json::Value(std::move(scene));
}

// Needs an open project and a living selected entity whose script has a path and can be read.
std::optional<zuv_json::Value> script_part(const EditorState& state) {
    const zuv_ecs::World& world = state.app.world;
    if (!state.project || !state.selection || !world.is_alive(*state.selection))
        return std::nullopt;
    auto script = world.get<zuv_gamesys::Script>(*state.selection);
    if (!script || script->path.empty()) return std::nullopt;
    auto text = state.project->resources.read_text(script->path);
    if (!text) return std::nullopt;
    zuv_json::Object part;
    part.insert("path", script->path);
    const std::string_view kept = cut(*text, kSharedScriptLimit);
    part.insert("text", kept);
    if (kept.size() < text->size()) part.insert("truncated", true);
    return zuv_json::Value(std::move(part));
}

// Walks the console from its newest line back until enough errors are found. Adding each at the
// front puts the oldest of them first.
zuv_json::Value error_part(const EditorState& state) {
    std::deque<zuv_json::Value> newest;
    if (auto console = state.app.world.get_resource<zuv_core::Console>()) {
        for (auto it = console->lines().rbegin();
             it != console->lines().rend() && newest.size() < kSharedErrorCount; ++it) {
            if (it->level != zuv_core::ConsoleLevel::Error) continue;
            // The copy is needed because cut() returns a view into a temporary string.
            newest.emplace_front(
                std::string(cut("[" + it->source + "] " + it->text, kSharedErrorLimit)));
        }
    }
    return zuv_json::Value::Array(newest.begin(), newest.end());
}

}  // namespace

zuv_json::Value scene_context(const EditorState& state) {
    zuv_json::Object context;
    if (auto scene = scene_part(state)) context.insert("scene", std::move(*scene));
    if (auto script = script_part(state)) context.insert("script", std::move(*script));
    context.insert("errors", error_part(state));
    return zuv_json::Value(std::move(context));
}

}  // namespace zuv_editor
