#pragma once
// A program for the loop's tests: it clears each target to its own colour and
// writes down the steps the loop asks for, in order ("update", "views A 3",
// "interface A"), with the windows named A, B, ... in the order given and the
// headless target "-".

#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zuv_ecs/world.hpp"
#include "zuv_shell/frame_loop.hpp"

namespace zuv_shell::testing {

class TestProgram final : public FrameProgram {
  public:
    std::vector<Window*> windows;  // names the screens' windows
    std::vector<zuv_base::Vec4> colours{{0.8f, 0.2f, 0.1f, 1.0f}, {0.1f, 0.3f, 0.9f, 1.0f}};
    bool write_steps = true;  // off where the test counts allocations
    std::vector<std::string> steps;
    std::vector<Window*> resized;  // windows of the size-change events handed on
    std::vector<Screen> last_screens;
    float last_dt = 0.0f;
    std::vector<zuv_render::ViewTarget> last_targets;  // one per target of the last frame
    // Runs after the clear of each target, in its views step.
    std::function<zuv_base::Result<void>(const Screen&, ViewFrame&)> after_clear;
    zuv_ecs::World scene;

    std::string name(const Screen& screen) const {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (windows[i] == screen.window) return std::string(1, static_cast<char>('A' + i));
        }
        return "-";
    }

    void window_event(const SDL_Event& event, Window* window) override {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            resized.push_back(window);
    }
    void update(std::span<const Screen> screens, float dt) override {
        if (!write_steps) return;
        steps.push_back("update");
        last_screens.assign(screens.begin(), screens.end());
        last_dt = dt;
        last_targets.clear();
    }
    zuv_ecs::World& world() override { return scene; }
    zuv_base::Result<void> draw_views(const Screen& screen, ViewFrame& frame) override {
        std::size_t index = 0;
        while (index < windows.size() && windows[index] != screen.window) ++index;
        frame.clear(colours[index % colours.size()]);
        if (write_steps) {
            steps.push_back(fmt::format("views {} {}", name(screen), frame.number()));
            last_targets.push_back(frame.target());
        }
        if (after_clear) return after_clear(screen, frame);
        return {};
    }
    zuv_base::Result<void> draw_interface(const Screen& screen, ViewFrame& frame) override {
        if (write_steps) steps.push_back(fmt::format("interface {}", name(screen)));
        auto ui = scene.get_resource<zuv_xui::UiFrame>();
        if (!ui) return {};
        return frame.draw_interface(*ui);
    }
};

}  // namespace zuv_shell::testing
