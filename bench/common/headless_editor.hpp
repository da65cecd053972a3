#pragma once
// The whole editor (state, UI, views, painter) on a headless target of the
// software Vulkan device, for benchmarks that measure what a user's frame
// costs without a window.

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "zuv_editor_app/frame.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_shell/headless.hpp"
#include "zuv_shell/texture_registry.hpp"

namespace zuv_bench {

class HeadlessEditor {
  public:
    // Null, with `error` said, when the device or the target cannot be made.
    static std::unique_ptr<HeadlessEditor> create(std::uint32_t width, std::uint32_t height,
                                                  std::string& error) {
        auto session = zuv_shell::HeadlessSession::create("zuv editor bench", width, height);
        if (!session) {
            error = session.error().text();
            return nullptr;
        }
        return std::unique_ptr<HeadlessEditor>(new HeadlessEditor(std::move(*session)));
    }
    ~HeadlessEditor() {
        frames_.reset();
        app_.reset();
        registry_.reset();
        session_.reset();
    }

    zuv_editor::EditorApp& app() { return *app_; }
    zuv_editor::EditorState& state() { return app_->state; }

    bool frame() { return session_->frame(*frames_).has_value(); }
    // The first frames bake the fonts and build the pipelines.
    bool warm_up(int frames = 5) {
        for (int i = 0; i < frames; ++i) {
            if (!frame()) return false;
        }
        return true;
    }

    void send(const SDL_Event& event) { frames_->window_event(event, nullptr); }
    void move_pointer(zuv_ui::Vec2 at) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<int>(at.x);
        e.motion.y = static_cast<int>(at.y);
        send(e);
    }
    void wheel(float lines) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = static_cast<int>(lines);
        e.wheel.preciseY = lines;
        send(e);
    }

  private:
    explicit HeadlessEditor(std::unique_ptr<zuv_shell::HeadlessSession> session)
        : session_(std::move(session)) {
        const zuv_render::Renderer& renderer = session_->gpu().renderer();
        registry_ = std::make_unique<zuv_shell::TextureRegistry>(
            session_->gfx(), renderer.texture_layout(), renderer.texture_sampler());
        app_ = std::make_unique<zuv_editor::EditorApp>(zuv_editor::LaunchOptions{}, std::nullopt,
                                                       std::nullopt);
        frames_ =
            std::make_unique<zuv_editor::EditorFrames>(*app_, session_->gfx(), *registry_, nullptr);
    }

    std::unique_ptr<zuv_shell::HeadlessSession> session_;
    std::unique_ptr<zuv_shell::TextureRegistry> registry_;
    std::unique_ptr<zuv_editor::EditorApp> app_;
    std::unique_ptr<zuv_editor::EditorFrames> frames_;
};

}  // namespace zuv_bench
