#include "zuv_circuit/lock.hpp"

#include <fstream>

#include <gtest/gtest.h>

namespace zuv_circuit {
namespace {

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
    ASSERT_EQ(lock->circuit.size(), 3u);
    EXPECT_TRUE(lock->circuit[0].enabled);
    EXPECT_FALSE(lock->circuit[1].enabled);
    ASSERT_TRUE(lock->find_entry("acme.weather"));
    EXPECT_EQ(lock->find_entry("acme.weather")->version, "1.2.0");
    EXPECT_FALSE(lock->find_entry("Acme.weather"));

    auto bare = Lock::parse_toml("version = 1\n");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->circuit.empty());
}

TEST(Lock, Faults) {
    struct Case {
        std::string_view text;
        std::string_view message;
        std::vector<std::string> path;
    };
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
        ASSERT_FALSE(lock) << c.text;
        EXPECT_EQ(lock.error().message, c.message) << c.text;
        EXPECT_EQ(lock.error().key_path, c.path) << c.text;
    }
}

class InstalledCircuits : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::path(::testing::TempDir()) /
                ("circuits_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root_);
        project_ = root_ / "home" / "user" / "game";
        std::filesystem::create_directories(project_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    static void write_manifest(const std::filesystem::path& folder, std::string_view id,
                               std::string_view version) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "circuit.toml") << fmt::format(R"(schema = 1
[circuit]
id = "{}"
name = "N"
publisher = "acme"
description = "D"
version = "{}"
license = "MIT"
zuv = ">=0.1.0"
platforms = ["linux"]
)",
                                                              id, version);
    }

    std::filesystem::path root_;
    std::filesystem::path project_;
};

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
    EXPECT_EQ(installed[0].problem, "folder has 1.2.0 but circuits.lock says 1.1.0");

    EXPECT_FALSE(installed[1].manifest);
    ASSERT_TRUE(installed[1].problem);
    EXPECT_EQ(*installed[1].problem,
              fmt::format("reading {}: No such file or directory",
                          (project_ / "circuits" / "acme.missing" / "circuit.toml").string()));

    ASSERT_TRUE(installed[2].manifest);
    EXPECT_FALSE(installed[2].problem);

    EXPECT_FALSE(installed[3].manifest);
    ASSERT_TRUE(installed[3].problem);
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
    const auto folder = std::filesystem::canonical(project_ / "circuits" / "acme.linked");
    EXPECT_EQ(installed[0].problem,
              fmt::format("reading {}: circuit.toml links to {}, outside {}",
                          (project_ / "circuits" / "acme.linked" / "circuit.toml").string(),
                          std::filesystem::canonical(root_ / "elsewhere" / "circuit.toml").string(),
                          folder.string()));
}

// A cloned project's lock must not lead the editor out of its circuits
// folder: an id that fails the id rule reads no file.
TEST_F(InstalledCircuits, AnIdOutsideTheRuleTouchesNoFile) {
    write_manifest(project_ / "circuits" / ".." / ".." / "x", "acme.x", "1.0.0");
    auto installed = InstalledCircuit::load_all(project_, {{"../../x", "1.0.0", "0", "s", true}});
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_FALSE(installed[0].manifest);
    EXPECT_EQ(installed[0].problem,
              "id \"../../x\" must be an official zuv_* ID or look like publisher.name (lowercase "
              "letters, digits and -)");
    EXPECT_FALSE(circuit_folder(project_, "acme.x/../../.."));
    EXPECT_EQ(circuit_folder(project_, "acme.x"), project_ / "circuits" / "acme.x");
}

}  // namespace
}  // namespace zuv_circuit
