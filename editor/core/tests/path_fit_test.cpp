/*
 * Checks how fit_path shortens a path to a given width: folders go from the front first, then the
 * file name loses its beginning. The width comes from a measuring function, here one point per
 * character, so the expected results can be counted by hand.
 */
#include "zuv_editor_core/path_fit.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zuv_editor {
namespace {

// One point per character, "…" included, whatever its bytes.
float characters(std::string_view text) {
    float n = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so a two-byte "é"
    // counts once.
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

TEST(FitPath, TheFileNameStaysInViewAsFoldersDropFromTheFront) {
    struct Row {
        std::string path;
        float width;
        std::string fitted;
    };
    // The whole path is 18 characters and "…/hud.xui" is 9, which is why 17 and 9 give the same
    // result and 8 loses the slash. At width 0 the "…" remains although it is too wide; only an
    // empty path gives empty text.
    const Row rows[] = {
        {.path = "interfaces/hud.xui", .width = 18, .fitted = "interfaces/hud.xui"},
        {.path = "interfaces/hud.xui", .width = 17, .fitted = "\u2026/hud.xui"},
        {.path = "interfaces/hud.xui", .width = 9, .fitted = "\u2026/hud.xui"},
        {.path = "ui/game/hud.xui", .width = 14, .fitted = "\u2026/game/hud.xui"},
        {.path = "ui/game/hud.xui", .width = 13, .fitted = "\u2026/hud.xui"},
        // Not even "…/" and the name: the name's end.
        {.path = "interfaces/hud.xui", .width = 8, .fitted = "\u2026hud.xui"},
        {.path = "interfaces/hud.xui", .width = 5, .fitted = "\u2026.xui"},
        {.path = "a-very-long-name.xui", .width = 9, .fitted = "\u2026name.xui"},
        // Two-byte characters are never split.
        {.path = "ui/\u00e9t\u00e9.xui", .width = 7, .fitted = "\u2026t\u00e9.xui"},
        {.path = "interfaces/hud.xui", .width = 1, .fitted = "\u2026"},
        {.path = "interfaces/hud.xui", .width = 0, .fitted = "\u2026"},
        {.path = "", .width = 0, .fitted = ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.path << " in " << row.width);
        EXPECT_EQ(fit_path(row.path, row.width, characters), row.fitted);
    }
}

}  // namespace
}  // namespace zuv_editor
