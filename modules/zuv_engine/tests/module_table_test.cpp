/*
 * Checks how modules are added to an App, first one at a time and then as the whole runtime table.
 * Adding a module whose prerequisite is absent must raise a Fatal that names it and leave the
 * module list as it was. The scene and resource modules are also tried alone, for their behaviour
 * under pause and on repeated adding. The last test walks runtime_modules() and adds each entry to
 * one App, so the table's order itself has to satisfy the prerequisites.
 */
#include "zuv_engine/module_table.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zuv_base/fatal.hpp"
#include "zuv_collider/module.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_fog/fog.hpp"
#include "zuv_gamedata/module.hpp"
#include "zuv_gamesys/module.hpp"
#include "zuv_input/input.hpp"
#include "zuv_localization/localization.hpp"
#include "zuv_path/path.hpp"
#include "zuv_rigg/module.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/runtime.hpp"
#include "zuv_xui/runtime/runtime.hpp"

namespace zuv_engine {
namespace {

using zuv_core::App;
using zuv_ecs::Entity;

// Turns a stop into text that can be compared. An action that finishes normally gives "<no
// fatal>", which matches no expected message, so a missing stop fails the comparison. Exceptions
// of other types pass through to the test framework.
std::string fatal_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const zuv_base::Fatal& f) {
        return f.what();
    }
    return "<no fatal>";
}

TEST(ModuleInstallation, MissingPrerequisiteStopsBeforeTheModuleIsListed) {
    // The steps are plain function pointers, so the lambdas used for them must capture nothing.
    struct Case {
        std::vector<void (*)(App&)> before;
        void (*add)(App&);
        std::string text;
    };
    auto scene = [](App& app) { app.add_module<SceneModule>(); };
    auto input = [](App& app) { app.add_module<zuv_input::InputModule>(); };
    auto gamesys = [](App& app) { app.add_module<zuv_gamesys::GameSysModule>(); };
    // The script rows remove one prerequisite at a time: with nothing added the message names
    // scene, with scene and gamesys it names input, and with scene and input it names gamesys.
    const std::vector<Case> cases = {
        {{}, gamesys, "module `gamesys` requires module `scene` to be added first"},
        {{scene},
         [](App& app) { app.add_module<zuv_path::PathModule>(); },
         "module `path` requires module `gamesys` to be added first"},
        // The first missing name of the list is the one reported.
        {{},
         [](App& app) { app.add_module<zuv_script::ScriptModule>(); },
         "module `script` requires module `scene` to be added first"},
        {{scene, gamesys},
         [](App& app) { app.add_module<zuv_script::ScriptModule>(); },
         "module `script` requires module `input` to be added first"},
        {{scene, input},
         [](App& app) { app.add_module<zuv_script::ScriptModule>(); },
         "module `script` requires module `gamesys` to be added first"},
        {{},
         [](App& app) { app.add_module<zuv_gamedata::GameDataModule>(); },
         "module `gamedata` requires module `resource` to be added first"},
        {{scene, gamesys},
         [](App& app) { app.add_module<zuv_collider::PhysicsModule>(); },
         "module `physics` requires module `collider` to be added first"},
        {{scene},
         [](App& app) { app.add_module<zuv_fog::FogModule>(); },
         "module `fog` requires module `gamesys` to be added first"},
        {{scene},
         [](App& app) { app.add_module<zuv_rigg::RigModule>(); },
         "module `rigg` requires module `gamesys` to be added first"},
        {{},
         [](App& app) { app.add_module<zuv_xui::XuiModule>(); },
         "module `xui` requires module `resource` to be added first"},
        {{[](App& app) { app.add_module<ResourceModule>(); }, scene, gamesys},
         [](App& app) { app.add_module<zuv_xui::XuiModule>(); },
         "module `xui` requires module `script` to be added first"},
    };
    for (const Case& c : cases) {
        // A fresh App for each row keeps modules of earlier rows from meeting a prerequisite.
        App app;
        for (auto add : c.before) add(app);
        // Counted after the preparing modules are in, so the later comparison concerns the refused
        // module alone.
        const std::size_t listed = app.modules().size();
        EXPECT_EQ(fatal_text([&] { c.add(app); }), c.text);
        EXPECT_EQ(app.modules().size(), listed) << c.text;
    }
}

TEST(ModuleInstallation, SceneModuleAloneKeepsWorldMatricesWhilePaused) {
    App app;
    app.world.insert_resource(zuv_core::Time{});
    app.world.insert_resource(zuv_core::Console{});
    app.add_module<SceneModule>();
    const auto& post = app.stage_systems(zuv_core::Stage::PostUpdate);
    // An assertion that ends the test here, because post[0] is read next.
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(post[0].name, "propagate_transforms");
    EXPECT_FALSE(post[0].pausable);

    // The entity gets no parent, so its world matrix must equal this transform's own matrix.
    const zuv_scene::Transform moved{{1.0f, 2.0f, 3.0f}, {}, {1.0f, 1.0f, 1.0f}};
    Entity e = app.world.spawn();
    app.world.insert(e, moved);
    // Set before the update, so the matrix can only appear if propagation runs during a paused
    // frame.
    app.paused = true;
    app.update(0.016f);
    EXPECT_EQ(app.world.get_cloned<zuv_scene::GlobalTransform>(e)->matrix, moved.to_matrix());
}

// Adding the module again, with other files or through add_module without any, must neither
// replace the root "first" nor list "resource" twice.
TEST(ModuleInstallation, ResourceModuleKeepsTheFirstFiles) {
    App app;
    add_resource_module(app, zuv_resource::ProjectResources("first"));
    add_resource_module(app, zuv_resource::ProjectResources("second"));
    app.add_module<ResourceModule>();
    EXPECT_EQ(app.world.resource<zuv_resource::Resources>()->resources.root(), "first");
    EXPECT_EQ(app.modules(), (std::vector<std::string_view>{"resource"}));
}

// The full runtime, in the order every game is built with.
const std::vector<std::string_view> RUNTIME_ORDER = {
    "resource",     "localization", "scene",      "input", "gamesys",   "shader_grass",
    "shader_water", "script",       "xui",        "path",  "gamedata",  "diagram",
    "rigg",         "collider",     "physics",    "audio", "particles", "fog",
    "voxel",        "multiplayer",  "cinematics", "sky"};

TEST(ModuleTable, FollowsTheRuntimeOrderAndPrerequisites) {
    // The whole list, so that a module dropped from the table or moved in
    // it is noticed (the assembly's tests compare what it installs with
    // the table).
    std::vector<std::string_view> names;
    for (const RuntimeModule& m : runtime_modules()) {
        names.push_back(m.name);
        // Comparing the two conditions checks both directions: sky must have SkyInLock, and no
        // other entry may have it.
        EXPECT_EQ(m.presence == Presence::SkyInLock, m.name == "sky") << m.name;
    }
    EXPECT_EQ(names, RUNTIME_ORDER);
    // Every module finds its prerequisites already there: adding them all
    // in order never stops.
    App app;
    const RuntimeSettings settings(zuv_resource::ProjectResources("missing"));
    for (const RuntimeModule& m : runtime_modules()) {
        // One App is shared by the whole loop, so each module sees those before it: script, eighth
        // in the order, finds scene, input and gamesys at places three to five. A Fatal would
        // leave the loop and fail the test.
        m.add(app, settings);
        // The last listed name must be the entry's own, which also catches an add that lists
        // nothing or uses another name.
        EXPECT_EQ(app.modules().back(), m.name);
    }
}

}  // namespace
}  // namespace zuv_engine
