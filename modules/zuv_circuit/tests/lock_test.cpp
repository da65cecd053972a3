/*
 * Checks how a project's circuits.lock is parsed, written and changed, and how its entries are
 * matched with the manifests on disk. The first two tests hand TOML text to the parser and touch
 * no files. The rest share a fixture that builds a throwaway project, fill it with manifests,
 * links and lock files, and then call the library on the project folder. From there each lock
 * entry leads to a circuit.toml under circuits, and the entries that are enabled and have no
 * problem end up in the load order. Many messages are compared in full, so rewording one in the
 * library fails a test here.
 */
#include "zuv_circuit/lock.hpp"

#include <fstream>

#include <gtest/gtest.h>

namespace zuv_circuit {
namespace {

// An entry may be a table or a plain array read by position: id, version, sha256, source, enabled.
// Keys the lock doesn't know, here `note` and `x`, are passed over.
TEST(Lock, Reads) {
    auto lock = Lock::parse_toml(R"(# Circuits this project uses.
version = 1
note = "ignored"
circuit = [
  ["acme.weather", "1.2.0", "abc", "registry"],
  { id = "acme.water", version = "2.0.0", sha256 = "def", source = "file", enabled = false, x = 1 },
  ["acme.weather", "9.9.9", "0", "s", true, "surplus"],
]
)");
    ASSERT_TRUE(lock) << lock.error().text();
    EXPECT_EQ(lock->version, 1u);
    // Two entries share the id acme.weather and both are kept, so parsing doesn't merge
    // duplicates. The third also shows that a sixth array element is tolerated.
    ASSERT_EQ(lock->circuit.size(), 3u);
    // This array stops after four elements; a missing `enabled` reads as true.
    EXPECT_TRUE(lock->circuit[0].enabled);
    EXPECT_FALSE(lock->circuit[1].enabled);
    ASSERT_TRUE(lock->find_entry("acme.weather"));
    // With a duplicate id the first entry wins: 1.2.0, not the 9.9.9 that stands further down.
    EXPECT_EQ(lock->find_entry("acme.weather")->version, "1.2.0");
    // Ids are compared with case, so a capital letter makes it another id.
    EXPECT_FALSE(lock->find_entry("Acme.weather"));

    auto bare = Lock::parse_toml("version = 1\n");
    ASSERT_TRUE(bare);
    // `circuit` may be left out and gives an empty list; `version` may not, as the first case of
    // the next test shows.
    EXPECT_TRUE(bare->circuit.empty());
}

// Each text must fail with this message and this key path. The path holds key names without array
// positions, so a fault in an element of `circuit` is reported as just `circuit`.
TEST(Lock, Faults) {
    struct Case {
        std::string_view text;
        std::string_view message;
        std::vector<std::string> path;
    };
    // The edges worth knowing: 4294967296 is one more than a u32 can hold. An array entry needs at
    // least its first four elements, so two are too few. A bare TOML date is taken for a map, so
    // as an entry it lacks `id` instead of having the wrong type. A number too big for an integer
    // fails even under a key that is otherwise ignored.
    const Case cases[] = {
        {"", "missing field `version`", {}},
        {"circuit = 5\n", "invalid type: integer `5`, expected a sequence", {"circuit"}},
        {"version = -1\n", "invalid value: integer `-1`, expected u32", {"version"}},
        {"version = 4294967296\n",
         "invalid value: integer `4294967296`, expected u32",
         {"version"}},
        {"version = 1\n[circuit]\nid = \"a.b\"\n",
         "invalid type: map, expected a sequence",
         {"circuit"}},
        {"version = 1\ncircuit = [[\"a.b\", \"1\"]]\n",
         "invalid length 2, expected struct Locked with 5 elements",
         {"circuit"}},
        {"version = 1\ncircuit = [\"a.b\"]\n",
         "invalid type: string \"a.b\", expected struct Locked",
         {"circuit"}},
        {"version = 1\ncircuit = [1979-05-27]\n", "missing field `id`", {"circuit"}},
        {"version = 1\n[[circuit]]\nid = \"a.b\"\nversion = \"1\"\n",
         "missing field `sha256`",
         {"circuit"}},
        {"version = 1\n[[circuit]]\nid = \"a.b\"\nversion = \"1\"\nsha256 = \"0\"\n"
         "source = \"s\"\nenabled = \"yes\"\n",
         "invalid type: string \"yes\", expected a boolean",
         {"circuit", "enabled"}},
        {"version = 1\n[[circuit]]\nid = 1979-05-27\n",
         "invalid type: map, expected a string",
         {"circuit", "id"}},
        {"version = 1\nextra = { big = 1234567890123456789012345678901234567890 }\n",
         "integer number overflowed",
         {"extra", "big"}},
    };
    for (const Case& c : cases) {
        auto lock = Lock::parse_toml(c.text);
        // Stops here if a text parses, since the lines below read the error, which a successful
        // result doesn't have.
        ASSERT_FALSE(lock) << c.text;
        EXPECT_EQ(lock.error().message, c.message) << c.text;
        EXPECT_EQ(lock.error().key_path, c.path) << c.text;
    }
}

// Gives each test its own empty project on disk. The project sits several folders below the root,
// so a test can place files outside the project, or climb out of it with `..`, and still stay
// inside what TearDown removes.
class InstalledCircuits : public ::testing::Test {
  protected:
    void SetUp() override {
        // The running test's name is part of the folder, so tests of this fixture don't share
        // files even when they run at the same time.
        root_ = std::filesystem::path(::testing::TempDir()) /
                ("circuits_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was cut short may have left its folder behind; old manifests or locks would
        // change the results.
        std::filesystem::remove_all(root_);
        project_ = root_ / "home" / "user" / "game";
        std::filesystem::create_directories(project_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Writes a manifest that is complete apart from what the caller varies. `dependencies` is
    // pasted unquoted into an inline table, so it must be TOML itself, such as `"y.a" = "1"`. The
    // publisher is the id up to its first dot: acme.weather gives acme. The folder's name isn't
    // tied to the id, which lets tests put a manifest anywhere.
    static void write_manifest(const std::filesystem::path& folder, std::string_view id,
                               std::string_view version, std::string_view dependencies = "") {
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so it is closed and flushed at the end of this statement and
        // callers can read the file at once. In the format string `{{` and `}}` stand for single
        // braces.
        std::ofstream(folder / "circuit.toml")
            << fmt::format(R"(schema = 1
dependencies = {{ {} }}
[circuit]
id = "{}"
name = "N"
publisher = "{}"
description = "D"
version = "{}"
license = "MIT"
zuv = ">=0.1.0"
platforms = ["linux"]
)",
                           dependencies, id, id.substr(0, id.find('.')), version);
    }

    // Holds everything a test creates, including the files meant to lie outside the project.
    std::filesystem::path root_;
    std::filesystem::path project_;
};

// Covers four outcomes in one call: another version in the folder, no folder, a match, and a
// manifest that doesn't parse. Results come back one per entry and in the entries' order, which
// the indexes below rely on.
TEST_F(InstalledCircuits, PairsEachEntryWithItsManifest) {
    write_manifest(project_ / "circuits" / "acme.weather", "acme.weather", "1.2.0");
    write_manifest(project_ / "circuits" / "acme.water", "acme.water", "2.0.0");
    std::filesystem::create_directories(project_ / "circuits" / "acme.broken");
    std::ofstream(project_ / "circuits" / "acme.broken" / "circuit.toml") << "schema = 1\n";
    const std::vector<Locked> entries = {
        {"acme.weather", "1.1.0", "0", "s", true},
        {"acme.missing", "1.0.0", "0", "s", true},
        {"acme.water", "2.0.0", "0", "s", false},
        {"acme.broken", "1.0.0", "0", "s", true},
    };
    auto installed = InstalledCircuit::load_all(project_, entries);
    ASSERT_EQ(installed.size(), 4u);

    EXPECT_EQ(installed[0].entry, entries[0]);
    ASSERT_TRUE(installed[0].manifest);
    // A version mismatch sets a problem but keeps the manifest, so a manifest being there doesn't
    // mean the Circuit can be used. Comparing the optional directly also fails if it is empty.
    EXPECT_EQ(installed[0].problem, "folder has 1.2.0 but circuits.lock says 1.1.0");

    EXPECT_FALSE(installed[1].manifest);
    ASSERT_TRUE(installed[1].problem);
    EXPECT_EQ(*installed[1].problem,
              fmt::format("reading {}: No such file or directory",
                          (project_ / "circuits" / "acme.missing" / "circuit.toml").string()));

    // This entry is switched off, yet its manifest is still read; leaving disabled Circuits out is
    // left to the load order.
    ASSERT_TRUE(installed[2].manifest);
    EXPECT_FALSE(installed[2].problem);

    EXPECT_FALSE(installed[3].manifest);
    ASSERT_TRUE(installed[3].problem);
    // Only the two ends of the message are fixed; the text between them comes from the TOML error
    // and may vary.
    EXPECT_TRUE(installed[3].problem->starts_with(
        "circuit.toml is not valid: TOML parse error at line 1, column 1"))
        << *installed[3].problem;
    EXPECT_TRUE(installed[3].problem->ends_with("missing field `circuit`\n"));
}

// A package whose manifest is a link to a file elsewhere would speak for
// files it does not hold: it is refused, naming the link.
TEST_F(InstalledCircuits, AManifestLinkedFromOutsideIsRefused) {
    write_manifest(root_ / "elsewhere", "acme.linked", "1.0.0");
    std::filesystem::create_directories(project_ / "circuits" / "acme.linked");
    std::filesystem::create_symlink(root_ / "elsewhere" / "circuit.toml",
                                    project_ / "circuits" / "acme.linked" / "circuit.toml");
    auto installed =
        InstalledCircuit::load_all(project_, {{"acme.linked", "1.0.0", "0", "s", true}});
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_FALSE(installed[0].manifest);
    // The message mixes two kinds of path: the manifest is named as the project path spells it,
    // while the link's target and the folder are fully resolved. They can differ when the
    // temporary folder is itself reached through a link.
    const auto folder = std::filesystem::canonical(project_ / "circuits" / "acme.linked");
    EXPECT_EQ(installed[0].problem,
              fmt::format("reading {}: circuit.toml links to {}, outside {}",
                          (project_ / "circuits" / "acme.linked" / "circuit.toml").string(),
                          std::filesystem::canonical(root_ / "elsewhere" / "circuit.toml").string(),
                          folder.string()));
}

// A cloned project can carry `circuits` or a Circuit's folder as a link to
// a folder elsewhere, whose manifest would then speak for the project. The
// folder outside holds a circuit.toml that no one can read (a folder), so
// only the refusal itself, never a read of it, gives the expected problem.
TEST_F(InstalledCircuits, FoldersLinkedFromOutsideAreRefused) {
    const std::filesystem::path outside = root_ / "outside";
    struct Case {
        std::filesystem::path link;
        std::filesystem::path to;
    };
    // The first case links the whole circuits folder, the second a single Circuit's folder. Both
    // lead to the same manifest path, but the message must name the link that was refused.
    const Case cases[] = {
        {.link = project_ / "circuits", .to = outside},
        {.link = project_ / "circuits" / "acme.linked", .to = outside / "acme.linked"},
    };
    for (const Case& c : cases) {
        // remove_all deletes a link itself and not what it points to, so the second case can clear
        // the first one's link and then rebuild the outside folder separately.
        std::filesystem::remove_all(project_ / "circuits");
        std::filesystem::remove_all(outside);
        std::filesystem::create_directories(outside / "acme.linked" / "circuit.toml");
        // The link's parent must exist while the link itself must not: that is the project for the
        // first case and its circuits folder for the second.
        std::filesystem::create_directories(c.link.parent_path());
        std::filesystem::create_directory_symlink(c.to, c.link);
        auto installed =
            InstalledCircuit::load_all(project_, {{"acme.linked", "1.0.0", "0", "s", true}});
        ASSERT_EQ(installed.size(), 1u);
        EXPECT_FALSE(installed[0].manifest) << c.link;
        EXPECT_EQ(installed[0].problem,
                  c.link.string() + " is a link; Zuv changes Circuits only inside the project");
    }
    // A link that stays inside the project is followed.
    std::filesystem::remove_all(project_ / "circuits");
    // The real folder lies outside circuits but within the project, so the limit being tested is
    // the project and not the circuits folder.
    write_manifest(project_ / "vendored" / "acme.linked", "acme.linked", "1.0.0");
    std::filesystem::create_directories(project_ / "circuits");
    std::filesystem::create_directory_symlink(project_ / "vendored" / "acme.linked",
                                              project_ / "circuits" / "acme.linked");
    auto installed =
        InstalledCircuit::load_all(project_, {{"acme.linked", "1.0.0", "0", "s", true}});
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_TRUE(installed[0].manifest) << installed[0].problem.value_or("");
}

// A cloned project's lock must not lead the editor out of its circuits
// folder: an id that fails the id rule reads no file.
TEST_F(InstalledCircuits, AnIdOutsideTheRuleTouchesNoFile) {
    // The two `..` lead from circuits past the project to its parent folder, so this valid
    // manifest lies exactly where the id `../../x` would point. The id message below therefore
    // shows that the entry was refused for its id and not for a file that couldn't be found.
    write_manifest(project_ / "circuits" / ".." / ".." / "x", "acme.x", "1.0.0");
    auto installed = InstalledCircuit::load_all(project_, {{"../../x", "1.0.0", "0", "s", true}});
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_FALSE(installed[0].manifest);
    EXPECT_EQ(installed[0].problem,
              "id \"../../x\" must be an official zuv_* ID or look like publisher.name (lowercase "
              "letters, digits and -)");
    // A good beginning isn't enough: the id starts with acme.x, but the whole string has to fit
    // the rule.
    EXPECT_FALSE(circuit_folder(project_, "acme.x/../../.."));
    EXPECT_EQ(circuit_folder(project_, "acme.x"), project_ / "circuits" / "acme.x");
}

// Reads in binary so that layouts are compared byte for byte. A file that can't be opened gives an
// empty string and no error, so tests that care whether a file exists ask for that separately.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The lock is written through circuits.lock.tmp, so a temporary file a
// failed rename left behind is replaced by the next write instead of
// staying for good; a link standing there is replaced, never written through.
TEST_F(InstalledCircuits, TheLockIsWrittenThroughItsOwnTemporaryFile) {
    const std::filesystem::path lock = project_ / "circuits.lock";
    const std::filesystem::path temporary = project_ / "circuits.lock.tmp";
    const std::vector<Locked> entries = {{"acme.rain", "1.0.0", "0", "s", true}};

    std::ofstream(temporary) << "stale";
    ASSERT_TRUE(write_lock(entries, project_));
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(read_text(lock), *lock_text(entries));

    // A rename that fails leaves the new text in the temporary file and the
    // old lock (here a folder in its place) as it was.
    std::filesystem::remove(lock);
    // A file can't be renamed over a folder, which makes the last step of the write fail after the
    // temporary file is complete. The folder inside shows that nothing was cleared away to make
    // room.
    std::filesystem::create_directories(lock / "kept");
    EXPECT_FALSE(write_lock(entries, project_));
    EXPECT_EQ(read_text(temporary), *lock_text(entries));
    EXPECT_TRUE(std::filesystem::is_directory(lock / "kept"));
    // With the obstacle gone, the next write has to cope with the temporary file that the failed
    // one just left.
    std::filesystem::remove_all(lock);
    ASSERT_TRUE(write_lock(entries, project_));
    EXPECT_FALSE(std::filesystem::exists(temporary));

    std::ofstream(root_ / "outside.txt") << "keep";
    std::filesystem::create_symlink(root_ / "outside.txt", temporary);
    ASSERT_TRUE(write_lock({}, project_));
    EXPECT_EQ(read_text(root_ / "outside.txt"), "keep");
    // symlink_status looks at the link itself, so a link left behind would be noticed even if its
    // target were gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary)));
    EXPECT_EQ(read_text(lock), *lock_text({}));
}

// Entries are written in order of id, and a shorter id comes before a longer one that begins with
// it: a.x, a.xb, b.x. The fixed order keeps the file the same however the entries were gathered.
TEST_F(InstalledCircuits, TheLockIsWrittenSortedInItsOneLayout) {
    Lock lock;
    lock.version = 7;  // written as 1 whatever it holds
    lock.circuit = {{"b.x", "1.0.0", "bb", "https://r/b", true},
                    {"a.x", "2.0.0", "aa", "https://r/a\"q", false},
                    {"a.xb", "0.1.0", "cc", "file", true}};
    // Kept to show that sorting happens on the way to the file and leaves the caller's list in its
    // own order.
    const auto handed = lock.circuit;
    ASSERT_TRUE(write_lock(lock.circuit, project_));
    EXPECT_EQ(lock.circuit, handed);
    // The quote inside a.x's source must come out escaped, or the string would end early and the
    // file couldn't be read back. The blank line belongs in front of each entry, so the file
    // doesn't end with one.
    EXPECT_EQ(read_text(project_ / "circuits.lock"),
              "# Circuits this project uses. Zuv writes this file; commit it with the project.\n"
              "version = 1\n"
              "\n"
              "[[circuit]]\n"
              "id = \"a.x\"\n"
              "version = \"2.0.0\"\n"
              "sha256 = \"aa\"\n"
              "source = \"https://r/a\\\"q\"\n"
              "enabled = false\n"
              "\n"
              "[[circuit]]\n"
              "id = \"a.xb\"\n"
              "version = \"0.1.0\"\n"
              "sha256 = \"cc\"\n"
              "source = \"file\"\n"
              "enabled = true\n"
              "\n"
              "[[circuit]]\n"
              "id = \"b.x\"\n"
              "version = \"1.0.0\"\n"
              "sha256 = \"bb\"\n"
              "source = \"https://r/b\"\n"
              "enabled = true\n");
    auto read = read_lock(project_);
    ASSERT_TRUE(read) << read.error().text();
    // After sorting, a.x, handed over second, is read back first, and b.x, handed over first, is
    // read back last. Whole entries are compared, so the escaped quote has to survive the round
    // trip too.
    EXPECT_EQ(read->circuit[0], handed[1]);
    EXPECT_EQ(read->circuit[2], handed[0]);

    ASSERT_TRUE(write_lock({}, project_));
    EXPECT_EQ(read_text(project_ / "circuits.lock"),
              "# Circuits this project uses. Zuv writes this file; commit it with the project.\n"
              "version = 1\n");
    EXPECT_FALSE(std::filesystem::exists(project_ / "circuits.lock.tmp"));
}

// A project without a lock counts as one with no Circuits, while a lock that is there but can't be
// used is an error.
TEST_F(InstalledCircuits, ReadingRefusesOtherFormatsAndDamage) {
    const std::string path = (project_ / "circuits.lock").string();
    auto absent = read_lock(project_);
    ASSERT_TRUE(absent);
    EXPECT_TRUE(absent->circuit.empty());

    std::ofstream(project_ / "circuits.lock") << "version = 2\n";
    const std::string format = fmt::format("{} is format 2; this Zuv reads format 1", path);
    // The three calls after this one read the lock too and must hand on the same error unchanged.
    // For set_enabled that means the format is reported before the fact that a.x has no entry.
    EXPECT_EQ(read_lock(project_).error().text(), format);
    EXPECT_EQ(installed_circuits(project_).error().text(), format);
    EXPECT_EQ(load_order(project_).error().text(), format);
    EXPECT_EQ(set_enabled(project_, "a.x", true).error().text(), format);
    // Opening the stream empties the file first, so this replaces the format 2 text. A key without
    // a value is a syntax error, which gets the parser's own message behind the path.
    std::ofstream(project_ / "circuits.lock") << "version = \n";
    auto damaged = read_lock(project_);
    ASSERT_FALSE(damaged);
    EXPECT_TRUE(damaged.error().text().starts_with(path + " is damaged: TOML parse error"))
        << damaged.error().text();
}

// A lock written by hand: the message says what each part lacks, by the
// entry's id, instead of pointing at the first line.
TEST_F(InstalledCircuits, ALockMissingKeysSaysWhichEntryLacksWhat) {
    const std::string path = (project_ / "circuits.lock").string();
    struct Case {
        std::string_view text;
        std::string_view cause;
    };
    // Gaps in the file come first, then those of the entries, joined by a semicolon. An entry
    // whose `id` is missing or not a string is named by its place, counted from 1. `id = 5` is
    // present, so `id` isn't listed as lacking there, and `enabled` isn't listed because it has a
    // default.
    const Case cases[] = {
        {"[[circuit]]\nid = \"zuv.multiplayer\"\nenabled = true\n",
         "the file lacks `version = 1`; the [[circuit]] entry `zuv.multiplayer` lacks `version`, "
         "`sha256` and `source`"},
        {"", "the file lacks `version = 1`"},
        {"version = 1\n[[circuit]]\nid = \"a.b\"\nversion = \"1\"\nsha256 = \"\"\n",
         "the [[circuit]] entry `a.b` lacks `source`"},
        {"version = 1\n[[circuit]]\nid = \"a.b\"\nversion = \"1\"\nsha256 = \"\"\n"
         "source = \"s\"\n[[circuit]]\nversion = \"1\"\nsha256 = \"\"\nsource = \"s\"\n",
         "[[circuit]] entry 2 lacks `id`"},
        {"version = 1\n[[circuit]]\nid = 5\n",
         "[[circuit]] entry 1 lacks `version`, `sha256` and `source`"},
    };
    for (const Case& c : cases) {
        std::ofstream(project_ / "circuits.lock") << c.text;
        auto lock = read_lock(project_);
        ASSERT_FALSE(lock) << c.text;
        EXPECT_EQ(lock.error().text(), fmt::format("{} is damaged: {}", path, c.cause)) << c.text;
    }
}

// A Circuit built into the engine comes from no package: whatever stands
// in the project under its name is not read for it.
TEST_F(InstalledCircuits, ABuiltInEntryIsNeverReadFromTheProject) {
    std::filesystem::create_directories(project_ / "circuits" / "zuv_shadowed");
    std::ofstream(project_ / "circuits" / "zuv_shadowed" / "circuit.toml") << "not toml [";
    const std::vector<Locked> entries = {
        {"zuv_sky", "1.0.0", "", "built-in", true},
        {"zuv_shadowed", "1.0.0", "", "built-in", false},
    };
    for (const InstalledCircuit& item : InstalledCircuit::load_all(project_, entries)) {
        EXPECT_FALSE(item.manifest) << item.entry.id;
        EXPECT_FALSE(item.problem) << item.entry.id << ": " << item.problem.value_or("");
    }
}

TEST_F(InstalledCircuits, SwitchingOnAndOff) {
    auto missing = set_enabled(project_, "acme.x", false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "acme.x isn't installed");
    // A switch that fails must not leave a lock behind in a project that had none.
    EXPECT_FALSE(std::filesystem::exists(project_ / "circuits.lock"));

    // An entry without `enabled` reads as on and is written back with the line.
    std::ofstream(project_ / "circuits.lock")
        << "version = 1\n[[circuit]]\nid = \"acme.x\"\nversion = \"1.0.0\"\nsha256 = \"0\"\n"
           "source = \"s\"\n";
    // The entry already counts as on, but the lock is still rewritten; that is how the missing
    // line gets into the file. `enabled` is the last key of an entry, so checking the end of the
    // file is enough.
    ASSERT_TRUE(set_enabled(project_, "acme.x", true));
    EXPECT_TRUE(read_text(project_ / "circuits.lock").ends_with("enabled = true\n"));
    ASSERT_TRUE(set_enabled(project_, "acme.x", false));
    EXPECT_FALSE(read_lock(project_)->circuit[0].enabled);
}

TEST_F(InstalledCircuits, UpsertKeepsThePlace) {
    Lock lock{1, {{"b.x", "1", "0", "s", true}, {"a.x", "1", "0", "s", true}}};
    lock.upsert({"b.x", "2", "1", "t", false});
    lock.upsert({"c.x", "1", "0", "s", true});
    ASSERT_EQ(lock.circuit.size(), 3u);
    EXPECT_EQ(lock.circuit[0], (Locked{"b.x", "2", "1", "t", false}));
    EXPECT_EQ(lock.circuit[2].id, "c.x");
}

// Dependencies load before what needs them, and Circuits that don't depend on each other keep the
// lock's order.
TEST_F(InstalledCircuits, LoadOrder) {
    struct Circuit {
        std::string id;
        // TOML for the inside of the manifest's dependencies table, as write_manifest takes it;
        // empty for none.
        std::string dependencies;
        bool enabled = true;
    };
    struct Case {
        std::string_view what;
        std::vector<Circuit> circuits;  // in lock order
        std::vector<std::string> order;
    };
    // In the chain a.a needs b.a and b.a needs c.a, so the lock's order is turned round. A
    // dependency that is disabled or not in the lock at all, like z.z, is skipped and doesn't hold
    // back the Circuit that names it. In a cycle neither can come first, so the lock's order
    // decides and both still load.
    const Case cases[] = {
        {"dependency first", {{"x.a", "\"y.a\" = \"1\""}, {"y.a", ""}}, {"y.a", "x.a"}},
        {"disabled dependency", {{"x.a", "\"y.a\" = \"1\""}, {"y.a", "", false}}, {"x.a"}},
        {"cycle: lock order",
         {{"a.a", "\"b.a\" = \"1\""}, {"b.a", "\"a.a\" = \"1\""}},
         {"a.a", "b.a"}},
        {"independent keep order",
         {{"c.a", ""}, {"a.a", ""}, {"b.a", "\"z.z\" = \"1\""}},
         {"c.a", "a.a", "b.a"}},
        {"chain",
         {{"a.a", "\"b.a\" = \"1\""}, {"b.a", "\"c.a\" = \"1\""}, {"c.a", ""}},
         {"c.a", "b.a", "a.a"}},
    };
    for (const Case& c : cases) {
        // The cases reuse ids such as a.a with other dependencies, so each one starts from an
        // empty project.
        std::filesystem::remove_all(project_);
        std::vector<Locked> entries;
        for (const Circuit& circuit : c.circuits) {
            write_manifest(project_ / "circuits" / circuit.id, circuit.id, "1.0.0",
                           circuit.dependencies);
            entries.push_back({circuit.id, "1.0.0", "0", "s", circuit.enabled});
        }
        std::filesystem::create_directories(project_);
        // Written by hand, so the lock keeps the case's order.
        std::string text = "version = 1\n";
        // write_lock would sort by id and turn c.a, a.a, b.a into a.a, b.a, c.a, which would spoil
        // the case about keeping the order. A bool is formatted as true or false, which is also
        // how TOML spells it.
        for (const Locked& e : entries) {
            text += fmt::format(
                "[[circuit]]\nid = \"{}\"\nversion = \"1.0.0\"\nsha256 = \"0\"\n"
                "source = \"s\"\nenabled = {}\n",
                e.id, e.enabled);
        }
        std::ofstream(project_ / "circuits.lock") << text;
        auto order = load_order(project_);
        ASSERT_TRUE(order) << order.error().text();
        std::vector<std::string> ids;
        for (const Manifest& m : *order) ids.push_back(m.circuit.id);
        EXPECT_EQ(ids, c.order) << c.what;
    }
}

// One Circuit with a problem doesn't make load_order fail. acme.new has the wrong version and
// acme.gone has no folder; both are left out and acme.ok still loads.
TEST_F(InstalledCircuits, ProblemsLeaveTheLoadOrder) {
    write_manifest(project_ / "circuits" / "acme.new", "acme.new", "1.1.0");
    write_manifest(project_ / "circuits" / "acme.ok", "acme.ok", "1.0.0");
    ASSERT_TRUE(write_lock({{"acme.new", "1.0.0", "0", "s", true},
                            {"acme.gone", "1.0.0", "0", "s", true},
                            {"acme.ok", "1.0.0", "0", "s", true}},
                           project_));
    auto installed = installed_circuits(project_);
    ASSERT_TRUE(installed);
    ASSERT_EQ(installed->size(), 3u);
    // Index 1 and not 0, because write_lock sorted the entries: acme.gone, acme.new, acme.ok.
    EXPECT_EQ((*installed)[1].problem, "folder has 1.1.0 but circuits.lock says 1.0.0");
    auto order = load_order(project_);
    ASSERT_TRUE(order);
    ASSERT_EQ(order->size(), 1u);
    EXPECT_EQ((*order)[0].circuit.id, "acme.ok");
}

}  // namespace
}  // namespace zuv_circuit
