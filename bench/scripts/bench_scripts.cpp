// One frame of the script step with 1,000 scripted objects, each moving
// itself with Transform.SetPosition in Update, beside the same objects in
// Lua 5.4 as an engine embedding Lua runs them: one table per object with
// the script's class as its metatable, the host calling each object's
// Update in turn and the script moving itself through a host function that
// writes the host's position array. And one frame of 1,000 objects each
// placing itself with Transform.SetWorldPosition, beside a hand-written C++
// system making the same moves through the ECS, each followed by the
// frame's transform propagation.

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include "../common/ratios.hpp"

#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/runtime.hpp"

namespace {

constexpr const char* kMover = R"(TAKE Transform
CREATE Mover[
  FLOAT T: 0.0
  CREATE Update(FLOAT Dt)[
    T: T + Dt
    Transform.SetPosition(T, 0, 0)
  ]
]
)";

constexpr const char* kLuaMover = R"(
local SetPosition = Transform.SetPosition
local Mover = {}
Mover.__index = Mover
function Mover.new(id)
  return setmetatable({T = 0.0, id = id}, Mover)
end
function Mover:Update(dt)
  self.T = self.T + dt
  SetPosition(self.id, self.T, 0, 0)
end
return Mover
)";

// The host side of the Lua movers: their positions and one registry
// reference per object.
struct LuaMovers {
    lua_State* lua = luaL_newstate();
    std::vector<std::array<float, 3>> positions;
    std::vector<int> objects;

    static int set_position(lua_State* l) {
        auto* self = static_cast<LuaMovers*>(lua_touserdata(l, lua_upvalueindex(1)));
        const lua_Integer id = luaL_checkinteger(l, 1);
        self->positions[static_cast<std::size_t>(id)] = {
            static_cast<float>(luaL_checknumber(l, 2)), static_cast<float>(luaL_checknumber(l, 3)),
            static_cast<float>(luaL_checknumber(l, 4))};
        return 0;
    }

    explicit LuaMovers(int count) : positions(static_cast<std::size_t>(count)) {
        luaL_openlibs(lua);
        lua_newtable(lua);
        lua_pushlightuserdata(lua, this);
        lua_pushcclosure(lua, set_position, 1);
        lua_setfield(lua, -2, "SetPosition");
        lua_setglobal(lua, "Transform");
        if (luaL_dostring(lua, kLuaMover) != LUA_OK) std::abort();
        for (int i = 0; i < count; ++i) {
            lua_getfield(lua, -1, "new");
            lua_pushinteger(lua, i);
            if (lua_pcall(lua, 1, 1, 0) != LUA_OK) std::abort();
            objects.push_back(luaL_ref(lua, LUA_REGISTRYINDEX));
        }
        lua_pop(lua, 1);
    }
    ~LuaMovers() { lua_close(lua); }

    void step(float dt) {
        for (const int object : objects) {
            lua_rawgeti(lua, LUA_REGISTRYINDEX, object);
            lua_getfield(lua, -1, "Update");
            lua_pushvalue(lua, -2);
            lua_pushnumber(lua, dt);
            if (lua_pcall(lua, 2, 0, 0) != LUA_OK) std::abort();
            lua_pop(lua, 1);
        }
    }
};

void BM_ScriptStep(benchmark::State& state) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zuv_bench_scripts_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path dir = pattern;
    std::filesystem::create_directories(dir / "scripts");
    std::ofstream(dir / "scripts/Mover.x") << kMover;

    zuv_ecs::World world;
    world.insert_resource(zuv_core::Console{});
    world.insert_resource(zuv_core::Time{});
    world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir)});
    world.insert_resource(zuv_script::ScriptRuntime{});
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto e = zuv_scene::spawn_named(world, "Mover", zuv_scene::Transform{});
        world.insert(e, zuv_gamesys::Script{"scripts/Mover.x", {}});
    }
    auto advance = [&] {
        auto time = world.resource_mut<zuv_core::Time>();
        time->delta = 1.0f / 60.0f;
        time->elapsed += 1.0 / 60.0;
        time->frame += 1;
    };
    advance();
    zuv_script::run_script_step(world);  // loads and starts every script
    LuaMovers lua(count);
    zuv_bench::alternate(
        state,
        [&] {
            advance();
            zuv_script::run_script_step(world);
        },
        [&] {
            lua.step(1.0f / 60.0f);
            benchmark::DoNotOptimize(lua.positions.data());
        });
    state.SetItemsProcessed(state.iterations() * count);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ScriptStep)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- World moves --------------------------------------------------------------

constexpr const char* kWorldMover = R"(TAKE Transform
CREATE WorldMover[
  CREATE Update(FLOAT Dt)[
    Transform.SetWorldPosition(Transform.WorldPosition() + VECTOR(Dt, 0, 0))
  ]
]
)";

// The same moves by a C++ system: each object's world position read,
// moved along x and written back as its local position (the objects are
// roots). The frame's transform propagation follows, on both sides.
void world_moves_by_hand(zuv_ecs::World& world, const std::vector<zuv_ecs::Entity>& objects,
                         float dt) {
    for (const zuv_ecs::Entity e : objects) {
        zuv_base::Vec3 at{};
        if (auto global = world.get<zuv_scene::GlobalTransform>(e))
            at = {global->matrix.at(3, 0), global->matrix.at(3, 1), global->matrix.at(3, 2)};
        at.x += dt;
        if (auto t = world.get_mut<zuv_scene::Transform>(e)) t->translation = at;
    }
    zuv_scene::propagate_transforms(world);
    benchmark::ClobberMemory();
}

void BM_WorldMoves(benchmark::State& state) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zuv_bench_scripts_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path dir = pattern;
    std::filesystem::create_directories(dir / "scripts");
    std::ofstream(dir / "scripts/WorldMover.x") << kWorldMover;

    const auto count = static_cast<int>(state.range(0));
    auto objects = [count](zuv_ecs::World& world, const char* script) {
        std::vector<zuv_ecs::Entity> out;
        for (int i = 0; i < count; ++i) {
            zuv_scene::Transform t;
            t.translation = {static_cast<float>(i % 40), 0, static_cast<float>(i / 40)};
            out.push_back(zuv_scene::spawn_named(world, "Object " + std::to_string(i), t));
            if (script) world.insert(out.back(), zuv_gamesys::Script{script, {}});
        }
        zuv_scene::propagate_transforms(world);
        return out;
    };
    zuv_ecs::World world;
    world.insert_resource(zuv_core::Console{});
    world.insert_resource(zuv_core::Time{});
    world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir)});
    world.insert_resource(zuv_script::ScriptRuntime{});
    objects(world, "scripts/WorldMover.x");
    auto advance = [&] {
        auto time = world.resource_mut<zuv_core::Time>();
        time->delta = 1.0f / 60.0f;
        time->elapsed += 1.0 / 60.0;
        time->frame += 1;
    };
    advance();
    zuv_script::run_script_step(world);  // loads and starts every script
    zuv_ecs::World by_hand;
    const std::vector<zuv_ecs::Entity> moved = objects(by_hand, nullptr);
    zuv_bench::alternate(
        state,
        [&] {
            advance();
            zuv_script::run_script_step(world);
            zuv_scene::propagate_transforms(world);
        },
        [&] { world_moves_by_hand(by_hand, moved, 1.0f / 60.0f); });
    if (world.resource<zuv_core::Console>()->error_count() != 0)
        state.SkipWithError("a script failed");
    state.SetItemsProcessed(state.iterations() * count);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WorldMoves)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    return zuv_bench::run_with_ratios(
        argc, argv,
        {zuv_bench::alternated("script step, 1,000 movers / the same movers in Lua 5.4",
                               "BM_ScriptStep/1000"),
         zuv_bench::alternated("1,000 SetWorldPosition scripts / the same moves in C++",
                               "BM_WorldMoves/1000")});
}
