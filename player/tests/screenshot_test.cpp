/*
 * Tests writing a screenshot from RGBA pixels and checking a screenshot path ahead of time. The
 * write tests save small images, read them back with stb_image, and compare error texts and
 * leftover files when a write is refused. The path test passes paths without pixels and expects
 * the same wording for an unknown extension as the write gives. Each test holds a TempDir, which
 * removes its folder when the test ends.
 */
#include "player/screenshot.hpp"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

namespace zuv_player {
namespace {

namespace fs = std::filesystem;

// The name holds only the process id, so tests in one process reuse the same path. That works
// while they run one after another and no two objects live at once.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("zuv_shot_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

TEST(Screenshot, WritesTheFormatOfTheExtension) {
    TempDir dir;
    // Red, green, blue and dark grey, four bytes each. Alpha is 255 throughout, so a format stored
    // without alpha still compares equal once stbi_load fills in 255.
    const std::vector<std::uint8_t> pixels = {255, 0, 0,   255, 0, 255, 0, 255,
                                              0,   0, 255, 255, 9, 9,   9, 255};
    for (const char* name : {"a.png", "b.PNG", "c.bmp", "d.tga", "e.jpg"}) {
        fs::path file = dir.path / name;
        auto written = write_screenshot(file, 2, 2, pixels);
        ASSERT_TRUE(written) << written.error().text();
        int w = 0, h = 0, n = 0;
        unsigned char* back = stbi_load(file.string().c_str(), &w, &h, &n, 4);
        ASSERT_NE(back, nullptr) << name;
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        // JPEG is lossy, so only its size is compared.
        if (std::string(name) != "e.jpg") {
            EXPECT_EQ(std::vector<std::uint8_t>(back, back + 16), pixels) << name;
        }
        stbi_image_free(back);
        EXPECT_FALSE(fs::exists(file.string() + ".partial"));
    }
}

TEST(Screenshot, RefusesWhatItCannotWrite) {
    TempDir dir;
    const std::vector<std::uint8_t> four(16, 0);
    EXPECT_EQ(write_screenshot(dir.path / "x.gif", 2, 2, four).error().text(),
              "cannot write `" + (dir.path / "x.gif").string() +
                  "`: unknown image format `.gif` (use .png, .bmp, .tga or .jpg)");
    // 3 x 2 pixels of 4 bytes need 24, while `four` holds the 16 of a 2x2 image.
    EXPECT_EQ(write_screenshot(dir.path / "x.png", 3, 2, four).error().text(),
              "screenshot of 3x2 needs 24 bytes of pixels, got 16");
    EXPECT_FALSE(write_screenshot(dir.path / "missing" / "x.png", 2, 2, four));
    EXPECT_FALSE(fs::exists(dir.path / "x.png"));
    // A write the system refuses gives the system's reason: here the file
    // beside the target is taken by a folder.
    fs::create_directories(dir.path / "taken.png.partial");
    EXPECT_EQ(write_screenshot(dir.path / "taken.png", 2, 2, four).error().text(),
              "cannot write `" + (dir.path / "taken.png").string() + "`: Is a directory");
}

// The headless player asks before its first frame, so each of these fails
// without any drawing.
TEST(Screenshot, ThePathIsCheckedBeforeDrawing) {
    TempDir dir;
    // A plain file for the case that uses it as a folder; the temporary stream closes with this
    // statement.
    std::ofstream(dir.path / "file") << "x";
    const std::string d = dir.path.string();
    // The bare name shot.jpeg has an empty parent path, which must not count as a missing folder.
    struct Case {
        fs::path path;
        std::string message;  // empty: accepted
    } cases[] = {
        {dir.path / "shot.PNG", ""},
        {"shot.jpeg", ""},
        {dir.path / "noext", "cannot write `" + d +
                                 "/noext`: the file needs an image extension (use .png, .bmp, "
                                 ".tga or .jpg)"},
        {dir.path / "x.gif",
         "cannot write `" + d +
             "/x.gif`: unknown image format `.gif` (use .png, .bmp, .tga or .jpg)"},
        {dir.path / "shots" / "x.png",
         "cannot write `" + d + "/shots/x.png`: the folder `" + d + "/shots` does not exist"},
        {dir.path / "file" / "x.png",
         "cannot write `" + d + "/file/x.png`: `" + d + "/file` is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto checked = check_screenshot_path(c.path);
        if (c.message.empty()) {
            EXPECT_TRUE(checked) << checked.error().text();
        } else {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error().text(), c.message);
        }
    }
}

}  // namespace
}  // namespace zuv_player
