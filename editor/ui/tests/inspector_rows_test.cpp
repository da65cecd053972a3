// The rows inspector sections share: the texture picker, the post effects'
// override, a script field's value editor and the write-back of a working
// copy.

#include "zuv_editor_ui/inspector_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ui_harness.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using zuv_ui::Ui;
using zuv_ui::Vec2;
using zuv_ui::testing::UiHarness;

Ui::WindowOptions panel() {
    return {.position = Vec2{0, 0}, .size = Vec2{700, 500}};
}

TEST(TextureRow, NoneFirstThenTheImagesAndNoneClears) {
    std::string texture = "sky.png";
    std::vector<std::string> images{"sky.png", "art/grass.jpg"};
    // The lambda holds `images` and `texture` by reference, so a later change to either shows in
    // the next frame drawn.
    UiHarness h([&](Ui& ui) {
        ui.window("w", panel(),
                  [&](Ui& ui) { inspector::texture_row(ui, images, "model_tex", texture); });
    });
    // The order matters: a frame draws the combo, the click opens it, and only the next frame
    // draws the choices that the second click looks for.
    const auto choose = [&](std::string_view label) {
        h.frame();
        h.click("combo model_tex");
        h.frame();
        h.click("choice model_tex " + std::string(label));
    };
    choose("art/grass.jpg");
    EXPECT_EQ(texture, "art/grass.jpg");
    choose("None");
    // Choosing None stores an empty path; the word "None" is only what path_or_none gives for
    // showing it.
    EXPECT_EQ(texture, "");
    EXPECT_EQ(path_or_none(texture), "None");
    // With no images left the list still offers None, and the old sky.png entry is gone, so the
    // choices follow the vector as it is now.
    images.clear();
    h.frame();
    h.click("combo model_tex");
    h.frame();
    EXPECT_TRUE(h.has_mark("choice model_tex None"));
    EXPECT_FALSE(h.has_mark("choice model_tex sky.png"));
}

TEST(EffectOverrideRow, ButtonsStoreTheirStateAndOnIsReported) {
    std::uint8_t state = 0;
    bool on = false;
    UiHarness h([&](Ui& ui) {
        // `on` is overwritten by each frame rather than gathered, so it tells what the last frame
        // reported, while `state` keeps the stored choice.
        ui.window("w", panel(),
                  [&](Ui& ui) { on = widgets::effect_override_row(ui, "bloom", "Bloom", state); });
    });
    h.frame();
    EXPECT_FALSE(on);
    h.click("fx_bloom_on");
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(on);
    h.click("fx_bloom_on");
    EXPECT_EQ(state, 1) << "the selected button again keeps the state";
    EXPECT_TRUE(on);
}

TEST(ScriptValueEditor, EachKindEditsItsValueAndIntsKeepSixtyFourBits) {
    // The explicit std::int64_t selects the integer alternative of the variant, which std::get
    // below relies on; it throws for another alternative.
    zuv_gamesys::FieldValue value{std::int64_t{5}};
    bool changed = false;
    UiHarness h([&](Ui& ui) {
        ui.window("w", panel(), [&](Ui& ui) {
            // The editor is called before `|| changed` is looked at, so it is drawn on each frame
            // and an edit seen in one frame is not lost in the next.
            changed = widgets::script_value_editor(ui, value) || changed;
            ui.mark("editor");
        });
    });
    h.frame();
    // Nine billion does not fit in 32 bits, so a narrowing step along the way would change the
    // number.
    h.type_into_number("editor", "9000000000");
    EXPECT_TRUE(changed);
    EXPECT_EQ(std::get<std::int64_t>(value.value), 9000000000);
    // 1e30 lies far beyond the 64-bit range and ends at the largest integer instead of wrapping.
    h.type_into_number("editor", "1e30");
    EXPECT_EQ(std::get<std::int64_t>(value.value), std::numeric_limits<std::int64_t>::max());

    // The same editor now gets a value of another kind. A frame is drawn before typing, so that
    // the mark covers the vector's fields and no longer the integer's.
    value.value = zuv_gamesys::FieldValue::Vector{1, 2, 3};
    changed = false;
    h.frame();
    h.type_into_number("editor", "7");
    EXPECT_TRUE(changed);
    EXPECT_EQ(std::get<zuv_gamesys::FieldValue::Vector>(value.value),
              (zuv_gamesys::FieldValue::Vector{1, 7, 3}))
        << "the middle field is y";
}

TEST(WorkingCopy, WritesOnlyARealChangeAndInsertsWhenAbsent) {
    zuv_ecs::World world;
    const zuv_ecs::Entity e = world.spawn();
    world.insert(e, zuv_scene::Name{"Crate"});
    // Decides what counts as a change: where it returns true for the old and the new value,
    // nothing is written.
    const SameFields<zuv_scene::Name> same =
        [](const zuv_scene::Name& a, const zuv_scene::Name& b) { return a.value == b.value; };
    // The count is taken before two edits that change nothing, one that leaves the name alone and
    // one that assigns the same text. It must stay put, as a write of an equal value would count
    // too.
    const std::uint64_t writes = world.writes<zuv_scene::Name>();
    EXPECT_FALSE(edit_working_copy<zuv_scene::Name>(world, e, same, [](auto&) {}));
    EXPECT_FALSE(edit_working_copy<zuv_scene::Name>(world, e, same,
                                                    [](zuv_scene::Name& n) { n.value = "Crate"; }));
    EXPECT_EQ(world.writes<zuv_scene::Name>(), writes);
    EXPECT_TRUE(edit_working_copy<zuv_scene::Name>(world, e, same,
                                                   [](zuv_scene::Name& n) { n.value = "Box"; }));
    EXPECT_EQ(world.get<zuv_scene::Name>(e)->value, "Box");

    // A stored not-a-number is the same as itself: not written again.
    EXPECT_TRUE(same_field(std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::quiet_NaN()));
    // The reverse of `==` in both cases: a not-a-number equals itself here, and the two zeros,
    // which `==` holds equal, differ.
    EXPECT_FALSE(same_field(0.0f, -0.0f));

    const zuv_ecs::Entity bare = world.spawn();
    // This entity has no Name yet, so there is nothing to compare with and the value is inserted.
    EXPECT_TRUE(write_if_changed(world, bare, zuv_scene::Name{"New"}, same));
    EXPECT_EQ(world.get<zuv_scene::Name>(bare)->value, "New");
    world.despawn(bare);
    // After the despawn the call reports false instead of inserting into a dead entity.
    EXPECT_FALSE(write_if_changed(world, bare, zuv_scene::Name{"Gone"}, same));
    // Editing starts from the stored component, and `e` has no Inactive to copy. This is fatal,
    // unlike write_if_changed, which inserts a missing one.
    EXPECT_THROW(edit_working_copy<zuv_scene::Inactive>(
                     world, e, [](const auto&, const auto&) { return true; }, [](auto&) {}),
                 zuv_base::Fatal);
}

}  // namespace
}  // namespace zuv_editor
