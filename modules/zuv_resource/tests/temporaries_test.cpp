// Temporary folders named as the safe writer names its temporaries, and
// the removal of those a process left as it died.

#include <chrono>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_resource {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The id of a process that has ended, as a writer killed earlier left it.
long ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(TemporaryFolders, EachIsNewPrivateAndKnownAsItsMakers) {
    TempDir dir;
    auto first = make_temporary_folder(dir / "conversion");
    auto second = make_temporary_folder(dir / "conversion");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->parent_path(), dir.path());
    EXPECT_TRUE(first->filename().string().starts_with(fmt::format(".conversion.{}-", ::getpid())));
    struct stat info {};
    ASSERT_EQ(::stat(first->c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Its maker still runs.
    EXPECT_EQ(stale_temporary(*first), std::nullopt);

    auto refused = make_temporary_folder(dir / "missing" / "conversion");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "No such file or directory");
}

// A temporary folder goes with everything in it when its process has died
// and it was last changed before this process started; a folder of a
// process that runs, a newer one, a link or another file's stay.
TEST(TemporaryFolders, OnlyThoseLeftByAProcessThatDiedGo) {
    TempDir dir;
    dir.write("elsewhere/kept.txt", "the user's");
    const long dead = ended_process();
    struct Case {
        std::string name;
        enum Kind { folder, file, link } kind = folder;
        bool old = true;  // last changed days before this process started
        bool stays = false;
    };
    const Case cases[] = {
        {.name = fmt::format(".conversion.{}-0.tmp", dead)},
        {.name = fmt::format(".conversion.{}-1.tmp", dead), .kind = Case::file},
        {.name = fmt::format(".conversion.{}-2.tmp", dead), .old = false, .stays = true},
        {.name = fmt::format(".conversion.{}-3.tmp", ::getpid()), .stays = true},
        {.name = fmt::format(".conversion.{}-4.tmp", dead), .kind = Case::link, .stays = true},
        {.name = fmt::format(".other.{}-0.tmp", dead), .stays = true},
        {.name = fmt::format("conversion.{}-5.tmp", dead), .stays = true},
    };
    for (const Case& c : cases) {
        const fs::path path = dir / c.name;
        switch (c.kind) {
            case Case::folder:
                dir.write(c.name + "/frame-0-0.mesh", "half written");
                break;
            case Case::file:
                dir.write(c.name, "half written");
                break;
            case Case::link:
                fs::create_directory_symlink(dir / "elsewhere", path);
                break;
        }
        // Files are dated by a coarser clock than the process start: a new
        // one is dated clearly after it.
        const auto now = fs::file_time_type::clock::now();
        if (c.kind != Case::link) {
            fs::last_write_time(path,
                                c.old ? now - std::chrono::days(3) : now + std::chrono::minutes(1));
        }
    }
    EXPECT_EQ(remove_stale_temporaries_of(dir / "conversion"), 2u);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), c.stays) << c.name;
    EXPECT_EQ(testing::read_all(dir / "elsewhere" / "kept.txt"), "the user's");
}

}  // namespace
}  // namespace zuv_resource
