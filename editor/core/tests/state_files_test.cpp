/*
 * Runs the editor state's file operations against project folders on disk: the asset list, new
 * scripts and interfaces, deletion, renaming, script tabs, sound preview and prefabs. A test
 * typically writes files through the fixture's folder, calls one EditorState method, then compares
 * the returned result, the status text, the state in memory and the bytes on disk. Most refusal
 * tests also check that nothing on disk changed. The rename tests reach furthest, since one rename
 * has to update scene files, Diagrams, scripts, the project file, history, open tabs and the live
 * world together. Small helpers build scene documents and turn results into plain text, so tables
 * of cases can hold success and failure in one column.
 */
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/files_fixture.hpp"
#include "zuv_audio/audio.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_editor_core/interface_document.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_core/templates.hpp"
#include "zuv_gamesys/capture.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using testing::FilesProject;
using zuv_gamesys::EntityData;

// Success becomes the text "ok", so a single EXPECT_EQ can compare any outcome and print the real
// error when it differs. This overload is not a template and therefore wins over the one below for
// Result<void>.
std::string error_text(const zuv_base::Result<void>& result) {
    return result ? "ok" : result.error().text();
}
// The value of a successful result is dropped here. Tests that care about it look at the result
// itself.
template <typename T>
std::string error_text(const zuv_base::Result<T>& result) {
    return result ? "ok" : result.error().text();
}

// An absent status and an empty one both come out as "", so a test that must tell them apart
// compares state.status with nullopt instead.
std::string status_text(const EditorState& state) {
    return state.status ? state.status->text : "";
}

// The documents built in these tests give each record an id equal to its place in the list, so
// parent 1 means the second record. Keep that when adding records, because the tests index
// captured entities by the same numbers.
EntityData record(std::uint32_t id, std::string name, std::optional<std::uint32_t> parent = {}) {
    EntityData e;
    e.id = id;
    e.name = std::move(name);
    e.parent = parent;
    return e;
}

// The texture path is the file reference that the rename tests expect to see rewritten.
EntityData sprite(std::uint32_t id, std::string name, std::string texture) {
    EntityData e = record(id, std::move(name));
    e.sprite = zuv_gamesys::Sprite{};
    e.sprite->texture = std::move(texture);
    return e;
}

// Only the entities are set. The other fields of the document keep their defaults, which lets two
// documents built this way compare equal when their entities do.
SceneFile document_of(std::vector<EntityData> entities) {
    SceneFile document;
    document.entities = std::move(entities);
    return document;
}

// The handles come back in document order, so spawned[1] is the second record. ASSERT macros need
// a function that returns void, so a failure is recorded with ADD_FAILURE and an empty vector is
// returned.
std::vector<Entity> spawn_into(EditorState& state, const SceneFile& document) {
    auto spawned = zuv_gamesys::scene_file::spawn(state.app.world, document);
    if (!spawned) ADD_FAILURE() << spawned.error().text();
    return spawned ? *spawned : std::vector<Entity>{};
}

// ---- the asset list ---------------------------------------------------

TEST(AssetList, ListsTheProjectsCategorisedFilesInByteOrder) {
    // The names left out of the expected list are those without a known kind of extension (notes,
    // archive.zip), those under .cache and build, and the scripts under circuits/zuv.shader. The
    // upper-case .PNG shows that the extension is matched without regard to case.
    FilesProject p;
    for (const char* name : {"sprites/b.PNG", "sprites/a.png", "scenes/main.zscene", "Zebra.x",
                             "notes", "data/readme.md", "circuits/zuv.shader/grass/GrassWind.x",
                             "circuits/zuv.shader/grass/GrassField.x", ".cache/x.png",
                             "build/out.png", "archive.zip"}) {
        p.folder.write(name, "x");
    }
    p.state.refresh_assets(true);
    // Byte order puts upper case before lower case: "Z" is 0x5A and "d" is 0x64, so Zebra.x comes
    // ahead of data/readme.md.
    EXPECT_EQ(p.state.assets,
              (std::vector<std::string>{"Zebra.x", "data/readme.md", "scenes/main.zscene",
                                        "sprites/a.png", "sprites/b.PNG"}));
    // A forced scan has to leave its time behind too, because the next unforced call measures its
    // wait from it.
    ASSERT_TRUE(p.state.last_asset_scan);
}

// The argument of refresh_assets forces a scan. Without it, the call does nothing until the last
// scan is old enough, so the list may lag behind the disk for a moment.
TEST(AssetList, AnUnforcedRescanWaitsTwoSeconds) {
    FilesProject p;
    p.state.refresh_assets(true);
    EXPECT_TRUE(p.state.assets.empty());
    // Written after the first scan, so this file can show up in the list only if a new scan really
    // ran.
    p.folder.write("sprites/a.png", "x");
    p.state.refresh_assets(false);
    EXPECT_TRUE(p.state.assets.empty());

    // A scan stamped in the future is too recent as well.
    p.state.last_asset_scan = std::chrono::steady_clock::now() + std::chrono::hours(1);
    p.state.refresh_assets(false);
    EXPECT_TRUE(p.state.assets.empty());

    // Three seconds ago is past the two-second wait, so the same unforced call now scans and finds
    // the file.
    p.state.last_asset_scan = std::chrono::steady_clock::now() - std::chrono::seconds(3);
    p.state.refresh_assets(false);
    EXPECT_EQ(p.state.assets, std::vector<std::string>{"sprites/a.png"});
}

// A list left from an earlier project must not stay visible once no project is open. The scan time
// is set even so.
TEST(AssetList, WithoutAProjectTheListEmpties) {
    EditorState state;
    state.assets = {"left/over.png"};
    state.refresh_assets(true);
    EXPECT_TRUE(state.assets.empty());
    EXPECT_TRUE(state.last_asset_scan);
}

// ---- new scripts and interfaces -----------------------------------------

TEST(NewScript, TypedNamesBecomePathsAndClasses) {
    // The path and the class name are derived separately from what was typed. The path is
    // lower-cased with spaces turned into underscores, and a slash makes a folder; the class name
    // comes from the last part alone, with its words joined in capitals.
    struct Case {
        std::string_view typed;
        std::string_view path;
        std::string_view class_name;
    };
    // "Enemy AI.x.x" loses both endings, then gives enemy_ai for the path and EnemyAi for the
    // class. "3jump" may start a file name but not a class name, hence Script3jump. In
    // "/_Tools/Wind_/" the outer slashes and the underscores at the edges of each part fall away,
    // leaving tools/wind.
    const Case cases[] = {
        {"Enemy AI.x.x", "scripts/enemy_ai.x", "EnemyAi"},
        {"2d/jump", "scripts/2d/jump.x", "Jump"},
        {"3jump", "scripts/3jump.x", "Script3jump"},
        {"  my_player \t", "scripts/my_player.x", "MyPlayer"},
        {"/_Tools/Wind_/", "scripts/tools/wind.x", "Wind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh project for each case keeps the tab count, the active index and the asset list
        // independent of the cases before it.
        FilesProject p;
        const auto path = p.state.new_script(c.typed);
        ASSERT_EQ(path, c.path);
        EXPECT_EQ(p.folder.read(c.path), new_script_source(c.class_name));
        EXPECT_EQ(status_text(p.state), fmt::format("Created {}", c.path));
        ASSERT_EQ(p.state.script_tabs.size(), 1u);
        EXPECT_EQ(p.state.script_tabs[0].path, c.path);
        EXPECT_EQ(p.state.active_tab, 0u);
        // The test asks for no scan itself, so new_script has to bring the asset list up to date.
        EXPECT_EQ(p.state.assets, std::vector<std::string>{std::string(c.path)});
    }
}

// Each of these names has nothing left once white space, underscores, slashes and the .x ending
// are removed. The check comes before any disk work, so not even the scripts folder appears.
TEST(NewScript, NothingIsCreatedWithoutANameOrAProject) {
    for (std::string_view typed : {"", "   ", "___", "_/_", ".x.x", "  .x"}) {
        SCOPED_TRACE(typed);
        FilesProject p;
        EXPECT_EQ(p.state.new_script(typed), std::nullopt);
        EXPECT_EQ(status_text(p.state), "Type a script name first");
        EXPECT_FALSE(p.folder.exists("scripts"));
        EXPECT_TRUE(p.state.script_tabs.empty());
    }
    // With a usable name but no project the message is a different one, which tells the user what
    // to do first.
    EditorState state;
    EXPECT_EQ(state.new_script("player"), std::nullopt);
    EXPECT_EQ(status_text(state), "Open or create a project first (Project menu)");
}

// "Player" is lower-cased to scripts/player.x, which is there already. Asking for an existing
// script is no error: it opens in a tab and its text is not replaced by the template.
TEST(NewScript, AnExistingFileIsOpenedUnchanged) {
    FilesProject p;
    p.folder.write("scripts/player.x", "CREATE Player[ ]");
    EXPECT_EQ(p.state.new_script("Player"), "scripts/player.x");
    EXPECT_EQ(p.folder.read("scripts/player.x"), "CREATE Player[ ]");
    ASSERT_EQ(p.state.script_tabs.size(), 1u);
    EXPECT_EQ(p.state.script_tabs[0].text, "CREATE Player[ ]");
}

TEST(NewScript, AWriteFailureCreatesNothing) {
    FilesProject p;
    // A plain file named scripts makes it impossible to create the folder of that name, which
    // forces the write to fail without touching permissions.
    p.folder.write("scripts", "a file where the folder should be");
    EXPECT_EQ(p.state.new_script("player"), std::nullopt);
    EXPECT_TRUE(p.state.script_tabs.empty());
    EXPECT_EQ(p.folder.read("scripts"), "a file where the folder should be");
}

// The exact text that new_interface writes, byte for byte. A change to that template has to be
// made here and in the expected size in the test below.
constexpr std::string_view kPauseMenu =
    "<interface width=\"1280\" height=\"720\">\n"
    "  <panel id=\"menu\" anchor=\"center\" width=\"420\" padding=\"32\" gap=\"16\" "
    "align=\"center\" background=\"#17152bee\" border-radius=\"16\">\n"
    "    <label id=\"title\" text=\"Paused\" font-size=\"2em\" color=\"#f4efff\" />\n"
    "    <button id=\"resume\" text=\"Resume\" script=\"Resume.x\" width=\"fill\" height=\"56\" "
    "background=\"#7c5cff\" hover-background=\"#9478ff\" />\n"
    "  </panel>\n"
    "</interface>\n";

TEST(NewInterface, WritesThePauseMenuOnce) {
    FilesProject p;
    EXPECT_EQ(p.state.new_interface("Pause Menu.xui"), "interfaces/pause_menu.xui");
    const std::string written = p.folder.read("interfaces/pause_menu.xui");
    EXPECT_EQ(written, kPauseMenu);
    EXPECT_EQ(written.size(), 392u);
    EXPECT_EQ(p.state.assets, std::vector<std::string>{"interfaces/pause_menu.xui"});
    // "pause menu" leads to the same path as "Pause Menu.xui". Unlike new_script, which opens the
    // existing file, new_interface refuses.
    EXPECT_EQ(error_text(p.state.new_interface("pause menu")),
              "interfaces/pause_menu.xui already exists");
}

// The rules differ from those for scripts: a slash becomes an underscore instead of a folder, and
// spaces at the edges are kept as underscores. Repeated .xui endings are removed, so ".xui.xui"
// leaves no name at all.
TEST(NewInterface, NamesAndRefusals) {
    struct Case {
        std::string_view typed;
        std::string_view outcome;  // the path, or the error
    };
    const Case cases[] = {
        {"HUD.xui.xui", "interfaces/hud.xui"},
        // No white space is trimmed here: it becomes part of the name.
        {" Pad ", "interfaces/_pad_.xui"},
        {"a/b", "interfaces/a_b.xui"},
        {"", "Give the interface a name"},
        {".xui.xui", "Give the interface a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FilesProject p;
        const auto made = p.state.new_interface(c.typed);
        EXPECT_EQ(made ? *made : made.error().text(), c.outcome);
    }
    // Here the refusal comes back as an error result, while new_script puts its own in the status
    // line.
    EditorState state;
    EXPECT_EQ(error_text(state.new_interface("menu")), "open or create a project first");
}

// ---- deleting -----------------------------------------------------------

TEST(DeleteFile, RemovesTheFileAndRescans) {
    FilesProject p;
    p.folder.write("sprites/a.png", "x");
    // The list has to hold the file before the deletion. Otherwise the empty list at the end would
    // prove nothing about the rescan.
    p.state.refresh_assets(true);
    ASSERT_EQ(p.state.assets.size(), 1u);
    EXPECT_EQ(error_text(p.state.delete_file("sprites/a.png")), "ok");
    EXPECT_FALSE(p.folder.exists("sprites/a.png"));
    EXPECT_TRUE(p.state.assets.empty());
}

// A case changes only the fields it names, and the defaults describe a stopped editor with a
// project open. The error is the whole outcome, so the order in which delete_file makes its checks
// shows in which message wins.
TEST(DeleteFile, Refusals) {
    struct Case {
        std::string_view name;
        std::string_view path;
        bool playing = false;
        bool project = true;
        std::string_view error;
    };
    // A folder and a path that leaves the project get the same answer as a missing file, so
    // delete_file acts on regular files inside the project and nothing else here.
    const Case cases[] = {
        {.name = "playing",
         .path = "sprites/a.png",
         .playing = true,
         .error = "Stop the game before deleting files"},
        // Even when its file is gone already.
        {.name = "open scene",
         .path = "scenes/open.zscene",
         .error = "The active scene cannot be deleted"},
        {.name = "no project",
         .path = "sprites/a.png",
         .project = false,
         .error = "no project open"},
        {.name = "missing",
         .path = "sprites/gone.png",
         .error = "sprites/gone.png no longer exists"},
        {.name = "folder", .path = "sprites", .error = "sprites no longer exists"},
        {.name = "outside", .path = "../a.png", .error = "../a.png no longer exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesProject p;
        p.folder.write("sprites/a.png", "x");
        // This scene file is not written to the folder. The "open scene" case therefore shows that
        // the active scene is recognised by its path before the file is looked for.
        p.state.scene_path = "scenes/open.zscene";
        p.state.playing = c.playing;
        if (!c.project) p.state.project.reset();
        EXPECT_EQ(error_text(p.state.delete_file(c.path)), c.error);
        // The sprite exists in every case, so this also covers the refusals that name it directly,
        // such as deleting while the game plays.
        EXPECT_TRUE(p.folder.exists("sprites/a.png"));
    }
}

// ---- renaming -----------------------------------------------------------

TEST(RenameFile, NewNamesKeepTheOldExtension) {
    // The extension is what follows the last dot of the old name, in its old letter case. The
    // typed text replaces all the rest, so hero.tar.GZ renamed to hero2 becomes hero2.GZ.
    struct Case {
        std::string_view old_path;
        std::string_view typed;
        std::string_view new_path;
    };
    // A leading dot does not start an extension: .env has none, so the new name is plain "env".
    // LICENSE has none either and takes the typed name as it is.
    const Case cases[] = {
        {"sprites/hero.png", "Knight", "sprites/Knight.png"},
        {"sprites/hero.png", "  Knight  ", "sprites/Knight.png"},
        // A typed extension is part of the name.
        {"sprites/hero.png", "Knight.png", "sprites/Knight.png.png"},
        {"sprites/hero.tar.GZ", "hero2", "sprites/hero2.GZ"},
        {"LICENSE", "COPYING", "COPYING"},
        {"notes/.env", "env", "notes/env"},
        {"Ünïcode.x", "Ärger", "Ärger.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old_path);
        FilesProject p;
        p.folder.write(c.old_path, "content");
        const auto renamed = p.state.rename_file(c.old_path, c.typed);
        ASSERT_TRUE(renamed) << renamed.error().text();
        EXPECT_EQ(renamed->new_path, c.new_path);
        // The project holds no other file and no document that names this one, so there is nothing
        // to rewrite.
        EXPECT_EQ(renamed->references, 0u);
        EXPECT_FALSE(p.folder.exists(c.old_path));
        EXPECT_EQ(p.folder.read(c.new_path), "content");
    }
}

TEST(RenameFile, Refusals) {
    struct Case {
        std::string_view typed;
        std::string_view error;
        // Most cases test the typed name against the same existing sprite. The last two replace
        // this path to test the file being renamed.
        std::string_view old_path = "sprites/hero.png";
    };
    const std::string_view names = "Names can't contain / \\ : * ? \" < > | or start with a dot";
    // Control characters are refused with the same message as the listed ones: tab, DEL (0x7f) and
    // U+0085. U+00A0, the no-break space just past that range, is allowed. The DEL string is
    // written in two pieces because a hex escape takes in every hex digit after it, and "b" is
    // one.
    const Case cases[] = {
        {"", "Give it a name"},
        {" \t ", "Give it a name"},
        {".hidden", names},
        {"a:b", names},
        {"a/b", names},
        {"a\\b", names},
        {"a*b", names},
        {"a?b", names},
        {"a\"b", names},
        {"a<b", names},
        {"a>b", names},
        {"a|b", names},
        {"a\tb", names},
        {"a\x7f"
         "b",
         names},
        {"a\u0085b", names},
        {"a\u00a0b", "ok"},
        {"taken", "There's already a file called taken.png"},
        {"Knight", "sprites/gone.png no longer exists", "sprites/gone.png"},
        {"Knight", "sprites no longer exists", "sprites"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FilesProject p;
        p.folder.write("sprites/hero.png", "hero");
        p.folder.write("sprites/taken.png", "taken");
        EXPECT_EQ(error_text(p.state.rename_file(c.old_path, c.typed)), c.error);
        // The one accepted case moves hero.png, so only the refused ones can expect both files in
        // place.
        if (c.error != "ok") {
            EXPECT_EQ(p.folder.read("sprites/hero.png"), "hero");
            EXPECT_EQ(p.folder.read("sprites/taken.png"), "taken");
        }
    }

    // Playing and a missing project are states of the editor and not of the name, so they are
    // tested outside the table, one at a time.
    FilesProject p;
    p.folder.write("sprites/hero.png", "hero");
    p.state.playing = true;
    EXPECT_EQ(error_text(p.state.rename_file("sprites/hero.png", "Knight")),
              "Stop the game before renaming files");
    p.state.playing = false;
    p.state.project.reset();
    EXPECT_EQ(error_text(p.state.rename_file("sprites/hero.png", "Knight")), "no project open");
    EXPECT_TRUE(p.folder.exists("sprites/hero.png"));
}

// " hero " is trimmed to the name the file has. That counts as success with no references, and it
// must come before the check for a taken name, which would find the file itself.
TEST(RenameFile, TheSameNameTouchesNothing) {
    FilesProject p;
    p.folder.write("sprites/hero.png", "hero");
    p.state.undo_stack.push_back({document_of({sprite(0, "Hero", "sprites/hero.png")}), {}});
    const auto renamed = p.state.rename_file("sprites/hero.png", " hero ");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->new_path, "sprites/hero.png");
    EXPECT_EQ(renamed->references, 0u);
    // No scan time was set, which shows that the call returned before the rescan that a real
    // rename ends with.
    EXPECT_FALSE(p.state.last_asset_scan);
}

// Letter case alone: the target may only be the file itself under the
// other spelling, as a file system that ignores case shows it. Here a hard
// link stands in for that spelling.
TEST(RenameFile, CaseOnlyRenames) {
    // What lies at the target before the rename: nothing, a different file, or a second hard link
    // to the file being renamed.
    enum class Other : std::uint8_t { None, SeparateFile, SameFile };
    struct Case {
        std::string_view name;
        std::string_view other_path;
        Other other;
        std::string_view typed;
        std::string_view error;
    };
    // Two conditions must both hold before an existing target is accepted: it is the same file,
    // and its name differs from the old one only in letter case. The second case fails the first
    // condition and the last case fails the second.
    const Case cases[] = {
        {"nothing at the target", "", Other::None, "A", "ok"},
        {"another file", "A.x", Other::SeparateFile, "A", "There's already a file called A.x"},
        {"the same file", "A.x", Other::SameFile, "A", "ok"},
        {"the same file, not by case", "b.x", Other::SameFile, "b",
         "There's already a file called b.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesProject p;
        p.folder.write("a.x", "CREATE A[ ]");
        const fs::path root = p.folder.path();
        if (c.other == Other::SeparateFile) p.folder.write(c.other_path, "other");
        // Both names now lead to one file, so a comparison of file identity, not of names or
        // contents, is what tells this case from SeparateFile.
        if (c.other == Other::SameFile) fs::create_hard_link(root / "a.x", root / c.other_path);
        EXPECT_EQ(error_text(p.state.rename_file("a.x", c.typed)), c.error);
        if (c.other == Other::SeparateFile) {
            EXPECT_EQ(p.folder.read(c.other_path), "other");
        }
        if (c.error == "ok") {
            // Only the new name is read. Under POSIX, renaming one hard link onto another of the
            // same file leaves both names in place, so the old name may still exist here.
            EXPECT_EQ(p.folder.read(fmt::format("{}.x", c.typed)), "CREATE A[ ]");
        } else {
            EXPECT_EQ(p.folder.read("a.x"), "CREATE A[ ]");
        }
    }
}

// References live in many places, and each has its own rule for what counts as one. This test sets
// up one of each kind, renames the sprite once and checks them all.
TEST(RenameFile, RewritesTheProjectsFilesHistoryAndTabs) {
    FilesProject p;
    const std::string hero = "sprites/hero.png";
    p.folder.write(hero, "png");
    const SceneFile level = document_of({sprite(0, "Hero", hero), sprite(1, "Twin", hero)});
    p.folder.write("scenes/level.zscene", *level.to_text());
    // The path appears here both as a key and as a value. Only the value refers to the file; the
    // key must keep its text.
    p.folder.write("diagrams/d.zdiagram",
                   R"({"sprites/hero.png": {"image": "sprites/hero.png"}, "other": "x"})");
    // In a script a reference is a quoted string. The same path after the -- has no quotes and
    // must stay as it is.
    p.folder.write("scripts/show.x", "SHOW \"sprites/hero.png\" -- sprites/hero.png\n");
    p.folder.write("scripts/other.x", "CREATE A[ ]");
    p.state.open_script_tab("scripts/show.x");
    p.state.script_tabs[0].text += "CREATE B[ ]\n";  // unsaved work survives
    p.state.saved = document_of({sprite(0, "Saved", hero)});
    // The second undo step names no file and carries a 1 beside its document. Both parts must come
    // through the rewrite unchanged.
    p.state.undo_stack = {{document_of({sprite(0, "Undo", hero)}), {}},
                          {document_of({record(0, "Plain")}), 1}};
    p.state.redo_stack = {{document_of({sprite(0, "Redo", hero)}), {}}};

    const auto renamed = p.state.rename_file(hero, "Knight");
    ASSERT_TRUE(renamed) << renamed.error().text();
    const std::string knight = "sprites/Knight.png";
    EXPECT_EQ(renamed->new_path, knight);
    // Two in the scene file, one in the Diagram, one quoted in the script.
    EXPECT_EQ(renamed->references, 4u);

    // The expected text is made by the same writer that made the file, so the comparison covers
    // the entire scene and not just the two textures.
    EXPECT_EQ(p.folder.read("scenes/level.zscene"),
              *document_of({sprite(0, "Hero", knight), sprite(1, "Twin", knight)}).to_text());
    // A rewritten Diagram is written anew from its parsed form: keys are sorted, with an indent of
    // two spaces and a newline at the end. The layout it had before is not kept.
    EXPECT_EQ(p.folder.read("diagrams/d.zdiagram"),
              "{\n  \"other\": \"x\",\n  \"sprites/hero.png\": {\n"
              "    \"image\": \"sprites/Knight.png\"\n  }\n}\n");
    EXPECT_EQ(p.folder.read("scripts/show.x"), "SHOW \"sprites/Knight.png\" -- sprites/hero.png\n");
    EXPECT_EQ(p.folder.read("scripts/other.x"), "CREATE A[ ]");
    // Both texts of the tab are rewritten: saved_text has to match the file again, and text has to
    // keep the added line. Rewriting only one would make the rename look like an edit, or let the
    // next save bring the old path back.
    EXPECT_EQ(p.state.script_tabs[0].saved_text,
              "SHOW \"sprites/Knight.png\" -- sprites/hero.png\n");
    EXPECT_EQ(p.state.script_tabs[0].text,
              "SHOW \"sprites/Knight.png\" -- sprites/hero.png\nCREATE B[ ]\n");

    // The saved document and the undo and redo steps change too, so that going back in history
    // does not restore a path that is gone. They are not part of the reported count of four.
    EXPECT_EQ(p.state.saved, document_of({sprite(0, "Saved", knight)}));
    EXPECT_EQ(p.state.undo_stack,
              (std::vector<HistoryStep>{{document_of({sprite(0, "Undo", knight)}), {}},
                                        {document_of({record(0, "Plain")}), 1}}));
    EXPECT_EQ(p.state.redo_stack,
              (std::vector<HistoryStep>{{document_of({sprite(0, "Redo", knight)}), {}}}));
    EXPECT_EQ(p.state.assets,
              (std::vector<std::string>{"diagrams/d.zdiagram", "scenes/level.zscene",
                                        "scripts/other.x", "scripts/show.x", knight}));
}

TEST(RenameFile, TheMainSceneAndOpenTabsFollowTheirFiles) {
    FilesProject p;
    // Saved to disk first, so that the rename has a project file to update and not only the
    // settings in memory.
    p.state.project->config.project.main_scene = "scenes/main.zscene";
    ASSERT_TRUE(p.state.project->save_config());
    p.folder.write("scenes/main.zscene", *document_of({record(0, "Camera")}).to_text());
    p.state.scene_path = "scenes/main.zscene";
    p.folder.write("scripts/door.x", "CREATE Door[ ]");
    p.state.open_script_tab("scripts/door.x");

    const auto scene = p.state.rename_file("scenes/main.zscene", "start");
    ASSERT_TRUE(scene) << scene.error().text();
    // The single reference is the project's main_scene setting.
    EXPECT_EQ(scene->references, 1u);
    EXPECT_EQ(p.state.scene_path, "scenes/start.zscene");
    EXPECT_EQ(p.state.project->config.project.main_scene, "scenes/start.zscene");
    // Loading the project afresh from the folder proves that the new main scene reached the
    // project file.
    auto reloaded = zuv_resource::Project::load(p.folder.path());
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->config.project.main_scene, "scenes/start.zscene");

    // With the tab's path left behind, the next save would write the script under its old name
    // again.
    ASSERT_TRUE(p.state.rename_file("scripts/door.x", "gate"));
    EXPECT_EQ(p.state.script_tabs[0].path, "scripts/gate.x");
    // Opening the new name finds the tab instead of adding one.
    p.state.open_script_tab("scripts/gate.x");
    EXPECT_EQ(p.state.script_tabs.size(), 1u);
}

TEST(RenameFile, ARewriteFailureKeepsTheMoveAndWhatWasWritten) {
    FilesProject p;
    p.folder.write("sprites/hero.png", "png");
    // The scene fits the name limit, its temporary sibling does not.
    const std::string long_scene = "scenes/" + std::string(240, 's') + ".zscene";
    // 240 letters and ".zscene" make a name of 247 bytes, which fits the usual limit of 255. The
    // longer temporary name used for a rewrite goes over it, so this file can be read and matched
    // but not replaced.
    p.folder.write(long_scene, *document_of({sprite(0, "Hero", "sprites/hero.png")}).to_text());
    p.state.saved = document_of({sprite(0, "Saved", "sprites/hero.png")});

    // An error from rename_file does not mean that nothing happened. The sprite has already moved
    // by the time the references are written, and the move is not undone.
    EXPECT_EQ(error_text(p.state.rename_file("sprites/hero.png", "Knight")),
              fmt::format("writing {}: File name too long", long_scene));
    EXPECT_TRUE(p.folder.exists("sprites/Knight.png"));
    // The documents in memory and the asset list still follow the move, so the editor agrees with
    // the disk about where the sprite is now.
    EXPECT_EQ(p.state.saved, document_of({sprite(0, "Saved", "sprites/Knight.png")}));
    EXPECT_NE(std::find(p.state.assets.begin(), p.state.assets.end(), "sprites/Knight.png"),
              p.state.assets.end());
}

TEST(RenameFile, TheLiveWorldIsRespawnedWithTheNewPath) {
    FilesProject p;
    p.folder.write("sprites/hero.png", "png");
    // The sprite sits below Group and between other objects, so the respawn has to restore both
    // the parent and the order for the checks below to hold.
    EntityData child = sprite(2, "Hero", "sprites/hero.png");
    child.parent = 1;
    const auto spawned = spawn_into(
        p.state, document_of({record(0, "Camera"), record(1, "Group"), child, record(3, "Sun")}));
    // This handle belongs to the world before the rename. The respawn makes new entities, so the
    // selection must be carried over to the matching one.
    p.state.selection = spawned[2];

    const auto renamed = p.state.rename_file("sprites/hero.png", "Knight");
    ASSERT_TRUE(renamed) << renamed.error().text();
    EXPECT_EQ(renamed->references, 1u);
    const SceneFile world = zuv_gamesys::scene_file::capture_world(p.state.app.world);
    ASSERT_EQ(world.entities.size(), 4u);
    ASSERT_TRUE(world.entities[2].sprite);
    EXPECT_EQ(world.entities[2].sprite->texture, "sprites/Knight.png");
    // The baseline is taken again after the rewrite. With the old path in it, the world would
    // differ from its baseline merely because a file was renamed.
    EXPECT_EQ(p.state.baseline, world);
    // The selection names the same object by its place in the hierarchy.
    ASSERT_TRUE(p.state.selection);
    EXPECT_EQ(p.state.entity_name(*p.state.selection), "Hero");
}

// ---- script tabs --------------------------------------------------------

// ---- one file, one name ------------------------------------------------

// The spellings a name of `path` may come in: from the command line, a
// scene's reference or a project file, written by hand.
std::vector<std::pair<std::string_view, std::string>> spellings_of(std::string_view path) {
    // The path needs a slash. It is split at the first one, so "scripts/player.x" gives "scripts"
    // and "player.x", and the "//" spelling becomes "scripts//player.x". Without a slash both
    // parts would be the whole path.
    const std::size_t slash = path.find('/');
    const std::string dir(path.substr(0, slash));
    const std::string name(path.substr(slash + 1));
    return {{"./", fmt::format("./{}", path)},
            {"//", fmt::format("{}//{}", dir, name)},
            {"a leading /", fmt::format("/{}", path)},
            {"surrounding spaces", fmt::format("  {} \t", path)},
            {"a/./b", fmt::format("{}/./{}", dir, name)}};
}

// Every way the state opens a document names it as the asset list does,
// so a second way to the same file finds the same document; a name that
// leaves the project stays refused.
TEST(OneName, EverySpellingOpensTheOneDocumentOfItsFile) {
    // The first three ways start by opening a script tab and differ in how they come back to the
    // file. The others each open another kind of document.
    enum class Way { tab, new_file, rename, open_project, diagram, interface };
    const std::pair<Way, std::string_view> ways[] = {
        {Way::tab, "scripts/player.x"},           {Way::new_file, "scripts/player.x"},
        {Way::rename, "scripts/player.x"},        {Way::open_project, "scenes/main.zscene"},
        {Way::diagram, "diagrams/lift.zdiagram"}, {Way::interface, "interfaces/hud.xui"},
    };
    for (const auto& [way, path] : ways) {
        for (const auto& [spelling, spelled] : spellings_of(path)) {
            SCOPED_TRACE(fmt::format("{} spelled with {}", path, spelling));
            // Each cell on its own: a failed step ends only its cell.
            [&] {
                FilesProject p;
                p.folder.write("scripts/player.x", "CREATE Player[ ]");
                p.folder.write("scenes/main.zscene", *document_of({record(0, "Camera")}).to_text());
                // An empty graph put through the real writer gives a file that the Diagram loader
                // accepts.
                p.folder.write("diagrams/lift.zdiagram", zuv_diagram::Graph{}.write_json());
                p.folder.write("interfaces/hud.xui", "<interface/>");
                switch (way) {
                    case Way::tab:
                    case Way::new_file:
                    case Way::rename: {
                        // As the command line, the Inspector or the assistant hand it over.
                        p.state.open_script_tab(spelled);
                        ASSERT_EQ(p.state.script_tabs.size(), 1u);
                        EXPECT_EQ(p.state.script_tabs[0].path, path);
                        // The unsaved text marks this tab. A reload or a second tab for the same
                        // file would not have it.
                        p.state.script_tabs[0].text += "# typed\n";
                        if (way == Way::tab) p.state.open_script_tab(path);  // Assets' name
                        // The typed "player" leads to scripts/player.x, which exists, so this
                        // takes the path that opens an existing script and has to find the tab.
                        if (way == Way::new_file) p.state.new_script("player");
                        if (way == Way::rename) {
                            // The rename is given the normal name while the tab was opened under
                            // another spelling. The tab follows only if its path was brought to
                            // the normal form on opening.
                            ASSERT_TRUE(p.state.rename_file(path, "hero"));
                            EXPECT_EQ(p.state.script_tabs[0].path, "scripts/hero.x");
                            EXPECT_EQ(p.state.script_tabs[0].text, "CREATE Player[ ]# typed\n");
                            return;
                        }
                        ASSERT_EQ(p.state.script_tabs.size(), 1u) << "one file, one tab";
                        EXPECT_EQ(p.state.script_tabs[0].text, "CREATE Player[ ]# typed\n");
                        return;
                    }
                    case Way::open_project: {
                        // The project file keeps the name as written.
                        p.state.project->config.project.main_scene = spelled;
                        ASSERT_TRUE(p.state.project->save_config());
                        ASSERT_TRUE(p.state.open_project(p.folder.path()));
                        // The two names part here: scene_path holds the normal form used for
                        // comparisons, while the setting in the project file keeps what was
                        // written there.
                        EXPECT_EQ(p.state.scene_path, path);
                        EXPECT_EQ(p.state.project->config.project.main_scene, spelled);
                        // The refusal depends on comparing the given path with scene_path. If
                        // scene_path had kept the other spelling, the open scene could be deleted
                        // under its normal name.
                        EXPECT_EQ(error_text(p.state.delete_file(path)),
                                  "The active scene cannot be deleted");
                        return;
                    }
                    case Way::diagram: {
                        // A scene's reference first, then the asset list's name.
                        DiagramView view;
                        view.load_diagram(p.state, spelled);
                        EXPECT_EQ(view.path, path);
                        // The graph has no nodes, so this selection serves only as a mark. It is
                        // still there after the second load because that load recognises the path
                        // it already shows.
                        view.selection = {7};
                        view.load_diagram(p.state, path);
                        EXPECT_EQ(view.selection, std::set<std::uint32_t>{7}) << "nothing reloaded";
                        return;
                    }
                    case Way::interface: {
                        auto opened = InterfaceEditor::open(p.state, spelled);
                        ASSERT_TRUE(opened) << opened.error().text();
                        EXPECT_EQ(opened->path, path);
                        return;
                    }
                }
            }();
        }
    }
}

TEST(OneName, ANameThatLeavesTheProjectOpensNothing) {
    FilesProject p;
    p.folder.write("scripts/player.x", "CREATE Player[ ]");
    // The path leads back to an existing script, yet it is refused: the ".." in it is enough,
    // wherever it ends up.
    const std::string_view outside = "scripts/../scripts/player.x";
    const std::string refused =
        "resource path `scripts/../scripts/player.x` must stay inside the project";
    // Opening a tab returns nothing, so its refusal goes to the status line. The scene and the
    // interface hand back the same text as an error.
    p.state.open_script_tab(outside);
    EXPECT_TRUE(p.state.script_tabs.empty());
    EXPECT_EQ(status_text(p.state), refused);
    EXPECT_EQ(error_text(p.state.open_scene(outside)), refused);
    EXPECT_EQ(error_text(InterfaceEditor::open(p.state, outside)), refused);
}

// A stored reference names its file in whatever spelling it was written:
// renaming the file rewrites it to the new name in the normal form, in the
// project file, the live world, a scene file, a Diagram and a script, while
// a reference to the other file, and a text that is no path, keep every
// byte. The project opens in the renamed scene afterwards.
TEST(OneName, ARenameRewritesAReferenceInAnySpelling) {
    const std::string main = "scenes/main.zscene";
    const std::string script = "scripts/player.x";
    // Names the script by its text, but is no path inside the project.
    const std::string no_path = "scripts/../scripts/player.x";
    // The script path is what the editor treats as the entity's reference, as the texture is in
    // the sprite helper.
    const auto scripted = [](std::uint32_t id, std::string name, std::string path) {
        EntityData e = record(id, std::move(name));
        e.script = zuv_gamesys::Script{.path = std::move(path), .values = {}};
        return e;
    };
    // The scene that refers to both files: its script, and the next scene
    // as a key the format keeps.
    const auto level = [&](const std::string& main_ref, const std::string& script_ref) {
        // The main scene is stored under "next", a key kept in extra with no field of its own. The
        // rename has to find references by value there as well.
        EntityData door = scripted(0, "Door", script_ref);
        door.extra.values.insert("next", zuv_json::Value(main_ref));
        return *document_of({door}).to_text();
    };
    // The same builder makes the file before the rename and the text expected after it. The added
    // newline matches the one the editor writes at the end of a Diagram. The note must stay as it
    // is in both.
    const auto diagram = [&](const std::string& main_ref, const std::string& script_ref) {
        zuv_json::Object tree;
        tree.insert("scene", zuv_json::Value(main_ref));
        tree.insert("script", zuv_json::Value(script_ref));
        tree.insert("note", zuv_json::Value(no_path));
        return zuv_json::Value(std::move(tree)).to_text() + "\n";
    };
    const auto door_script = [&](const std::string& main_ref, const std::string& script_ref) {
        return fmt::format("GO(\"{}\")\nRUN(\"{}\")\nRUN(\"{}\")\n", main_ref, script_ref, no_path);
    };

    // The first round renames the scene, the second the script. Each checks that the reference to
    // the other file is left alone.
    for (const bool renaming_main : {true, false}) {
        const std::string& renamed = renaming_main ? main : script;
        const std::string moved = renaming_main ? "scenes/first.zscene" : "scripts/hero.x";
        for (const auto& [spelling, spelled] : spellings_of(renamed)) {
            SCOPED_TRACE(fmt::format("{} spelled with {}", renamed, spelling));
            // Only the file being renamed is referred to in the odd spelling; the other reference
            // keeps its normal form. Either of the two may be the one that has to stay the same to
            // the byte.
            const std::string main_ref = renaming_main ? spelled : main;
            const std::string script_ref = renaming_main ? script : spelled;
            FilesProject p;
            p.folder.write(script, "CREATE Player[ ]");
            // Once the project is open, the Player names the script both in this file and in the
            // live world spawned from it. The expected four references count that pair once.
            p.folder.write(
                main,
                *document_of({record(0, "Camera"), scripted(1, "Player", script_ref)}).to_text());
            p.folder.write("scenes/level.zscene", level(main_ref, script_ref));
            p.folder.write("diagrams/lift.zdiagram", diagram(main_ref, script_ref));
            p.folder.write("scripts/door.x", door_script(main_ref, script_ref));
            p.state.project->config.project.main_scene = main_ref;
            ASSERT_TRUE(p.state.project->save_config());
            // Opening the project loads the main scene through its spelled name and fills the live
            // world, which the rename must then rewrite too.
            ASSERT_TRUE(p.state.open_project(p.folder.path()));
            ASSERT_EQ(p.state.scene_path, main);

            const auto outcome = p.state.rename_file(renamed, renaming_main ? "first" : "hero");
            ASSERT_TRUE(outcome) << outcome.error().text();
            EXPECT_EQ(outcome->new_path, moved);
            // The project file or the live world, the scene file, the
            // Diagram and the script.
            EXPECT_EQ(outcome->references, 4u);
            // The reference to the renamed file takes the normal form of the new path, not the
            // spelling it had. Example: "./scenes/main.zscene" becomes "scenes/first.zscene".
            const std::string new_main = renaming_main ? moved : main_ref;
            const std::string new_script = renaming_main ? script_ref : moved;
            EXPECT_EQ(p.folder.read("scenes/level.zscene"), level(new_main, new_script));
            EXPECT_EQ(p.folder.read("diagrams/lift.zdiagram"), diagram(new_main, new_script));
            EXPECT_EQ(p.folder.read("scripts/door.x"), door_script(new_main, new_script));
            EXPECT_EQ(p.state.project->config.project.main_scene, new_main);
            const SceneFile world = zuv_gamesys::scene_file::capture_world(p.state.app.world);
            ASSERT_EQ(world.entities.size(), 2u);
            ASSERT_TRUE(world.entities[1].script);
            EXPECT_EQ(world.entities[1].script->path, new_script);

            // Opened again, the project starts in the scene it had.
            ASSERT_TRUE(p.state.open_project(p.folder.path()));
            EXPECT_EQ(p.state.project->config.project.main_scene, new_main);
            EXPECT_EQ(p.state.scene_path, renaming_main ? moved : main);
            // Camera and Player make two. The count tells the real scene from the starter scene,
            // which scene_path alone might not reveal.
            EXPECT_EQ(zuv_gamesys::scene_file::capture_world(p.state.app.world).entities.size(), 2u)
                << "the scene with its Player, not a blank starter";
        }
    }
}

TEST(ScriptTabs, OpeningAnOpenScriptSelectsItsTab) {
    FilesProject p;
    p.folder.write("scripts/a.x", "CREATE A[ ]");
    p.folder.write("scripts/b.x", "CREATE B[ ]");
    p.state.open_script_tab("scripts/a.x");
    p.state.open_script_tab("scripts/b.x");
    EXPECT_EQ(p.state.active_tab, 1u);
    // Opening a script that has a tab already only moves the active index, from 1 back to 0. No
    // tab is added and the order stays.
    p.state.open_script_tab("scripts/a.x");
    EXPECT_EQ(p.state.script_tabs.size(), 2u);
    EXPECT_EQ(p.state.active_tab, 0u);
    const ScriptTab& a = p.state.script_tabs[0];
    EXPECT_EQ(a.text, "CREATE A[ ]");
    EXPECT_EQ(a.saved_text, "CREATE A[ ]");
    EXPECT_EQ(a.error, std::nullopt);
}

TEST(ScriptTabs, ABrokenScriptOpensWithItsError) {
    FilesProject p;
    const std::string broken = "STRING S: 'open";
    p.folder.write("scripts/broken.x", broken);
    // The expected message comes from the checker itself, run on the same path and source, so this
    // test does not depend on how the message is worded. The quote that is left open is what makes
    // the script fail.
    const auto expected = zuv_script::check_source("scripts/broken.x", broken);
    ASSERT_TRUE(expected);
    p.state.open_script_tab("scripts/broken.x");
    ASSERT_EQ(p.state.script_tabs.size(), 1u);
    EXPECT_EQ(p.state.script_tabs[0].error, expected->text());
}

TEST(ScriptTabs, UnreadableScriptsOpenNoTab) {
    FilesProject p;
    // Neither 0xFF nor 0xFE can occur in UTF-8, so the file exists but cannot be held as text.
    // Opening it fails just as opening a missing one does.
    p.folder.write("scripts/binary.x", std::string("\xff\xfe", 2));
    p.state.open_script_tab("scripts/missing.x");
    p.state.open_script_tab("scripts/binary.x");
    EXPECT_TRUE(p.state.script_tabs.empty());
    EXPECT_EQ(p.state.active_tab, std::nullopt);

    EditorState state;
    state.open_script_tab("scripts/missing.x");
    EXPECT_TRUE(state.script_tabs.empty());
}

TEST(ScriptTabs, SavingWritesTheTextEvenWithErrors) {
    FilesProject p;
    p.folder.write("scripts/a.x", "CREATE A[ ]");
    p.state.open_script_tab("scripts/a.x");
    // This reference points into the tab list. It stays valid below because saving adds and
    // removes no tab.
    ScriptTab& tab = p.state.script_tabs[0];

    tab.text = "CREATE A[ ]\nCREATE B[ ]";
    p.state.save_script_tab(0);
    EXPECT_EQ(p.folder.read("scripts/a.x"), "CREATE A[ ]\nCREATE B[ ]");
    // Equal texts are what marks the tab as having no unsaved changes.
    EXPECT_EQ(tab.saved_text, tab.text);
    EXPECT_EQ(tab.error, std::nullopt);
    EXPECT_EQ(status_text(p.state), "Saved scripts/a.x");

    // A script that does not compile is still written, so no work is lost. The error is kept on
    // the tab and the status line says so as well.
    tab.text = "STRING S: 'open";
    p.state.save_script_tab(0);
    EXPECT_EQ(p.folder.read("scripts/a.x"), "STRING S: 'open");
    ASSERT_TRUE(tab.error);
    EXPECT_EQ(status_text(p.state), fmt::format("Saved with errors: {}", *tab.error));

    // There is one tab, so index 1 is past the end. That is a mistake of the caller and raises
    // Fatal instead of being ignored.
    EXPECT_THROW(p.state.save_script_tab(1), zuv_base::Fatal);
}

TEST(ScriptTabs, AFailedSaveLeavesTheTab) {
    FilesProject p;
    p.folder.write("scripts/a.x", "CREATE A[ ]");
    p.state.open_script_tab("scripts/a.x");
    // A folder in place of the file makes the write fail on any account, whatever its permissions.
    fs::remove(p.folder.path() / "scripts/a.x");
    fs::create_directories(p.folder.path() / "scripts/a.x");
    p.state.script_tabs[0].text = "CREATE B[ ]";
    p.state.save_script_tab(0);
    // saved_text keeps the text of the last successful save, so the tab still counts as changed
    // and the user can try again.
    EXPECT_EQ(p.state.script_tabs[0].saved_text, "CREATE A[ ]");
}

// A tab holds a script whole up to the editable limit; a larger file
// opens cut to its start, never splitting a character, read-only.
TEST(ScriptTabs, AFilePastTheEditableLimitOpensCutAndIsNeverWritten) {
    FilesProject p;
    // Tiny limits stand in for the real ones. Up to 16 bytes a file opens whole; beyond that, only
    // the first 8 bytes at most are shown.
    p.state.script_tab_limits = {.editable = 16, .shown = 8};
    struct Case {
        std::string name;
        std::string text;
        std::string held;  // the tab's text
        bool cut = false;
    };
    // "CREATE Sixteen[]" is exactly 16 bytes and so still whole, which shows that the limit itself
    // is allowed. "CREATE Seventeen[]" has 18 and is cut to its first 8, "CREATE S".
    const Case cases[] = {
        {.name = "scripts/limit.x", .text = "CREATE Sixteen[]", .held = "CREATE Sixteen[]"},
        {.name = "scripts/over.x", .text = "CREATE Seventeen[]", .held = "CREATE S", .cut = true},
        // "é" takes bytes 8 and 9: the cut at 8 bytes stops before it.
        {.name = "scripts/split.x",
         .text = "# abcde\u00e9 and more than sixteen",
         .held = "# abcde",
         .cut = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.folder.write(c.name, c.text);
        p.state.open_script_tab(c.name);
        ASSERT_TRUE(p.state.active_tab);
        // Fetched again in each round, because opening another tab can move the list's storage and
        // leave an older reference dangling.
        ScriptTab& tab = p.state.script_tabs[*p.state.active_tab];
        EXPECT_EQ(tab.path, c.name);
        EXPECT_EQ(tab.text, c.held);
        // The saved text is cut in the same way, so a tab that was just opened does not look
        // edited.
        EXPECT_EQ(tab.saved_text, c.held);
        EXPECT_EQ(tab.cut, c.cut);
        if (!c.cut) continue;
        EXPECT_EQ(tab.error, std::nullopt) << "a start is not checked as a whole script";
        // Writing this text back would replace the entire script with its first few bytes. The
        // save must therefore leave the file alone for a cut tab, even after typing.
        tab.text += "typed";
        p.state.save_script_tab(*p.state.active_tab);
        EXPECT_EQ(p.folder.read(c.name), c.text) << "the file keeps its whole text";
    }
}

TEST(ScriptTabs, AMissingScriptSaysSo) {
    FilesProject p;
    p.state.open_script_tab("scripts/missing.x");
    EXPECT_TRUE(p.state.script_tabs.empty());
    EXPECT_EQ(status_text(p.state), "reading scripts/missing.x: No such file or directory");
}

// ---- sound preview ------------------------------------------------------

// A mono 16-bit WAV file of `frames` frames at 8 kHz.
std::string wav(std::uint32_t frames) {
    // WAV stores its numbers with the lowest byte first. Taking them apart by shifts gives the
    // same file whatever byte order the machine has.
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    // One channel of 16-bit samples takes 2 bytes a frame. For 800 frames that is 1600 bytes of
    // sound and a RIFF size of 36 + 1600 = 1636, as the size leaves out the first 8 bytes of the
    // file.
    const std::uint32_t data = frames * 2;
    std::string out = "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
                      u32(16000) + u16(2) + u16(16) + "data" + u32(data);
    // A rising ramp gives sound that is not silent. The cast wraps at 65536, so frame 219 (65700)
    // is stored as 164.
    for (std::uint32_t i = 0; i < frames; ++i) out += u16(static_cast<std::uint16_t>(i * 300));
    return out;
}

// An output device the test pulls buffers from by hand.
class PulledDevice final : public zuv_audio::OutputBackend {
  public:
    zuv_base::Result<zuv_audio::OpenedDevice> open_default(
        zuv_audio::DeviceCallback callback) override {
        // The callback is kept and not called here. No audio thread exists, so playback moves on
        // only when a test calls pull, and the result does not depend on timing.
        callback_ = std::move(callback);
        struct Stream final : zuv_audio::DeviceStream {
            zuv_base::Result<void> start() override { return {}; }
        };
        return zuv_audio::OpenedDevice{{}, std::make_unique<Stream>()};
    }
    // Mixes `frames` frames of F32 stereo.
    void pull(std::size_t frames) {
        // Two channels of 4-byte floats: 48000 frames ask for 384000 bytes. The size of the buffer
        // is what tells the mixer how far to advance.
        std::vector<std::byte> buffer(frames * 2 * sizeof(float));
        // The device must have been opened before the first pull, since open_default is what
        // supplies the callback.
        callback_(buffer);
    }

  private:
    zuv_audio::DeviceCallback callback_;
};

// Adds three sound files and an Audio resource to the files project. The bad one has a sound's
// extension but no sound in it, for the failure case.
struct PreviewProject : FilesProject {
    // Shared with the Audio resource, so the test can pull from the very device that the preview
    // plays on.
    std::shared_ptr<PulledDevice> device = std::make_shared<PulledDevice>();
    explicit PreviewProject(bool with_device = true) {
        folder.write("sounds/a.wav", wav(800));
        folder.write("sounds/b.wav", wav(800));
        folder.write("sounds/bad.wav", "not a sound");
        state.app.world.insert_resource(with_device ? zuv_audio::Audio(true, device)
                                                    : zuv_audio::Audio(false));
    }
    // The resource is used without a check for null, so this must not be called on a project whose
    // Audio has been removed.
    bool previewing() {
        return state.app.world.get_resource_mut<zuv_audio::Audio>()->is_previewing();
    }
};

TEST(SoundPreview, TheSameSoundTogglesAndReplaysOnceEnded) {
    PreviewProject p;
    p.state.preview_audio("sounds/a.wav");
    EXPECT_EQ(p.state.previewed_clip, "sounds/a.wav");
    EXPECT_TRUE(p.previewing());
    EXPECT_EQ(p.state.status, std::nullopt);

    // The same sound while it still plays means stop: both the sound and the remembered name go.
    p.state.preview_audio("sounds/a.wav");
    EXPECT_EQ(p.state.previewed_clip, std::nullopt);
    EXPECT_FALSE(p.previewing());

    p.state.preview_audio("sounds/a.wav");
    ASSERT_TRUE(p.previewing());
    p.device->pull(48000);  // a second of output outlasts the 0.1 s sound
    ASSERT_FALSE(p.previewing());
    // A sound that ends by itself leaves its name behind. The next call must therefore ask whether
    // something is still playing, not just compare names, or it would stop a silent preview
    // instead of starting it again.
    EXPECT_EQ(p.state.previewed_clip, "sounds/a.wav");
    p.state.preview_audio("sounds/a.wav");
    EXPECT_TRUE(p.previewing());
    EXPECT_EQ(p.state.previewed_clip, "sounds/a.wav");
}

TEST(SoundPreview, AnotherSoundTakesOverAndFailuresKeepTheClip) {
    PreviewProject p;
    p.state.preview_audio("sounds/a.wav");
    p.state.preview_audio("sounds/b.wav");
    EXPECT_EQ(p.state.previewed_clip, "sounds/b.wav");
    EXPECT_TRUE(p.previewing());

    // The remembered name changes only when a new preview starts, so a file that cannot be decoded
    // leaves b.wav as the current one.
    p.state.preview_audio("sounds/bad.wav");
    EXPECT_EQ(p.state.previewed_clip, "sounds/b.wav");

    p.state.stop_audio_preview();
    EXPECT_EQ(p.state.previewed_clip, std::nullopt);
    EXPECT_FALSE(p.previewing());
}

// Having no device is not treated as a failure: the clip is remembered as if it played, and the
// status line explains the silence.
TEST(SoundPreview, WithoutADeviceThePreviewIsSilentAndSaysSo) {
    PreviewProject p(false);
    p.state.preview_audio("sounds/a.wav");
    EXPECT_EQ(p.state.previewed_clip, "sounds/a.wav");
    EXPECT_EQ(status_text(p.state), "No audio output device found, so previews are silent");
}

TEST(SoundPreview, NothingHappensWithoutAProjectOrAudio) {
    PreviewProject p;
    p.state.app.world.remove_resource<zuv_audio::Audio>();
    p.state.preview_audio("sounds/a.wav");
    EXPECT_EQ(p.state.previewed_clip, std::nullopt);
    // Set by hand, as no preview can start here. Stopping has to clear the name even when there is
    // no Audio resource to stop.
    p.state.previewed_clip = "sounds/a.wav";
    p.state.stop_audio_preview();
    EXPECT_EQ(p.state.previewed_clip, std::nullopt);

    // The opposite case: the audio is ready but there is no project to find the file in.
    PreviewProject q;
    q.state.project.reset();
    q.state.preview_audio("sounds/a.wav");
    EXPECT_EQ(q.state.previewed_clip, std::nullopt);
    EXPECT_FALSE(q.previewing());
}

// ---- prefabs ------------------------------------------------------------

TEST(Prefab, SavesTheSubtreeWithItsRootAtTheOrigin) {
    FilesProject p;
    // Door comes second, after Floor, so that its number in the scene (1) differs from its number
    // in the prefab (0). Handle is a child of Door and has to be carried along; Floor must not be.
    EntityData door = record(1, "Door");
    door.transform.translation = {40.0f, 2.0f, -7.0f};
    door.transform.scale = {2.0f, 2.0f, 2.0f};
    EntityData handle = record(2, "Handle", 1);
    handle.transform.translation = {0.5f, 1.0f, 0.0f};
    const auto spawned = spawn_into(p.state, document_of({record(0, "Floor"), door, handle}));
    ASSERT_EQ(spawned.size(), 3u);

    const auto path = p.state.save_as_prefab(spawned[1]);
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(*path, "fabs/Door.zfab");
    auto saved = SceneFile::parse(p.folder.read(*path));
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(saved->version, 1u);
    ASSERT_EQ(saved->entities.size(), 2u);
    EXPECT_EQ(saved->entities[0].name, "Door");
    // Only the translation of the root is reset, so the prefab can be placed anywhere. Its scale
    // is part of the object and stays.
    EXPECT_EQ(saved->entities[0].transform.translation, (zuv_base::Vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(saved->entities[0].transform.scale, (zuv_base::Vec3{2.0f, 2.0f, 2.0f}));
    EXPECT_EQ(saved->entities[1].name, "Handle");
    // Records are numbered anew inside the prefab, so the parent changes from 1 to 0 with its
    // target.
    EXPECT_EQ(saved->entities[1].parent, 0u);
    // A child's position is relative to its parent, so moving the root to the origin leaves it as
    // it was.
    EXPECT_EQ(saved->entities[1].transform.translation, (zuv_base::Vec3{0.5f, 1.0f, 0.0f}));
    EXPECT_EQ(status_text(p.state),
              "Saved fabs/Door.zfab: place it from Assets → Fabs, or spawn it with "
              "INVOKE(\"Door\")");
    EXPECT_EQ(p.state.assets, std::vector<std::string>{"fabs/Door.zfab"});
    // The live object has not moved.
    EXPECT_EQ(zuv_gamesys::scene_file::capture_world(p.state.app.world).entities[1].transform,
              door.transform);
}

TEST(Prefab, FileNamesComeFromTheObjectsName) {
    struct Case {
        std::string_view name;
        std::string_view outcome;  // the path, or the error
    };
    // Letters, case and inner spaces are kept and spaces at the edges are trimmed, while "#", "!"
    // and "?" each become an underscore. So "#!?" gives three underscores, which is still a usable
    // name, but a name of spaces alone is refused.
    const Case cases[] = {
        {"Door #2", "fabs/Door _2.zfab"},        {"#!?", "fabs/___.zfab"},
        {"  Crate  ", "fabs/Crate.zfab"},        {"Tür", "fabs/Tür.zfab"},
        {"   ", "Give the object a name first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesProject p;
        const auto spawned = spawn_into(p.state, document_of({record(0, std::string(c.name))}));
        const auto path = p.state.save_as_prefab(spawned[0]);
        EXPECT_EQ(path ? *path : path.error().text(), c.outcome);
    }
}

TEST(Prefab, AnUnnamedObjectIsAnEntityAndASecondSaveOverwrites) {
    FilesProject p;
    // Spawned directly and without a name, which is not the same as a blank name: this object is
    // saved as "Entity", while blanks are refused.
    const Entity unnamed = p.state.app.world.spawn();
    EXPECT_EQ(p.state.save_as_prefab(unnamed), "fabs/Entity.zfab");
    const std::string first = p.folder.read("fabs/Entity.zfab");
    EXPECT_EQ(p.state.save_as_prefab(unnamed), "fabs/Entity.zfab");
    EXPECT_EQ(p.folder.read("fabs/Entity.zfab"), first);
    // Counting the folder's files shows that the second save replaced the first and left neither a
    // numbered copy nor a temporary file.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(p.folder.path() / "fabs"))
        ++files;
    EXPECT_EQ(files, 1u);

    EditorState state;
    EXPECT_EQ(error_text(state.save_as_prefab(state.app.world.spawn())), "Open a project first");
}

TEST(Prefab, ANonFiniteValueIsRefused) {
    FilesProject p;
    EntityData lamp = record(0, "Lamp");
    // JSON has no way to write NaN, so the value has to be caught while the document is turned
    // into text.
    lamp.transform.scale = {1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
    const auto spawned = spawn_into(p.state, document_of({lamp}));
    const auto path = p.state.save_as_prefab(spawned[0]);
    ASSERT_FALSE(path);
    EXPECT_TRUE(path.error().text().starts_with("cannot write scene file: entity 0 `"))
        << path.error().text();
    // The text is made before the disk is touched, so a refused prefab leaves no empty folder
    // behind.
    EXPECT_FALSE(p.folder.exists("fabs"));
}

}  // namespace
}  // namespace zuv_editor
