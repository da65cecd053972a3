/*
 * Exercises the store behind the scripts' save calls, from the answers a script gets to the bytes
 * on disk. A call goes in as a member name with arguments and comes back as a value or an error
 * text. The store belongs to the world: its first call reads the file, later ones work in memory,
 * and each change writes the whole store to a temporary sibling that is renamed onto the file. A
 * second world therefore acts as the next run of the game. The last tests check how the file's
 * path and name are derived from the environment and the project.
 */
#include "zuv_script/save.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "save_test_support.hpp"
#include "zuv_core/text.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_script::save {
namespace {

using testing::EnvOverride;
using testing::read_text;
using testing::ScratchDir;
using testing::write_text;
using zuv_x::Kind;
using zuv_x::XValue;

using CallResult = std::expected<XValue, std::string>;

// Puts texts in quotes, so that the text "3" and the integer 3 don't look alike in an expectation,
// and marks a refusal with a leading `error: `.
std::string shown(const CallResult& r) {
    if (!r) return "error: " + r.error();
    return r->kind() == Kind::String ? "\"" + std::string(r->as_text()) + "\"" : r->to_text();
}

// A world whose save file is `file` (through ZUV_SAVE_FILE).
class SaveStore : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return dir.path() / "slot.sav"; }
    CallResult call(std::string_view member, std::vector<XValue> args = {}) {
        return call_save(world, member, args);
    }

    ScratchDir dir;
    // Built after `dir`, whose path it uses, so the two declarations must stay in this order.
    EnvOverride save_file{"ZUV_SAVE_FILE", (dir.path() / "slot.sav").string()};
    zuv_ecs::World world;
};

// The steps run in order on one store, and later ones rely on what earlier ones left there. A
// stored NULL counts as present: Get returns it instead of the default 5, and Has says TRUE. Keys
// come in byte order, so `B` precedes `a`. A value with NaN inside a list is refused before
// anything is stored, as the following Has shows.
TEST_F(SaveStore, MembersAnswerAndRefuseAsScriptsSeeThem) {
    struct Step {
        const char* member;
        std::vector<XValue> args;
        std::string result;
    };
    const std::vector<Step> steps = {
        {"Keys", {}, "[]"},
        {"Get", {XValue::string("missing")}, "NULL"},
        {"Get", {XValue::string("missing"), XValue::integer(5)}, "5"},
        {"Set", {XValue::string("nothing"), XValue()}, "NULL"},
        {"Get", {XValue::string("nothing"), XValue::integer(5)}, "NULL"},
        {"Has", {XValue::string("nothing")}, "TRUE"},
        {"Set", {XValue::string("ab"), XValue::integer(1)}, "NULL"},
        {"Set", {XValue::string("a"), XValue::number(3.0)}, "NULL"},
        {"Set", {XValue::string("B"), XValue::string("x")}, "NULL"},
        {"Keys", {}, "[\"B\", \"a\", \"ab\", \"nothing\"]"},
        {"Get", {XValue::string("a")}, "3.0"},
        {"Delete", {XValue::string("nothing")}, "NULL"},
        {"Has", {XValue::string("nothing")}, "FALSE"},
        // Usage errors and refusals.
        {"Set", {XValue::string("k")}, "error: Set(\"key\", value)"},
        {"Set", {XValue::integer(3), XValue::integer(1)}, "error: Set(\"key\", ...)"},
        {"Set", {}, "error: Set(\"key\", ...)"},
        {"Get", {}, "error: Get(\"key\", ...)"},
        {"Has", {XValue::integer(1)}, "error: Has(\"key\", ...)"},
        {"Delete", {XValue()}, "error: Delete(\"key\", ...)"},
        {"set", {XValue::string("a"), XValue::integer(1)}, "error: unknown member `set`"},
        {"Set",
         {XValue::string("bad"),
          XValue::from_list({XValue::integer(1), XValue::number(std::nan(""))})},
         "error: can't save NaN or infinity"},
        {"Has", {XValue::string("bad")}, "FALSE"},
        {"Clear", {}, "NULL"},
        {"Keys", {}, "[]"},
    };
    for (const Step& s : steps) EXPECT_EQ(shown(call(s.member, s.args)), s.result) << s.member;
}

// The keys are set in another order than they are written, so the sorting shows. 1.0 keeps its
// decimal so that it stays apart from an integer, and a vector is wrapped in a `$vector` object. A
// NaN in a vector becomes null, whereas in a list it makes Set fail.
TEST_F(SaveStore, WritesTheWholeStoreAsPrettyJsonInByteOrder) {
    ASSERT_TRUE(call("Set", {XValue::string("score"), XValue::integer(3)}));
    ASSERT_TRUE(call("Set", {XValue::string("Name"), XValue::string("tab\there")}));
    ASSERT_TRUE(call("Set", {XValue::string("spot"), XValue::vector(1, 0.5, std::nan(""))}));
    ASSERT_TRUE(call("Set", {XValue::string("items"),
                             XValue::from_list({XValue::number(1.0), XValue::from_list({}),
                                                XValue::from_object({})})}));
    EXPECT_EQ(read_text(file()),
              "{\n"
              "  \"Name\": \"tab\\there\",\n"
              "  \"items\": [\n"
              "    1.0,\n"
              "    [],\n"
              "    {}\n"
              "  ],\n"
              "  \"score\": 3,\n"
              "  \"spot\": {\n"
              "    \"$vector\": [\n"
              "      1.0,\n"
              "      0.5,\n"
              "      null\n"
              "    ]\n"
              "  }\n"
              "}");
    // The temporary sibling was renamed onto the save file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "slot.json.tmp"));

    // Clear leaves an empty object in the file; it doesn't delete the file.
    ASSERT_TRUE(call("Clear"));
    EXPECT_EQ(read_text(file()), "{}");
}

// The first call looks for the file, but finding none must not create one.
TEST_F(SaveStore, ReadingCallsNeverTouchTheFile) {
    ASSERT_TRUE(call("Keys"));
    ASSERT_TRUE(call("Get", {XValue::string("a")}));
    ASSERT_TRUE(call("Has", {XValue::string("a")}));
    EXPECT_FALSE(std::filesystem::exists(file()));
    // Deleting a key that is not stored still writes the store.
    ASSERT_TRUE(call("Delete", {XValue::string("a")}));
    EXPECT_EQ(read_text(file()), "{}");
}

TEST_F(SaveStore, LoadsOnceAtTheFirstCallEvenOfAnUnknownMember) {
    // The key `a` appears twice on purpose of the later checks: it must be listed once, with the
    // value 2. The inner object has `z` before `y`, and comes back sorted.
    write_text(file(), "{\"a\": 1, \"list\": [true, {\"z\": 1, \"y\": 2}], \"a\": 2}");
    // The call is refused, yet it has already loaded the store. That is why the file written next
    // goes unnoticed.
    EXPECT_EQ(shown(call("set")), "error: unknown member `set`");
    write_text(file(), "{\"other\": 1}");  // not seen: the file is read once
    EXPECT_EQ(shown(call("Keys")), "[\"a\", \"list\"]");
    EXPECT_EQ(shown(call("Get", {XValue::string("a")})), "2");  // the later member wins
    EXPECT_EQ(shown(call("Get", {XValue::string("list")})), "[TRUE, {\"y\": 2, \"z\": 1}]");
}

// Whatever is wrong with the content, the calls report no error: Keys answers with an empty list,
// and the next Set writes a file that holds just the new key.
TEST_F(SaveStore, AnUnreadableFileStartsEmptyAndTheFirstWriteReplacesIt) {
    struct Case {
        const char* what;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{\"a\": "},
        {"top-level array", "[1, 2]"},
        {"text after the object", "{\"a\": 1} x"},
        {"empty", ""},
        {"invalid UTF-8", "{\"a\": \"\xff\"}"},
        {"nested 128 deep", std::string(127, '[') + std::string(127, ']')},
    };
    for (const Case& c : cases) {
        // The store is read once per world, so each case needs a new one to see its own content.
        zuv_ecs::World fresh;
        std::string content = c.content;
        // The 127 lists plus this outer object make 128 levels, the first depth that is refused.
        if (std::string_view(c.what) == "nested 128 deep") content = "{\"a\": " + content + "}";
        write_text(file(), content);
        std::vector<XValue> keys_args;
        EXPECT_EQ(shown(call_save(fresh, "Keys", keys_args)), "[]") << c.what;
        std::vector<XValue> set_args = {XValue::string("k"), XValue::integer(1)};
        ASSERT_TRUE(call_save(fresh, "Set", set_args)) << c.what;
        EXPECT_EQ(read_text(file()), "{\n  \"k\": 1\n}") << c.what;
    }
}

TEST_F(SaveStore, ValuesNestedAsDeeplyAsTheFileAllowsLoadBack) {
    XValue v = XValue::integer(1);
    // 126 lists around the number plus the store's own object make 127 levels, one less than the
    // depth refused above. The value is written by one world and read back by another, so both
    // directions have to accept it.
    for (int i = 0; i < 126; ++i) v = XValue::from_list({std::move(v)});
    ASSERT_TRUE(call("Set", {XValue::string("deep"), v}));
    zuv_ecs::World next_run;
    std::vector<XValue> args = {XValue::string("deep")};
    EXPECT_EQ(shown(call_save(next_run, "Has", args)), "TRUE");
}

// The sibling is written in full before the rename is tried, so a failed rename leaves the new
// content next to the untouched target. The call reports the failure, but the value has already
// been stored in memory.
TEST_F(SaveStore, AFailedRenameLeavesTheOldFileAndTheNewContentInTheSibling) {
    // A folder in the save file's place cannot be replaced by a rename.
    std::filesystem::create_directories(file() / "inside");
    auto r = call("Set", {XValue::string("a"), XValue::integer(1)});
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("can't save: ")) << r.error();
    EXPECT_EQ(read_text(dir.path() / "slot.json.tmp"), "{\n  \"a\": 1\n}");
    // The value stays in memory for the rest of the run.
    EXPECT_EQ(shown(call("Get", {XValue::string("a")})), "1");
}

TEST_F(SaveStore, CreatesMissingFolders) {
    // Takes over from the fixture's setting for this test. It has to come before the first call,
    // which is when the store is loaded.
    EnvOverride nested("ZUV_SAVE_FILE", (dir.path() / "a" / "b" / "game.json").string());
    ASSERT_TRUE(call("Set", {XValue::string("x"), XValue::boolean(true)}));
    EXPECT_EQ(read_text(dir.path() / "a" / "b" / "game.json"), "{\n  \"x\": true\n}");
}

TEST(SaveWithoutPath, WorksInMemoryButEveryChangeFails) {
    EnvOverride no_file("ZUV_SAVE_FILE", std::nullopt);
    EnvOverride no_xdg("XDG_DATA_HOME", std::nullopt);
    EnvOverride no_home("HOME", std::nullopt);
    zuv_ecs::World world;
    // The project is known, so a file name could be formed; what is missing is a folder to put it
    // in, since none of the three variables is set.
    world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources("/games/demo")});
    std::vector<XValue> set = {XValue::string("a"), XValue::integer(1)};
    EXPECT_EQ(shown(call_save(world, "Set", set)), "error: saving isn't available here");
    std::vector<XValue> get = {XValue::string("a")};
    // The Set above reported an error but still changed the store in memory. Clear behaves in the
    // same way: it fails, and the keys are gone.
    EXPECT_EQ(shown(call_save(world, "Get", get)), "1");
    EXPECT_EQ(shown(call_save(world, "Clear", {})), "error: saving isn't available here");
    EXPECT_EQ(shown(call_save(world, "Keys", {})), "[]");
}

TEST(SaveFilePath, FollowsTheEnvironmentTheTitleAndTheProjectFolder) {
    // A real project whose folder is "game", as every exported game's is:
    // its title, not the folder, names the save.
    const std::filesystem::path titled = std::filesystem::temp_directory_path() /
                                         ("zuv_save_title_" + std::to_string(::getpid())) / "game";
    // The process number in the parent folder keeps test runs at the same time apart. Both
    // projects lie under that parent, so one removal at the end clears them.
    std::filesystem::create_directories(titled);
    { std::ofstream(titled / "zuv.project") << "[project]\ntitle = \"Space Race: Deluxe\"\n"; }
    const std::filesystem::path untitled = titled.parent_path() / "blank";
    std::filesystem::create_directories(untitled);
    { std::ofstream(untitled / "zuv.project") << "[project]\ntitle = \"  \"\n"; }

    // For the three variables nullopt means unset, for the project it means a world without
    // resources, and as the expected result it means that there is no path.
    struct Case {
        const char* what;
        std::optional<std::string> save_file;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::optional<std::string> project;
        std::optional<std::string> expected;
    };
    // An explicit file is taken as it stands, even if relative and without a project. Otherwise
    // the folder comes from XDG_DATA_HOME if that is absolute, else from HOME. The name comes from
    // the title, or from the project folder if the title is blank or there is no project file. In
    // `Space Race: Deluxe` the colon and the blank after it each become an underscore, hence the
    // double one.
    const std::vector<Case> cases = {
        {"explicit file wins", "rel/slot.sav", "/data", "/home/u", "/games/demo", "rel/slot.sav"},
        {"explicit file without a project", "/tmp/x.json", std::nullopt, std::nullopt, std::nullopt,
         "/tmp/x.json"},
        {"named after the title", std::nullopt, "/data", "/home/u", titled.string(),
         "/data/Zuv/saves/Space_Race__Deluxe.json"},
        {"empty title falls back to the folder", std::nullopt, "/data", "/home/u",
         untitled.string(), "/data/Zuv/saves/blank.json"},
        {"no project file: the folder", std::nullopt, "/data", "/home/u", "/games/My Game (2)",
         "/data/Zuv/saves/My_Game__2_.json"},
        {"trailing slash", std::nullopt, "/data", "/home/u", "/games/demo/",
         "/data/Zuv/saves/demo.json"},
        {"home when XDG_DATA_HOME is unset", std::nullopt, std::nullopt, "/home/u", "/games/demo",
         "/home/u/.local/share/Zuv/saves/demo.json"},
        {"relative XDG_DATA_HOME is ignored", std::nullopt, "rel", "/home/u", "/games/demo",
         "/home/u/.local/share/Zuv/saves/demo.json"},
        {"no data folder", std::nullopt, std::nullopt, std::nullopt, "/games/demo", std::nullopt},
        {"no project", std::nullopt, "/data", "/home/u", std::nullopt, std::nullopt},
        {"project at the root", std::nullopt, "/data", "/home/u", "/", std::nullopt},
    };
    for (const Case& c : cases) {
        // The three overrides live for one turn of the loop, so a case can't see the variables of
        // the one before.
        EnvOverride save_file("ZUV_SAVE_FILE", c.save_file);
        EnvOverride xdg("XDG_DATA_HOME", c.xdg);
        EnvOverride home("HOME", c.home);
        zuv_ecs::World world;
        if (c.project)
            world.insert_resource(
                zuv_resource::Resources{zuv_resource::ProjectResources(*c.project)});
        std::optional<std::filesystem::path> path = save_file_path(world);
        std::optional<std::string> got;
        if (path) got = path->string();
        EXPECT_EQ(got, c.expected) << c.what;
    }
    std::filesystem::remove_all(titled.parent_path());
}

TEST(SaveFileNames, StemAndTemporarySibling) {
    struct Stem {
        std::string in, out;
    };
    // Letters and digits of any script are kept, as are the hyphen and the underscore. Blanks,
    // dots, brackets and a byte that isn't valid UTF-8 become one underscore each, so `x` followed
    // by 0xFF gives `x_`.
    for (const Stem& s : std::vector<Stem>{
             {"My Game (2)", "My_Game__2_"},
             {"snake_case.v2", "snake_case_v2"},
             {"Ünïcødé-名前", "Ünïcødé-名前"},
             {"x\xff", "x_"},
             {"٣½", "٣½"},  // Arabic-Indic digit three, vulgar fraction one half
         })
        EXPECT_EQ(zuv_core::safe_file_stem(s.in), s.out) << s.in;

    struct Temp {
        std::string in, out;
    };
    // The last extension is replaced, not extended: `slot.sav` loses `.sav`, and `a.b.c` loses
    // just `.c`. A name that merely starts with a dot has no extension, so `.hidden` stays whole.
    // The folder part is kept, which puts the temporary file beside its target.
    for (const Temp& t : std::vector<Temp>{
             {"game.json", "game.json.tmp"},
             {"slot.sav", "slot.json.tmp"},
             {"data", "data.json.tmp"},
             {".hidden", ".hidden.json.tmp"},
             {"dir.d/a.b.c", "dir.d/a.b.json.tmp"},
         })
        EXPECT_EQ(temporary_path(t.in).string(), t.out) << t.in;
}

}  // namespace
}  // namespace zuv_script::save
