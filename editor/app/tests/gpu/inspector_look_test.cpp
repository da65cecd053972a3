// What a user sees of the Inspector at the editor's default window size,
// read from the X server's screen under a virtual display: texts, fields
// and buttons drawn whole inside their cells and inside the panel. Skipped
// without a display (the CTest entry "zuv_editor_app.window_under_xvfb"
// gives it one).

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "screen_shot.hpp"
#include "test_folder.hpp"
#include "zuv_editor_app/window.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using testing::Rgb;
using testing::Shot;

class EditorWindowInspectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir_ = testing::test_folder_with_starter("inspector_look");
    }
    void TearDown() override {
        editor_.reset();
        app_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    void open(bool light = false) {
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
    Shot shot(std::string_view name) {
        return testing::shoot(editor_->window().sdl(), dir_ / (std::string(name) + ".png"));
    }
    // The wheel turned a notch up over `at`: at the top of a scroll area
    // nothing moves, but its bars show as they do while the user scrolls.
    void wheel_over(zuv_ui::Vec2 at, int notches = 1) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(editor_->window().sdl());
        event.motion.x = static_cast<int>(at.x);
        event.motion.y = static_cast<int>(at.y);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        step(1);
        event = {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = SDL_GetWindowID(editor_->window().sdl());
        event.wheel.y = notches;
        event.wheel.preciseY = static_cast<float>(notches);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        step(3);
    }
    void click(zuv_ui::Vec2 at) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(editor_->window().sdl());
        event.motion.x = static_cast<int>(at.x);
        event.motion.y = static_cast<int>(at.y);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        step(1);
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            event = {};
            event.type = type;
            event.button.windowID = SDL_GetWindowID(editor_->window().sdl());
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = static_cast<int>(at.x);
            event.button.y = static_cast<int>(at.y);
            ASSERT_EQ(SDL_PushEvent(&event), 1);
            step(1);
        }
    }
    zuv_ui::Rect mark(std::string_view id) const {
        const std::optional<zuv_ui::Rect> r = app_->ui_ctx.find_mark(id);
        EXPECT_TRUE(r) << "nothing marked " << id;
        return r.value_or(zuv_ui::Rect{});
    }

    fs::path dir_;
    std::unique_ptr<EditorApp> app_;
    std::unique_ptr<EditorWindow> editor_;
};

// Every field, list and button of the Terrain and Rig sections ends inside
// the Inspector's region (whose right edge the name field reaches), and a
// field's text stops short of its right border: the columns just inside it
// hold no ink.
TEST_F(EditorWindowInspectorTest, SectionRowsFitThePanelAtTheDefaultSize) {
    open();
    const zuv_ecs::Entity cube = *zuv_scene::find_by_name(app_->state.app.world, "Player Cube");
    app_->state.app.world.insert(cube, zuv_gamesys::rig::Rig{});
    const struct {
        std::string_view name;
        std::optional<zuv_ecs::Entity> selection;
        std::vector<std::string_view> fields;  // their text must not reach the border
        std::vector<std::string_view> others;
    } cases[] = {
        {"terrain",
         app_->state.spawn_object(ObjectKind::Terrain),
         {"terrain_brush_size", "terrain_brush_strength", "terrain_size", "terrain_seed",
          "terrain_height", "terrain_sand_level", "terrain_snow_level"},
         {"combo terrain_resolution", "terrain_rough", "terrain_rough_label", "terrain_generate",
          "terrain_new_seed", "terrain_flatten", "remove_component terrain"}},
        {"rig",
         cube,
         {},
         {"rig_deform", "rig_preserve", "rig_autoplay", "rig_save_pose", "remove_component rig"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app_->state.selection = c.selection;
        step(4);
        const Shot s = shot(c.name);
        const float right = mark("inspector_name").max.x;
        for (std::string_view id : c.others) {
            SCOPED_TRACE(id);
            EXPECT_LE(mark(id).max.x, right + 0.5f) << "inside the panel";
        }
        for (std::string_view id : c.fields) {
            SCOPED_TRACE(id);
            const zuv_ui::Rect r = mark(id);
            EXPECT_LE(r.max.x, right + 0.5f) << "inside the panel";
            const Rgb fill = s.at(r.max.x - 4, r.min.y + 3);
            const zuv_ui::Rect edge{{r.max.x - 5, r.min.y + 4}, {r.max.x - 2, r.max.y - 4}};
            EXPECT_EQ(s.ink_columns(edge, fill).first, -1) << "the text stops before the border";
        }
    }
}

// The light's plainly labelled rows stand on their fields' line, as the
// captioned rows do: the label's ink is centred on the field beside it,
// and the field ends inside the panel.
TEST_F(EditorWindowInspectorTest, LightLabelsStandOnTheirFieldsLine) {
    open();
    app_->state.selection = app_->state.spawn_object(ObjectKind::Light);
    step(4);
    const Shot s = shot("light");
    const float right = mark("inspector_name").max.x;
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"light_label Shadow bias", "light_shadow_bias"},
        {"light_label Shadow strength", "light_shadow_strength"}};
    for (const auto& [label_id, field_id] : rows) {
        SCOPED_TRACE(label_id);
        const zuv_ui::Rect label = mark(label_id);
        const zuv_ui::Rect field = mark(field_id);
        EXPECT_LE(field.max.x, right + 0.5f) << "inside the panel";
        const zuv_ui::Rect around{{label.min.x, field.min.y}, {label.max.x, field.max.y}};
        const auto [top, bottom] = s.ink_rows(around, s.at(label.min.x - 2, field.min.y + 1));
        ASSERT_GE(top, 0) << "the label is drawn";
        EXPECT_NEAR((top + bottom) * 0.5f, field.center().y, 2.5f);
    }
}

// With the Inspector's scroll bar shown and the panel scrolled to its
// end, the content narrows by the bar: the remove buttons, the Collider's
// fields and the Physics toggles end inside the region (whose right edge
// the name field reaches) and a field's text stops before its border.
TEST_F(EditorWindowInspectorTest, RowsFitBesideTheScrollBar) {
    open();
    app_->state.selection = zuv_scene::find_by_name(app_->state.app.world, "Player Cube");
    step(4);
    wheel_over(mark("inspector_name").center(), -20);
    const Shot s = shot("scrolled");
    const float right = mark("inspector_name").max.x;
    for (std::string_view id :
         {"remove_component collider", "remove_component rigid_body", "combo collider_shape",
          "collider_friction", "collider_bounce", "body_lock_rotation", "body_lock_2d", "body_ccd",
          "script_reset OtherScene"}) {
        SCOPED_TRACE(id);
        EXPECT_LE(mark(id).max.x, right + 0.5f) << "inside the region, left of the bar";
    }
    for (std::string_view id : {"collider_friction", "collider_bounce"}) {
        SCOPED_TRACE(id);
        const zuv_ui::Rect r = mark(id);
        const Rgb fill = s.at(r.max.x - 4, r.min.y + 3);
        const zuv_ui::Rect edge{{r.max.x - 5, r.min.y + 4}, {r.max.x - 2, r.max.y - 4}};
        EXPECT_EQ(s.ink_columns(edge, fill).first, -1) << "the text stops before the border";
    }
}

// A turn whose angle has more digits than its field holds shows fewer
// decimals, whole: no ink in the columns just inside either border, as for
// a short value beside it.
TEST_F(EditorWindowInspectorTest, LongNumbersShowWholeInTheirFields) {
    open();
    const zuv_ecs::Entity cube = *zuv_scene::find_by_name(app_->state.app.world, "Player Cube");
    const float half = -56.777f * 0.017453292f * 0.5f;
    app_->state.app.world.get_mut<zuv_scene::Transform>(cube)->rotation = {std::sin(half), 0, 0,
                                                                           std::cos(half)};
    app_->state.selection = cube;
    step(4);
    const Shot s = shot("long_number");
    for (std::string_view id : {"vec3 Rotation X", "vec3 Position X"}) {
        SCOPED_TRACE(id);
        const zuv_ui::Rect r = mark(id);
        const Rgb fill = s.at(r.min.x + 3, r.min.y + 3);
        ASSERT_GE(
            s.ink_columns({{r.min.x + 4, r.min.y + 4}, {r.max.x - 4, r.max.y - 4}}, fill).first, 0)
            << "the value is drawn";
        for (const zuv_ui::Rect edge :
             {zuv_ui::Rect{{r.min.x + 1, r.min.y + 4}, {r.min.x + 3, r.max.y - 4}},
              zuv_ui::Rect{{r.max.x - 3, r.min.y + 4}, {r.max.x - 1, r.max.y - 4}}}) {
            EXPECT_EQ(s.ink_columns(edge, fill).first, -1)
                << "no ink beside the border at " << edge.min.x;
        }
    }
}

// The rig toolbar's humanoid preset reports once, in a card that leaves
// the toolbar's buttons uncovered.
TEST_F(EditorWindowInspectorTest, TheHumanoidMessageShowsOnceBesideTheRigToolbar) {
    open();
    const zuv_ecs::Entity cube = *zuv_scene::find_by_name(app_->state.app.world, "Player Cube");
    app_->state.app.world.insert(cube, zuv_gamesys::rig::Rig{});
    app_->state.selection = cube;
    app_->state.rig_mode = true;
    step(4);
    const zuv_ui::Rect toolbar = mark("rig_done");
    click(mark("rig_toolbar_humanoid").center());
    step(2);
    shot("humanoid");
    const std::optional<zuv_ui::Rect> notice = app_->ui_ctx.find_mark("notice");
    const std::optional<zuv_ui::Rect> card = app_->ui_ctx.find_mark("rig_status_card");
    EXPECT_NE(notice.has_value(), card.has_value()) << "the message is drawn once";
    for (const std::optional<zuv_ui::Rect>& shown : {notice, card}) {
        if (!shown) continue;
        // The mark holds the text; the card's frame is 9 points around it.
        EXPECT_TRUE(shown->min.y - 9 > toolbar.max.y || shown->max.y + 9 < toolbar.min.y)
            << "the card stands clear of the toolbar's line, " << shown->min.y << " to "
            << shown->max.y << " against " << toolbar.min.y << " to " << toolbar.max.y;
    }
}

}  // namespace
}  // namespace zuv_editor
