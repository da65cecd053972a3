// Serving the queued requests with a scripted dialog: the order they are
// served in, that a cancel changes nothing, the project switch and creation
// with the recent list, the export folder's choice, and the publisher key
// import that never replaces a key and refreshes the export window's row.

#include "zuv_editor_app/dialog_requests.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_editor_core/object_kind.hpp"
#include "zuv_editor_platform/scripted_file_dialogs.hpp"
#include "zuv_editor_platform/settings_files.hpp"
#include "zuv_export_security/writer/publisher_key.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using zuv_export_security::PublisherSigningKey;

// Reads the whole file in binary, so comparisons see the exact bytes. A file that can't be opened
// gives "", the same as an empty one.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A repeatable key: the seed is filled with one byte, so key_of(1) gives the same key on each call
// and can be compared with what was installed.
PublisherSigningKey key_of(std::uint8_t fill) {
    PublisherSigningKey::Seed seed;
    seed.fill(fill);
    return PublisherSigningKey::from_seed(seed);
}

// Holds an EditorApp whose settings live under the test's temporary folder, and dialogs that
// answer from a list instead of showing anything. A test queues its answers, serves requests, then
// looks at the dialogs shown and at the app's state.
class DialogRequestsTest : public testing::TempProjectTest {
  protected:
    void SetUp() override {
        TempProjectTest::SetUp();
        // Starts with no project open; tests that need one switch to it themselves or open it
        // through a request.
        app = std::make_unique<EditorApp>(LaunchOptions{}, std::nullopt, root_ / "settings");
    }
    void TearDown() override {
        // Destroyed before the base class's tear-down, while the temporary folder is still there.
        app.reset();
        TempProjectTest::TearDown();
    }

    // A second project beside project_folder(), made from a template.
    fs::path make_other(std::string name) {
        const fs::path folder = root_ / name;
        // EXPECT, because ASSERT can't be used in a function that returns a value. A failed
        // creation is reported and the path is returned all the same.
        EXPECT_TRUE(create_from_template(folder, NewProjectChoices{.name = name}));
        return folder;
    }
    // Replaces the queue with `requests` and serves it in one call. Answers must be in `dialogs`
    // beforehand, and the queue has to be empty afterwards, whether the requests succeeded, failed
    // or were cancelled.
    void serve(std::vector<DialogRequest> requests) {
        app->ui.pending_requests = std::move(requests);
        handle_dialogs(*app, dialogs);
        EXPECT_TRUE(app->ui.pending_requests.empty());
    }
    // Needs an open project, as it goes straight through `project`.
    std::string title() const { return app->state.project->config.project.title; }
    // Gives "" both when there is no status and when its text is empty.
    std::string status() const { return app->state.status ? app->state.status->text : ""; }

    std::unique_ptr<EditorApp> app;
    // `shown` keeps growing over several serve() calls, so a second dialog in a test is found at
    // index 1.
    ScriptedFileDialogs dialogs;
};

TEST_F(DialogRequestsTest, OpenProjectAsksForAFolderSwitchesAndRemembersIt) {
    make_project();
    dialogs.answers.push_back(std::vector{project_folder()});
    // Leftovers planted by hand, as no project was open before. The checks at the end show that
    // the switch clears them.
    app->ui.project_names = {"Old"};
    app->ui.preview_path = "sounds/old.wav";
    app->ui.show_preview = true;
    serve({dialog_request::OpenProject{}});

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0], (FileDialog{.kind = FileDialogKind::pick_folder,
                                            .title = "Open a Zuv project folder"}));
    ASSERT_TRUE(app->state.project);
    EXPECT_EQ(title(), "Test Game");
    // The recent list stores canonical paths, so the expected one is resolved too; the temporary
    // folder may be reached through a link.
    const fs::path canonical = fs::canonical(project_folder());
    EXPECT_EQ(app->ui.recent_projects, std::vector{canonical});
    // With a single entry the file holds just that path, without a line break at the end.
    EXPECT_EQ(read_text(root_ / "settings" / recent_file_name), canonical.string());
    // Nothing of the old project's UI is left.
    EXPECT_TRUE(app->ui.project_names.empty());
    EXPECT_FALSE(app->ui.preview_path);
    EXPECT_FALSE(app->ui.show_preview);
}

TEST_F(DialogRequestsTest, RequestsAreServedInTheOrderTheyWereQueued) {
    const fs::path first = make_other("First");
    const fs::path second = make_other("Second");
    // One answer is enough: OpenProjectAt carries its folder, and only OpenProject asks.
    dialogs.answers.push_back(std::vector{first});
    serve({dialog_request::OpenProjectAt{second}, dialog_request::SaveTheme{},
           dialog_request::OpenProject{}});
    EXPECT_EQ(title(), "First");
    // The newest comes first. Second was opened by the first request and First by the last one, so
    // First heads the list; serving them the other way round would reverse it and leave Second
    // open.
    EXPECT_EQ(app->ui.recent_projects, (std::vector{fs::canonical(first), fs::canonical(second)}));
    EXPECT_EQ(read_text(root_ / "settings" / theme_file_name), "dark");
}

TEST_F(DialogRequestsTest, CancelledOrFailedChoicesKeepTheOpenProject) {
    const fs::path open = make_other("Open");
    ASSERT_TRUE(switch_project(*app, open));
    // Both the list in memory and the file on disk are recorded, as a failed choice must leave the
    // two alone.
    const std::vector<fs::path> recent = app->ui.recent_projects;
    const std::string recent_file = read_text(root_ / "settings" / recent_file_name);
    struct Case {
        const char* name;
        DialogRequest request;
        std::vector<ScriptedFileDialogs::Answer> answers;
        std::string status;  // the status line afterwards; empty: none set
    };
    // The first two cases script no answer, which the dialog treats as a cancel. The third makes
    // the dialog itself fail, and the last needs no dialog because the request names a folder that
    // doesn't exist.
    const Case cases[] = {
        {"open cancelled", dialog_request::OpenProject{}, {}, ""},
        {"key cancelled", dialog_request::ImportPublisherKey{}, {}, ""},
        {"no dialog",
         dialog_request::OpenProject{},
         {zuv_base::fail("zenity is missing")},
         "showing \"Open a Zuv project folder\": zenity is missing"},
        {"not a project", dialog_request::OpenProjectAt{root_ / "nothing"}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that a message from an earlier case can't pass for this one's.
        app->state.status.reset();
        // Replaces the whole list, so no unused answer carries over from the case before.
        dialogs.answers.assign(c.answers.begin(), c.answers.end());
        serve({c.request});
        EXPECT_EQ(title(), "Open");
        EXPECT_EQ(app->ui.recent_projects, recent);
        EXPECT_EQ(read_text(root_ / "settings" / recent_file_name), recent_file);
        // An empty text skips the comparison. The bad folder's case does set a status, which is
        // looked at after the loop.
        if (!c.status.empty()) {
            EXPECT_EQ(status(), c.status);
        }
        // Matters for the cancelled key import, which must not leave a key file behind.
        EXPECT_FALSE(fs::exists(*publisher_key_path(app->settings)));
    }
    // The open error reached the status line.
    serve({dialog_request::OpenProjectAt{root_ / "nothing"}});
    EXPECT_FALSE(status().empty());
}

TEST_F(DialogRequestsTest, AnUnsavedInterfaceDocumentHoldsTheProjectSwitch) {
    const fs::path first = make_other("First");
    const fs::path second = make_other("Second");
    ASSERT_TRUE(switch_project(*app, first));
    app->ui.interface_editor.emplace();
    // The document counts as unsaved while `source` differs from `saved_source`.
    app->ui.interface_editor->source = "<interface/>";  // unsaved
    EXPECT_FALSE(switch_project(*app, second));
    EXPECT_EQ(status(), "Save or revert the current interface before switching projects.");
    EXPECT_EQ(title(), "First");
    EXPECT_TRUE(app->ui.interface_editor) << "the edits stay";
    EXPECT_FALSE(
        create_and_open_project(*app, root_ / "Third", NewProjectChoices{.name = "Third"}));
    // The refusal comes before anything is written, so not even the new project's folder appears.
    EXPECT_FALSE(fs::exists(root_ / "Third"));

    // Equal texts make the document saved without a file being written. The switch then goes
    // through and closes the interface editor.
    app->ui.interface_editor->saved_source = "<interface/>";
    ASSERT_TRUE(switch_project(*app, second));
    EXPECT_FALSE(app->ui.interface_editor);
}

// Opening another project saves the open work first: the edited scene
// (also while the game plays), a modified script tab, the Preview's edited
// script, a Diagram whose save failed. A save that fails stops the switch
// with its error, naming the file and its cause; the old project stays
// open with the work unsaved.
TEST_F(DialogRequestsTest, OpeningAnotherProjectSavesTheOpenWorkOrStaysOpen) {
    const std::string script = "scripts/work.x";
    const std::string diagram = "diagrams/work.zdiagram";
    // A real graph, so that the diagram loads and clearing its nodes changes what a save writes.
    const std::string diagram_text = DiagramView::new_object_graph().write_json();
    // Tells the loop which file a case's save goes to. Two cases share `script`: the tab and the
    // Preview edit the same file by different routes.
    enum class Work { scene, script, diagram };
    // `edit` makes the unsaved work in the open project. `unsaved` tells whether that work is
    // still there; it is checked before the switch and again after a switch that was stopped.
    struct Case {
        std::string_view name;
        Work work;
        std::function<void(EditorApp&)> edit;
        std::function<bool(const EditorApp&)> unsaved;
    };
    const auto edit_scene = [](EditorApp& a) {
        a.state.spawn_object(ObjectKind::Cube);
        a.state.record_undo(true);
    };
    const Case cases[] = {
        {"an edited scene", Work::scene, edit_scene,
         [](const EditorApp& a) { return a.state.is_scene_dirty(); }},
        {"an edited scene, then Play", Work::scene,
         [&](EditorApp& a) {
             // The edit has to come before Play starts, or the snapshot wouldn't contain it.
             edit_scene(a);
             a.state.start_play();
         },
         // The edit lies in the snapshot Stop puts back.
         [](const EditorApp& a) { return a.state.playing || a.state.is_scene_dirty(); }},
        {"a modified script tab", Work::script,
         [&](EditorApp& a) {
             a.state.open_script_tab(script);
             // Only the text changes; `saved_text` stays at the "old" read from the file, and the
             // difference makes the tab modified.
             a.state.script_tabs.at(0).text = "typed";
         },
         [](const EditorApp& a) {
             return a.state.script_tabs.size() == 1 && a.state.script_tabs[0].text == "typed" &&
                    a.state.script_tabs[0].saved_text == "old";
         }},
        {"the Preview's edited script", Work::script,
         [&](EditorApp& a) {
             // The Preview is filled in by hand rather than by loading the asset. Its `saved_text`
             // matches the "old" the loop writes to the file, so only the typed text is new.
             a.ui.preview.emplace();
             a.ui.preview->path = script;
             a.ui.preview->state = AssetPreview::State::text;
             a.ui.preview->syntax = AssetPreview::Syntax::script;
             a.ui.preview->text = "typed";
             a.ui.preview->saved_text = "old";
             a.ui.preview->editing = true;
             a.ui.show_preview = true;
         },
         [](const EditorApp& a) {
             return a.ui.preview && a.ui.preview->editing && a.ui.preview->text == "typed";
         }},
        {"a Diagram whose save failed", Work::diagram,
         [&](EditorApp& a) {
             // The edit's own write fails; then the disk has room again.
             const fs::path file = a.state.project->resources.root() / diagram;
             DiagramView& view = a.ui.diagram_view_state;
             view.load_diagram(a.state, diagram);
             fs::remove(file);
             // A folder now stands where the diagram's file was, so the write in commit_edit fails
             // and the view keeps its failed save. The folder inside makes it non-empty, so a
             // plain remove can't clear it either.
             fs::create_directories(file / "inside");
             view.commit_edit(a.state, [](zuv_diagram::Graph& graph) { graph.nodes.clear(); });
             // Puts the original text back. The disk then holds the old graph while the view holds
             // the one without nodes, and only the switch's own save can bring them together.
             fs::remove_all(file);
             std::ofstream(file, std::ios::binary) << diagram_text;
         },
         [](const EditorApp& a) { return a.ui.diagram_view_state.failed_save.has_value(); }},
    };
    const fs::path other = make_other("Other");
    // Numbers the projects, since each round needs a fresh folder. Five cases with three disk
    // states give 15 rounds, "From 0" to "From 14".
    int made = 0;
    // How the file takes the save: written, its write failing, or changed
    // by another program since the editor read it.
    enum class Disk { room, full, changed };
    for (const Case& c : cases) {
        for (const Disk disk : {Disk::room, Disk::full, Disk::changed}) {
            const bool fails = disk == Disk::full;
            SCOPED_TRACE(fmt::format("{}{}", c.name,
                                     disk == Disk::full      ? ", the save failing"
                                     : disk == Disk::changed ? ", the file changed elsewhere"
                                                             : ""));
            const std::string title_before = fmt::format("From {}", made++);
            const fs::path from = make_other(title_before);
            // After a round whose save failed, this switch leaves a project that still has unsaved
            // work, so it has to save that first.
            ASSERT_TRUE(switch_project(*app, from));
            // Opening a stream creates no folders, so this relies on the template having
            // `scripts`. The `diagrams` folder is made below.
            std::ofstream(from / script, std::ios::binary) << "old";
            fs::create_directories(from / "diagrams");
            std::ofstream(from / diagram, std::ios::binary) << diagram_text;
            app->state.refresh_assets(true);
            ASSERT_TRUE(app->state.scene_path);
            // The scene's path is asked of the editor, as the template decides it. The relative
            // form is also what the error message has to name.
            const std::string relative = c.work == Work::scene     ? *app->state.scene_path
                                         : c.work == Work::diagram ? diagram
                                                                   : script;
            const fs::path file = from / relative;
            // Read before the edit, to compare with the saved file and to restore it at the end of
            // a failing round.
            const std::string before = read_text(file);
            c.edit(*app);
            // Without this, an edit that changed nothing would let the "work is kept" checks pass
            // for no reason.
            ASSERT_TRUE(c.unsaved(*app));
            if (fails) {
                // A folder where the file was: writing it fails.
                fs::remove(file);
                // Non-empty again, so the file can't be put back by removing the folder first.
                fs::create_directories(file / "inside");
            }

            if (disk == Disk::changed) {
                // Written after the editor read the file and after the edit, so the save meets
                // contents it doesn't know.
                std::ofstream(file, std::ios::binary) << "theirs";
                serve({dialog_request::OpenProjectAt{other}});
                EXPECT_EQ(title(), title_before) << "the old project stays open";
                // A starts-with test: searching backwards from position 0 can match only there, so
                // the result is 0 for a message with this prefix and npos otherwise.
                EXPECT_EQ(status().rfind(fmt::format("Could not save {}: ", relative), 0), 0u)
                    << status();
                EXPECT_NE(status().find(changed_elsewhere_message(relative)), std::string::npos)
                    << status();
                EXPECT_TRUE(c.unsaved(*app)) << "the work is kept";
                EXPECT_EQ(read_text(file), "theirs") << "the other program's version stays";
                // Told once, the next switch replaces that version.
                serve({dialog_request::OpenProjectAt{other}});
                EXPECT_EQ(title(), "Other");
                EXPECT_NE(read_text(file), "theirs");
                continue;
            }
            serve({dialog_request::OpenProjectAt{other}});
            if (!fails) {
                EXPECT_EQ(title(), "Other");
                // A script is saved exactly as typed, so its text can be compared. Scenes and
                // diagrams are written out by the editor, so it is only checked that the file
                // changed.
                if (c.work != Work::script) {
                    EXPECT_NE(read_text(file), before) << "the work was saved";
                } else {
                    EXPECT_EQ(read_text(file), "typed");
                }
                continue;
            }
            EXPECT_EQ(title(), title_before) << "the old project stays open";
            EXPECT_EQ(status().rfind(fmt::format("Could not save {}: ", relative), 0), 0u)
                << status();
            EXPECT_TRUE(c.unsaved(*app)) << "the work is kept";
            // Narrows the check above for the Play case, which accepts a playing game or a dirty
            // scene. With play over, only a dirty scene can have satisfied it, so the edit came
            // back from the snapshot.
            EXPECT_FALSE(app->state.playing);
            // The next case's switch writes the kept work over the file,
            // which a full disk leaves as it was.
            fs::remove_all(file);
            std::ofstream(file, std::ios::binary) << before;
        }
    }
}

TEST_F(DialogRequestsTest, TheExportFolderStartsAtTheDefaultAndReplacesIt) {
    make_project();
    ASSERT_TRUE(switch_project(*app, project_folder()));
    // Opens the export window through its link, as the interface would, before the panel's
    // platform is set.
    app->links.export_window(app->state, app->ui);
    app->export_panel->selected = "linux";
    // Nothing has been chosen yet, so this is the default, whose last part is the platform's name.
    const std::optional<fs::path> default_folder =
        export_::output_folder(*app->export_panel, app->state);
    ASSERT_TRUE(default_folder);
    EXPECT_EQ(default_folder->filename(), "linux");

    // An empty list of paths is a cancelled dialog, unlike a failed one, which answers with an
    // error.
    dialogs.answers.push_back(std::vector<fs::path>{});  // cancelled
    serve({dialog_request::ChooseExportFolder{}});
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0], (FileDialog{.kind = FileDialogKind::pick_folder,
                                            .title = "Export the game into\u2026",
                                            .start_folder = default_folder}));
    EXPECT_FALSE(app->export_panel->chosen_folder);

    dialogs.answers.push_back(std::vector{root_ / "builds"});
    serve({dialog_request::ChooseExportFolder{}});
    // The chosen folder is used as it is: the result is `builds`, not `builds/linux`.
    EXPECT_EQ(export_::output_folder(*app->export_panel, app->state), root_ / "builds");
}

TEST_F(DialogRequestsTest, StoreImagesFillTheCoverOrJoinTheScreenshots) {
    // The answers are used in the order of the requests. The pictures don't exist on disk; the
    // form only takes their paths.
    dialogs.answers.push_back(std::vector{root_ / "cover.png"});
    dialogs.answers.push_back(std::vector{root_ / "one.png"});
    dialogs.answers.push_back(std::vector<fs::path>{});  // cancelled
    serve({dialog_request::ChooseStoreImage{false}, dialog_request::ChooseStoreImage{true},
           dialog_request::ChooseStoreImage{true}});
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0], store_image_dialog());
    EXPECT_EQ(app->publish_form->cover_art, (root_ / "cover.png").string());
    // `true` adds to the screenshots and `false` sets the cover. The cancelled third request adds
    // nothing, not even a separator.
    EXPECT_EQ(app->publish_form->screenshots, (root_ / "one.png").string());
}

TEST_F(DialogRequestsTest, RequestsWithoutTheirWindowsShowNoDialog) {
    make_project();
    ASSERT_TRUE(switch_project(*app, project_folder()));
    // The parent folder dialog belongs to an open wizard.
    serve({dialog_request::ChooseProjectParent{}});
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(title(), "Test Game");
}

TEST_F(DialogRequestsTest, ImportFilesShowsTheImportDialogAndTakesEveryChosenFile) {
    make_project();
    ASSERT_TRUE(switch_project(*app, project_folder()));
    const fs::path notes = root_ / "notes.md";
    const fs::path odd = root_ / "odd.bin";
    const fs::path more = root_ / "more.txt";
    for (const fs::path& file : {notes, odd, more}) std::ofstream(file) << "text";
    // The unusable file stands in the middle, so the import of `more.txt` shows that a refusal
    // doesn't end the run.
    dialogs.answers.push_back(std::vector{notes, odd, more});
    serve({dialog_request::ImportFiles{}});

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0], import_files_dialog(app->state.project->resources.root()));
    EXPECT_TRUE(fs::exists(project_folder() / "data/notes.md"));
    EXPECT_TRUE(fs::exists(project_folder() / "data/more.txt")) << "after a refused file";
    const auto& lines = app->state.console_mut()->lines();
    // Looks through all the lines, as the console may hold others besides the refusal.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.text.starts_with("Zuv can't use .bin files.");
    }));
    // A cancelled dialog imports nothing.
    dialogs.answers.push_back(std::vector<fs::path>{});
    serve({dialog_request::ImportFiles{}});
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(DialogRequestsTest, ImportsAPublisherKeyButNeverReplacesOne) {
    const fs::path file = root_ / "mine.key";
    std::ofstream(file, std::ios::binary) << key_of(1).to_text();
    // Takes the status while no key is installed, so the row starts with a problem. If the import
    // didn't refresh it, that old status would still be there below.
    export_::refresh_key_status(*app->export_panel);
    ASSERT_TRUE(app->export_panel->key_status && app->export_panel->key_status->problem);
    dialogs.answers.push_back(std::vector{file});
    serve({dialog_request::ImportPublisherKey{}});
    // The export window's key row shows the imported key.
    ASSERT_TRUE(app->export_panel->key_status);
    EXPECT_FALSE(app->export_panel->key_status->problem);
    EXPECT_EQ(app->export_panel->key_status->text, zuv_export_security::key_fingerprint(key_of(1)));
    EXPECT_EQ(dialogs.shown.at(0), (FileDialog{.kind = FileDialogKind::pick_file,
                                               .title = "Import a Zuv publisher key"}));
    const fs::path installed = root_ / "settings" / "keys" / "publisher.key";
    EXPECT_EQ(publisher_key_path(app->settings), installed);
    EXPECT_EQ(status(),
              "Imported publisher key " + zuv_export_security::key_fingerprint(key_of(1)));
    // Read back from disk and compared as a key, which shows that the installed file is usable and
    // not merely present.
    auto read = PublisherSigningKey::read(installed);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, key_of(1));

    // A second key is refused, and the first stays as it was.
    const std::string before = read_text(installed);
    const fs::path other = root_ / "other.key";
    std::ofstream(other, std::ios::binary) << key_of(2).to_text();
    // A valid key, different from the first, so the refusal can only come from the one already
    // installed.
    dialogs.answers.push_back(std::vector{other});
    serve({dialog_request::ImportPublisherKey{}});
    EXPECT_EQ(status(), "A publisher key already exists at " + installed.string() +
                            ". Move it away (keep a backup) to import another.");
    EXPECT_EQ(read_text(installed), before);
}

TEST_F(DialogRequestsTest, APublisherKeyNeedsAKeyFileAndASettingsFolder) {
    const fs::path damaged = root_ / "notes.txt";
    std::ofstream(damaged, std::ios::binary) << "shopping list\n";
    const fs::path good = root_ / "mine.key";
    std::ofstream(good, std::ios::binary) << key_of(3).to_text();
    auto not_a_key = install_publisher_key(damaged, root_ / "settings");
    ASSERT_FALSE(not_a_key);
    // The file is checked before anything is created: a bad one doesn't even leave an empty `keys`
    // folder.
    EXPECT_FALSE(fs::exists(root_ / "settings" / "keys"));
    // The key itself is good here, so the missing settings folder is the only cause of failure.
    auto no_settings = install_publisher_key(good, std::nullopt);
    ASSERT_FALSE(no_settings);
    EXPECT_EQ(no_settings.error().text(), "no settings folder");
    EXPECT_FALSE(install_publisher_key(root_ / "missing.key", root_ / "settings"));
}

TEST_F(DialogRequestsTest, CreatingAProjectOpensItAndRemembersIt) {
    const fs::path folder = root_ / "fresh";
    // The folder doesn't exist yet; the request creates it from the choices and then opens it,
    // without a dialog.
    serve({dialog_request::CreateProject{folder, NewProjectChoices{.name = "Fresh"}}});
    ASSERT_TRUE(app->state.project);
    EXPECT_EQ(title(), "Fresh");
    EXPECT_EQ(app->ui.recent_projects, std::vector{fs::canonical(folder)});
}

TEST_F(DialogRequestsTest, CreatingAProjectStopsWhenAScriptTabCannotBeSaved) {
    make_project();
    ASSERT_TRUE(switch_project(*app, project_folder()));
    // A folder where the tab's file would go: writing it fails.
    fs::create_directories(project_folder() / "blocked.x");
    // The tab is added directly, since no such file can be opened. Its two texts differ, so the
    // switch has to try to save it.
    app->state.script_tabs.push_back(ScriptTab{
        .path = "blocked.x", .text = "changed", .saved_text = "saved", .error = std::nullopt});
    serve({dialog_request::CreateProject{root_ / "fresh", NewProjectChoices{.name = "Fresh"}}});
    EXPECT_TRUE(status().starts_with("Could not save blocked.x: ")) << status();
    EXPECT_EQ(title(), "Test Game");
    // The open work is saved before the new project is made, so a failed save leaves no
    // half-wanted folder on disk.
    EXPECT_FALSE(fs::exists(root_ / "fresh"));
    // The one entry is the project that is still open.
    EXPECT_EQ(app->ui.recent_projects.size(), 1u);
}

TEST_F(DialogRequestsTest, TheWizardsParentFolderComesFromTheFolderDialog) {
    // Takes the wizard's usual folder name in advance, so that picking `games` forces it to find
    // another.
    fs::create_directories(root_ / "games" / "Zuv Game");
    app->ui.new_project_wizard = NewProjectWizard::for_parent(root_ / "start");
    // The blanks around the path must be trimmed: the dialog is expected to start in the plain
    // folder.
    app->ui.new_project_wizard->parent_folder = " " + (root_ / "start").string() + " ";
    dialogs.answers.push_back(std::vector{root_ / "games"});
    serve({dialog_request::ChooseProjectParent{}});
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0], (FileDialog{.kind = FileDialogKind::pick_folder,
                                            .title = "Choose a parent folder for the Zuv project",
                                            .start_folder = root_ / "start"}));
    EXPECT_EQ(app->ui.new_project_wizard->parent_folder, (root_ / "games").string());
    // "Zuv Game" already exists under `games`, so the suggestion moves on to the next free name.
    EXPECT_EQ(app->ui.new_project_wizard->folder_name, "Zuv Game 2");

    // Cancelled: nothing changes.
    dialogs.answers.push_back(std::vector<fs::path>{});
    serve({dialog_request::ChooseProjectParent{}});
    EXPECT_EQ(app->ui.new_project_wizard->parent_folder, (root_ / "games").string());
}

TEST_F(DialogRequestsTest, TheWizardClosesOnSuccessAndShowsAFailure) {
    // A failure stays in the wizard, which stays open.
    fs::create_directories(root_ / "taken");
    // Any file makes the folder non-empty, which is enough for the creation to be refused.
    std::ofstream(root_ / "taken" / "note.txt") << "mine";
    app->ui.new_project_wizard = NewProjectWizard::for_parent(root_);
    serve({dialog_request::CreateProject{root_ / "taken", NewProjectChoices{.name = "Taken"}}});
    ASSERT_TRUE(app->ui.new_project_wizard);
    ASSERT_TRUE(app->ui.new_project_wizard->error);
    EXPECT_NE(app->ui.new_project_wizard->error->find("isn't empty"), std::string::npos)
        << *app->ui.new_project_wizard->error;
    // No project was open before, and the failed creation must not leave one open.
    EXPECT_FALSE(app->state.project);

    // The same wizard is still open with its error, and a request that succeeds closes it.
    serve({dialog_request::CreateProject{root_ / "fresh", NewProjectChoices{.name = "Fresh"}}});
    EXPECT_FALSE(app->ui.new_project_wizard);
    EXPECT_EQ(title(), "Fresh");
}

}  // namespace
}  // namespace zuv_editor
