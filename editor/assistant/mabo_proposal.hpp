#pragma once
// What the assistant proposes inside a chat message: a Diagram, read and
// validated against the project's game data before it is shown, or a
// script's text. Nothing proposed runs or is written by itself: a proposal
// goes into the project only when the user saves it, under a name made
// from the service's name that can never leave its folder.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_editor_core/state.hpp"

namespace zuv_editor {

// What the reader checks a Diagram against: the open project's game data.
struct MaboContext {
    const zuv_gamedata::GameData& data;
};

// The Diagram, or why it cannot be used: "Not a valid Diagram: {}" when
// it does not read, else the validation's errors one per line.
std::expected<zuv_diagram::Graph, std::string> read_proposal(std::string_view raw,
                                                             const MaboContext& context);

// The Diagram in words, one line a node in the document's order: its
// title as its card shows it.
std::vector<std::string> proposal_summary(const zuv_diagram::Graph& graph,
                                          const MaboContext& context);

// The project-relative file a proposal named `name` is saved to:
// "diagrams/{}.zdiagram" (or "scripts/{}.x") with the name slugified to one
// plain component, "mabo_diagram" ("mabo_script") when nothing of it is
// left; "_2", "_3", ... are added while that file exists.
std::string diagram_proposal_path(const EditorState& state, std::string_view name);
std::string script_proposal_path(const EditorState& state, std::string_view name);

// Writes the proposal through the project's resources; the path written.
zuv_base::Result<std::string> save_diagram_proposal(EditorState& state, std::string_view name,
                                                    std::string_view raw);
// The same for a script, which then opens in its tab.
zuv_base::Result<std::string> save_script_proposal(EditorState& state, std::string_view name,
                                                   std::string_view text);

}  // namespace zuv_editor
