/*
 * Turns window and device events into changes of the Input resource and carries its cursor
 * requests back to the window. Each entry point looks Input up for itself. Cursor and touch
 * positions are made relative to the viewport origin, so set_input_viewport has to run before the
 * events that rely on it. The lock flag decides which source feeds mouse_delta: cursor moves while
 * it is off, raw motion while it is on.
 */
#include "zuv_input/window.hpp"

#include <fmt/format.h>

#include "zuv_input/input.hpp"

namespace zuv_input {

namespace {

// Inherits from every lambda and joins their call operators into one overload set, from which
// std::visit picks by the event's type. A new WindowEvent alternative without a handler fails to
// compile.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
// Spelled out: not every compiler deduces an aggregate's arguments yet.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

void feed_button(Input& input, const std::string& name, ElementState state) {
    if (state == ElementState::Pressed)
        input.key_down(name);
    else
        input.key_up(name);
}

// Nothing is clamped: a point left of or above the view comes out negative, and one beyond it
// exceeds the viewport size.
Vec2 in_viewport(const Input& input, double x, double y) {
    return {static_cast<float>(x) - input.viewport_origin.x,
            static_cast<float>(y) - input.viewport_origin.y};
}

}  // namespace

std::string mouse_button_name(MouseButton button) {
    switch (button.kind) {
        case MouseButton::Kind::Left:
            return "MouseLeft";
        case MouseButton::Kind::Right:
            return "MouseRight";
        case MouseButton::Kind::Middle:
            return "MouseMiddle";
        case MouseButton::Kind::Back:
            return "MouseBack";
        case MouseButton::Kind::Forward:
            return "MouseForward";
        case MouseButton::Kind::Other:
            break;
    }
    return fmt::format("Mouse{}", button.number);
}

std::optional<std::string> key_code_name(const PhysicalKey& key) {
    if (key.code.empty()) return std::nullopt;
    return Input::normalize_name(key.code);
}

void translate_window_event(zuv_ecs::World& world, const WindowEvent& event) {
    // The guard must outlive every use of the reference taken from it below, so it is kept for the
    // whole function.
    zuv_ecs::WriteGuard<Input> guard = world.get_resource_mut<Input>();
    if (!guard) return;
    Input& input = *guard;
    std::visit(
        Overloaded{
            [&](const FocusChanged& e) {
                // A key let go while another window has focus sends no release here and would
                // otherwise stay held.
                if (!e.focused) input.release_all_held();
            },
            [&](const KeyboardInput& e) {
                if (std::optional<std::string> name = key_code_name(e.key))
                    feed_button(input, *name, e.state);
            },
            [&](const CursorMoved& e) {
                const Vec2 p = in_viewport(input, e.x, e.y);
                // While locked, motion comes from the raw device instead:
                // the window keeps re-centring the cursor.
                if (!input.cursor_locked) {
                    // Measured against the previous position, so this has to come before
                    // mouse_position is overwritten. Several moves between frames add up.
                    input.mouse_delta.x += p.x - input.mouse_position.x;
                    input.mouse_delta.y += p.y - input.mouse_position.y;
                }
                // Stored even while locked, so the first move after unlocking is measured from the
                // latest cursor position and not from where the lock began.
                input.mouse_position = p;
            },
            [&](const MouseWheel& e) {
                if (const auto* lines = std::get_if<LineDelta>(&e.delta))
                    input.scroll += lines->y;
                else
                    input.scroll += static_cast<float>(std::get<PixelDelta>(e.delta).y) / 40.0f;
            },
            [&](const MouseInput& e) { feed_button(input, mouse_button_name(e.button), e.state); },
            [&](const TouchEvent& e) {
                // Removing the old entry first keeps one entry per id, even if Started comes
                // twice, and moves an updated touch to the end. Ended and Cancelled stop after the
                // removal.
                std::erase_if(input.touches, [&](const TouchPoint& t) { return t.id == e.id; });
                if (e.phase == TouchPhase::Started || e.phase == TouchPhase::Moved)
                    input.touches.push_back({e.id, in_viewport(input, e.x, e.y)});
            },
            [](const OtherWindowEvent&) {},
        },
        event);
}

void apply_device_motion(zuv_ecs::World& world, const DeviceEvent& event) {
    const auto* motion = std::get_if<MouseMotion>(&event);
    if (!motion) return;
    zuv_ecs::WriteGuard<Input> input = world.get_resource_mut<Input>();
    if (!input || !input->cursor_locked) return;
    input->mouse_delta.x += static_cast<float>(motion->dx);
    input->mouse_delta.y += static_cast<float>(motion->dy);
}

void set_input_viewport(zuv_ecs::World& world, float x, float y, float width, float height) {
    zuv_ecs::WriteGuard<Input> input = world.get_resource_mut<Input>();
    if (!input) return;
    // Positions already stored are not converted; they pick up the new origin with their next
    // event.
    input->viewport_origin = {x, y};
    input->viewport_size = {width, height};
}

void sync_cursor_capture(CursorWindow& window, zuv_ecs::World& world, bool focused,
                         CursorCaptureState& state) {
    // Stays empty without focus or without Input, which means undo; false means that Input is
    // there and asks for no lock.
    std::optional<bool> lock;
    bool hide = false;
    if (focused) {
        if (zuv_ecs::ReadGuard<Input> input = world.get_resource<Input>()) {
            lock = input->cursor_locked;
            hide = input->cursor_hidden || input->cursor_locked;
        }
    }
    if (!lock) {
        if (state.lock_applied || state.hidden_applied) {
            window.set_cursor_grab(CursorGrab::None);
            window.set_cursor_visible(true);
            // Cleared so that the undo happens once, and so that a request still standing when
            // focus returns counts as new.
            state = {};
        }
        return;
    }
    if (*lock == state.lock_applied && hide == state.hidden_applied) return;
    if (*lock) {
        // Recorded as applied even when both requests fail, so a window that
        // refuses grabs is not asked again every frame.
        if (!window.set_cursor_grab(CursorGrab::Locked))
            window.set_cursor_grab(CursorGrab::Confined);
    } else {
        window.set_cursor_grab(CursorGrab::None);
    }
    window.set_cursor_visible(!hide);
    state = {*lock, hide};
}

}  // namespace zuv_input
