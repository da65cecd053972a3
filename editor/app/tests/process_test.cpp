// The program as a process, in the modes that need no display: its texts,
// its exit codes and the publisher key it writes.

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EditorProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zuv_editor_process_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs in the test's folder, its settings folder there too and no
    // display, so nothing reaches the user's files or screen.
    Outcome run(const std::string& args) {
        const fs::path err = dir_ / "stderr.txt";
        const std::string command = "cd '" + dir_.string() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
                                    (dir_ / "config").string() + "' " + ZUV_EDITOR_PATH + " " +
                                    args + " 2>'" + err.string() + "'";
        Outcome outcome;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return outcome;
        std::array<char, 4096> buffer{};
        std::size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            outcome.out.append(buffer.data(), n);
        const int status = pclose(pipe);
        outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.err = slurp(err);
        return outcome;
    }

    fs::path dir_;
};

TEST_F(EditorProcess, VersionAndHelpActBeforeAnythingElse) {
    const Outcome version = run("-V");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "zuv-editor 0.1.5\n");
    EXPECT_EQ(run("--version").out, "zuv-editor 0.1.5\n");

    for (const char* args : {"--new-key k -h", "--help --new-key k", "--export out game --help"}) {
        const Outcome help = run(args);
        EXPECT_EQ(help.code, 0) << args;
        EXPECT_EQ(help.out, "zuv-editor 0.1.5\nusage: zuv-editor [project-folder]\n") << args;
        EXPECT_FALSE(fs::exists(dir_ / "k")) << args;
        EXPECT_FALSE(fs::exists(dir_ / "out")) << args;
    }
    EXPECT_FALSE(fs::exists(dir_ / "config")) << "the settings folder is not created";
}

TEST_F(EditorProcess, NewKeyIsWrittenOnceAndPrivate) {
    const Outcome made = run("--new-key a/b/pub.key --export out game");
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string prefix = "Created publisher key a/b/pub.key (";
    ASSERT_TRUE(made.out.starts_with(prefix)) << made.out;
    EXPECT_TRUE(made.out.ends_with(")\n")) << made.out;
    const fs::path key = dir_ / "a/b/pub.key";
    const std::string text = slurp(key);
    EXPECT_TRUE(text.starts_with("zuv-publisher-key-v1\n")) << text;
    // The fingerprint printed is the one the file carries.
    const std::string fingerprint =
        made.out.substr(prefix.size(), made.out.size() - prefix.size() - 2);
    EXPECT_NE(text.find("# public: " + fingerprint), std::string::npos) << text;
    struct stat info {};
    ASSERT_EQ(::stat(key.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(dir_ / "out")) << "the key wins over the export";

    const Outcome again = run("--new-key a/b/pub.key");
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.out.empty());
    EXPECT_TRUE(again.err.starts_with("zuv-editor: ")) << again.err;
    EXPECT_EQ(slurp(key), text) << "an existing key is never touched";
}

TEST_F(EditorProcess, HeadlessErrorsEndWithOne) {
    struct Case {
        const char* args;
        const char* error;
    };
    const Case cases[] = {
        {"--export out", "zuv-editor: pass the project folder to export\n"},
        {"game --export out --protect sealed",
         "zuv-editor: unknown protection `sealed` (use standard, signed or encrypted)\n"},
        {"--native-circuit-host one", "zuv-editor: Expected a project and Circuit ID\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.code, 1) << c.args;
        EXPECT_TRUE(outcome.out.empty()) << c.args;
        EXPECT_TRUE(outcome.err.ends_with(c.error)) << c.args << ": " << outcome.err;
    }
}

TEST_F(EditorProcess, SelectTakesDashHAsTheName) {
    // Not the usage: the editor starts, and without a display its window
    // cannot open.
    const Outcome outcome = run("--select -h");
    EXPECT_EQ(outcome.code, 1);
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    EXPECT_NE(outcome.err.find("zuv-editor: cannot "), std::string::npos) << outcome.err;
}

}  // namespace
