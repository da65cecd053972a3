// What a user sees of the main window on the starter example and of its
// dialog windows, read from the X server's screen under a virtual display:
// the pixels around the widgets the windows mark, in the themes and sizes
// where they went wrong. Skipped without a display (the CTest entry
// "zuv_editor_app.window_under_xvfb" gives it one).

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include "fake_registry.hpp"
#include "screen_shot.hpp"
#include "test_folder.hpp"
#include "zuv_editor_app/dialog_windows.hpp"
#include "zuv_editor_app/window.hpp"
#include "zuv_editor_rig/rig_editor.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using testing::Rgb;
using testing::Shot;
using zuv_ui::Rect;

class EditorWindowLookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir_ = testing::test_folder_with_starter("look");
    }
    void TearDown() override {
        editor_.reset();
        app_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // The editor on the starter copy in the theme asked, a few frames in.
    void open(bool light) {
        LaunchOptions options;
        options.light = light;
        app_ = std::make_unique<EditorApp>(options, dir_ / "starter", dir_ / "config");
        auto editor = EditorWindow::open(*app_);
        ASSERT_TRUE(editor) << editor.error().text();
        editor_ = std::move(*editor);
        ASSERT_TRUE(app_->state.project) << "the starter opened";
        step(3);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) ASSERT_TRUE(editor_->step());
    }
    SDL_Window* sdl() { return editor_->window().sdl(); }
    // A left click at `p` of the main window, pressed in one frame and
    // released in the next as a hand would.
    void click(zuv_ui::Vec2 p) {
        const std::uint32_t id = SDL_GetWindowID(sdl());
        testing::click_window(id, p, [&] { step(1); });
    }
    zuv_ui::Rect mark(std::string_view id) const {
        const std::optional<zuv_ui::Rect> r = app_->ui_ctx.find_mark(id);
        EXPECT_TRUE(r) << "nothing marked " << id;
        return r.value_or(zuv_ui::Rect{});
    }
    // The window as shown (the main one when none is given); `name` keeps a
    // copy in the test's folder.
    Shot shot(std::string_view name, SDL_Window* window = nullptr) {
        if (!window) window = sdl();
        const fs::path file = dir_ / (std::string(name) + ".png");
        return testing::shoot(window, file);
    }

    // The one dialog window open, a few frames after it opened.
    const DialogWindow& only_dialog(DialogKind kind) {
        step(3);
        const auto& windows = editor_->dialog_windows().windows();
        EXPECT_EQ(windows.size(), 1u);
        EXPECT_TRUE(!windows.empty() && windows.front()->kind == kind);
        return *windows.front();
    }

    fs::path dir_;
    std::unique_ptr<EditorApp> app_;
    std::unique_ptr<EditorWindow> editor_;
};

// The main view's first tab is drawn whole, its selected box from its left
// edge on, with the left panel open and closed.
TEST_F(EditorWindowLookTest, FirstTabIsNotClippedAtTheLeftEdge) {
    open(false);
    app_->state.game_view_active = true;
    for (const bool left_panel : {true, false}) {
        SCOPED_TRACE(left_panel);
        app_->ui.left_dock_open = left_panel;
        step(3);
        const Shot s = shot(left_panel ? "tabs" : "tabs_no_left_panel");
        const zuv_ui::Rect tab = mark("return_game_view");
        const float y = tab.center().y;
        const Rgb fill = s.at(tab.max.x - 2, y);
        EXPECT_NE(fill, s.at(tab.max.x + 12, tab.max.y + 20)) << "the selected box stands out";
        EXPECT_EQ(s.at(tab.min.x + 1, y), fill) << "the box is whole at its left edge";
    }
}

// The header's scene name stands on the line of its buttons' texts, and so
// does the status bar's key hint on the Console button's: their baselines
// (the lowest ink of texts without descenders) meet.
TEST_F(EditorWindowLookTest, LabelsStandOnTheLineOfTheButtonsBesideThem) {
    open(false);
    const Shot s = shot("rows");
    const auto baseline = [&](const zuv_ui::Rect& r, float inset) {
        const zuv_ui::Rect inner{{r.min.x + inset, r.min.y + 3}, {r.max.x - inset, r.max.y - 3}};
        return s.ink_rows(inner, s.at(inner.min.x, inner.center().y)).second;
    };
    const struct {
        std::string_view label, button;
    } rows[] = {{"header_scene", "header_save"}, {"key_hint", "console_toggle"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const int label = baseline(mark(row.label), 0);
        const int button = baseline(mark(row.button), 8);
        ASSERT_GT(label, 0);
        ASSERT_GT(button, 0);
        EXPECT_NEAR(label, button, 1);
    }
}

// In the light theme a disabled button is fainter than an enabled one: its
// fill stands no further from the header than the enabled button's.
TEST_F(EditorWindowLookTest, DisabledButtonsAreFainterInTheLightTheme) {
    open(true);
    const Shot s = shot("light");
    const zuv_ui::Rect save = mark("header_save");
    const Rgb header = s.at(save.min.x - 6, save.center().y);
    const auto fill_contrast = [&](std::string_view id) {
        const zuv_ui::Rect r = mark(id);
        return s.contrast(r.min.x + 5, r.center().y, header);
    };
    const int enabled = fill_contrast("header_save");
    for (std::string_view disabled : {"header_export", "header_undo", "header_redo"})
        EXPECT_LE(fill_contrast(disabled), enabled) << disabled;
}

// The window does not get smaller than its layout: with a long project
// title, shrunk as far as it goes, the header's Undo and the status bar's
// Console button are still inside it.
TEST_F(EditorWindowLookTest, TheWindowKeepsTheSizeItsLayoutNeeds) {
    open(false);
    app_->state.project->config.project.title = "A Game With A Rather Long Title Indeed";
    step(2);
    SDL_SetWindowSize(sdl(), 400, 300);
    step(3);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl(), &w, &h);
    EXPECT_GE(w, kWindowMinWidth);
    EXPECT_GE(h, kWindowMinHeight);
    for (std::string_view id : {"header_undo", "header_redo", "console_toggle"}) {
        const zuv_ui::Rect r = mark(id);
        EXPECT_LE(r.max.x, static_cast<float>(w) - 8.0f) << id;
        EXPECT_LE(r.max.y, static_cast<float>(h)) << id;
    }
    const Shot s = shot("least");
    const zuv_ui::Rect undo = mark("header_undo");
    EXPECT_NE(s.at(undo.center().x, undo.min.y + 2), s.at(undo.max.x + 4, undo.min.y + 2))
        << "the Undo button is drawn";
}

// Nothing of the header is cut at the window's right edge: at 1100 x 720
// the search card ends inside it with its "×" whole, and the "×"'s ink
// stands on the field's middle line.
TEST_F(EditorWindowLookTest, TheHeaderSearchStaysInsideANarrowWindow) {
    open(false);
    SDL_SetWindowSize(sdl(), 1100, 720);
    step(3);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl(), &w, &h);
    ASSERT_EQ(w, 1100);
    const Rect field = mark("project_filter");
    const Rect clear = mark("project_filter_clear");
    EXPECT_LE(clear.max.x, static_cast<float>(w) - 12.0f) << "\u00d7 inside the header";
    app_->ui.project_search_text = "zzz";  // enables "×", so that it is drawn in full ink
    step(2);
    const Shot s = shot("search_1100");
    const Rgb card = s.at(clear.min.x - 1, field.min.y + 2);
    const auto [top, bottom] = s.ink_rows(clear, card);
    ASSERT_GE(top, 0) << "the \u00d7 drawn";
    EXPECT_NEAR((top + bottom) * 0.5f, field.center().y, 2.0f) << "\u00d7 on the field's line";
}

// From the least window width up, the Scene View's tool bar stands inside
// the view, whole, what does not fit in its "More" menu, and does not run
// over the side cards; the header's search stands inside the header: the
// card whole where it fits, else its button.
TEST_F(EditorWindowLookTest, TheToolBarAndTheSearchStayWholeInNarrowWindows) {
    open(false);
    for (const int width : {900, 1000, 1100}) {
        SCOPED_TRACE(width);
        SDL_SetWindowSize(sdl(), width, 720);
        step(4);
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl(), &w, &h);
        ASSERT_EQ(w, width);
        const Shot s = shot(fmt::format("narrow_{}", width));
        const Rect view = app_->ui.main_view_rect;
        const bool folded = app_->ui_ctx.find_mark("view_toggles_more").has_value();
        const Rect last = mark(folded ? "view_toggles_more" : "toggle_mabo");
        EXPECT_LE(last.max.x, view.max.x) << "the tool bar ends inside the view";
        // Beside the view at the bar's height the cards show as they do
        // above it: the bar's fill does not cover them.
        for (const float x : {view.min.x - 12.0f, view.max.x + 12.0f}) {
            EXPECT_EQ(s.at(x, last.center().y), s.at(x, last.center().y - 60.0f)) << x;
        }
        if (app_->ui_ctx.find_mark("project_filter")) {
            EXPECT_LE(mark("project_filter_clear").max.x, static_cast<float>(w) - 12.0f);
        } else {
            const Rect button = mark("project_search_open");
            EXPECT_LE(button.max.x, static_cast<float>(w) - 12.0f) << "the button inside";
            const Rgb fill = s.at(button.min.x - 4.0f, button.center().y);
            EXPECT_GE(s.ink_columns(button, fill).first, 0) << "the button drawn";
        }
    }
    // The folded toggles open above the bar, inside the window.
    click(mark("view_toggles_more").center());
    step(3);
    shot("narrow_1100_more");
    const Rect mabo = mark("toggle_mabo");
    EXPECT_GE(mabo.min.y, 0.0f);
    EXPECT_LE(mabo.max.x, 1100.0f);
    EXPECT_LE(mabo.max.y, app_->ui.main_view_rect.max.y) << "above the bar, in the view";
}

// The keyboard-shortcuts window holds its whole overlay: the list in one
// scroll area, its keys in one column on the names' lines, and the button
// below it inside the window, at its smallest height too.
TEST_F(EditorWindowLookTest, ShortcutsWindowHoldsItsListAndButton) {
    open(false);
    app_->ui.shortcuts_open = true;
    step(3);
    const auto& windows = editor_->dialog_windows().windows();
    ASSERT_EQ(windows.size(), 1u);
    const DialogWindow& dialog = *windows.front();
    SDL_Window* window = dialog.window->sdl();
    int min_w = 0, min_h = 0;
    SDL_GetWindowMinimumSize(window, &min_w, &min_h);
    for (const int height : {0, min_h}) {
        if (height > 0) {
            SDL_SetWindowSize(window, min_w, height);
            step(3);
        }
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        SCOPED_TRACE(h);
        const std::optional<zuv_ui::Rect> done = dialog.ui->find_mark("shortcuts_done");
        ASSERT_TRUE(done);
        EXPECT_LE(done->max.y, static_cast<float>(h) - 8.0f) << "the button is inside the window";
        std::vector<float> keys;
        for (const auto& [id, rect] : dialog.ui->marks()) {
            if (id.starts_with("shortcut_keys ") && rect.height() > 0) keys.push_back(rect.min.x);
        }
        ASSERT_GT(keys.size(), 3u);
        EXPECT_EQ(*std::ranges::min_element(keys), *std::ranges::max_element(keys))
            << "the keys stand in one column";
    }
}

// The Circuit Manager's own window on the open starter, listing what the
// registry answers: three Circuits, each a card of its own with its name
// in the strong text colour inside its outline, one below the other (the
// third partly scrolled out of view).
TEST_F(EditorWindowLookTest, CircuitManagerListsThreeCircuitsAsCards) {
    zuv_circuit::testing::FakeRegistry registry;
    std::string circuits;
    const std::array<std::string_view, 3> ids{"acme.sky", "acme.sea", "acme.sand"};
    for (std::string_view id : ids) {
        circuits += fmt::format(
            R"({}{{"id":"{}","name":"{}","description":"A Circuit for tests.",)"
            R"("publisher":{{"id":"acme","name":"Acme","verified":true,"official":false,)"
            R"("keys":[]}},"official":false,"tags":[],)"
            R"("latest":{{"version":"1.0.0","channel":"stable","zuv":">=0.1.0",)"
            R"("platforms":["linux"],"published_at":1,"yanked":false}},"release_count":1}})",
            circuits.empty() ? "" : ",", id, id.substr(5));
    }
    registry.route("/circuits?page=1&per_page=50",
                   zuv_circuit::testing::ok_json(fmt::format(
                       R"({{"circuits":[{}],"total":3,"page":1,"per_page":50}})", circuits)));
    ::setenv("ZUV_CIRCUIT_API", registry.base().c_str(), 1);
    struct Unset {
        ~Unset() { ::unsetenv("ZUV_CIRCUIT_API"); }
    } unset;

    open(false);
    app_->links.circuit_manager(app_->state, app_->ui);
    ASSERT_TRUE(app_->ui.circuit_manager_open);
    const DialogWindow* dialog = nullptr;
    const auto listed = [&] {
        const auto& windows = editor_->dialog_windows().windows();
        dialog = windows.empty() ? nullptr : windows.front().get();
        return dialog && std::ranges::all_of(ids, [&](std::string_view id) {
                   return dialog->ui->find_mark(fmt::format("circuit_card_{}", id)).has_value();
               });
    };
    for (int i = 0; i < 100 && !listed(); ++i) step(1);
    ASSERT_TRUE(listed()) << "the three Circuits were listed";
    step(2);  // the selected card's fill and the cards' heights settle
    ASSERT_EQ(dialog->kind, DialogKind::circuit_manager);

    const Shot s = shot("circuit_manager", dialog->window->sdl());
    const Rgb strong{0xFA, 0xF9, 0xFC};
    float last_bottom = 0;
    for (std::string_view id : ids) {
        SCOPED_TRACE(id);
        const zuv_ui::Rect card = *dialog->ui->find_mark(fmt::format("circuit_card_{}", id));
        EXPECT_GE(card.min.y, last_bottom) << "below the card before it";
        last_bottom = card.max.y;
        ASSERT_GT(card.width(), 100.0f);
        // The list scrolls: the last card may run past the window's edge,
        // but its name row is in view.
        ASSERT_LT(card.min.y + 40, static_cast<float>(s.height)) << "inside the window";
        // The outline stands out from the window's fill just outside it.
        const float mid = card.center().y;
        EXPECT_GT(s.contrast(card.min.x, mid, s.at(card.min.x - 4, mid)), 8) << "the outline";
        // The name: pixels of (nearly) the strong text colour in the card.
        bool name = false;
        for (float y = card.min.y; y < card.min.y + 40 && !name; ++y) {
            for (float x = card.min.x + 4; x < card.min.x + 200 && !name; ++x)
                name = s.contrast(x, y, strong) < 24;
        }
        EXPECT_TRUE(name) << "the Circuit's name";
    }
}

// The Circuit Manager's Installed tab on the starter: the built-in sky's
// card is badged "Official", and each badge holds its text whole, clear of
// the outline on the left and right, as far below its top as above its
// bottom, with nothing of it past the outline.
TEST_F(EditorWindowLookTest, CircuitBadgesHoldTheirTextsInTheMiddle) {
    zuv_circuit::testing::FakeRegistry registry;
    registry.route(
        "/circuits?page=1&per_page=50",
        zuv_circuit::testing::ok_json(R"({"circuits":[],"total":0,"page":1,"per_page":50})"));
    ::setenv("ZUV_CIRCUIT_API", registry.base().c_str(), 1);
    struct Unset {
        ~Unset() { ::unsetenv("ZUV_CIRCUIT_API"); }
    } unset;

    open(false);
    app_->links.circuit_manager(app_->state, app_->ui);
    DialogWindow* dialog = nullptr;
    const auto shown = [&](std::string_view id) {
        const auto& windows = editor_->dialog_windows().windows();
        dialog = windows.empty() ? nullptr : windows.front().get();
        return dialog && dialog->ui->find_mark(id).has_value();
    };
    for (int i = 0; i < 100 && !shown("circuit_tab_installed"); ++i) step(1);
    ASSERT_TRUE(shown("circuit_tab_installed"));
    const zuv_ui::Vec2 tab = dialog->ui->find_mark("circuit_tab_installed")->center();
    dialog->events.emplace_back(zuv_ui::PointerMoved{tab});
    step(1);
    dialog->events.emplace_back(zuv_ui::PointerPressed{zuv_ui::PointerButton::primary, true});
    step(1);
    dialog->events.emplace_back(zuv_ui::PointerPressed{zuv_ui::PointerButton::primary, false});
    const std::array<std::string_view, 2> badges{"circuit_badge zuv_sky Official",
                                                 "circuit_badge zuv_sky installed 1.0.0"};
    for (int i = 0; i < 100 && !shown(badges[1]); ++i) step(1);
    ASSERT_TRUE(shown(badges[0])) << "the built-in sky is the engine's own";
    step(2);

    const Shot s = shot("circuit_badges", dialog->window->sdl());
    for (std::string_view id : badges) {
        SCOPED_TRACE(id);
        const zuv_ui::Rect r = *dialog->ui->find_mark(id);
        ASSERT_GT(r.width(), 10.0f);
        const Rgb card = s.at(r.min.x - 3, r.center().y);
        EXPECT_GT(s.contrast(r.min.x, r.center().y, card), 30) << "the outline's left side";
        // The text: its rows seen clear of the rounded corners, its columns
        // in the band where the outline's sides run straight.
        const auto [top, bottom] =
            s.ink_rows({{r.min.x + 5, r.min.y + 2}, {r.max.x - 5, r.max.y - 2}}, card);
        const auto [left, right] =
            s.ink_columns({{r.min.x + 2, r.min.y + 5}, {r.max.x - 2, r.max.y - 5}}, card);
        ASSERT_GE(top, 0) << "the badge's text";
        EXPECT_NEAR(top - r.min.y, r.max.y - 1 - bottom, 1.5) << "in the middle from top to bottom";
        EXPECT_NEAR(left - r.min.x, r.max.x - 1 - right, 2.5) << "in the middle from side to side";
        EXPECT_GE(left - r.min.x, 4.0f) << "clear of the outline on the left";
        EXPECT_GE(r.max.x - 1 - right, 4.0f) << "clear of the outline on the right";
        // Right of the outline, before the next badge, the card's fill alone.
        const zuv_ui::Rect past{{r.max.x + 1, r.min.y}, {r.max.x + 4, r.max.y}};
        EXPECT_EQ(s.ink_columns(past, card).first, -1) << "nothing past the outline";
    }
}

// The New Project window's "Game window" row: both fields inside the
// window, their right frame edges standing out from the window's fill just
// past them, and of one width.
TEST_F(EditorWindowLookTest, NewProjectWindowSizeFieldsFitTheirRow) {
    open(false);
    app_->links.new_project(app_->state, app_->ui);
    const DialogWindow& dialog = only_dialog(DialogKind::new_project_wizard);
    step(12);  // the grid's columns follow their cells' widths frame by frame
    const Shot s = shot("new_project", dialog.window->sdl());
    const auto field = [&](std::string_view id) {
        const std::optional<zuv_ui::Rect> r = dialog.ui->find_mark(id);
        EXPECT_TRUE(r) << "nothing marked " << id;
        return r.value_or(zuv_ui::Rect{});
    };
    const zuv_ui::Rect width = field("window_width");
    const zuv_ui::Rect height = field("window_height");
    for (const zuv_ui::Rect& r : {width, height}) {
        EXPECT_LE(r.max.x, static_cast<float>(s.width) - 24.0f) << "inside the window";
        // The frame's right edge: the last column standing out from the
        // window's fill just past the field.
        const float y = r.center().y;
        const zuv_ui::Rect edge{{r.max.x - 4, y - 3}, {r.max.x + 3, y + 3}};
        EXPECT_NEAR(s.ink_columns(edge, s.at(r.max.x + 3, y), 8).second, r.max.x - 1, 1.0f)
            << "its right edge shows";
    }
    EXPECT_NEAR(width.width(), height.width(), 2.0f) << "the two fields are as wide";
    EXPECT_GT(width.width(), 80.0f) << "room for a value and its suffix";
}

// The Editor Controls page: the header row stands apart from the first
// row as the rows do from each other, every "Clear binding" button of a
// column at one x, and the list reaching down to the Save row, which sits
// at the window's foot.
TEST_F(EditorWindowLookTest, EditorControlsPageFillsTheSettingsWindow) {
    open(false);
    app_->state.settings_request = true;
    step(1);
    app_->ui.settings_window.controls_tab = true;
    const DialogWindow& dialog = only_dialog(DialogKind::project_settings);
    const Shot s = shot("editor_controls", dialog.window->sdl());
    const auto mark_of = [&](std::string_view id) {
        const std::optional<zuv_ui::Rect> r = dialog.ui->find_mark(id);
        EXPECT_TRUE(r) << "nothing marked " << id;
        return r.value_or(zuv_ui::Rect{});
    };

    // The header's ink ends as far above the first row's buttons as the
    // first row's label ends above the next row's.
    const zuv_ui::Rect list = mark_of("editor_controls_list");
    const Rgb fill = s.at(list.min.x + 1, list.min.y + 1);
    const zuv_ui::Rect first = mark_of("binding save primary");
    const zuv_ui::Rect second = mark_of("binding undo primary");
    const zuv_ui::Rect header{list.min, {list.max.x - 16, first.min.y - 1}};
    const int header_bottom = s.ink_rows(header, fill).second;
    const int label_bottom = s.ink_rows(mark_of("action save"), fill).second;
    ASSERT_GE(header_bottom, 0) << "the header is drawn";
    ASSERT_GE(label_bottom, 0) << "the first action's label is drawn";
    EXPECT_NEAR(first.min.y - static_cast<float>(header_bottom),
                second.min.y - static_cast<float>(label_bottom), 1.5f)
        << "the header stands as far from the first row as the rows do";

    for (std::string_view slot : {"primary", "alternate"}) {
        SCOPED_TRACE(slot);
        std::vector<float> xs;
        for (const auto& [id, rect] : dialog.ui->marks()) {
            if (id.starts_with("clear binding ") && id.ends_with(slot) && rect.height() > 0)
                xs.push_back(rect.min.x);
        }
        ASSERT_GE(xs.size(), 2u) << "bindings to clear";
        EXPECT_EQ(*std::ranges::min_element(xs), *std::ranges::max_element(xs))
            << "the clear buttons stand in one column";
    }

    // The list's rows run down to its end, and only the space before the
    // Save row, which sits at the window's foot, lies below it.
    const zuv_ui::Rect save = mark_of("settings_save");
    const zuv_ui::Rect last_rows{{list.min.x, list.max.y - 24}, {list.max.x - 16, list.max.y}};
    const zuv_ui::Rect between{{list.min.x, list.max.y + 1}, {list.max.x, save.min.y - 1}};
    EXPECT_GE(s.ink_rows(last_rows, fill).first, 0) << "rows drawn at the list's foot";
    EXPECT_EQ(s.ink_rows(between, fill).first, -1) << "nothing between the list and Save";
    EXPECT_LE(save.min.y - list.max.y, 24.0f) << "the list reaches down to the Save row";
    EXPECT_GE(save.max.y, static_cast<float>(s.height) - 24.0f) << "Save sits at the window's foot";
    EXPECT_LE(save.max.y, static_cast<float>(s.height) - 4.0f) << "inside the window";
}

// What a label of 10 or 11 points must reach: its strokes are a pixel or
// so wide, so even their core pixel is blended with the ground; 3 : 1 is
// what legibility guides ask of a control's text.
constexpr double kSmallText = 3.0;

// Coloured texts read on either theme's ground: the core of their strokes
// stands far from the fill just left of them (a paragraph 4.5 : 1, a small
// tag kSmallText). The rig mode's
// tag on its toolbar (over the Player Cube, rigged), and a Markdown file's
// paragraph in the preview.
TEST_F(EditorWindowLookTest, ColouredTextsReadOnTheirGroundInBothThemes) {
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        { std::ofstream(dir_ / "starter" / "notes.md") << "# Notes\n\nPlain words to read.\n"; }
        open(light);
        zuv_ecs::World& world = app_->state.app.world;
        const std::optional<zuv_ecs::Entity> cube = zuv_scene::find_by_name(world, "Player Cube");
        ASSERT_TRUE(cube);
        world.insert(*cube, zuv_gamesys::rig::Rig{});
        step(2);  // the rig runtime loads the cube's mesh
        RigEditor::add_humanoid_rig(app_->state, *cube);
        app_->state.selection = *cube;
        app_->state.rig_mode = true;
        step(3);
        const Shot rig = shot(light ? "rig_light" : "rig_dark");
        const Rect tag = mark("rig_tag");
        const Rgb toolbar = rig.at(tag.min.x - 3, tag.center().y);
        EXPECT_GE(testing::contrast_ratio(rig.strongest_ink(tag, toolbar), toolbar), kSmallText)
            << "the rig tag";

        app_->state.rig_mode = false;
        app_->links.preview_asset(app_->state, app_->ui, "notes.md");
        step(3);
        const Shot doc = shot(light ? "markdown_light" : "markdown_dark");
        const Rect paragraph = mark("markdown_paragraph");
        const Rgb page = doc.at(paragraph.min.x - 3, paragraph.center().y);
        EXPECT_GE(testing::contrast_ratio(doc.strongest_ink(paragraph, page), page), 4.5)
            << "the Markdown paragraph";
        editor_.reset();
        app_.reset();
    }
}

// A dialog's own window is its fill to the corners, in either theme:
// nothing of the window's clear shows where a rounded frame would leave
// the corners unpainted. Each corner pixel matches the edge beside it.
TEST_F(EditorWindowLookTest, DialogWindowsAreFilledToTheirCorners) {
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        open(light);
        app_->ui.shortcuts_open = true;
        step(3);
        const auto& windows = editor_->dialog_windows().windows();
        ASSERT_EQ(windows.size(), 1u);
        const Shot s = shot(light ? "dialog_light" : "dialog_dark", windows.front()->window->sdl());
        const float right = static_cast<float>(s.width - 1);
        const float bottom = static_cast<float>(s.height - 1);
        const struct {
            float x, y, along;  // a corner, and which way its edge runs
        } corners[] = {{0, 0, 1}, {right, 0, -1}, {0, bottom, 1}, {right, bottom, -1}};
        for (const auto& c : corners) {
            SCOPED_TRACE(fmt::format("{} {}", c.x, c.y));
            EXPECT_LE(s.contrast(c.x, c.y, s.at(c.x + 20 * c.along, c.y)), 12);
        }
        editor_.reset();
        app_.reset();
    }
}

// The Scene View's "3D" badge reads over any picture: its text stands far
// from the badge's fill in both themes, over the starter's bright sky.
TEST_F(EditorWindowLookTest, TheViewBadgeStandsOutOverTheSky) {
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        open(light);
        const Shot s = shot(light ? "badge_light" : "badge_dark");
        const Rect badge = mark("view_badge");
        // Right of the text, clear of the rounded ends: the badge's fill.
        const Rgb fill = s.at(badge.max.x - 5, badge.center().y);
        const Rect text{{badge.min.x + 22, badge.min.y + 3}, {badge.max.x - 8, badge.max.y - 3}};
        EXPECT_GE(testing::contrast_ratio(s.strongest_ink(text, fill), fill), kSmallText);
        editor_.reset();
        app_.reset();
    }
}

// The header's search kind box shows its longest kind, "Components",
// whole: its text ends a frame's padding left of the arrow's square.
TEST_F(EditorWindowLookTest, TheSearchKindBoxHoldsItsLongestKind) {
    open(false);
    app_->ui.project_search_kind = 6;
    step(2);
    const Shot s = shot("search_kind");
    const Rect box = mark("project_filter_kind");
    const float arrow = box.max.x - box.height();
    const Rgb fill = s.at(box.min.x + 4, box.center().y);
    const auto [left, right] =
        s.ink_columns({{box.min.x + 2, box.min.y + 3}, {arrow, box.max.y - 3}}, fill);
    ASSERT_GE(left, 0) << "the kind's name";
    EXPECT_LE(static_cast<float>(right), arrow - app_->ui_ctx.style().button_padding.x * 0.5f)
        << "the name stops short of the arrow";
}

}  // namespace
}  // namespace zuv_editor
