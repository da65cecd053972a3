/*
 * Runs the native editor host from installation to exit code. Each test installs a signed
 * acme.tool around one of the test libraries, calls run_native_circuit_host with dialogs that
 * answer by script, and then compares the return value, the recorded prompts and errors, and in
 * some cases the file the library leaves in the project. Acceptance and refusal both end with 0,
 * while a failure ends with 1 and one error dialog.
 */
#include "zuv_editor_circuits/native_host.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "release_maker.hpp"
#include "zuv_circuit/install.hpp"
#include "zuv_circuit/release_json.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;

// Answers the prompt as told and keeps what was shown.
class ScriptedDialogs final : public HostDialogs {
  public:
    explicit ScriptedDialogs(bool yes) : yes_(yes) {}
    // Title and text are joined with "|" so that a test can compare both as one string; error()
    // below builds its expectation in the same form.
    zuv_base::Result<bool> ask(std::string_view title, std::string_view text) override {
        asked.emplace_back(std::string(title) + "|" + std::string(text));
        return yes_;
    }
    void show_error(std::string_view title, std::string_view text) override {
        errors.emplace_back(std::string(title) + "|" + std::string(text));
    }
    std::vector<std::string> asked;
    std::vector<std::string> errors;

  private:
    bool yes_;
};

class NativeHost : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder carries the test's name, so tests do not share files, and removing it first
        // clears what an aborted run left behind.
        root_ = fs::path(::testing::TempDir()) /
                ("host_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        project_ = root_ / "game";
        fs::create_directories(project_);
        std::ofstream(project_ / "zuv.project") << "[project]\ntitle = \"Game\"\n";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Installs acme.tool whose native editor is the library at `library`.
    void install_editor(const char* library) {
        // The entry is keyed by the target of the machine running the tests, so the host finds the
        // library there. The manifest text below lists both architectures for the same reason.
        std::string before = fmt::format("[entry]\nnative = {{ \"{}\" = \"lib/editor.so\" }}\n",
                                         zuv_hook::this_computer_target());
        auto made = zuv_circuit::testing::make_release(
            zuv_circuit::testing::manifest_text(
                "acme.tool", "1.0.0",
                "architectures = [\"x86_64\", \"aarch64\"]\npermissions = [\"native\", "
                "\"editor.ui\"]\n",
                before),
            signer_, {{"lib/editor.so", zuv_circuit::testing::file_bytes(library)}});
        zuv_circuit::InstallOptions options;
        options.receipt_writers = zuv_circuit::receipt_writers();
        auto installed = zuv_circuit::install(project_, made.release, made.package,
                                              {signer_.key("k1")}, "https://r/x", options);
        // ASSERT_TRUE can only be used in a function returning void, so the package hash leaves
        // through sha256_ instead of a return value.
        ASSERT_TRUE(installed) << installed.error().text();
        sha256_ = made.release.package.sha256;
    }
    // An empty list stands for the usual pair of project and ID. The project text is a local
    // because args holds views into it, and it has to live until the host returns.
    int run(ScriptedDialogs& dialogs, std::vector<std::string_view> args = {}) {
        const std::string project = project_.string();
        if (args.empty()) args = {project, "acme.tool"};
        return run_native_circuit_host(args, dialogs, std::nullopt);
    }
    static std::string error(std::string_view text) {
        return "Circuit editor could not start|" + std::string(text);
    }

    zuv_circuit::testing::Signer signer_{7};
    // Empty until install_editor has succeeded.
    std::string sha256_;
    fs::path root_;
    fs::path project_;
};

// Pins the whole prompt, since it is what the user decides on: both hashes are computed from the
// fixture's key and release, not copied from the host's output.
TEST_F(NativeHost, AcceptedEditorRunsOnTheProject) {
    install_editor(ZUV_TEST_EDITOR_0);
    ScriptedDialogs yes(true);
    EXPECT_EQ(run(yes), 0);
    EXPECT_TRUE(yes.errors.empty());
    // The size is asserted before the element is read, so a missing prompt ends the test instead
    // of indexing an empty vector.
    ASSERT_EQ(yes.asked.size(), 1u);
    EXPECT_EQ(
        yes.asked[0],
        fmt::format("Run native Circuit editor?|Run native code from acme.tool 1.0.0?\n\nThis code "
                    "has full access to your computer and project. Its signature was "
                    "verified, but the publisher identity is not independently authenticated "
                    "by this prompt. Only continue if you trust the publisher and have "
                    "verified this key fingerprint.\n\nKey ID: k1\nKey SHA-256: {}\nPackage "
                    "SHA-256: {}",
                    zuv_circuit::sha256_hex(signer_.public_key), sha256_));
    // The library's mark proves that it ran and on which folder. If the file is missing, status
    // stays empty and the comparison fails.
    std::ifstream mark(fs::canonical(project_) / "native-editor-ran.txt");
    std::string status;
    mark >> status;
    EXPECT_EQ(status, "0");
}

// Refusal returns the same 0 as a successful run, so the absent mark file is what shows that the
// library was not started.
TEST_F(NativeHost, DeclinedPromptEndsQuietly) {
    install_editor(ZUV_TEST_EDITOR_0);
    ScriptedDialogs no(false);
    EXPECT_EQ(run(no), 0);
    EXPECT_EQ(no.asked.size(), 1u);
    EXPECT_TRUE(no.errors.empty());
    EXPECT_FALSE(fs::exists(project_ / "native-editor-ran.txt"));
}

TEST_F(NativeHost, ErrorsShowInTheDialogAndEndWithOne) {
    install_editor(ZUV_TEST_EDITOR_3);
    {
        // The library's status 3 appears in the message, while the host itself returns 1.
        ScriptedDialogs yes(true);
        EXPECT_EQ(run(yes), 1);
        EXPECT_EQ(yes.errors,
                  std::vector<std::string>{error("Circuit editor exited with status 3")});
    }
    // The cases store views, so these strings need names that outlive the loop; a temporary would
    // leave the views dangling.
    const std::string project = project_.string();
    const std::string missing = (root_ / "nowhere").string();
    const std::string root = root_.string();
    struct Case {
        std::vector<std::string_view> args;
        std::string message;
    };
    // Covers too few and too many arguments, a folder that does not exist, one that exists but
    // holds no zuv.project (the project's parent), an ID with an invalid byte, and an ID that was
    // not installed.
    const Case cases[] = {
        {{"one"}, "Expected a project and Circuit ID"},
        {{project, "acme.tool", "extra"}, "Expected a project and Circuit ID"},
        {{missing, "acme.tool"}, "opening project: No such file or directory"},
        {{root, "acme.tool"}, "Not a Zuv project"},
        {{project, "acme.\xff"}, "Circuit ID is not UTF-8"},
        {{project, "acme.none"}, "Circuit is not installed"},
    };
    for (const Case& c : cases) {
        ScriptedDialogs yes(true);
        EXPECT_EQ(run(yes, c.args), 1) << c.message;
        // No prompt may appear here: these checks come before the user is asked.
        EXPECT_TRUE(yes.asked.empty()) << c.message;
        EXPECT_EQ(yes.errors, std::vector<std::string>{error(c.message)});
    }
    // A directory of the right name must not pass for the project file. The file is removed first
    // because create_directory would not replace it.
    fs::remove(project_ / "zuv.project");
    fs::create_directory(project_ / "zuv.project");
    ScriptedDialogs yes(true);
    EXPECT_EQ(run(yes), 1);
    EXPECT_EQ(yes.errors, std::vector<std::string>{error("Not a Zuv project")});
}

TEST_F(NativeHost, LibraryWithoutTheEntryPoint) {
    install_editor(ZUV_TEST_NO_ENTRY);
    ScriptedDialogs yes(true);
    EXPECT_EQ(run(yes), 1);
    ASSERT_EQ(yes.errors.size(), 1u);
    // Only the start of the message and the symbol's name are compared, which leaves the wording
    // in between and after open.
    EXPECT_TRUE(yes.errors[0].starts_with(error("Circuit editor entry point is missing: ")))
        << yes.errors[0];
    EXPECT_NE(yes.errors[0].find("zuv_circuit_editor_main_v1"), std::string::npos);
}

}  // namespace
}  // namespace zuv_editor
