// The bundled starter project is the first thing a new user runs: its files
// must stay readable by the engine as the formats evolve.

#include <gtest/gtest.h>

#include "zuv_gamesys/scene_file.hpp"
#include "zuv_resource/project.hpp"
#include "zuv_x/parser.hpp"

namespace {

TEST(StarterProject, EveryFileReads) {
    auto project = zuv_resource::Project::load(ZUV_EXAMPLES_DIR "/starter");
    ASSERT_TRUE(project) << project.error().text();
    EXPECT_EQ(project->config.project.title, "Starter");

    for (const char* name : {"main.zscene", "night.zscene"}) {
        SCOPED_TRACE(name);
        auto scene_text = project->resources.read_text(name);
        ASSERT_TRUE(scene_text) << scene_text.error().text();
        auto scene = zuv_gamesys::SceneFile::parse(*scene_text);
        ASSERT_TRUE(scene) << scene.error().text();
        EXPECT_EQ(scene->entities.size(), 9u);

        for (const auto& entity : scene->entities) {
            EXPECT_TRUE(entity.extra.values.empty() || entity.name == "Sky") << entity.name;
            if (!entity.script) continue;
            auto source = project->resources.read_text(entity.script->path);
            ASSERT_TRUE(source) << source.error().text();
            auto program = zuv_x::parse_program(*source);
            EXPECT_TRUE(program) << entity.script->path << ": " << program.error().text();
        }
    }
}

}  // namespace
