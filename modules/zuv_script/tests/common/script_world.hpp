#pragma once
// A world with a small project on disk (a fresh temporary folder per test),
// the resources scripts need and the script runtime, plus helpers to write
// script files, make objects that run them and step frames.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_resource/tests/test_support.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/host_context.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_script::testing {

class ScriptWorld {
  public:
    ScriptWorld() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zuv_script_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        world.insert_resource(zuv_core::Console{});
        world.insert_resource(zuv_core::Time{});
        world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir)});
        world.insert_resource(ScriptRuntime{});
    }
    ~ScriptWorld() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    ScriptWorld(const ScriptWorld&) = delete;
    ScriptWorld& operator=(const ScriptWorld&) = delete;

    // Writes a project file; a rewrite moves its time stamp on by a second
    // so that the change shows whatever the file system's granularity.
    void write(std::string_view path, std::string_view text) {
        zuv_resource::testing::write_changed(dir, path, text);
    }

    zuv_ecs::Entity object(std::string_view name) {
        return zuv_scene::spawn_named(world, name, zuv_scene::Transform{});
    }
    // An object whose Script component runs `path`.
    zuv_ecs::Entity scripted(std::string_view name, std::string_view path,
                             std::map<std::string, zuv_gamesys::FieldValue> values = {}) {
        auto e = object(name);
        world.insert(e, zuv_gamesys::Script{std::string(path), std::move(values)});
        return e;
    }
    // Writes `source` as scripts/<name>.x and makes an object <name> run it.
    zuv_ecs::Entity script(std::string_view name, std::string_view source) {
        const std::string path = "scripts/" + std::string(name) + ".x";
        write(path, source);
        return scripted(name, path);
    }

    // One frame: the clock moves on by dt, then the script step and the
    // late update run.
    void frame(float dt = 1.0f / 60.0f) {
        {
            auto time = world.resource_mut<zuv_core::Time>();
            time->elapsed += static_cast<double>(dt);
            time->delta = dt;
            time->frame += 1;
        }
        run_script_step(world);
        run_late_update(world);
    }

    // DISPLAY output of one object's script, one entry per line.
    std::vector<std::string> shown(std::string_view source) const {
        std::vector<std::string> out;
        for (const auto& line : world.resource<zuv_core::Console>()->lines())
            if (line.source == source && line.level == zuv_core::ConsoleLevel::Info)
                out.push_back(line.text);
        return out;
    }
    // Lines of the script system itself (source "x") at a level.
    std::vector<std::string> script_lines(zuv_core::ConsoleLevel level) const {
        std::vector<std::string> out;
        for (const auto& line : world.resource<zuv_core::Console>()->lines())
            if (line.source == "x" && line.level == level) out.push_back(line.text);
        return out;
    }
    std::vector<std::string> errors() const { return script_lines(zuv_core::ConsoleLevel::Error); }
    std::vector<std::string> warnings() const {
        return script_lines(zuv_core::ConsoleLevel::Warning);
    }

    ScriptTable& table() { return world.resource_mut<ScriptRuntime>()->instances; }
    ScriptRecord* record(zuv_ecs::Entity e) {
        auto& t = world.resource_mut<ScriptRuntime>()->instances;
        auto it = t.find(e);
        return it == t.end() ? nullptr : &it->second;
    }
    OptionalResources resources() const { return zuv_resource::ProjectResources(dir); }

    // Makes object `name` run a classless script whose Init is `body`
    // (modules named in `take` are taken first) and steps one frame.
    zuv_ecs::Entity run_init(std::string_view name, std::string_view body,
                             std::string_view take = "") {
        std::string source;
        if (!take.empty()) source = "TAKE " + std::string(take) + "\n";
        source += "CREATE Init()[\n" + std::string(body) + "\n]\n";
        auto e = script(name, source);
        frame();
        return e;
    }

    std::filesystem::path dir;
    zuv_ecs::World world;
};

// A script whose Init runs `body` (a classless script: Init is a global
// function), for tests of what one call into the host does.
inline std::string init_script(std::string_view body) {
    return "CREATE Init()[\n" + std::string(body) + "\n]\n";
}

}  // namespace zuv_script::testing
