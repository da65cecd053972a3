#include "zuv_editor_core/rename.hpp"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace zuv_gamesys;
using zuv_editor::rename_in_document;
using zuv_editor::rename_in_project_files;

class TempProject : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("zuv_rename_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& name, const std::string& text) {
        fs::create_directories((root_ / name).parent_path());
        std::ofstream(root_ / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(root_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root_;
};

SceneFile textured_scene(const std::string& texture) {
    SceneFile scene;
    EntityData e;
    e.id = 1;
    e.name = "Crate";
    e.model = Model{};
    e.model->texture = texture;
    e.extra.values.insert("zeta", zuv_json::Value(1));
    // A kept key holding the path is rewritten too.
    e.extra.values.insert("alpha", zuv_json::Value(texture));
    scene.entities.push_back(e);
    return scene;
}

TEST_F(TempProject, RewritesSceneAndDiagramFilesAndLeavesOthersAlone) {
    const std::string scene_text = *textured_scene("textures/a.png").to_text();
    write("scenes/main.zscene", scene_text);
    const std::string diagram =
        R"({"nodes": [{"inputs": {"image": "textures/a.png", "other": "textures/a.pngx"}}],
            "version": 1})";
    write("diagrams/door.zdiagram", diagram);
    const std::string unrelated = *textured_scene("textures/b.png").to_text();
    write("scenes/other.zscene", unrelated);
    write("notes.txt", "textures/a.png");
    // Holds the path, but once it is replaced the entity does not read.
    const std::string broken =
        R"({"version": 1, "entities": [{"name": "textures/a.png", "id": -1}]})";
    write("scenes/broken.zscene", broken);

    const zuv_resource::ProjectResources resources(root_);
    const auto rewritten = rename_in_project_files(resources, "textures/a.png", "art/a.png");
    EXPECT_EQ(rewritten,
              (std::vector<std::string>{"scenes/main.zscene", "diagrams/door.zdiagram"}));

    // The scene goes through the scene file writer; its kept keys survive in
    // key order.
    EXPECT_EQ(read("scenes/main.zscene"), *textured_scene("art/a.png").to_text());
    auto back = SceneFile::parse(read("scenes/main.zscene"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entities[0].extra.values.begin()->first, "alpha");

    EXPECT_EQ(read("diagrams/door.zdiagram"),
              "{\n  \"nodes\": [\n    {\n      \"inputs\": {\n        \"image\": \"art/a.png\",\n"
              "        \"other\": \"textures/a.pngx\"\n      }\n    }\n  ],\n"
              "  \"version\": 1\n}\n");
    EXPECT_EQ(read("scenes/other.zscene"), unrelated);
    EXPECT_EQ(read("notes.txt"), "textures/a.png");
    EXPECT_EQ(read("scenes/broken.zscene"), broken);
    // No temporary sibling is left behind.
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 5u);
}

TEST(RenameInDocument, ReplacesTextsAndKeepsAnUnreadableDocument) {
    SceneFile scene = textured_scene("textures/a.png");
    EXPECT_TRUE(rename_in_document(scene, "textures/a.png", "art/a.png"));
    EXPECT_EQ(scene, textured_scene("art/a.png"));

    SceneFile untouched = textured_scene("textures/b.png");
    const SceneFile before = untouched;
    EXPECT_FALSE(rename_in_document(untouched, "textures/a.png", "art/a.png"));
    EXPECT_EQ(untouched, before);

    SceneFile with_nan = textured_scene("textures/a.png");
    with_nan.entities[0].model->animation_speed = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(rename_in_document(with_nan, "textures/a.png", "art/a.png"));
    EXPECT_EQ(with_nan.entities[0].model->texture, "textures/a.png");
}

}  // namespace
