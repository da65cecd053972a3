/*
 * Turns an assistant's proposal into something the editor can show or keep. A Diagram is parsed
 * and checked against the game data, and its node titles can be listed. A save picks an unused
 * path from the proposed name, writes the text through EditorState, refreshes the assets and sets
 * the status line. Saving does not parse the text, so callers check a Diagram with read_proposal
 * first.
 */
#include "zuv_editor_assistant/mabo_proposal.hpp"

#include <fmt/format.h>

#include "zuv_core/text.hpp"
#include "zuv_diagram/validate.hpp"

namespace zuv_editor {
namespace {

// One plain file-name component: letters and digits, runs of anything
// else as single "_", none at the ends.
std::string plain_name(std::string_view name, std::string_view fallback) {
    const std::string slug = zuv_core::slugify_lower_underscore(name);
    std::string out;
    for (const char c : slug) {
        // Skips an underscore at the start or after another one, so "__jump__pad_" is "jump_pad_"
        // after the loop; the next loop trims the end.
        if (c == '_' && (out.empty() || out.back() == '_')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    // The fallback is returned as given, so callers must pass a name that is already plain.
    return out.empty() ? std::string(fallback) : out;
}

std::string free_path(const EditorState& state, std::string_view folder, std::string_view stem,
                      std::string_view extension) {
    std::string path = fmt::format("{}/{}{}", folder, stem, extension);
    // Numbering starts at 2, the unnumbered file being the first. With no project open the loop
    // does not run, and write() later refuses the save.
    for (int n = 2; state.project && state.project->resources.is_file(path); ++n)
        path = fmt::format("{}/{}_{}{}", folder, stem, n, extension);
    return path;
}

zuv_base::Result<void> write(EditorState& state, const std::string& path, std::string_view text) {
    if (!state.project) return zuv_base::fail("open or create a project first");
    if (auto written = state.write_file(path, text); !written)
        return std::unexpected(std::move(written.error()).with_context("saving {}", path));
    // Reached only after a successful write.
    state.refresh_assets(true);
    return {};
}

}  // namespace

std::expected<zuv_diagram::Graph, std::string> read_proposal(std::string_view raw,
                                                             const MaboContext& context) {
    auto graph = zuv_diagram::Graph::read_json(raw);
    if (!graph) return std::unexpected(fmt::format("Not a valid Diagram: {}", graph.error()));
    std::string problems;
    // Only errors reject a Diagram; other diagnostics are dropped here and do not reach the
    // caller.
    for (const zuv_diagram::Diagnostic& d : zuv_diagram::validate(*graph, context.data)) {
        if (!d.is_error()) continue;
        if (!problems.empty()) problems += '\n';
        problems += d.text();
    }
    if (!problems.empty()) return std::unexpected(std::move(problems));
    return std::move(*graph);
}

std::vector<std::string> proposal_summary(const zuv_diagram::Graph& graph,
                                          const MaboContext& context) {
    std::vector<std::string> lines;
    lines.reserve(graph.nodes.size());
    for (const zuv_diagram::Node& node : graph.nodes)
        lines.push_back(node.kind.title(context.data));
    return lines;
}

std::string diagram_proposal_path(const EditorState& state, std::string_view name) {
    return free_path(state, "diagrams", plain_name(name, "mabo_diagram"), ".zdiagram");
}

std::string script_proposal_path(const EditorState& state, std::string_view name) {
    return free_path(state, "scripts", plain_name(name, "mabo_script"), ".x");
}

zuv_base::Result<std::string> save_diagram_proposal(EditorState& state, std::string_view name,
                                                    std::string_view raw) {
    // The path is chosen anew for each save, so saving the same proposal twice makes a second file
    // instead of overwriting the first.
    const std::string path = diagram_proposal_path(state, name);
    if (auto written = write(state, path, raw); !written) return std::unexpected(written.error());
    state.set_status(fmt::format("Saved {}", path));
    return path;
}

zuv_base::Result<std::string> save_script_proposal(EditorState& state, std::string_view name,
                                                   std::string_view text) {
    const std::string path = script_proposal_path(state, name);
    if (auto written = write(state, path, text); !written) return std::unexpected(written.error());
    // The tab is opened by path, so the file has to be written first.
    state.open_script_tab(path);
    state.set_status(fmt::format("Saved {}", path));
    return path;
}

}  // namespace zuv_editor
