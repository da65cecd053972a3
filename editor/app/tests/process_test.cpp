// The program as a process, in the modes that need no display: its texts,
// its exit codes and the publisher key it writes.

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/files_fixture.hpp"
#include "zuv_editor_assets/picture_renderer.hpp"

namespace {

namespace fs = std::filesystem;

// The code stays -1 when the command could not be started or did not exit normally, which no
// expected exit code matches.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Reads in binary, so line endings and key bytes compare exactly. A file that cannot be opened
// gives an empty string.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EditorProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders; anything left under the same name is cleared first.
        dir_ = fs::temp_directory_path() /
               ("zuv_editor_process_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs in the test's folder, its settings folder there too and no
    // display, so nothing reaches the user's files or screen.
    Outcome run(const std::string& args) { return run_with("", args); }
    // The same with `environment` ("NAME=value ...") added.
    Outcome run_with(const std::string& environment, const std::string& args) {
        // popen hands back only one stream, so the error stream goes to a file that is read once
        // the program has ended.
        const fs::path err = dir_ / "stderr.txt";
        // The shell enters the test's folder first, so relative paths in `args` and in the
        // program's output are relative to dir_. Neither `args` nor `environment` is quoted: the
        // shell splits them into words, and a value with spaces would need quotes of its own.
        const std::string command = "cd '" + dir_.string() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
                                    (dir_ / "config").string() + "' " + environment + " " +
                                    ZUV_EDITOR_PATH + " " + args + " 2>'" + err.string() + "'";
        Outcome outcome;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return outcome;
        std::array<char, 4096> buffer{};
        std::size_t n;
        // Reads up to the end of the output before closing, as a program with more to say than the
        // pipe holds would otherwise be stuck or cut off.
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            outcome.out.append(buffer.data(), n);
        const int status = pclose(pipe);
        // pclose returns a wait status, not an exit code, so the code has to be taken out of it.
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

    // Help stands last, first and after a complete export request. In each place it has to win, so
    // neither the key nor the export folder may appear.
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
    // The folders a/b do not exist yet, so the run has to make them. The export request on the
    // same line must be ignored.
    const Outcome made = run("--new-key a/b/pub.key --export out game");
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string prefix = "Created publisher key a/b/pub.key (";
    ASSERT_TRUE(made.out.starts_with(prefix)) << made.out;
    // These two closing characters are the 2 taken off the length when the fingerprint is cut out
    // below.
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
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(dir_ / "out")) << "the key wins over the export";

    // The same path a second time is an error, and the contents are compared with the first run's
    // to show that no new key replaced them.
    const Outcome again = run("--new-key a/b/pub.key");
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.out.empty());
    EXPECT_TRUE(again.err.starts_with("zuv-editor: ")) << again.err;
    EXPECT_EQ(slurp(key), text) << "an existing key is never touched";
}

// A `--new-key` killed between its write and its link left the whole key
// in a hidden temporary; the next run removes it before it writes.
TEST_F(EditorProcess, NewKeyRemovesTheSecretAKilledRunLeft) {
    // A child that exits at once and is waited for yields a process id that was real and whose
    // process has ended, as a killed run's would have.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    fs::create_directories(dir_ / "keys");
    // The temporary's name holds the key's file name and the id of the process that wrote it, so
    // these two differ only in the key they belong to.
    const fs::path left = dir_ / "keys" / fmt::format(".pub.key.{}-0.tmp", child);
    const fs::path other = dir_ / "keys" / fmt::format(".other.key.{}-0.tmp", child);
    for (const fs::path& file : {left, other}) {
        std::ofstream(file) << "zuv-publisher-key-v1\n";
        // Dated a day back, so the files look like leftovers and not like the work of a run in
        // progress.
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::days(1));
    }
    const Outcome made = run("--new-key keys/pub.key");
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(other)) << "another key name's file is not this run's to remove";
    EXPECT_TRUE(fs::exists(dir_ / "keys" / "pub.key"));
}

TEST_F(EditorProcess, HeadlessErrorsEndWithOne) {
    struct Case {
        const char* args;
        const char* error;
    };
    // An export without a project, a protection that does not exist, and a mode given one argument
    // where it needs two.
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
        // Only the end is compared, which leaves room for log lines ahead of the message.
        EXPECT_TRUE(outcome.err.ends_with(c.error)) << c.args << ": " << outcome.err;
    }
}

TEST_F(EditorProcess, SelectTakesDashHAsTheName) {
    // Not the usage: the editor starts, and without a display its window
    // cannot open.
    const Outcome outcome = run("--select -h");
    // Taken as a request for help, -h would have printed the usage and ended with 0, so code 1
    // with no output shows it was read as the name.
    EXPECT_EQ(outcome.code, 1);
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    EXPECT_NE(outcome.err.find("zuv-editor: cannot "), std::string::npos) << outcome.err;
}

TEST_F(EditorProcess, LogStyleColoursTheLogLinesOnlyWhenAsked) {
    // The failed start-up without a display is logged as well as printed.
    const char* const escape = "\x1b[";
    // The error stream is a file in these runs, so colour here can come only from the setting and
    // not from a terminal being found.
    const Outcome always = run_with("ZUV_LOG_STYLE=always", "");
    EXPECT_EQ(always.code, 1);
    EXPECT_NE(always.err.find(escape), std::string::npos) << always.err;
    for (const char* style : {"ZUV_LOG_STYLE=never", "ZUV_LOG_STYLE=auto"}) {
        // Not a terminal: the automatic style stays plain too.
        const Outcome plain = run_with(style, "");
        EXPECT_EQ(plain.code, 1) << style;
        // The underscore and the leading space pick out the logged line: the message printed for
        // the user starts with `zuv-editor: `, with a hyphen, and would not match.
        EXPECT_NE(plain.err.find(" zuv_editor: cannot "), std::string::npos)
            << style << ": the logged line: " << plain.err;
        EXPECT_EQ(plain.err.find(escape), std::string::npos) << style << ": " << plain.err;
    }
}

}  // namespace

// The headless export of a copy of the starter, end to end: the staged
// player of this build is what the exported game runs.
class HeadlessExport : public EditorProcess {
  protected:
    // The base has to run first, as it empties and makes the folder the starter is copied into.
    // Working on a copy lets the tests rewrite the project freely.
    void SetUp() override {
        EditorProcess::SetUp();
        fs::copy(ZUV_EXAMPLES_DIR "/starter", dir_ / "proj", fs::copy_options::recursive);
        // The spaces at the ends and the exclamation mark are there to be dropped: the game folder
        // and the player both come out as My_Game.
        retitle(" My Game! ");
    }
    // Rewrites the first `title = ` line of the project file and keeps the rest. The title goes
    // between the quotes unescaped, so it must not hold a quote or a backslash. The helper returns
    // void because ASSERT_NE needs that, and a failure there leaves only the helper.
    void retitle(const std::string& title) {
        const fs::path config = dir_ / "proj" / "zuv.project";
        std::string text = slurp(config);
        const std::size_t at = text.find("title = ");
        ASSERT_NE(at, std::string::npos);
        // Replaces from the key up to the line break, or to the end of the text if no break
        // follows, since replace cuts an overlong count short.
        text.replace(at, text.find('\n', at) - at, "title = \"" + title + "\"");
        std::ofstream(config, std::ios::binary) << text;
    }
    // Asks an exported player which protection it carries. Only its standard output is returned;
    // the error stream is dropped and the exit code is not looked at.
    std::string player_says(const fs::path& player) {
        const std::string command = "'" + player.string() + "' --protection 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        std::array<char, 256> buffer{};
        for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            out.append(buffer.data(), n);
        pclose(pipe);
        return out;
    }
};

TEST_F(HeadlessExport, StandardAndEncryptedLinuxGames) {
    // Two of these lie below other folders, so the export has to leave them out at depth and not
    // only at the top of the project.
    for (const char* dir : {".git", "build", "scripts/target", "diagrams/export"}) {
        fs::create_directories(dir_ / "proj" / dir);
        // With a file in each, a folder's absence from the game cannot be put down to its being
        // empty.
        std::ofstream(dir_ / "proj" / dir / "x") << "left out";
    }
    std::ofstream(dir_ / "secret.txt") << "the user's";
    // A link that leads out of the project: its target must not end up in the game, and neither
    // must the link.
    fs::create_symlink(dir_ / "secret.txt", dir_ / "proj" / "outside.txt");
    ASSERT_EQ(run("--new-key k").code, 0);

    const Outcome standard = run("proj --export out --platform linux");
    ASSERT_EQ(standard.code, 0) << standard.err;
    const fs::path game = dir_ / "out" / "My_Game";
    EXPECT_EQ(standard.out, "Exported to out/My_Game\n");
    // The licence text has Windows line endings even in a Linux game.
    EXPECT_TRUE(slurp(game / "ZUV-LICENSE.txt").find("\r\n") != std::string::npos);
    EXPECT_TRUE(fs::exists(game / "game" / "main.zscene"));
    // symlink_status looks at the link itself. A plain exists follows it, and would call a copied
    // link absent if its target could not be reached.
    for (const char* absent : {".git", "build", "scripts/target", "diagrams/export", "outside.txt"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(game / "game" / absent))) << absent;
    struct stat info {};
    ASSERT_EQ(::stat((game / "My_Game").c_str(), &info), 0);
    // The player must be executable for everyone, with write access for its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0755);
    EXPECT_EQ(player_says(game / "My_Game"), "standard\n");

    const Outcome encrypted =
        run("proj --export sealed --platform linux --protect encrypted --key k");
    ASSERT_EQ(encrypted.code, 0) << encrypted.err;
    const fs::path sealed = dir_ / "sealed" / "My_Game";
    // An encrypted game has this one file where the standard one has the open `game` folder, so
    // the project's files must not be there as well.
    EXPECT_TRUE(fs::exists(sealed / "game.zuvseal"));
    EXPECT_FALSE(fs::exists(sealed / "game"));
    EXPECT_EQ(player_says(sealed / "My_Game"), "encrypted\n");
    // The copies differ only inside the 128 bytes of the trust slot.
    const std::string a = slurp(game / "My_Game"), b = slurp(sealed / "My_Game");
    ASSERT_EQ(a.size(), b.size());
    // Starting at the size makes identical files fail the check below, so a slot that was never
    // filled in is noticed. `last` ends as the highest index that differs.
    std::size_t first = a.size(), last = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, a.size());
    // Differences at 1000 and 1127 are 127 apart and fit in 128 bytes; one at 1128 would not.
    // Bytes inside the slot that happen to be equal can only narrow the span.
    EXPECT_LT(last - first, 128u);
}

TEST_F(HeadlessExport, RefusalsComeBeforeAnythingIsWritten) {
    struct Case {
        const char* args;
        const char* error;
    };
    // The second row needs a settings folder without a key, which holds because this test never
    // makes one and each test has its own folder.
    const Case cases[] = {
        {"proj --export out --platform MacOS", "zuv-editor: unknown platform `MacOS`\n"},
        {"proj --export out --platform linux --protect signed",
         "zuv-editor: No publisher key yet. Create one in Export \u2192 Protection (Generate "
         "key), or pass --key <file>. Expected it at "},
        {"proj --export out --platform steam --protect signed",
         "zuv-editor: Steam builds don't support protected exports yet\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.code, 1) << c.args;
        // Searched for anywhere, because the message about the missing key goes on with a path
        // that depends on the test's folder.
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << c.args << ": " << outcome.err;
        EXPECT_FALSE(fs::exists(dir_ / "out")) << c.args;
    }
}

TEST_F(HeadlessExport, TitlesWithoutAUsableStem) {
    struct Case {
        const char* title;
        const char* folder;
        const char* player;
    };
    for (const Case& c : {Case{"???", "Game", "Game"}, Case{"game", "game", "game-player"}}) {
        retitle(c.title);
        const Outcome outcome = run("proj --export out --platform linux");
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_TRUE(fs::exists(dir_ / "out" / c.folder / c.player)) << c.title;
        EXPECT_TRUE(fs::is_directory(dir_ / "out" / c.folder / "game")) << c.title;
        // Cleared so that the second row cannot pass on what the first one wrote.
        fs::remove_all(dir_ / "out");
    }
}

// `zuv_editor proj --export .` from the folder that holds the project, and
// the other folders an export must not write into, over or around: each is
// refused with exit code 1, and every file of the project, and of the
// user's folder where the game folder would go, stays as it was.
TEST_F(HeadlessExport, FoldersThatWouldTouchTheProjectOrTheUsersFilesAreRefused) {
    // With this title the game folder is called proj too, so exporting to `.` would aim at the
    // project's own folder.
    retitle("proj");
    const auto make = [&](const std::string& relative, const std::string& text) {
        fs::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative, std::ios::binary) << text;
    };
    make("proj/.git/HEAD", "ref: refs/heads/main\n");
    // Another project and a folder of plain files, each standing exactly where the game folder
    // would go.
    make("other/proj/zuv.project", "[project]\ntitle = \"Another\"\n");
    make("files/proj/holiday.txt", "pictures");
    struct Case {
        const char* output;
        const char* untouched;
        const char* message;
    };
    for (const Case& c : {
             Case{".", "", "which holds the project"},
             Case{"proj", "", "is the project itself"},
             Case{"proj/scripts", "", "lies inside the project"},
             Case{"other", "other/proj", "other/proj already exists and was not made by an export"},
             Case{"files", "files/proj", "files/proj already exists and was not made by an export"},
         }) {
        // Taken anew for each row, so a change is pinned on the export that made it.
        const auto before = zuv_editor::testing::folder_snapshot(dir_ / "proj");
        const fs::path untouched = dir_ / c.untouched;
        // An empty name marks the rows where only the project is at stake. Joined to dir_ it would
        // mean the whole test folder, where the run itself writes stderr.txt, so no second
        // snapshot is taken.
        const bool theirs_there = *c.untouched != '\0';
        const auto theirs =
            theirs_there ? zuv_editor::testing::folder_snapshot(untouched) : decltype(before){};
        const Outcome outcome = run(std::string("proj --export ") + c.output + " --platform linux");
        EXPECT_EQ(outcome.code, 1) << c.output;
        EXPECT_TRUE(outcome.out.empty()) << c.output << ": " << outcome.out;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos)
            << c.output << ": " << outcome.err;
        EXPECT_EQ(zuv_editor::testing::folder_snapshot(dir_ / "proj"), before) << c.output;
        if (theirs_there) {
            EXPECT_EQ(zuv_editor::testing::folder_snapshot(untouched), theirs) << c.output;
        }
    }

    // A game folder an earlier export made is replaced whole.
    ASSERT_EQ(run("proj --export out --platform linux").code, 0);
    // A file the new export does not produce. It would survive if the new game were merely written
    // over the old one.
    make("out/proj/stale.txt", "from before");
    const Outcome again = run("proj --export out --platform linux");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, "Exported to out/proj\n");
    EXPECT_FALSE(fs::exists(dir_ / "out" / "proj" / "stale.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "out" / "proj" / "game" / "zuv.project"));
}

// The folders an export builds in and keeps the previous game in while it
// swaps, `.<title>.zuv-partial` and `.<title>.zuv-old`, are removed only
// when an export made them; a folder, a file or a link of the user's at
// either name is refused before anything is written, and left byte for
// byte as it was.
TEST_F(HeadlessExport, SideFoldersThatAreNotAnExportsAreLeftAsTheyAre) {
    retitle("proj");
    const auto make = [&](const std::string& relative, const std::string& text) {
        fs::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative, std::ios::binary) << text;
    };
    // The target of the link in the last row, compared separately because the export might spare
    // the link and still empty the folder behind it.
    make("mine/letter.txt", "dear user");
    struct Case {
        const char* name;  // in out/
        // Run only after `out` has been emptied for its row, so the rows do not see each other's
        // files.
        std::function<void()> place;
        const char* message;
    };
    // Both names are tried with a folder of the user's and with a link, and the second with a
    // plain file as well. `gone` is never made, so one link leads nowhere and the other to a real
    // folder, and both must be recognised as links.
    const Case cases[] = {
        {".proj.zuv-partial", [&] { make("out/.proj.zuv-partial/draft.txt", "the user's"); },
         "out/.proj.zuv-partial already exists and was not made by an export"},
        {".proj.zuv-old", [&] { make("out/.proj.zuv-old/draft.txt", "the user's"); },
         "out/.proj.zuv-old already exists and was not made by an export"},
        {".proj.zuv-old", [&] { make("out/.proj.zuv-old", "a file"); },
         "out/.proj.zuv-old already exists and was not made by an export"},
        {".proj.zuv-old",
         [&] { fs::create_directory_symlink(dir_ / "gone", dir_ / "out" / ".proj.zuv-old"); },
         "out/.proj.zuv-old is a link, so it is left as it is"},
        {".proj.zuv-partial",
         [&] { fs::create_directory_symlink(dir_ / "mine", dir_ / "out" / ".proj.zuv-partial"); },
         "out/.proj.zuv-partial is a link, so it is left as it is"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        c.place();
        // Taken after the obstacle is in place. An equal snapshot later means that it is unchanged
        // and also that nothing was added beside it.
        const auto before = zuv_editor::testing::folder_snapshot(dir_ / "out");
        const auto mine = zuv_editor::testing::folder_snapshot(dir_ / "mine");
        const Outcome outcome = run("proj --export out --platform linux");
        EXPECT_EQ(outcome.code, 1) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(zuv_editor::testing::folder_snapshot(dir_ / "out"), before) << c.message;
        EXPECT_EQ(zuv_editor::testing::folder_snapshot(dir_ / "mine"), mine) << c.message;
    }

    // What an export left there itself goes: a game folder set aside by a
    // swap that was cut short, and then a build folder a killed build left.
    fs::remove_all(dir_ / "out");
    ASSERT_EQ(run("proj --export out --platform linux").code, 0);
    // Leaves things as they are midway through a swap: the previous game is set aside and nothing
    // stands in its place yet.
    fs::rename(dir_ / "out" / "proj", dir_ / "out" / ".proj.zuv-old");
    const Outcome after_swap = run("proj --export out --platform linux");
    ASSERT_EQ(after_swap.code, 0) << after_swap.err;
    // Looked at without following links, so a link left behind under this name would be noticed
    // too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "out" / ".proj.zuv-old")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "out" / ".proj.zuv-partial")));
    // The marker of an unfinished build must not travel into the finished game.
    EXPECT_FALSE(fs::exists(dir_ / "out" / "proj" / ".zuv-export-partial"));
    fs::copy(dir_ / "out" / "proj", dir_ / "out" / ".proj.zuv-partial",
             fs::copy_options::recursive);
    // Turns the copy of a finished game into an unfinished build: the marker of a completed export
    // goes and the partial one takes its place. The export may remove the folder because of that
    // marker.
    fs::remove(dir_ / "out" / ".proj.zuv-partial" / ".zuv-export");
    make("out/.proj.zuv-partial/.zuv-export-partial", "");
    const Outcome after_kill = run("proj --export out --platform linux");
    ASSERT_EQ(after_kill.code, 0) << after_kill.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "out" / ".proj.zuv-partial")));
    // The finished game carries this marker, which is how a later export can tell the folder from
    // one of the user's.
    EXPECT_TRUE(fs::exists(dir_ / "out" / "proj" / ".zuv-export"));
}

namespace {

// The editor draws SVG files by starting its own program in the renderer
// mode: a picture comes back whole, and a file that aborts the renderer is
// a refusal while the caller goes on.
TEST(EditorRendererMode, ThePictureComesBackAndAnAbortIsARefusal) {
    // Pictures are drawn by the editor program named here and not by the test's own process, so an
    // abort there cannot end the test.
    zuv_editor::set_picture_renderer(
        {.command = {ZUV_EDITOR_PATH, std::string(zuv_editor::kRenderPictureMode)}});
    // A view of the text without a copy, so the text has to outlive it; the string literals below
    // do.
    const auto bytes = [](std::string_view text) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                             text.size());
    };
    auto drawn = zuv_editor::picture_thumbnail(
        bytes(R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="100">)"
              R"(<rect width="300" height="100" fill="#00ff00"/></svg>)"),
        "svg");
    ASSERT_TRUE(drawn) << drawn.error().text();
    EXPECT_EQ(drawn->width, 300u);
    EXPECT_EQ(drawn->height, 100u);
    // Four bytes a pixel, 120000 in all, so the picture is neither scaled nor cut short.
    ASSERT_EQ(drawn->pixels.size(), 300u * 100u * 4u);
    // The first pixel's green value, full for the fill #00ff00. The last byte of all, checked
    // next, is the alpha of the bottom right pixel, so the drawing reached the far corner.
    EXPECT_EQ(drawn->pixels[1], 255);
    EXPECT_EQ(drawn->pixels.back(), 255);

    // The font size is just below the largest float, about 3.4e38, and is there to make the
    // renderer abort.
    auto aborted = zuv_editor::picture_thumbnail(
        bytes(R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
              R"(<text x="4" y="40" font-size="3e38">Zuv</text></svg>)"),
        "svg");
    // Put back before the checks below, as a failed ASSERT leaves the test at once.
    zuv_editor::set_picture_renderer({});
    ASSERT_FALSE(aborted);
    // The refusal names the signal, which tells an abort apart from a renderer that ended with an
    // error of its own.
    EXPECT_TRUE(aborted.error().text().starts_with("The SVG renderer ended by SIGABRT"))
        << aborted.error().text();
}

}  // namespace
