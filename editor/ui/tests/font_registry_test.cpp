/*
 * Checks the order of the font fallback chain, the emoji rewrite table and that the editor's own
 * texts can be drawn. The last check scans the C++ sources under ZUV_EDITOR_SOURCE_DIR for
 * characters in string literals, passes each through the emoji rewrite and looks the result up in
 * both font families. A character newly written in a panel is therefore covered without a change
 * here.
 */
#include "zuv_editor_ui/font_registry.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "zuv_base/utf8.hpp"
#include "zuv_ui/fonts.hpp"

namespace zuv_editor {
namespace {

using Names = std::vector<std::string>;

TEST(FontFallbackChain, OnlyConsecutiveRepeatsAreDropped) {
    struct Case {
        Names first, second, chain;
        const char* rule;
    };
    // The chain is the name, then the first list, then the second. In the last case N, X, X, Y
    // becomes N, X, Y; in the second, N, X, N has no neighbours alike and stays whole.
    const Case cases[] = {
        {{"N", "X"}, {}, {"N", "X"}, "the repeat right after the name goes"},
        {{"X", "N"}, {}, {"N", "X", "N"}, "a repeat with a name between stays"},
        {{}, {}, {"N"}, "two empty lists give the name alone"},
        {{"X"}, {"X", "Y"}, {"N", "X", "Y"}, "the join of the lists is consecutive too"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font_fallback_chain("N", c.first, c.second), c.chain) << c.rule;
    }
}

TEST(FontFallbackChain, MonospaceFallsBackOnMonospaceThenProportional) {
    // Symbola remains twice because DejaVu Sans stands between the two.
    EXPECT_EQ(font_fallback_chain(kJetBrainsMono, default_monospace_fonts(),
                                  default_proportional_fonts()),
              (Names{"JetBrains Mono", "DejaVu Sans Mono", "Symbola", "DejaVu Sans", "Symbola"}));
}

TEST(EmojiForUiFont, TheTableIsAppliedFromTheTop) {
    struct Case {
        std::string in, out;
        const char* rule;
    };
    // The order of the table shows in the bone row: U+1F9B4 lies within U+1F900 to U+1FAFF, so
    // removing that range first would leave an empty string instead of the paw prints.
    const Case cases[] = {
        {"plain text, ünïcode ✔", "plain text, ünïcode ✔", "nothing listed: unchanged"},
        {"", "", "empty stays empty"},
        {"1\uFE0F\u20E3", "1", "a keycap sequence leaves the digit"},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F468\U0001F469\U0001F467",
         "a joined family becomes its people"},
        {"\u2713 done", "\u2714 done", "check mark"},
        {"\u2611", "\u2714", "ballot box with check"},
        {"\u2717 failed", "\u00D7 failed", "ballot X"},
        {"\u2718", "\u00D7", "heavy ballot X"},
        {"\U0001F44D\U0001F3FD", "\U0001F44D", "a skin tone is removed"},
        {"\U0001F600\U0001F643", "\U0001F60A\U0001F60A", "smiling faces"},
        {"\U0001F602\U0001F605\U0001F641", "\U0001F602\U0001F605\U0001F641", "other faces stay"},
        {"\U0001F9B4", "\U0001F43E", "the bone is paw prints before its range is removed"},
        {"a\U0001F900b\U0001FAFFc", "abc", "the supplemental range is removed"},
        {"\U0001F573x", "x", "the hole is removed"},
    };
    for (const Case& c : cases) EXPECT_EQ(emoji_for_ui_font(c.in), c.out) << c.rule;
}

// The code points inside the string literals of a C++ source, written as
// UTF-8 or as \u and \U escapes; comments and character literals are
// skipped, raw strings read whole.
std::vector<char32_t> literal_code_points(std::string_view src) {
    std::vector<char32_t> out;
    auto take_utf8 = [&](std::string_view text) {
        for (std::size_t at = 0; at < text.size();) {
            const zuv_base::Utf8Char c = zuv_base::decode_utf8(text, at);
            // ASCII and invalid bytes are left out; the step below must be at least 1 for both, or
            // the loop would not end.
            if (c.valid && c.code >= 0x80) out.push_back(c.code);
            at += c.length;
        }
    };
    for (std::size_t i = 0; i < src.size(); ++i) {
        // Comments and literals are consumed whole, so an apostrophe in a comment opens no literal
        // and slashes inside a string start no comment.
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            // Without the break, `++i` would wrap npos to 0 and the scan would start over.
            if (i == std::string_view::npos) break;
        } else if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i + 2);
            if (i == std::string_view::npos) break;
            ++i;
        } else if (src[i] == '\'') {
            // Adding the comparison steps over the character after a backslash, so an escaped
            // quote does not end the literal. Skipping these literals also keeps a double quote
            // inside one from opening a string.
            for (++i; i < src.size() && src[i] != '\''; ++i) i += src[i] == '\\';
        } else if (src.compare(i, 2, "R\"") == 0) {
            // For R"x(a)x" with i = 0, `open` is 3, the delimiter is "x" and `close` is )x" with
            // its quote. `end` is 5, the text is "a", and i becomes 5 + 3 - 1 = 7, the closing
            // quote.
            const std::size_t open = src.find('(', i);
            const std::string close = ")" + std::string(src.substr(i + 2, open - i - 2)) + "\"";
            const std::size_t end = src.find(close, open);
            take_utf8(src.substr(open + 1, end - open - 1));
            i = end + close.size() - 1;
        } else if (src[i] == '"') {
            std::string body;
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                if (src[i] != '\\') {
                    body += src[i];
                    continue;
                }
                const char kind = src[++i];
                if (kind == 'u' || kind == 'U') {
                    const std::size_t digits = kind == 'u' ? 4 : 8;
                    const auto code = static_cast<char32_t>(
                        std::stoul(std::string(src.substr(i + 1, digits)), nullptr, 16));
                    zuv_base::append_utf8(body, code);
                    i += digits;
                }
            }
            take_utf8(body);
        }
    }
    return out;
}

// Every character an editor panel writes in its texts has a glyph in the
// editor's fonts: a code point outside the baked blocks, or in no face of
// the chain, draws as an empty box (the auto-rotate button's circled arrow
// once did).
TEST(EditorFonts, EveryCharacterTheEditorDrawsHasAGlyph) {
    zuv_ui::Fonts fonts;
    register_editor_fonts(fonts);
    fonts.set_default(std::string(kProportional), 14.0f);
    std::map<char32_t, std::string> first_seen;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZUV_EDITOR_SOURCE_DIR)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".cpp" && path.extension() != ".hpp") continue;
        // Test sources bring sample characters of their own, so they are not held to this check.
        if (path.string().find("/tests/") != std::string::npos) continue;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        for (char32_t cp : literal_code_points(text.str())) {
            std::string one;
            zuv_base::append_utf8(one, cp);
            // The glyph wanted is that of the rewritten text: for U+2717 it is U+00D7. A character
            // the table removes leaves an empty string and asks for none.
            const std::string shown = emoji_for_ui_font(one);
            for (std::size_t at = 0; at < shown.size();) {
                const zuv_base::Utf8Char c = zuv_base::decode_utf8(shown, at);
                // Keeps the first file met for each code point, enough to find it from the failure
                // text.
                first_seen.try_emplace(c.code, path.lexically_relative(ZUV_EDITOR_SOURCE_DIR));
                at += c.length;
            }
        }
    }
    // A wrong directory or a scanner that finds nothing would otherwise pass, as the loop below
    // would have no turns.
    ASSERT_FALSE(first_seen.empty());
    for (const auto& [cp, file] : first_seen) {
        for (std::string_view family : {kProportional, kMonospace}) {
            EXPECT_TRUE(fonts.has_glyph(family, 14.0f, cp))
                << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(cp) << " in "
                << file << " has no glyph in " << family;
        }
    }
}

}  // namespace
}  // namespace zuv_editor
