#include "zuv_editor_ui/font_registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuv_editor {
namespace {

using Names = std::vector<std::string>;

TEST(FontFallbackChain, OnlyConsecutiveRepeatsAreDropped) {
    struct Case {
        Names first, second, chain;
        const char* rule;
    };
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
    EXPECT_EQ(font_fallback_chain(kJetBrainsMono, default_monospace_fonts(),
                                  default_proportional_fonts()),
              (Names{"JetBrains Mono", "DejaVu Sans Mono", "Symbola", "DejaVu Sans", "Symbola"}));
}

TEST(EmojiForUiFont, TheTableIsAppliedFromTheTop) {
    struct Case {
        std::string in, out;
        const char* rule;
    };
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

}  // namespace
}  // namespace zuv_editor
