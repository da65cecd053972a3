#include "zuv_editor_core/state.hpp"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_core/time.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/scene_compare.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_input/input.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zuv_editor;
using zuv_core::ConsoleLevel;
using zuv_core::ConsoleLine;
using zuv_gamesys::EntityData;
using zuv_gamesys::SceneFile;

// An editor state with a project made from a template and opened.
class StateTest : public zuv_editor::testing::TempProjectTest {
  protected:
    void open(ProjectTemplate kind = ProjectTemplate::Starter3d) {
        make_project(kind);
        auto opened = state.open_project(project_folder());
        ASSERT_TRUE(opened) << opened.error().text();
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (Entity e : entities_in_hierarchy_order(state.app.world)) {
            out.push_back(state.entity_name(e));
        }
        return out;
    }
    Entity nth(std::size_t i) const { return entities_in_hierarchy_order(state.app.world).at(i); }
    std::optional<ConsoleLine> last_line() {
        auto console = state.console_mut();
        if (console->lines().empty()) return std::nullopt;
        return console->lines().back();
    }
    std::size_t lines_with(std::string_view text) {
        auto console = state.console_mut();
        return static_cast<std::size_t>(std::ranges::count_if(
            console->lines(), [&](const ConsoleLine& l) { return l.text == text; }));
    }
    // One edit the undo history can see: the first entity moves along x.
    void nudge(float x) {
        auto transform = state.app.world.get_mut<zuv_scene::Transform>(nth(0));
        transform->translation.x = x;
    }
    // A document that cannot be spawned: two records share an id.
    static SceneFile unspawnable() {
        SceneFile document;
        document.entities.resize(2);
        document.entities[0].name = "A";
        document.entities[1].name = "B";
        return document;
    }

    EditorState state;
};

// ---- the record, labels and errors ------------------------------------------------

TEST(EditorStateRecord, StartsPausedWithAnEmptyUntitledScene) {
    EditorState state;
    EXPECT_TRUE(state.app.paused);
    EXPECT_FALSE(state.app.started);
    EXPECT_FALSE(state.project);
    EXPECT_EQ(state.scene_display_name(), "untitled.zscene");
    EXPECT_EQ(state.baseline, SceneFile{});
    EXPECT_FALSE(state.is_scene_dirty());
    EXPECT_EQ(state.brush_radius, 4.0f);
    EXPECT_EQ(state.brush_strength, 0.5f);
    EXPECT_TRUE(state.app.has_module("script"));
    EXPECT_EQ(state.app.world.resource<zuv_core::Time>()->scale, 1.0f);
}

TEST(EditorStateRecord, ReportErrorReachesConsoleAndStatus) {
    EditorState state;
    const auto error = zuv_base::Error("disk full").with_context("saving {}", "main.zscene");
    state.report_error(error);
    auto console = state.console_mut();
    ASSERT_EQ(console->lines().size(), 1u);
    EXPECT_EQ(console->lines().back(),
              (ConsoleLine{"editor", "saving main.zscene: disk full", ConsoleLevel::Error}));
    EXPECT_EQ(console->error_count(), 1u);
    ASSERT_TRUE(state.status);
    EXPECT_EQ(state.status->text, "saving main.zscene: disk full");
}

TEST(EditorStateRecord, ReportingASuccessChangesNothing) {
    EditorState state;
    state.report_error(zuv_base::Result<int>(3));
    EXPECT_TRUE(state.console_mut()->lines().empty());
    EXPECT_FALSE(state.status);
}

TEST(EditorStateRecord, LabelsTakeTheFirstComponentThatApplies) {
    EditorState state;
    zuv_ecs::World& w = state.app.world;
    struct Case {
        std::string_view label;
        void (*add)(zuv_ecs::World&, Entity);
    };
    const Case cases[] = {
        {"EMPTY", [](zuv_ecs::World&, Entity) {}},
        {"CAMERA",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, zuv_gamesys::Script{});
             w.insert(e, zuv_gamesys::Camera{});
         }},
        {"LIGHT",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, zuv_gamesys::Light{});
             w.insert(e, zuv_gamesys::Model{});
         }},
        {"SPRITE", [](zuv_ecs::World& w, Entity e) { w.insert(e, zuv_gamesys::Sprite{}); }},
        {"MODEL",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, zuv_gamesys::Model{});
             w.insert(e, zuv_gamesys::audio::AudioSource{});
         }},
        {"SOUND",
         [](zuv_ecs::World& w, Entity e) { w.insert(e, zuv_gamesys::audio::AudioSource{}); }},
        {"VOLUME",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, zuv_gamesys::post::PostVolume{});
             w.insert(e, zuv_gamesys::Script{});
         }},
        {"SCRIPT", [](zuv_ecs::World& w, Entity e) { w.insert(e, zuv_gamesys::Script{}); }},
    };
    for (const Case& c : cases) {
        const Entity e = w.spawn();
        c.add(w, e);
        EXPECT_EQ(state.object_kind_label(e), c.label);
    }
    const Entity unnamed = w.spawn();
    EXPECT_EQ(state.entity_name(unnamed), "Entity");
    w.insert(unnamed, zuv_scene::Name{"Door"});
    EXPECT_EQ(state.entity_name(unnamed), "Door");
}

zuv_gamesys::Camera camera(zuv_base::Vec4 clear_color, bool active = true) {
    zuv_gamesys::Camera c;
    c.clear_color = clear_color;
    c.active = active;
    return c;
}

TEST(EditorStateRecord, LightThemeBackground) {
    const zuv_base::Vec4 white{1, 1, 1, 1};
    const zuv_base::Vec4 red{0.8f, 0.1f, 0.1f, 1.0f};
    struct Case {
        std::string_view name;
        std::vector<zuv_gamesys::Camera> cameras;  // roots in order
        zuv_base::Vec4 expected;
    };
    const Case cases[] = {
        {"no camera", {}, white},
        {"the default dark colour", {zuv_gamesys::Camera{}}, white},
        {"a colour of its own", {camera(red)}, red},
        {"inactive cameras are passed over", {camera({0, 0, 1, 1}, false), camera(red)}, red},
        {"only the first active camera counts", {zuv_gamesys::Camera{}, camera(red)}, white},
        {"within 0.001 of the default", {camera({0.0635f, 0.063f, 0.09f, 1.0f})}, white},
    };
    for (const Case& c : cases) {
        EditorState state;
        SceneFile scene;
        for (std::size_t i = 0; i < c.cameras.size(); ++i) {
            EntityData e;
            e.id = static_cast<std::uint32_t>(i);
            e.camera = c.cameras[i];
            scene.entities.push_back(e);
        }
        ASSERT_TRUE(state.apply_scene_document(scene));
        EXPECT_EQ(state.light_theme_background(), c.expected) << c.name;
    }
}

// ---- projects and scenes ----------------------------------------------------------

TEST_F(StateTest, OpeningAProjectLoadsItsMainScene) {
    state.selection = state.app.world.spawn();
    open();
    EXPECT_EQ(names(), (std::vector<std::string>{"Camera", "Sun", "Cube"}));
    EXPECT_EQ(state.scene_path, "main.zscene");
    EXPECT_FALSE(state.selection);
    EXPECT_FALSE(state.is_scene_dirty());
    EXPECT_TRUE(state.app.paused);
    EXPECT_EQ(last_line(), (ConsoleLine{"editor", "opened project Test Game", ConsoleLevel::Info}));
    // The scene as loaded is both the history's start and the saved state.
    EXPECT_EQ(state.baseline, state.saved);
    EXPECT_EQ(state.baseline, *SceneFile::parse(read("main.zscene")));
}

TEST_F(StateTest, MissingMainSceneStartsANewUnsavedScene) {
    make_project(ProjectTemplate::Empty3d);
    fs::remove(project_folder() / "main.zscene");
    ASSERT_TRUE(state.open_project(project_folder()));
    EXPECT_EQ(names(), (std::vector<std::string>{"Camera", "Sun", "Cube"}));
    EXPECT_EQ(state.scene_path, "main.zscene");
    EXPECT_TRUE(state.is_scene_dirty());
    // The close handler's save writes it where the project expects it.
    ASSERT_TRUE(state.save_scene_if_changed());
    EXPECT_TRUE(exists("main.zscene"));
    EXPECT_FALSE(state.is_scene_dirty());
}

// zuv.project spells the main scene by hand; a spelling under which the
// operating system finds no file ("main.zscene/") still names the user's
// scene when the file's own name does. That scene opens whole and is saved
// back under its own name, never replaced by a starter scene, and the
// editor says once what to write for the player, whose reading of the name
// fails. Only a scene missing in every spelling starts a new one.
TEST_F(StateTest, EverySpellingOfTheMainSceneOpensItsFile) {
    struct Case {
        std::string written;
        bool file = true;  // main.zscene exists
        bool told = true;  // the editor says the spelling fails the player
    };
    const Case cases[] = {
        {.written = "main.zscene/"},
        {.written = "./main.zscene/"},
        {.written = "main.zscene//"},
        {.written = "./main.zscene", .told = false},
        {.written = "main.zscene/", .file = false, .told = false},
        {.written = "main.zscene", .file = false, .told = false},
    };
    // The user's scene: more than the starter scene that must not replace it.
    open();
    for (ObjectKind kind : {ObjectKind::Sphere, ObjectKind::Torus, ObjectKind::Light})
        state.spawn_object(kind);
    ASSERT_TRUE(state.save_scene());
    const std::string scene = read("main.zscene");
    ASSERT_EQ(SceneFile::parse(scene)->entities.size(), 6u);
    const std::string settings = read("zuv.project");
    const std::string line = "main_scene = \"main.zscene\"";
    const std::size_t at = settings.find(line);
    ASSERT_NE(at, std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string spelled = std::string(settings).replace(
            at, line.size(), fmt::format("main_scene = \"{}\"", c.written));
        write("zuv.project", spelled);
        fs::remove(project_folder() / "main.zscene");
        if (c.file) write("main.zscene", scene);
        const std::string told = fmt::format(
            "zuv.project names the main scene `{}`, which the player cannot read: write "
            "main_scene = \"main.zscene\" there instead. The editor opened main.zscene and saves "
            "it under that name.",
            c.written);

        auto opened = state.open_project(project_folder());
        ASSERT_TRUE(opened) << opened.error().text();
        EXPECT_EQ(state.scene_path, "main.zscene");
        if (c.file) {
            EXPECT_EQ(names(), (std::vector<std::string>{"Camera", "Sun", "Cube", "Sphere", "Torus",
                                                         "Light"}));
            EXPECT_EQ(state.baseline, *SceneFile::parse(scene)) << "every entity of the file";
        } else {
            EXPECT_TRUE(scene_documents_equal(state.baseline, starter_scene_3d()));
        }
        EXPECT_EQ(state.is_scene_dirty(), !c.file);
        EXPECT_EQ(lines_with(told), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(state.status ? state.status->text : "", told);
        }

        // A close saves only a changed scene: two in a row leave the file
        // as it was, byte for byte (a missing one is written by the first).
        EXPECT_TRUE(state.save_scene_if_changed());
        EXPECT_TRUE(state.save_scene_if_changed());
        ASSERT_TRUE(exists("main.zscene"));
        if (c.file) {
            EXPECT_EQ(read("main.zscene"), scene);
        } else {
            EXPECT_TRUE(
                scene_documents_equal(*SceneFile::parse(read("main.zscene")), starter_scene_3d()));
        }

        // An edit, then a close, puts the edit in that same file.
        nudge(4.5f);
        state.record_undo(true);
        ASSERT_TRUE(state.save_scene_if_changed());
        EXPECT_EQ(SceneFile::parse(read("main.zscene"))->entities[0].transform.translation.x, 4.5f);
        EXPECT_EQ(lines_with(told), c.told ? 1u : 0u) << "said once, not at each save";
        EXPECT_EQ(read("zuv.project"), spelled) << "the user's spelling stays";
    }
}

// Only a missing main scene is "no scene yet"; a path that names something
// else, or a place out of the project, is an error naming it, and no starter
// scene waits to be saved over it.
TEST_F(StateTest, MainSceneThatIsNotAFileIsAnErrorNamingIt) {
    make_project(ProjectTemplate::Empty3d);
    fs::remove(project_folder() / "main.zscene");
    fs::create_directory(project_folder() / "main.zscene");
    auto opened = state.open_project(project_folder());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(),
              "reading main.zscene: " + (project_folder() / "main.zscene").string() +
                  " is not a regular file");
    EXPECT_FALSE(state.scene_path);
    EXPECT_FALSE(state.is_scene_dirty());

    write("zuv.project", "[project]\nmain_scene = \"../elsewhere.zscene\"\n");
    opened = state.open_project(project_folder());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(),
              "resource path `../elsewhere.zscene` must stay inside the project");
    EXPECT_FALSE(state.scene_path);
}

// The id of a process that has ended, as a writer killed earlier left it.
long ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A save that an earlier editor never finished (a crash, a kill, SIGXFSZ
// between writing and renaming) leaves its temporary file beside the file
// it was for; opening the project clears those, and only those: a file of
// the user's that happens to be named like one, or anything below a folder
// the user's tools keep (hidden, build, export, target), stays.
TEST_F(StateTest, OpeningAProjectRemovesSavesLeftUnfinished) {
    make_project(ProjectTemplate::Empty3d);
    const long dead = ended_process();
    struct Case {
        std::string name;
        bool old = true;  // last written days before this process started
        bool stays = false;
    };
    const Case cases[] = {
        {.name = fmt::format(".main.zscene.{}-0.tmp", dead)},
        {.name = fmt::format("levels/.one.zscene.{}-12.tmp", dead)},
        {.name = fmt::format(".zuv.project.{}-3.tmp", dead)},  // Project Settings
        {.name = fmt::format("scripts/.player.x.{}-0.tmp", dead)},
        {.name = fmt::format("ui/.menu.xui.{}-0.tmp", dead)},
        {.name = fmt::format("diagrams/.door.zdiagram.{}-2.tmp", dead)},
        {.name = fmt::format(".circuits.settings.toml.{}-1.tmp", dead)},
        {.name = fmt::format(".hooks.settings.toml.{}-1.tmp", dead)},
        {.name = fmt::format(".main.zscene.{}-1.tmp", dead), .old = false, .stays = true},
        // A writer that still runs, however old its file looks.
        {.name = fmt::format(".zuv.project.{}-0.tmp", ::getpid()), .stays = true},
        {.name = ".zuv.project.1-0.tmp", .stays = true},
        {.name = ".main.zscene.tmp", .stays = true},  // not the safe writer's name
        {.name = ".main.zscene.12-x.tmp", .stays = true},
        {.name = fmt::format("main.zscene.{}-0.tmp", dead), .stays = true},
        {.name = fmt::format(".{}-0.tmp", dead), .stays = true},
        // The user's own files, of names the editor never saves.
        {.name = fmt::format(".notes.{}-4.tmp", dead), .stays = true},
        {.name = fmt::format("docs/drafts/.chapter.txt.{}-1.tmp", dead), .stays = true},
        {.name = fmt::format("docs/.zuv.project.{}-0.tmp", dead), .stays = true},
        // Below the folders of the user's tools, even for a name the editor saves.
        {.name = fmt::format(".git/.packed-refs.{}-0.tmp", dead), .stays = true},
        {.name = fmt::format(".git/.main.zscene.{}-0.tmp", dead), .stays = true},
        {.name = fmt::format("build/.player.x.{}-0.tmp", dead), .stays = true},
        {.name = fmt::format("scripts/export/.player.x.{}-0.tmp", dead), .stays = true},
        {.name = fmt::format("target/.main.zscene.{}-0.tmp", dead), .stays = true},
    };
    for (const Case& c : cases) {
        write(c.name, "partial");
        // Files are dated by a coarser clock than the process start: a new
        // one is dated clearly after it.
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(project_folder() / c.name,
                            c.old ? now - std::chrono::days(3) : now + std::chrono::minutes(1));
    }
    ASSERT_TRUE(state.open_project(project_folder()));
    for (const Case& c : cases) EXPECT_EQ(exists(c.name), c.stays) << c.name;
    EXPECT_TRUE(exists("main.zscene"));
    EXPECT_TRUE(exists("zuv.project"));
}

TEST_F(StateTest, MainSceneThatFailsToOpenLeavesAFreshScene) {
    open();
    nudge(3.0f);
    state.record_undo(true);
    ASSERT_EQ(state.undo_stack.size(), 1u);

    // A second project whose main scene does not read.
    const fs::path other = root_ / "broken";
    ASSERT_TRUE(create_from_template(other, NewProjectChoices{.name = "Broken"}));
    std::ofstream(other / "main.zscene") << "{ not a scene";
    auto opened = state.open_project(other);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().contexts().front(), "in main.zscene");

    ASSERT_TRUE(state.project);
    EXPECT_EQ(state.project->config.project.title, "Broken");
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(state.scene_path);
    EXPECT_TRUE(state.undo_stack.empty());
    EXPECT_TRUE(state.redo_stack.empty());
    EXPECT_EQ(state.baseline, SceneFile{});
    EXPECT_EQ(state.saved, SceneFile{});
    EXPECT_FALSE(state.is_scene_dirty());
}

// A project whose requirements this editor does not meet is refused
// before any of it is loaded.
TEST_F(StateTest, TheProjectCheckRefusesUnmetRequirements) {
    make_project(ProjectTemplate::Starter3d);
    {
        auto config = zuv_resource::ProjectConfig::read(project_folder() / "zuv.project");
        ASSERT_TRUE(config);
        config->requirements.engine.version = ">=9";
        ASSERT_TRUE(config->write(project_folder() / "zuv.project"));
    }
    auto blocked = state.open_project(project_folder());
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().text(),
              "Project Check blocked opening this project: This project requires Zuv >=9; this "
              "editor is 0.1.5.");
    EXPECT_FALSE(state.project);
}

TEST_F(StateTest, Failures) {
    // Without a project.
    EXPECT_EQ(state.open_scene("main.zscene").error().text(), "no project open");
    EXPECT_EQ(state.save_scene().error().text(), "open or create a project first");
    // A folder that holds no project changes nothing.
    fs::create_directories(root_ / "nothing");
    EXPECT_FALSE(state.open_project(root_ / "nothing"));
    EXPECT_FALSE(state.project);

    open();
    const SceneFile loaded = state.baseline;
    auto missing = state.open_scene("levels/none.zscene");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), state.project->resources.read_text("levels/none.zscene").error());

    write("bad.zscene", "[1, 2]");
    auto bad = state.open_scene("bad.zscene");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().contexts().front(), "in bad.zscene");
    EXPECT_EQ(state.scene_path, "main.zscene");
    EXPECT_EQ(state.baseline, loaded);

    state.start_play();
    EXPECT_EQ(state.save_scene().error().text(), "stop the game before saving");
    state.stop_play();

    // A folder standing where the scene file goes makes the write fail.
    state.scene_path = "blocked.zscene";
    fs::create_directories(project_folder() / "blocked.zscene" / "inside");
    nudge(1.0f);
    const SceneFile saved_before = state.saved;
    EXPECT_FALSE(state.save_scene());
    EXPECT_EQ(state.saved, saved_before);
    EXPECT_EQ(state.scene_path, "blocked.zscene");

    // A non-finite value is refused before anything is written.
    state.scene_path = "main.zscene";
    nudge(std::numeric_limits<float>::quiet_NaN());
    const std::string on_disk = read("main.zscene");
    auto refused = state.save_scene();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("is not a finite number"), std::string::npos);
    EXPECT_EQ(read("main.zscene"), on_disk);
}

TEST_F(StateTest, SavingWritesTheMainSceneAndKeepsTheHistory) {
    open();
    state.scene_path.reset();
    nudge(2.5f);
    state.record_undo(true);
    ASSERT_TRUE(state.save_scene());
    EXPECT_EQ(state.scene_path, "main.zscene");
    ASSERT_TRUE(state.status);
    EXPECT_EQ(state.status->text, "Saved main.zscene");
    EXPECT_EQ(SceneFile::parse(read("main.zscene"))->entities[0].transform.translation.x, 2.5f);
    EXPECT_EQ(state.undo_stack.size(), 1u);
    EXPECT_FALSE(state.is_scene_dirty());

    // Unchanged since the save: nothing is written.
    write("main.zscene", "kept");
    ASSERT_TRUE(state.save_scene_if_changed());
    EXPECT_EQ(read("main.zscene"), "kept");

    // Opening a scene empties both stacks.
    state.redo_stack.push_back(HistoryStep{});
    EXPECT_FALSE(state.save_scene()) << "another program wrote \"kept\"";
    ASSERT_TRUE(state.save_scene()) << "saving again replaces it";
    ASSERT_TRUE(state.open_scene("main.zscene"));
    EXPECT_TRUE(state.undo_stack.empty());
    EXPECT_TRUE(state.redo_stack.empty());
}

TEST_F(StateTest, NewSceneIsTheStarterSceneUnsaved) {
    open(ProjectTemplate::Empty3d);
    state.selection = nth(0);
    state.new_scene("levels/two.zscene");
    EXPECT_EQ(names(), (std::vector<std::string>{"Camera", "Sun", "Cube"}));
    EXPECT_EQ(state.scene_path, "levels/two.zscene");
    EXPECT_FALSE(state.selection);
    EXPECT_TRUE(state.is_scene_dirty());
    EXPECT_EQ(state.saved, SceneFile{});
    EXPECT_TRUE(scene_documents_equal(state.baseline, starter_scene_3d()));
}

// A new scene named like something that already stands there, however the
// name is spelled, would be saved over what it never read: it is refused,
// saying why, and the open scene stays as it was.
TEST_F(StateTest, NewSceneNeverTakesTheNameOfWhatStandsThere) {
    struct Case {
        std::string path;
        std::string said;
    };
    const Case cases[] = {
        {.path = "main.zscene", .said = "main.zscene already exists"},
        {.path = "./main.zscene/", .said = "main.zscene already exists"},
        {.path = "levels/", .said = "levels already exists"},
        {.path = "../out.zscene",
         .said = "resource path `../out.zscene` must stay inside the project"},
    };
    open(ProjectTemplate::Empty3d);
    write("levels/one.zscene", read("main.zscene"));
    nudge(2.0f);
    state.record_undo(true);
    const SceneFile edited = state.capture_scene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        state.new_scene(c.path);
        EXPECT_EQ(state.status ? state.status->text : "", c.said);
        EXPECT_EQ(state.scene_path, "main.zscene");
        EXPECT_TRUE(scene_documents_equal(state.capture_scene(), edited));
        EXPECT_EQ(state.undo_stack.size(), 1u);
        EXPECT_TRUE(state.is_scene_dirty());
    }
}

TEST_F(StateTest, CreatingProjectsSetsTheViewForTheTemplate) {
    ASSERT_TRUE(state.create_project(
        project_folder(),
        NewProjectChoices{.name = "Lifts", .template_kind = ProjectTemplate::DiagramStarter}));
    EXPECT_TRUE(state.diagram_view);
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(state.entity_name(*state.selection), "Lift");

    EditorState flat;
    ASSERT_TRUE(flat.create_project(
        root_ / "flat",
        NewProjectChoices{.name = "Flat", .template_kind = ProjectTemplate::Empty2d}));
    EXPECT_TRUE(flat.camera.mode_2d);
    EXPECT_FALSE(flat.diagram_view);
    EXPECT_FLOAT_EQ(flat.camera.height, std::clamp(flat.camera.distance * 0.8f, 2.0f, 200.0f));

    // The folder is refused before anything is opened.
    EXPECT_FALSE(flat.create_project(root_ / "flat", NewProjectChoices{.name = "Again"}));
    EXPECT_EQ(flat.project->config.project.title, "Flat");
}

// ---- Play mode ----------------------------------------------------------------------

TEST_F(StateTest, PlayEditStopRestoresTheSceneAndTheSelection) {
    open();
    const SceneFile before = state.capture_scene();
    state.selection = nth(2);  // the Cube
    state.start_play();
    EXPECT_TRUE(state.playing);
    EXPECT_TRUE(state.game_view_active);
    EXPECT_FALSE(state.app.paused);
    EXPECT_FALSE(state.app.started);
    EXPECT_EQ(lines_with("\u25B6 play"), 1u);

    state.app.update(1.0f / 60.0f);
    EXPECT_TRUE(state.app.started);  // Startup ran
    zuv_scene::despawn_recursive(state.app.world, nth(0));
    state.app.world.get_mut<zuv_scene::Transform>(nth(0))->translation.y = 40.0f;
    state.app.world.resource_mut<zuv_input::Input>()->key_down("a");

    state.stop_play();
    EXPECT_FALSE(state.playing);
    EXPECT_FALSE(state.game_view_active);
    EXPECT_TRUE(state.app.paused);
    EXPECT_FALSE(state.play_snapshot);
    EXPECT_TRUE(scene_documents_equal(state.capture_scene(), before));
    ASSERT_TRUE(state.selection);
    EXPECT_EQ(state.entity_name(*state.selection), "Cube");
    EXPECT_EQ(state.app.world.resource<zuv_core::Time>()->elapsed, 0.0);
    EXPECT_FALSE(state.app.world.resource<zuv_input::Input>()->is_down("a"));
    EXPECT_EQ(last_line(), (ConsoleLine{"editor", "\u25A0 stop", ConsoleLevel::Info}));
    // Nothing of the time spent playing becomes an undo step.
    state.record_undo(true);
    EXPECT_TRUE(state.undo_stack.empty());

    // The next Play starts the game afresh.
    state.start_play();
    EXPECT_FALSE(state.app.started);
}

TEST_F(StateTest, TemplateScriptsRunWithoutErrors) {
    for (ProjectTemplate kind :
         {ProjectTemplate::Starter3d, ProjectTemplate::Explorer3d, ProjectTemplate::Starter2d}) {
        fs::remove_all(project_folder());
        open(kind);
        state.start_play();
        for (int frame = 0; frame < 3; ++frame) state.app.update(1.0f / 60.0f);
        auto console = state.console_mut();
        EXPECT_EQ(console->error_count(), 0u) << static_cast<int>(kind);
        for (const ConsoleLine& line : console->lines()) {
            EXPECT_NE(line.level, ConsoleLevel::Error) << line.source << ": " << line.text;
        }
        console = {};
        state.stop_play();
    }
}

// What a new user opens first: every bundled game and every template opens
// with nothing worse than a note in the Console, and a bundled lock is the
// one the package manager writes (it refuses any other, and with it the
// project).
TEST_F(StateTest, EveryExampleAndTemplateOpensWithAQuietConsole) {
    std::vector<fs::path> folders;
    fs::create_directories(root_ / "examples");
    for (const fs::directory_entry& entry : fs::directory_iterator(ZUV_EXAMPLES_DIR)) {
        if (!entry.is_directory()) continue;
        folders.push_back(root_ / "examples" / entry.path().filename());
        fs::copy(entry.path(), folders.back(), fs::copy_options::recursive);
    }
    ASSERT_FALSE(folders.empty());
    for (std::size_t kind = 0; kind < kProjectTemplateCount; ++kind) {
        folders.push_back(root_ / "templates" / std::to_string(kind));
        auto made = create_from_template(
            folders.back(), {.name = "Game", .template_kind = static_cast<ProjectTemplate>(kind)});
        ASSERT_TRUE(made) << made.error().text();
    }
    for (const fs::path& folder : folders) {
        SCOPED_TRACE(folder.string());
        if (fs::exists(folder / "circuits.lock")) {
            auto lock = zuv_circuit::read_lock(folder);
            ASSERT_TRUE(lock) << lock.error().text();
            auto text = zuv_circuit::lock_text(lock->circuit);
            ASSERT_TRUE(text) << text.error().text();
            std::ifstream file(folder / "circuits.lock", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), *text);
        }
        EditorState fresh;
        auto opened = fresh.open_project(folder);
        ASSERT_TRUE(opened) << opened.error().text();
        for (const ConsoleLine& line : fresh.console_mut()->lines()) {
            EXPECT_EQ(line.level, ConsoleLevel::Info) << line.source << ": " << line.text;
        }
    }
}

TEST_F(StateTest, PlayAndStopAreIdempotent) {
    open();
    state.stop_play();
    EXPECT_EQ(lines_with("\u25A0 stop"), 0u);
    state.start_play();
    state.start_play();
    EXPECT_EQ(lines_with("\u25B6 play"), 1u);
    EXPECT_FALSE(state.is_scene_dirty());
    state.stop_play();
    state.stop_play();
    EXPECT_EQ(lines_with("\u25A0 stop"), 1u);
    EXPECT_FALSE(state.selection);  // nothing was selected
}

TEST_F(StateTest, ADirtySceneReadsCleanWhilePlaying) {
    open();
    nudge(5.0f);
    state.record_undo(true);
    ASSERT_TRUE(state.is_scene_dirty());
    state.start_play();
    EXPECT_FALSE(state.is_scene_dirty());
    state.stop_play();
    EXPECT_TRUE(state.is_scene_dirty());
}

// The unsaved answer is kept between changes of the two documents, so
// each path that changes one must be seen: asked after every step (as
// each frame asks), it is the whole comparison's answer.
TEST_F(StateTest, TheUnsavedAnswerFollowsEveryPathThatChangesADocument) {
    open();
    const auto unsaved_is = [&](bool expected, std::string_view step) {
        EXPECT_EQ(state.is_scene_dirty(), expected) << step;
        EXPECT_EQ(state.is_scene_dirty(), !scene_documents_equal(state.baseline, state.saved))
            << step;
    };
    unsaved_is(false, "opened");
    nudge(3.0f);
    unsaved_is(false, "an edit not yet recorded");
    state.record_undo(true);
    unsaved_is(true, "recorded");
    ASSERT_TRUE(state.save_scene());
    unsaved_is(false, "saved");
    state.undo();
    unsaved_is(true, "undone");
    state.redo();
    unsaved_is(false, "redone to the saved document");
    state.undo();
    state.start_play();
    nudge(9.0f);
    state.stop_play();
    unsaved_is(true, "played and stopped");
    state.saved = state.capture_scene();
    unsaved_is(false, "the saved document replaced");
    state.saved.edit().entities.pop_back();
    unsaved_is(true, "the saved document edited in place");
    ASSERT_TRUE(state.open_scene(*state.scene_path));
    unsaved_is(false, "reloaded");
    state.new_scene("scenes/other.zscene");
    unsaved_is(true, "a new scene");
}

// While the game plays, neither another scene nor a new one replaces the
// document: Stop brings back the scene with the edit made before Play.
TEST_F(StateTest, NoSceneReplacesThePlayingGame) {
    open();
    write("levels/two.zscene", read("main.zscene"));
    zuv_scene::despawn_recursive(state.app.world, nth(0));
    state.record_undo(true);
    const SceneFile edited = state.capture_scene();
    const std::optional<std::string> path = state.scene_path;
    state.start_play();
    auto opened = state.open_scene("levels/two.zscene");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(), "Stop the game before switching scenes.");
    state.new_scene("levels/three.zscene");
    ASSERT_TRUE(state.status);
    EXPECT_EQ(state.status->text, "Stop the game before making a new scene.");
    EXPECT_TRUE(state.playing);
    EXPECT_EQ(state.scene_path, path);

    state.stop_play();
    EXPECT_TRUE(scene_documents_equal(state.capture_scene(), edited));
    EXPECT_TRUE(state.is_scene_dirty());
}

TEST_F(StateTest, AStopThatCannotRestoreKeepsItsSnapshot) {
    open();
    const std::string on_disk = read("main.zscene");
    state.start_play();
    const SceneFile good = state.play_snapshot->document;
    state.play_snapshot->document = unspawnable();
    state.stop_play();

    EXPECT_FALSE(state.playing);
    ASSERT_TRUE(state.play_snapshot);
    EXPECT_TRUE(state.restore_failed);
    auto console = state.console_mut();
    EXPECT_EQ(console->error_count(), 1u);
    console = {};
    // The remains of the failed spawn never go over the scene file.
    EXPECT_FALSE(state.is_scene_dirty());
    ASSERT_TRUE(state.save_scene_if_changed());
    EXPECT_EQ(read("main.zscene"), on_disk);

    // The next Play keeps the snapshot, and its Stop puts it back.
    state.play_snapshot->document = good;
    state.start_play();
    EXPECT_EQ(state.play_snapshot->document, good);
    state.stop_play();
    EXPECT_FALSE(state.restore_failed);
    EXPECT_EQ(names(), (std::vector<std::string>{"Camera", "Sun", "Cube"}));
}

TEST_F(StateTest, OpeningAProjectWhilePlayingStopsFirst) {
    open();
    state.start_play();
    ASSERT_TRUE(state.open_project(project_folder()));
    EXPECT_FALSE(state.playing);
    EXPECT_FALSE(state.play_snapshot);
}

// ---- undo ---------------------------------------------------------------------------

TEST_F(StateTest, TwoHundredAndOneEditsLeaveTwoHundredSteps) {
    open();
    for (int i = 1; i <= 201; ++i) {
        nudge(static_cast<float>(i));
        state.record_undo(true);
    }
    ASSERT_EQ(state.undo_stack.size(), EditorState::kUndoLimit);
    while (!state.undo_stack.empty()) state.undo();
    // The oldest state reachable is the first edit, not the loaded scene.
    EXPECT_EQ(state.app.world.get<zuv_scene::Transform>(nth(0))->translation.x, 1.0f);
    EXPECT_EQ(state.redo_stack.size(), 200u);
}

TEST_F(StateTest, ADragIsOneStepRecordedWhenReleased) {
    open();
    for (int frame = 0; frame < 30; ++frame) {
        nudge(static_cast<float>(frame) * 0.1f);
        state.record_undo(false);  // button held
    }
    EXPECT_TRUE(state.undo_stack.empty());
    state.record_undo(true);
    EXPECT_EQ(state.undo_stack.size(), 1u);
    state.record_undo(true);
    EXPECT_EQ(state.undo_stack.size(), 1u);
}

// The check after a frame without edits skips the comparison while nothing
// the scene is made of was written; every kind of edit made after such a
// frame must still become a step.
TEST_F(StateTest, EditsAfterAnUnchangedFrameAreSteps) {
    struct Case {
        const char* what;
        void (*edit)(EditorState&, Entity first, Entity second);
    };
    const Case cases[] = {
        {"moved",
         [](EditorState& s, Entity e, Entity) {
             s.app.world.get_mut<zuv_scene::Transform>(e)->translation.x += 1.0f;
         }},
        {"renamed", [](EditorState& s, Entity e,
                       Entity) { s.app.world.get_mut<zuv_scene::Name>(e)->value = "Other"; }},
        {"parented",
         [](EditorState& s, Entity e, Entity f) { zuv_scene::set_parent(s.app.world, f, e); }},
        {"roots reordered", [](EditorState& s, Entity e,
                               Entity) { s.app.world.insert(e, zuv_scene::RootOrder{1'000'000}); }},
        {"despawned", [](EditorState& s, Entity, Entity f) { s.app.world.despawn(f); }},
        {"component added",
         [](EditorState& s, Entity e, Entity) { s.app.world.insert(e, zuv_gamesys::Tags{{"a"}}); }},
    };
    open();
    for (const Case& c : cases) {
        ASSERT_TRUE(state.open_project(project_folder()));
        state.undo_stack.clear();
        state.record_undo(true);
        state.record_undo(true);
        ASSERT_TRUE(state.undo_stack.empty()) << c.what;
        c.edit(state, nth(0), nth(1));
        state.record_undo(true);
        EXPECT_EQ(state.undo_stack.size(), 1u) << c.what;
        state.record_undo(true);
        EXPECT_EQ(state.undo_stack.size(), 1u) << c.what << ": then unchanged again";
    }
}

TEST_F(StateTest, UndoRedoAndAnEditAfterUndo) {
    open();
    const SceneFile loaded = state.capture_scene();
    nudge(1.0f);
    state.record_undo(true);
    const SceneFile edited = state.capture_scene();

    state.undo();
    EXPECT_EQ(state.capture_scene(), loaded);
    EXPECT_EQ(state.baseline, loaded);
    EXPECT_EQ(state.redo_stack.size(), 1u);
    state.record_undo(true);  // the restored world is the baseline: no step
    EXPECT_TRUE(state.undo_stack.empty());

    state.redo();
    EXPECT_EQ(state.capture_scene(), edited);
    EXPECT_EQ(state.undo_stack.size(), 1u);

    state.undo();
    nudge(7.0f);
    state.record_undo(true);
    EXPECT_TRUE(state.redo_stack.empty());

    // Nothing happens with an empty stack or while playing.
    state.redo();
    EXPECT_EQ(state.app.world.get<zuv_scene::Transform>(nth(0))->translation.x, 7.0f);
    state.start_play();
    state.undo();
    EXPECT_EQ(state.undo_stack.size(), 1u);
    state.record_undo(true);
    EXPECT_EQ(state.undo_stack.size(), 1u);
}

// Each step keeps what was selected while the world held its document
// (each record_undo below stands for a frame), and undo and redo select it
// again, whatever is selected when they are pressed.
TEST_F(StateTest, UndoAndRedoSelectWhatTheStepHadSelected) {
    open();
    const auto selected = [&]() -> std::string {
        return state.selection ? state.entity_name(*state.selection) : "nothing";
    };
    state.selection = nth(1);
    state.record_undo(true);
    nudge(1.0f);
    state.record_undo(true);
    state.selection = nth(0);
    state.record_undo(true);
    state.undo();
    EXPECT_EQ(selected(), "Sun") << "selected while the edit was made";
    state.selection = nth(2);
    state.redo();
    EXPECT_EQ(selected(), "Camera") << "selected when the edit was undone";

    // A deleted object is selected again by the undo, not the one that
    // took its place in the order.
    const std::string third = state.entity_name(nth(2));
    state.selection = nth(2);
    state.record_undo(true);
    zuv_scene::despawn_recursive(state.app.world, nth(2));
    state.selection.reset();
    state.record_undo(true);
    state.undo();
    EXPECT_EQ(selected(), third);
    // An added object's step had the one selected before it.
    state.selection = nth(0);
    state.record_undo(true);
    state.selection = state.spawn_object(ObjectKind::Cube);
    const std::string added = selected();
    state.record_undo(true);
    state.undo();
    EXPECT_EQ(selected(), "Camera");
    state.redo();
    EXPECT_EQ(selected(), added);
}

// The runtime's update writes after the frame's edits (a rig takes its rest
// pose once rig mode ends). What it writes from an unedited document
// belongs to that document, so every undo takes one step off the history;
// during a drag it joins the drag's step.
TEST_F(StateTest, WhatTheUpdateWritesIsNoStepOfItsOwn) {
    open();
    const auto frame = [&](bool may_close, float runtime_x) {
        state.record_undo(may_close);
        // The update, writing what follows from the world as it is.
        state.app.world.get_mut<zuv_scene::Transform>(nth(1))->translation.x = runtime_x;
        state.settle_undo();
    };
    const float loaded = state.app.world.get<zuv_scene::Transform>(nth(0))->translation.x;
    frame(true, 5.0f);
    EXPECT_TRUE(state.undo_stack.empty()) << "the loaded scene's own settling";
    nudge(1.0f);
    frame(true, 5.0f);
    nudge(2.0f);
    frame(true, 5.0f);
    ASSERT_EQ(state.undo_stack.size(), 2u);
    for (const float x : {1.0f, loaded}) {
        state.undo();
        state.app.world.get_mut<zuv_scene::Transform>(nth(1))->translation.x = 6.0f;
        state.settle_undo();
        frame(true, 6.0f);
        EXPECT_EQ(state.app.world.get<zuv_scene::Transform>(nth(0))->translation.x, x);
    }
    EXPECT_TRUE(state.undo_stack.empty()) << "each undo took one step";
    EXPECT_EQ(state.redo_stack.size(), 2u) << "and the update cleared no redo";

    // A drag still going on keeps what the update wrote for its own step.
    nudge(3.0f);
    frame(false, 7.0f);
    frame(true, 7.0f);
    ASSERT_EQ(state.undo_stack.size(), 1u);
    state.undo();
    EXPECT_EQ(state.app.world.get<zuv_scene::Transform>(nth(1))->translation.x, 6.0f);
}

TEST_F(StateTest, AnUndoThatCannotRestoreKeepsItsDocument) {
    open();
    const std::string on_disk = read("main.zscene");
    nudge(1.0f);
    state.record_undo(true);
    state.undo_stack.back().document = unspawnable();
    const SceneFile baseline = state.baseline;

    state.undo();
    ASSERT_EQ(state.undo_stack.size(), 1u);
    EXPECT_EQ(state.undo_stack.back().document, unspawnable());
    EXPECT_TRUE(state.redo_stack.empty());
    EXPECT_EQ(state.baseline, baseline);
    EXPECT_TRUE(state.restore_failed);
    EXPECT_EQ(state.console_mut()->error_count(), 1u);
    EXPECT_FALSE(state.is_scene_dirty());
    ASSERT_TRUE(state.save_scene_if_changed());
    EXPECT_EQ(read("main.zscene"), on_disk);

    // The same for redo.
    state.undo_stack.clear();
    state.redo_stack.push_back({unspawnable(), {}});
    state.redo();
    EXPECT_EQ(state.redo_stack.size(), 1u);
    EXPECT_TRUE(state.undo_stack.empty());
}

// record_undo reads the world in place instead of capturing it; each row is
// an edit that a capture would see, so each must make exactly one step.
TEST_F(StateTest, EveryKindOfEditIsAStep) {
    struct Case {
        std::string_view name;
        void (*edit)(zuv_ecs::World&, const std::vector<Entity>&);
    };
    using W = zuv_ecs::World;
    using L = const std::vector<Entity>&;
    const Case cases[] = {
        {"rename", [](W& w, L e) { w.get_mut<zuv_scene::Name>(e[1])->value = "Moon"; }},
        {"remove a name", [](W& w, L e) { w.remove<zuv_scene::Name>(e[1]); }},
        {"switch off", [](W& w, L e) { w.insert(e[2], zuv_scene::Inactive{}); }},
        {"disable a feature",
         [](W& w, L e) { w.insert(e[2], zuv_gamesys::DisabledFeatures{{"shadows"}}); }},
        {"scale", [](W& w, L e) { w.get_mut<zuv_scene::Transform>(e[2])->scale.y = 2.0f; }},
        {"a component's field",
         [](W& w, L e) { w.get_mut<zuv_gamesys::Light>(e[1])->intensity = 2.0f; }},
        {"remove a component", [](W& w, L e) { w.remove<zuv_gamesys::Script>(e[2]); }},
        {"add a component", [](W& w, L e) { w.insert(e[0], zuv_gamesys::Sprite{}); }},
        {"a NaN reads as changed",
         [](W& w, L e) {
             w.get_mut<zuv_gamesys::Light>(e[1])->range = std::numeric_limits<float>::quiet_NaN();
         }},
        {"tags",
         [](W& w, L e) {
             w.insert(e[0], zuv_gamesys::Tags{{"b", "a"}});
         }},
        {"extra data",
         [](W& w, L e) {
             zuv_gamesys::ExtraData extra;
             extra.values.insert("sky", zuv_json::Value(1));
             w.insert(e[0], extra);
         }},
        {"reparent", [](W& w, L e) { zuv_scene::set_parent(w, e[2], e[1]); }},
        {"despawn", [](W& w, L e) { zuv_scene::despawn_recursive(w, e[0]); }},
        {"spawn a root",
         [](W& w, L) {
             const Entity e = w.spawn();
             w.insert(e, zuv_scene::Transform{});
             w.insert(e, zuv_scene::RootOrder{99});
         }},
    };
    open();
    for (const Case& c : cases) {
        ASSERT_TRUE(state.open_scene("main.zscene"));
        const std::vector<Entity> order = entities_in_hierarchy_order(state.app.world);
        c.edit(state.app.world, order);
        state.record_undo(true);
        EXPECT_EQ(state.undo_stack.size(), 1u) << c.name;
        const bool nan = c.name.starts_with("a NaN");
        if (!nan) {
            EXPECT_EQ(state.baseline, state.capture_scene()) << c.name;
        }
        state.record_undo(true);
        const std::size_t expected = nan ? 2u : 1u;
        EXPECT_EQ(state.undo_stack.size(), expected) << c.name;
    }
}

// Every component a record can hold, each removable in turn.
template <typename... Ts>
struct Components {
    static EntityData full_record() {
        EntityData r;
        r.name = "Everything";
        r.enabled = false;
        r.disabled = {"shadows"};
        r.tags = {"t"};
        r.extra.values.insert("sky", zuv_json::Value(1));
        r.camera.emplace();
        r.interface.emplace();
        r.model.emplace();
        r.sprite.emplace();
        r.particle_emitter.emplace();
        r.fog_emitter.emplace();
        r.light.emplace();
        r.script.emplace();
        r.collider.emplace();
        r.rigid_body.emplace();
        r.path.emplace();
        r.terrain.emplace();
        r.audio.emplace();
        r.post_volume.emplace();
        r.diagram.emplace();
        r.rig.emplace();
        r.rig_volume.emplace();
        r.shadow_caster.emplace();
        r.shadow_settings.emplace();
        return r;
    }
    static std::vector<void (*)(zuv_ecs::World&, Entity)> removals() {
        return {[](zuv_ecs::World& w, Entity e) { w.remove<Ts>(e); }...};
    }
};
using EveryComponent = Components<
    zuv_scene::Inactive, zuv_gamesys::DisabledFeatures, zuv_gamesys::Tags, zuv_gamesys::ExtraData,
    zuv_gamesys::Camera, zuv_gamesys::InterfaceAttachment, zuv_gamesys::Model, zuv_gamesys::Sprite,
    zuv_gamesys::particles::ParticleEmitter, zuv_gamesys::fog::FogEmitter, zuv_gamesys::Light,
    zuv_gamesys::Script, zuv_gamesys::physics::Collider, zuv_gamesys::physics::RigidBody,
    zuv_gamesys::physics::PathFollow, zuv_gamesys::terrain::Terrain,
    zuv_gamesys::audio::AudioSource, zuv_gamesys::post::PostVolume, zuv_gamesys::bridge::Diagram,
    zuv_gamesys::rig::Rig, zuv_gamesys::rig::RigVolume, zuv_gamesys::shadow::ShadowCaster,
    zuv_gamesys::shadow::ShadowSettings, zuv_scene::Name>;

TEST_F(StateTest, ARecordWithEveryComponentMatchesItsCaptureUntilOneGoes) {
    SceneFile document;
    document.entities = {EveryComponent::full_record(), EveryComponent::full_record()};
    document.entities[1].id = 1;
    document.entities[1].parent = 0;
    const auto removals = EveryComponent::removals();
    for (std::size_t i = 0; i < removals.size(); ++i) {
        ASSERT_TRUE(state.apply_scene_document(document));
        state.baseline = state.capture_scene();
        state.undo_stack.clear();
        state.record_undo(true);
        ASSERT_TRUE(state.undo_stack.empty());
        removals[i](state.app.world, nth(1));
        state.record_undo(true);
        EXPECT_EQ(state.undo_stack.size(), 1u) << "component " << i;
    }
}

TEST_F(StateTest, TerrainEditsAreSteps) {
    open(ProjectTemplate::Explorer3d);
    const Entity terrain = nth(2);
    auto edit = [&](auto change) {
        change(*state.app.world.get_mut<zuv_gamesys::terrain::Terrain>(terrain));
        const std::size_t before = state.undo_stack.size();
        state.record_undo(true);
        return state.undo_stack.size() - before;
    };
    using zuv_gamesys::terrain::Terrain;
    EXPECT_EQ(edit([](Terrain& t) { t.heights.back() += 1.0f; }), 1u);
    EXPECT_EQ(edit([](Terrain& t) { t.heights[300] += 1.0f; }), 1u);  // inside a block
    EXPECT_EQ(edit([](Terrain& t) { t.sand_height = 0.0f; }), 1u);
    EXPECT_EQ(edit([](Terrain& t) { t.collide = false; }), 1u);
    EXPECT_EQ(edit([](Terrain& t) { t.heights[0] = 2.0f; }), 1u);
    EXPECT_EQ(edit([](Terrain& t) { t.heights[0] = 0.0f; }), 1u);
    EXPECT_EQ(edit([](Terrain& t) { t.heights[0] = -0.0f; }), 0u);
    EXPECT_EQ(edit([](Terrain& t) { t.heights.pop_back(); }), 1u);
    EXPECT_EQ(edit([](Terrain& t) { t.heights[7] = std::numeric_limits<float>::quiet_NaN(); }), 1u);
    EXPECT_EQ(edit([](Terrain&) {}), 1u);  // a NaN never equals itself
}

TEST_F(StateTest, ExtraValuesAndTagOrderAreChanges) {
    open();
    auto with_extra = [&](zuv_json::Value value) {
        zuv_gamesys::ExtraData extra;
        extra.values.insert("sky", std::move(value));
        state.app.world.insert(nth(0), extra);
    };
    with_extra(zuv_json::Value(1));
    state.app.world.insert(nth(0), zuv_gamesys::Tags{{"a", "b"}});
    state.record_undo(true);
    const std::size_t steps = state.undo_stack.size();
    with_extra(zuv_json::Value(1.0));  // an integer and a float differ
    state.record_undo(true);
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    state.app.world.insert(nth(0), zuv_gamesys::Tags{{"b", "a"}});
    state.record_undo(true);
    EXPECT_EQ(state.undo_stack.size(), steps + 2);
    // -0 is 0: the camera stands at x = 0.
    nudge(-0.0f);
    state.record_undo(true);
    EXPECT_EQ(state.undo_stack.size(), steps + 2);
}

}  // namespace
