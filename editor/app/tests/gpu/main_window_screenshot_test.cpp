// The main window on the starter example as the program paints it under a
// virtual X server: the project opened (its name in the header, no error
// on the Console), the status bar, the two side cards and the scene in the
// main view between them. Skipped without a display (the CTest entry
// "zuv_editor_app.window_under_xvfb" gives it one).

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <stb_image.h>

namespace {

namespace fs = std::filesystem;

TEST(EditorWindowMainWindow, StarterProjectShowsHeaderStatusBarAndViews) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const fs::path dir =
        fs::temp_directory_path() / ("zuv_editor_main_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A copy, so that nothing the editor writes reaches the example.
    fs::copy(ZUV_EXAMPLES_DIR "/starter", dir / "starter", fs::copy_options::recursive);

    const std::string command = "cd '" + dir.string() + "' && XDG_CONFIG_HOME='" +
                                (dir / "config").string() + "' " + ZUV_EDITOR_PATH +
                                " starter --screenshot s.png --frames 3 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_EQ(out.find("VUID"), std::string::npos) << "validation layer messages: " << out;
    // The Console's lines are echoed to the log.
    EXPECT_NE(out.find("[editor] opened project Starter"), std::string::npos) << out;
    EXPECT_EQ(out.find(" error "), std::string::npos) << "an error on the Console: " << out;

    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load((dir / "s.png").c_str(), &w, &h, &channels, 4);
    ASSERT_NE(data, nullptr) << out;
    const auto at = [&](int x, int y) {
        const unsigned char* p = data + (static_cast<std::size_t>(y) * w + x) * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Any pixel of the rectangle brighter than the dark panels: text.
    const auto has_text = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (at(x, y)[0] > 0x80) return true;
            }
        }
        return false;
    };
    // Any pixel of the rectangle with a colour the UI's greys and purples
    // never have.
    const auto has_colour = [&](int x0, int y0, int x1, int y1, auto is) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (is(at(x, y))) return true;
            }
        }
        return false;
    };
    const auto purple = [](const std::array<int, 4>& p) { return p[2] - p[1] > 60; };
    const std::array<int, 4> card{32, 31, 37, 255};
    EXPECT_TRUE(has_text(28, 0, w / 2, 64)) << "the header's wordmark and project";
    // Right of the wordmark: the project's name and the scene's, where
    // without a project the Play button would stand.
    EXPECT_TRUE(has_text(120, 8, 250, 44) && !has_colour(120, 8, 250, 44, purple))
        << "the project's name in the header";
    EXPECT_TRUE(has_text(28, h - 40, w / 2, h)) << "the status bar";
    EXPECT_EQ(at(130, h / 2), card) << "the left card";
    EXPECT_EQ(at(w - 150, h / 2), card) << "the Inspector's card";
    // The starter's red cube, yellow torus and blue sphere in the main view.
    const int x0 = w / 4, y0 = 100, x1 = w * 3 / 4, y1 = h - 100;
    EXPECT_TRUE(has_colour(x0, y0, x1, y1, [](const std::array<int, 4>& p) {
        return p[0] > 150 && p[1] < 60 && p[2] < 60;
    })) << "the red cube";
    EXPECT_TRUE(has_colour(x0, y0, x1, y1, [](const std::array<int, 4>& p) {
        return p[0] > 180 && p[1] > 160 && p[2] < 60;
    })) << "the yellow torus";
    EXPECT_TRUE(has_colour(x0, y0, x1, y1, [](const std::array<int, 4>& p) {
        return p[2] > 150 && p[0] < 60;
    })) << "the blue sphere";
    stbi_image_free(data);
    fs::remove_all(dir);
}

}  // namespace
