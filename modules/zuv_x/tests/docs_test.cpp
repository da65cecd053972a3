// docs/x-language.md against the interpreter: every example of the page is
// X that parses, an example that says what it shows (`# shows: ...` after a
// DISPLAY) shows exactly that, and the errors the page quotes are the
// interpreter's.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_host.hpp"

namespace zuv_x {
namespace {

using testing::run_source;

std::string page() {
    std::ifstream in(ZUV_DOCS_DIR "/x-language.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Example {
    int line = 0;  // where the block starts on the page
    std::string source;
    std::string shows;  // the `# shows:` texts, one line each
    bool says_what_it_shows = false;
};

// The page's indented code blocks, four spaces taken off each line.
std::vector<Example> examples(const std::string& text) {
    std::vector<Example> out;
    std::istringstream lines(text);
    std::string line;
    bool after_blank = true;
    bool in_block = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        const bool indented = line.starts_with("    ");
        if (indented && (in_block || after_blank)) {
            if (!in_block) {
                Example fresh;
                fresh.line = number;
                out.push_back(std::move(fresh));
            }
            in_block = true;
            Example& e = out.back();
            e.source += line.substr(4) + "\n";
            if (const auto at = line.find("# shows: "); at != std::string::npos) {
                if (e.says_what_it_shows) e.shows += "\n";
                e.shows += line.substr(at + 9);
                e.says_what_it_shows = true;
            }
        } else if (!line.empty()) {
            in_block = false;
        }
        after_blank = line.empty();
    }
    return out;
}

TEST(LanguageDocs, TheExamplesRunAsThePageSays) {
    const std::vector<Example> found = examples(page());
    ASSERT_GE(found.size(), 5u) << "docs/x-language.md has its examples as indented blocks";
    int shown = 0;
    for (const Example& e : found) {
        SCOPED_TRACE("docs/x-language.md:" + std::to_string(e.line));
        if (!e.says_what_it_shows) {
            auto program = parse_program(e.source);
            EXPECT_TRUE(program) << program.error().text();
            continue;
        }
        ++shown;
        EXPECT_EQ(run_source(e.source), e.shows) << e.source;
    }
    EXPECT_GE(shown, 4) << "lists and objects, operators, results, Math and Rotation";
}

// What the page says fails, in its own words, fails so.
TEST(LanguageDocs, TheQuotedErrorsAreTheInterpreters) {
    struct Case {
        const char* quoted;  // as the page writes it
        const char* source;
        const char* error;  // the end of what the run gives
    };
    const Case cases[] = {
        {"calling\n`CREATE F()[ GIVE 1 ]` fails with \"VOID function `F` cannot GIVE a value\"",
         "CREATE F()[ GIVE 1 ]\nF()", "VOID function `F` cannot GIVE a value"},
        {"An INTEGER divided by zero fails with \"division by zero\"",
         "INTEGER Z: 0\nDISPLAY[7 % Z]", "division by zero"},
        {"(`A, B: F()` is not X)", "ANY CREATE F()[ GIVE 1, 2 ]\nINTEGER A\nINTEGER B\nA, B: F()",
         ""},
    };
    const std::string text = page();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_NE(text.find(c.quoted), std::string::npos) << "the page no longer says so";
        const std::string run = run_source(c.source);
        if (*c.error == '\0') {
            EXPECT_TRUE(run.starts_with("parse error: ")) << run;
            continue;
        }
        EXPECT_TRUE(run.starts_with("error:") && run.ends_with(c.error)) << run;
    }
}

// The statement table's own examples: its DISPLAY shows what the page's
// spacing promises, and TAKE stands where the page says it may.
TEST(LanguageDocs, TheStatementTableHoldsForDisplayAndTake) {
    const std::string text = page();
    const std::string row = "| show a line on the console | `";
    const std::size_t at = text.find(row);
    ASSERT_NE(at, std::string::npos) << "the page no longer shows DISPLAY in its table";
    const std::size_t start = at + row.size();
    const std::string display = text.substr(start, text.find('`', start) - start);
    EXPECT_EQ(run_source("INTEGER Score: 5\n" + display), "Score: 5") << display;

    EXPECT_NE(text.find("`TAKE \"helpers.x\"` (anywhere at the top level, outside every function, "
                        "class and block)"),
              std::string::npos)
        << "the page no longer says so";
    struct Case {
        const char* source;
        const char* run;  // the end of what the run gives
    };
    const Case cases[] = {
        {.source = "INTEGER A: 1\nTAKE Math\nDISPLAY[Math.Abs(-2)]", .run = "2"},
        {.source = "CREATE F()[ ]\nTAKE Math\nDISPLAY[Math.Abs(-2)]", .run = "2"},
        {.source = "CREATE F()[ TAKE Math ]", .run = "TAKE is only allowed at the top of a file"},
        {.source = "CREATE C[ TAKE Math ]",
         .run = "methods (`VOID CREATE Update()[ ]`), found `TAKE`"},
        {.source = "IF (TRUE)[ TAKE Math ]", .run = "TAKE is only allowed at the top of a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_TRUE(run_source(c.source).ends_with(c.run)) << run_source(c.source);
    }
}

}  // namespace
}  // namespace zuv_x
