#pragma once
// A UI context driven without a window or GPU, for the tests of every
// panel: fixed time steps, input written as the user would make it (move,
// press, release, keys, text), widgets found by their marks, and a
// recording painter that keeps the last frame's draw data.
//
// Each helper runs whole frames through `draw`, the panel under test; a
// click is a press frame and a release frame, as the library needs.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_ui/context.hpp"
#include "zuv_ui/draw_data.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_ui::testing {

// Keeps what a painter would draw: every frame's commands in order.
struct RecordingPainter {
    DrawData last;
    std::size_t frames = 0;
    std::uint64_t atlas_version = 0;
    void paint(const DrawData& data, const FontAtlasImage& atlas) {
        last = data;
        atlas_version = atlas.version;
        ++frames;
    }
};

class UiHarness {
  public:
    using Draw = std::function<void(Ui&)>;

    explicit UiHarness(Draw draw, Vec2 screen = {1280, 720}) : draw_(std::move(draw)) {
        input_.screen_size = screen;
    }

    Context& context() { return context_; }
    // The screen the next frames lay out on, as a window resized to it.
    void resize(Vec2 screen) { input_.screen_size = screen; }
    RecordingPainter& painter() { return painter_; }
    double time() const { return input_.time; }

    // One frame with the events queued so far; time advances by `dt`.
    void frame(double dt = 1.0 / 60.0) {
        input_.time += dt;
        input_.delta = static_cast<float>(dt);
        Ui ui = context_.begin_frame(input_);
        draw_(ui);
        painter_.paint(context_.end_frame(), context_.font_atlas());
        input_.events.clear();
    }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) frame(dt);
    }

    void move_to(Vec2 p) { add(PointerMoved{p}); }
    void leave() { add(PointerLeft{}); }
    // `clicks`: the window system's count of the press (2: a double click).
    void press(PointerButton b = PointerButton::primary, int clicks = 0) {
        add(PointerPressed{b, true, clicks});
    }
    void release(PointerButton b = PointerButton::primary) { add(PointerPressed{b, false}); }
    void wheel(Vec2 delta) { add(WheelScrolled{delta}); }
    void key(std::string_view name, bool pressed, Modifiers mods = {}) {
        add(KeyEvent{std::string(name), pressed, false, mods});
    }
    void type(std::string_view text) { add(TextTyped{std::string(text)}); }
    void drop_file(std::string path) { add(FileDropped{std::move(path)}); }
    void set_modifiers(Modifiers m) { input_.modifiers = m; }

    // Moves there and runs a press frame and a release frame.
    void click_at(Vec2 p, PointerButton b = PointerButton::primary) {
        move_to(p);
        frame();
        press(b);
        frame();
        release(b);
        frame();
    }
    // A key pressed in one frame and released in the next; then frames
    // until nothing waits, since a key acted on while no field has the
    // keyboard holds what follows until a field it may open takes it.
    void tap_key(std::string_view name, Modifiers mods = {}) {
        key(name, true, mods);
        frame();
        key(name, false, mods);
        frame();
        for (int i = 0; i < 16 && context_.events_waiting() > 0; ++i) frame();
    }
    // Drags with the primary button from a to b in `steps` moves.
    void drag(Vec2 a, Vec2 b, int steps = 4) {
        move_to(a);
        frame();
        press();
        frame();
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            move_to({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            frame();
        }
        release();
        frame();
    }

    // The rectangle a widget marked in the last frame; fails the test when
    // nothing carries the mark.
    Rect rect_of(std::string_view mark) const {
        const std::optional<Rect> r = context_.find_mark(mark);
        EXPECT_TRUE(r.has_value()) << "no widget marked `" << mark << "`";
        return r.value_or(Rect{});
    }
    bool has_mark(std::string_view mark) const { return context_.find_mark(mark).has_value(); }
    void click(std::string_view mark) { click_at(rect_of(mark).center()); }
    // Types into a drag-or-type number field: Ctrl-click turns it into a
    // text field with its text selected, the text replaces it, Enter ends.
    void type_into_number(std::string_view mark, std::string_view text) {
        const Vec2 c = rect_of(mark).center();
        move_to(c);
        frame();
        set_modifiers({.ctrl = true});
        press();
        frame();
        release();
        frame();
        set_modifiers({});
        frame();
        type(text);
        frame();
        tap_key("Enter");
    }

  private:
    // Made in place in the queue: a moved variant temporary reads as
    // uninitialised to GCC's optimiser at -O2.
    template <typename Event>
    void add(Event event) {
        input_.events.emplace_back(std::in_place_type<Event>, std::move(event));
    }

    Draw draw_;
    Context context_;
    RecordingPainter painter_;
    FrameInput input_;
};

}  // namespace zuv_ui::testing
