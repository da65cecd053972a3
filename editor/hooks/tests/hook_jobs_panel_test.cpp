// The Hook jobs panel's state: a job started from it runs to its end and
// reloads the list, the upload consent is used once, settings are saved
// only while an edit is pending (never over a file that is not TOML), a
// Hook shown gets its schema's defaults, and the panel draws every tab.

#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "files_fixture.hpp"
#include "ui_harness.hpp"
#include "zuv_editor_hooks/hook_jobs_panel.hpp"
#include "zuv_editor_hooks/hook_settings.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_hook/schema.hpp"

namespace zuv_editor {
namespace {

using namespace std::chrono_literals;
using testing::FilesProject;
using testing::ScratchFolder;

// Drives a HookJobsPanel from the test's thread against a small exporter script and this schema.
// show loads the Hook into the panel, HookHost::prepare_launch starts a job on a thread of its
// own, and poll_job takes in what the job reports until panel.running is empty; run_stage joins
// these steps for tests that want the finished record. The panel keeps its state between the jobs
// of a test, so the order of launches matters: consent, pending edits and reusable builds all come
// from earlier steps. The drawing tests hand the same panel to draw_hook_panel inside a UiHarness.
constexpr std::string_view schema_text = R"(
[[section]]
id = "app"
title = "App"

[[section.field]]
id = "name"
label = "Name"
type = "text"
default_from = "project.title"

[[section.field]]
id = "branch"
label = "Branch"
type = "text"
default = "beta"

[[section]]
id = "platforms"
title = "Platforms"

[[section.field]]
id = "targets"
label = "Targets"
type = "multi-choice"
options = [{ value = "linux", label = "Linux" }]
)";

// SetUp prepares the files but does not call show. Each test does so itself, after any change to
// the Hook or its schema that the panel should pick up.
class HookPanel : public ::testing::Test {
  protected:
    FilesProject project;
    ScratchFolder settings;
    ScratchFolder hook_folder;
    HookJobsPanel panel;
    zuv_circuit::HookExporter hook;

    void SetUp() override {
        panel.settings_folder = settings.path();
        hook_folder.write("schema.toml", schema_text);
        // Each job has a work folder of its own, so the script copies its request one level up, to
        // a path the tests know in advance. The next job overwrites that copy.
        exporter(
            "echo '{\"type\":\"check\",\"id\":\"sdk\",\"section\":\"Tools\",\"label\":\"SDK\","
            "\"status\":\"missing\"}'\n"
            "cp request.json ../last-request.json\n");
    }
    // Fills in the HookExporter directly, without a manifest on disk, so the program path has to
    // be expanded here already.
    void exporter(std::string_view script) {
        const std::string program =
            zuv_hook::expand_target("bin/{target}/fake-hook", zuv_hook::this_computer_target());
        hook_folder.write(program, "#!/bin/sh\n" + std::string(script));
        ::chmod((hook_folder.path() / program).c_str(), 0755);
        hook.folder = hook_folder.path();
        hook.program = program;
        hook.config_schema = hook_folder.path() / "schema.toml";
        hook.manifest.id = "fake";
        hook.manifest.name = "Fake";
    }
    // "Files" serves as the project's title: app.name takes it through default_from, and the job
    // records show it as their project.
    void show() { panel.show(hook, project.folder.path(), "Files", "1.0.0"); }
    // Runs one job of the stage to its end; its record from the reloaded
    // list (jobs started in the same second may list in either order).
    JobRecord run_stage(JobStage stage, const HookBuildsSource& builds) {
        HookHost::prepare_launch(project.state, panel, hook, stage, builds);
        EXPECT_TRUE(panel.running) << panel.error.value_or("");
        // EXPECT only notes the failure and goes on, so this return keeps the next line from
        // reading an empty running job.
        if (!panel.running) return {};
        // Copied now, because panel.running is emptied when the job finishes.
        const std::string id = panel.running->record.id;
        finish_job();
        for (const JobRecord& job : panel.jobs) {
            if (job.id == id) return job;
        }
        ADD_FAILURE() << "no record of " << id;
        return {};
    }
    // Polls until the running job has finished, at most 10 s.
    void finish_job() {
        // The ASSERT below leaves only this function, not the test that called it, so after a
        // timeout the caller still goes on.
        for (int i = 0; i < 1000 && panel.running; ++i) {
            panel.poll_job();
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_FALSE(panel.running);
    }
};

TEST_F(HookPanel, AValidateJobRunsToItsEndAndShowsItsChecks) {
    show();
    HookHost::prepare_launch(project.state, panel, hook, JobStage::Validate, {});
    ASSERT_TRUE(panel.running) << panel.error.value_or("");
    EXPECT_FALSE(panel.error);
    finish_job();
    EXPECT_EQ(panel.tab, HookJobsTab::Readiness);
    ASSERT_EQ(panel.jobs.size(), 1u);
    EXPECT_EQ(panel.jobs[0].status, JobStatus::Succeeded);
    ASSERT_EQ(panel.jobs[0].checks.size(), 1u);
    EXPECT_EQ(panel.jobs[0].checks[0].id, "sdk");
    EXPECT_EQ(panel.jobs[0].project, "Files");
}

TEST_F(HookPanel, TheUploadConsentIsUsedOnce) {
    show();
    panel.upload_consent = true;
    HookHost::prepare_launch(project.state, panel, hook, JobStage::Upload, {});
    ASSERT_TRUE(panel.running);
    // Checked before the job has finished: the launch itself uses up the consent. The job then
    // still carries it, as the request shows.
    EXPECT_FALSE(panel.upload_consent);
    finish_job();
    const std::string request = settings.read("hook-jobs/fake/last-request.json");
    EXPECT_NE(request.find("\"authorized\": true"), std::string::npos) << request;

    // The second upload starts without a new consent. It is not refused here, but its request says
    // authorized false, and that is what the exporter gets to see.
    HookHost::prepare_launch(project.state, panel, hook, JobStage::Upload, {});
    finish_job();
    EXPECT_NE(settings.read("hook-jobs/fake/last-request.json").find("\"authorized\": false"),
              std::string::npos);
}

TEST_F(HookPanel, ShowingAHookFillsDefaultsAndSavesOnlyPendingEdits) {
    show();
    ASSERT_TRUE(panel.schema);
    // The two defaults come from different places: the name from the project's title through
    // default_from, the branch from the fixed default in the schema.
    EXPECT_EQ(*lookup_setting(panel.settings, "app.name")->string_if(), "Files");
    EXPECT_EQ(*lookup_setting(panel.settings, "app.branch")->string_if(), "beta");
    panel.save_settings();
    EXPECT_FALSE(project.folder.exists("hooks.settings.toml"));  // looking never writes

    store_setting(panel.settings, "app.branch", zuv_toml::Value::of_string("main"));
    // store_setting changes only the values in memory. This mark is what makes the next save write
    // them to the file.
    panel.pending_edit = std::chrono::steady_clock::now();
    HookHost::prepare_launch(project.state, panel, hook, JobStage::Validate, {});  // saves first
    EXPECT_FALSE(panel.pending_edit);
    // Read back from the file and not from the panel, to show that the launch really saved the
    // edit.
    EXPECT_EQ(*lookup_setting(*read_hook_settings(project.folder.path(), "fake"), "app.branch")
                   ->string_if(),
              "main");
    finish_job();

    project.folder.write("hooks.settings.toml", "not [toml");
    // Without a pending edit the save would not be tried at all, and the broken file would go
    // unnoticed.
    panel.pending_edit = std::chrono::steady_clock::now();
    panel.save_settings();
    ASSERT_TRUE(panel.error);
    EXPECT_TRUE(panel.error->starts_with("Couldn't save the fake settings: " +
                                         (project.folder.path() / "hooks.settings.toml").string() +
                                         " is not valid TOML: "))
        << *panel.error;
    // The failed save must leave the user's text as it was, so that it can still be mended by
    // hand.
    EXPECT_EQ(project.folder.read("hooks.settings.toml"), "not [toml");
}

TEST_F(HookPanel, BuildListsAndReuseOfAnEarlierPackage) {
    hook.builds = {"linux", "windows"};
    // The dotted path of the schema's field: section "platforms", field "targets".
    hook.builds_setting = "platforms.targets";
    std::vector<std::string> built;
    // Gathered on the main thread when each job is prepared; built on the
    // job's own.
    const std::thread::id main_thread = std::this_thread::get_id();
    std::size_t gathered = 0;
    const HookBuildsSource builds = [&](EditorState&) {
        ++gathered;
        EXPECT_EQ(std::this_thread::get_id(), main_thread);
        // Narrower than the declared builds on purpose: windows is declared by the Hook but can't
        // be built here.
        return HookBuilds{.buildable = {"linux"},
                          .build = [&](std::string_view word, const std::filesystem::path& folder)
                              -> zuv_base::Result<std::filesystem::path> {
                              EXPECT_NE(std::this_thread::get_id(), main_thread);
                              // Filled on the job's thread and read by the test only after
                              // run_stage has seen that job end.
                              built.emplace_back(word);
                              std::filesystem::create_directories(folder);
                              return folder;
                          }};
    };
    show();
    // The setting picks the words; only declared and buildable ones stay.
    store_setting(panel.settings, "platforms.targets",
                  zuv_toml::Value(zuv_toml::Array({zuv_toml::Value::of_string("windows"),
                                                   zuv_toml::Value::of_string("linux"),
                                                   zuv_toml::Value::of_string("mac")})));
    run_stage(JobStage::Validate, builds);
    EXPECT_TRUE(built.empty());  // a readiness check builds nothing

    const JobRecord package = run_stage(JobStage::Package, builds);
    // The setting lists windows, linux and mac. windows is not buildable and mac is not even
    // declared, so one word of the three is left.
    EXPECT_EQ(built, std::vector<std::string>{"linux"});
    ASSERT_EQ(package.builds.size(), 1u);

    const JobRecord preview = run_stage(JobStage::Preview, builds);
    EXPECT_EQ(built.size(), 1u);  // the package's builds are reused
    EXPECT_EQ(preview.builds, package.builds);

    // The branch has nothing to do with what is built, yet a changed setting is enough to rule out
    // the earlier package.
    store_setting(panel.settings, "app.branch", zuv_toml::Value::of_string("other"));
    run_stage(JobStage::Preview, builds);
    EXPECT_EQ(built.size(), 2u);  // other settings: built again

    store_setting(panel.settings, "platforms.targets", zuv_toml::Value::of_string("linux"));
    EXPECT_TRUE(run_stage(JobStage::Package, builds).builds.empty());  // a text is no list
    EXPECT_EQ(built.size(), 2u);
    // Validate, Package, Preview, Preview and Package: the source is asked on every launch, even
    // when the job builds nothing or reuses earlier builds.
    EXPECT_EQ(gathered, 5u) << "once per job";
}

TEST_F(HookPanel, AnUnreadableSchemaGivesNoSettings) {
    // This is valid TOML, but a section without an id makes no usable schema, so the panel is left
    // without one.
    hook_folder.write("schema.toml", "[[section]]\ntitle = \"no id\"\n");
    show();
    EXPECT_FALSE(panel.schema);
}

TEST_F(HookPanel, DrawsEveryTabWithAndWithoutJobs) {
    zuv_ui::testing::UiHarness harness(
        [&](zuv_ui::Ui& ui) { draw_hook_panel(ui, panel, hook, project.state, {}); });
    for (auto tab : {HookJobsTab::Settings, HookJobsTab::Readiness, HookJobsTab::History}) {
        panel.tab = tab;
        harness.frames(2);
    }
    HookHost::prepare_launch(project.state, panel, hook, JobStage::Validate, {});
    harness.frames(2);  // the running job's rows
    finish_job();
    // Opens the details as well, so the second round draws them together with the finished job.
    panel.details_open = true;
    for (auto tab : {HookJobsTab::Settings, HookJobsTab::Readiness, HookJobsTab::History}) {
        panel.tab = tab;
        harness.frames(2);
    }
    EXPECT_GT(harness.painter().frames, 0u);
}

// The first section starts open, its long description wrapped inside the
// panel: every letter drawn, none cut at the panel's edge.
TEST_F(HookPanel, ASectionsLongDescriptionWrapsInsideThePanel) {
    const std::string description =
        "The name and branch your builds are uploaded under, as the store shows them to players "
        "and as your team finds them again later, when a build has to be found, compared with "
        "another one or taken back from the store after a release went wrong.";
    std::string schema(schema_text);
    // title = "App" is 13 characters long, so the new line lands right behind it. It has to stand
    // before the first [[section.field]], since a key after that header would belong to the field.
    schema.insert(schema.find("title = \"App\"") + 13, "\ndescription = \"" + description + "\"");
    hook_folder.write("schema.toml", schema);
    show();
    ASSERT_TRUE(panel.schema);
    constexpr float kWidth = 360;
    zuv_ui::testing::UiHarness harness([&](zuv_ui::Ui& ui) {
        ui.window("hook", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{kWidth, 700}},
                  [&](zuv_ui::Ui& ui) { draw_hook_panel(ui, panel, hook, project.state, {}); });
    });
    harness.frames(3);
    // Four corners a glyph; a glyph past the panel's edge is not drawn.
    const zuv_ui::Color32 muted = look::muted();
    std::size_t corners = 0;
    for (const zuv_ui::DrawList& list : harness.painter().last.lists) {
        for (const zuv_xui::UiVertex& v : list.vertices) {
            // Alpha is left out of the comparison. Other text in the same colour is counted too,
            // which is why the check below asks for at least the expected number and not for
            // exactly that.
            if (v.color[0] == muted.r && v.color[1] == muted.g && v.color[2] == muted.b) ++corners;
        }
    }
    // A space draws nothing, so only the other characters count: a text with 10 of them needs at
    // least 40 corners. One line cut off at the edge would already bring the count below that,
    // unless other muted text made up for it.
    const auto letters = static_cast<std::size_t>(
        std::ranges::count_if(description, [](char c) { return c != ' '; }));
    EXPECT_GE(corners, 4 * letters);
}

}  // namespace
}  // namespace zuv_editor
