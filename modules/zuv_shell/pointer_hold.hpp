#pragma once
// The pointer held for the window a button was pressed in, until its last
// button pressed there is released: the window system then reports the
// pointer's motion outside the window and stamps the release with it,
// wherever the pointer went, as every desktop program's drag behaves.
//
// SDL's own hold (its automatic capture, or SDL_CaptureMouse) is for the
// window that has the keyboard, which in a program of several windows may
// be another than the one pressed: the pressed one would hear the pointer
// leave and the drag would go to the other. A program of one window keeps
// SDL's automatic hold; one of several turns it off
// (SDL_HINT_MOUSE_AUTO_CAPTURE) and keeps a PointerHold instead, which
// holds the pointer only for the window pressed, from the moment that
// window has the keyboard (at the press, or when the keyboard the press
// asked for arrives). Never while SDL's relative mouse mode is on: the
// locked cursor of a game is held already.
//
// Main thread only, while the window system runs.

#include <array>
#include <cstdint>

union SDL_Event;

namespace zuv_shell {

class PointerHold {
  public:
    PointerHold();
    // Lets go of a hold it has.
    ~PointerHold();
    PointerHold(const PointerHold&) = delete;
    PointerHold& operator=(const PointerHold&) = delete;

    // SDL's id of the window holding the pointer; 0 for none.
    std::uint32_t holder() const { return holder_; }

  private:
    // Watches SDL's events as the window system's are read, where SDL takes
    // its own hold: the rest of a quick drag, read with its press, would
    // otherwise be judged before any hold is taken.
    static int watch(void* hold, SDL_Event* event);
    void see(const SDL_Event& event);
    void take(std::uint32_t window);
    void let_go();

    // The window each button (by SDL's number, less one) was pressed in and
    // not released since; 0 for none.
    std::array<std::uint32_t, 5> pressed_{};
    std::uint32_t holder_ = 0;
};

}  // namespace zuv_shell
