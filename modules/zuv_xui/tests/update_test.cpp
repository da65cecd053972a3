/*
 * Runs the interface update in a scratch game world and checks what a player would see and cause.
 * Each world test writes interface and script files, gives a camera the interface, sets mouse and
 * key input, and then calls frame(), which is when that input takes effect. Results are read back
 * from the colours in the drawn frame, the console lines the script printed, and the classes kept
 * for each camera. The first two tests need no world and cover script names and attribute
 * overrides alone.
 */
#include "zuv_xui/runtime/update.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xui_world.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_xui/doc/parse.hpp"
#include "zuv_xui/runtime/runtime.hpp"

namespace zuv_xui {
namespace {

using testing::shows_colour;
using testing::XuiWorld;

TEST(ScriptPath, NamesAProjectScript) {
    // White space is trimmed first, including the Unicode spaces in the last case. A name without
    // a slash goes under scripts/, and .x is added unless the text already ends in exactly that,
    // so "menu.X" becomes "scripts/menu.X.x".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"menu", "scripts/menu.x"},         {"menu.x", "scripts/menu.x"},
        {"  menu\t", "scripts/menu.x"},     {"ui/menu", "ui/menu.x"},
        {"ui/menu.x", "ui/menu.x"},         {"menu.X", "scripts/menu.X.x"},
        {"menu.xui", "scripts/menu.xui.x"}, {"\u3000menu\u00a0", "scripts/menu.x"},
    };
    for (const auto& [text, path] : cases) EXPECT_EQ(script_path(text), path) << text;
}

TEST(ApplyOverrides, SetsTheRequestedAttributesByFirstId) {
    auto root = parse_document(
        "<interface><label id=\"title\" text=\"old\"/><panel><label id=\"title\"/>"
        "<label id=\"\" text=\"keep\"/></panel></interface>");
    ASSERT_TRUE(root);
    PropertyOverrides overrides;
    overrides["title"] = {{"text", "new"}, {"color", "#ff0000"}};
    // An empty id in the overrides must not match the element whose id is also empty, so "keep"
    // has to survive.
    overrides[""] = {{"text", "never"}};
    apply_overrides(*root, overrides);
    // An attribute that exists is replaced in place and a new one goes to the end, so the order is
    // part of what is compared.
    EXPECT_EQ(root->children[0].attributes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"id", "title"}, {"text", "new"}, {"color", "#ff0000"}}));
    // Every element with the id takes the changes, at any depth.
    EXPECT_EQ(root->children[1].children[0].attribute("text"), "new");
    EXPECT_EQ(root->children[1].children[1].attribute("text"), "keep");
}

// A 1280 x 720 interface at scale 1 with a "Play" button at (100, 100) to
// (300, 150) and a second button sharing its key.
constexpr std::string_view kMenu = R"(<interface width="1280" height="720">
  <button id="play" script="menu" key="Enter" text="Play"
          style="position: absolute; x: 100; y: 100; width: 200; height: 50;"
          chosen-background="#ff0000" hover-background="#ffff00" pressed-background="#00ffff">
    <logic on="PRESS"><add-class name="chosen"/><add-class name="chosen"/></logic>
    <logic on="click"><add-class name="never"/></logic>
    <label text="inside" style="position: absolute; x: 10; y: 10;"/>
  </button>
  <button id="other" script="  " key="return"
          style="position: absolute; x: 400; y: 100; width: 200; height: 50;">
    <logic on="press"><add-class name="lit"/></logic>
  </button>
</interface>)";

// Each run prints one line, so the number of lines from displayed() is the number of times the
// script ran.
constexpr std::string_view kMenuScript = "CREATE OnPress()[ DISPLAY['pressed'] ]";

// Gives each test a fresh world with one camera showing the menu, so classes and console lines do
// not carry over between tests.
class InterfaceUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        w.write("interfaces/menu.xui", kMenu);
        w.write("scripts/menu.x", kMenuScript);
        cam = w.camera("Cam", "interfaces/menu.xui");
    }
    XuiWorld w;
    zuv_ecs::Entity cam;
};

TEST_F(InterfaceUpdate, ClickInOneFrameRunsLogicAndScriptOnce) {
    // The label starts at (110, 110), 10 in from the button's corner. The hover must reach the
    // button through its child.
    w.mouse(120.0f, 120.0f);  // over the label inside the button
    w.frame();
    EXPECT_TRUE(w.shown().pointer_over);
    EXPECT_TRUE(shows_colour(w.shown(), {255, 255, 0, 255}));  // hovered
    EXPECT_FALSE(shows_colour(w.shown(), {255, 0, 0, 255}));
    // Both events arrive before the frame runs, so a click shorter than a frame must still count.
    w.press();
    w.release();
    w.frame();
    EXPECT_EQ(w.displayed("Cam"), std::vector<std::string>{"pressed"});
    // The logic for "PRESS" ran despite its capitals, the one for "click" did not, and adding the
    // same class twice leaves one entry.
    EXPECT_EQ(w.classes(cam, "play"), std::vector<std::string>{"chosen"});
    // The class styles the button from the next update on (a hover would
    // win over it, so the pointer moves away).
    w.mouse(700.0f, 500.0f);
    w.frame();
    EXPECT_TRUE(shows_colour(w.shown(), {255, 0, 0, 255}));
    EXPECT_FALSE(shows_colour(w.shown(), {255, 255, 0, 255}));
}

TEST_F(InterfaceUpdate, PressAndReleaseMustFindTheSameButton) {
    struct Step {
        float x, y;
        bool press, release;
    };
    // The steps run one frame each. A step with neither press nor release moves the pointer while
    // the mouse button keeps its state.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::size_t clicks;
    };
    const std::vector<Case> cases = {
        {"drag off and release elsewhere",
         {{150, 125, true, false}, {700, 500, false, false}, {700, 500, false, true}},
         0},
        {"drag off and back",
         {{150, 125, true, false}, {700, 500, false, false}, {160, 130, false, true}},
         1},
        {"press on empty space, release over the button",
         {{700, 500, true, false}, {150, 125, false, true}},
         0},
        {"press on one button, release on the other",
         {{150, 125, true, false}, {450, 125, false, true}},
         0},
    };
    for (const Case& c : cases) {
        // Every case gets its own world, because console lines and a held press would otherwise
        // leak into the next count.
        XuiWorld world;
        world.write("interfaces/menu.xui", kMenu);
        world.write("scripts/menu.x", kMenuScript);
        world.camera("Cam", "interfaces/menu.xui");
        for (const Step& s : c.steps) {
            world.mouse(s.x, s.y);
            if (s.press) world.press();
            if (s.release) world.release();
            world.frame();
        }
        EXPECT_EQ(world.displayed("Cam").size(), c.clicks) << c.name;
    }
}

TEST_F(InterfaceUpdate, KeysFireEveryButtonBoundToThemInBoxOrder) {
    // Keeps the pointer off both buttons, so the key alone can fire them.
    w.mouse(-50.0f, -50.0f);
    w.key("Return");  // "return" and "Enter" both normalise to "enter"
    w.frame();
    EXPECT_EQ(w.displayed("Cam"), std::vector<std::string>{"pressed"});
    EXPECT_EQ(w.classes(cam, "play"), std::vector<std::string>{"chosen"});
    // White space only: no script, but the logic still runs.
    EXPECT_EQ(w.classes(cam, "other"), std::vector<std::string>{"lit"});
    EXPECT_TRUE(w.script_errors().empty());
    // No button is bound to Escape, so the count of script runs stays at one.
    w.key("Escape");
    w.frame();
    EXPECT_EQ(w.displayed("Cam").size(), 1u);
}

TEST_F(InterfaceUpdate, RequestsRestyleAndHideElementsEveryFrame) {
    // Replaces the menu from SetUp before the first frame. The second panel has no background, so
    // green can come from the request alone.
    w.write("interfaces/menu.xui", R"(<interface>
      <panel id="box" style="position: absolute; width: 100; height: 100;" background="#0000ff"/>
      <panel id="tint" style="position: absolute; x: 200; width: 100; height: 100;"/>
    </interface>)");
    w.frame();
    EXPECT_TRUE(shows_colour(w.shown(), {0, 0, 255, 255}));
    {
        zuv_gamesys::InterfaceRequests requests;
        requests.visibility["box"] = false;
        requests.changes["tint"] = {{"background", "#00ff00"}};
        w.app.world.insert_resource(std::move(requests));
    }
    // The requests are inserted once but must hold on the second frame too, since they are applied
    // again each time.
    for (int i = 0; i < 2; ++i) {
        w.frame();
        EXPECT_FALSE(shows_colour(w.shown(), {0, 0, 255, 255}));
        EXPECT_TRUE(shows_colour(w.shown(), {0, 255, 0, 255}));
    }
    // The cached document itself was never changed.
    auto resources = zuv_resource::project_resources(w.app.world);
    // Children count from 0, so children[1] is the "tint" panel that the request coloured on
    // screen.
    auto doc =
        w.app.world.resource_mut<runtime::UiHost>()->document(*resources, "interfaces/menu.xui");
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->children[1].attribute("background"));
}

TEST_F(InterfaceUpdate, AChangeOfOwnerDropsThePressAndKeepsEachCamerasClasses) {
    auto second = w.camera("Second", "interfaces/menu.xui");
    // Two active cameras would leave the owner unclear, so the second waits until the switch
    // below.
    w.app.world.get_mut<zuv_gamesys::Camera>(second)->active = false;
    w.mouse(150.0f, 125.0f);
    w.press();
    w.frame();
    // A press must really be held here, or the empty results after the switch would prove nothing.
    ASSERT_TRUE(w.app.world.resource<runtime::UiHost>()->pressed);
    EXPECT_TRUE(shows_colour(w.shown(), {0, 255, 255, 255}));  // pressed beats hover
    // The first camera stops being the game's camera mid-press.
    w.app.world.get_mut<zuv_gamesys::Camera>(cam)->active = false;
    w.app.world.get_mut<zuv_gamesys::Camera>(second)->active = true;
    // The pointer is still over the same spot, where the second camera's copy of the button now
    // lies. The release must not finish the press begun under the first.
    w.release();
    w.frame();
    EXPECT_TRUE(w.displayed("Cam").empty());
    EXPECT_TRUE(w.displayed("Second").empty());
    EXPECT_EQ(w.app.world.resource<runtime::UiHost>()->owner, second);

    w.key("Enter");
    w.frame();
    EXPECT_EQ(w.displayed("Second"), std::vector<std::string>{"pressed"});
    EXPECT_EQ(w.classes(second, "play"), std::vector<std::string>{"chosen"});
    // Both cameras show the same file, yet the class went to the second alone: classes are kept by
    // camera, not by document.
    EXPECT_TRUE(w.classes(cam, "play").empty());
}

TEST_F(InterfaceUpdate, WithoutScreenOrWithPanelsOnly) {
    // No screen: nothing at all happens, the last frame stays.
    w.frame();
    // The count must be above zero, or finding it unchanged later would not show that the old
    // frame was kept.
    const std::size_t shown = w.shown().primitives.size();
    EXPECT_GT(shown, 0u);
    w.app.world.remove_resource<UiScreen>();
    w.key("Enter");
    w.frame();
    EXPECT_TRUE(w.displayed("Cam").empty());
    EXPECT_EQ(w.shown().primitives.size(), shown);

    // No interface and only a letterbox: the bars show, keys do nothing.
    w.app.world.insert_resource(UiScreen{{1280.0f, 720.0f}, {}, 1.0f, 1.0f});
    // An empty asset means the camera has no interface, which leaves the overlay as the one thing
    // to draw.
    w.app.world.get_mut<zuv_gamesys::InterfaceAttachment>(cam)->asset.clear();
    w.app.world.insert_resource(zuv_gamesys::CinematicOverlay{"", 1.0f, 0.0f});
    w.key("Enter");
    w.frame();
    EXPECT_TRUE(shows_colour(w.shown(), {0, 0, 0, 255}));
    EXPECT_TRUE(w.displayed("Cam").empty());
    // The panels take requests by their ids like any element.
    {
        zuv_gamesys::InterfaceRequests requests;
        requests.changes["__cinematic-top"] = {{"background", "#ff0000"}};
        w.app.world.insert_resource(std::move(requests));
    }
    w.frame();
    EXPECT_TRUE(shows_colour(w.shown(), {255, 0, 0, 255}));
    // Black is still there because the request named the top bar only.
    EXPECT_TRUE(shows_colour(w.shown(), {0, 0, 0, 255}));

    // Nothing to show: the empty frame.
    w.app.world.insert_resource(zuv_gamesys::CinematicOverlay{});
    w.frame();
    EXPECT_TRUE(w.shown().primitives.empty());
    // Version 0 and no pixels mark an atlas that holds nothing.
    EXPECT_EQ(w.shown().atlas->version, 0u);
    EXPECT_TRUE(w.shown().atlas->pixels.empty());
}

}  // namespace
}  // namespace zuv_xui
