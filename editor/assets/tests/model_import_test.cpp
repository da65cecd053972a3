/*
 * Runs import_model directly, without the background worker, and checks the path it returns, the
 * error it gives and what is left in "models". Formats that need a conversion go through a fake
 * Blender whose recorded arguments are checked too, while plain OBJ files are used or copied as
 * they are. The fixture gives each test an outside folder for sources and a project folder of its
 * own. The last tests cover the helpers that pick a failure reason and recognise an installed
 * Blender.
 */
#include "zuv_editor_assets/model_import.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "fake_blender.hpp"
#include "fake_programs.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using testing::FakeBlender;
using zuv_editor_test::TempFolder;

// A complete OBJ that names no material library, so its import takes the path without Blender.
constexpr std::string_view kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// What lies in "models", hidden entries included.
std::vector<std::string> models_entries(const fs::path& project) {
    std::vector<std::string> names;
    // With an error code a missing "models" folder gives an empty list instead of an exception, so
    // a test can ask for the entries before anything was imported.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(project / "models", ec))
        names.push_back(entry.path().filename().string());
    // The order of a directory listing is unspecified; sorting lets the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

class ModelImportTest : public ::testing::Test {
  protected:
    TempFolder outside;
    TempFolder project_folder;
    // Declared after project_folder because it is computed from it. The canonical form has
    // symbolic links resolved, in case the temporary folder lies behind one.
    fs::path project = fs::canonical(project_folder.path());
};

TEST_F(ModelImportTest, ConvertedModelsGetFoldersOfTheirOwnAndNothingIsLeftOver) {
    FakeBlender blender(FakeBlender::Behaviour::writes_model);
    const fs::path source = outside.write("barrel.glb", "glTF");
    auto first = import_model(source, project);
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(*first, "models/barrel/barrel.zmodel");
    auto second = import_model(source, project);
    ASSERT_TRUE(second) << second.error().text();
    EXPECT_EQ(*second, "models/barrel-2/barrel-2.zmodel");

    EXPECT_EQ(models_entries(project), (std::vector<std::string>{"barrel", "barrel-2"}));
    EXPECT_TRUE(fs::exists(project / "models/barrel-2/frame-0-0.mesh"));
    EXPECT_FALSE(fs::exists(project / "models/barrel-2/import.py"));
    EXPECT_FALSE(fs::exists(project / "models/barrel-2/geometry.zmodel"));
    const std::string arguments = blender.arguments();
    // The fake records one argument a line, so this text also fixes the order of the options and
    // that nothing stands between them.
    EXPECT_NE(arguments.find("--background\n--factory-startup\n--disable-autoexec\n"
                             "--python-exit-code\n1\n--python\n"),
              std::string::npos)
        << arguments;
    EXPECT_NE(arguments.find("--\n" + source.string() + "\n"), std::string::npos) << arguments;
}

// The folder of a conversion that an editor was killed in goes with the
// next import into the same project.
TEST_F(ModelImportTest, AConversionFolderAKilledEditorLeftGoesWithTheNextImport) {
    FakeBlender blender(FakeBlender::Behaviour::writes_model);
    // The child exits at once and is reaped by waitpid, which leaves an id of a process that has
    // ended. The folder name below carries that id, as if its editor were gone.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string left = fmt::format("models/.zuv-model-import.{}-0.tmp", ended);
    project_folder.write(left + "/import.py", "# the conversion script");
    // The time has to be set after the script is written, because adding an entry to a folder
    // updates the folder's own time.
    fs::last_write_time(project / left, fs::file_time_type::clock::now() - std::chrono::days(1));
    auto imported = import_model(outside.write("barrel.glb", "glTF"), project);
    ASSERT_TRUE(imported) << imported.error().text();
    EXPECT_EQ(models_entries(project), std::vector<std::string>{"barrel"});
}

TEST_F(ModelImportTest, FailedConversionsSayWhyAndLeaveNothingInModels) {
    const fs::path source = outside.write("crate.fbx", "fbx");
    struct Case {
        FakeBlender::Behaviour behaviour;
        std::string_view errors;
        std::string reason;
    };
    // The second case ends in a carriage return, a line of blanks and a newline; the reason has to
    // be the line before them, without the "\r" and without the "Traceback:" above it.
    for (const Case& c :
         {Case{FakeBlender::Behaviour::writes_nothing, "",
               "Blender produced no mesh. Check that Blender 4.5 or newer is installed"},
          Case{FakeBlender::Behaviour::fails,
               "Traceback:\nRuntimeError: The file contains no importable mesh geometry\r\n  \n",
               "RuntimeError: The file contains no importable mesh geometry"}}) {
        SCOPED_TRACE(c.reason);
        FakeBlender blender(c.behaviour, c.errors);
        auto imported = import_model(source, project);
        ASSERT_FALSE(imported);
        EXPECT_EQ(imported.error().text(),
                  fmt::format("Could not import {}. {}", source.string(), c.reason));
        EXPECT_TRUE(models_entries(project).empty());
    }
}

TEST_F(ModelImportTest, BlenderThatCannotBeStartedIsNamed) {
    const fs::path source = outside.write("crate.stl", "solid");
    {
        ::setenv("ZUV_BLENDER", "/nonexistent", 1);
        auto imported = import_model(source, project);
        ::unsetenv("ZUV_BLENDER");
        ASSERT_FALSE(imported);
        EXPECT_EQ(imported.error().contexts().front(), "starting Blender at /nonexistent");
    }
    // Created after the variable is unset again, so what it puts back at the end of the test is an
    // environment without the bad path.
    testing::NoBlender none;
    auto imported = import_model(source, project);
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().text(),
              "Install Blender 4.5 or newer for this format, or set ZUV_BLENDER to its executable");
    EXPECT_TRUE(models_entries(project).empty());
}

TEST_F(ModelImportTest, PlainObjFilesAreUsedInPlaceOrCopied) {
    struct Case {
        std::string_view relative;  // inside the project; empty: outside
        std::string_view model;
    };
    // The order gives the numbers: the first outside file takes crate.obj and each later copy the
    // next free name, up to crate-5.obj. Inside the project "art" is used in place, while files in
    // "build", "target" and a dot folder are copied to "models".
    for (const Case& c :
         {Case{"art/crate.obj", "art/crate.obj"}, Case{"", "models/crate.obj"},
          Case{"", "models/crate-2.obj"}, Case{"build/crate.obj", "models/crate-3.obj"},
          Case{"target/crate.obj", "models/crate-4.obj"},
          Case{".cache/crate.obj", "models/crate-5.obj"}}) {
        SCOPED_TRACE(c.model);
        const fs::path source = c.relative.empty()
                                    ? outside.write("crate.obj", kTriangle)
                                    : project_folder.write(std::string(c.relative), kTriangle);
        auto imported = import_model(source, project);
        ASSERT_TRUE(imported) << imported.error().text();
        EXPECT_EQ(*imported, c.model);
    }
    const auto entries = models_entries(project);
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                             [](const std::string& n) { return n.starts_with(".tmp"); }));
}

TEST_F(ModelImportTest, OnlyAnObjThatNamesMaterialsNeedsBlender) {
    struct Case {
        std::string_view name;
        std::string_view text;
        bool needs;
    };
    // The keyword counts at the start of a line, after blanks too, but not inside a comment, and
    // "b.OBJ" shows that the extension's case doesn't matter. The other formats need Blender even
    // when the file is empty or has no extension.
    for (const Case& c :
         {Case{"a.obj", "# mtllib in a comment\nv 0 0 0\n", false},
          Case{"b.OBJ", "  mtllib b.mtl\n", true}, Case{"c.glb", "", true}, Case{"d", "", true}}) {
        SCOPED_TRACE(c.name);
        auto needs = needs_blender(outside.write(std::string(c.name), c.text));
        ASSERT_TRUE(needs) << needs.error().text();
        EXPECT_EQ(*needs, c.needs);
    }
    EXPECT_EQ(needs_blender(outside.write("e.obj", "v \xff\n")).error().text(),
              "stream did not contain valid UTF-8");
}

TEST_F(ModelImportTest, AStemOfDotsBecomesModel) {
    // The name "..obj" has the stem "." and the extension ".obj". A dot means the folder itself in
    // a path, so the import falls back to the stem "model".
    auto imported = import_model(outside.write("..obj", kTriangle), project);
    ASSERT_TRUE(imported) << imported.error().text();
    EXPECT_EQ(*imported, "models/model.obj");
}

TEST(BlenderFailureReason, TakesTheLastMeaningfulLine) {
    struct Case {
        std::string_view errors, output, reason;
    };
    // Error output comes first; standard output is used when the errors are blank, skipping the
    // "Blender quit" line. With neither, the general sentence about the missing mesh is given.
    for (const Case& c :
         {Case{"first\nlast error\n\n  \n", "out", "last error"},
          Case{"", "progress\nlast output\r\nBlender quit\n", "last output"},
          Case{" \n", "Blender quit\n",
               "Blender produced no mesh. Check that Blender 4.5 or newer is installed"}}) {
        EXPECT_EQ(blender_failure_reason(c.errors, c.output), c.reason);
    }
}

TEST(BlenderCandidate, NeedsAVersionAndTheProgram) {
    TempFolder folder;
    folder.write("Blender 4.5.1/blender.exe", "");
    folder.write("Blender 4.x/blender.exe", "");
    // A folder named like the program, so a check that merely asks whether the path exists would
    // accept it.
    fs::create_directories(folder / "Blender 5.0/blender.exe");
    EXPECT_EQ(blender_candidate(folder / "Blender 4.5.1"),
              (BlenderCandidate{{4, 5, 1}, folder / "Blender 4.5.1/blender.exe"}));
    EXPECT_EQ(blender_candidate(folder / "Blender 4.x"), std::nullopt);
    EXPECT_EQ(blender_candidate(folder / "Blender 5.0"), std::nullopt) << "a folder, no program";
}

}  // namespace
}  // namespace zuv_editor
