#pragma once
// The window library's side of the input glue: SDL events become the plain
// window and device events of window.hpp, and an SDL window serves as the
// CursorWindow of cursor capture.
//
// Positions are handed on in physical pixels: SDL reports the mouse in
// window coordinates and touches as fractions of the window, so both are
// scaled by the window's pixel size.

#include <string_view>
#include <vector>

#include <SDL2/SDL.h>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_input/window.hpp"

namespace zuv_input {

// The W3C `code` name of a scan code ("KeyA", "ShiftLeft", "Numpad0"); the
// empty text for a code that has none. The left and right GUI keys are
// "SuperLeft" and "SuperRight", so that both read as "super".
std::string_view scancode_code_name(SDL_Scancode code);
// Every name scancode_code_name gives, once each, in scan code order: the
// key table as the script reference lists it.
std::vector<std::string_view> key_code_names();

// The event as the window glue takes it. Events of another window, and
// mouse events that SDL makes up from touches (the touches come as touch
// events themselves), become OtherWindowEvent. A null window skips the
// window test and scales nothing (touches then give fractions).
WindowEvent window_event_from_sdl(const SDL_Event& event, SDL_Window* window);

// Mouse motion as raw device motion (its relative motion, which SDL reports
// unaccelerated while the mouse is in relative mode).
DeviceEvent device_event_from_sdl(const SDL_Event& event);

// One SDL event of the game's window handed to the game's Input: what it
// is as a window event, and mouse motion also as raw device motion. The
// player feeds every event of its window through this, the editor those of
// its main window while the game view has the focus during play, so both
// give the game the same input.
void handle_window_event(zuv_ecs::World& world, const SDL_Event& event, SDL_Window* window);

// Cursor capture on an SDL window: the locked grab is SDL's relative mouse
// mode, the confined grab its window mouse grab.
class SdlCursorWindow final : public CursorWindow {
  public:
    explicit SdlCursorWindow(SDL_Window* window) : window_(window) {}
    bool set_cursor_grab(CursorGrab grab) override;
    void set_cursor_visible(bool visible) override;
    // The drawable size in physical pixels.
    zuv_base::Vec2 inner_size() const;

  private:
    SDL_Window* window_;
};

}  // namespace zuv_input
