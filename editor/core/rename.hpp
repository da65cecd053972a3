#pragma once
// Rewriting references to an asset after its file or folder got a new name:
// every text value naming the old path becomes the new path, in the scene
// documents the editor holds and in the project's `.zscene` and `.zdiagram`
// files; in `.x` scripts, the old path written as a quoted text. A reference
// names a path when both have the one normal form (zuv_resource::normal_path),
// however its author spelled it, as the editor names its open documents; a
// rewritten reference takes the new path in that form, and every other text
// stays byte for byte. A document or file whose tree does not read back is
// left exactly as it was, without a message.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_diagram/document.hpp"
#include "zuv_editor_core/scene_tree.hpp"
#include "zuv_json/value.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_editor {

// Whether a stored reference names the file at `path`: both have the one
// normal form. A text that is no path inside the project names nothing.
bool names_path(std::string_view reference, std::string_view path);

// Replaces every text value (not key) naming `from` by `to`, at any depth;
// the number replaced.
std::size_t replace_texts(zuv_json::Value& tree, std::string_view from, std::string_view to);

// Rewrites an in-memory document through its tree. The number of texts
// replaced, the document then holding the result; 0 when none matched or the
// tree did not read back, the document then unchanged.
std::size_t rename_in_document(SceneFile& document, std::string_view from, std::string_view to);

// Replaces every `"from"` (a text naming the path, between double quotes on
// one line) in a script's text by `"to"`; the number replaced. A mention
// without its quotes stays.
std::size_t replace_quoted_path(std::string& text, std::string_view from, std::string_view to);

struct FileRewrite {
    std::string name;            // project-relative
    std::size_t references = 0;  // references replaced in it
    // The file's text before and after, so that an open document of it
    // that knew the old text knows the new one as the file's.
    std::string before;
    std::string after;
};

// Where a rename of `old_path` to the (trimmed, accepted) name puts the
// file: the same folder, the name with the old file's extension.
std::string renamed_path(std::string_view old_path, std::string_view name);

// Replaces every text value naming `from` by `to` in a Diagram, through
// its JSON tree; the number replaced, the graph unchanged when none was
// or the tree did not read back.
std::size_t rename_in_graph(zuv_diagram::Graph& graph, std::string_view from, std::string_view to);

struct ProjectRewrite {
    std::vector<FileRewrite> files;        // in the order written
    std::optional<zuv_base::Error> error;  // the write that ended the walk
};

// Rewrites the project's scene and Diagram files, then its scripts, that
// hold the old path. A scene file is written by the scene file writer, a
// Diagram as the tree's pretty-printed text and a line feed, a script with
// its quoted paths replaced; each through a temporary sibling renamed over
// the file. Files that cannot be read, parsed or read back are left as they
// were; the first file that fails to be written ends the walk with its
// error, the files written before it staying rewritten.
ProjectRewrite rename_in_project_files(const zuv_resource::ProjectResources& resources,
                                       std::string_view from, std::string_view to);

}  // namespace zuv_editor
