/*
 * Checks the import dialog's filters and how file dialogs are turned into zenity calls and
 * answers. The filters are also passed through the scripted dialogs, which need no outside
 * program. The zenity tests put a shell script named `zenity` first on PATH, show a dialog, and
 * compare both the answer read from the script's output and the arguments it recorded. The last
 * two tests separate a cancel, which is an empty success, from a failure, which is an error.
 */
#include "zuv_editor_platform/file_dialogs.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "fake_programs.hpp"
#include "zuv_editor_platform/scripted_file_dialogs.hpp"

namespace {

namespace fs = std::filesystem;
using zuv_editor::FileDialog;
using zuv_editor::FileDialogKind;
using zuv_editor::FileFilter;
using zuv_editor_test::FakePrograms;
using Args = std::vector<std::string>;
using Paths = std::vector<fs::path>;

TEST(ImportDialog, OffersTheSevenFiltersEverythingFirst) {
    const auto filters = zuv_editor::import_file_filters();
    std::vector<std::string> names;
    for (const FileFilter& f : filters) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Everything Zuv can use", "Sounds", "Images",
                                               "Videos", "Data and Markdown", "3D models",
                                               "Scripts, scenes and diagrams"}));
    // Everything: the documents and interfaces, then images, videos, data,
    // sounds and models, each in its own filter's order.
    std::vector<std::string> everything = filters[6].extensions;
    // "xui" is missing from the scripts filter at index 6, so it is added by hand before the other
    // groups follow.
    everything.push_back("xui");
    for (int group : {2, 3, 4, 1, 5}) {
        everything.insert(everything.end(), filters[group].extensions.begin(),
                          filters[group].extensions.end());
    }
    // The order counts as well as the content. With the sizes checked below, the list holds 3 + 1
    // + 18 + 10 + 11 + 7 + 6 = 56 extensions.
    EXPECT_EQ(filters[0].extensions, everything);
    EXPECT_EQ(filters[1].extensions,
              (std::vector<std::string>{"wav", "mp3", "ogg", "oga", "flac", "aac", "m4a"}));
    EXPECT_EQ(filters[5].extensions,
              (std::vector<std::string>{"obj", "glb", "gltf", "fbx", "usdz", "stl"}));
    EXPECT_EQ(filters[6].extensions, (std::vector<std::string>{"x", "zscene", "zdiagram"}));
    EXPECT_EQ(filters[2].extensions.size(), 18u);
    EXPECT_EQ(filters[3].extensions.size(), 10u);
    EXPECT_EQ(filters[4].extensions.size(), 11u);

    // Through the scripted dialogs, as the code serving an import sees it.
    zuv_editor::ScriptedFileDialogs dialogs;
    // One answer is queued for two dialogs, so the second call meets an empty queue.
    dialogs.answers.push_back(Paths{"/in/a.png", "/in/b.wav"});
    zuv_editor::FileDialogs& shown = dialogs;
    EXPECT_EQ(shown.show(zuv_editor::import_files_dialog("/game")),
              (Paths{"/in/a.png", "/in/b.wav"}));
    EXPECT_EQ(shown.show(zuv_editor::import_files_dialog("/game")),
              Paths{});  // nothing left: cancelled
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, FileDialogKind::pick_files);
    EXPECT_EQ(dialogs.shown[0].title, "Import files");
    EXPECT_EQ(dialogs.shown[0].start_folder, fs::path("/game"));
    EXPECT_TRUE(std::ranges::equal(dialogs.shown[0].filters, filters));
}

TEST(ZenityDialogs, TheImportDialogAsZenityArguments) {
    FakePrograms fakes;
    // The shell's printf turns each `\n` into a line feed, giving one path per line. The space in
    // `a b.png` shows that the answer is split at line feeds only.
    fakes.add_recording("zenity", "printf '/in/a b.png\\n/in/c.wav\\n'\n");
    auto chosen = zuv_editor::ZenityFileDialogs().show(zuv_editor::import_files_dialog("/game"));
    ASSERT_TRUE(chosen) << chosen.error().text();
    EXPECT_EQ(*chosen, (Paths{"/in/a b.png", "/in/c.wav"}));

    const auto args = fakes.arguments_of("zenity");
    ASSERT_TRUE(args);
    // Five fixed arguments and one for each of the seven filters make 12, so the filters stand at
    // indexes 5 to 11. The assertion ends the test before at() could throw on a shorter list.
    ASSERT_EQ(args->size(), 12u);
    EXPECT_EQ((Args{args->begin(), args->begin() + 5}),
              (Args{"--file-selection", "--title=Import files", "--multiple", "--separator=\n",
                    "--filename=/game/"}));
    // Only the start is compared: the four script and interface extensions, then the first images.
    // The closing space makes sure that `*.jpg` is a whole entry.
    EXPECT_TRUE(args->at(5).starts_with(
        "--file-filter=Everything Zuv can use | *.x *.zscene *.zdiagram *.xui *.png *.jpg "))
        << args->at(5);
    EXPECT_EQ(args->at(6), "--file-filter=Sounds | *.wav *.mp3 *.ogg *.oga *.flac *.aac *.m4a");
    EXPECT_EQ(args->at(10), "--file-filter=3D models | *.obj *.glb *.gltf *.fbx *.usdz *.stl");
    EXPECT_EQ(args->at(11), "--file-filter=Scripts, scenes and diagrams | *.x *.zscene *.zdiagram");
}

TEST(ZenityDialogs, KindsStartingPlacesAndAnswers) {
    FakePrograms fakes;
    // Each row pairs a dialog with a script body, the exact arguments expected and the paths
    // returned. Without a start folder or file name there is no `--filename`; with `/p` and
    // `a.zscene` they are joined into `/p/a.zscene`. The save row answers with another name, so
    // the result must come from the output and not from the proposal.
    const struct {
        const char* what;
        FileDialog dialog;
        const char* fake;
        Args args;
        Paths chosen;
    } rows[] = {
        {"a folder",
         {.kind = FileDialogKind::pick_folder, .title = "Open a Zuv project folder"},
         "echo /home/me/game\n",
         {"--file-selection", "--title=Open a Zuv project folder", "--directory"},
         {"/home/me/game"}},
        {"a file to save",
         {.kind = FileDialogKind::save_file,
          .title = "Save",
          .start_folder = "/p",
          .file_name = "a.zscene"},
         "echo /p/b.zscene\n",
         {"--file-selection", "--title=Save", "--save", "--confirm-overwrite",
          "--filename=/p/a.zscene"},
         {"/p/b.zscene"}},
        {"one file, cancelled",
         {.kind = FileDialogKind::pick_file, .title = "Import a Zuv publisher key"},
         "exit 1\n",
         {"--file-selection", "--title=Import a Zuv publisher key"},
         {}},
    };
    for (const auto& row : rows) {
        // arguments_of takes whatever record exists, so one left by the row before could be
        // compared in place of this row's.
        fs::remove(fakes.record("zenity"));
        fakes.add_recording("zenity", row.fake);
        auto chosen = zuv_editor::ZenityFileDialogs().show(row.dialog);
        ASSERT_TRUE(chosen) << row.what << ": " << chosen.error().text();
        EXPECT_EQ(*chosen, row.chosen) << row.what;
        EXPECT_EQ(fakes.arguments_of("zenity"), row.args) << row.what;
    }
}

// Exit code 1 alone is a cancel, as in the test above; the first row adds text on the error
// stream, and that makes it a failure. The message carries that text with the white space at its
// end trimmed, and has no colon after the exit code when there is no text. In the last row `$$` is
// the script's own process id, so it ends by signal 15 and has no exit code to report.
TEST(ZenityDialogs, FailuresAreErrorsNotCancels) {
    FakePrograms fakes;
    const FileDialog dialog{.kind = FileDialogKind::pick_folder, .title = "Export the game into…"};
    const struct {
        const char* fake;
        const char* error;
    } rows[] = {
        {"echo 'Gtk-WARNING **: cannot open display: ' >&2; exit 1\n",
         "showing the dialog `Export the game into…`: zenity ended with exit code 1: "
         "Gtk-WARNING **: cannot open display:"},
        {"exit 5\n", "showing the dialog `Export the game into…`: zenity ended with exit code 5"},
        {"kill -TERM $$\n",
         "showing the dialog `Export the game into…`: zenity ended with signal 15"},
    };
    for (const auto& row : rows) {
        // The arguments do not matter here, so the plain script is used, and each row overwrites
        // the one before.
        fakes.add("zenity", row.fake);
        auto chosen = zuv_editor::ZenityFileDialogs().show(dialog);
        ASSERT_FALSE(chosen) << row.fake;
        EXPECT_EQ(chosen.error().text(), row.error);
    }
}

}  // namespace
