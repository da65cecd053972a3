/*
 * Checks how settings are divided between the project's table and the secrets table, and what
 * happens to values that are misplaced, undeclared or not convertible. Both tables are held in
 * memory, so a test can plant contents, call save or compose, and look at the result directly;
 * only the encryption key is a real file. compose merges the two into one value per declared
 * setting, and save rebuilds the Circuit's own table while keeping the others. The last test
 * covers the errors for damaged text.
 */
#include "zuv_circuit/settings.hpp"

#include <sys/stat.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zuv_toml/parser.hpp"

namespace zuv_circuit {
namespace {

// The two settings files held in memory.
class MemoryFiles : public SettingsTables {
  public:
    // An empty optional stands for a file that does not exist.
    zuv_base::Result<std::optional<zuv_toml::Table>> read(SettingsFile file) override {
        return file == SettingsFile::Project ? project : secrets;
    }
    // Replaces the whole root, so anything save fails to carry over from the old contents is
    // visibly lost.
    zuv_base::Result<void> write(SettingsFile file, const zuv_toml::Table& root) override {
        ++writes;
        (file == SettingsFile::Project ? project : secrets) = root;
        return {};
    }

    std::optional<zuv_toml::Table> project;
    std::optional<zuv_toml::Table> secrets;
    // Counts writes to both files together, which lets a test prove that a save failed before its
    // first write.
    int writes = 0;
};

// Text that does not parse is recorded as a failure and gives an empty table.
zuv_toml::Table table(std::string_view text) {
    auto parsed = zuv_toml::parse(text);
    if (!parsed) ADD_FAILURE() << parsed.error().text();
    return parsed.value_or(zuv_toml::Table{});
}

ConfigField field(std::string type, bool secret = false) {
    ConfigField f;
    f.type = std::move(type);
    f.secret = secret;
    return f;
}

// Covers the sources of an initial value: the choice has no default and starts at its first
// option, "low", the number has a declared default, and the strings start empty.
Manifest weather() {
    Manifest m;
    m.circuit.id = "acme.weather";
    ConfigField mode = field("choice");
    mode.options = {"low", "high"};
    ConfigField volume = field("number");
    volume.default_ = TomlValue::of_float(0.5);
    m.config = {{"mode", mode},
                {"token", field("string", true)},
                {"volume", volume},
                {"when", field("string")}};
    return m;
}

class CircuitSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("settings_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        auto key = SecretProtector::open(folder_ / "user" / "circuit-secrets.key");
        // A fatal failure here skips the test body, so key_ is filled whenever a test runs.
        ASSERT_TRUE(key) << key.error().text();
        key_.emplace(*key);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // An error is recorded as a failure and gives an empty map; a following at() would then throw.
    SettingValues compose(const SecretProtector* secrets) {
        auto values = CircuitSettings::compose(files_, manifest_, secrets);
        if (!values) ADD_FAILURE() << values.error().text();
        return values.value_or(SettingValues{});
    }

    // Returns null when the file, the Circuit's entry or a table under that entry is missing. The
    // pointer leads into the given root, so it must be fetched again after a save has replaced
    // that root.
    const zuv_toml::Table* stored(const std::optional<zuv_toml::Table>& root) {
        if (!root || !root->find("acme.weather")) return nullptr;
        return root->find("acme.weather")->table_if();
    }

    std::filesystem::path folder_;
    std::optional<SecretProtector> key_;
    MemoryFiles files_;
    Manifest manifest_ = weather();
};

TEST_F(CircuitSettingsTest, WithoutFilesEverySettingIsInitial) {
    SettingValues values = compose(&*key_);
    EXPECT_EQ(values, (SettingValues{{"mode", JsonValue("low")},
                                     {"token", JsonValue("")},
                                     {"volume", JsonValue(0.5)},
                                     {"when", JsonValue("")}}));

    ASSERT_TRUE(CircuitSettings::save(files_, manifest_, {{"mode", JsonValue("high")}}, &*key_));
    ASSERT_TRUE(stored(files_.project));
    // Only the value that was passed is stored. The other settings are not filled in with their
    // initial values, so they go on following the manifest's defaults.
    EXPECT_EQ(*stored(files_.project), table("mode = \"high\""));
    EXPECT_FALSE(files_.secrets) << "a Circuit without secret values makes no secrets file";
}

TEST_F(CircuitSettingsTest, ComposeTakesWhatIsSavedWhereItBelongs) {
    files_.project = table(R"(
stray = 1
["acme.other"]
keep = true
["acme.weather"]
mode = 5
token = "in the wrong file"
gone = "no longer declared"
when = 1979-05-27T07:32:00Z
)");
    SettingValues values = compose(&*key_);
    // compose does not check a value against the declared type: the 5 comes through although the
    // setting is a choice of two words.
    EXPECT_EQ(values.at("mode"), JsonValue(5));
    // A secret is looked up in the secrets table only, so the text in the project table is
    // ignored.
    EXPECT_EQ(values.at("token"), JsonValue(""));
    // JSON has no date-time type, so the value arrives as an object with one marker key.
    EXPECT_EQ(values.at("when"),
              *JsonValue::parse(R"({"$__toml_private_datetime":"1979-05-27T07:32:00Z"})"));
    // The four declared settings; "gone" is not among them.
    EXPECT_EQ(values.size(), 4u);

    // Saving rebuilds this Circuit's table only.
    ASSERT_TRUE(CircuitSettings::save(files_, manifest_, values, &*key_));
    EXPECT_EQ(*files_.project->find("stray"), TomlValue::of_integer(1));
    EXPECT_EQ(*files_.project->find("acme.other"), zuv_toml::Value(table("keep = true")));
    const zuv_toml::Table* saved = stored(files_.project);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->contains("token"));
    EXPECT_FALSE(saved->contains("gone"));
    // The date-time goes out as its marker table and reads back the same.
    EXPECT_EQ(compose(&*key_).at("when"), values.at("when"));
}

TEST_F(CircuitSettingsTest, ARootEntryThatIsNoTable) {
    // The Circuit's id leads to a number instead of a table. Reading treats that as nothing saved,
    // and saving replaces it with a table.
    files_.project = table("\"acme.weather\" = 5\n");
    EXPECT_EQ(compose(&*key_).at("mode"), JsonValue("low"));
    ASSERT_TRUE(CircuitSettings::save(files_, manifest_, {{"mode", JsonValue("high")}}, &*key_));
    ASSERT_TRUE(stored(files_.project));
}

TEST_F(CircuitSettingsTest, ValuesThatDoNotConvertAreLeftOut) {
    // None of these has a TOML form: null, an array holding null, and an integer above
    // 9223372036854775807, the signed 64-bit limit. The save still succeeds and leaves the Circuit
    // an empty table.
    ASSERT_TRUE(CircuitSettings::save(files_, manifest_,
                                      {{"mode", JsonValue()},
                                       {"volume", *JsonValue::parse("[1, null]")},
                                       {"when", JsonValue(std::uint64_t{18446744073709551615u})},
                                       {"undeclared", JsonValue("x")}},
                                      &*key_));
    ASSERT_TRUE(stored(files_.project));
    EXPECT_TRUE(stored(files_.project)->empty());
    EXPECT_EQ(compose(&*key_).at("volume"), JsonValue(0.5));
}

TEST_F(CircuitSettingsTest, SecretsAreStoredProtected) {
    // Plain text in the secrets file is accepted when reading, so a user can type a secret in; the
    // next save stores it encrypted.
    files_.secrets = table("[\"acme.weather\"]\ntoken = \"written by hand\"\n");
    EXPECT_EQ(compose(&*key_).at("token"), JsonValue("written by hand"));

    ASSERT_TRUE(CircuitSettings::save(files_, manifest_, compose(&*key_), &*key_));
    const zuv_toml::Table* secret = stored(files_.secrets);
    ASSERT_TRUE(secret);
    const std::string* text = secret->find("token")->string_if();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("zuvprot1:"));
    EXPECT_EQ(text->find("by hand"), std::string::npos);
    EXPECT_FALSE(stored(files_.project)->contains("token"));
    EXPECT_EQ(compose(&*key_).at("token"), JsonValue("written by hand"));

    // Another user's key does not open it: the setting reads as initial.
    auto other = SecretProtector::open(folder_ / "other" / "circuit-secrets.key");
    ASSERT_TRUE(other);
    EXPECT_EQ(compose(&*other).at("token"), JsonValue(""));

    // Nor does the same box under another setting key.
    secret = stored(files_.secrets);
    // The setting's key is bound into the box, so a box copied from one setting to another does
    // not open. The check after it shows that the box itself is intact.
    EXPECT_FALSE(key_->unprotect("acme.weather", "when", *secret->find("token")->string_if()));
    EXPECT_TRUE(key_->unprotect("acme.weather", "token", *secret->find("token")->string_if()));
}

TEST_F(CircuitSettingsTest, ADamagedBoxByteNeverOpensAsTheSecret) {
    // libsodium's decoder reads a byte past ASCII as some digit; a box whose
    // "/" was damaged into one must not open as the same secret.
    std::string box;
    // The search starts at 9 to pass the prefix "zuvprot1:", which has nine characters. An empty
    // box contains no "/", so the body runs at least once, and new values are protected until the
    // encoded text has one.
    for (int i = 0; box.find('/', 9) == std::string::npos; ++i)
        box = key_->protect("a.b", "k", fmt::format("\"v{}\"", i));
    // Shows that the box opens before the damage, so the refusal below comes from the changed byte
    // alone.
    ASSERT_TRUE(key_->unprotect("a.b", "k", box));
    box[box.find('/', 9)] = '\xff';
    EXPECT_FALSE(key_->unprotect("a.b", "k", box));
}

TEST_F(CircuitSettingsTest, WithoutAUserSettingsFolder) {
    // With no key given, even a readable secret in the table is passed over and the setting keeps
    // its initial value.
    files_.secrets = table("[\"acme.weather\"]\ntoken = \"never read\"\n");
    EXPECT_EQ(compose(nullptr).at("token"), JsonValue(""));

    auto saved = CircuitSettings::save(files_, manifest_, {{"token", JsonValue("abc")}}, nullptr);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), secrets_need_folder);
    EXPECT_EQ(files_.writes, 0) << "nothing is written before the failure";

    ASSERT_TRUE(CircuitSettings::save(files_, manifest_, {{"mode", JsonValue("high")}}, nullptr));
    // The one write is the project's. Without a key the existing secrets table is left alone.
    EXPECT_EQ(files_.writes, 1);
}

TEST_F(CircuitSettingsTest, AnExistingSecretsFileIsRewrittenKeepingOtherCircuits) {
    // No secret is saved here, but the secrets file already exists, so it is rewritten: the other
    // Circuit's table stays and this one's becomes empty. That is how a secret that is no longer
    // passed gets removed.
    files_.secrets = table("[\"acme.other\"]\nkey = \"x\"\n");
    ASSERT_TRUE(CircuitSettings::save(files_, manifest_, {{"mode", JsonValue("high")}}, &*key_));
    ASSERT_TRUE(files_.secrets);
    EXPECT_TRUE(files_.secrets->contains("acme.other"));
    ASSERT_TRUE(stored(files_.secrets));
    EXPECT_TRUE(stored(files_.secrets)->empty());
}

TEST_F(CircuitSettingsTest, TheKeyFileIsPrivate) {
    struct stat file_info {};
    struct stat folder_info {};
    // Fatal checks, because the structures are compared below and hold nothing useful if stat
    // fails.
    ASSERT_EQ(::stat((folder_ / "user" / "circuit-secrets.key").c_str(), &file_info), 0);
    ASSERT_EQ(::stat((folder_ / "user").c_str(), &folder_info), 0);
    EXPECT_EQ(file_info.st_mode & 0777, 0600u);
    EXPECT_EQ(folder_info.st_mode & 0777, 0700u);
    EXPECT_EQ(file_info.st_size, 32);

    // Opening again reads the same key.
    auto again = SecretProtector::open(folder_ / "user" / "circuit-secrets.key");
    ASSERT_TRUE(again);
    // The second protector opens what the first one protected, so opening an existing key file
    // loads it instead of making a new key.
    EXPECT_EQ(again->unprotect("a.b", "k", key_->protect("a.b", "k", "\"v\"")), "\"v\"");
}

TEST(SettingsText, DamagedFiles) {
    constexpr std::string_view text = "[\"acme.weather\"]\ntoken = \"hunter2\" x\n";
    // For the secrets file the message gives the position and the reason but not the source line,
    // which would put the secret into an error text. Comparing the whole message proves that it is
    // absent.
    auto secrets = parse_settings_text(text, "/u/s.toml", SettingsFile::Secrets);
    ASSERT_FALSE(secrets);
    EXPECT_EQ(secrets.error().text(),
              "/u/s.toml is damaged: TOML parse error at line 2, column 19\nexpected the end of "
              "the line\n");

    // The same text read as the project's file does quote the damaged line.
    auto project = parse_settings_text(text, "circuits.settings.toml", SettingsFile::Project);
    ASSERT_FALSE(project);
    EXPECT_NE(project.error().text().find("2 | token = \"hunter2\" x"), std::string::npos);

    auto read = parse_settings_text("[a]\nb = 1\n", "x", SettingsFile::Secrets);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->contains("a"));
}

}  // namespace
}  // namespace zuv_circuit
