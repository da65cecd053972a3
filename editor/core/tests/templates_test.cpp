/*
 * Checks the starter scripts and scenes as they are built in memory, then the projects that
 * create_from_template writes to disk. The tests on disk work in the folders of TempProjectTest
 * and read the results back through Project::load, SceneFile::parse, Graph::read_json and
 * check_source, so a template has to be readable as well as present. Sizes, line counts, entity
 * order and node positions are spelled out here, so changing a shipped script, scene or diagram
 * means changing its numbers too.
 */
#include "zuv_editor_core/templates.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_resource/project.hpp"
#include "zuv_script/runtime.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zuv_editor;
using zuv_editor::testing::TempProjectTest;
using zuv_gamesys::EntityData;
using zuv_gamesys::SceneFile;

// Splits text at each ending, which must not be empty or start would never advance. An ending at
// the very end adds no empty last line: "a\nb\n" gives two lines, while "a\n\nb" gives three with
// an empty one in the middle. Empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text, std::string_view ending) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(ending, start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + ending.size();
    }
    return lines;
}

// Keeps the scene's order, so comparing the result also fixes the index of each entity.
std::vector<std::string> names_of(const SceneFile& scene) {
    std::vector<std::string> names;
    for (const EntityData& e : scene.entities) names.push_back(e.name);
    return names;
}

// Turns a direction by the 3 x 3 part of the matrix. The first index of at() is the column, and
// column 3, which holds the translation, is left out because a direction has no position.
zuv_base::Vec3 rotate(const zuv_scene::Transform& t, zuv_base::Vec3 v) {
    const zuv_base::Mat4 m = t.to_matrix();
    return {m.at(0, 0) * v.x + m.at(1, 0) * v.y + m.at(2, 0) * v.z,
            m.at(0, 1) * v.x + m.at(1, 1) * v.y + m.at(2, 1) * v.z,
            m.at(0, 2) * v.x + m.at(1, 2) * v.y + m.at(2, 2) * v.z};
}

// These checks don't stop the test, so a wrong vector reports each component that is off. The
// tolerance leaves room for float rounding in the sines, roots and matrix products.
void expect_near(zuv_base::Vec3 a, zuv_base::Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// v must not be the zero vector, since its length is the divisor.
zuv_base::Vec3 normalised(zuv_base::Vec3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

// ---- the script texts ------------------------------------------------------------

TEST(TemplateScripts, SpinnerIsTheShippedFileAndParses) {
    const std::string text(spinner_script());
    // The byte count catches an edit that keeps the 18 lines. ShippedScriptFilesKeepTheirBytes
    // expects the same 428 bytes in the file on disk.
    EXPECT_EQ(text.size(), 428u);
    const auto lines = lines_of(text, "\n");
    // Fatal, because lines[14] would read past the end of a shorter list.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "# Spins the object and bobs it up and down.");
    EXPECT_EQ(lines[14], "        FLOAT Y: Math.Sin(Time.Elapsed * 2.0) * Height");
    EXPECT_EQ(text.back(), '\n');
    // check_source gives something back when it rejects the text, so false means that it parses.
    EXPECT_FALSE(zuv_script::check_source("scripts/spinner.x", text));
}

TEST(TemplateScripts, NewScriptSourceNamesItsClassAndParses) {
    const std::string text = new_script_source("Enemy");
    const auto lines = lines_of(text, "\n");
    ASSERT_EQ(lines.size(), 17u);
    // The class name goes in as given: the header comment, the CREATE line and the ready message
    // each repeat it.
    EXPECT_EQ(lines[0], "# Enemy: attach this script to an entity in the inspector.");
    EXPECT_EQ(lines[3], "CREATE Enemy[");
    EXPECT_EQ(lines[7], "        DISPLAY[\"Enemy ready\"]");
    EXPECT_EQ(lines[12], "        FLOAT X: Input.Axis(\"Left\", \"Right\")");
    EXPECT_EQ(lines[13], "        FLOAT Y: Input.Axis(\"Down\", \"Up\")");
    EXPECT_EQ(text.back(), '\n');
    EXPECT_FALSE(zuv_script::check_source("scripts/enemy.x", text));
}

// Each word starts with an upper case letter and the separators drop out: "my cool_script" splits
// at the space and the underscore into three words. "2d player" joins to 2dPlayer and then gets
// Script in front, while "--" has no word at all and leaves Script alone.
TEST(TemplateScripts, ClassNames) {
    struct Case {
        std::string_view text;
        std::string_view name;
    };
    const Case cases[] = {
        {"my cool_script", "MyCoolScript"},
        {"2d player", "Script2dPlayer"},  // a class name cannot start with a digit
        {"--", "Script"},
        {"", "Script"},
        {"Enemy AI.x", "EnemyAIX"},             // the rest of a word keeps its case
        {"\u00e9lan vital", "\u00c9lanVital"},  // Unicode letters are word characters
        {"\u00dfpiel", "SSpiel"},               // an upper case of several characters
        {"\u0663x", "\u0663x"},                 // a non-ASCII digit needs no prefix
    };
    // The input is printed on failure, since the loop reports the same line for each case.
    for (const Case& c : cases) EXPECT_EQ(script_class_name(c.text), c.name) << c.text;
}

// ---- the scenes -------------------------------------------------------------------

TEST(TemplateScenes, SunAndCameraFaceWhereTheyShould) {
    const SceneFile scene = starter_scene_3d();
    // Fatal, since the checks below pick the camera and the sun by index.
    ASSERT_EQ(names_of(scene), (std::vector<std::string>{"Camera", "Sun", "Cube"}));
    // R_y(0.6) after R_x(-0.9): the light's -z tilts down first, then turns.
    const float down = -0.9f;
    // sin(-0.9) is about -0.783 and cos(-0.9) about 0.622, so the tilted -z is (0, -0.783,
    // -0.622). The turn by 0.6 then gives about (-0.351, -0.783, -0.513).
    const zuv_base::Vec3 tilted{0.0f, std::sin(down), -std::cos(down)};
    expect_near(rotate(scene.entities[1].transform, {0.0f, 0.0f, -1.0f}),
                {tilted.z * std::sin(0.6f), tilted.y, tilted.z * std::cos(0.6f)});
    // From (0, 2.4, 7) the camera looks towards (0, 0.6, 0), so its view direction is the
    // difference (0, -1.8, -7) brought to length 1.
    expect_near(rotate(scene.entities[0].transform, {0.0f, 0.0f, -1.0f}),
                normalised({0.0f, 0.6f - 2.4f, -7.0f}));
    EXPECT_EQ(scene.entities[0].transform.translation, (zuv_base::Vec3{0.0f, 2.4f, 7.0f}));
}

TEST(TemplateScenes, FillStarterCubeReplacesWhatTheRecordHeld) {
    EntityData fresh;
    fill_starter_cube(fresh);
    // This record starts with a red colour, a texture, a clock at 3 and a script with a field
    // value. Each of them would survive if the function just set the members it needs instead of
    // replacing the model and the script.
    EntityData used;
    used.model = zuv_gamesys::Model{};
    used.model->color = {1.0f, 0.0f, 0.0f, 1.0f};
    used.model->texture = "textures/red.png";
    used.model->animation_clock = 3.0;
    used.script = zuv_gamesys::Script{.path = "scripts/other.x", .values = {}};
    used.script->values.emplace("Speed", zuv_gamesys::FieldValue{});
    fill_starter_cube(used);

    for (const EntityData* cube : {&fresh, &used}) {
        // Fatal, because the checks below look into both.
        ASSERT_TRUE(cube->model && cube->script);
        EXPECT_EQ(cube->model->mesh, zuv_gamesys::BuiltinMesh::Cube);
        // Together with the whole-model comparison that follows, this also fixes the default
        // colour of Model itself.
        EXPECT_EQ(cube->model->color, (zuv_base::Vec4{0.76f, 0.66f, 1.0f, 1.0f}));
        EXPECT_EQ(*cube->model, zuv_gamesys::Model{});  // every other value at its default
        EXPECT_EQ(cube->script->path, "scripts/spinner.x");
        EXPECT_TRUE(cube->script->values.empty());
    }
    // The starter scene has to carry the same model that the function builds.
    EXPECT_EQ(starter_scene_3d().entities[2].model, fresh.model);
}

TEST(TemplateScenes, ExplorerTerrainIsGeneratedAndTheCameraFlies) {
    const SceneFile scene = explorer_scene();
    ASSERT_EQ(names_of(scene), (std::vector<std::string>{"Camera", "Sun", "Terrain"}));
    const auto& terrain = *scene.entities[2].terrain;
    EXPECT_EQ(terrain.resolution, 129u);
    // 129 samples along each side make 129 * 129 = 16641 heights.
    ASSERT_EQ(terrain.heights.size(), 16641u);
    EXPECT_TRUE(std::ranges::all_of(terrain.heights, [](float h) { return h >= 0.0f; }));
    const float highest = std::ranges::max(terrain.heights);
    // A flat field at height 0 would pass the other height checks; this one fails for it.
    EXPECT_GT(highest, 0.5f);
    EXPECT_LE(highest, 7.0f);

    const EntityData& camera = scene.entities[0];
    EXPECT_EQ(camera.transform.translation, (zuv_base::Vec3{0.0f, 9.0f, 22.0f}));
    // The view drops 7 for every 22 forward, as from the camera towards (0, 2, 0). Normalised,
    // that is about (0, -0.303, -0.953).
    expect_near(rotate(camera.transform, {0.0f, 0.0f, -1.0f}), normalised({0.0f, -7.0f, -22.0f}));
    ASSERT_TRUE(camera.script);
    EXPECT_EQ(camera.script->path, "scripts/FreeCamera.x");
}

// ---- creating projects ------------------------------------------------------------

struct TemplateCase {
    ProjectTemplate kind;
    // An empty list also means that no scripts or diagrams folder may exist.
    std::vector<std::string> files;  // besides zuv.project and the main scene
    // In scene order, as names_of gives them.
    std::vector<std::string> entities;
};

// TempProjectTest supplies the folder and the file helpers, WithParamInterface the template. The
// TEST_P below runs once for each TemplateCase.
class CreateFromTemplate : public TempProjectTest,
                           public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(CreateFromTemplate, WritesItsFilesAndAScene) {
    const TemplateCase& c = GetParam();
    // The title, the window size and the physics switch are read back below from the written
    // configuration, so a choice that got lost on the way shows up.
    NewProjectChoices choices{.name = "My Game",
                              .window_width = 800,
                              .window_height = 600,
                              .simulate_rigid_bodies = false,
                              .template_kind = c.kind};
    auto made = create_from_template(project_folder(), choices);
    ASSERT_TRUE(made) << made.error().text();

    auto loaded = zuv_resource::Project::load(project_folder());
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(loaded->config.project.title, "My Game");
    EXPECT_EQ(loaded->config.display.width, 800u);
    EXPECT_EQ(loaded->config.display.height, 600u);
    EXPECT_FALSE(loaded->config.physics.enabled);

    for (const std::string& file : c.files) EXPECT_TRUE(exists(file)) << file;
    if (c.files.empty()) {
        EXPECT_FALSE(exists("scripts"));
        EXPECT_FALSE(exists("diagrams"));
    }

    // The path comes from the loaded configuration, not from a fixed name.
    auto scene = SceneFile::parse(read(loaded->config.project.main_scene));
    ASSERT_TRUE(scene) << scene.error().text();
    EXPECT_EQ(names_of(*scene), c.entities);
    for (std::size_t i = 0; i < scene->entities.size(); ++i) {
        // Ids count from 0 in list order, and no entity hangs below another.
        EXPECT_EQ(scene->entities[i].id, i);
        EXPECT_FALSE(scene->entities[i].parent);
    }
    for (const std::string& file : c.files) {
        // The diagram template's file isn't a script; LiftDiagramWiresStartToMoveToTint reads that
        // one.
        if (file.ends_with(".x")) {
            EXPECT_FALSE(zuv_script::check_source(file, read(file))) << file;
        }
    }
}

// A new template needs an entry here to be covered. Entity lists are compared in order, so Ground
// before Player and Lift before Floor are part of what is expected.
INSTANTIATE_TEST_SUITE_P(
    EveryTemplate, CreateFromTemplate,
    ::testing::Values(
        TemplateCase{ProjectTemplate::Starter3d, {"scripts/spinner.x"}, {"Camera", "Sun", "Cube"}},
        TemplateCase{ProjectTemplate::Empty3d, {}, {"Camera", "Sun"}},
        TemplateCase{
            ProjectTemplate::Explorer3d, {"scripts/FreeCamera.x"}, {"Camera", "Sun", "Terrain"}},
        TemplateCase{ProjectTemplate::DiagramStarter,
                     {"diagrams/lift.zdiagram"},
                     {"Camera", "Sun", "Lift", "Floor"}},
        TemplateCase{
            ProjectTemplate::Starter2d, {"scripts/player.x"}, {"Camera", "Ground", "Player"}},
        TemplateCase{ProjectTemplate::Empty2d, {}, {"Camera"}}));

TEST_F(TempProjectTest, TemplateScenesReadBackAsBuilt) {
    // The second member is the scene as its builder returns it in memory, to be held against the
    // file that make_project leaves on disk.
    const std::pair<ProjectTemplate, SceneFile> cases[] = {
        {ProjectTemplate::Starter3d, starter_scene_3d()},
        {ProjectTemplate::Explorer3d, explorer_scene()},
        {ProjectTemplate::DiagramStarter, diagram_starter_scene()},
        {ProjectTemplate::Starter2d, scene_2d(true)},
        {ProjectTemplate::Empty2d, scene_2d(false)},
    };
    for (const auto& [kind, built] : cases) {
        // The previous template's files go first, since create_from_template turns down a folder
        // that has anything in it.
        fs::remove_all(project_folder());
        make_project(kind);
        auto scene = SceneFile::parse(read("main.zscene"));
        ASSERT_TRUE(scene) << scene.error().text();
        // Terrain heights are stored to a thousandth, so the builder's
        // scene is compared as it reads after one write.
        EXPECT_EQ(*scene, *SceneFile::parse(*built.to_text())) << static_cast<int>(kind);
        // Names aren't rounded, so they can be compared with the built scene directly.
        EXPECT_EQ(names_of(*scene), names_of(built));
    }
}

TEST_F(TempProjectTest, ShippedScriptFilesKeepTheirBytes) {
    make_project(ProjectTemplate::Starter3d);
    EXPECT_EQ(read("scripts/spinner.x").size(), 428u);

    fs::remove_all(project_folder());
    make_project(ProjectTemplate::Explorer3d);
    const std::string free_camera = read("scripts/FreeCamera.x");
    EXPECT_EQ(free_camera.size(), 3543u);
    // This script has "\r\n" line endings, unlike the spinner text. A write that translated line
    // endings would change the 3543 bytes.
    const auto lines = lines_of(free_camera, "\r\n");
    EXPECT_EQ(lines.size(), 91u);
    EXPECT_EQ(lines[0], "# FreeCamera: fly a camera around the scene.");
    EXPECT_TRUE(free_camera.ends_with("]\r\n"));
    // A single stray "\n" or "\r", which the split would leave inside a line, makes these counts
    // differ.
    EXPECT_EQ(std::ranges::count(free_camera, '\n'), std::ranges::count(free_camera, '\r'));

    fs::remove_all(project_folder());
    make_project(ProjectTemplate::Starter2d);
    // The 2D player script has no text of its own: it is the new-script text made for the class
    // Player.
    EXPECT_EQ(read("scripts/player.x"), new_script_source("Player"));
}

TEST_F(TempProjectTest, LiftDiagramWiresStartToMoveToTint) {
    make_project(ProjectTemplate::DiagramStarter);
    auto graph = zuv_diagram::Graph::read_json(read("diagrams/lift.zdiagram"));
    ASSERT_TRUE(graph) << graph.error().text();
    EXPECT_EQ(graph->version, 0u);
    // Equal to the highest node id, not one above it.
    EXPECT_EQ(graph->next_id, 3u);
    EXPECT_TRUE(graph->variables.empty());
    ASSERT_EQ(graph->nodes.size(), 3u);
    using Tag = zuv_diagram::NodeKind::Tag;
    const std::pair<Tag, zuv_base::Vec2> nodes[] = {{Tag::OnStart, {0.0f, 0.0f}},
                                                    {Tag::MoveOverTime, {320.0f, 0.0f}},
                                                    {Tag::SetTint, {640.0f, 80.0f}}};
    // Ids start at 1 while the vector starts at 0, and the links below name ids.
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(graph->nodes[i].id, i + 1);
        EXPECT_EQ(graph->nodes[i].kind.tag, nodes[i].first);
        EXPECT_EQ(graph->nodes[i].pos, nodes[i].second);
        EXPECT_TRUE(graph->nodes[i].target.is_self());
    }
    using zuv_gamedata::Value;
    // at() throws for a missing input, which fails the test just as a wrong value does.
    EXPECT_EQ(graph->nodes[1].inputs.at("destination"), Value::vector3({0.0f, 2.5f, 0.0f}));
    EXPECT_EQ(graph->nodes[1].inputs.at("duration"), Value::floating(2.0));
    EXPECT_EQ(graph->nodes[2].inputs.at("color"), Value::color({0.4f, 0.95f, 0.6f, 1.0f}));
    // The tint hangs on the move's completed pin, so it comes after the move has ended and not at
    // the start.
    const std::vector<zuv_diagram::Link> links{{{1, "then"}, {2, "exec"}},
                                               {{2, "completed"}, {3, "exec"}}};
    EXPECT_EQ(graph->links, links);
}

TEST_F(TempProjectTest, TargetFolderMustBeMissingOrEmpty) {
    NewProjectChoices choices{.name = "Game"};
    // Missing, with missing parents: made.
    EXPECT_TRUE(create_from_template(root_ / "a" / "b", choices));
    // Existing and empty: accepted.
    fs::create_directories(root_ / "empty");
    EXPECT_TRUE(create_from_template(root_ / "empty", choices));
    // A hidden file is an entry like any other; nothing is written.
    fs::create_directories(root_ / "hidden");
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // folder is checked.
    std::ofstream(root_ / "hidden" / ".keep") << "";
    auto refused = create_from_template(root_ / "hidden", choices);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              (root_ / "hidden").string() + " isn't empty. Pick a new folder name.");
    // The refusal has to come before the first write.
    EXPECT_FALSE(fs::exists(root_ / "hidden" / "zuv.project"));
}

TEST_F(TempProjectTest, MainSceneGoesWhereTheConfigurationSays) {
    const fs::path folder = make_project(ProjectTemplate::Empty3d);
    auto project = zuv_resource::Project::load(folder);
    ASSERT_TRUE(project);
    // The scene file must exist under the configured name, and that name must still be the default
    // one.
    EXPECT_TRUE(exists(project->config.project.main_scene));
    EXPECT_EQ(project->config.project.main_scene,
              zuv_resource::ProjectConfig::defaults().project.main_scene);
}

TEST(TemplateCatalogue, TablesFollowTheTemplateNumbers) {
    // The enumerator's number is the index into each table, so reordering the templates means
    // reordering names, icons and descriptions alike.
    EXPECT_EQ(kTemplateNames[static_cast<std::size_t>(ProjectTemplate::DiagramStarter)],
              "Diagram Starter");
    EXPECT_EQ(kTemplateIcons[static_cast<std::size_t>(ProjectTemplate::Explorer3d)], "\u26F0");
    EXPECT_EQ(kTemplateDescriptions[static_cast<std::size_t>(ProjectTemplate::Empty2d)],
              "A 2D (orthographic) camera only.");
}

}  // namespace
