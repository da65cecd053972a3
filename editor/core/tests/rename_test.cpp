/*
 * Checks that renaming a resource updates the places that name it. rename_in_project_files walks a
 * project's scenes, Diagrams and scripts, writes the changed ones back and lists them with their
 * number of references, stopping at the first failed write. rename_in_document does the same for a
 * scene held in memory, and replace_quoted_path for the text of a script. Only a whole path counts
 * as a mention, so longer names that begin with it stay as they are.
 */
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
using zuv_editor::FileRewrite;
using zuv_editor::rename_in_document;
using zuv_editor::rename_in_project_files;
using zuv_editor::replace_quoted_path;

// Reduces the rewrites to name and count, keeping their order, so one comparison covers which
// files changed, how often and in what sequence.
std::vector<std::pair<std::string, std::size_t>> counts(const std::vector<FileRewrite>& files) {
    std::vector<std::pair<std::string, std::size_t>> out;
    for (const FileRewrite& file : files) out.emplace_back(file.name, file.references);
    return out;
}

class TempProject : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        root_ = fs::temp_directory_path() /
                ("zuv_rename_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that died before TearDown may have left a folder of
        // this name, and its files would upset the file count.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& name, const std::string& text) {
        fs::create_directories((root_ / name).parent_path());
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the next step reads it. Binary mode keeps the bytes exact for the comparisons.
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

// Builds a scene that names the texture twice, once in the model and once in a key the scene
// format does not know. Called with the new path, it also gives the expected result of a rename.
SceneFile textured_scene(const std::string& texture) {
    SceneFile scene;
    EntityData e;
    e.id = 1;
    e.name = "Crate";
    e.model = Model{};
    e.model->texture = texture;
    // A kept key holding the path is rewritten too.
    const auto kept =
        zuv_json::Value::parse(fmt::format(R"({{"zeta": 1, "alpha": "{}"}})", texture));
    for (const auto& [key, value] : *kept->if_object()) e.extra.values.insert(key, value);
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
    // The id of -1 is what makes the entity unreadable. The file must keep its bytes and stay out
    // of the list, without an error.
    write("scenes/broken.zscene", broken);
    const std::string script =
        "let a = \"textures/a.png\"\n-- textures/a.png\nlet b = "
        "\"textures/a.png\" + \"textures/a.pngx\"\n";
    // Holds four mentions, of which two count: the one after the dashes has no quotes, and the
    // last one is a longer name.
    write("scripts/door.x", script);

    const zuv_resource::ProjectResources resources(root_);
    const auto rewrite = rename_in_project_files(resources, "textures/a.png", "art/a.png");
    EXPECT_FALSE(rewrite.error);
    // Scenes, then Diagrams, then scripts; a scene's two references are its
    // texture and its kept key.
    EXPECT_EQ(
        counts(rewrite.files),
        (std::vector<std::pair<std::string, std::size_t>>{
            {"scenes/main.zscene", 2}, {"diagrams/door.zdiagram", 1}, {"scripts/door.x", 2}}));

    // The scene goes through the scene file writer; its kept keys survive in
    // key order.
    EXPECT_EQ(read("scenes/main.zscene"), *textured_scene("art/a.png").to_text());
    auto back = SceneFile::parse(read("scenes/main.zscene"));
    ASSERT_TRUE(back);
    // textured_scene inserts "zeta" before "alpha", so finding "alpha" first shows the sorting.
    EXPECT_EQ(back->entities[0].extra.values.begin()->first, "alpha");

    // A changed Diagram is written out afresh with two-space indentation, so its layout differs
    // from the input even where no value changed.
    EXPECT_EQ(read("diagrams/door.zdiagram"),
              "{\n  \"nodes\": [\n    {\n      \"inputs\": {\n        \"image\": \"art/a.png\",\n"
              "        \"other\": \"textures/a.pngx\"\n      }\n    }\n  ],\n"
              "  \"version\": 1\n}\n");
    EXPECT_EQ(read("scenes/other.zscene"), unrelated);
    EXPECT_EQ(read("notes.txt"), "textures/a.png");
    EXPECT_EQ(read("scenes/broken.zscene"), broken);
    EXPECT_EQ(read("scripts/door.x"),
              "let a = \"art/a.png\"\n-- textures/a.png\nlet b = "
              "\"art/a.png\" + \"textures/a.pngx\"\n");
    // No temporary sibling is left behind.
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        files += entry.is_regular_file() ? 1 : 0;
    // The six are the three scenes, the Diagram, the notes and the script written above.
    EXPECT_EQ(files, 6u);
}

TEST_F(TempProject, AFailedWriteEndsTheWalkAndKeepsWhatWasWritten) {
    // Diagrams and scripts come after scenes in the walk, so this file and the script below show
    // whether it went on past the failed scene.
    write("diagrams/a.zdiagram", R"({"image": "textures/a.png"})");
    // The file fits the file system's name limit, but the temporary sibling
    // it is written through does not.
    const std::string long_name = "scenes/" + std::string(240, 'l') + ".zscene";
    const std::string scene_text = *textured_scene("textures/a.png").to_text();
    write(long_name, scene_text);
    write("scripts/a.x", "\"textures/a.png\"");

    const auto rewrite =
        rename_in_project_files(zuv_resource::ProjectResources(root_), "textures/a.png", "b.png");
    ASSERT_TRUE(rewrite.error);
    EXPECT_EQ(rewrite.error->text(), fmt::format("writing {}: File name too long", long_name));
    // The scene that failed was the first file to be written, so there is nothing to report, and
    // the old text of the scene is still complete.
    EXPECT_TRUE(rewrite.files.empty());
    EXPECT_EQ(read(long_name), scene_text);
    EXPECT_EQ(read("diagrams/a.zdiagram"), R"({"image": "textures/a.png"})");
    EXPECT_EQ(read("scripts/a.x"), "\"textures/a.png\"");
}

TEST(ReplaceQuotedPath, OnlyTheQuotedWholePath) {
    struct Case {
        std::string text;
        std::string expected;
        std::size_t count;
    };
    // The quotes must enclose the path and nothing else, and only double quotes count. Spellings
    // with "./", a leading slash or outer spaces mean the same path, while "../a.png" and
    // "C:a.png" lead elsewhere.
    const Case cases[] = {
        {R"(load("a.png"))", R"(load("b.png"))", 1},
        {R"("a.png""a.png")", R"("b.png""b.png")", 2},
        {"a.png and 'a.png'", "a.png and 'a.png'", 0},
        {R"("x/a.png" "a.png.bak")", R"("x/a.png" "a.png.bak")", 0},
        // Any spelling of the path is the path; the new one is written plain.
        {R"(load("./a.png", " a.png ", "/a.png"))", R"(load("b.png", "b.png", "b.png"))", 3},
        {R"("../a.png" "C:a.png")", R"("../a.png" "C:a.png")", 0},
        // A line's quotes pair on that line: between two texts is no mention.
        {"\"x\"\n  a.png\n\"y\"", "\"x\"\n  a.png\n\"y\"", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The replacement works in place, so each case changes a copy and the trace keeps showing
        // the original text.
        std::string text = c.text;
        EXPECT_EQ(replace_quoted_path(text, "a.png", "b.png"), c.count);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(RenameInDocument, ReplacesTextsAndKeepsAnUnreadableDocument) {
    SceneFile scene = textured_scene("textures/a.png");
    EXPECT_EQ(rename_in_document(scene, "textures/a.png", "art/a.png"), 2u);
    // Comparing whole scenes also shows that nothing but the two mentions changed.
    EXPECT_EQ(scene, textured_scene("art/a.png"));

    SceneFile untouched = textured_scene("textures/b.png");
    const SceneFile before = untouched;
    EXPECT_EQ(rename_in_document(untouched, "textures/a.png", "art/a.png"), 0u);
    EXPECT_EQ(untouched, before);

    SceneFile with_nan = textured_scene("textures/a.png");
    // JSON has no way to write NaN, so this scene cannot be written out and read back. The rename
    // then reports 0 references and leaves the old texture, rather than changing half of the
    // scene.
    with_nan.entities[0].model->animation_speed = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(rename_in_document(with_nan, "textures/a.png", "art/a.png"), 0u);
    EXPECT_EQ(with_nan.entities[0].model->texture, "textures/a.png");
}

}  // namespace
