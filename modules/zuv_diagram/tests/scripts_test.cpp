// Diagrams that call into real X scripts: script calls and their replies,
// and script fields read and written by nodes.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "diagram_world.hpp"
#include "zuv_diagram/objects.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_diagram {
namespace {

using testing::GraphBuilder;
using Tag = NodeKind::Tag;

// Opened is declared EDIT and Speed PUBLIC, which is the difference the field test relies on: a
// node may set the first but is refused the second. Fail calls something the tests expect not to
// work, so its reply is an error.
constexpr std::string_view kDoor = R"(TAKE Entity
CREATE Door[
  EDIT INTEGER Opened: 0
  PUBLIC FLOAT Speed: 2.5
  STRING CREATE Open(INTEGER N)[ Opened: Opened + N GIVE 'open ' + N ]
  CREATE Fail()[ Entity.Nope() ]
]
)";

// A DiagramWorld over a project folder with a running script.
class ScriptedWorld : public testing::DiagramWorld {
  public:
    std::filesystem::path dir;
    ScriptedWorld() {
        // mkdtemp overwrites the six X's in place, so it needs this writable string. Each world
        // gets a folder of its own, and tests running side by side don't share door.x.
        std::string pattern = (std::filesystem::temp_directory_path() / "zuv_diagram_XXXXXX");
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        std::filesystem::create_directories(dir / "scripts");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the resources below are pointed at the folder.
        std::ofstream(dir / "scripts/door.x") << kDoor;
        world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir)});
        world.insert_resource(zuv_script::ScriptRuntime{});
    }
    ~ScriptedWorld() {
        // With an error_code, remove_all reports file system errors there instead of throwing,
        // since an exception leaving a destructor would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The script step runs before the Diagrams, as in the Update stage.
    void step() {
        {
            auto time = world.resource_mut<zuv_core::Time>();
            time->elapsed += 0.1;
            time->delta = 0.1f;
        }
        // A call that a Diagram queues in this step is therefore answered by the script step of
        // the next one.
        zuv_script::run_script_step(world);
        run_diagrams(world);
    }
    // Reads from the first running instance, so it suits worlds with a single Diagram; at(0)
    // throws when there is none. A variable that was never set gives nullopt.
    std::optional<Value> variable(const std::string& name) {
        const auto rt = runtime();
        const auto& vars = rt->instances.at(0).variables;
        const auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional(it->second);
    }
};

TEST(ScriptCallsFromDiagrams, CallsGetIdsAndTheirRepliesResumeAFrameLater) {
    ScriptedWorld w;
    GraphBuilder g;
    const auto start = g.add(Tag::OnStart);
    const auto open =
        g.add_with(NodeKind::run_script("Open", {ValueKind::Int}), "arg0", Value::integer(2));
    const auto fail = g.add(NodeKind::run_script("Fail", {}));
    g.wire(start, "then", fail, "exec");
    g.wire(start, "then", open, "exec");
    const auto got = g.add(NodeKind::set_variable("got"));
    g.wire(open, "then", got, "exec");
    g.wire(open, "result", got, "value");
    const auto why = g.add(NodeKind::set_variable("why"));
    g.wire(fail, "failed", why, "exec");
    g.wire(fail, "error", why, "value");
    const Entity door = w.running("Door", g.graph);
    w.world.insert(door, zuv_gamesys::Script{"scripts/door.x", {}});

    w.step();
    // `auto` makes a copy of the requests, so the checks below don't depend on what later steps do
    // to the queue.
    const auto calls = w.world.resource<zuv_gamesys::ScriptCalls>()->requests;
    ASSERT_EQ(calls.size(), 2u);
    // Open is expected first, with id 1, although its wire was added after the one to Fail.
    EXPECT_EQ(calls[0], (zuv_gamesys::ScriptCall{"Open", {{std::int64_t{2}}}, 1, door}));
    EXPECT_EQ(calls[1].function, "Fail");
    EXPECT_EQ(calls[1].request_id, 2u);
    EXPECT_EQ(w.variable("got"), std::nullopt);

    w.step();
    // N is 2, so the script gives open 2, and the stored text includes the double quotes around
    // it: eight characters in all.
    EXPECT_EQ(w.variable("got"), Value::text("\"open 2\""));
    ASSERT_TRUE(w.variable("why"));
    EXPECT_FALSE(w.variable("why")->get_if<std::string>()->empty());
    ASSERT_EQ(w.errors().size(), 1u);
    // rfind with position 0 can only match at the very start, so this checks the prefix and leaves
    // the script's own wording free.
    EXPECT_EQ(w.errors()[0].rfind("the script failed: ", 0), 0u);
    // Neither the answered call nor the failed one may leave a task waiting.
    EXPECT_TRUE(w.runtime()->tasks.empty());
}

TEST(ScriptCallsFromDiagrams, ScriptFieldsAreReadAndWritten) {
    ScriptedWorld w;
    GraphBuilder g;
    const auto start = g.add(Tag::OnStart);
    const auto set = g.add_with(NodeKind::set_script_field("Opened", ValueKind::Int), "value",
                                Value::integer(5));
    const auto set_public = g.add_with(NodeKind::set_script_field("Speed", ValueKind::Float),
                                       "value", Value::floating(1.0));
    const auto keep = g.add(NodeKind::set_variable("speed"));
    const auto read = g.add(NodeKind::get_script_field("Speed", ValueKind::Float));
    // Asks for an Int where the script declares Speed as FLOAT, which produces the second expected
    // error.
    const auto wrong = g.add(NodeKind::get_script_field("Speed", ValueKind::Int));
    const auto keep_wrong = g.add(NodeKind::set_variable("wrong"));
    g.wire(start, "then", keep_wrong, "exec");
    g.wire(start, "then", keep, "exec");
    g.wire(start, "then", set_public, "exec");
    g.wire(start, "then", set, "exec");
    g.wire(read, "value", keep, "value");
    g.wire(wrong, "value", keep_wrong, "value");
    const Entity door = w.running("Door", g.graph);
    w.world.insert(door, zuv_gamesys::Script{"scripts/door.x", {}});
    w.step();  // the script starts
    w.step();
    EXPECT_EQ(w.errors(), (std::vector<std::string>{
                              "`Speed` is PUBLIC (read-only); write EDIT in front of it in the "
                              "script to set it",
                              "`Speed` is now FLOAT, not Int",
                          }));
    // 2.5 is the value from the script; 1.0 here would mean that the refused write got through.
    EXPECT_EQ(w.variable("speed"), Value::floating(2.5));
    // Read from the script runtime and not from the Diagram, so the 5 must really have reached the
    // script.
    const auto fields = w.world.resource<zuv_script::ScriptRuntime>()->entity_fields(door);
    const auto opened = find_script_field(fields, "Opened");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->value, zuv_gamesys::FieldValue{std::int64_t{5}});
}

}  // namespace
}  // namespace zuv_diagram
