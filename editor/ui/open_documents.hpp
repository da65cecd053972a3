#pragma once
// The open documents the UI holds (the Preview's edit, an interface, the
// Diagram view and the Diagrams it kept) follow the editor's own renames
// and deletes of their files, as the scene and the script tabs do in the
// state: a save never writes a renamed file back under its old name, brings
// a deleted one back, or puts back a reference a rename rewrote.

#include <span>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_editor_core/rename.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"

namespace zuv_editor {

// After the file at `old_path` moved to `new_path`: each open document of
// it takes the new name, unsaved edits included; one of a file the rename
// rewrote takes the rewritten references, and the file's new text as what
// it knows is on disk when it knew the old one.
void follow_rename(UiState& ui_state, std::string_view old_path, std::string_view new_path,
                   std::span<const FileRewrite> rewritten);

// Refuses deleting `path` while a Diagram of it holds edits its file
// lacks, with a sentence naming it; the script tabs are the state's.
zuv_base::Result<void> may_delete(const UiState& ui_state, std::string_view path);

// After `path` was deleted: the Preview, the interface editor and the
// Diagram view showing it close without saving.
void follow_delete(UiState& ui_state, EditorState& state, std::string_view path);

}  // namespace zuv_editor
