/*
 * Checks that a file is read by name only if its resolved path lies within the given folder. Each
 * test builds a real directory tree with symbolic links, calls read_contained_file, and compares
 * either the content or the exact error text.
 */
#include "zuv_base/contained_file.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A package folder beside a folder outside it, each holding one file.
class ContainedFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the path, so tests do not share a tree. The removal below
        // clears what an aborted run may have left.
        root_ = fs::path(::testing::TempDir()) /
                ("contained_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(package() / "sub");
        fs::create_directories(outside());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test reads it.
        std::ofstream(package() / "inside.txt") << "inside";
        std::ofstream(outside() / "secret.txt") << "secret";
    }
    // remove_all deletes symbolic links themselves and does not follow them.
    void TearDown() override { fs::remove_all(root_); }

    fs::path package() const { return root_ / "package"; }
    fs::path outside() const { return root_ / "outside"; }

    fs::path root_;
};

TEST_F(ContainedFile, LinksAreFollowedOnlyWhileTheyStayInside) {
    fs::create_symlink("inside.txt", package() / "near.txt");
    fs::create_symlink(outside() / "secret.txt", package() / "far.txt");
    // A relative target is resolved from the link's own folder: two steps up from package/sub is
    // root_, and then outside/secret.txt.
    fs::create_symlink("../../outside/secret.txt", package() / "sub" / "climb.txt");
    fs::create_directory_symlink(outside(), package() / "door");
    fs::create_symlink("gone.txt", package() / "dangling.txt");
    // Canonical paths are needed because the errors name resolved locations, and the temporary
    // directory may itself lie behind a link.
    const std::string outside_secret = fs::canonical(outside() / "secret.txt").string();
    const std::string inside = fs::canonical(package()).string();
    struct Case {
        std::string name;
        std::optional<std::string> text = std::nullopt;  // none: refused with `error`
        std::string error = {};
    };
    const Case cases[] = {
        {.name = "inside.txt", .text = "inside"},
        {.name = "near.txt", .text = "inside"},
        {.name = "far.txt", .error = "far.txt links to " + outside_secret + ", outside " + inside},
        {.name = "sub/climb.txt",
         .error = "sub/climb.txt links to " + outside_secret + ", outside " + inside},
        {.name = "door/secret.txt",
         .error = "door/secret.txt links to " + outside_secret + ", outside " + inside},
        {.name = "../outside/secret.txt",
         .error = "../outside/secret.txt links to " + outside_secret + ", outside " + inside},
        {.name = "missing.txt", .error = "No such file or directory"},
        {.name = "dangling.txt", .error = "No such file or directory"},
    };
    // The name ../outside/secret.txt passes through no link, yet is refused with the same wording.
    // A name that resolves to nothing gives the system's error instead.
    for (const Case& c : cases) {
        auto read = zuv_base::read_contained_file(package(), c.name, 1024);
        if (c.text) {
            ASSERT_TRUE(read) << c.name << ": " << read.error().text();
            EXPECT_EQ(*read, *c.text) << c.name;
        } else {
            ASSERT_FALSE(read) << c.name;
            EXPECT_EQ(read.error().text(), c.error) << c.name;
        }
    }
}

TEST_F(ContainedFile, AFolderThatIsALinkIsResolvedFirst) {
    fs::create_directory_symlink(package(), root_ / "alias");
    auto read = zuv_base::read_contained_file(root_ / "alias", "inside.txt", 1024);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, "inside");
    EXPECT_FALSE(zuv_base::read_contained_file(root_ / "nowhere", "inside.txt", 1024));
}

}  // namespace
