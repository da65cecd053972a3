/*
 * Runs whole frames in an XuiWorld and checks what they leave behind. A test writes interface and
 * image files, adds a camera that names the interface, sets the mouse and calls frame(). It then
 * reads the outcome in two places: shown() gives the frame to draw, and the UiHost resource gives
 * what is kept between frames, such as image sizes and hovered boxes. The mouse has to be set
 * before the frame that should see it.
 */
#include "zuv_xui/runtime/interface_frame.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "xui_world.hpp"

namespace zuv_xui {
namespace {

using testing::XuiWorld;

// A QOI header: the magic, then the width and height big-endian.
std::string qoi(std::uint8_t width, std::uint8_t height) {
    // The explicit lengths matter: without them the constructor would stop at the first zero byte
    // and the header would come out short. A size here fits in one byte, so the three bytes before
    // it are zero.
    std::string bytes("qoif", 4);
    bytes += std::string("\0\0\0", 3) + static_cast<char>(width);
    bytes += std::string("\0\0\0", 3) + static_cast<char>(height);
    bytes += std::string("\x04\x00", 2);
    return bytes;
}

TEST(InterfaceFrame, TheAtlasCopyStartsWholeAndChangesOnlyWithTheFonts) {
    XuiWorld w;
    w.write("interfaces/hud.xui",
            "<interface><panel width=\"50\" height=\"50\" background=\"#336699\"/></interface>");
    w.camera("Cam", "interfaces/hud.xui");
    w.frame();
    // A copy, so that the first frame's atlas can still be compared after the second frame.
    const UiFrame first = w.shown();
    ASSERT_TRUE(first.atlas);
    EXPECT_EQ(first.atlas->version, 1u);
    {
        auto host = w.app.world.resource<runtime::UiHost>();
        EXPECT_EQ(first.atlas->width, host->fonts->atlas_width());
        EXPECT_EQ(first.atlas->height, host->fonts->atlas_height());
    }
    EXPECT_GT(first.atlas->width, 0u);
    // Four entries per texel.
    EXPECT_EQ(first.atlas->pixels.size(), first.atlas->width * first.atlas->height * 4);
    EXPECT_EQ(first.size.x, 1280.0f);
    EXPECT_EQ(first.pixels_per_point, 1.0f);
    ASSERT_FALSE(first.primitives.empty());
    // The panel's plain background draws from the glyph texture, so an interface without text
    // needs the atlas too.
    EXPECT_EQ(first.primitives[0].texture, UiTexture::glyphs());

    // No text: the same atlas, shared, at the same version.
    w.frame();
    EXPECT_EQ(w.shown().atlas, first.atlas);
    EXPECT_EQ(w.shown().atlas->version, 1u);
}

TEST(InterfaceFrame, ImagesAreMeasuredOncePerPathAndShareATexture) {
    XuiWorld w;
    // These files hold a header and no pixels, which is enough for measuring.
    w.write("art/a.qoi", qoi(8, 4));
    w.write("art/b.qoi", qoi(2, 2));
    w.write("art/c.qoi", qoi(3, 3));
    w.write("interfaces/hud.xui", R"(<interface>
      <image src="art/a.qoi" width="40" height="40"/>
      <image src="art/a.qoi" style="position: absolute; x: 100; width: 40; height: 40;"/>
      <image src="" sprite="art/c.qoi" style="position: absolute; x: 200; width: 40; height: 40;"/>
      <image sprite="art/b.qoi" style="position: absolute; x: 300; width: 40; height: 40;"/>
      <image src="art/missing.png" style="position: absolute; x: 400; width: 40; height: 40;"/>
    </interface>)");
    w.camera("Cam", "interfaces/hud.xui");
    w.frame();
    {
        auto host = w.app.world.resource<runtime::UiHost>();
        // An empty src is a source too: its sprite is not looked at.
        ASSERT_EQ(host->image_sizes.size(), 3u);
        EXPECT_FALSE(host->image_sizes.contains("art/c.qoi"));
        EXPECT_EQ(host->image_sizes.at("art/a.qoi"), (zuv_base::Vec2{8.0f, 4.0f}));
        EXPECT_EQ(host->image_sizes.at("art/b.qoi"), (zuv_base::Vec2{2.0f, 2.0f}));
        EXPECT_EQ(host->image_sizes.at("art/missing.png"), (zuv_base::Vec2{0.0f, 0.0f}));
    }
    std::set<std::string> images;
    std::size_t a_vertices = 0;
    for (const UiPrimitive& p : w.shown().primitives) {
        const std::string* path = p.texture.image_path();
        // Primitives without an image path are skipped; only image textures are counted.
        if (!path) continue;
        images.insert(*path);
        if (*path == "art/a.qoi") a_vertices += p.vertices.size();
    }
    // The missing image is still drawn under its own path, while c.qoi does not appear.
    EXPECT_EQ(images, (std::set<std::string>{"art/a.qoi", "art/b.qoi", "art/missing.png"}));
    EXPECT_GE(a_vertices, 8u);  // both quads of the shared source

    // Sizes are kept for the host's life: a file changed or added later is
    // not measured again.
    w.write("art/a.qoi", qoi(16, 16));
    w.write("art/missing.png", qoi(16, 16));
    w.frame();
    auto host = w.app.world.resource<runtime::UiHost>();
    // Measuring again would give 16 by 16 for both, as both files now hold a valid header.
    EXPECT_EQ(host->image_sizes.at("art/a.qoi"), (zuv_base::Vec2{8.0f, 4.0f}));
    EXPECT_EQ(host->image_sizes.at("art/missing.png"), (zuv_base::Vec2{0.0f, 0.0f}));
}

TEST(InterfaceFrame, PointerOverCountsBoxesThatTakeThePointer) {
    struct Case {
        const char* markup;
        bool over;
    };
    // A label takes the pointer only once it has a background, and even "none" counts as one. A
    // panel or button takes it without a background, but not while hidden.
    const std::vector<Case> cases = {
        {"<label text=\"hi\" width=\"100\" height=\"100\"/>", false},
        {"<label text=\"hi\" width=\"100\" height=\"100\" background=\"none\"/>", true},
        {"<label text=\"hi\" style=\"width: 100; height: 100; background: red\"/>", true},
        {"<panel width=\"100\" height=\"100\"/>", true},
        {"<button width=\"100\" height=\"100\"/>", true},
        {"<panel width=\"100\" height=\"100\" visible=\"false\"/>", false},
    };
    for (const Case& c : cases) {
        XuiWorld w;
        w.write("interfaces/hud.xui", std::string("<interface>") + c.markup + "</interface>");
        w.camera("Cam", "interfaces/hud.xui");
        w.mouse(50.0f, 50.0f);
        w.frame();
        EXPECT_EQ(w.shown().pointer_over, c.over) << c.markup;
        w.mouse(500.0f, 500.0f);
        w.frame();
        EXPECT_FALSE(w.shown().pointer_over) << c.markup;
        // Without any Input there is no pointer.
        w.mouse(50.0f, 50.0f);
        // The mouse was put back over the box first, so a false result comes from the missing
        // Input and not from the position.
        w.app.world.remove_resource<zuv_input::Input>();
        xui_update(w.app);
        EXPECT_FALSE(w.shown().pointer_over) << c.markup;
    }
}

// Many panels stacked under the pointer, all of them hovered: the hover
// test of a frame costs about one path comparison per box, where a search
// of the hovered list for each box would cost their square.
TEST(InterfaceFrame, TheHoverTestGrowsWithTheBoxesNotTheirSquare) {
    // Two sizes show the growth: at 40,000 panels the limit below is 160,000 comparisons, where
    // the square would be 1.6 billion. Counting comparisons instead of time keeps the result
    // independent of the machine.
    for (const std::size_t panels : {1'000u, 40'000u}) {
        std::string markup = "<interface>";
        for (std::size_t i = 0; i < panels; ++i)
            markup += "<panel style=\"position: absolute; width: 100; height: 100\"/>";
        markup += "</interface>";
        XuiWorld w;
        w.write("interfaces/hud.xui", markup);
        w.camera("Cam", "interfaces/hud.xui");
        w.mouse(50.0f, 50.0f);
        w.frame();
        auto host = w.app.world.resource<runtime::UiHost>();
        EXPECT_EQ(host->hovered.size(), panels);
        // The lower bound shows that the counter is really kept; a counter left at zero would pass
        // the upper one.
        EXPECT_GE(host->hover_comparisons, panels);
        EXPECT_LE(host->hover_comparisons, 4 * panels) << panels;
    }
}

TEST(InterfaceFrame, PointerIsMeasuredFromTheScreenOriginInPoints) {
    XuiWorld w;
    w.write("interfaces/hud.xui", "<interface><panel width=\"100\" height=\"100\"/></interface>");
    w.camera("Cam", "interfaces/hud.xui");
    w.app.world.insert_resource(UiScreen{{640.0f, 360.0f}, {40.0f, 0.0f}, 2.0f, 0.5f});
    // The origin is taken off before dividing by the scale: (230 − 40) / 2 = 95, inside the
    // 100-point panel. Without the origin, 230 / 2 = 115 would miss it.
    w.mouse(230.0f, 150.0f);  // (95, 75) in points
    w.frame();
    EXPECT_TRUE(w.shown().pointer_over);
    EXPECT_EQ(w.shown().pixels_per_point, 2.0f);
    w.mouse(250.0f, 150.0f);  // (105, 75)
    w.frame();
    EXPECT_FALSE(w.shown().pointer_over);
}

}  // namespace
}  // namespace zuv_xui
