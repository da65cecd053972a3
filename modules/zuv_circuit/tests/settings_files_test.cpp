/*
 * Runs saving and composing of settings against real files in a temporary folder that each test
 * gets for itself. Ordinary values go to a file in the project folder, secret ones to a file under
 * the user's folder, encrypted with a key that the fixture opens first. The tests compare file
 * texts and permissions, and check that a damaged project file stops a save before it changes
 * anything.
 */
#include "zuv_circuit/settings_files.hpp"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "zuv_circuit/integrity.hpp"

namespace zuv_circuit {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a text
// mismatch.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Returns the permission bits alone, or 0 when stat fails, which matches none of the expected
// modes.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// None of the fields declares a default, so what compose returns for an unsaved one is the initial
// value of its type, such as "#ffffff" for a color.
Manifest weather() {
    Manifest m;
    m.circuit.id = "acme.weather";
    ConfigField color;
    color.type = "color";
    ConfigField level;
    level.type = "integer";
    ConfigField token;
    token.type = "string";
    token.secret = true;
    m.config = {{"color", color}, {"level", level}, {"token", token}};
    return m;
}

class SettingsOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) /
                ("settings_files_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left, since the tests check that certain
        // files do not exist.
        fs::remove_all(root_);
        project_ = root_ / "game";
        user_ = root_ / "user";
        fs::create_directories(project_);
        auto key = SecretProtector::open(user_ / "circuit-secrets.key");
        // A fatal failure here keeps the test body from running, so the tests can dereference key_
        // without checking it.
        ASSERT_TRUE(key) << key.error().text();
        key_.emplace(*key);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    fs::path project_;
    fs::path user_;
    std::optional<SecretProtector> key_;
};

TEST_F(SettingsOnDisk, SavesIntoBothFilesAndReadsBack) {
    const fs::path secrets = secrets_file(user_, project_);
    EXPECT_EQ(secrets.parent_path(), user_ / "circuit-secrets");
    // The name is the first 16 hex digits of the SHA-256 of the project's path text.
    EXPECT_EQ(secrets.filename().string(), sha256_hex(project_.string()).substr(0, 16) + ".toml");
    // Another path text for the same folder is another file.
    EXPECT_NE(secrets_file(user_, project_ / "."), secrets);

    // The temporary stream closes at the end of this statement, so the text is on disk before save
    // reads it.
    std::ofstream(project_ / "circuits.settings.toml") << "[other]\nkept = true\n";
    SettingsFiles files(project_, secrets);
    // Each value takes another way: level goes to the project file and token to the secrets file,
    // the null color is not stored and reads back as its default, and the undeclared name is
    // dropped.
    ASSERT_TRUE(CircuitSettings::save(files, weather(),
                                      {{"level", JsonValue(3)},
                                       {"token", JsonValue("hunter2")},
                                       {"color", JsonValue(nullptr)},
                                       {"undeclared", JsonValue(1)}},
                                      &*key_));
    // The Circuit's id is quoted because a bare dot in a TOML header would make nested tables. The
    // foreign table is kept.
    EXPECT_EQ(read_text(project_ / "circuits.settings.toml"),
              "# Circuit settings for this project (Project menu → each Circuit). Commit it with "
              "the project.\n"
              "[\"acme.weather\"]\n"
              "level = 3\n"
              "\n"
              "[other]\n"
              "kept = true\n");
    const std::string secret_text = read_text(secrets);
    EXPECT_TRUE(secret_text.starts_with(
        "# Secret Circuit settings for one project on this machine. Never commit or ship this.\n"
        "[\"acme.weather\"]\ntoken = \"zuvprot1:"))
        << secret_text;
    EXPECT_EQ(secret_text.find("hunter2"), std::string::npos);
    EXPECT_EQ(mode_of(secrets), 0600u);
    EXPECT_EQ(mode_of(secrets.parent_path()), 0700u);

    auto values = CircuitSettings::compose(files, weather(), &*key_);
    ASSERT_TRUE(values) << values.error().text();
    EXPECT_EQ(*values, (SettingValues{{"color", JsonValue("#ffffff")},
                                      {"level", JsonValue(3)},
                                      {"token", JsonValue("hunter2")}}));
    // Without the secrets file, secrets read at their defaults.
    SettingsFiles no_secrets(project_, std::nullopt);
    EXPECT_EQ(CircuitSettings::compose(no_secrets, weather(), nullptr)->at("token"), JsonValue(""));
}

TEST_F(SettingsOnDisk, NoSecretsWritesNoSecretsFile) {
    const fs::path secrets = secrets_file(user_, project_);
    SettingsFiles files(project_, secrets);
    ASSERT_TRUE(CircuitSettings::save(files, weather(), {{"level", JsonValue(1)}}, &*key_));
    // Not even the folder for secrets files is made when there is no secret to store.
    EXPECT_FALSE(fs::exists(secrets.parent_path()));
    EXPECT_TRUE(fs::exists(project_ / "circuits.settings.toml"));
}

TEST_F(SettingsOnDisk, DamagedProjectFileStopsTheSaveBeforeAnyWrite) {
    const fs::path secrets = secrets_file(user_, project_);
    // An unclosed table header does not parse. The value saved below is a secret, so the check
    // covers the order too: the project file has to be read before the secrets file is written.
    std::ofstream(project_ / "circuits.settings.toml") << "[broken\n";
    SettingsFiles files(project_, secrets);
    auto saved = CircuitSettings::save(files, weather(), {{"token", JsonValue("x")}}, &*key_);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().text().starts_with((project_ / "circuits.settings.toml").string() +
                                                 " is damaged: "));
    EXPECT_EQ(read_text(project_ / "circuits.settings.toml"), "[broken\n");
    EXPECT_FALSE(fs::exists(secrets));
}

}  // namespace
}  // namespace zuv_circuit
