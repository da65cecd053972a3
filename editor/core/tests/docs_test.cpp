// What a user reads about the editor's keys: the default shortcut table of
// docs/editor.md is the controls model's.

#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zuv_base/text.hpp"
#include "zuv_editor_core/controls.hpp"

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

}  // namespace
}  // namespace zuv_editor
