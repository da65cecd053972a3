// The stop and reset_scene columns of the module table: which modules fill
// them, the order they are walked in, and that Stop then Play leaves a
// runtime as a fresh start does.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "shader_project.hpp"
#include "zuv_audio/audio.hpp"
#include "zuv_collider/collision_events.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_collider/physics_world.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_engine/assembly.hpp"
#include "zuv_engine/module_table.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_particles/particles.hpp"
#include "zuv_path/path.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_script/runtime.hpp"
#include "zuv_x/records.hpp"
#include "zuv_xui/runtime/runtime.hpp"

namespace zuv_engine {
namespace {

using zuv_core::App;
using zuv_ecs::Entity;
using zuv_gamesys::SceneFile;
using zuv_gamesys::scene_file::EntityData;
namespace scenes = zuv_gamesys::scenes;

// Rows are compared by position, so the table's order is checked along with its flags. Adding or
// moving a module, or giving one a stop or reset_scene function, needs the matching change in this
// list.
TEST(ModuleLifecycle, ColumnsNameEveryModuleWithPerPlayOrPerSceneState) {
    struct Row {
        std::string_view name;
        bool stop;
        bool reset_scene;
    };
    // gamesys clears its queues when play ends; a scene Load is what fills
    // LoadedScenes, so it keeps nothing per scene of its own.
    const std::vector<Row> expected = {
        {"resource", false, false},   {"localization", false, false}, {"scene", false, false},
        {"input", false, false},      {"gamesys", true, false},       {"shader_grass", true, true},
        {"shader_water", true, true}, {"script", true, true},         {"xui", true, true},
        {"path", true, true},         {"gamedata", false, false},     {"diagram", true, true},
        {"rigg", true, true},         {"collider", true, true},       {"physics", false, false},
        {"audio", true, true},        {"particles", true, true},      {"fog", true, true},
        {"voxel", true, true},        {"multiplayer", true, true},    {"cinematics", true, true},
        {"sky", true, true},
    };
    std::vector<Row> actual;
    for (const RuntimeModule& m : runtime_modules())
        actual.push_back({m.name, m.stop != nullptr, m.reset_scene != nullptr});
    // This must end the test on a mismatch, because the loop below indexes actual up to the size
    // of expected.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].stop, expected[i].stop) << expected[i].name;
        EXPECT_EQ(actual[i].reset_scene, expected[i].reset_scene) << expected[i].name;
    }
}

// ---- A small game -------------------------------------------------------

constexpr float kFrame = 1.0f / 60.0f;

// Updates goes up by one per frame and Beats only when the timer fires, so the two tell apart a
// script that runs from a timer that was really registered. Final leaves a console line that can
// be counted after the instance is gone.
constexpr std::string_view kCounterScript = R"(TAKE Time
CREATE Counter[
  INTEGER Updates: 0
  INTEGER Beats: 0
  CREATE Init()[ Time.Every(0.1, 'Beat') ]
  CREATE Update(FLOAT Dt)[ Updates: Updates + 1 ]
  CREATE Beat()[ Beats: Beats + 1 ]
  CREATE Final()[ DISPLAY['final'] ]
]
)";

// One second of a 16-bit mono square wave at 8 kHz.
std::string square_wave() {
    // Two bytes per sample, so 8000 frames make 16000 bytes of data.
    const std::uint32_t rate = 8000, frames = 8000, bytes = frames * 2;
    std::string out;
    // Bytes are written low first, as WAV requires, whatever the byte order of the host. u32
    // builds on this by writing its low half before its high half.
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    out += "RIFF";
    // The RIFF size leaves out the first eight bytes of the file. The 36 is what remains of the
    // header: 4 for WAVE, 8 + 16 for the fmt chunk and 8 for the data chunk's header, giving 16036
    // here.
    u32(36 + bytes);
    out += "WAVEfmt ";
    // The fmt chunk is 16 bytes: PCM format 1, one channel, the sample rate, 16000 bytes per
    // second, 2 bytes per frame and 16 bits per sample. The order and width of these writes are
    // the file layout, so none can be moved.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(bytes);
    // The sign flips every 20 samples, so a full cycle takes 40 and the tone is 200 Hz. The
    // samples alternate between 0xe000, which is -8192 as a signed 16-bit value, and 0x2000, which
    // is 8192.
    for (std::uint32_t i = 0; i < frames; ++i) u16((i / 20) % 2 ? 0x2000 : 0xe000);
    return out;
}

EntityData record(std::uint32_t id, std::string name, zuv_base::Vec3 at) {
    EntityData e;
    e.id = id;
    e.name = std::move(name);
    e.transform.translation = at;
    return e;
}

// A scene touching physics, paths, particles, a script, a Diagram, a sound
// and an interface.
SceneFile main_scene() {
    namespace physics = zuv_gamesys::physics;
    // Each id equals the entity's position in scene.entities. Tests pair spawned[i] with
    // entities[i] and use spawned[0] as the camera, so new entities belong at the end.
    SceneFile scene;
    EntityData camera = record(0, "Camera", {0, 2, 8});
    camera.camera = zuv_gamesys::Camera{};
    camera.interface = zuv_gamesys::InterfaceAttachment{"ui/hud.xui"};
    EntityData ground = record(1, "Ground", {0, -1, 0});
    ground.transform.scale = {10, 1, 10};
    ground.collider = physics::Collider{};
    ground.rigid_body = physics::RigidBody{};
    // The ground is fixed in place while the crate keeps the default body kind. These are the two
    // bodies the physics count expects.
    ground.rigid_body->kind = physics::BodyKind::Static;
    EntityData crate = record(2, "Crate", {0, 0.5f, 0});
    crate.collider = physics::Collider{};
    crate.rigid_body = physics::RigidBody{};
    EntityData walker = record(3, "Walker", {3, 0, 0});
    walker.path = physics::PathFollow{};
    walker.path->points = {{3, 0, 0}, {6, 0, 0}, {6, 0, 3}};
    walker.path->speed = 2.0f;
    EntityData sparks = record(4, "Sparks", {-3, 0, 0});
    sparks.particle_emitter = zuv_gamesys::particles::ParticleEmitter{};
    sparks.particle_emitter->burst = 5;
    EntityData counter = record(5, "Counter", {});
    counter.script = zuv_gamesys::Script{"scripts/counter.x", {}};
    EntityData pulse = record(6, "Pulse", {});
    pulse.diagram = zuv_gamesys::bridge::Diagram{"diagrams/pulse.zdiagram"};
    EntityData speaker = record(7, "Speaker", {});
    speaker.audio = zuv_gamesys::audio::AudioSource{};
    speaker.audio->clip = "sounds/tone.wav";
    // The clip lasts one second. Looping keeps its voice alive however many frames a test runs, so
    // the voice count does not depend on the run length.
    speaker.audio->looping = true;
    scene.entities = {camera, ground, crate, walker, sparks, counter, pulse, speaker};
    return scene;
}

// A Diagram whose timer fires every quarter second, and which moves its
// object up over a quarter second from the start of play.
std::string pulse_diagram() {
    using zuv_diagram::NodeKind;
    using zuv_diagram::Value;
    zuv_diagram::Graph graph;
    // Nothing links from the timer node, so its id is not kept. It is there to keep a timer
    // pending in the runtime.
    graph.add_node({0, NodeKind(NodeKind::Tag::OnTimer), {}, {}, {}});
    // Inputs are set through nodes.back(), so each of these lines must directly follow the
    // add_node call it configures.
    graph.nodes.back().inputs.insert_or_assign("interval", Value::floating(0.25));
    const std::uint32_t start = graph.add_node({0, NodeKind(NodeKind::Tag::OnStart), {}, {}, {}});
    const std::uint32_t move =
        graph.add_node({0, NodeKind(NodeKind::Tag::MoveOverTime), {}, {}, {}});
    graph.nodes.back().inputs.insert_or_assign("destination", Value::vector3({0, 2, 0}));
    graph.nodes.back().inputs.insert_or_assign("duration", Value::floating(0.25));
    // The move hangs off OnStart, so it happens again in a second play only if the runtime has
    // forgotten that this Diagram already started.
    graph.links.push_back({{start, "then"}, {move, "exec"}});
    return graph.write_json();
}

class SmallGame : public ::testing::Test {
  protected:
    // The file names must match the paths in main_scene and the names the tests load. The project
    // member is already built when this body runs, and all the runtimes of one test read the same
    // files.
    SmallGame() {
        project.write("main.zscene", *main_scene().to_text());
        project.write("scripts/counter.x", kCounterScript);
        project.write("diagrams/pulse.zdiagram", pulse_diagram());
        project.write("sounds/tone.wav", square_wave());
    }

    // Time and Console go in before the modules are assembled, and Audio goes in afterwards so
    // that it is the one left in place when the frames run.
    App runtime() {
        App app;
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        assemble_runtime(app, project.path(), zuv_resource::ProjectConfig::defaults());
        // The null output: sounds play and end without a device.
        app.world.insert_resource(zuv_audio::Audio(false));
        return app;
    }

    // Returns the entities in the order spawn gives them, which the restore in place relies on.
    // The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
    // value, and the streamed error text is evaluated only when a check fails.
    static std::vector<Entity> spawn_main(App& app) {
        auto scene = scenes::load_scene(app.world, "main.zscene");
        EXPECT_TRUE(scene) << scene.error().text();
        auto spawned = zuv_gamesys::scene_file::spawn(app.world, *scene);
        EXPECT_TRUE(spawned) << spawned.error().text();
        return *spawned;
    }

    // The step is fixed instead of measured, so two runs of the same length see the same times and
    // can be compared exactly. Forty frames are about 0.67 seconds.
    static void run(App& app, int frames) {
        for (int i = 0; i < frames; ++i) app.update(kFrame);
    }

    testing::ShaderProject project;
};

// The default format of fmt prints the shortest text that reads back as the same float, so equal
// strings mean equal values with no tolerance.
std::string vec(zuv_base::Vec3 v) {
    return fmt::format("({}, {}, {})", v.x, v.y, v.z);
}

// What a player could tell apart, by entity name rather than handle: a
// restarted scene's entities take other slots.
std::map<std::string, std::string> observe(App& app) {
    std::map<std::string, std::string> seen;
    const zuv_ecs::World& world = app.world;
    for (Entity e : world.query<zuv_scene::Name>()) {
        const std::string name = world.get<zuv_scene::Name>(e)->value;
        if (auto t = world.get<zuv_scene::Transform>(e)) seen[name + " at"] = vec(t->translation);
        if (auto p = world.get<zuv_path::PathState>(e)) {
            seen[name + " path"] = fmt::format("target {} stride {} finished {}", p->target_index,
                                               p->stride, p->finished);
        }
        if (auto s = world.get<zuv_particles::ParticleState>(e)) {
            seen[name + " particles"] =
                fmt::format("{} carrying {}", s->particles.size(), s->accumulator);
        }
    }
    {
        auto physics = world.resource<zuv_collider::Physics>();
        const auto* bodies = physics->as<zuv_collider::PhysicsWorld>();
        // The accumulator is included so that time carried over from an earlier play shows up as a
        // difference, even when the body counts agree.
        seen["physics bodies"] =
            fmt::format("{} tracked, {} pending, accumulator {}", bodies->tracked_count(),
                        bodies->pending_count(), bodies->accumulator());
        seen["collisions"] = fmt::format(
            "{}", world.resource<zuv_gamesys::physics::CollisionEvents>()->events.size());
    }
    {
        auto scripts = world.resource<zuv_script::ScriptRuntime>();
        seen["scripts"] = fmt::format("{}", scripts->instances.size());
        for (const auto& [e, record] : scripts->instances) {
            const std::string name = world.get<zuv_scene::Name>(e)->value;
            // A record can lack an instance. Its timers are still listed below, but it has no
            // fields to read.
            if (record.instance) {
                zuv_x::XInstance* instance = record.instance->as_instance();
                // Both fields are read from every running script, so a script added to the main
                // scene must declare Updates and Beats as integers.
                for (const char* field : {"Updates", "Beats"}) {
                    seen[name + "." + field] =
                        fmt::format("{}", instance->get_field(field)->as_int());
                }
            }
            std::vector<double> due;
            // Due times are compared as recorded, so they agree between two runs only if the clock
            // of each started from the same point.
            for (const auto& timer : record.timers) due.push_back(timer.due);
            seen[name + " timers"] = fmt::format("{}", fmt::join(due, ", "));
        }
    }
    {
        auto diagrams = world.resource<zuv_diagram::DiagramRuntime>();
        seen["diagrams"] =
            fmt::format("{} running, {} tasks", diagrams->instances.size(), diagrams->tasks.size());
        for (const auto& instance : diagrams->instances) {
            std::vector<double> due;
            for (const auto& [node, at] : instance.timers) due.push_back(at);
            seen[instance.path] =
                fmt::format("started {} timers {} error {}", instance.started, fmt::join(due, ", "),
                            instance.last_error.has_value());
        }
    }
    {
        auto audio = world.resource<zuv_audio::Audio>();
        seen["audio"] =
            fmt::format("started {}, {} voices", audio->started, audio->source_voices.size());
        seen["playing"] =
            fmt::format("{}", world.resource<zuv_gamesys::PlayingSounds>()->entities.size());
    }
    for (const auto& [camera, instance] : world.resource<zuv_xui::InterfaceRuntime>()->instances) {
        std::string classes;
        // An interface with no classes yields an empty string but still gets its key. Expecting an
        // empty value therefore also proves that the instance exists.
        for (const auto& [id, names] : instance.classes)
            classes += fmt::format("{}: {}; ", id, fmt::join(names, " "));
        seen[world.get<zuv_scene::Name>(camera)->value + " interface"] = classes;
    }
    // This records whether the resource exists, not what it holds, so an emptied list left behind
    // still differs from having none.
    seen["loaded scenes"] =
        fmt::format("{}", static_cast<bool>(world.get_resource<scenes::LoadedScenes>()));
    seen["events"] = fmt::format("{}", world.resource<zuv_gamesys::EventQueue>()->events.size());
    return seen;
}

// A fresh 40-frame run sets the expected map. A second runtime then plays, stops, comes back and
// plays 40 frames again, and must produce the same map.
TEST_F(SmallGame, StopThenPlayLeavesTheStateOfAFreshStart) {
    constexpr int kFrames = 40;
    App fresh = runtime();
    spawn_main(fresh);
    run(fresh, kFrames);
    const auto expected = observe(fresh);
    // The frames reached every module the scene touches.
    EXPECT_TRUE(expected.at("physics bodies").starts_with("2 tracked,"));
    // Equality with the frame count means the script was updated in the very first frame and
    // missed none after it.
    EXPECT_EQ(expected.at("Counter.Updates"), fmt::format("{}", kFrames));
    EXPECT_NE(expected.at("Counter.Beats"), "0");
    EXPECT_TRUE(expected.contains("Walker path"));
    EXPECT_FALSE(expected.at("Sparks particles").starts_with("0 "));
    EXPECT_TRUE(expected.at("diagrams/pulse.zdiagram").starts_with("started true timers "));
    EXPECT_EQ(expected.at("audio"), "started true, 1 voices");
    EXPECT_EQ(expected.at("Camera interface"), "");

    // How the editor brings the scene back after Stop: made anew, or put
    // back in place on the same entities (which then still carry whatever
    // play left on them unless the modules drop it).
    struct Comeback {
        const char* label;
        bool respawn;
    };
    // Each way of coming back gets its own runtime, so leftovers from one cannot hide or cause a
    // failure in the other.
    for (const Comeback c : {Comeback{"respawned", true}, Comeback{"restored in place", false}}) {
        SCOPED_TRACE(c.label);
        App restarted = runtime();
        const std::vector<Entity> spawned = spawn_main(restarted);
        // A different stretch of play, with a scene added and a game event
        // pending when play stops.
        run(restarted, kFrames / 2 + 3);
        // Play before the stop is 23 frames plus the one that carries out this request. That makes
        // 24, so counters left over from it cannot pass for those of a 40-frame run.
        zuv_gamesys::push_scene_event(restarted.world,
                                      {scenes::SceneRequestKind::LoadAdditive, "main"});
        run(restarted, 1);
        // Pushed after the last update, so no frame can consume it and it is still queued when
        // play stops.
        restarted.world.resource_mut<zuv_gamesys::EventQueue>()->push({"Left", {}, {}});
        // What a button's logic leaves on the interface.
        zuv_xui::InterfaceRuntime::add_class(restarted.world, spawned[0], "start", "pressed");
        // A copy, taken before the stop because the list is still needed afterwards to find the
        // added scene's entities.
        const std::vector<scenes::LoadedScene> loaded =
            restarted.world.resource<scenes::LoadedScenes>()->scenes;
        // Ends the test before loaded[1], the scene added beside the first, is read below.
        ASSERT_EQ(loaded.size(), 2u);

        // Both walks run while all the entities still exist. Despawning first would take away the
        // entities whose state the modules have to drop.
        stop_play(restarted);
        reset_scene(restarted);
        scenes::despawn_scene_entities(restarted.world, loaded[1].entities);
        if (c.respawn) {
            restarted.world.despawn_all();
            spawn_main(restarted);
        } else {
            // Only the transforms are written back, undoing what play moved. All other components
            // stay as they are, so this case fails if a module leaves its own state on an entity.
            const SceneFile scene = main_scene();
            for (std::size_t i = 0; i < spawned.size(); ++i)
                restarted.world.insert(spawned[i], scene.entities[i].transform);
        }
        // Play starts its clock again, as the editor's Play does.
        restarted.world.insert_resource(zuv_core::Time{});
        run(restarted, kFrames);
        // Whole maps are compared, so a key that is missing or left over fails just as a changed
        // value does.
        EXPECT_EQ(observe(restarted), expected);
    }
}

// An additive load must leave running scripts alone, while a plain load must end each of them once
// and start the new scene from nothing.
TEST_F(SmallGame, AGamesLoadEndsTheOldScenesScriptsBeforeSpawningTheNew) {
    App app = runtime();
    spawn_main(app);
    run(app, 3);
    // Counts the lines written by Final in the console, which outlive the scripts. Both copies of
    // the scene log under the same source, so the result is their sum.
    auto finals = [&] {
        int n = 0;
        for (const auto& line : app.world.resource<zuv_core::Console>()->lines())
            n += line.source == "Counter" && line.text == "final";
        return n;
    };
    // Adding a scene beside the running one resets nothing.
    zuv_gamesys::push_scene_event(app.world, {scenes::SceneRequestKind::LoadAdditive, "main"});
    run(app, 1);
    EXPECT_EQ(finals(), 0);
    zuv_gamesys::push_scene_event(app.world, {scenes::SceneRequestKind::Load, "main"});
    run(app, 1);
    // Both running copies end with Final while they still live.
    EXPECT_EQ(finals(), 2);
    run(app, 2);
    const auto seen = observe(app);
    EXPECT_EQ(seen.at("scripts"), "1");
    // The new script counts only the two frames after the load, so it got no Update in the frame
    // that spawned it. A script surviving from the first scene would have a higher count.
    EXPECT_EQ(seen.at("Counter.Updates"), "2");
    EXPECT_EQ(seen.at("Camera interface"), "");
}

// Only the modules up to script are installed here, although the walk goes over a table that holds
// more.
TEST(ModuleLifecycle, WalksOnlyInstalledModulesLatestFirst) {
    testing::ShaderProject project;
    project.write("scripts/bye.x", "TAKE Diagram\nCREATE Final()[ Diagram.Emit('bye') ]\n");
    // The runtime up to the scripts, with a script whose Final queues a game
    // event, and a particle state no installed module owns.
    struct Game {
        App app;
        Entity leaving;
    };
    auto start = [&] {
        Game game;
        App& app = game.app;
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        const RuntimeSettings settings(zuv_resource::ProjectResources(project.path()));
        // Modules are added in table order and the break comes after add, so script itself is
        // included. Everything from xui onwards stays out.
        for (const RuntimeModule& m : runtime_modules()) {
            m.add(app, settings);
            if (m.name == "script") break;
        }
        game.leaving = zuv_scene::spawn_named(app.world, "Leaving", {});
        app.world.insert(game.leaving, zuv_gamesys::Script{"scripts/bye.x", {}});
        app.world.insert(game.leaving, zuv_particles::ParticleState{});
        // One frame is needed for the script component to become a running instance, since Final
        // can only run on one that exists.
        app.update(kFrame);
        EXPECT_EQ(app.world.resource<zuv_script::ScriptRuntime>()->instances.size(), 1u);
        return game;
    };
    auto events = [](const App& app) {
        return app.world.resource<zuv_gamesys::EventQueue>()->events.size();
    };

    Game alone = start();
    // This is the control case. Without it, an empty queue after stop_play could simply mean that
    // Final never ran or never emitted.
    zuv_script::ScriptRuntime::reset(alone.app.world);
    EXPECT_EQ(events(alone.app), 1u);  // the Final ran and queued its event

    Game game = start();
    // The walk runs backwards: script stops first and its Final queues bye, then gamesys empties
    // the queue, leaving 0 events. Walked forwards, gamesys would clear first and bye would stay
    // behind as 1.
    stop_play(game.app);
    // The script ended before gamesys emptied its queues, so its event went.
    EXPECT_TRUE(game.app.world.resource<zuv_script::ScriptRuntime>()->instances.empty());
    EXPECT_EQ(events(game.app), 0u);
    // Particles are not installed here: their reset never ran.
    EXPECT_TRUE(game.app.world.has<zuv_particles::ParticleState>(game.leaving));
    // This script displays nothing, so a line here would mean that something was reported while
    // running or stopping.
    EXPECT_TRUE(game.app.world.resource<zuv_core::Console>()->lines().empty());
}

}  // namespace
}  // namespace zuv_engine
