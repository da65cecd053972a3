#pragma once
// The pointer as the X server itself moves and presses it (the XTest
// extension), for tests whose fault lies in what the window system makes
// of a hand's input: which window it stamps an event with, which it tells
// the pointer left. Events pushed into SDL's queue never pass there.

#include <functional>
#include <memory>

struct SDL_Window;

namespace zuv_shell::testing {

class ServerPointer {
  public:
    // None without a display or without the extension.
    static std::unique_ptr<ServerPointer> open();
    ~ServerPointer();
    ServerPointer(const ServerPointer&) = delete;
    ServerPointer& operator=(const ServerPointer&) = delete;

    // To a point of the screen, in pixels from its top left.
    void move_to(int x, int y);
    // From where it is to a point of the screen in `steps` even moves,
    // `between` run after each: frames of the program under test, or none
    // for a hand quicker than a frame.
    void move_to_in_steps(int x, int y, int steps, const std::function<void()>& between = {});
    // The left button down or up where the pointer is.
    void left_button(bool down);
    // The keyboard to a window, as a window manager gives it to the window
    // clicked just before it passes the press on.
    void hand_keyboard_to(SDL_Window* window);

  private:
    explicit ServerPointer(void* display) : display_(display) {}
    void* display_;  // the test's own connection to the server
};

}  // namespace zuv_shell::testing
