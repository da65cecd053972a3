#pragma once
// The frame of a program, read top to bottom in FrameLoop::run_frame, one
// call per step:
//   - window events go to the program's input (FrameProgram::window_event,
//     once per event);
//   - the program sets the frame's input state and runs App::update
//     (FrameProgram::update);
//   - the renderer prepares the world FrameProgram::world gives;
//   - each target, one after the other, gets its views
//     (FrameProgram::draw_views) and its interface (draw_interface), then is
//     submitted (and presented);
//   - the releases whose frames have finished are carried out.
// The loop owns the order and the GPU steps; the program gives the steps
// that are its own (the player: its App's input and update, the camera view
// and the game interface). A loop draws either windows attached to one
// GpuSession or one headless target.
//
// Main thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_input/window.hpp"
#include "zuv_render/view.hpp"
#include "zuv_shell/gpu_session.hpp"
#include "zuv_shell/window.hpp"

union SDL_Event;

namespace zuv_shell {

// Where one target of a frame is shown, as the program's steps see it.
struct Screen {
    Window* window = nullptr;                   // none for the headless target
    zuv_input::CursorWindow* cursor = nullptr;  // headless: takes requests, goes nowhere
    zuv_base::Vec2 inner_pixels{};              // the drawable size
    float pixels_per_point = 1.0f;
    bool focused = true;
};

// The program's own steps of a frame, called by FrameLoop in the order
// declared here; the drawing steps once per target.
class FrameProgram {
  public:
    virtual ~FrameProgram() = default;
    // One event of the queue, after the loop handled resizes; `window` is
    // the loop's window it is addressed to, or none.
    virtual void window_event(const SDL_Event& event, Window* window) = 0;
    // The frame's input state and the update with the step `dt` in seconds.
    virtual void update(std::span<const Screen> screens, float dt) = 0;
    // The world the renderer prepares its GPU copies from.
    virtual zuv_ecs::World& world() = 0;
    // The views of one target, then the interface over them. An error ends
    // the target's frame unsubmitted and comes back from run_frame.
    virtual zuv_base::Result<void> draw_views(const Screen& screen, ViewFrame& frame) = 0;
    virtual zuv_base::Result<void> draw_interface(const Screen& screen, ViewFrame& frame) = 0;
};

class FrameLoop {
  public:
    // A loop over windows attached to `gpu`; they must outlive the loop.
    FrameLoop(GpuSession& gpu, std::span<Window* const> windows);
    // A loop drawing into one image, without a window system; the frames
    // are submitted and waited for one by one.
    FrameLoop(GpuSession& gpu, zuv_render::OffscreenTarget& target);
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // The windows drawn from the next frame on, in this order (a program
    // that opens and closes windows of its own, as the editor's dialogs);
    // the frame numbering goes on. Only between frames; the windows must
    // be attached to the loop's session and outlive their place in it.
    void set_windows(std::span<Window* const> windows);

    // One frame with the step `dt`; false when the window system asked to
    // quit (the events were handed on, nothing else ran).
    zuv_base::Result<bool> run_frame(FrameProgram& program, float dt);
    // The program's update over the events it already has, drawing nothing
    // (a program settling what came before a quit, many times over if need
    // be). The window system's own requests are answered meanwhile, so a
    // window manager checking that the window still answers is told it
    // does; the events it queues stay for the next frame.
    void settle(FrameProgram& program, float dt);

    // The number of the frame last run (0 before the first). It names the
    // frame to the renderer.
    std::uint64_t frame_number() const { return number_; }

  private:
    // Takes requests and puts them nowhere: a headless target's cursor.
    class NoCursor final : public zuv_input::CursorWindow {
      public:
        bool set_cursor_grab(zuv_input::CursorGrab) override { return true; }
        void set_cursor_visible(bool) override {}
    };

    // One frame over the events the program already has.
    zuv_base::Result<void> advance(FrameProgram& program, float dt);
    bool poll_events(FrameProgram& program);
    Window* window_of(const SDL_Event& event) const;
    void measure_screens();
    zuv_base::Result<void> draw_window(FrameProgram& program, const Screen& screen);
    zuv_base::Result<void> draw_headless(FrameProgram& program, const Screen& screen);
    zuv_base::Result<void> record(FrameProgram& program, const Screen& screen, ViewFrame& frame);

    GpuSession& gpu_;
    zuv_render::OffscreenTarget* target_ = nullptr;
    NoCursor no_cursor_;
    std::vector<Screen> screens_;  // one per window, or the headless one
    std::uint64_t number_ = 0;
};

}  // namespace zuv_shell
