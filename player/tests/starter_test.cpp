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

    auto scene_text = project->resources.read_text(project->config.project.main_scene);
    ASSERT_TRUE(scene_text) << scene_text.error().text();
    auto scene = zuv_gamesys::SceneFile::parse(*scene_text);
    ASSERT_TRUE(scene) << scene.error().text();
    EXPECT_EQ(scene->entities.size(), 7u);

    for (const auto& entity : scene->entities) {
        if (!entity.script) continue;
        auto source = project->resources.read_text(entity.script->path);
        ASSERT_TRUE(source) << source.error().text();
        auto program = zuv_x::parse_program(*source);
        EXPECT_TRUE(program) << entity.script->path << ": " << program.error().text();
    }
}

}  // namespace
