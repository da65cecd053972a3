// The export window on the starter example as the X server shows it under
// a virtual display: its platform cards inside the window, with a desktop
// Hook installed beside the built-in four, and the export's button and
// result in view after the click. Skipped without a display (the CTest
// entry "zuv_editor_app.window_under_xvfb" gives it one).

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "screen_shot.hpp"
#include "test_folder.hpp"
#include "zuv_buildid/build_id.hpp"
#include "zuv_editor_app/dialog_windows.hpp"
#include "zuv_editor_app/window.hpp"
#include "zuv_editor_export/export_window.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using testing::Rgb;

// A desktop Hook with an exporter, as a user installs one by hand.
constexpr std::string_view kDesktopHook = R"(schema = 1
id = "arcade"
name = "Arcade"
icon = "A"
group = "desktop"
access = "open"
summary = "Arcade cabinets."

[export]
command = "bin/{target}/export"
)";

class EditorWindowExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir_ = testing::test_folder_with_starter("export_look");
        // The per-user Hooks are read from the settings folder.
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        write(dir_ / "config/Zuv/hook/arcade/hook.toml", kDesktopHook);
        // An editor folder with a Linux player of this build, so that the
        // export copies rather than builds one.
        std::string player =
            "\x7f"
            "ELF fake player\n";
        player += zuv_buildid::kBuildIdMarker;
        player += zuv_buildid::build_id();
        write(dir_ / "editor/players/linux/zuv-player", player);
    }
    void TearDown() override {
        editor_.reset();
        app_.reset();
        ::unsetenv("XDG_CONFIG_HOME");
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    static void write(const fs::path& file, std::string_view text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // The editor on the starter copy with the export window open.
    void open(bool light = false) {
        LaunchOptions options;
        options.light = light;
        app_ = std::make_unique<EditorApp>(options, dir_ / "starter", dir_ / "config");
        auto editor = EditorWindow::open(*app_);
        ASSERT_TRUE(editor) << editor.error().text();
        editor_ = std::move(*editor);
        ASSERT_TRUE(app_->state.project) << "the starter opened";
        app_->export_panel->editor_folder = dir_ / "editor";
        app_->export_panel->chosen_folder = dir_ / "out";
        app_->links.export_window(app_->state, app_->ui);
        ASSERT_TRUE(app_->ui.export_wizard_open);
        step(4);  // the window opens, then its layout settles
        dialog_ = nullptr;
        for (const auto& window : editor_->dialog_windows().windows()) {
            if (window->kind == DialogKind::export_wizard) dialog_ = window.get();
        }
        ASSERT_NE(dialog_, nullptr) << "the export window";
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) ASSERT_TRUE(editor_->step());
    }
    zuv_ui::Rect mark(std::string_view id) const {
        const std::optional<zuv_ui::Rect> r = dialog_->ui->find_mark(id);
        EXPECT_TRUE(r) << "nothing marked " << id;
        return r.value_or(zuv_ui::Rect{});
    }
    zuv_ui::Vec2 size() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(dialog_->window->sdl(), &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }

    // The export window's pixels as the X server shows them.
    testing::Shot shot(std::string_view name) {
        return testing::shoot(dialog_->window->sdl(), dir_ / (std::string(name) + ".png"));
    }
    // A left click at `p` of the export window, pressed in one frame and
    // released in the next as a hand would.
    void click(zuv_ui::Vec2 p) {
        const std::uint32_t id = dialog_->window->id();
        testing::click_window(id, p, [&] { step(1); });
    }

    fs::path dir_;
    std::unique_ptr<EditorApp> app_;
    std::unique_ptr<EditorWindow> editor_;
    const DialogWindow* dialog_ = nullptr;
};

// Five desktop cards: each stands whole inside the window, its right
// outline drawn against the window's fill beside it.
TEST_F(EditorWindowExportTest, EveryPlatformCardStandsInsideTheWindow) {
    ASSERT_NO_FATAL_FAILURE(open());
    const testing::Shot s = shot("export_cards");
    const zuv_ui::Vec2 window = size();
    for (std::string_view id : {"linux", "windows", "mac", "steam", "arcade"}) {
        SCOPED_TRACE(id);
        const zuv_ui::Rect card = mark(fmt::format("export_card_{}", id));
        ASSERT_GT(card.width(), 100.0f);
        EXPECT_LT(card.max.x + 4, window.x) << "the card's right edge inside the window";
        // Not selected, so outlined: the outline stands out from the fill
        // inside the card and from the window outside it.
        const float y = card.center().y;
        const Rgb outline = s.at(card.max.x - 1, y);
        EXPECT_GT(s.contrast(card.max.x - 6, y, outline), 6) << "the right outline";
        EXPECT_GT(s.contrast(card.max.x + 3, y, outline), 6) << "the right outline";
    }
}

// In the light theme too an unselected card is outlined, and a faded
// one's texts ("Needs player" under Windows) still read on the window's
// white, by the darkest pixel of each text against the fill: the name at
// a contrast of 4.5 : 1 or more. The status is never drawn stronger than
// its colour on a ready card, where an 11-point label in the accent (its
// colour at 5.4 : 1) reaches about 4 : 1 by its darkest pixel, so its bar
// is 3 : 1.
TEST_F(EditorWindowExportTest, LightThemeCardsAreOutlinedAndTheirTextsRead) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    ASSERT_EQ(app_->export_panel->selected, "linux");
    const auto status = [&](std::string_view id) -> const PlatformStatus* {
        for (const export_::PlatformRow& row : app_->export_panel->rows) {
            if (row.id == id) return &row.status;
        }
        return nullptr;
    };
    ASSERT_EQ(export_::status_text(status("windows")), "Needs player");
    const testing::Shot s = shot("export_cards_light");
    for (std::string_view id : {"windows", "mac", "steam", "arcade"}) {
        SCOPED_TRACE(id);
        const zuv_ui::Rect card = mark(fmt::format("export_card_{}", id));
        const Rgb fill = s.at(card.center().x, card.max.y - 4);
        EXPECT_EQ(fill, (Rgb{255, 255, 255})) << "an unselected card stands on the window's fill";
        const float y = card.center().y;
        EXPECT_GT(testing::contrast_ratio(s.at(card.max.x - 1, y), fill), 1.2) << "the outline";
        EXPECT_GT(s.contrast(card.max.x - 1, y, fill), 24) << "the outline";
        // The name's line, then the status's, each inside the card's inset.
        struct Line {
            float top, bottom;
            double least;
        };
        for (const Line& line : {Line{.top = 22, .bottom = 40, .least = 4.5},
                                 Line{.top = 40, .bottom = 58, .least = 3.0}}) {
            const zuv_ui::Rect text{{card.min.x + 6, card.min.y + line.top},
                                    {card.max.x - 6, card.min.y + line.bottom}};
            EXPECT_GE(testing::contrast_ratio(s.strongest_ink(text, fill), fill), line.least)
                << "the text from " << line.top;
        }
    }
}

// The export button stands in view; after the click the result with its
// green tint stands in view too.
TEST_F(EditorWindowExportTest, TheExportButtonAndItsResultStayInView) {
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(app_->export_panel->selected, "linux") << "this computer's platform first";
    app_->export_panel->selected = "linux";
    step(2);
    const zuv_ui::Vec2 window = size();
    const zuv_ui::Rect go = mark("export_go");
    ASSERT_GT(go.height(), 20.0f);
    ASSERT_LT(go.max.y, window.y) << "\"Export for Linux\" inside the window";
    // Drawn, not clipped away under the scrolling body: the accent button.
    const Rgb button = shot("export_button").at(go.min.x + 4, go.center().y);
    ASSERT_GT(button[2] - button[1], 60) << "the accent \"Export for Linux\" in view";

    ASSERT_NO_FATAL_FAILURE(click(go.center()));
    ASSERT_TRUE(app_->export_panel->exports.running || app_->export_panel->exports.outcome)
        << "the click started the export";
    for (int i = 0; i < 600 && !app_->export_panel->exports.outcome; ++i) {
        step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(app_->export_panel->exports.outcome);
    ASSERT_TRUE(app_->export_panel->exports.outcome->done)
        << app_->export_panel->exports.outcome->failure;
    step(3);
    const zuv_ui::Rect result = mark("export_outcome");
    ASSERT_GT(result.height(), 40.0f);
    EXPECT_LT(result.max.y, window.y) << "the result inside the window";
    // The box's tint stands out from the window's fill just left of it.
    const testing::Shot s = shot("export_result");
    const Rgb outside = s.at(result.min.x - 6, result.min.y + 4);
    EXPECT_GT(s.contrast(result.min.x + 4, result.min.y + 4, outside), 8) << "the result box drawn";
}

}  // namespace
}  // namespace zuv_editor
