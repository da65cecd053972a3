// What a user sees of the Inspector at the editor's default window size,
// read from the X server's screen under a virtual display: texts, fields
// and buttons drawn whole inside their cells and inside the panel. Skipped
// without a display (the CTest entry "zuv_editor_app.window_under_xvfb"
// gives it one).

#include <SDL2/SDL.h>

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
#include "zuv_editor_app/window.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using testing::Rgb;
using testing::Shot;

class EditorWindowInspectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir_ = fs::temp_directory_path() /
               ("zuv_editor_inspector_look_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy(ZUV_EXAMPLES_DIR "/starter", dir_ / "starter", fs::copy_options::recursive);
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

}  // namespace
}  // namespace zuv_editor
