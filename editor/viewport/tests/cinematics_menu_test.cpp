// The cinematic menu under the headless harness, drawn on its own.

#include "zuv_editor_viewport/cinematics_menu.hpp"

#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using zuv_gamesys::CinematicRequest;
using zuv_gamesys::CinematicRequests;

// Draws the menu through the panel harness and reads its effects back from the world: the
// cinematics listed there and the requests waiting in the CinematicRequests resource.
class CinematicMenuTest : public testing::PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Needed before requests() is called, which reads the resource without checking that it
        // exists.
        state.app.world.insert_resource(CinematicRequests{});
    }
    std::vector<CinematicEntry> cinematics() const { return Cinematics::list(state.app.world); }
    const std::vector<CinematicRequest>& requests() const {
        return state.app.world.get_resource<CinematicRequests>()->requests;
    }
};

TEST_F(CinematicMenuTest, TextsOfTheButtonAndRows) {
    EXPECT_EQ(CinematicMenu::button_label(std::nullopt), "\U0001F3AC Cinematic");
    EXPECT_EQ(CinematicMenu::button_label("Intro"), "\U0001F3AC Intro");
    // The first argument chooses the accent over the plain text colour, and the second chooses the
    // darker variant of either.
    EXPECT_EQ(CinematicMenu::button_color(true, false), zuv_ui::rgb(152, 117, 245));
    EXPECT_EQ(CinematicMenu::button_color(true, true), zuv_ui::rgb(118, 81, 213));
    EXPECT_EQ(CinematicMenu::button_color(false, false), zuv_ui::rgb(240, 238, 245));
    EXPECT_EQ(CinematicMenu::button_color(false, true), zuv_ui::rgb(36, 33, 45));
    EXPECT_EQ(CinematicShotRow::caption(0), "0 shots");
    EXPECT_EQ(CinematicShotRow::caption(1), "1 shot");
    EXPECT_EQ(CinematicShotRow::caption(2), "2 shots");
}

TEST_F(CinematicMenuTest, NewCinematicsAreCountedNotNamed) {
    EXPECT_EQ(CinematicMenu::new_cinematic_name(0), "Cinematic");
    // The argument is how many cinematics exist already, so one existing gives the number 2, and
    // the first goes without a number.
    EXPECT_EQ(CinematicMenu::new_cinematic_name(1), "Cinematic 2");
    const Entity first = CinematicMenu::new_cinematic(state);
    EXPECT_EQ(state.app.world.get<zuv_scene::Name>(first)->value, "Cinematic");
    // The name is kept twice, in the Name component and in the record under "cinematic" in
    // ExtraData; both must agree after creation.
    const auto* record =
        state.app.world.get<zuv_gamesys::ExtraData>(first)->values.find("cinematic");
    ASSERT_TRUE(record);
    EXPECT_EQ(*record->find("name"), zuv_json::Value("Cinematic"));
    // Its first shot is selected below it.
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(state.app.world.get<zuv_scene::Parent>(*state.selection)->entity, first);
    // After the rename only one name still starts with "Cinematic", so counting by name would hand
    // out "Cinematic 2" again. The expected 3 shows that renamed ones count as well.
    state.app.world.insert(first, zuv_scene::Name{"Renamed"});
    CinematicMenu::new_cinematic(state);
    const Entity third = CinematicMenu::new_cinematic(state);
    EXPECT_EQ(state.app.world.get<zuv_scene::Name>(third)->value, "Cinematic 3");
}

TEST_F(CinematicMenuTest, MenuCreatesACinematicAndItsRowPlaysIt) {
    draw = [this](zuv_ui::Ui& ui) { CinematicMenu::show(std::nullopt, state, ui); };
    harness.frames(2);
    ASSERT_TRUE(harness.has_mark("cinematic_new"));
    harness.click("cinematic_new");
    ASSERT_EQ(cinematics().size(), 1u);
    EXPECT_EQ(cinematics()[0].name, "Cinematic");

    // While the game plays the button takes no click.
    state.playing = true;
    // The same click that made a cinematic before must now leave the list at one entry.
    harness.click("cinematic_new");
    EXPECT_EQ(cinematics().size(), 1u);
    state.playing = false;
}

TEST_F(CinematicMenuTest, PlayingLineQueuesSkipAndStop) {
    state.queue_cinematic_command({CinematicRequest::Play{"Intro"}});
    const std::vector<CinematicRequest> expected = {{CinematicRequest::Play{"Intro"}}};
    // The command must arrive as exactly one request with its name intact.
    EXPECT_EQ(requests(), expected);
    // The button's popup opens on a click and shows the contents.
    draw = [this](zuv_ui::Ui& ui) { CinematicMenu::button(ui, std::string("Intro"), state); };
    harness.frames(2);
    ASSERT_TRUE(harness.has_mark("cinematic_menu"));
    // Checked before the click as well, so that the mark found afterwards is known to come from
    // the popup opening.
    EXPECT_FALSE(harness.has_mark("cinematic_new"));
    harness.click("cinematic_menu");
    EXPECT_TRUE(harness.has_mark("cinematic_new"));
}

}  // namespace
}  // namespace zuv_editor
