// Texts cut to a width with "…": a text that fits stays whole, a cut one
// ends at a whole character, and a text of any length costs a few short
// measures.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zuv_ui/fit_text.hpp"

namespace zuv_ui {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Widths as a fixed-pitch face gives them: 7 points a character, and
// `ellipsis` points for "…" (the editor's face draws it wider than most
// letters).
float pitch_width(std::string_view text, float ellipsis = 7.0f) {
    float width = 0.0f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i).starts_with(kEllipsis)) {
            width += ellipsis;
            i += kEllipsis.size() - 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            width += 7.0f;
        }
    }
    return width;
}

TEST(FitText, CutsAtAWholeCharacterWithTheEllipsis) {
    struct Row {
        std::string text;
        float width;
        std::string fitted;
        float ellipsis = 7.0f;
    };
    const std::string e(kEllipsis);
    const std::vector<Row> rows = {
        {.text = "", .width = 0.0f, .fitted = ""},
        {.text = "", .width = -1.0f, .fitted = ""},
        {.text = "Lamp", .width = 28.0f, .fitted = "Lamp"},  // exactly its width
        {.text = "Lamp post", .width = 35.0f, .fitted = "Lamp" + e},
        {.text = "Lamp post", .width = 34.9f, .fitted = "Lam" + e},
        // Two-byte characters are never split.
        {.text = "\u00e9t\u00e9 \u00e9t\u00e9", .width = 21.0f, .fitted = "\u00e9t" + e},
        {.text = "Lamp", .width = 6.0f, .fitted = e},  // not even the "…"
        {.text = "Lamp", .width = 7.0f, .fitted = e},
        {.text = "Lamp", .width = 14.0f, .fitted = "L" + e},
        // A wide "…": the first four letters with it are wider than the
        // whole name, which fits.
        {.text = "Cube1", .width = 36.0f, .fitted = "Cube1", .ellipsis = 11.0f},
        {.text = "Cube1", .width = 35.0f, .fitted = "Cube1", .ellipsis = 11.0f},
        {.text = "Cube1", .width = 34.9f, .fitted = "Cub" + e, .ellipsis = 11.0f},
        {.text = "Cube12345", .width = 40.0f, .fitted = "Cube" + e, .ellipsis = 11.0f},
        {.text = "Lamp", .width = 10.0f, .fitted = e, .ellipsis = 11.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(
            fmt::format("\"{}\" in {}, \u2026 {} wide", row.text, row.width, row.ellipsis));
        const auto width_of = [&](std::string_view t) { return pitch_width(t, row.ellipsis); };
        EXPECT_EQ(fit_text(row.text, row.width, width_of), row.fitted);
    }
}

// A name of a million characters costs a frame a few measures of what fits,
// as a short one does: a row stays as quick for any name.
TEST(FitText, ALongNameTakesAFewShortMeasures) {
    for (const std::size_t length : {std::size_t{40}, std::size_t{1} << 20}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        std::size_t measures = 0;
        std::size_t longest = 0;
        const std::string fitted = fit_text(name, 200.0f, [&](std::string_view text) {
            ++measures;
            longest = std::max(longest, text.size());
            return pitch_width(text);
        });
        EXPECT_EQ(fitted, std::string(27, 'n') + "\u2026");
        EXPECT_LE(measures, 16u);
        EXPECT_LE(longest, 80u) << "a measure took in more than twice what fits";
    }
}

}  // namespace
}  // namespace zuv_ui
