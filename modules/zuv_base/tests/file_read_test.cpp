#include "zuv_base/file_read.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using zuv_base::FollowLinks;

class ReadRegularFile : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) /
                ("file_read_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

// What can stand where a file is expected, and what reading it with a limit
// of four bytes gives: its bytes, or the refusal (`{}` is the path).
TEST_F(ReadRegularFile, OnlyRegularFilesWithinTheLimitAreRead) {
    std::ofstream(root_ / "four") << "1234";
    std::ofstream(root_ / "five") << "12345";
    std::ofstream(root_ / "empty");
    fs::create_directory(root_ / "folder");
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root_ / "zero");
    fs::create_symlink("four", root_ / "near");
    struct Case {
        std::string name;
        std::optional<std::string> bytes = std::nullopt;  // none: refused with `error`
        std::string error = {};
        FollowLinks follow = FollowLinks::Yes;
    };
    const Case cases[] = {
        {.name = "four", .bytes = "1234"},  // the limit itself is allowed
        {.name = "empty", .bytes = ""},
        {.name = "near", .bytes = "1234"},
        {.name = "five", .error = "{} is larger than 4 bytes"},
        {.name = "folder", .error = "{} is not a regular file"},
        {.name = "fifo", .error = "{} is not a regular file"},
        {.name = "zero", .error = "{} is not a regular file"},
        {.name = "near", .error = "{} is not a regular file", .follow = FollowLinks::No},
        {.name = "missing", .error = "No such file or directory"},
    };
    for (const Case& c : cases) {
        const fs::path path = root_ / c.name;
        auto read = zuv_base::read_regular_file(path, 4, c.follow);
        if (c.bytes) {
            ASSERT_TRUE(read) << c.name << ": " << read.error().text();
            EXPECT_EQ(std::string(read->begin(), read->end()), *c.bytes) << c.name;
        } else {
            ASSERT_FALSE(read) << c.name;
            std::string expected = c.error;
            if (auto at = expected.find("{}"); at != std::string::npos)
                expected.replace(at, 2, path.string());
            EXPECT_EQ(read.error().text(), expected) << c.name;
        }
    }
}

// A file whose size says nothing of its content is still held to the limit
// by what reading it gives.
TEST_F(ReadRegularFile, TheLimitHoldsForFilesThatGiveMoreThanTheirSize) {
    const fs::path status = "/proc/self/status";  // a regular file of size 0
    ASSERT_EQ(fs::file_size(status), 0u);
    auto whole = zuv_base::read_regular_file(status, 1 << 20);
    ASSERT_TRUE(whole) << whole.error().text();
    EXPECT_GT(whole->size(), 16u);
    auto bounded = zuv_base::read_regular_file(status, 16);
    ASSERT_FALSE(bounded);
    EXPECT_EQ(bounded.error().text(), "/proc/self/status is larger than 16 bytes");
}

// A file's start: cut at the limit and said so, the same refusals but for
// the size, and a size of 0 that reads as more still cut.
TEST_F(ReadRegularFile, AStartIsCutAtTheLimit) {
    std::ofstream(root_ / "four") << "1234";
    std::ofstream(root_ / "five") << "12345";
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::optional<std::string> bytes = std::nullopt;  // none: refused
        bool cut = false;
    };
    const Case cases[] = {
        {.path = root_ / "four", .bytes = "1234"},
        {.path = root_ / "five", .bytes = "1234", .cut = true},
        {.path = "/proc/self/status", .bytes = "Name", .cut = true},
        {.path = root_ / "fifo"},
    };
    // The bytes' reader and the text's read alike.
    for (const Case& c : cases) {
        auto start = zuv_base::read_regular_file_start(c.path, 4);
        auto text = zuv_base::read_regular_text_start(c.path, 4);
        if (!c.bytes) {
            ASSERT_FALSE(start) << c.path;
            ASSERT_FALSE(text) << c.path;
            EXPECT_EQ(start.error().text(), c.path.string() + " is not a regular file");
            EXPECT_EQ(text.error().text(), start.error().text());
            continue;
        }
        ASSERT_TRUE(start) << c.path << ": " << start.error().text();
        ASSERT_TRUE(text) << c.path << ": " << text.error().text();
        EXPECT_EQ(std::string(start->bytes.begin(), start->bytes.end()), *c.bytes) << c.path;
        EXPECT_EQ(text->text, *c.bytes) << c.path;
        EXPECT_EQ(start->cut, c.cut) << c.path;
        EXPECT_EQ(text->cut, c.cut) << c.path;
    }
}

TEST(SizeText, WholeUnitsOrBytes) {
    struct Case {
        std::uint64_t bytes;
        std::string text;
    };
    const Case cases[] = {
        {.bytes = 0, .text = "0 bytes"},
        {.bytes = 1000, .text = "1000 bytes"},
        {.bytes = 1024, .text = "1 KB"},
        {.bytes = 1536, .text = "1536 bytes"},
        {.bytes = 256 << 10, .text = "256 KB"},
        {.bytes = 1 << 20, .text = "1 MB"},
        {.bytes = std::uint64_t{4} << 30, .text = "4096 MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(zuv_base::size_text(c.bytes), c.text) << c.bytes;
}

}  // namespace
