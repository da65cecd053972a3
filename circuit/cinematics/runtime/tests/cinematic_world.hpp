/*
 * Gives a test its own temporary project folder and an App with the cinematics module installed,
 * so that whole frames can run without a real project. The constructor writes the lock file,
 * inserts the resources and installs the module; the destructor deletes the folder. A test then
 * builds Directors and shots, queues work through request and event, steps time with frame and
 * reads the outcome through overlay, status, active, take_events and warnings. Time moves only
 * through frame, which makes the elapsed seconds in the tests exact sums of the dt values passed.
 */
#pragma once
// Shared fixtures of the cinematics tests: an App with the cinematics
// module's resources, a project folder for "circuits.lock", and builders for
// Directors and shot cameras.

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "zuv_cinematics/module.hpp"
#include "zuv_cinematics/records.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_cinematics::testing {

inline constexpr const char* kEnabledLock = "[[circuit]]\nid = \"zuv.cinematics\"\n";

// Throws on text that does not parse, so a typo in a test's JSON fails that test instead of being
// taken for an unreadable record.
inline zuv_json::Value json(const std::string& text) {
    auto value = zuv_json::Value::parse(text);
    if (!value) throw std::runtime_error(value.error().text());
    return *value;
}

struct CinematicWorld {
    std::filesystem::path root;
    zuv_core::App app;

    explicit CinematicWorld(const char* lock = kEnabledLock) {
        // The process id keeps parallel test processes apart, and the counter keeps worlds of one
        // process apart: the first folder ends in "_0", the next in "_1".
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("zuv_cinematics_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(root);
        // A null lock leaves the file out entirely, which is a different case from an empty file.
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything reads it.
        if (lock) std::ofstream(root / "circuits.lock") << lock;
        World& w = app.world;
        w.insert_resource(zuv_core::Time{});
        w.insert_resource(zuv_core::Console{});
        w.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(root)});
        w.insert_resource(zuv_gamesys::CinematicRequests{});
        w.insert_resource(zuv_gamesys::CinematicOverlay{});
        w.insert_resource(zuv_gamesys::EventQueue{});
        install(app);
    }
    ~CinematicWorld() { std::filesystem::remove_all(root); }

    World& world() { return app.world; }

    Entity spawn(const std::string& name, Vec3 at = {}) {
        zuv_scene::Transform t;
        t.translation = at;
        return zuv_scene::spawn_named(app.world, name, t);
    }
    // Inserting replaces the whole ExtraData component, so the values already held are copied
    // first. Without that, adding "cinematic_shot" to a Director would drop its "cinematic"
    // record.
    void extra(Entity e, const std::string& key, const std::string& value) {
        zuv_gamesys::scene_file::ExtraData data;
        if (auto held = app.world.get_cloned<zuv_gamesys::scene_file::ExtraData>(e)) data = *held;
        data.values.insert(key, json(value));
        app.world.insert(e, std::move(data));
    }
    Entity director(const std::string& name, const std::string& record = "{}") {
        const Entity e = spawn(name);
        extra(e, "cinematic", record);
        return e;
    }
    Entity shot(Entity parent, const std::string& name, const std::string& record = "{}",
                Vec3 at = {}, float fov = 60.0f) {
        const Entity e = spawn(name, at);
        zuv_gamesys::Camera camera;
        camera.projection.value = zuv_gamesys::PerspectiveProjection{fov, 0.1f, 100.0f};
        // Shots start inactive, so a shot camera found active later was switched on by a running
        // cinematic.
        camera.active = false;
        app.world.insert(e, camera);
        extra(e, "cinematic_shot", record);
        zuv_scene::set_parent(app.world, e, parent);
        return e;
    }
    Entity game_camera(Vec3 at = {}, float fov = 70.0f) {
        const Entity e = spawn("game camera", at);
        zuv_gamesys::Camera camera;
        camera.projection.value = zuv_gamesys::PerspectiveProjection{fov, 0.1f, 100.0f};
        app.world.insert(e, camera);
        return e;
    }

    void frame(float dt) { app.update(dt); }
    void request(zuv_gamesys::CinematicRequest r) {
        app.world.get_resource_mut<zuv_gamesys::CinematicRequests>()->requests.push_back(r);
    }
    void event(const std::string& name, std::optional<zuv_gamesys::ScriptValue> payload) {
        app.world.get_resource_mut<zuv_gamesys::EventQueue>()->events.push_back(
            {name, std::move(payload), std::nullopt});
    }
    // The names (and text payloads) of the queued events, then empties the queue.
    std::vector<std::string> take_events() {
        // Only a text payload is appended: "CinematicStarted" with the text "Intro" reads
        // "CinematicStarted Intro", while a number or bool leaves the bare name.
        std::vector<std::string> out;
        auto queue = app.world.get_resource_mut<zuv_gamesys::EventQueue>();
        for (const auto& e : queue->events) {
            const std::string* text =
                e.payload ? std::get_if<std::string>(&e.payload->value) : nullptr;
            out.push_back(text ? e.name + " " + *text : e.name);
        }
        queue->events.clear();
        return out;
    }
    // Returns a copy, so a value kept from one frame does not change with the next. The resource
    // must exist, as the result is dereferenced unchecked.
    zuv_gamesys::CinematicOverlay overlay() {
        return *app.world.get_resource<zuv_gamesys::CinematicOverlay>();
    }
    zuv_gamesys::CinematicRequests status() {
        return *app.world.get_resource<zuv_gamesys::CinematicRequests>();
    }
    bool active(Entity camera) { return app.world.get<zuv_gamesys::Camera>(camera)->active; }
    // Filters by source and not by level, so a line of another level from "cinematics" would show
    // up here too.
    std::vector<std::string> warnings() {
        std::vector<std::string> out;
        for (const auto& line : app.world.get_resource<zuv_core::Console>()->lines())
            if (line.source == "cinematics") out.push_back(line.text);
        return out;
    }
};

}  // namespace zuv_cinematics::testing
