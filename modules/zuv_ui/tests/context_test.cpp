/*
 * Checks what a context owns or shares beyond its widgets: the clipboard, the user textures and
 * the fonts. The clipboard tests drive real clicks and keys through UiHarness and compare what
 * reaches the clipboard with what a panel copied. The texture test plays the painter's part by
 * hand, clearing pixels and resetting slots. The font test runs a second context on the first
 * one's atlas and follows a missing size from the request to the owner's bake.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui_harness.hpp"
#include "zuv_ui/context.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_ui {
namespace {

using testing::UiHarness;

// Fixed at the origin and smaller than the harness's 1280 by 720 screen, so the marked widgets lie
// where the pointer can reach them.
Ui::WindowOptions full_window() {
    return {.position = Vec2{0, 0}, .size = Vec2{800, 600}};
}

// ---- the clipboard ----

TEST(UiClipboard, CopyTextFillsTheContextsOwnClipboardUntilOneIsJoined) {
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            if (ui.button("Copy").clicked) ui.copy_text("res://scenes/main.scene");
            ui.mark("copy");
        });
    });
    // click() looks its mark up in the last frame, so one frame has to run before the first click.
    h.frame();
    h.click("copy");
    EXPECT_EQ(h.context().clipboard_text(), "res://scenes/main.scene");

    std::vector<std::string> system;
    // Writes are collected in a list and not in one string, so the check below also shows that one
    // click writes once and that the text copied earlier is not sent on when the clipboard is
    // joined.
    h.context().set_clipboard({.read = [&] { return system.empty() ? "" : system.back(); },
                               .write = [&](std::string_view t) { system.emplace_back(t); }});
    h.click("copy");
    EXPECT_EQ(system, std::vector<std::string>{"res://scenes/main.scene"});
    EXPECT_EQ(h.context().clipboard_text(), "res://scenes/main.scene");
}

TEST(UiClipboard, ReadOnlyTextIsCopiedOutAndPastedIntoAField) {
    const std::string log = "Compiled 3 scripts\nwarning: unused variable";
    std::string field;
    std::string system;
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            ui.text_view("log", log, {400, 100}, true);
            ui.mark("log");
            ui.text_edit("field", field);
            ui.mark("field");
        });
    });
    h.context().set_clipboard(
        {.read = [&] { return system; }, .write = [&](std::string_view t) { system = t; }});
    h.frame();
    h.click("log");
    // The modifiers are part of the frame input and stay set until changed, so Ctrl is held
    // through both taps. The frame after the reset lets the context see it released.
    h.set_modifiers({.ctrl = true});
    h.tap_key("A");
    h.tap_key("C");
    h.set_modifiers({});
    h.frame();
    EXPECT_EQ(system, log) << "the selection of the read-only text";

    // Differs from what was just copied, so the field can only get it through the read callback
    // and not from a copy the context remembers.
    system = "pasted";
    h.click("field");
    h.set_modifiers({.ctrl = true});
    h.tap_key("V");
    h.set_modifiers({});
    h.frame();
    EXPECT_EQ(field, "pasted");
}

// ---- user textures ----

std::vector<std::uint8_t> pixels(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
    // Four bytes a pixel, all of the same value: pixels(2, 2, 1) is 16 bytes of 1. Widening w
    // first keeps the product out of 32-bit arithmetic.
    return std::vector<std::uint8_t>(std::size_t{w} * h * 4, v);
}

TEST(UiUserTextures, AReplacementKeepsTheReferenceAndAReleasedSlotServesAgainOnceFreed) {
    Context context;
    const TextureRef thumb = context.register_texture("thumb", 2, 2, pixels(2, 2, 1));
    const TextureRef icon = context.register_texture("icon", 1, 1, pixels(1, 1, 2));
    EXPECT_NE(thumb, icon);
    EXPECT_EQ(context.register_texture("thumb", 1, 1, pixels(1, 1, 9)), thumb)
        << "a second registration keeps the first picture";
    EXPECT_EQ(context.user_textures()[0].pixels, pixels(2, 2, 1));

    context.user_textures()[0].pixels.clear();  // as a painter's upload does
    EXPECT_EQ(context.replace_texture("thumb", 4, 1, pixels(4, 1, 7)), thumb);
    EXPECT_EQ(context.user_textures()[0].width, 4u);
    EXPECT_EQ(context.user_textures()[0].pixels, pixels(4, 1, 7)) << "waits for the painter";

    context.release_texture("thumb");
    // Releasing an unknown name must leave the other slots as they are.
    context.release_texture("never registered");
    EXPECT_FALSE(context.find_texture("thumb"));
    EXPECT_TRUE(context.user_textures()[0].pixels.empty());
    // Until the painter has let the device texture go, the slot is taken.
    const TextureRef other = context.register_texture("other", 1, 1, pixels(1, 1, 3));
    // Slots count from 0: thumb holds 0 and icon 1, so a third picture gets 2 while slot 0 still
    // waits for the painter.
    EXPECT_EQ(other, TextureRef::user_texture(2));
    // A default UserTexture marks the slot as free. The next registration takes it and returns a
    // reference equal to the old thumb's, so a reference kept past its release would now name the
    // new picture.
    context.user_textures()[0] = UserTexture{};  // as the painter frees it
    EXPECT_EQ(context.register_texture("again", 1, 1, pixels(1, 1, 4)), thumb);
    EXPECT_EQ(context.find_texture("icon"), icon);
}

// ---- shared fonts ----

TEST(UiSharedFonts, ASharingContextDrawsWithTheOwnersAtlasAndOnlyTheOwnerBakes) {
    UiHarness owner(
        [](Ui& ui) { ui.window("main", full_window(), [](Ui& ui) { ui.label("main"); }); });
    owner.frame();
    Context& main = owner.context();
    const std::uint64_t version = main.font_atlas().version;
    const std::size_t bakes = main.fonts().bake_count();
    {
        // The inner scope ends the dialog's context before the owner's last frames, which shows
        // that the shared fonts outlive a context that borrowed them.
        Context dialog(main.shared_fonts());
        EXPECT_EQ(&dialog.font_atlas(), &main.font_atlas()) << "one atlas image";
        FrameInput input;
        for (int i = 0; i < 2; ++i) {
            input.time += 1.0 / 60.0;
            Ui ui = dialog.begin_frame(input);
            // A size the owner has not drawn, so the dialog has to ask for it. Over both frames
            // the atlas version must stay put, as the request only waits in the shared fonts.
            ui.window("dialog", full_window(), [](Ui& ui) { ui.label("Delete", {.size = 31}); });
            dialog.end_frame();
        }
        EXPECT_EQ(main.font_atlas().version, version) << "the sharing context baked nothing";
        EXPECT_TRUE(main.fonts().rebuild_wanted());
        // One frame of the owner serves the request, with a single bake although the dialog drew
        // the size twice.
        owner.frame();
        EXPECT_GT(main.font_atlas().version, version) << "the owner bakes what was asked for";
        EXPECT_EQ(main.fonts().bake_count(), bakes + 1);
    }
    owner.frames(2);  // the owner goes on after the dialog's context went
    EXPECT_EQ(main.fonts().bake_count(), bakes + 1);
}

}  // namespace
}  // namespace zuv_ui
