/*
 * Drives a program's frames: drains the SDL queue, refreshes the screen records, runs the
 * program's update, then records and submits the targets in turn. Whether target_ is set decides
 * between the headless path and the window path. The constructors and set_windows fill screens_,
 * measure_screens refreshes it, and the update and drawing steps read it. number_ grows once per
 * advance, before the drawing, so the targets of one turn share a number.
 */
#include "zuv_shell/frame_loop.hpp"

#include <SDL2/SDL.h>

#include <optional>

#include "zuv_base/fatal.hpp"

namespace zuv_shell {
namespace {

// SDL's id of the window an event is addressed to; 0 for events of no window.
std::uint32_t event_window_id(const SDL_Event& event) {
    // SDL_Event is a union, so the id must be read through the member that belongs to the event's
    // type.
    switch (event.type) {
        case SDL_WINDOWEVENT:
            return event.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return event.key.windowID;
        case SDL_TEXTEDITING:
            return event.edit.windowID;
        case SDL_TEXTINPUT:
            return event.text.windowID;
        case SDL_MOUSEMOTION:
            return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return event.button.windowID;
        case SDL_MOUSEWHEEL:
            return event.wheel.windowID;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
        case SDL_DROPBEGIN:
        case SDL_DROPCOMPLETE:
            return event.drop.windowID;
        default:
            return 0;
    }
}

}  // namespace

FrameLoop::FrameLoop(GpuSession& gpu, std::span<Window* const> windows) : gpu_(gpu) {
    screens_.reserve(windows.size());
    for (Window* window : windows)
        screens_.push_back({.window = window, .cursor = &window->cursor()});
}

void FrameLoop::set_windows(std::span<Window* const> windows) {
    // A headless loop's single entry carries its cursor and image size, so it must not be replaced
    // by windows.
    if (target_) throw zuv_base::Fatal("a headless frame loop draws no windows");
    screens_.clear();
    for (Window* window : windows)
        screens_.push_back({.window = window, .cursor = &window->cursor()});
}

FrameLoop::FrameLoop(GpuSession& gpu, zuv_render::OffscreenTarget& target)
    : gpu_(gpu), target_(&target) {
    // Taken once: measure_screens skips entries without a window, so this size stays for the life
    // of the loop.
    const zuv_render::ViewTarget view = target.target();
    screens_.push_back(
        {.cursor = &no_cursor_,
         .inner_pixels = {static_cast<float>(view.width), static_cast<float>(view.height)}});
}

zuv_base::Result<bool> FrameLoop::run_frame(FrameProgram& program, float dt) {
    if (!poll_events(program)) return false;
    if (auto advanced = advance(program, dt); !advanced)
        return std::unexpected(std::move(advanced.error()));
    return true;
}

zuv_base::Result<void> FrameLoop::advance(FrameProgram& program, float dt) {
    // Measured after the events were polled and before the update, so the program sees this turn's
    // sizes and focus.
    measure_screens();
    program.update(screens_, dt);
    gpu_.prepare(program.world());
    // The first frame is number 1, which leaves 0 free to mean "never recorded" in
    // GpuSession::Presentation::numbers.
    ++number_;
    for (const Screen& screen : screens_) {
        auto drawn = target_ ? draw_headless(program, screen) : draw_window(program, screen);
        // An error ends the turn here: later screens are not drawn and release_finished waits for
        // a later turn, while number_ has already moved on.
        if (!drawn) return std::unexpected(std::move(drawn.error()));
    }
    gpu_.release_finished();
    return {};
}

void FrameLoop::settle(FrameProgram& program, float dt) {
    // Pumping gathers events into SDL's queue without removing them, so the next poll_events still
    // finds them.
    if (!target_) SDL_PumpEvents();
    measure_screens();
    program.update(screens_, dt);
}

bool FrameLoop::poll_events(FrameProgram& program) {
    // A headless loop has no window system to ask.
    if (target_) return true;
    bool running = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // A quit does not stop the draining; the events behind it still reach the program in this
        // call.
        if (event.type == SDL_QUIT) running = false;
        Window* window = window_of(event);
        // SIZE_CHANGED covers size changes made by the program as well as by the user, while SDL's
        // RESIZED event reports only the outside ones.
        if (window && event.type == SDL_WINDOWEVENT &&
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            gpu_.resized(*window);
        }
        program.window_event(event, window);
    }
    return running;
}

Window* FrameLoop::window_of(const SDL_Event& event) const {
    const std::uint32_t id = event_window_id(event);
    if (id == 0) return nullptr;
    for (const Screen& screen : screens_) {
        // Events for a window outside this loop match nothing here and reach the program with a
        // null window.
        if (screen.window && screen.window->id() == id) return screen.window;
    }
    return nullptr;
}

void FrameLoop::measure_screens() {
    for (Screen& screen : screens_) {
        if (!screen.window) continue;
        screen.focused = screen.window->focused();
        screen.inner_pixels = screen.window->inner_size();
        screen.pixels_per_point = screen.window->pixels_per_point();
    }
}

zuv_base::Result<void> FrameLoop::record(FrameProgram& program, const Screen& screen,
                                         ViewFrame& frame) {
    // The interface goes over the views, so it is recorded second, and not at all when the views
    // fail.
    if (auto views = program.draw_views(screen, frame); !views) return views;
    return program.draw_interface(screen, frame);
}

zuv_base::Result<void> FrameLoop::draw_window(FrameProgram& program, const Screen& screen) {
    auto begun = gpu_.begin_window_frame(*screen.window, number_);
    // Two layers to unpack: an error ends the turn, while an empty optional only skips this window
    // for the turn.
    if (!begun) return std::unexpected(std::move(begun.error()));
    if (!*begun) return {};  // nothing to draw into this time
    const GpuSession::WindowFrame& window_frame = **begun;
    const zuv_graphics::SwapchainFrame& image = window_frame.image;
    // A step that fails or throws must not leave the frame open for the
    // next one.
    struct Abandon {
        GpuSession& gpu;
        bool armed = true;
        ~Abandon() {
            if (armed) gpu.abandon_window_frame();
        }
    } abandon{gpu_};

    // The window's id serves as the interface slot key, which keeps windows apart although they
    // share number_.
    ViewFrame frame(gpu_, image.command_buffer,
                    {image.image, image.view, image.extent.width, image.extent.height,
                     static_cast<std::uint32_t>(image.format)},
                    number_, screen.window->id());
    // Set for window frames only; record_read_back uses them to tell a window frame from a
    // headless one.
    frame.swapchain_ = &window_frame.presentation->swapchain;
    frame.image_ = &image;
    if (auto recorded = record(program, screen, frame); !recorded) return recorded;
    // Disarmed before present, which clears the open-frame flag itself even when submission fails;
    // the guard must not close the frame a second time.
    abandon.armed = false;
    return gpu_.present(window_frame);
}

zuv_base::Result<void> FrameLoop::draw_headless(FrameProgram& program, const Screen& screen) {
    gpu_.begin_headless_frame();
    // Made after begin_headless_frame has returned, so a refused nested begin cannot clear the
    // flag of the frame already open.
    struct End {
        GpuSession& gpu;
        ~End() { gpu.end_headless_frame(); }
    } end{gpu_};
    // Everything the recording needs behind one reference, which the
    // submission's callable holds without an allocation.
    struct Recording {
        FrameLoop& loop;
        FrameProgram& program;
        const Screen& screen;
        zuv_base::Result<void> drawn;
    } recording{*this, program, screen, {}};
    // The callable returns nothing, so the recording's outcome travels out through
    // recording.drawn.
    auto submitted = gpu_.gfx().submit_one_time([&recording](VkCommandBuffer cmd) {
        FrameLoop& loop = recording.loop;
        ViewFrame frame(loop.gpu_, cmd, loop.target_->target(), loop.number_, 0);
        recording.drawn = loop.record(recording.program, recording.screen, frame);
    });
    // A failed submission takes precedence; otherwise the caller gets the recording's own result.
    if (!submitted) return submitted;
    return std::move(recording.drawn);
}

}  // namespace zuv_shell
