#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "export_fixture.hpp"
#include "zuv_editor_export/export.hpp"
#include "zuv_export_security/trust_slot.hpp"

namespace zuv_editor::testing {
namespace {

namespace fs = std::filesystem;
using zuv_export_security::Protection;

bool executable(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0111) == 0111;
}

TEST(GameFileStem, TitlesBecomeSafeStems) {
    struct Case {
        std::string_view title, stem, linux_player, windows_player;
    };
    for (const Case& c : {
             Case{" My Game! ", "My_Game", "My_Game", "My_Game.exe"},
             Case{"???", "Game", "Game", "Game.exe"},
             Case{"game", "game", "game-player", "game.exe"},
             Case{"Space-Run 2", "Space-Run_2", "Space-Run_2", "Space-Run_2.exe"},
         }) {
        const std::string stem = export_::game_file_stem(c.title);
        EXPECT_EQ(stem, c.stem) << c.title;
        EXPECT_EQ(export_::player_name("linux", stem), c.linux_player) << c.title;
        EXPECT_EQ(export_::player_name("windows", stem), c.windows_player) << c.title;
    }
}

TEST(DefaultOutputFolder, CleansTheTitleIntoOneFolderName) {
    EXPECT_EQ(export_::default_output_folder(" a/b:c. ").filename(), "a_b_c");
    EXPECT_EQ(export_::default_output_folder("...").filename(), "Game");
    EXPECT_EQ(export_::default_output_folder("x").parent_path().filename(), "ZuvBuilds");
}

using ExportJobTest = ExportFixture;

TEST_F(ExportJobTest, StandardLinuxFolderHoldsTheGameAndARunnablePlayer) {
    scratch.write("project/assets/a.txt", "a");
    scratch.write("project/.git/HEAD", "ref");
    for (const char* left_out : {"build/x", "target/x", "export/x", "assets/build/x",
                                 "assets/deep/target/x", "assets/export/x", "assets/.hidden"})
        scratch.write(std::string("project/") + left_out, "no");
    scratch.write("secret.txt", "the user's own file");
    fs::create_symlink(scratch.path() / "secret.txt", project / "assets" / "outside.txt");
    fs::create_directories(project / "assets" / "loop");
    fs::create_directory_symlink(project / "assets", project / "assets" / "loop" / "back");

    auto done = export_::run_export_job(job("linux"));
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(*done, output / "My_Game");
    EXPECT_EQ(scratch.read("out/My_Game/ZUV-LICENSE.txt"), export_::licence_text());
    EXPECT_NE(export_::licence_text().find("\r\n"), std::string_view::npos);
    EXPECT_TRUE(executable(output / "My_Game" / "My_Game"));
    EXPECT_EQ(scratch.read("out/My_Game/My_Game"), fake_player());
    EXPECT_EQ(scratch.read("out/My_Game/game/assets/a.txt"), "a");
    EXPECT_EQ(scratch.read("out/My_Game/game/main.zscene"), "scene");
    for (const char* absent :
         {".git", "build", "target", "export", "assets/build", "assets/deep/target",
          "assets/export", "assets/.hidden", "assets/outside.txt"})
        EXPECT_FALSE(scratch.exists(std::string("out/My_Game/game/") + absent)) << absent;
    EXPECT_FALSE(scratch.exists("out/.My_Game.zuv-partial"));
}

TEST_F(ExportJobTest, AnOutputFolderInAPartTheCopyLeavesOutIsNotCopiedIntoItself) {
    scratch.write("project/assets/kept.txt", "kept");
    output = project / "export" / "linux";
    ASSERT_TRUE(export_::run_export_job(job("linux")));
    // The second export sees the first one's folder inside the project.
    auto again = export_::run_export_job(job("linux"));
    ASSERT_TRUE(again) << again.error().text();
    const fs::path game = output / "My_Game" / "game";
    EXPECT_TRUE(fs::exists(game / "assets" / "kept.txt"));
    EXPECT_FALSE(fs::exists(game / "export"));
    EXPECT_FALSE(fs::exists(output / ".My_Game.zuv-old"));
}

// Where a platform's export puts the game and its marker.
struct Layout {
    const char* platform;
    const char* folder;
    const char* marker;
};

// Every layout carries the marker, so a later export replaces it whole; a
// folder without it, an export older than the marker included, stays.
TEST_F(ExportJobTest, OnlyAFolderAnEarlierExportMadeIsReplaced) {
    for (const Layout& c : {
             Layout{"linux", "My_Game", ".zuv-export"},
             Layout{"mac", "My_Game.app", "Contents/Resources/.zuv-export"},
             Layout{"web", "My_Game", ".zuv-export"},
         }) {
        const fs::path game = output / c.folder;
        auto first = export_::run_export_job(job(c.platform));
        ASSERT_TRUE(first) << c.platform << ": " << first.error().text();
        ASSERT_EQ(*first, game);
        EXPECT_TRUE(fs::is_regular_file(game / c.marker)) << c.platform;
        scratch.write(fmt::format("out/{}/stale.txt", c.folder), "from before");
        auto second = export_::run_export_job(job(c.platform));
        ASSERT_TRUE(second) << c.platform << ": " << second.error().text();
        EXPECT_FALSE(fs::exists(game / "stale.txt")) << c.platform;

        fs::remove(game / c.marker);
        const auto before = folder_snapshot(output);
        auto refused = export_::run_export_job(job(c.platform));
        ASSERT_FALSE(refused) << c.platform;
        EXPECT_EQ(refused.error().text(),
                  fmt::format("{} already exists and was not made by an export, so it is left as "
                              "it is. Remove or rename it, or choose another export folder.",
                              game.string()));
        EXPECT_EQ(folder_snapshot(output), before) << c.platform;
        fs::remove_all(output);
    }
}

// The system calls that change what is on disk whatever their arguments:
// they write, make, rename or remove a file or folder, or change its mode.
constexpr long kChangingCalls[] = {
    SYS_write,     SYS_pwrite64,  SYS_writev,          SYS_pwritev,   SYS_pwritev2,
    SYS_openat2,   SYS_mkdirat,   SYS_renameat,        SYS_renameat2, SYS_unlinkat,
    SYS_linkat,    SYS_symlinkat, SYS_fchmod,          SYS_fchmodat,  SYS_truncate,
    SYS_ftruncate, SYS_fallocate, SYS_copy_file_range, SYS_sendfile,  SYS_splice,
#ifdef __x86_64__
    SYS_creat,     SYS_mkdir,     SYS_rename,          SYS_unlink,    SYS_rmdir,
    SYS_link,      SYS_symlink,   SYS_chmod,
#endif
};

// Whether a system call about to run changes what is on disk: one of the
// calls above, or an open for writing.
bool changes_files(const __ptrace_syscall_info& call) {
    const auto writes = [](std::uint64_t flags) {
        return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
    };
    const auto nr = static_cast<long>(call.entry.nr);
    if (nr == SYS_openat) return writes(call.entry.args[2]);
#ifdef __x86_64__
    if (nr == SYS_open) return writes(call.entry.args[1]);
#endif
    return std::ranges::find(kChangingCalls, nr) != std::end(kChangingCalls);
}

// Whether a system call about to run starts a thread or a process.
bool starts_another(const __ptrace_syscall_info& call) {
    const auto nr = static_cast<long>(call.entry.nr);
#ifdef __x86_64__
    if (nr == SYS_fork || nr == SYS_vfork) return true;
#endif
    return nr == SYS_clone || nr == SYS_clone3;
}

// How a traced run ended: killed as asked, or else with its exit code
// (128 and the signal when one ended it; -1 when it could not be traced).
struct TracedRun {
    bool killed = false;
    int code = 0;
};

// Runs `work` in a child process, traced at each system call and ended by
// SIGKILL just before its `kill_at`-th call that changes files (counting
// from 1), as a `kill -9` would end it there. Between two such calls the
// disk does not change, so these kills leave every state a kill at any
// instant can leave. A child that starts a thread or a process fails the
// run, as the tracer would not see their calls.
TracedRun run_killed_at(std::size_t kill_at, const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
        ::raise(SIGSTOP);
        bool done = false;
        try {
            done = work();
        } catch (...) {
        }
        ::_exit(done ? 0 : 2);
    }
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return {.code = -1};
    }
    const auto end_child = [&] {
        int ignored = 0;
        ::kill(child, SIGKILL);
        ::waitpid(child, &ignored, 0);
    };
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) !=
            0) {
        ADD_FAILURE() << "the export could not be traced: " << std::strerror(errno);
        end_child();
        return {.code = -1};
    }
    std::size_t changes = 0;
    int deliver = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0 ||
            ::waitpid(child, &status, 0) != child) {
            ADD_FAILURE() << "lost the traced export: " << std::strerror(errno);
            end_child();
            return {.code = -1};
        }
        deliver = 0;
        if (WIFEXITED(status)) return {.code = WEXITSTATUS(status)};
        if (WIFSIGNALED(status)) return {.code = 128 + WTERMSIG(status)};
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info call{};
        ::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call);
        if (call.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
        if (starts_another(call)) {
            ADD_FAILURE() << "the traced export started a thread or a process";
            end_child();
            return {.code = -1};
        }
        if (changes_files(call) && ++changes == kill_at) {
            end_child();
            return {.killed = true};
        }
    }
}

// Whether this machine lets a process trace its own child (a sandbox may
// forbid ptrace altogether).
bool can_trace_a_child() {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    if (child < 0) return false;
    int status = 0;
    const bool stopped = ::waitpid(child, &status, 0) == child && WIFSTOPPED(status);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return stopped;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// An export killed anywhere, over an earlier game, leaves only what the
// next export knows as its own: that export succeeds, and nothing but the
// game folder stays beside it. The kills fall while the build folder is
// made and filled, and while the previous game is set aside and removed.
TEST_F(ExportJobTest, AnExportKilledAtAnyFileCallBlocksNoLaterExport) {
    if (!can_trace_a_child()) GTEST_SKIP() << "this machine lets no process trace its child";
    for (const Layout& c : {
             Layout{"linux", "My_Game", ".zuv-export"},
             Layout{"mac", "My_Game.app", "Contents/Resources/.zuv-export"},
         }) {
        SCOPED_TRACE(c.platform);
        const export_::ExportJob exported = job(c.platform);
        ASSERT_TRUE(export_::run_export_job(exported));
        std::size_t kill_at = 1;
        for (;; ++kill_at) {
            const TracedRun run = run_killed_at(
                kill_at, [&] { return export_::run_export_job(exported).has_value(); });
            if (!run.killed) {
                EXPECT_EQ(run.code, 0) << "the traced export failed";
                break;
            }
            auto next = export_::run_export_job(exported);
            ASSERT_TRUE(next) << "killed before file call " << kill_at << ": "
                              << next.error().text();
            EXPECT_EQ(names_in(output), std::vector<std::string>{c.folder}) << kill_at;
            EXPECT_TRUE(fs::is_regular_file(*next / c.marker)) << kill_at;
        }
        EXPECT_GT(kill_at, 1u) << "the tracer saw no file call";
        fs::remove_all(output);
    }

    // A folder of the user's at either name, with nothing of an export's
    // beside it, still stays as it is.
    for (const char* folder : {".My_Game.zuv-partial", ".My_Game.zuv-old"}) {
        SCOPED_TRACE(folder);
        fs::remove_all(output);
        scratch.write(fmt::format("out/{}/mine.txt", folder), "the user's");
        const auto before = folder_snapshot(output);
        auto refused = export_::run_export_job(job("linux"));
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().text().find("was not made by an export"), std::string::npos)
            << refused.error().text();
        EXPECT_EQ(folder_snapshot(output), before);
    }
}

// A job whose platform an installed Hook's exporter serves: a shell script
// run with its work folder, "{out}", as its one argument.
export_::ExportJob hook_job(const ExportFixture& fixture, std::string_view script) {
    fixture.scratch.write("hook/export.sh", "#!/bin/sh\n" + std::string(script));
    const fs::path folder = fixture.scratch.path() / "hook";
    fs::permissions(folder / "export.sh", fs::perms::owner_all);
    export_::ExportJob hooked = fixture.job("linux");
    hooked.status.kind = PlatformStatus::Kind::HookExport;
    zuv_circuit::HookExporter exporter;
    exporter.folder = folder;
    exporter.program = "export.sh";
    exporter.args = {"{out}"};
    hooked.status.exporter = std::move(exporter);
    return hooked;
}

// A Hook's exporter is given its work folder empty, whatever an earlier
// export left there: its result, an empty one included, replaces the
// previous one, and nothing of the export's own stays beside it.
TEST_F(ExportJobTest, AHookIsGivenItsWorkFolderEmpty) {
    const std::string listing = (scratch.path() / "listing.txt").string();
    struct Run {
        const char* writes;  // the shell text that fills "$1"
        std::vector<std::string> result;
    };
    const Run runs[] = {
        {.writes = "echo built > \"$1/game.txt\"", .result = {".zuv-export", "game.txt"}},
        {.writes = ":", .result = {".zuv-export"}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.writes);
        auto done = export_::run_export_job(
            hook_job(*this, fmt::format("ls -A \"$1\" > '{}'\n{}\n", listing, run.writes)));
        ASSERT_TRUE(done) << done.error().text();
        EXPECT_EQ(scratch.read("listing.txt"), "");
        std::vector<std::string> result;
        for (const fs::directory_entry& entry : fs::directory_iterator(*done))
            result.push_back(entry.path().filename().string());
        std::ranges::sort(result);
        EXPECT_EQ(result, run.result);
        std::vector<std::string> beside;
        for (const fs::directory_entry& entry : fs::directory_iterator(output))
            beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{"My_Game"});
    }
}

// A build folder left without the export's partial marker, by an export
// cut short before it wrote the marker or by the user, blocks the export
// with a sentence that names it and says removing it lets the export go on;
// a Hook's work folder with its marker beside it, as a killed export left
// it, simply goes.
TEST_F(ExportJobTest, AnUnmarkedBuildFolderIsNamedAsPerhapsAnInterruptedExport) {
    struct Case {
        bool hook;
        const char* folder;
    };
    for (const Case& c : {Case{.hook = false, .folder = ".My_Game.zuv-partial"},
                          Case{.hook = true, .folder = ".My_Game.zuv-hook-partial"}}) {
        SCOPED_TRACE(c.folder);
        const export_::ExportJob exported =
            c.hook ? hook_job(*this, "echo built > \"$1/a\"\n") : job("linux");
        const fs::path left = output / c.folder;
        fs::create_directories(left);
        auto refused = export_::run_export_job(exported);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text(),
                  fmt::format("{} already exists and was not made by an export, so it is left as "
                              "it is. It may be what an interrupted export left behind: removing "
                              "it lets the export go on. Or rename it, or choose another export "
                              "folder.",
                              left.string()));
        EXPECT_TRUE(fs::is_directory(left));
        fs::remove(left);
        ASSERT_TRUE(export_::run_export_job(exported));
        fs::remove_all(output);
    }
    // The partial marker of a Hook's work folder stands beside it.
    const export_::ExportJob hooked = hook_job(*this, "echo built > \"$1/a\"\n");
    scratch.write("out/.My_Game.zuv-hook-partial/half.txt", "from a killed export");
    scratch.write("out/.My_Game.zuv-hook-partial.zuv-export-partial", "");
    auto done = export_::run_export_job(hooked);
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_FALSE(fs::exists(*done / "half.txt"));
    EXPECT_FALSE(scratch.exists("out/.My_Game.zuv-hook-partial"));
    EXPECT_FALSE(scratch.exists("out/.My_Game.zuv-hook-partial.zuv-export-partial"));
}

// The refusals come before anything is written or built, and hold for a
// Hook's exporter as for the engine's own layouts.
TEST_F(ExportJobTest, NoExportWritesIntoOverOrAroundTheProject) {
    scratch.write("project/.git/HEAD", "ref");
    scratch.write("project/scripts/a.x", "script");
    fs::create_directory_symlink(project, scratch.path() / "link-to-project");
    struct Case {
        fs::path output;
        std::string title;
        const char* message;
    };
    const fs::path parent = scratch.path();
    for (const Case& c : {
             Case{parent, "project", "which holds the project"},
             Case{parent.parent_path(), parent.filename().string(), "which holds the project"},
             Case{parent / "link-to-project" / ".", "x", "is the project itself"},
             Case{project, "scripts", "is the project itself"},
             Case{project / "scripts" / "new", "x", "lies inside the project"},
             Case{parent / "link-to-project" / "scripts", "x", "lies inside the project"},
         }) {
        const auto before = folder_snapshot(project);
        for (const bool hook : {false, true}) {
            export_::ExportJob refused = job("linux", c.title);
            refused.output = c.output;
            if (hook) {
                refused.status.kind = PlatformStatus::Kind::HookExport;
                refused.status.exporter = zuv_circuit::HookExporter{};
            }
            auto done = export_::run_export_job(refused);
            ASSERT_FALSE(done) << c.output << " " << c.title;
            EXPECT_NE(done.error().text().find(c.message), std::string::npos)
                << done.error().text();
        }
        EXPECT_EQ(folder_snapshot(project), before) << c.output;
    }
}

TEST_F(ExportJobTest, EncryptedExportSealsTheGameAndPatchesOnlyTheSlot) {
    export_::ExportJob encrypted = job("linux");
    encrypted.protection = Protection::Encrypted;
    encrypted.key_path = make_key();
    auto done = export_::run_export_job(encrypted);
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_TRUE(fs::exists(*done / "game.zuvseal"));
    EXPECT_FALSE(fs::exists(*done / "game"));
    const std::string original = fake_player();
    const std::string patched = scratch.read("out/My_Game/My_Game");
    ASSERT_EQ(patched.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
        const bool in_slot = i >= fake_slot_offset() && i < fake_slot_offset() + 128;
        if (!in_slot) {
            EXPECT_EQ(patched[i], original[i]) << "byte " << i;
        }
    }
    const auto* slot = reinterpret_cast<const std::uint8_t*>(patched.data()) + fake_slot_offset();
    const auto read =
        zuv_export_security::TrustSlot::read(std::span<const std::uint8_t, 128>(slot, 128));
    EXPECT_EQ(read.protection(), Protection::Encrypted);
    EXPECT_TRUE(read.content_key.has_value());
    EXPECT_TRUE(executable(*done / "My_Game"));
}

TEST_F(ExportJobTest, ProtectedExportsStopBeforeWritingAnything) {
    struct Case {
        const char* platform;
        bool with_exporter;
        const char* message;
    };
    for (const Case& c : {
             Case{"linux", false, "No publisher key yet. Create one in Export"},
             Case{"linux", true, "Installed hooks only support Standard exports"},
             Case{"steam", false, "Steam builds don't support protected exports yet"},
             Case{"web", false, "Web builds can't be encrypted"},
         }) {
        export_::ExportJob signed_job = job(c.platform);
        signed_job.protection =
            std::string_view(c.platform) == "web" ? Protection::Encrypted : Protection::Signed;
        signed_job.key_path = scratch.path() / "no-such.key";
        if (c.with_exporter) signed_job.platform.exporter = zuv_circuit::HookExporter{};
        auto done = export_::run_export_job(signed_job);
        ASSERT_FALSE(done) << c.platform;
        EXPECT_NE(done.error().text().find(c.message), std::string::npos) << done.error().text();
        EXPECT_FALSE(fs::exists(output)) << c.platform;
    }
}

TEST_F(ExportJobTest, AFailedExportKeepsThePreviousGame) {
    ASSERT_TRUE(export_::run_export_job(job("linux")));
    export_::ExportJob broken = job("linux");
    broken.status.player = editor / "players" / "gone";
    auto failed = export_::run_export_job(broken);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text().find("reading"), std::string::npos) << failed.error().text();
    EXPECT_EQ(scratch.read("out/My_Game/My_Game"), fake_player());
    EXPECT_FALSE(scratch.exists("out/.My_Game.zuv-partial"));
}

TEST_F(ExportJobTest, MacExportIsAnApplicationLayout) {
    auto done = export_::run_export_job(job("mac", "Space Run"));
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(*done, output / "Space_Run.app");
    const fs::path contents = *done / "Contents";
    EXPECT_TRUE(executable(contents / "MacOS" / "Space_Run"));
    EXPECT_TRUE(fs::exists(contents / "Resources" / "ZUV-LICENSE.txt"));
    EXPECT_TRUE(fs::exists(contents / "Resources" / "game" / "main.zscene"));
    EXPECT_TRUE(fs::is_directory(contents / "Frameworks"));
    const std::string plist = scratch.read("out/Space_Run.app/Contents/Info.plist");
    EXPECT_NE(plist.find("<key>CFBundleExecutable</key><string>Space_Run</string>"),
              std::string::npos);
    EXPECT_NE(plist.find("<key>CFBundleName</key><string>Space Run</string>"), std::string::npos);
    EXPECT_NE(plist.find(".spacerun</string>"), std::string::npos);
    EXPECT_TRUE(plist.ends_with("</plist>\n"));
}

TEST(InfoPlist, EscapesTheTitleAndKeepsOnlyAlphanumericsInTheIdentifier) {
    const std::string plist = export_::info_plist("Fish & <Chips>", "Fish___Chips_");
    EXPECT_NE(plist.find("<string>Fish &amp; &lt;Chips&gt;</string>"), std::string::npos);
    EXPECT_NE(plist.find(".fishchips</string>"), std::string::npos);
    EXPECT_NE(export_::info_plist("???", "").find("game.</string>"), std::string::npos);
}

TEST_F(ExportJobTest, LibraryFilesAreFoundBesideThePlayerAndInFrameworks) {
    scratch.write("editor/players/linux/libvulkan.so", "lib");
    scratch.write("editor/players/linux/notes.txt", "no");
    fs::create_directories(editor / "players" / "linux" / "dir.so");
    scratch.write("editor/players/Frameworks/libextra.so", "lib");
    const auto found = export_::library_files("linux", editor / "players" / "linux" / "zuv-player");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].filename(), "libvulkan.so");
    EXPECT_EQ(found[1].filename(), "libextra.so");
    auto done = export_::run_export_job(job("linux"));
    ASSERT_TRUE(done);
    EXPECT_TRUE(fs::exists(*done / "libvulkan.so"));
    EXPECT_TRUE(fs::exists(*done / "libextra.so"));
}

}  // namespace
}  // namespace zuv_editor::testing
