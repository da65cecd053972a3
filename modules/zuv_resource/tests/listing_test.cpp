/*
 * Checks which files ProjectResources lists and how file_extension splits a name. The listing
 * tests fill a throwaway folder, open a ProjectResources on it and compare exact name lists, so
 * order matters as much as content.
 */
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_resource {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(ProjectListing, SkipsHiddenBuildOutputLinksAndOtherProjects) {
    testing::TempDir dir;
    for (const char* file : {"zuv.project", "a/.cache/x.x", "build/y.x", "Build/z.x",
                             "sub/zuv.project", "sub/w.x", "s/t.x", "target/q.x", ".x", "x", "a.X",
                             "deep/er/n.png", "folder_project/zuv.project/k.x"}) {
        dir.write(file, "");
    }
    fs::create_symlink(dir / "s/t.x", dir / "link.x");
    fs::create_directory_symlink(dir / "s", dir / "linked_folder");
    ProjectResources resources(dir.path());

    // Build stays because the skipped build is matched by case, and folder_project stays because
    // its zuv.project is a folder, whereas sub holds a file of that name and drops out whole.
    EXPECT_EQ(resources.list_files("x"),
              (Names{"Build/z.x", "a.X", "folder_project/zuv.project/k.x", "s/t.x"}));
    EXPECT_EQ(resources.list_files("X"), resources.list_files("x"));
    EXPECT_EQ(resources.list_files(),
              (Names{"Build/z.x", "a.X", "deep/er/n.png", "folder_project/zuv.project/k.x", "s/t.x",
                     "x", "zuv.project"}));
    EXPECT_EQ(resources.list_files("png"), (Names{"deep/er/n.png"}));
}

TEST(ProjectListing, SortsByBytesAndSurvivesAMissingFolder) {
    testing::TempDir dir;
    dir.write("a.x", "");
    dir.write("B.x", "");
    // Byte order puts B (0x42) before a (0x61).
    EXPECT_EQ(ProjectResources(dir.path()).list_files("x"), (Names{"B.x", "a.x"}));
    EXPECT_TRUE(ProjectResources(dir / "missing").list_files().empty());
}

TEST(ProjectListing, ExtensionRules) {
    struct Case {
        const char* name;
        std::optional<std::string_view> extension;
    };
    // A trailing dot yields an empty extension, while a name that starts with its sole dot has
    // none.
    const Case cases[] = {
        {"a.x", "x"},        {"dir.d/a", std::nullopt},   {".x", std::nullopt},
        {"x", std::nullopt}, {"..", std::nullopt},        {"a.", ""},
        {"a.tar.gz", "gz"},  {"d/.hidden", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file_extension(c.name), c.extension);
    }
}

}  // namespace
}  // namespace zuv_resource
