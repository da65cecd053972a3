/*
 * Checks which targets are handed to the desktop's opener and how a command-line tool is probed
 * for. Scripts stand in for the real programs and record their arguments, so a test can tell what
 * was started and with what. A refusal is shown both by the error text and by the lack of a
 * record. `PATH` and the working directory belong to the whole process, so the tests that change
 * them put them back for those that follow.
 */
#include "zuv_editor_platform/shell.hpp"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "fake_programs.hpp"

namespace {

using namespace std::chrono_literals;
using zuv_editor_test::FakePrograms;
using zuv_editor_test::TempFolder;
namespace fs = std::filesystem;

using Args = std::vector<std::string>;

TEST(OpenInShell, RefusesEverythingButWebAddressesAndExistingPaths) {
    FakePrograms fakes;
    fakes.add_recording("xdg-open");
    const char* refused[] = {
        "file:///etc/passwd",
        "smb://x",
        "",
        "javascript:alert(1)",
        "ftp://host/file",
        "https://a b",  // white space would let the handler split it
        "https://a\nb",
        "zuv-no-such-folder/inside",
    };
    for (const char* target : refused) {
        auto opened = zuv_editor::open_in_shell(target);
        ASSERT_FALSE(opened) << target;
        EXPECT_EQ(opened.error().text(),
                  fmt::format("cannot open `{}`: only http:// and https:// addresses and existing "
                              "files or folders are opened",
                              target));
    }
    // An opener started by mistake would run as a separate process and write its record a little
    // later, so looking at once could miss it.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(fakes.record("xdg-open")));
}

// What a service hands over opens only as a web address, even when a file
// of that name exists.
TEST(OpenWebAddress, RefusesPathsThatOpenInShellWouldOpen) {
    FakePrograms fakes;
    fakes.add_recording("xdg-open");
    TempFolder folder;
    // The file really exists, so the refusal below cannot come from a missing path.
    const std::string file = (folder.path() / "page.desktop").string();
    std::ofstream(file) << "x";
    for (const std::string& target : {file, std::string("file://") + file, std::string("")}) {
        auto opened = zuv_editor::open_web_address(target);
        ASSERT_FALSE(opened) << target;
        EXPECT_EQ(opened.error().text(),
                  fmt::format("cannot open `{}`: only http:// and https:// addresses are opened",
                              target));
    }
    // The scheme is matched without regard to case, while white space still disqualifies an
    // address.
    EXPECT_TRUE(zuv_editor::is_web_address("HTTPS://example.com/top-up"));
    EXPECT_FALSE(zuv_editor::is_web_address("https://a b"));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(fakes.record("xdg-open")));
}

TEST(OpenInShell, HandsTheTargetToXdgOpenAsOneArgument) {
    FakePrograms fakes;
    fakes.add_recording("xdg-open");
    TempFolder folder;
    fs::create_directories(folder / "with spaces & more");
    folder.write("-h", "");
    const fs::path old_cwd = fs::current_path();
    // The relative target `-h` is looked up in the working directory, so it counts as an existing
    // path only from inside this folder.
    fs::current_path(folder.path());
    const struct {
        std::string target;
        std::string argument;
    } rows[] = {
        {"https://a/?b&c", "https://a/?b&c"},
        {"HTTP://Host/x;y|z", "HTTP://Host/x;y|z"},
        {(folder / "with spaces & more").string(), (folder / "with spaces & more").string()},
        // A relative path goes as an absolute one, so it can never read as an option.
        {"-h", (fs::current_path() / "-h").string()},
    };
    for (const auto& row : rows) {
        // Without this, the arguments left by the previous row could be taken for those of this
        // one.
        fs::remove(fakes.record("xdg-open"));
        ASSERT_TRUE(zuv_editor::open_in_shell(row.target)) << row.target;
        EXPECT_EQ(fakes.arguments_of("xdg-open"), Args{row.argument}) << row.target;
    }
    fs::current_path(old_cwd);
}

TEST(OpenInShell, AMissingOpenerIsTheError) {
    TempFolder empty;
    // Copied into a string because `setenv` may invalidate the pointer that `getenv` returned.
    const std::string old_path = std::getenv("PATH");
    ::setenv("PATH", empty.path().c_str(), 1);
    auto opened = zuv_editor::open_in_shell("https://a/");
    ::setenv("PATH", old_path.c_str(), 1);
    // `PATH` is restored before this point because a failed `ASSERT` leaves the test at once.
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(),
              "opening `https://a/`: cannot start `xdg-open`: No such file or directory");
}

TEST(CommandAvailable, TrueForAnyToolThatRunsToItsEnd) {
    FakePrograms fakes;
    // Exit status 2 still counts as available: the probe asks whether the tool can be run, not
    // whether it accepts the option.
    fakes.add("zuv-fails", "echo 'bad option' >&2; exit 2\n");
    fakes.add_recording("zuv-tool");
    fakes.add("zuv-shim.cmd", "exit 0\n");
    fakes.add("zuv-shim.bat", "exit 0\n");
    // The file is found by name but lacks the execute permission, so it cannot be started.
    const fs::path not_executable = fakes.add("zuv-plain", "exit 0\n");
    fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_TRUE(zuv_editor::command_available("zuv-fails"));
    EXPECT_TRUE(zuv_editor::command_available("zuv-tool"));
    EXPECT_EQ(fakes.arguments_of("zuv-tool"), Args{"--version"});
    EXPECT_FALSE(zuv_editor::command_available("zuv-no-such-tool"));
    EXPECT_FALSE(zuv_editor::command_available("zuv-shim"));  // only batch shims of that name
    EXPECT_FALSE(zuv_editor::command_available("zuv-plain"));
}

TEST(CommandAvailable, AHangingProbeIsKilledAtTheLimit) {
    FakePrograms fakes;
    TempFolder folder;
    // `exec` turns the shell into `sleep` under the same process id, so the id written by `$$` is
    // that of the process which hangs.
    fakes.add("zuv-hangs", "echo $$ > '" + (folder / "pid").string() + "'\nexec sleep 30\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(zuv_editor::command_available("zuv-hangs", 300ms));
    // Ten seconds lies well above the 300 ms limit, leaving room for a slow machine, and well
    // below the 30 s sleep, so waiting for the program to end by itself would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    const pid_t pid = std::stoi(folder.read("pid"));
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
    // has waited for still exists, so the call would succeed for it.
    EXPECT_NE(::kill(pid, 0), 0);  // killed and reaped
}

}  // namespace
