// The editor's offscreen views: sized within the device's limits, made
// anew only when the clamped size changes, and one registry id for life.

#include "zuv_editor_app/view_texture.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "zuv_graphics/gfx.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_shell/headless.hpp"

namespace zuv_editor {
namespace {

// One view goes through the whole table, so whether a row remakes the texture depends on the row
// before it.
TEST(ViewTexture, ClampsKeepsItsIdAndIsRemadeOnlyForANewSize) {
    // Taken before the session exists and compared after it is gone, so validation errors raised
    // while it is torn down count too.
    const std::size_t errors_before = zuv_graphics::validation_error_count();
    auto session = zuv_shell::HeadlessSession::create("zuv editor view test", 64, 64);
    ASSERT_TRUE(session) << session.error().text();
    {
        // The inner block makes the view and the registry end before the session is reset, as both
        // work with its graphics device.
        const zuv_render::Renderer& renderer = (*session)->gpu().renderer();
        zuv_shell::TextureRegistry registry((*session)->gfx(), renderer.texture_layout(),
                                            renderer.texture_sampler());
        ViewTexture view;
        EXPECT_FALSE(view.texture());
        EXPECT_EQ(view.target(), nullptr);

        struct Case {
            std::uint32_t width, height;
            bool remade;
            std::uint32_t drawn_width, drawn_height;
        };
        // Order matters here. 0 x 9000 is clamped to 1 x 8192, so the next two rows ask for the
        // size already there and nothing is remade; 320 x 180 is new once and then repeated.
        const Case cases[] = {
            {0, 9000, true, 1, 8192},                               // a collapsed, over-tall panel
            {1, 8192, false, 1, 8192},  {0, 8193, false, 1, 8192},  // the same once clamped
            {320, 180, true, 320, 180}, {320, 180, false, 320, 180},
        };
        std::optional<zuv_shell::TextureId> id;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
            auto ensured = view.ensure((*session)->gfx(), registry, c.width, c.height);
            ASSERT_TRUE(ensured) << ensured.error().text();
            EXPECT_EQ(*ensured, c.remade);
            ASSERT_TRUE(view.texture());
            // The id from the first row is kept, and each later row has to show the same one, even
            // the row that remakes the texture.
            if (!id) id = view.texture();
            EXPECT_EQ(view.texture(), id) << "the UI's reference stays good";
            ASSERT_NE(view.target(), nullptr);
            EXPECT_EQ(view.target()->image.width, c.drawn_width);
            EXPECT_EQ(view.target()->image.height, c.drawn_height);
            const auto extent = registry.extent(*id);
            ASSERT_TRUE(extent);
            EXPECT_EQ(extent->width, c.drawn_width);
            EXPECT_EQ(extent->height, c.drawn_height);
        }
        EXPECT_EQ(registry.size(), 1u);
        view.release(registry);
        EXPECT_EQ(registry.size(), 0u);
        EXPECT_FALSE(view.texture());
    }
    session->reset();
    EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before);
}

}  // namespace
}  // namespace zuv_editor
