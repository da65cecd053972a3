// The assistant's proposals of a Diagram, read as the chat shows them,
// against a project without game data.
// - A proposal is the Diagram, or "Not a valid Diagram: " and why, or the
//   validation's errors one per line, each a sentence.
// - A Diagram taken validates without errors, its summary has a line for
//   each node, and saved (when its floats are finite) it reads back as the
//   same proposal.

#include <algorithm>

#include "check.hpp"
#include "zuv_diagram/validate.hpp"
#include "zuv_editor_assistant/mabo_proposal.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zuv_gamedata::GameData no_tables;
    const zuv_editor::MaboContext context{no_tables};
    auto graph = zuv_editor::read_proposal(zuv_fuzz::as_text(data, size), context);
    if (!graph) {
        const std::string& why = graph.error();
        ZUV_FUZZ_CHECK(!why.empty());
        if (why.starts_with("Not a valid Diagram: ")) {
            ZUV_FUZZ_CHECK(why.size() > 21, "{}", zuv_fuzz::quoted(why));
            return 0;
        }
        for (std::size_t at = 0; at <= why.size();) {
            const std::size_t end = std::min(why.find('\n', at), why.size());
            ZUV_FUZZ_CHECK(end > at, "an empty line in {}", zuv_fuzz::quoted(why));
            at = end + 1;
        }
        return 0;
    }
    const auto diagnostics = zuv_diagram::validate(*graph, no_tables);
    ZUV_FUZZ_CHECK(std::ranges::none_of(diagnostics, [](const auto& d) { return d.is_error(); }));
    ZUV_FUZZ_CHECK(zuv_editor::proposal_summary(*graph, context).size() == graph->nodes.size());
    if (zuv_diagram::find_non_finite(*graph)) return 0;
    auto text = graph->save_text();
    ZUV_FUZZ_CHECK(text.has_value());
    auto again = zuv_editor::read_proposal(*text, context);
    ZUV_FUZZ_CHECK(again.has_value(), "{}\n{}", again ? "" : again.error(), *text);
    ZUV_FUZZ_CHECK(*again == *graph, "{}", *text);
    return 0;
}
