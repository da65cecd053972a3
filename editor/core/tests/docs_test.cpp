// What a user reads about the editor: the default shortcut table of
// docs/editor.md is the controls model's, the example of what a save does
// to a scene written by hand (docs/scene-format.md) is what saving it in
// the editor writes, and the Circuit files docs/multiplayer.md teaches
// read alike in the editor and the player.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "zuv_base/text.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_editor_core/controls.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_engine/builtin_circuits.hpp"
#include "zuv_multiplayer/settings.hpp"

namespace zuv_editor {
namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shortcut_reference() {
    const Controls defaults;
    std::string out = "| Action | Word in controls.toml | Keys |\n|---|---|---|\n";
    for (Shortcut action : shortcuts()) {
        out += fmt::format("| {} | `{}` | {} |\n", shortcut_label(action), shortcut_word(action),
                           defaults.shortcut_text(action));
    }
    return out;
}

TEST(EditorDocs, TheShortcutTableIsTheControlsModels) {
    const std::string page = read_file(ZUV_DOCS_DIR "/editor.md");
    const auto documented = zuv_base::marked_section(page, "shortcuts");
    ASSERT_TRUE(documented) << "docs/editor.md has no <!-- begin shortcuts --> part";
    EXPECT_EQ(*documented, shortcut_reference())
        << "docs/editor.md: the shortcut table differs from the defaults; replace it with the "
           "text above";
}

// The ```<language> blocks of a marked part of a page, each line with its
// break.
std::vector<std::string> code_blocks(std::string_view part, std::string_view language = "json") {
    const std::string fence = fmt::format("```{}\n", language);
    std::vector<std::string> blocks;
    for (std::size_t at = part.find(fence); at != std::string_view::npos;
         at = part.find(fence, at)) {
        const std::size_t start = at + fence.size();
        const std::size_t end = part.find("```\n", start);
        if (end == std::string_view::npos) break;
        blocks.emplace_back(part.substr(start, end - start));
        at = end + 4;
    }
    return blocks;
}

class SceneFormatDocs : public testing::TempProjectTest {};

TEST_F(SceneFormatDocs, TheSaveExampleIsWhatSavingWrites) {
    const std::string page = read_file(ZUV_DOCS_DIR "/scene-format.md");
    const auto part = zuv_base::marked_section(page, "save example");
    ASSERT_TRUE(part) << "docs/scene-format.md has no <!-- begin save example --> part";
    const std::vector<std::string> blocks = code_blocks(*part);
    ASSERT_EQ(blocks.size(), 2u) << "the save example is a scene written by hand, then saved";

    make_project(ProjectTemplate::Empty3d);
    write("main.zscene", blocks[0]);
    EditorState state;
    auto opened = state.open_project(project_folder());
    ASSERT_TRUE(opened) << opened.error().text();
    auto saved = state.save_scene();
    ASSERT_TRUE(saved) << saved.error().text();
    // The page's block ends its last line with a break; the file does not.
    EXPECT_EQ(read("main.zscene") + "\n", blocks[1])
        << "docs/scene-format.md: the saved example differs; saving writes\n"
        << read("main.zscene");
}

// The two files docs/multiplayer.md has a game written by hand start from:
// the editor opens the project they make, reading the Circuit as the
// engine's own, and the player's multiplayer module takes the lock as
// turning it on, with the settings as written.
class CircuitDocs : public testing::TempProjectTest {};

TEST_F(CircuitDocs, TheMultiplayerFilesOpenInTheEditorAndTurnThePlayersCircuitOn) {
    const std::string page = read_file(ZUV_DOCS_DIR "/multiplayer.md");
    const auto part = zuv_base::marked_section(page, "multiplayer files");
    ASSERT_TRUE(part) << "docs/multiplayer.md has no <!-- begin multiplayer files --> part";
    const std::vector<std::string> blocks = code_blocks(*part, "toml");
    ASSERT_EQ(blocks.size(), 2u) << "circuits.lock, then circuits.settings.toml";

    make_project(ProjectTemplate::Empty3d);
    write("circuits.lock", blocks[0]);
    write("circuits.settings.toml", blocks[1]);
    EditorState state;
    auto opened = state.open_project(project_folder());
    ASSERT_TRUE(opened) << opened.error().text();
    auto installed = zuv_circuit::installed_circuits(project_folder());
    ASSERT_TRUE(installed) << installed.error().text();
    ASSERT_EQ(installed->size(), 1u);
    EXPECT_EQ(installed->front().entry.id, zuv_multiplayer::kCircuitId);
    EXPECT_TRUE(installed->front().entry.enabled);
    EXPECT_FALSE(installed->front().problem) << *installed->front().problem;

    EXPECT_TRUE(zuv_multiplayer::multiplayer_circuit_enabled(blocks[0]));
    const auto settings = zuv_multiplayer::MultiplayerSettings::parse(blocks[1]);
    EXPECT_EQ(settings.environment, "your-environment-id");
    EXPECT_EQ(settings.connect_url, "wss://realtime.example.com/api/v1/realtime/connect");
    EXPECT_TRUE(zuv_engine::lock_id_warnings(blocks[0]).empty());
}

}  // namespace
}  // namespace zuv_editor
