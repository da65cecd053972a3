// Every kind of open document against what happens to its file: another
// program changes it, the user renames it or a file it names in the Rename
// dialog, or deletes it in the Delete dialog. Each kind holds an edit its
// file lacks; whatever happens, no save writes over a version it was not
// told about, brings a renamed or deleted file back, or puts a rewritten
// reference back. Then two views of one file: after the editor writes it
// through one of them, or rewrites it for a rename, the other one's next
// save goes through and keeps what was written.

#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_editor_assets/asset_dialogs.hpp"
#include "zuv_editor_assets/preview.hpp"
#include "zuv_editor_core/rename.hpp"
#include "zuv_editor_core/save_check.hpp"
#include "zuv_editor_ui/open_documents.hpp"
#include "zuv_editor_ui/views.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using zuv_diagram::Graph;

// describe uses these values as indexes into its name table, so a new kind needs its name at the
// same position there, and a case in file, open, path_of, text_of and save. A kept_diagram is a
// Diagram the view no longer shows but still holds, because its edit could not be written.
enum class Kind { scene, tab, preview, diagram, kept_diagram, interface };
// The order matches the second name table in describe. The test body has one branch for each
// event, and the Cell fields that a branch reads are grouped by event as well.
enum class Event { changed_elsewhere, renamed, named_file_renamed, deleted };

constexpr std::string_view kSound = "sounds/ping.wav";
constexpr std::string_view kRenamedSound = "sounds/chime.wav";
// The quoted sound, as a script names it.
constexpr std::string_view kScript = "# lamp\nLET SOUND = \"sounds/ping.wav\"\n";
constexpr std::string_view kInterface =
    "<interface><label id=\"title\" text=\"sounds/ping.wav\"/></interface>";

// The node has id 1 and next_id is also 1, so the field holds the last id given out:
// add_marked_node increments it first and gives its node id 2.
Graph named_sound_graph() {
    zuv_diagram::Node play;
    play.id = 1;
    play.kind = zuv_diagram::NodeKind::Tag::PlaySound;
    play.inputs["sound"] = zuv_gamedata::Value::text(std::string(kSound));
    Graph graph;
    graph.nodes = {play};
    graph.next_id = 1;
    return graph;
}

// One row of the table: a kind of document, an event, and what is expected of the two together. An
// empty text means that no refusal is expected, and fields for the other events keep their
// defaults and are not read.
struct Cell {
    Kind kind;
    Event event;
    // Outside changes: the sentence of the refusal, and whether a second
    // save writes (the interface keeps refusing until reopened).
    std::string_view refusal = {};
    bool second_save_writes = true;
    // Renames: the dialog's refusal, none when the rename goes ahead; and
    // whether the document's text takes the renamed file's new name.
    std::string_view rename_refused = {};
    // When false, the text is expected to keep the old name and to lack the new one, so the check
    // turns round rather than being skipped.
    bool references_follow = true;
    // Deletes: the dialog's refusal while the edit is unsaved, none when the
    // document closes with the file at once; the scene is never deleted.
    std::string_view delete_refused = {};
    // When true, the test ends after the first refusal; otherwise it saves the document and
    // expects a second delete to go through.
    bool delete_refused_always = false;
};

// Builds the test name from both enums: Kind::tab and Event::renamed, both 1, give
// "ScriptTabRenamed". GoogleTest wants parameter names that are unique and made of letters and
// digits, so the tables hold no blanks or hyphens.
std::string describe(const Cell& cell) {
    constexpr std::string_view kinds[] = {"Scene",   "ScriptTab",   "PreviewEdit",
                                          "Diagram", "KeptDiagram", "Interface"};
    constexpr std::string_view events[] = {"ChangedElsewhere", "Renamed", "NamedFileRenamed",
                                           "Deleted"};
    return fmt::format("{}{}", kinds[static_cast<int>(cell.kind)],
                       events[static_cast<int>(cell.event)]);
}
// GoogleTest finds this by its name and argument type when it prints a parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const Cell& cell, std::ostream* out) {
    *out << describe(cell);
}
std::string cell_name(const ::testing::TestParamInfo<Cell>& info) {
    return describe(info.param);
}

// A project whose script, Diagrams and interface name one sound, with the
// Rename and Delete dialogs drawn each frame.
class OpenDocumentFixture : public testing::PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        open_project();
        // The scene rows dereference this path in file, so a project without an open scene has to
        // stop the setup here.
        ASSERT_TRUE(state.scene_path);
        write(std::string(kSound), "RIFF");
        write("scripts/door.x", std::string(kScript));
        write("scripts/lamp.x", std::string(kScript));
        // The two Diagrams have the same contents but play different parts: the gate is the one
        // shown, the bell the one kept after the view has moved on. The empty "other" below is
        // what the view moves on to.
        write("diagrams/gate.zdiagram", named_sound_graph().write_json());
        write("diagrams/bell.zdiagram", named_sound_graph().write_json());
        write("diagrams/other.zdiagram", Graph{}.write_json());
        write("interfaces/hud.xui", std::string(kInterface));
        // The files above were written straight to disk, so the asset list has to be scanned again
        // before the dialogs work with them.
        state.refresh_assets(true);
        // Both dialogs are drawn in each frame and do nothing visible until a request is set in
        // ui_state, which is how rename and remove below open them.
        draw = [this](zuv_ui::Ui& ui) {
            rename_asset_modal(ui, state, ui_state, links);
            delete_asset_modal(ui, state, ui_state);
        };
    }

    // Goes through the dialog as a user would. The frames between the steps are needed: the dialog
    // has to be drawn before it can take the typed name, and the name has to be taken in before
    // the button is clicked. The name is given without folder or extension. A refusal leaves
    // rename_request set, with its error, for the caller to check.
    void rename(const std::string& path, std::string_view name) {
        store_file_stem(ui_state, path);
        harness.frames(3);
        harness.type(name);
        harness.frame();
        harness.click("rename_asset_ok");
    }
    // Sets the request and confirms it in the drawn dialog. A refusal shows in delete_asset_error;
    // after a delete that went ahead delete_asset_path is empty again.
    void remove(const std::string& path) {
        ui_state.delete_asset_path = path;
        harness.frames(2);
        harness.click("delete_asset_ok");
    }

    AreaLinks links;
};

class OpenDocumentTest : public OpenDocumentFixture, public ::testing::WithParamInterface<Cell> {
  protected:
    // The document's file when it opened.
    std::string file(Kind kind) const {
        // Must be asked before the event, since the scene's path is read from the live state and
        // changes with a rename. path_of is the counterpart that follows the document.
        switch (kind) {
            case Kind::scene:
                return *state.scene_path;
            case Kind::tab:
                return "scripts/door.x";
            case Kind::preview:
                return "scripts/lamp.x";
            case Kind::diagram:
                return "diagrams/gate.zdiagram";
            case Kind::kept_diagram:
                return "diagrams/bell.zdiagram";
            case Kind::interface:
                return "interfaces/hud.xui";
        }
        return {};
    }

    // A Diagram edit whose write fails (a folder stands where the file
    // was) while `fails` runs; then the file is back as it was, as a full
    // disk leaves it.
    void edit_diagram_unwritten(const std::string& path, const std::function<void()>& fails) {
        DiagramView& view = ui_state.diagram_view_state;
        view.load_diagram(state, path);
        const fs::path native = project_folder() / path;
        // Read after load_diagram and before the file is removed, so what is put back matches what
        // the view loaded. A difference would look like a change by another program and make the
        // later save refuse for the wrong reason.
        const std::string before = read(path);
        fs::remove(native);
        // A folder with something in it can't be replaced by a file, so the write inside
        // commit_edit fails while the edit itself stays in the view.
        fs::create_directories(native / "inside");
        view.commit_edit(state, [](Graph& graph) { graph.nodes[0].pos.x += 8; });
        // Runs while the folder still blocks the path. If the view is shown another Diagram here,
        // its retry for this one fails too, and the edit has to be kept.
        fails();
        fs::remove_all(native);
        write(path, before);
    }

    // Opens the document holding an edit its file lacks.
    void open(Kind kind) {
        // The ASSERT macros return from this function alone, so the caller has to check
        // HasFatalFailure before it goes on. Each case leaves text that still names the sound,
        // which the row about the renamed sound relies on.
        const std::string path = file(kind);
        switch (kind) {
            case Kind::scene:
                state.add_sound_object(kSound);
                // Records the added object as a step of the history; the check below confirms that
                // the scene then counts as unsaved.
                state.record_undo(true);
                ASSERT_TRUE(state.is_scene_dirty());
                return;
            case Kind::tab:
                state.open_script_tab(path);
                ASSERT_EQ(state.script_tabs.size(), 1u);
                // The text is changed without touching saved_text. The difference between the two
                // is what marks a tab as unsaved, in save_everything as well.
                state.script_tabs[0].text += "# typed\n";
                return;
            case Kind::preview:
                // The Preview is filled in by hand instead of waiting for its file to be read.
                // saved_text equals what SetUp wrote and text has one line more, so the edit is
                // unsaved but starts from the file's current version.
                ui_state.preview.emplace();
                ui_state.preview->path = path;
                ui_state.preview->state = AssetPreview::State::text;
                ui_state.preview->syntax = AssetPreview::Syntax::script;
                ui_state.preview->text = std::string(kScript) + "# typed\n";
                ui_state.preview->saved_text = std::string(kScript);
                ui_state.preview->editing = true;
                ui_state.preview_path = path;
                ui_state.show_preview = true;
                return;
            case Kind::diagram:
                // Nothing more has to happen while the write is blocked: the failed commit alone
                // leaves failed_save set, which is what the test needs.
                edit_diagram_unwritten(path, [] {});
                ASSERT_TRUE(ui_state.diagram_view_state.failed_save);
                return;
            case Kind::kept_diagram:
                // Shown another Diagram while its write still failed.
                edit_diagram_unwritten(path, [&] {
                    // Leaving a Diagram whose edit could not be written moves it to the kept list
                    // instead of dropping it. The assertion after this checks that exactly one was
                    // kept.
                    ui_state.diagram_view_state.load_diagram(state, "diagrams/other.zdiagram");
                });
                ASSERT_EQ(ui_state.diagram_view_state.kept.size(), 1u);
                return;
            case Kind::interface: {
                auto opened = InterfaceEditor::open(state, path);
                ASSERT_TRUE(opened);
                ui_state.interface_editor = std::move(*opened);
                // Adds an empty row next to the label and leaves the sound's name in place, so the
                // source differs from the file while the reference can still be looked for.
                ui_state.interface_editor->source =
                    "<interface><label id=\"title\" text=\"sounds/ping.wav\"/><row/></interface>";
                return;
            }
        }
    }

    // The file the open document would write, none once it closed.
    std::optional<std::string> path_of(Kind kind) const {
        // For the scene and the shown Diagram the path is an optional already and is passed on as
        // it is. The other kinds are closed when their tab, kept entry, Preview or interface
        // editor is gone, which has to be tested before their path is read.
        const DiagramView& view = ui_state.diagram_view_state;
        switch (kind) {
            case Kind::scene:
                return state.scene_path;
            case Kind::tab:
                if (state.script_tabs.empty()) return std::nullopt;
                return state.script_tabs[0].path;
            case Kind::preview:
                if (!ui_state.preview) return std::nullopt;
                return ui_state.preview->path;
            case Kind::diagram:
                return view.path;
            case Kind::kept_diagram:
                if (view.kept.empty()) return std::nullopt;
                return view.kept[0].path;
            case Kind::interface:
                if (!ui_state.interface_editor) return std::nullopt;
                return ui_state.interface_editor->path;
        }
        return std::nullopt;
    }

    // What its save writes.
    std::string text_of(Kind kind) {
        // Needs the document to be open. The tests take this text before they save, because a kept
        // Diagram leaves the list once it is written and could not be asked afterwards.
        const DiagramView& view = ui_state.diagram_view_state;
        switch (kind) {
            case Kind::scene:
                return state.capture_scene().to_text().value();
            case Kind::tab:
                return state.script_tabs.at(0).text;
            case Kind::preview:
                return ui_state.preview->text;
            case Kind::diagram:
                return view.graph.save_text().value();
            case Kind::kept_diagram:
                return view.kept.at(0).graph.save_text().value();
            case Kind::interface:
                return ui_state.interface_editor->source;
        }
        return {};
    }

    // Brings the different ways of saving to one result. Most kinds return it themselves, while
    // the Diagram calls leave their outcome in the view, from where it has to be collected.
    zuv_base::Result<void> save(Kind kind) {
        DiagramView& view = ui_state.diagram_view_state;
        switch (kind) {
            case Kind::scene:
                return state.save_scene();
            case Kind::tab:
                return state.save_script_tab(0);
            case Kind::preview:
                return save_preview_edit(ui_state, state);
            case Kind::diagram:
                view.save_diagram(state);
                // The view holds the failure of its last write here, so an empty value after
                // save_diagram means that the file was written.
                if (view.failed_save) return std::unexpected(*view.failed_save);
                return {};
            case Kind::kept_diagram:
                view.save_kept(state);
                // Entries that were written leave the list, so one that is still there has failed,
                // and it carries its own error.
                if (!view.kept.empty()) return std::unexpected(view.kept[0].failed_save);
                return {};
            case Kind::interface:
                return ui_state.interface_editor->save(state);
        }
        return {};
    }

    // Every save the close makes.
    void save_everything() {
        (void)state.save_scene_if_changed();
        // Goes by index because save_script_tab takes one. Tabs whose text equals saved_text are
        // passed over, and the results are ignored: the caller looks at which files exist
        // afterwards, not at whether a save was refused.
        for (std::size_t i = 0; i < state.script_tabs.size(); ++i) {
            if (state.script_tabs[i].text != state.script_tabs[i].saved_text)
                (void)state.save_script_tab(i);
        }
        (void)save_preview_edit(ui_state, state);
        DiagramView& view = ui_state.diagram_view_state;
        // A Diagram edit is written when it is made, so the shown Diagram needs another save just
        // when its last write failed. Kept ones are in the list for that same reason.
        if (view.failed_save) view.save_diagram(state);
        view.save_kept(state);
        if (ui_state.interface_editor && ui_state.interface_editor->unsaved())
            (void)ui_state.interface_editor->save(state);
    }
};

// Opens the document with an unsaved edit, lets one event happen to its file and then saves. path
// stays the name from before the event, which lets the rename and delete branches check that no
// save creates that file again.
TEST_P(OpenDocumentTest, KeepsItsWorkAndTheUsersFiles) {
    const Cell& cell = GetParam();
    const std::string path = file(cell.kind);
    open(cell.kind);
    if (HasFatalFailure()) return;

    switch (cell.event) {
        case Event::changed_elsewhere: {
            // This text is no valid scene, Diagram or interface, so a second save has to replace
            // the file without being able to read it as one.
            write(path, "theirs");
            auto refused = save(cell.kind);
            ASSERT_FALSE(refused);
            // The expected sentences are fields of the row, so fmt can't check them while
            // compiling; fmt::runtime allows the pattern, and its {} takes the path.
            EXPECT_NE(refused.error().text().find(fmt::format(fmt::runtime(cell.refusal), path)),
                      std::string::npos)
                << refused.error().text();
            EXPECT_EQ(read(path), "theirs") << "nothing written";
            EXPECT_EQ(path_of(cell.kind), path) << "the edit stays open";
            // Taken after the refusal and before the second save: this is the edit that has to
            // survive the first and reach the file with the second.
            const std::string text = text_of(cell.kind);
            auto again = save(cell.kind);
            // The interface keeps refusing, so a second try must fail as well and leave the other
            // program's text in place.
            if (!cell.second_save_writes) {
                EXPECT_FALSE(again);
                EXPECT_EQ(read(path), "theirs");
                return;
            }
            ASSERT_TRUE(again) << again.error().text();
            EXPECT_EQ(read(path), text) << "saving again replaces that version";
            return;
        }
        case Event::renamed: {
            const std::string renamed = renamed_path(path, "renamed");
            rename(path, "renamed");
            if (!cell.rename_refused.empty()) {
                // A refused rename leaves the dialog's request open with the reason in it. The
                // file and the document both have to keep the old name, or the two would part.
                ASSERT_TRUE(ui_state.rename_request);
                EXPECT_EQ(ui_state.rename_request->error, cell.rename_refused);
                EXPECT_TRUE(exists(path));
                EXPECT_EQ(path_of(cell.kind), path);
                return;
            }
            // The text after << is evaluated only when the check fails, that is when the request
            // exists, so reading its error is no problem in the passing case.
            EXPECT_FALSE(ui_state.rename_request) << ui_state.rename_request->error.value_or("");
            EXPECT_EQ(path_of(cell.kind), renamed) << "the document follows its file";
            const std::string text = text_of(cell.kind);
            ASSERT_TRUE(save(cell.kind));
            EXPECT_EQ(read(renamed), text) << "the edit is written under the new name";
            EXPECT_FALSE(exists(path)) << "the old name never comes back";
            // One more round of saves, as when the editor closes: a view that still held the old
            // path would create the old file again here.
            save_everything();
            EXPECT_FALSE(exists(path));
            return;
        }
        case Event::named_file_renamed: {
            rename(std::string(kSound), "chime");
            EXPECT_FALSE(ui_state.rename_request) << ui_state.rename_request->error.value_or("");
            ASSERT_TRUE(exists(std::string(kRenamedSound)));
            // Swaps the two names for a document that doesn't follow. A Diagram must contain
            // "sounds/chime.wav" and not "sounds/ping.wav"; the interface, with references_follow
            // false, must contain "sounds/ping.wav" and not the other.
            const std::string_view named = cell.references_follow ? kRenamedSound : kSound;
            const std::string_view gone = cell.references_follow ? kSound : kRenamedSound;
            const std::string text = text_of(cell.kind);
            EXPECT_NE(text.find(named), std::string::npos) << text;
            EXPECT_EQ(text.find(gone), std::string::npos) << text;
            // The rename may have rewritten this very file. The save must still go through at the
            // first try, so the editor's own rewrite must not be taken for another program's
            // change.
            auto saved = save(cell.kind);
            ASSERT_TRUE(saved) << saved.error().text();
            EXPECT_EQ(read(path), text);
            EXPECT_EQ(read(path).find(gone), std::string::npos) << "no save puts the old name back";
            return;
        }
        case Event::deleted: {
            remove(path);
            // Rows with an empty text expect the document to close with its file at once, although
            // its edit was never saved: the Preview and the interface. For the others the refusal
            // has to leave both the file and the edit.
            if (!cell.delete_refused.empty()) {
                EXPECT_EQ(ui_state.delete_asset_error,
                          fmt::format(fmt::runtime(cell.delete_refused), path));
                EXPECT_TRUE(exists(path));
                EXPECT_EQ(path_of(cell.kind), path) << "the edit stays open";
                if (cell.delete_refused_always) return;
                // Saved, it goes with its file.
                ASSERT_TRUE(save(cell.kind));
                // The first request was refused because of the unsaved edit. With the edit
                // written, the same request must go ahead and close the document.
                remove(path);
            }
            EXPECT_FALSE(ui_state.delete_asset_path);
            EXPECT_FALSE(exists(path));
            EXPECT_EQ(path_of(cell.kind), std::nullopt) << "the document closed with its file";
            // The document is closed and its file is gone. If some view still held the path, one
            // of these saves would bring the file back.
            save_everything();
            EXPECT_FALSE(exists(path)) << "no save brings it back";
            return;
        }
    }
}

// The braces take the path in this and the next three texts. They are compared with what the
// editor shows, so a change of wording there has to be made here too.
constexpr std::string_view kElsewhere =
    "Another program changed {}; saving again replaces that version.";
constexpr std::string_view kInterfaceChanged =
    "{} changed on disk. Copy your edits before reopening it.";
constexpr std::string_view kUnsavedTab =
    "{} has unsaved changes in its tab. Save or undo them before deleting it.";
constexpr std::string_view kUnwrittenDiagram =
    "{} has Diagram edits that are not saved yet. Delete it once they are.";

// Six kinds times four events give 24 rows, one for each combination. A new kind or event has to
// be added here by hand; nothing checks that the table is complete.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, OpenDocumentTest,
    ::testing::Values(
        Cell{.kind = Kind::scene, .event = Event::changed_elsewhere, .refusal = kElsewhere},
        Cell{.kind = Kind::scene, .event = Event::renamed},
        Cell{.kind = Kind::scene, .event = Event::named_file_renamed},
        Cell{.kind = Kind::scene,
             .event = Event::deleted,
             .delete_refused = "The active scene cannot be deleted",
             .delete_refused_always = true},
        Cell{.kind = Kind::tab, .event = Event::changed_elsewhere, .refusal = kElsewhere},
        Cell{.kind = Kind::tab, .event = Event::renamed},
        Cell{.kind = Kind::tab, .event = Event::named_file_renamed},
        Cell{.kind = Kind::tab, .event = Event::deleted, .delete_refused = kUnsavedTab},
        Cell{.kind = Kind::preview, .event = Event::changed_elsewhere, .refusal = kElsewhere},
        Cell{.kind = Kind::preview, .event = Event::renamed},
        Cell{.kind = Kind::preview, .event = Event::named_file_renamed},
        Cell{.kind = Kind::preview, .event = Event::deleted},
        Cell{.kind = Kind::diagram, .event = Event::changed_elsewhere, .refusal = kElsewhere},
        Cell{.kind = Kind::diagram, .event = Event::renamed},
        Cell{.kind = Kind::diagram, .event = Event::named_file_renamed},
        Cell{.kind = Kind::diagram, .event = Event::deleted, .delete_refused = kUnwrittenDiagram},
        Cell{.kind = Kind::kept_diagram, .event = Event::changed_elsewhere, .refusal = kElsewhere},
        Cell{.kind = Kind::kept_diagram, .event = Event::renamed},
        Cell{.kind = Kind::kept_diagram, .event = Event::named_file_renamed},
        Cell{.kind = Kind::kept_diagram,
             .event = Event::deleted,
             .delete_refused = kUnwrittenDiagram},
        Cell{.kind = Kind::interface,
             .event = Event::changed_elsewhere,
             .refusal = kInterfaceChanged,
             .second_save_writes = false},
        Cell{.kind = Kind::interface,
             .event = Event::renamed,
             .rename_refused = "Save or revert the interface before renaming it."},
        Cell{.kind = Kind::interface,
             .event = Event::named_file_renamed,
             .references_follow = false},
        Cell{.kind = Kind::interface, .event = Event::deleted}),
    cell_name);

// ---- one file in two views --------------------------------------------------

enum class View { preview, preview_edit, tab, diagram, interface };
// With rename the editor rewrites the file because the sound it names gets a new name; the file
// itself keeps its path.
enum class Write { save, rename };

// One file held by two views, or by one view while a rename rewrites it. For Write::rename just
// first and file are used, so other keeps its default there and means nothing.
struct Pair {
    View first;   // the view saved last
    Write write;  // how the editor wrote the file before that save
    // The view the editor saved the file through; a tab closes after its
    // save, as a middle-click closes it.
    View other = View::tab;
    std::string_view file = "scripts/lamp.x";
    // Which view opens last can decide how they share the file, so both orders are tried for the
    // Preview and the tab.
    bool other_opens_first = false;
    // The first view holds an unsaved edit of its own when the other saves.
    bool first_unsaved = false;
};

// A tab holding edits while the interface saves gives "TabWithEditsAfterSaveThroughInterface".
// Rename rows are named by the first view alone, so two of them with the same first view would
// clash, whatever their files.
std::string describe(const Pair& pair) {
    constexpr std::string_view views[] = {"Preview", "PreviewEdit", "Tab", "Diagram", "Interface"};
    if (pair.write == Write::rename)
        return fmt::format("{}AfterRenameRewrite", views[static_cast<int>(pair.first)]);
    return fmt::format("{}{}AfterSaveThrough{}{}", views[static_cast<int>(pair.first)],
                       pair.first_unsaved ? "WithEdits" : "", views[static_cast<int>(pair.other)],
                       pair.other_opens_first ? "OpenedFirst" : "");
}
void PrintTo(const Pair& pair, std::ostream* out) {
    *out << describe(pair);
}
std::string pair_name(const ::testing::TestParamInfo<Pair>& info) {
    return describe(info.param);
}

// Incrementing first keeps ids unique: in the graph from named_sound_graph the last id is 1, so
// the new node gets 2. The mark is stored as the node's sound, which makes it easy to find in the
// saved text.
void add_marked_node(Graph& graph, std::string_view mark) {
    zuv_diagram::Node play;
    play.id = ++graph.next_id;
    play.kind = zuv_diagram::NodeKind::Tag::PlaySound;
    play.inputs["sound"] = zuv_gamedata::Value::text(std::string(mark));
    graph.nodes.push_back(std::move(play));
}

// The file's text with one more line carrying `mark`, in the file's own
// form: a comment, a Diagram node, an interface label.
std::string with_line(const std::string& text, std::string_view file, std::string_view mark) {
    // Chosen by the file's extension and not by the view, because a script tab can hold a Diagram
    // or an interface as text and its edit has to keep that form readable.
    if (file.ends_with(".zdiagram")) {
        Graph graph = Graph::read_json(text).value();
        add_marked_node(graph, mark);
        return graph.write_json();
    }
    if (file.ends_with(".xui")) {
        std::string out = text;
        // Goes in before the last closing tag, so the document keeps its single root. The text
        // must contain that tag: without it the position would be npos, and insert throws.
        out.insert(out.rfind("</interface>"), fmt::format("<label id=\"{}\"/>", mark));
        return out;
    }
    // Relies on the text ending in a newline, as kScript does; otherwise the comment would be
    // joined to the last line.
    return fmt::format("{}# {}\n", text, mark);
}

class OneFileTest : public OpenDocumentFixture, public ::testing::WithParamInterface<Pair> {
  protected:
    ScriptTab* tab_of(std::string_view path) {
        // The pointer leads into the vector of tabs, so it must not be kept across opening or
        // closing one. A file without a tab gives null.
        const auto tab = std::ranges::find(state.script_tabs, path, &ScriptTab::path);
        return tab == state.script_tabs.end() ? nullptr : &*tab;
    }

    void open(View view, const std::string& path) {
        switch (view) {
            case View::preview:
            case View::preview_edit:
                // As the worker leaves it once the file is read.
                ui_state.preview.emplace();
                ui_state.preview->path = path;
                ui_state.preview->state = AssetPreview::State::text;
                ui_state.preview->syntax = AssetPreview::Syntax::script;
                ui_state.preview->text = read(path);
                ui_state.preview_path = path;
                ui_state.show_preview = true;
                // Editing is turned on through the same call the edit step uses, after text holds
                // the file, so the edit starts from what is on disk.
                if (view == View::preview_edit) set_script_editing(*ui_state.preview, true);
                return;
            case View::tab:
                state.open_script_tab(path);
                ASSERT_TRUE(tab_of(path));
                return;
            case View::diagram:
                ui_state.diagram_view_state.load_diagram(state, path);
                // A Diagram opened read-only would take no edit, and the later checks would fail
                // with a less clear reason.
                ASSERT_FALSE(ui_state.diagram_view_state.read_only());
                return;
            case View::interface: {
                auto opened = InterfaceEditor::open(state, path);
                ASSERT_TRUE(opened);
                ui_state.interface_editor = std::move(*opened);
                return;
            }
        }
    }

    // The user types a line carrying `mark`: into the Preview after
    // pressing its Edit, which the Diagram writes at once.
    void edit(View view, const std::string& path, std::string_view mark) {
        switch (view) {
            case View::preview:
            case View::preview_edit: {
                // value() throws if the Preview has closed in the meantime, so a view that went
                // away by mistake ends the test instead of reading an empty optional.
                AssetPreview& preview = ui_state.preview.value();
                // Asked for again even when the Preview was opened for editing: by now next_frame
                // may have handed that editing over to a tab.
                set_script_editing(preview, true);
                ASSERT_TRUE(preview.editing);
                preview.text = with_line(preview.text, path, mark);
                return;
            }
            case View::tab: {
                ScriptTab* tab = tab_of(path);
                ASSERT_TRUE(tab);
                tab->text = with_line(tab->text, path, mark);
                return;
            }
            case View::diagram:
                ui_state.diagram_view_state.commit_edit(
                    state, [&](Graph& graph) { add_marked_node(graph, mark); });
                return;
            case View::interface:
                ui_state.interface_editor.value().source =
                    with_line(ui_state.interface_editor->source, path, mark);
                return;
        }
    }

    zuv_base::Result<void> save(View view, const std::string& path) {
        DiagramView& diagram = ui_state.diagram_view_state;
        switch (view) {
            case View::preview:
            case View::preview_edit:
                return save_preview_edit(ui_state, state);
            case View::tab: {
                // The distance from the first tab is its index, which save_script_tab wants. The
                // tab has to be open, since a null from tab_of would give no usable index.
                const auto index =
                    static_cast<std::size_t>(tab_of(path) - state.script_tabs.data());
                return state.save_script_tab(index);
            }
            case View::diagram:
                // commit_edit has written the edit already, so this saves once more and reports a
                // failure of that or of the earlier write through failed_save.
                diagram.save_diagram(state);
                if (diagram.failed_save) return std::unexpected(*diagram.failed_save);
                return {};
            case View::interface:
                return ui_state.interface_editor.value().save(state);
        }
        return {};
    }

    // What the editor does before it draws a frame, and the Diagram view
    // while it shows its file.
    void next_frame() {
        // The views get their chance here to notice what the editor itself wrote. The test calls
        // this after each write and before the next edit, because an edit made on an old text
        // would undo the write when it is saved.
        follow_own_writes(ui_state, state);
        hand_preview_edit_to_tab(ui_state, state);
        DiagramView& diagram = ui_state.diagram_view_state;
        // Loading the path that is already shown is how the view looks at its file again; without
        // a path there is nothing shown and nothing to load.
        if (diagram.path) diagram.load_diagram(state, *diagram.path);
    }
};

TEST_P(OneFileTest, TheNextSaveKeepsWhatTheEditorWrote) {
    const Pair& pair = GetParam();
    const std::string path(pair.file);
    // There is no second view here: the rename dialog itself rewrites the file under the open
    // view. The view has no unsaved edit at that point, so it can take the new text in before the
    // user types.
    if (pair.write == Write::rename) {
        open(pair.first, path);
        if (HasFatalFailure()) return;
        next_frame();
        rename(std::string(kSound), "chime");
        ASSERT_FALSE(ui_state.rename_request) << ui_state.rename_request->error.value_or("");
        // Guards the rest of the branch: if the file had not been rewritten, the later checks
        // would say nothing about a save after a rewrite.
        ASSERT_NE(read(path).find(kRenamedSound), std::string::npos) << "the rename rewrote it";
        next_frame();
        // Typed after next_frame, so the line is added to the text with the new name. A view that
        // had missed the rewrite would either be refused at the save or write the old name back.
        edit(pair.first, path, "first_line");
        if (HasFatalFailure()) return;
        auto saved = save(pair.first, path);
        ASSERT_TRUE(saved) << saved.error().text();
        const std::string now = read(path);
        EXPECT_NE(now.find("first_line"), std::string::npos) << now;
        EXPECT_NE(now.find(kRenamedSound), std::string::npos) << "the rewrite stays: " << now;
        EXPECT_EQ(now.find(kSound), std::string::npos) << "no old name comes back: " << now;
        return;
    }

    // Exactly one of the two calls to open the other view runs, before or after the first view.
    // The failure check below covers all of them.
    if (pair.other_opens_first) open(pair.other, path);
    open(pair.first, path);
    if (!pair.other_opens_first) open(pair.other, path);
    if (HasFatalFailure()) return;
    next_frame();
    // Made before the other view saves, so from then on the first view's text and the file have
    // gone different ways.
    if (pair.first_unsaved) edit(pair.first, path, "first_line");
    edit(pair.other, path, "other_line");
    if (HasFatalFailure()) return;
    auto written = save(pair.other, path);
    ASSERT_TRUE(written) << written.error().text();
    if (pair.other == View::tab) {
        ScriptTab* tab = tab_of(path);
        ASSERT_TRUE(tab);
        // Closing succeeds because the tab was just saved. After this the file's last writer is
        // gone, and the first view has to learn of the new text from what the editor remembers of
        // its own writes.
        ASSERT_TRUE(
            state.close_script_tab(static_cast<std::size_t>(tab - state.script_tabs.data())));
    }
    next_frame();

    if (pair.first_unsaved) {
        // The edit is the user's: it stays, and the first save says the
        // file holds a version it has not shown.
        auto refused = save(pair.first, path);
        // Both views belong to the same editor, yet the sentence is the one for a change by
        // another program: what counts is that this view never showed the version on disk.
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().text().find(fmt::format(fmt::runtime(kElsewhere), path)),
                  std::string::npos)
            << refused.error().text();
        EXPECT_NE(read(path).find("other_line"), std::string::npos) << "nothing written";
        // The refusal has told the user, so the second save goes ahead. It writes the first view's
        // whole text, which never held the other line.
        auto again = save(pair.first, path);
        ASSERT_TRUE(again) << again.error().text();
        EXPECT_NE(read(path).find("first_line"), std::string::npos) << "saving again replaces it";
        return;
    }
    // The first view had nothing unsaved, so next_frame could bring it up to the other view's
    // text. The new line goes on top of that, and the save must pass at once with both lines in
    // the file.
    edit(pair.first, path, "first_line");
    if (HasFatalFailure()) return;
    auto saved = save(pair.first, path);
    ASSERT_TRUE(saved) << saved.error().text();
    const std::string now = read(path);
    EXPECT_NE(now.find("first_line"), std::string::npos) << now;
    EXPECT_NE(now.find("other_line"), std::string::npos) << "the other view's save stays: " << now;
}

// The Diagram view took the rename's rewrite of its file in, its history
// too: the file is not read back as a change, which would drop that
// history.
TEST_F(OneFileTest, ADiagramKeepsItsHistoryThroughARenamesRewrite) {
    const std::string path = "diagrams/gate.zdiagram";
    DiagramView& view = ui_state.diagram_view_state;
    view.load_diagram(state, path);
    // Moves the node from 0 to 8 and leaves one step in the history, recorded while the sound
    // still had its old name.
    ASSERT_TRUE(view.commit_edit(state, [](Graph& graph) { graph.nodes[0].pos.x += 8; }));
    rename(std::string(kSound), "chime");
    ASSERT_FALSE(ui_state.rename_request) << ui_state.rename_request->error.value_or("");
    next_frame();
    ASSERT_EQ(view.undo.size(), 1u) << "the history stays";
    // The step being undone comes from before the rename. Its position has to come back as 0, but
    // its old sound name must not, so the rename has to have changed the history as well as the
    // shown graph.
    ASSERT_TRUE(view.undo_edit(state));
    EXPECT_EQ(view.graph.nodes[0].pos.x, 0.0f);
    const std::string now = read(path);
    EXPECT_NE(now.find(kRenamedSound), std::string::npos) << "the undo keeps the new name: " << now;
    EXPECT_EQ(now.find(kSound), std::string::npos) << now;
}

constexpr std::string_view kDiagramFile = "diagrams/gate.zdiagram";
constexpr std::string_view kInterfaceFile = "interfaces/hud.xui";

// No rename row has the interface as its first view: the table above expects an interface to keep
// the old name, so the check that the rename rewrote the file could not hold. The one row with an
// unsaved first view covers the refusal followed by a second save.
INSTANTIATE_TEST_SUITE_P(
    EveryPair, OneFileTest,
    ::testing::Values(
        // Started on the script's tab, then the asset clicked.
        Pair{.first = View::preview, .write = Write::save, .other_opens_first = true},
        // The Inspector's "Edit" opens the tab over the Preview.
        Pair{.first = View::preview, .write = Write::save},
        // The Preview editing hands over to the tab the Inspector opened.
        Pair{.first = View::preview_edit, .write = Write::save},
        Pair{.first = View::diagram, .write = Write::save, .file = kDiagramFile},
        Pair{
            .first = View::tab, .write = Write::save, .other = View::diagram, .file = kDiagramFile},
        Pair{.first = View::interface, .write = Write::save, .file = kInterfaceFile},
        Pair{.first = View::tab,
             .write = Write::save,
             .other = View::interface,
             .file = kInterfaceFile},
        Pair{.first = View::tab,
             .write = Write::save,
             .other = View::interface,
             .file = kInterfaceFile,
             .first_unsaved = true},
        Pair{.first = View::preview, .write = Write::rename},
        Pair{.first = View::preview_edit, .write = Write::rename},
        Pair{.first = View::tab, .write = Write::rename},
        Pair{.first = View::diagram, .write = Write::rename, .file = kDiagramFile}),
    pair_name);

}  // namespace
}  // namespace zuv_editor
