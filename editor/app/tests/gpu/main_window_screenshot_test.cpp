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

#include "test_folder.hpp"

namespace {

namespace fs = std::filesystem;
using Rgba = std::array<int, 4>;

// The editor run on a copy of the starter (so that nothing it writes
// reaches the example) with `args`, and its screenshot.
class StarterScreenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir_ = zuv_editor::testing::test_folder_with_starter("main_window");
    }
    void TearDown() override {
        if (data_) stbi_image_free(data_);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    void shoot(const std::string& args) {
        const std::string command = "cd '" + dir_.string() + "' && XDG_CONFIG_HOME='" +
                                    (dir_ / "config").string() + "' " + ZUV_EDITOR_PATH +
                                    " starter " + args + " --screenshot s.png --frames 3 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::array<char, 4096> buffer{};
        std::size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out_.append(buffer.data(), n);
        const int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out_;
        EXPECT_EQ(out_.find("VUID"), std::string::npos) << "validation layer messages: " << out_;
        int channels = 0;
        data_ = stbi_load((dir_ / "s.png").c_str(), &w_, &h_, &channels, 4);
        ASSERT_NE(data_, nullptr) << out_;
    }

    Rgba at(int x, int y) const {
        const unsigned char* p = data_ + (static_cast<std::size_t>(y) * w_ + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Any pixel of the rectangle for which `is` holds.
    template <typename Is>
    bool any(int x0, int y0, int x1, int y1, Is is) const {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (is(at(x, y))) return true;
            }
        }
        return false;
    }
    // Brighter than the dark panels: text.
    bool has_text(int x0, int y0, int x1, int y1) const {
        return any(x0, y0, x1, y1, [](const Rgba& p) { return p[0] > 0x80; });
    }

    fs::path dir_;
    std::string out_;
    unsigned char* data_ = nullptr;
    int w_ = 0, h_ = 0;
};

TEST_F(StarterScreenshot, ShowsTheOpenedProjectStatusBarCardsAndTheScene) {
    ASSERT_NO_FATAL_FAILURE(shoot(""));
    // The Console's lines are echoed to the log.
    EXPECT_NE(out_.find("[editor] opened project Starter"), std::string::npos) << out_;
    EXPECT_EQ(out_.find(" error "), std::string::npos) << "an error on the Console: " << out_;

    const int w = w_, h = h_;
    const auto purple = [](const Rgba& p) { return p[2] - p[1] > 60; };
    const Rgba card{32, 31, 37, 255};
    EXPECT_TRUE(has_text(28, 0, w / 2, 64)) << "the header's wordmark and project";
    // Right of the wordmark: the project's name and the scene's, where
    // without a project the Play button would stand.
    EXPECT_TRUE(has_text(120, 8, 250, 44) && !any(120, 8, 250, 44, purple))
        << "the project's name in the header";
    EXPECT_TRUE(has_text(28, h - 40, w / 2, h)) << "the status bar";
    EXPECT_EQ(at(130, h / 2), card) << "the left card";
    EXPECT_EQ(at(w - 150, h / 2), card) << "the Inspector's card";
    // The starter's red cube, yellow torus and blue sphere in the main view.
    const int x0 = w / 4, y0 = 100, x1 = w * 3 / 4, y1 = h - 100;
    EXPECT_TRUE(any(x0, y0, x1, y1, [](const Rgba& p) {
        return p[0] > 150 && p[1] < 60 && p[2] < 60;
    })) << "the red cube";
    EXPECT_TRUE(any(x0, y0, x1, y1, [](const Rgba& p) {
        return p[0] > 180 && p[1] > 160 && p[2] < 60;
    })) << "the yellow torus";
    EXPECT_TRUE(any(x0, y0, x1, y1, [](const Rgba& p) { return p[2] > 150 && p[0] < 60; }))
        << "the blue sphere";
    // The editor camera looks down on the ground: green at the view's top.
    const Rgba top = at(w / 2, 100);
    EXPECT_TRUE(top[1] > top[0] && top[1] > top[2]) << "the ground from above";
}

TEST_F(StarterScreenshot, WhilePlayingTheGameViewShowsTheGameCamera) {
    ASSERT_NO_FATAL_FAILURE(shoot("--play"));
    // The game's camera looks along the ground: its sky above the horizon.
    const Rgba top = at(w_ / 2, 100);
    EXPECT_TRUE(top[2] > 200 && top[2] > top[0] + 20) << "the sky";
    EXPECT_TRUE(any(w_ / 4, 100, w_ * 3 / 4, h_ - 100, [](const Rgba& p) {
        return p[0] > 150 && p[1] < 60 && p[2] < 60;
    })) << "the red cube";
}

TEST_F(StarterScreenshot, TheInspectorShowsTheSelectedObjectsSections) {
    ASSERT_NO_FATAL_FAILURE(shoot("--select \"Player Cube\""));
    EXPECT_EQ(out_.find(" error "), std::string::npos) << "an error on the Console: " << out_;
    // The Inspector's card: the object's name and section titles in text,
    // the sections' icons and the "+  Add component" button in the accent.
    const int x0 = w_ - 290, x1 = w_ - 20, y0 = 64, y1 = h_ - 60;
    EXPECT_TRUE(has_text(x0, y0, x1, y0 + 200)) << "the header and the first sections";
    EXPECT_TRUE(any(x0, y0, x1, y1, [](const Rgba& p) { return p[2] - p[1] > 60; }))
        << "the accent icons of the sections";
}

TEST_F(StarterScreenshot, TheDiagramViewShowsTheSelectedObjectsDiagram) {
    ASSERT_NO_FATAL_FAILURE(shoot("--select Pyramid --diagram"));
    EXPECT_EQ(out_.find(" error "), std::string::npos) << "an error on the Console: " << out_;
    // The docked Diagram view in the central area: its canvas and the lift's
    // cards, an event's red header among them.
    const int x0 = 300, x1 = w_ - 300, y0 = h_ / 3, y1 = h_ - 40;
    const Rgba canvas{27, 26, 32, 255};
    EXPECT_TRUE(any(x0, y0, x1, y1, [&](const Rgba& p) { return p == canvas; })) << "the canvas";
    const Rgba event_header{170, 50, 60, 255};
    EXPECT_TRUE(any(x0, y0, x1, y1, [&](const Rgba& p) { return p == event_header; }))
        << "the On Start card's header";
    const Rgba card_body{32, 31, 37, 255};
    EXPECT_TRUE(any(x0, y0, x1, y1, [&](const Rgba& p) { return p == card_body; })) << "a card";
}

}  // namespace
