#pragma once
// Rewriting references to an asset after its file or folder got a new name:
// every text value equal to the old path becomes the new path, in the scene
// documents the editor holds and in the project's `.zscene` and `.zdiagram`
// files. A document or file whose tree does not read back is left exactly
// as it was, without a message.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_editor_core/scene_tree.hpp"
#include "zuv_json/value.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_editor {

// Replaces every text value (not key) equal to `from` by `to`, at any depth;
// the number replaced.
std::size_t replace_texts(zuv_json::Value& tree, std::string_view from, std::string_view to);

// Rewrites an in-memory document through its tree. True when a text was
// replaced and the tree read back, the document then holding the result;
// false leaves it unchanged.
bool rename_in_document(SceneFile& document, std::string_view from, std::string_view to);

// Rewrites the project's scene and Diagram files that hold the old path.
// A scene file is written by the scene file writer, any other file as the
// tree's pretty-printed text and a line feed; each through a temporary
// sibling renamed over the file. Files that cannot be read, parsed or read
// back, or that fail to be written, are left as they were. Returns the
// project names of the files rewritten.
std::vector<std::string> rename_in_project_files(const zuv_resource::ProjectResources& resources,
                                                 std::string_view from, std::string_view to);

}  // namespace zuv_editor
