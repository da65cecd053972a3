#pragma once
// Every open document of the editor (the scene, the script tabs, the
// Preview, an interface, the Diagram view and the Diagrams it kept)
// follows the editor's own writes, renames and deletes of its file here.
// A save never writes a renamed file back under its old name, brings a
// deleted one back, or puts back a reference a rename rewrote; and no view
// of a file keeps a text older than the editor's own last write of it, so
// its next save is not refused as if another program had written, nor
// writes that older text over the other view's saved work.

#include <span>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_editor_core/rename.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"

namespace zuv_editor {

// After the editor wrote `text` to `path` through one view (or a rename
// rewrote it): every other view of the file that holds no unsaved edit of
// its own shows that text and knows it as the file's. A view holding
// unsaved edits keeps them and what it knew of the file, so its next save
// is refused once, as over any change it has not seen. A script tab
// showing only the start of a larger file, which it never writes, is left
// as it is.
void follow_write(UiState& ui_state, EditorState& state, std::string_view path,
                  const std::string& text);

// Takes in every write noted in `state.own_writes` since the last call, by
// follow_write. Run before each frame is drawn and before the open work is
// saved, so no view is shown or saved with a text older than the editor's
// own write.
void follow_own_writes(UiState& ui_state, EditorState& state);

// After the file at `old_path` moved to `new_path`: each open document of
// it takes the new name, unsaved edits included; one of a file the rename
// rewrote takes the rewritten references, and the file's new text as what
// it knows is on disk when it knew the old one; then the rewritten files
// are followed as the editor's own writes.
void follow_rename(UiState& ui_state, EditorState& state, std::string_view old_path,
                   std::string_view new_path, std::span<const FileRewrite> rewritten);

// Refuses deleting `path` while a Diagram of it holds edits its file
// lacks, with a sentence naming it; the script tabs are the state's.
zuv_base::Result<void> may_delete(const UiState& ui_state, std::string_view path);

// After `path` was deleted: the Preview, the interface editor and the
// Diagram view showing it close without saving.
void follow_delete(UiState& ui_state, EditorState& state, std::string_view path);

}  // namespace zuv_editor
