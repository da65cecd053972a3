// Proposals read and validated against the project, saved under names the
// service cannot steer out of their folder, and the context "Share scene"
// sends with its caps.

#include "zuv_editor_assistant/mabo_proposal.hpp"

#include <gtest/gtest.h>

#include "common/files_fixture.hpp"
#include "fake_assistant.hpp"
#include "zuv_core/console.hpp"
#include "zuv_editor_assistant/mabo_context.hpp"
#include "zuv_gamedata/tables.hpp"
#include "zuv_gamesys/script.hpp"

namespace zuv_editor {
namespace {

using testing::FilesProject;

// Three tests drive the assistant's path from text to project file and back: a JSON diagram is
// parsed and summarised against a context, proposals are saved under paths derived from their
// titles, and the editor state is packed into a JSON value. The read test uses empty game tables.
// The other two each build a FilesProject, whose state and folder look at the same files, so what
// goes in through one is checked through the other.
const zuv_gamedata::GameData kNoTables;

TEST(ReadProposal, AcceptsAValidDiagramAndSaysWhyOthersAreRefused) {
    const MaboContext context{kNoTables};
    auto valid = read_proposal(zuv_mabo::testing::kProposedDiagram, context);
    ASSERT_TRUE(valid) << valid.error();
    EXPECT_EQ(valid->nodes.size(), 2u);
    const std::vector<std::string> summary = proposal_summary(*valid, context);
    // Stops the test here on a different size, since summary[0] is indexed next.
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_FALSE(summary[0].empty());

    auto not_json = read_proposal("{nodes", context);
    ASSERT_FALSE(not_json);
    EXPECT_TRUE(not_json.error().starts_with("Not a valid Diagram: ")) << not_json.error();

    std::string unknown = zuv_mabo::testing::kProposedDiagram;
    // The text still parses as JSON but names another node type, so the refusal comes from
    // validation, not from the parser. The fixture has to contain "Delay": otherwise find returns
    // npos and replace throws std::out_of_range.
    unknown.replace(unknown.find("Delay"), 5, "Teleport");
    auto refused = read_proposal(unknown, context);
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().empty());
}

TEST(SaveProposal, NamesStayInsideTheirFolderAndNeverReplaceAFile) {
    FilesProject project;
    struct Case {
        std::string_view name, path;
    };
    // Letters are lowered, a run of other characters between words becomes one underscore, and
    // none is left at either end: "/etc/passwd" gives etc_passwd. A name with nothing left, such
    // as "..", falls back to mabo_diagram.
    const Case cases[] = {
        {"Jump Pad", "diagrams/jump_pad.zdiagram"},
        {"../../Jump Pad!", "diagrams/jump_pad.zdiagram"},
        {"/etc/passwd", "diagrams/etc_passwd.zdiagram"},
        {"..", "diagrams/mabo_diagram.zdiagram"},
        {"", "diagrams/mabo_diagram.zdiagram"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(diagram_proposal_path(project.state, c.name), c.path);
    }
    EXPECT_EQ(script_proposal_path(project.state, "../Spin Me"), "scripts/spin_me.x");

    auto first = save_diagram_proposal(project.state, "Jump Pad", "{}");
    ASSERT_TRUE(first) << first.error().text();
    // Asking for a path above reserved nothing, so the first save got the plain name. "jump pad"
    // reduces to the same stem and must move on to _2.
    auto second = save_diagram_proposal(project.state, "jump pad", "[]");
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, "diagrams/jump_pad.zdiagram");
    EXPECT_EQ(*second, "diagrams/jump_pad_2.zdiagram");
    EXPECT_EQ(project.folder.read("diagrams/jump_pad.zdiagram"), "{}");
    EXPECT_EQ(project.folder.read("diagrams/jump_pad_2.zdiagram"), "[]");

    auto script = save_script_proposal(project.state, "Spin", "class Spin {}");
    ASSERT_TRUE(script);
    EXPECT_EQ(project.folder.read(*script), "class Spin {}");

    EditorState no_project;
    EXPECT_FALSE(save_diagram_proposal(no_project, "x", "{}"));
}

TEST(SceneContext, CarriesTheSceneTheScriptAndTheNewestErrorsWithinTheirCaps) {
    FilesProject project;
    EditorState& state = project.state;
    EXPECT_EQ(scene_context(state).find("script"), nullptr) << "nothing selected";

    // "é" takes two bytes in UTF-8, so the file is kSharedScriptLimit + 1 bytes long and the cap
    // falls between the two.
    project.folder.write("scripts/big.x", std::string(kSharedScriptLimit - 1, 'a') + "é");
    const Entity e = state.app.world.spawn();
    state.app.world.insert(e, zuv_gamesys::Script{.path = "scripts/big.x", .values = {}});
    state.selection = e;
    for (int i = 0; i < 15; ++i)
        state.console_mut()->push(zuv_core::ConsoleLevel::Error, "x", fmt::format("err {}", i));
    // Pushed last, so it would be the newest entry at the back of the list if levels were not
    // filtered.
    state.console_mut()->push(zuv_core::ConsoleLevel::Warning, "x", "just a warning");

    const zuv_json::Value context = scene_context(state);
    ASSERT_NE(context.find("scene"), nullptr);
    EXPECT_NE(context.find("scene")->find("tree"), nullptr);
    const zuv_json::Value* script = context.find("script");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(*script->find("path")->if_string(), "scripts/big.x");
    EXPECT_EQ(script->find("text")->if_string()->size(), kSharedScriptLimit - 1)
        << "cut before the character that crosses the cap";
    EXPECT_NE(script->find("truncated"), nullptr);
    const auto* errors = context.find("errors")->if_array();
    ASSERT_NE(errors, nullptr);
    ASSERT_EQ(errors->size(), kSharedErrorCount);
    // Of errors 0 to 14 the oldest five are dropped and the rest keep their order, oldest first.
    EXPECT_EQ(*errors->front().if_string(), "[x] err 5");
    EXPECT_EQ(*errors->back().if_string(), "[x] err 14");
}

}  // namespace
}  // namespace zuv_editor
