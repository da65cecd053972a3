// User textures replaced and released through the facade, and one font
// atlas on the device for two contexts sharing their fonts, painted in the
// headless session.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "zuv_graphics/gfx.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_shell/frame_loop.hpp"
#include "zuv_shell/headless.hpp"
#include "zuv_shell/texture_registry.hpp"
#include "zuv_ui/context.hpp"
#include "zuv_ui/painter/painter.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_ui {
namespace {

constexpr std::uint32_t kSide = 64;

// Opaque RGBA8 pixels with only red set, four bytes each: 4 by 4 gives 64 bytes.
std::vector<std::uint8_t> solid(std::uint32_t w, std::uint32_t h, std::uint8_t r) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t i = 0; i < w * h; ++i) out.insert(out.end(), {r, 0, 0, 255});
    return out;
}

// One context whose frame draws the pictures named in `shown` and then
// releases the one named in `release`.
class PicturesProgram final : public zuv_shell::FrameProgram {
  public:
    // Holds both by reference, so they must outlive the program; the tests can then look at the
    // context and the painter between frames.
    PicturesProgram(Context& context, Painter& painter) : context_(context), painter_(painter) {}
    void window_event(const SDL_Event&, zuv_shell::Window*) override {}
    void update(std::span<const zuv_shell::Screen>, float dt) override {
        FrameInput input;
        input.time = time_ += dt;
        input.screen_size = {static_cast<float>(kSide), static_cast<float>(kSide)};
        Ui ui = context_.begin_frame(input);
        ui.window("pictures", {.position = Vec2{0, 0}, .size = input.screen_size}, [&](Ui& ui) {
            for (const char* name : shown) {
                // A name the context does not know is skipped, not treated as a failure.
                if (auto ref = ui.context().find_texture(name)) ui.image(*ref, {16, 16});
            }
            // Text makes the frame sample the font atlas beside the pictures.
            ui.label("text");
        });
        // Comes after the window has drawn the picture and before the frame ends, so the frame's
        // draw data still refers to a texture already marked for release. The exchange makes the
        // request last for one frame.
        if (release != nullptr) context_.release_texture(std::exchange(release, nullptr));
        context_.end_frame();
    }
    zuv_ecs::World& world() override { return scene_; }
    zuv_base::Result<void> draw_views(const zuv_shell::Screen&, zuv_shell::ViewFrame& f) override {
        f.clear({0, 0, 0, 1});
        return {};
    }
    zuv_base::Result<void> draw_interface(const zuv_shell::Screen&,
                                          zuv_shell::ViewFrame& f) override {
        // The overload that takes the context uploads pending pictures before painting and
        // releases the marked ones afterwards, which is the order these tests rely on.
        return painter_.paint(f, context_);
    }
    std::vector<const char*> shown;
    const char* release = nullptr;

  private:
    Context& context_;
    Painter& painter_;
    zuv_ecs::World scene_;
    double time_ = 0;
};

// Gives each test its own session and registry, so the registry's size counts only the textures
// that test made.
class UiPainterTextures : public ::testing::Test {
  protected:
    void SetUp() override {
        auto made = zuv_shell::HeadlessSession::create("zuv ui painter tests", kSide, kSide);
        ASSERT_TRUE(made) << made.error().text();
        session = std::move(*made);
        registry = std::make_unique<zuv_shell::TextureRegistry>(
            session->gfx(), session->gpu().renderer().texture_layout(),
            session->gpu().renderer().texture_sampler());
        // Taken once the session and registry stand, so the comparison covers the frames and the
        // teardown of the registry.
        errors_before = zuv_graphics::validation_error_count();
    }
    void TearDown() override {
        // Goes before the count is read, so that errors from destroying textures are included, and
        // before the session whose device it was made from.
        registry.reset();
        EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before)
            << "the validation layer reported errors";
    }
    void frame(PicturesProgram& program) {
        // A failed assertion here returns from this helper only; the calling test goes on with its
        // next line.
        auto drawn = session->frame(program);
        ASSERT_TRUE(drawn) << drawn.error().text();
    }

    std::unique_ptr<zuv_shell::HeadlessSession> session;
    std::unique_ptr<zuv_shell::TextureRegistry> registry;
    std::uint64_t errors_before = 0;
};

TEST_F(UiPainterTextures, AReplacedPictureKeepsItsTextureAndAReleasedOneGoesFromTheRegistry) {
    Context context;
    {
        // Lives in an inner block so that its destructor has run when the registry is checked for
        // being empty at the end.
        Painter painter(*registry);
        PicturesProgram program(context, painter);
        program.shown = {"thumb", "icon"};
        context.register_texture("thumb", 4, 4, solid(4, 4, 100));
        context.register_texture("icon", 2, 2, solid(2, 2, 200));
        frame(program);
        ASSERT_EQ(registry->size(), 3u) << "the atlas and two pictures";

        // The new size of 8 by 2 differs from both earlier pictures, so finding it proves that the
        // new pixels arrived.
        context.replace_texture("thumb", 8, 2, solid(8, 2, 50));
        frame(program);
        EXPECT_EQ(registry->size(), 3u) << "replaced in place";
        bool found = false;
        // The painter does not hand out the ids of user textures, so ids 1 to 15 are tried in
        // turn.
        for (std::uint64_t id = 1; id < 16; ++id) {
            if (auto e = registry->extent(id); e && e->width == 8 && e->height == 2) found = true;
        }
        EXPECT_TRUE(found) << "the new picture's size";

        // Released by the frame that still draws it: it goes once painted.
        program.release = "thumb";
        frame(program);
        EXPECT_EQ(registry->size(), 2u);
        // "thumb" was registered first and so holds slot 0.
        EXPECT_TRUE(context.user_textures()[0].name.empty()) << "its slot is free";
        context.register_texture("preview", 2, 2, solid(2, 2, 10));
        program.shown = {"icon", "preview"};
        frame(program);
        // "preview" takes over the freed slot 0, while "icon" keeps its own slot and texture. With
        // the atlas that makes three textures again.
        EXPECT_EQ(context.find_texture("preview"), TextureRef::user_texture(0));
        EXPECT_EQ(registry->size(), 3u);
    }
    EXPECT_EQ(registry->size(), 0u) << "the painter's textures went with it";
}

TEST_F(UiPainterTextures, ContextsSharingFontsShareOneAtlasTexture) {
    Context main;
    Painter main_painter(*registry);
    PicturesProgram main_program(main, main_painter);
    frame(main_program);
    const std::uint64_t atlas = main_painter.atlas_texture();
    ASSERT_NE(atlas, 0u);
    for (int i = 0; i < 3; ++i) {
        // Each turn opens and closes a dialog: its painter drops its share of the atlas at the end
        // of the turn, while the main painter still holds one.
        Context dialog(main.shared_fonts());
        Painter dialog_painter(*registry, main_painter.shared_atlas());
        PicturesProgram dialog_program(dialog, dialog_painter);
        frame(dialog_program);
        // Painting the main context again shows that the dialog's frame left the shared atlas
        // valid and its version unchanged.
        frame(main_program);
        EXPECT_EQ(dialog_painter.atlas_texture(), atlas);
        EXPECT_EQ(registry->size(), 1u) << "one atlas on the device";
    }
    // The count lives in the shared atlas object, so an upload caused by a dialog would show here
    // too.
    EXPECT_EQ(main_painter.atlas_uploads(), 1u) << "nothing new was baked: uploaded once";
    EXPECT_EQ(registry->size(), 1u) << "the main window's atlas stays";
}

}  // namespace
}  // namespace zuv_ui
