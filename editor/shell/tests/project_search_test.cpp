// The project search: what one query finds and in which order, the kind
// filter and the cap, rows whose area is missing, and picking a result.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/circuit_manifests.hpp"
#include "shell_fixture.hpp"
#include "zuv_editor_shell/project_search.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

// Both helpers run the search straight on the fixture's state without drawing a frame, so a test
// can change the world, the assets or the Circuits and ask again at once. With kind left at 0 no
// kind of result is filtered out.
class ProjectSearchTest : public testing::ShellTest {
  protected:
    std::vector<std::string> titles(std::string_view query, std::uint8_t kind = 0) const {
        std::vector<std::string> out;
        for (const ProjectSearchResult& r : project_search_results(state, query, kind))
            out.push_back(r.title);
        return out;
    }
    // Returns views, not copies, so a result's kind must be text that outlives the result list.
    // Titles are copied into strings instead, since they can be built from names in the world.
    std::vector<std::string_view> kinds(std::string_view query, std::uint8_t kind = 0) const {
        std::vector<std::string_view> out;
        for (const ProjectSearchResult& r : project_search_results(state, query, kind))
            out.push_back(r.kind);
        return out;
    }
};

TEST_F(ProjectSearchTest, OneQueryFindsEachKindInItsPlace) {
    open_project();
    zuv_scene::spawn_named(state.app.world, "Zorp", {});
    // The bell is the one asset without the query's word, so a search that let every asset through
    // would show it in the list below.
    state.assets = {"scenes/zorp.zscene", "scripts/zorp.x", "ui/zorp.xui", "sprites/zorp.png",
                    "sounds/bell.wav"};
    state.circuits.circuits = {testing::circuit_manifest("zorp.tools")};
    // The query is in capitals and the names are not: matching ignores case. The expected order is
    // also the order of the rows, so a new kind of result needs its place in both lists here.
    EXPECT_EQ(titles("ZORP"),
              (std::vector<std::string>{"Zorp", "scenes/zorp.zscene", "scripts/zorp.x",
                                        "ui/zorp.xui", "sprites/zorp.png", "zorp.tools"}));
    EXPECT_EQ(kinds("zorp"), (std::vector<std::string_view>{"Object", "Scene", "Script",
                                                            "Interface", "Asset", "Circuit"}));
    // Each word of the query is matched on its own, and not only against the title: "con" is in
    // "Console" but "view" is not. In the same way "circuit" finds "zorp.tools" below, whose title
    // lacks the word, through its kind.
    EXPECT_EQ(titles("view con"), (std::vector<std::string>{"Console"}));
    EXPECT_EQ(titles("   "), (std::vector<std::string>{})) << "a blank query finds nothing";
    EXPECT_EQ(titles("circuit"), (std::vector<std::string>{"Circuit Manager", "zorp.tools"}));
    EXPECT_EQ(titles("emitter"), (std::vector<std::string>{"Particle Emitter", "Fog Emitter"}));

    // Only the project goes; the manifest stays in the Circuits list. The empty result therefore
    // comes from the check for an open project and not from an empty list.
    state.project.reset();
    EXPECT_EQ(titles("zorp.tools"), (std::vector<std::string>{}))
        << "a project's Circuits only while it is open";
}

TEST_F(ProjectSearchTest, TheKindFilterAndTheCapOfThirty) {
    state.assets = {"scenes/door.zscene", "scripts/door.x", "ui/door.xui", "sprites/door.png"};
    struct Case {
        std::uint8_t kind;
        std::vector<std::string_view> kinds;
    };
    // The same four files under each filter: 0 keeps all four, 2 drops the interface, 3 keeps the
    // scene alone, and 1 keeps none of them.
    const std::vector<Case> cases{
        {0, {"Scene", "Script", "Interface", "Asset"}},
        {2, {"Scene", "Script", "Asset"}},  // no interface under Assets
        {3, {"Scene"}},
        {1, {}},
    };
    // The cast makes a failure print the kind as a number; a std::uint8_t would be streamed as a
    // character.
    for (const Case& c : cases) EXPECT_EQ(kinds("door", c.kind), c.kinds) << int(c.kind);

    // Forty matches against a cap of thirty. They are spawned after the cases above, which expect
    // nothing but the four files.
    for (int i = 0; i < 40; ++i)
        zuv_scene::spawn_named(state.app.world, fmt::format("Crate {}", i), {});
    const std::vector<std::string> crates = titles("crate");
    // Stops the test on a wrong size, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(crates.size(), kSearchResultLimit);
    EXPECT_EQ(crates.front(), "Crate 0");
    // The cut keeps the first thirty in the order they were spawned. Sorted by text, "Crate 10"
    // would follow "Crate 1" and the thirtieth row would be "Crate 35".
    EXPECT_EQ(crates.back(), "Crate 29");
    // No crate has "object" in its title, so these rows match by their kind, and the cap holds for
    // that way of matching too.
    EXPECT_EQ(titles("object").size(), kSearchResultLimit) << "every object is an object";
}

TEST_F(ProjectSearchTest, RowsWithoutTheirAreaAreDisabled) {
    struct Case {
        ProjectSearchAction action;
        bool without, with;
    };
    // The fixture's own links stay empty and serve as the "without" side; this copy has the four
    // links that the rows below depend on.
    AreaLinks full;
    // Availability asks only whether a link is set. The actions are never run here, so empty
    // bodies are enough, and one lambda can stand for both links that take a path.
    const auto path_action = [](EditorState&, UiState&, std::string_view) {};
    full.preview_asset = path_action;
    full.open_interface = path_action;
    full.circuit_manager = [](EditorState&, UiState&) {};
    full.create_diagram_for_object = [](EditorState&, UiState&, Entity) {};
    // Actions the shell carries out itself are available either way. Adding a component depends on
    // which one: "Light" needs no area, while "Diagram" needs the link that creates a diagram for
    // the object.
    const std::vector<Case> cases{
        {search_action::PickObject{}, true, true},
        {search_action::OpenScene{"a.zscene"}, true, true},
        {search_action::OpenScript{"a.x"}, false, true},
        {search_action::PreviewAsset{"a.png"}, false, true},
        {search_action::OpenInterface{"a.xui"}, false, true},
        {search_action::OpenView{ViewKind::console}, true, true},
        {search_action::OpenCircuitManager{}, false, true},
        {search_action::AddComponent{"Light"}, true, true},
        {search_action::AddComponent{"Diagram"}, false, true},
    };
    for (const Case& c : cases) {
        // The index tells which kind of action failed. Both AddComponent rows print the same one;
        // the expected values tell them apart, as only "Diagram" expects false here.
        EXPECT_EQ(search_action_available(links, c.action), c.without) << c.action.index();
        EXPECT_EQ(search_action_available(full, c.action), c.with) << c.action.index();
    }
}

// The search card in the header: centred where the row leaves room, after
// the row otherwise, and inside the header's right margin down to the
// least card; below that it does not fit (and narrows to a button).
TEST(SearchCardSpan, CentredAfterTheRowAndInsideTheMargin) {
    // The full card is 440 wide and starts at the centred place or 16 after the row, whichever is
    // further right. For a header of 1480 the centred start is 740 - 220 = 520; a row ending at
    // 800 pushes it to 816. The right end stops at header - 28, so 1100 gives 776 to 1072. The
    // least width is 280: 1080 leaves exactly 772 to 1052 and still fits, while 1000 would need to
    // end at 1056, past 972.
    const struct {
        const char* rule;
        float header, row_end;
        std::pair<float, float> span;
        bool fits;
    } cases[] = {
        {"a wide header: centred", 1480, 400, {520, 960}, true},
        {"the row reaches the middle: after it", 1480, 800, {816, 1256}, true},
        {"a narrow window: narrower, inside the margin", 1100, 760, {776, 1072}, true},
        {"just the least card", 1080, 756, {772, 1052}, true},
        {"narrower than the least card: the least, past the margin", 1000, 760, {776, 1056}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // The 28 is the header's right margin. The spans can be compared exactly because every
        // figure in the table is a whole number.
        EXPECT_EQ(search_card_span(c.header, c.row_end, 28), c.span);
        EXPECT_EQ(search_card_fits(c.header, c.row_end, 28), c.fits);
    }
}

// In a header too narrow for the card its button stays inside the window
// and opens the card below the header, whole: a query finds, a picked
// result closes it, and so do Escape and the button again.
TEST_F(ProjectSearchTest, ANarrowHeaderOpensTheSearchFromAButton) {
    open_project();
    const Entity lamp = zuv_scene::spawn_named(state.app.world, "Lamp", {});
    harness.resize({900, 720});
    harness.frames(3);
    ASSERT_TRUE(harness.has_mark("project_search_open"));
    EXPECT_FALSE(harness.has_mark("project_filter")) << "no card cut at the window's edge";
    EXPECT_LE(harness.rect_of("project_search_open").max.x, 900.0f - 28.0f);
    harness.click("project_search_open");
    harness.frame();
    // The clear button is the last item in the card's row, so its right edge inside the margin
    // shows that nothing of the card is cut off.
    const zuv_ui::Rect clear = harness.rect_of("project_filter_clear");
    EXPECT_LE(clear.max.x, 900.0f - 28.0f) << "the card whole";
    EXPECT_GE(harness.rect_of("project_filter").min.y, kHeaderHeight) << "below the header";
    harness.type("lamp");
    harness.frames(3);
    harness.click("search_result Lamp");
    EXPECT_EQ(state.selection, lamp);
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("project_filter")) << "closed by the pick";

    // Both ways of closing leave the query empty and pick nothing, so the card has to close by the
    // key or the button alone.
    const struct {
        const char* how;
        std::function<void()> close;
    } closings[] = {
        {"Escape", [&] { harness.tap_key("Escape"); }},
        {"the button", [&] { harness.click("project_search_open"); }},
    };
    for (const auto& c : closings) {
        SCOPED_TRACE(c.how);
        // The button toggles, so each pass must begin with the card closed: the first relies on
        // the pick above, the second on Escape having worked. In the second pass this click opens
        // the card and the same button then closes it.
        harness.click("project_search_open");
        ASSERT_TRUE(harness.has_mark("project_filter"));
        c.close();
        harness.frames(2);
        EXPECT_FALSE(harness.has_mark("project_filter"));
    }
    // The card was closed by the last pass and nothing clicks it open again: in a wide header it
    // is drawn in the row whatever the button did before.
    harness.resize({1480, 720});
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("project_filter")) << "the card again in a wide header";
    EXPECT_FALSE(harness.has_mark("project_search_open"));
}

// However narrow the card, its row ends inside it with "×" whole; the
// field gives up the room.
TEST_F(ProjectSearchTest, TheFieldRowStaysInsideItsCard) {
    for (const float width : {440.0f, 340.0f, kSearchCardLeast}) {
        SCOPED_TRACE(width);
        const zuv_ui::Rect box{{200, 10}, {200 + width, 48}};
        // The lambda holds box by reference, so it is set anew in each pass and frames are run
        // only while that pass's box exists.
        draw = [&](zuv_ui::Ui& ui) { project_search(ui, state, ui_state, links, box); };
        harness.frames(2);
        const zuv_ui::Rect clear = harness.rect_of("project_filter_clear");
        EXPECT_LE(clear.max.x, box.max.x - 8.0f) << "the clear button inside the card";
        EXPECT_GE(clear.min.x, harness.rect_of("project_filter").max.x) << "after the field";
        // The field shrinks with the card but keeps a usable width; without this check a field
        // squeezed to nothing would pass the two above.
        EXPECT_GE(harness.rect_of("project_filter").width(), 60.0f);
    }
}

TEST_F(ProjectSearchTest, PickingARowCarriesItOutAndEmptiesTheQuery) {
    const Entity lamp = zuv_scene::spawn_named(state.app.world, "Lamp", {});
    draw = [&](zuv_ui::Ui& ui) {
        project_search(ui, state, ui_state, links, {{200, 10}, {640, 48}});
    };
    // Sets the query directly, as if it had been typed; the frames after it let the results popup
    // appear so that its rows can be clicked.
    ui_state.project_search_text = "model";
    harness.frames(3);
    ASSERT_TRUE(harness.has_mark("search_result Model"));
    harness.click("search_result Model");
    // Nothing is selected yet, so the pick can only report why it did nothing. The query is
    // emptied and the popup closes all the same.
    EXPECT_EQ(status(), "Select an object before adding a component.");
    EXPECT_TRUE(ui_state.project_search_text.empty());
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("project_filter_results")) << "the popup closed";

    ui_state.project_search_text = "lamp";
    harness.frames(3);
    harness.click("search_result Lamp");
    EXPECT_EQ(state.selection, lamp);
    // The same pick as before, now with the lamp selected by the previous one: this time the
    // component is added. The order of the three picks matters.
    ui_state.project_search_text = "model";
    harness.frames(3);
    harness.click("search_result Model");
    EXPECT_TRUE(state.app.world.has<zuv_gamesys::Model>(lamp));
}

TEST_F(ProjectSearchTest, TheClearButtonEmptiesTheFieldAndLeavesItFocused) {
    // Only the field is drawn, without the results popup, so the focus can move between nothing
    // but the field and its clear button.
    draw = [&](zuv_ui::Ui& ui) {
        project_search_field(ui, ui_state.project_search_text, ui_state.project_search_kind,
                             416.0f);
    };
    harness.frames(2);
    harness.click("project_filter");
    harness.type("door");
    harness.frame();
    EXPECT_EQ(ui_state.project_search_text, "door");
    harness.click("project_filter_clear");
    EXPECT_TRUE(ui_state.project_search_text.empty());
    harness.frames(2);
    // No click on the field comes before this: the text arrives only if the clear button handed
    // the focus back.
    harness.type("gate");
    harness.frames(2);
    EXPECT_EQ(ui_state.project_search_text, "gate") << "typing goes on in the field";

    // A click on the disabled button changes nothing.
    ui_state.project_search_text.clear();
    // Lets the button be drawn disabled for the empty text before it is clicked. Unlike the
    // enabled button it does not return the focus, so the "x" typed next reaches no field.
    harness.frames(2);
    harness.click("project_filter_clear");
    harness.type("x");
    harness.frame();
    EXPECT_EQ(ui_state.project_search_text, "") << "the field kept no focus from the click";
}

}  // namespace
}  // namespace zuv_editor
