// What scripts read of world positions while other scripts move objects in
// the same frame, recorded over the starter project and over 1,000 objects
// and compared with the recording kept in tests/data. Movers set their
// world position, walkers move and turn themselves locally, and readers
// below both show where they stand; objects run in entity order, so each
// read falls between other objects' moves. A SetWorldPosition must leave
// every later read in the frame as it was recorded, whatever else moved.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/script_world.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_input/input.hpp"

namespace zuv_script {
namespace {

namespace fs = std::filesystem;
using testing::ScriptWorld;
using zuv_ecs::Entity;

constexpr std::string_view kMover = R"(TAKE Transform
VOID CREATE Update(FLOAT Dt)[
    Transform.SetWorldPosition(Transform.WorldPosition() + VECTOR(0.25, 0, 0.5))
    DISPLAY[Transform.WorldPosition()]
]
)";

constexpr std::string_view kWalker = R"(TAKE Transform
VOID CREATE Update(FLOAT Dt)[
    Transform.Move(VECTOR(0, 0, 0.5))
    Transform.Rotate(VECTOR(0, 10, 0))
    DISPLAY[Transform.WorldPosition()]
]
)";

constexpr std::string_view kReader = R"(TAKE Transform
VOID CREATE Update(FLOAT Dt)[
    DISPLAY[Transform.WorldPosition()]
]
)";

void write_scripts(ScriptWorld& w) {
    w.write("scripts/mover.x", kMover);
    w.write("scripts/walker.x", kWalker);
    w.write("scripts/reader.x", kReader);
}

Entity spawn(ScriptWorld& w, std::string name, std::string_view script, zuv_base::Vec3 at,
             std::optional<Entity> parent = std::nullopt) {
    zuv_scene::Transform t;
    t.translation = at;
    const Entity e = zuv_scene::spawn_named(w.world, name, t);
    if (parent) zuv_scene::set_parent(w.world, e, *parent, zuv_scene::kAtEnd);
    w.world.insert(e, zuv_gamesys::Script{std::string(script), {}});
    return e;
}

// Every line the scripts showed, frame by frame: "<frame> <object>: <text>".
std::string record(ScriptWorld& w, int frames) {
    std::string out;
    for (int frame = 1; frame <= frames; ++frame) {
        w.frame();
        auto console = w.world.resource_mut<zuv_core::Console>();
        for (const auto& line : console->lines())
            out += fmt::format("{} {}: {}\n", frame, line.source, line.text);
        console->clear();
    }
    return out;
}

// The starter's main scene with its own scripts, the arrow key held, and a
// reader under every object, each reader after a mover.
std::string starter_reads() {
    ScriptWorld w;
    write_scripts(w);
    for (const char* script : {"scripts/player.x", "scripts/spinner.x", "scripts/walk.x"}) {
        std::ifstream in(fs::path(ZUV_EXAMPLES_DIR) / "starter" / script);
        std::stringstream text;
        text << in.rdbuf();
        w.write(script, text.str());
    }
    zuv_input::Input input;
    input.held.insert("left");
    w.world.insert_resource(std::move(input));
    spawn(w, "First Mover", "scripts/mover.x", {0, 0, -3});
    std::ifstream in(fs::path(ZUV_EXAMPLES_DIR) / "starter/main.zscene");
    std::stringstream text;
    text << in.rdbuf();
    auto scene = zuv_gamesys::scene_file::SceneFile::parse(text.str());
    EXPECT_TRUE(scene) << scene.error().text();
    if (!scene) return {};
    auto objects = zuv_gamesys::scene_file::spawn(w.world, *scene);
    EXPECT_TRUE(objects) << objects.error().text();
    if (!objects) return {};
    for (std::size_t i = 0; i < objects->size(); ++i) {
        spawn(w, fmt::format("Mover {}", i), "scripts/mover.x", {float(i), 1, 0});
        spawn(w, fmt::format("Reader {}", i), "scripts/reader.x", {1, 0, 0}, (*objects)[i]);
    }
    return record(w, 5);
}

// 200 groups of five: a walker, a mover, a reader under the walker that
// runs after the mover, and under the walker a mover with a reader under it.
std::string thousand_object_reads() {
    ScriptWorld w;
    write_scripts(w);
    for (int g = 0; g < 200; ++g) {
        const float x = static_cast<float>(g % 20), z = static_cast<float>(g / 20);
        const Entity walker = spawn(w, fmt::format("Walker {}", g), "scripts/walker.x", {x, 0, z});
        spawn(w, fmt::format("Mover {}", g), "scripts/mover.x", {x, 0, z + 0.5f});
        spawn(w, fmt::format("Walker {} reader", g), "scripts/reader.x", {0, 1, 0}, walker);
        const Entity placed =
            spawn(w, fmt::format("Walker {} mover", g), "scripts/mover.x", {1, 0, 0}, walker);
        spawn(w, fmt::format("Walker {} mover reader", g), "scripts/reader.x", {0, 0, 1}, placed);
    }
    zuv_scene::propagate_transforms(w.world);
    return record(w, 3);
}

// The recording against the kept one; a differing recording is written
// beside the test's temporary files, and the first differing line is named.
void expect_recorded(const std::string& reads, const std::string& name) {
    std::ifstream in(fs::path(ZUV_TEST_DATA_DIR) / name);
    std::stringstream kept;
    kept << in.rdbuf();
    if (reads == kept.str()) return;
    const fs::path actual = fs::path(::testing::TempDir()) / name;
    std::ofstream(actual) << reads;
    std::istringstream a(reads), b(kept.str());
    std::string line_a, line_b;
    int line = 1;
    while (std::getline(a, line_a) && std::getline(b, line_b) && line_a == line_b) ++line;
    ADD_FAILURE() << name << " differs from what the scripts read, first at line " << line
                  << ": read \"" << line_a << "\", kept \"" << line_b << "\" (all reads in "
                  << actual.string() << ")";
}

// Every GlobalTransform as it stands, by entity.
std::vector<std::pair<Entity, zuv_base::Mat4>> globals(const zuv_ecs::World& world) {
    std::vector<std::pair<Entity, zuv_base::Mat4>> out;
    for (Entity e : world.query<zuv_scene::GlobalTransform>())
        out.emplace_back(e, world.get<zuv_scene::GlobalTransform>(e)->matrix);
    return out;
}

// A frame whose placing calls left the world propagated lets the frame's
// own propagation skip its walk; what it leaves must still be what a whole
// walk writes, also when an object moves after the last placing call.
TEST(WorldReads, TheFramesPropagationLeavesWhatAWholeWalkWrites) {
    for (const bool walker_last : {false, true}) {
        SCOPED_TRACE(walker_last ? "a walker moves last" : "a mover places last");
        ScriptWorld w;
        write_scripts(w);
        const Entity walker = spawn(w, "Walker", "scripts/walker.x", {0, 0, 0});
        spawn(w, "Mover", "scripts/mover.x", {1, 0, 0}, walker);
        spawn(w, "Reader", "scripts/reader.x", {0, 1, 0}, walker);
        spawn(w, "Last", walker_last ? "scripts/walker.x" : "scripts/mover.x", {2, 0, 0});
        zuv_scene::propagate_transforms(w.world);
        for (int frame = 1; frame <= 3; ++frame) {
            w.frame();
            zuv_scene::propagate_transforms(w.world);
            const auto after_frame = globals(w.world);
            // An exclusive borrow counts as a write: the next walk is whole.
            { auto parents = w.world.storage_mut<zuv_scene::Parent>(); }
            zuv_scene::propagate_transforms(w.world);
            EXPECT_EQ(after_frame, globals(w.world)) << "frame " << frame;
        }
        EXPECT_TRUE(w.errors().empty());
    }
}

TEST(WorldReads, TheStarterProjectReadsAsRecorded) {
    const std::string reads = starter_reads();
    ASSERT_FALSE(reads.empty());
    expect_recorded(reads, "starter_world_reads.txt");
}

TEST(WorldReads, AThousandObjectsReadAsRecorded) {
    const std::string reads = thousand_object_reads();
    ASSERT_FALSE(reads.empty());
    expect_recorded(reads, "thousand_world_reads.txt");
}

}  // namespace
}  // namespace zuv_script
