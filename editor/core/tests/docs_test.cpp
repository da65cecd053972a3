// What a user reads about the editor: the default shortcut table of
// docs/editor.md is the controls model's, and the example of what a save
// does to a scene written by hand (docs/scene-format.md) is what saving it
// in the editor writes.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "zuv_base/text.hpp"
#include "zuv_editor_core/controls.hpp"
#include "zuv_editor_core/state.hpp"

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

// The ```json blocks of a marked part of a page, each line with its break.
std::vector<std::string> json_blocks(std::string_view part) {
    std::vector<std::string> blocks;
    for (std::size_t at = part.find("```json\n"); at != std::string_view::npos;
         at = part.find("```json\n", at)) {
        const std::size_t start = at + 8;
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
    const std::vector<std::string> blocks = json_blocks(*part);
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

}  // namespace
}  // namespace zuv_editor
