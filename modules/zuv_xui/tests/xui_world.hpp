#pragma once
// A game world for the interface runtime: a scratch project folder (with a
// sibling folder outside the project, for paths that try to leave it), the
// resources and script runtime the update uses, the module installed, a
// UiScreen and an Input, and helpers to make cameras, move the mouse and
// run frames.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_base/log.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_input/input.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_resource/tests/test_support.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_script/runtime.hpp"
#include "zuv_xui/runtime/frame.hpp"
#include "zuv_xui/runtime/runtime.hpp"
#include "zuv_xui/runtime/update.hpp"

namespace zuv_xui::testing {

// Records the warnings of the interface runtime while it lives.
class RuntimeWarnings {
  public:
    RuntimeWarnings() {
        zuv_base::set_log_sink(
            [this](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
                if (level == zuv_base::LogLevel::Warn && target == runtime_log_target) {
                    lines.emplace_back(text);
                }
            });
    }
    ~RuntimeWarnings() { zuv_base::reset_log_sink(); }
    RuntimeWarnings(const RuntimeWarnings&) = delete;
    RuntimeWarnings& operator=(const RuntimeWarnings&) = delete;

    std::vector<std::string> lines;
};

class XuiWorld {
  public:
    XuiWorld() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zuv_xui_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        scratch = pattern;
        dir = scratch / "game";
        outside = scratch / "outside";
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(outside);
        app.world.insert_resource(zuv_core::Console{});
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir)});
        app.world.insert_resource(zuv_script::ScriptRuntime{});
        app.world.insert_resource(zuv_input::Input{});
        install(app);
        app.world.insert_resource(UiScreen{{1280.0f, 720.0f}, {}, 1.0f, 1.0f});
    }
    ~XuiWorld() {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    XuiWorld(const XuiWorld&) = delete;
    XuiWorld& operator=(const XuiWorld&) = delete;

    // Writes a file under `root` (the project by default); a rewrite moves
    // its time stamp on by a second so the change shows whatever the file
    // system's granularity.
    void write(std::string_view path, std::string_view text) { write_at(dir, path, text); }
    static void write_at(const std::filesystem::path& root, std::string_view path,
                         std::string_view text) {
        zuv_resource::testing::write_changed(root, path, text);
    }

    // A root camera carrying the interface at `asset`.
    zuv_ecs::Entity camera(std::string_view name, std::string_view asset) {
        auto e = zuv_scene::spawn_named(app.world, name, zuv_scene::Transform{});
        app.world.insert(e, zuv_gamesys::Camera{});
        app.world.insert(e, zuv_gamesys::InterfaceAttachment{std::string(asset)});
        return e;
    }

    zuv_input::Input& input() { return *app.world.resource_mut<zuv_input::Input>(); }
    void mouse(float x, float y) { input().mouse_position = {x, y}; }
    void press() { input().key_down("MouseLeft"); }
    void release() { input().key_up("MouseLeft"); }
    void key(std::string_view name) {
        input().key_down(name);
        input().key_up(name);
    }

    // One frame of the runtime's systems, then the end of the input frame.
    void frame() {
        xui_instances(app);
        xui_update(app);
        zuv_input::input_end_frame(app);
    }

    UiFrame shown() const { return *app.world.resource<UiFrame>(); }

    // DISPLAY output of the scripts run on the named object.
    std::vector<std::string> displayed(std::string_view object) const {
        std::vector<std::string> out;
        for (const auto& line : app.world.resource<zuv_core::Console>()->lines())
            if (line.source == object && line.level == zuv_core::ConsoleLevel::Info)
                out.push_back(line.text);
        return out;
    }

    // Errors the script host reported.
    std::vector<std::string> script_errors() const {
        std::vector<std::string> out;
        for (const auto& line : app.world.resource<zuv_core::Console>()->lines())
            if (line.level == zuv_core::ConsoleLevel::Error) out.push_back(line.text);
        return out;
    }

    std::vector<std::string> classes(zuv_ecs::Entity camera, const std::string& id) const {
        auto rt = app.world.resource<InterfaceRuntime>();
        auto instance = rt->instances.find(camera);
        if (instance == rt->instances.end()) return {};
        auto list = instance->second.classes.find(id);
        return list == instance->second.classes.end() ? std::vector<std::string>{} : list->second;
    }

    std::filesystem::path scratch;
    std::filesystem::path dir;
    std::filesystem::path outside;
    zuv_core::App app;
};

// Whether any vertex of the frame has this premultiplied colour.
inline bool shows_colour(const UiFrame& frame, std::array<std::uint8_t, 4> colour) {
    for (const UiPrimitive& p : frame.primitives)
        for (const UiVertex& v : p.vertices)
            if (v.color == colour) return true;
    return false;
}

}  // namespace zuv_xui::testing
