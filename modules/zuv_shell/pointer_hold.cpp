#include "zuv_shell/pointer_hold.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <optional>

#include "zuv_base/log.hpp"

// After everything else: Xlib's macros (None, Bool) would spoil names there.
#include <SDL2/SDL_syswm.h>

namespace zuv_shell {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The crossings SDL must not read once a hold is taken: an entry into any
// of its windows, and the crossings of a grab's start or end.
Bool ends_a_hold(Display*, XEvent* event, XPointer) {
    if (event->type == EnterNotify) return True;
    return event->type == LeaveNotify && event->xcrossing.mode != NotifyNormal;
}
#endif

// On X11 SDL's hold is a pointer grab, and SDL answers every EnterNotify of
// its windows by setting that window's own grab, which for a window that
// asked for none is an ungrab: a crossing read after the hold ends it, and
// the release goes wherever the pointer is. A hold taken as the keyboard
// arrives makes such crossings itself: SDL ungrabbed on the keyboard's
// arrival (the X server's own hold on the pressed window ended with it),
// and a grab taken with the pointer outside its window tells that window
// the pointer entered. The crossings queued by then are dropped; the
// grab's own entry becomes the motion it stands for, so the window hears
// where the pointer went while nothing was reported.
void keep_grab(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    // Whatever the server made before the grab is in the queue.
    XSync(display, False);
    std::optional<XCrossingEvent> entered;
    XEvent event;
    while (XCheckIfEvent(display, &event, ends_a_hold, nullptr)) {
        const XCrossingEvent& crossing = event.xcrossing;
        if (crossing.type == EnterNotify && crossing.mode == NotifyGrab &&
            crossing.window == info.info.x11.window)
            entered = crossing;
    }
    if (!entered) return;
    XEvent motion{};
    motion.xmotion = XMotionEvent{.type = MotionNotify,
                                  .serial = entered->serial,
                                  .send_event = False,
                                  .display = display,
                                  .window = entered->window,
                                  .root = entered->root,
                                  .subwindow = None,
                                  .time = entered->time,
                                  .x = entered->x,
                                  .y = entered->y,
                                  .x_root = entered->x_root,
                                  .y_root = entered->y_root,
                                  .state = entered->state,
                                  .is_hint = NotifyNormal,
                                  .same_screen = entered->same_screen};
    XPutBackEvent(display, &motion);
#else
    (void)window;
#endif
}

// SDL's buttons are numbered from 1.
std::optional<std::size_t> slot_of(std::uint8_t button, std::size_t slots) {
    if (button == 0 || button > slots) return std::nullopt;
    return button - 1u;
}

}  // namespace

PointerHold::PointerHold() {
    SDL_AddEventWatch(&PointerHold::watch, this);
}

PointerHold::~PointerHold() {
    SDL_DelEventWatch(&PointerHold::watch, this);
    let_go();
}

int PointerHold::watch(void* hold, SDL_Event* event) {
    static_cast<PointerHold*>(hold)->see(*event);
    return 1;
}

void PointerHold::see(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN: {
            const auto slot = slot_of(event.button.button, pressed_.size());
            // Presses the program pushed itself, and those SDL makes up
            // from touches, hold nothing.
            if (!slot || event.button.which == SDL_TOUCH_MOUSEID || event.button.windowID == 0 ||
                (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(event.button.button)) == 0)
                return;
            pressed_[*slot] = event.button.windowID;
            take(event.button.windowID);
            return;
        }
        case SDL_MOUSEBUTTONUP: {
            const auto slot = slot_of(event.button.button, pressed_.size());
            if (!slot || event.button.which == SDL_TOUCH_MOUSEID) return;
            pressed_[*slot] = 0;
            if (std::ranges::find(pressed_, holder_) == pressed_.end()) let_go();
            return;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED &&
                std::ranges::find(pressed_, event.window.windowID) != pressed_.end()) {
                take(event.window.windowID);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
                       event.window.windowID == holder_) {
                // SDL let go as the keyboard left; its wish to hold again,
                // kept while relative mode held the pointer, goes too.
                let_go();
            }
            return;
        default:
            return;
    }
}

void PointerHold::take(std::uint32_t window_id) {
    // The window pressed first keeps the hold until its buttons are up.
    if (holder_ != 0) return;
    SDL_Window* window = SDL_GetWindowFromID(window_id);
    if (!window || SDL_GetKeyboardFocus() != window || SDL_GetRelativeMouseMode()) return;
    if (SDL_CaptureMouse(SDL_TRUE) != 0) {
        zuv_base::log_warn("zuv_shell", "the pointer cannot be held for a drag: {}",
                           SDL_GetError());
        return;
    }
    holder_ = window_id;
    keep_grab(window);
}

void PointerHold::let_go() {
    if (holder_ == 0) return;
    holder_ = 0;
    SDL_CaptureMouse(SDL_FALSE);
}

}  // namespace zuv_shell
