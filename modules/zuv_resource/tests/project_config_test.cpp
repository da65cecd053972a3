/*
 * Pins the text form of the project settings, the rules for reading it back, and the folder-level
 * operations built on both. Write tests turn a record into TOML and compare the text and the
 * record parsed from it. Read tests hand text straight to parse, or put it in a temporary folder
 * so that read can add the file path to its errors. Unknown names do not fail a parse, so a
 * separate lookup is tested for warning about them. The last test follows one project folder
 * through creation, loading, editing and saving.
 */
#include "zuv_resource/project_config.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "zuv_resource/project.hpp"

namespace zuv_resource {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The expected bytes of a default file, so a changed default, key order or array layout has to be
// changed here too. A filled array takes one line per element while an empty one stays `[]`, and
// the engine header is written even though no version follows it.
constexpr std::string_view kDefaultText =
    "[project]\n"
    "title = \"Untitled\"\n"
    "version = \"0.0.1\"\n"
    "main_scene = \"main.zscene\"\n"
    "\n"
    "[display]\n"
    "width = 1280\n"
    "height = 720\n"
    "vsync = true\n"
    "fullscreen = false\n"
    "\n"
    "[physics]\n"
    "enabled = true\n"
    "gravity = [\n"
    "    0.0,\n"
    "    -9.81,\n"
    "    0.0,\n"
    "]\n"
    "rate = 60\n"
    "\n"
    "[mabo]\n"
    "enabled = true\n"
    "friendly = true\n"
    "\n"
    "[mcp]\n"
    "enabled = true\n"
    "auto_start = true\n"
    "\n"
    "[requirements]\n"
    "modules = []\n"
    "circuits = []\n"
    "hooks = []\n"
    "\n"
    "[requirements.engine]\n";

TEST(ProjectConfigWrite, DefaultsByteForByteAndBack) {
    TempDir dir;
    auto file = dir / "zuv.project";
    ASSERT_TRUE(ProjectConfig::defaults().write(file));
    EXPECT_EQ(testing::read_all(file), kDefaultText);
    auto back = ProjectConfig::read(file);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, ProjectConfig::defaults());
}

TEST(ProjectConfigWrite, RequirementsAndOddValuesRoundTrip) {
    ProjectConfig config;
    // Holds a quote, a backslash, a newline, a tab and a control character, which have to be
    // escaped to fit a one-line TOML string and come back unchanged.
    config.project.title = "Say \"hi\"\\\n\tnow\x01";
    // A float comparison holds -0.0 and 0.0 equal, so the text search below is what shows that the
    // sign is kept. It also wants 0.1f written as `0.1`, not with the extra digits it gains when
    // widened to double.
    config.physics.gravity = {-10.0f, -0.0f, 0.1f};
    config.requirements.engine.version = ">=0.1";
    config.requirements.modules.push_back({"net", "^1.2", true, RequirementPhase::Multiplayer});
    config.requirements.circuits.push_back(
        {"logic", std::nullopt, false, RequirementPhase::Editor});
    config.requirements.hooks.push_back({"", std::nullopt, true, RequirementPhase::Optional});
    std::string text = config.to_text();
    EXPECT_NE(text.find("gravity = [\n    -10.0,\n    -0.0,\n    0.1,\n]\n"), std::string::npos)
        << text;
    // Filled lists are written as `[[requirements.x]]` tables, which leaves no key directly under
    // `[requirements]`, so that header is dropped. In the default text the empty lists keep it.
    EXPECT_EQ(text.find("[requirements]\n"), std::string::npos);
    EXPECT_NE(
        text.find(
            "[requirements.engine]\nversion = \">=0.1\"\n\n[[requirements.modules]]\nid = \"net\"\n"
            "version = \"^1.2\"\nrequired = true\nphase = "
            "\"multiplayer\"\n\n[[requirements.circuits]]\n"
            "id = \"logic\"\nrequired = false\nphase = \"editor\"\n\n[[requirements.hooks]]\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.back(), '\n');
    auto back = ProjectConfig::parse(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, config);

    // The sign of a NaN is not written: the search includes the indent, so `-nan` would not match.
    config.physics.gravity[1] = -std::nanf("");
    auto nan_text = config.to_text();
    EXPECT_NE(nan_text.find("    nan,\n"), std::string::npos);
    // NaN is unequal to itself, so this value can't be checked by comparing whole records as
    // above.
    EXPECT_TRUE(std::isnan(ProjectConfig::parse(nan_text)->physics.gravity[1]));
}

TEST(ProjectConfigRead, DefaultsFillWhatIsMissing) {
    EXPECT_EQ(*ProjectConfig::parse(""), ProjectConfig::defaults());

    // One key given in a section leaves the other keys of that section at their defaults.
    auto display = ProjectConfig::parse("[display]\nwidth = 800\n");
    ASSERT_TRUE(display);
    ProjectConfig expected;
    expected.display.width = 800;
    EXPECT_EQ(*display, expected);

    // Unknown keys and sections are skipped at each level, inside a requirement too. Names are
    // case-sensitive, so `Title` neither replaces `title` nor counts as its duplicate. The rate is
    // 2^32 - 1, the largest value the field holds.
    auto partial = ProjectConfig::parse(
        "# comment\nextra = 1\n[project]\ntitle = \"Game\"\nTitle = \"Other\"\n[unknown]\nx = [1]\n"
        "[physics]\nrate = 4294967295\nenabled = false\n"
        "[[requirements.circuits]]\n[[requirements.circuits]]\nid = \"c\"\nphase = \"run\"\nmore = "
        "{a = 1}\n"
        "[requirements.engine]\n");
    ASSERT_TRUE(partial) << partial.error().text();
    EXPECT_EQ(partial->project, (ProjectSection{"Game", "0.0.1", "main.zscene"}));
    EXPECT_EQ(partial->physics.rate, 4294967295u);
    EXPECT_FALSE(partial->physics.enabled);
    ASSERT_EQ(partial->requirements.circuits.size(), 2u);
    // A bare `[[requirements.circuits]]` header still adds an element, made of defaults.
    EXPECT_EQ(partial->requirements.circuits[0], ProjectRequirement{});
    EXPECT_EQ(partial->requirements.circuits[1].phase, RequirementPhase::Run);
    EXPECT_EQ(partial->requirements.engine.version, std::nullopt);
    // What the record does not hold is gone after a write.
    EXPECT_EQ(partial->to_text().find("extra"), std::string::npos);
}

TEST(ProjectConfigRead, TypeAndRangeErrorsFailTheWholeRead) {
    TempDir dir;
    // Each text breaks one rule. The rates lie just above and just below the u32 range, gravity
    // takes exactly three numbers, `1` is no boolean and `1.5` no integer, and a phase must match
    // a known name in exact case. The last three give a section as a number, repeat a key and
    // leave a header unclosed.
    const char* bad[] = {
        "[physics]\nrate = 4294967296\n",
        "[physics]\nrate = -1\n",
        "[physics]\ngravity = [0.0, 1.0]\n",
        "[physics]\ngravity = [0.0, 1.0, 2.0, 3.0]\n",
        "[physics]\ngravity = [0.0, \"down\", 2.0]\n",
        "[display]\nvsync = 1\n",
        "[display]\nwidth = 1.5\n",
        "[project]\ntitle = 5\n",
        "[[requirements.modules]]\nphase = \"Open\"\n",
        "[[requirements.modules]]\nphase = \"later\"\n",
        "[requirements]\nhooks = [1, 2]\n",
        "[requirements]\nhooks = \"none\"\n",
        "display = 3\n",
        "[project]\ntitle = \"a\"\ntitle = \"b\"\n",
        "[project\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        auto file = dir.write("zuv.project", text);
        auto config = ProjectConfig::read(file);
        ASSERT_FALSE(config);
        // The failure carries exactly one context, the step and the full path; the parser's own
        // words stay in the message.
        EXPECT_EQ(config.error().contexts(), std::vector<std::string>{"parsing " + file.string()});
        EXPECT_FALSE(config.error().message().empty());
    }
    auto file = dir.write("zuv.project", "[physics]\nrate = 4294967296\n");
    EXPECT_NE(ProjectConfig::read(file).error().text().find("expected u32"), std::string::npos);

    // The byte 0xff can't occur in UTF-8, so this fails while the file is read and the context
    // says `reading`, not `parsing`.
    auto not_utf8 = dir.write("bad.project", std::string("title = \"\xff\"\n"));
    EXPECT_EQ(ProjectConfig::read(not_utf8).error().contexts(),
              std::vector<std::string>{"reading " + not_utf8.string()});
    EXPECT_EQ(ProjectConfig::read(dir / "missing").error().text(),
              "reading " + (dir / "missing").string() + ": No such file or directory");
}

// Values are named as TOML records name them: integers in decimal whatever
// their radix, texts with their escapes.
TEST(ProjectConfigRead, ErrorsNameTheValueAsRecordsDo) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The size of an integer decides its error. 0x100000000 is 4294967296, one past u32, and is an
    // invalid value. Twenty nines pass 64 bits but fit i128, so they are an invalid type. The
    // 40-digit number passes i128 as well and fails as an overflow whichever field it is meant
    // for, as the gravity case shows.
    const Case cases[] = {
        {"[physics]\nrate = 0x100000000\n", "invalid value: integer `4294967296`, expected u32"},
        {"[physics]\nrate = 1234567890123456789012345678901234567890\n",
         "integer number overflowed"},
        {"[physics]\nrate = 99999999999999999999\n",
         "invalid type: integer `99999999999999999999` as i128, expected u32"},
        {"[physics]\nrate = \"a\\\"b\\tc\"\n", "invalid type: string \"a\\\"b\\tc\", expected u32"},
        {"[physics]\ngravity = 1234567890123456789012345678901234567890\n",
         "integer number overflowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto config = ProjectConfig::parse(c.text);
        ASSERT_FALSE(config);
        EXPECT_NE(config.error().message().find(c.message), std::string::npos)
            << config.error().message();
    }
}

// A misspelt section or key reads as if it were absent: the defaults
// apply, so the file says why its setting did nothing.
TEST(ProjectConfigRead, UnknownSectionsAndKeysNameWhatWasMeant) {
    struct Case {
        const char* text;
        std::vector<std::string> warnings;
    };
    // Warnings come in file order, and a suggestion is added just when a known name is close:
    // `colour` and `[shaders]` get none. Text that is not TOML gives an empty list, so a syntax
    // error has to be learned from parse.
    const Case cases[] = {
        {"[project]\ntitle = \"G\"\nmain_scene = \"a.zscene\"\n[physics]\nrate = 60\n", {}},
        {"[project]\nmain_scen = \"a.zscene\"\n",
         {"unknown key `main_scen` in [project] (did you mean `main_scene`?)"}},
        {"[physic]\nrate = 60\n", {"unknown section `[physic]` (did you mean `[physics]`?)"}},
        {"[display]\ncolour = 1\n[shaders]\n",
         {"unknown key `colour` in [display]", "unknown section `[shaders]`"}},
        {"[requirements]\nengin = \">=0.1\"\n",
         {"unknown key `engin` in [requirements] (did you mean `engine`?)"}},
        {"not toml = = 1", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectConfig::unknown_keys(c.text), c.warnings) << c.text;
}

TEST(Projects, LoadCreateAndSave) {
    TempDir dir;
    auto folder = dir / "game";
    auto created = Project::create(folder, "Space Game");
    ASSERT_TRUE(created) << created.error().text();
    EXPECT_EQ(created->config.project.title, "Space Game");
    EXPECT_EQ(created->config.project.main_scene, "main.zscene");
    EXPECT_FALSE(created->resources.is_packed());

    // A project can be named by its folder or by its file, and both give equal resources.
    auto by_folder = Project::load(folder);
    auto by_file = Project::load(folder / "zuv.project");
    ASSERT_TRUE(by_folder && by_file);
    EXPECT_EQ(by_folder->resources, by_file->resources);
    EXPECT_EQ(by_folder->config, created->config);

    Project edited = *by_folder;
    edited.config.display.width = 640;
    ASSERT_TRUE(edited.save_config());
    EXPECT_EQ(Project::load(folder)->config.display.width, 640u);

    // Creating again over an existing project replaces its file.
    ASSERT_TRUE(Project::create(folder, "Again"));
    auto again = Project::load(folder);
    EXPECT_EQ(again->config.project.title, "Again");
    // The width saved above was 640, so 1280 shows that creation starts from defaults and does not
    // merge the old file.
    EXPECT_EQ(again->config.display.width, 1280u);

    EXPECT_EQ(Project::load("").error().text(), "project path has no folder");
    // For an existing folder the file name is appended, while the path below that does not exist
    // is taken as the project file itself.
    auto empty = dir.mkdir("empty");
    EXPECT_EQ(Project::load(empty).error().contexts(),
              std::vector<std::string>{"reading " + (empty / "zuv.project").string()});
    EXPECT_EQ(Project::load(dir / "nowhere/x.project").error().contexts(),
              std::vector<std::string>{"reading " + (dir / "nowhere/x.project").string()});

    // A plain file stands where a parent folder is needed, so the folder can't be made and
    // creation fails.
    dir.write("blocker", "file");
    EXPECT_FALSE(Project::create(dir / "blocker/sub", "x"));
}

}  // namespace
}  // namespace zuv_resource
