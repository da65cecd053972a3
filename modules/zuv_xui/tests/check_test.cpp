// Attributes nothing reads and values a property does not know, reported
// once per document with their place and the name most likely meant.

#include "zuv_xui/style/check.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xui_world.hpp"
#include "zuv_xui/doc/parse.hpp"

namespace zuv_xui {
namespace {

// Parses the text and returns the wording of its warnings in the order they were found. It uses
// EXPECT_TRUE because the ASSERT macros need a function returning void; the early return then
// keeps a failed parse from being dereferenced. The empty list it gives could look like "no
// warnings", but the failure is already recorded.
std::vector<std::string> warnings_of(std::string_view text) {
    auto root = parse_document(text);
    EXPECT_TRUE(root) << text;
    std::vector<std::string> out;
    if (!root) return out;
    for (const DocumentWarning& warning : check_document(*root, text))
        out.push_back(warning.text());
    return out;
}

TEST(DocumentCheck, UnknownAttributesAndValuesAreNamedWithTheirPlace) {
    struct Case {
        const char* text;
        std::vector<std::string> warnings;
    };
    // Columns count from 1. An unknown attribute is placed at the first letter of its name: 11
    // characters of `<interface>` and 7 of `<label ` put `font-sise` at column 19. A bad value is
    // placed at its own first letter, after the quote, so `colum` is at 28. A state variant is
    // reported under its plain name, `color` for `hover-color`.
    const Case cases[] = {
        {R"(<interface><label font-sise="24"/></interface>)",
         {"line 1, column 19: unknown attribute `font-sise`; did you mean `font-size`?"}},
        {R"(<interface><panel anchor="top-lft"/></interface>)",
         {"line 1, column 27: `anchor` does not know `top-lft`; did you mean `top-left`?"}},
        {R"(<interface><label color="gold"/></interface>)",
         {"line 1, column 26: `color` does not know the colour `gold` (colours are #rgb, #rgba, "
          "#rrggbb, #rrggbbaa, rgb(…), rgba(…) or one of red, blue, gray, grey, white, black, "
          "green, yellow, orange, purple, none, transparent)"}},
        {R"(<interface><label hover-color="yelow"/></interface>)",
         {"line 1, column 32: `color` does not know the colour `yelow`; did you mean `yellow`?"}},
        {"<interface>\n  <row style=\"gap: 4; widht: 20\"/>\n</interface>",
         {"line 2, column 23: unknown attribute `widht`; did you mean `width`?"}},
        {R"(<interface><row direction="colum"/><image fit="cover" visible="no"/></interface>)",
         {"line 1, column 28: `direction` does not know `colum`; did you mean `column`?",
          "line 1, column 64: `visible` is `true` or `false`, not `no`"}},
        // Once per document: the second place of the same fault says nothing.
        {R"(<interface><label font-sise="2"/><label font-sise="3" colr="red"/></interface>)",
         {"line 1, column 19: unknown attribute `font-sise`; did you mean `font-size`?",
          "line 1, column 55: unknown attribute `colr`; did you mean `color`?"}},
        // The correct forms: states, classes, style declarations, every anchor form.
        {R"(<interface width="1280" height="720"><panel anchor="bottom-right" x="20" )"
         R"(hover-background="#9478ff" danger-color="red" style="gap: 4; width: 50%">)"
         R"(<label id="score" font-size="24" text-align="center">Score</label>)"
         R"(<button script="menu" key="Enter" class="danger" anchor="stretch-top"/>)"
         R"(<xui interface="inv.xui"/><logic on="press"><add-class name="chosen"/></logic>)"
         R"x(<image src="a.png" fit="contain" tint="rgba(1, 2, 3, 0.5)" visible="false"/>)x"
         R"(</panel></interface>)",
         {}},
    };
    // Whole lists are compared, so an extra warning or a changed order fails as well as a missing
    // one.
    for (const Case& c : cases) EXPECT_EQ(warnings_of(c.text), c.warnings) << c.text;
}

TEST(DocumentCheck, TheRuntimeLogsAShownDocumentsWarningsOnce) {
    testing::XuiWorld world;
    testing::RuntimeWarnings warnings;
    world.write("ui/hud.xui", R"(<interface><label id="score" font-sise="24"/></interface>)");
    world.camera("Camera", "ui/hud.xui");
    zuv_gamesys::InterfaceRequests requests;
    // Only `scor` matches no element. `score` is there to show that a change to an existing id
    // adds no line.
    requests.changes["scor"] = {{"text", "Score: 1"}};
    requests.changes["score"] = {{"text", "Score: 2"}};
    world.app.world.insert_resource(std::move(requests));
    // The second frame shows the same document again; the expected list still holds each line
    // once.
    world.frame();
    world.frame();
    const std::vector<std::string> expected = {
        "interface ui/hud.xui: line 1, column 30: unknown attribute `font-sise`; did you mean "
        "`font-size`?",
        "interface ui/hud.xui: a script changes the element `scor`, but no element has that id",
    };
    EXPECT_EQ(warnings.lines, expected);
}

// Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened gives an
// empty string, not an error.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The examples a game maker copies from: every ```xml block of docs/ and
// every .xui file of the bundled games reads without a warning.
TEST(DocumentCheck, TheDocsAndExamplesCheckClean) {
    // Pairs of where a document came from, used in failure messages, and its text.
    std::vector<std::pair<std::string, std::string>> documents;
    for (const auto& entry : std::filesystem::directory_iterator(ZUV_DOCS_DIR)) {
        if (entry.path().extension() != ".md") continue;
        const std::string page = read_file(entry.path());
        for (std::size_t at = page.find("```xml\n"); at != std::string::npos;
             at = page.find("```xml\n", at)) {
            // 7 is the length of the opening fence with its newline.
            const std::size_t body = at + 7;
            const std::size_t end = page.find("```", body);
            // Without this stop an unclosed block would leave `end` at npos, and `end + 3` would
            // wrap round to 2 and send the search back to the top of the page.
            ASSERT_NE(end, std::string::npos) << entry.path();
            documents.emplace_back(entry.path().filename().string(), page.substr(body, end - body));
            // Moves past the closing fence, so the next search starts after this block.
            at = end + 3;
        }
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZUV_EXAMPLES_DIR)) {
        if (entry.path().extension() == ".xui")
            documents.emplace_back(entry.path().string(), read_file(entry.path()));
    }
    // With no documents the loop below would pass without checking anything.
    ASSERT_FALSE(documents.empty());
    for (const auto& [where, text] : documents) {
        auto root = parse_document(text);
        // A document that does not parse ends the test, since `*root` is needed next. Warnings are
        // added as separate failures, so one run lists them all.
        ASSERT_TRUE(root) << where << ": " << root.error().text();
        for (const DocumentWarning& warning : check_document(*root, text))
            ADD_FAILURE() << where << ": " << warning.text();
    }
}

}  // namespace
}  // namespace zuv_xui
