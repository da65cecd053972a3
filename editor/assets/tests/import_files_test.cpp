/*
 * Checks how files from outside enter a project: which are refused, what folder and name the
 * others get, and what the status and console say. A plain file is done when import_file returns
 * its path, while a model returns an empty optional and goes on in the background, so those tests
 * start an import, poll with finish_imports and then read the status. The fixture's project state
 * and ModelImports are shared by the start, the polling and the checks. Conversions that succeed
 * run a fake program in Blender's place.
 */
#include "zuv_editor_assets/import_files.hpp"

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "common/files_fixture.hpp"
#include "fake_blender.hpp"
#include "fake_programs.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using testing::FakeBlender;

// The bytes have to form a real PNG because the import reads the picture, as the refusal of
// "fake.png" shows. One opaque red pixel is enough: width 1, height 1, 4 channels and a row stride
// of 4 bytes.
std::string png_file() {
    const std::uint8_t pixels[4] = {255, 0, 0, 255};
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &out, 1, 1, 4, pixels, 4);
    return out;
}

// A quarter of a second of 8 kHz mono silence.
std::string wav_file() {
    // Writes the low n bytes of v, lowest first, as RIFF stores numbers: le(4000, 4) gives A0 0F
    // 00 00, since 4000 is 0x0FA0.
    const auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
        return s;
    };
    // 2000 samples at 8000 a second last 0.25 s. At 2 bytes each the data takes 4000 bytes, so the
    // RIFF size is 36 + 4000 = 4036, which is the file without its first 8 bytes.
    const std::uint32_t samples = 2000;
    return "RIFF" + le(36 + samples * 2, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(samples * 2, 4) +
           std::string(samples * 2, '\0');
}

class ImportFilesTest : public ::testing::Test {
  protected:
    std::string status() const { return files.state.status ? files.state.status->text : ""; }
    // Polls until no import is pending (ten seconds at most).
    void finish_imports() {
        // A timeout doesn't fail here; it shows up in the caller's checks of the status, which
        // then still holds an earlier text.
        for (int i = 0; i < 1000 && poll_model_imports(files.state, imports); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Members are destroyed in reverse order, so imports goes first and its worker is stopped
    // while the project and the source folder still exist.
    zuv_editor_test::TempFolder outside;
    testing::FilesProject files;
    ModelImports imports;
};

TEST_F(ImportFilesTest, EachKindIsCheckedAndLandsInItsFolder) {
    struct Case {
        std::string_view name;
        std::string contents;
        std::string_view path;       // empty: refused
        std::string_view announced;  // the status, or the error's text
    };
    // The cases share one project and run in order. The refused ones after "broken.x" must log
    // nothing, because the last console line is checked at the end and has to be that script's
    // error.
    const Case cases[] = {
        {"beat.WAV", wav_file(), "sounds/beat.WAV", "sounds/beat.WAV added under Assets → Sounds"},
        {"hero.png", png_file(), "sprites/hero.png",
         "sprites/hero.png added under Assets → Sprites"},
        {"clip.mp4", "not looked at", "videos/clip.mp4",
         "videos/clip.mp4 added under Assets → Videos"},
        {"notes.md", "# Notes", "data/notes.md", "data/notes.md added under Assets → Data"},
        {"menu.xui", "<interface></interface>", "interfaces/menu.xui",
         "interfaces/menu.xui added under Assets → Interface"},
        {"broken.x", "class {", "scripts/broken.x",
         "scripts/broken.x added under Assets → Scripts"},
        {"fake.png", "not a picture", "", "fake.png isn't an image Zuv can read"},
        {"level.zscene", R"({"version": 999, "entities": []})", "",
         "level.zscene isn't a Zuv scene"},
        {"flow.zdiagram", "[", "", "flow.zdiagram isn't a Zuv diagram"},
        {"page.xui", "<panel/>", "", "page.xui isn't a Zuv interface"},
        {"odd.x", "\xff\xfe", "", "odd.x isn't a text file"},
        {"readme", "text", "",
         "Zuv can't use . files. It imports sounds (WAV, MP3, Ogg, FLAC, AAC), sprites (PNG, "
         "JPEG), 3D models (OBJ, GLB, GLTF, FBX, USDZ, STL), scripts (.x), scenes (.zscene), "
         "diagrams (.zdiagram) and interfaces (.xui)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto imported =
            import_file(files.state, imports, outside.write(std::string(c.name), c.contents));
        if (c.path.empty()) {
            ASSERT_FALSE(imported);
            const auto contexts = imported.error().contexts();
            EXPECT_EQ(contexts.empty() ? imported.error().message() : contexts.front(),
                      c.announced);
            continue;
        }
        ASSERT_TRUE(imported) << imported.error().text();
        EXPECT_EQ(imported->value_or(""), c.path);
        EXPECT_EQ(status(), c.announced);
        EXPECT_TRUE(files.folder.exists(c.path));
        EXPECT_NE(std::find(files.state.assets.begin(), files.state.assets.end(), c.path),
                  files.state.assets.end())
            << "rescanned";
    }
    EXPECT_FALSE(files.folder.exists("scenes/level.zscene")) << "a refused file is not copied";
    const auto console = files.state.console_mut();
    ASSERT_FALSE(console->lines().empty());
    EXPECT_EQ(console->lines().back().source, "import");
    EXPECT_TRUE(console->lines().back().text.starts_with(
        "'broken.x' has a script error (imported anyway): "));
}

TEST_F(ImportFilesTest, AnOutsideFileTwiceGetsTwoNamesAndAnInsideOneStaysPut) {
    // The same source is given twice: the first copy takes the plain name, the second finds it
    // taken and gets "-2" before the extension, so the earlier import isn't overwritten.
    const fs::path hero = outside.write("hero.png", png_file());
    EXPECT_EQ(import_file(files.state, imports, hero).value(), "sprites/hero.png");
    EXPECT_EQ(import_file(files.state, imports, hero).value(), "sprites/hero-2.png");
    files.folder.write("art/tree.png", png_file());
    // A file already under the project root is returned by its own relative path; a copy in
    // "sprites" would leave two files for one picture.
    EXPECT_EQ(import_file(files.state, imports, files.folder.path() / "art/tree.png").value(),
              "art/tree.png");
    EXPECT_FALSE(files.folder.exists("sprites/tree.png"));
}

TEST_F(ImportFilesTest, NothingComesInWithoutAProject) {
    EditorState no_project;
    // The contents "x" are no real sound or picture, so the messages also show that the missing
    // project is reported before the contents are judged.
    for (const auto& [name, message] :
         {std::pair{"a.wav", "Open a project before adding sounds"},
          std::pair{"b.png", "Open a project before importing files"},
          std::pair{"c.glb", "Open a project before importing a model"}}) {
        auto imported = import_file(no_project, imports, outside.write(name, "x"));
        ASSERT_FALSE(imported);
        EXPECT_EQ(imported.error().text(), message);
    }
}

TEST_F(ImportFilesTest, ModelsConvertOnTheWorkerAndArePlacedInTheSceneAskedFor) {
    FakeBlender blender(FakeBlender::Behaviour::writes_model);
    const fs::path barrel = outside.write("barrel.glb", "glTF");
    auto started = import_file(files.state, imports, barrel);
    ASSERT_TRUE(started) << started.error().text();
    EXPECT_EQ(*started, std::nullopt) << "imported in the background";
    EXPECT_EQ(status(), "Importing barrel.glb…");
    finish_imports();
    EXPECT_EQ(status(), "models/barrel/barrel.zmodel is available under Assets → Models");

    const std::uint64_t before = files.state.app.world.entity_count();
    ASSERT_TRUE(start_model_import(files.state, imports, barrel, true));
    finish_imports();
    EXPECT_EQ(status(), "models/barrel-2/barrel-2.zmodel is available under Assets → Models");
    EXPECT_EQ(files.state.app.world.entity_count(), before + 1) << "placed in the open scene";

    // The scene changed while the import ran: announced, not placed.
    ASSERT_TRUE(start_model_import(files.state, imports, barrel, true));
    // The path changes before the result is polled, so the import ends for a scene that is no
    // longer open. The count therefore stays at the before + 1 that the second import left.
    files.state.scene_path = "scenes/other.zscene";
    finish_imports();
    EXPECT_EQ(status(), "models/barrel-3/barrel-3.zmodel is available under Assets → Models");
    EXPECT_EQ(files.state.app.world.entity_count(), before + 1);
}

TEST_F(ImportFilesTest, AHungConversionIsStoppedWhenTheWorkerGoes) {
    FakeBlender blender(FakeBlender::Behaviour::hangs);
    const fs::path barrel = outside.write("barrel.glb", "glTF");
    {
        ModelImports closing;
        ASSERT_TRUE(start_model_import(files.state, closing, barrel, false));
        // The fake writes its arguments first: once they are there, it is
        // asleep inside the conversion.
        for (int i = 0; i < 1000 && !fs::exists(blender.record()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Without this check the block could end before the conversion started, and the test would
        // pass without stopping anything.
        ASSERT_TRUE(fs::exists(blender.record()));
    }  // without a stop, this waited for the hour-long Blender
    const fs::path models = files.state.project->resources.root() / "models";
    std::vector<fs::path> left;
    if (fs::exists(models))
        for (const auto& entry : fs::directory_iterator(models)) left.push_back(entry.path());
    EXPECT_TRUE(left.empty()) << "nothing imported, the temporary folder removed";
}

TEST_F(ImportFilesTest, AResultForAnotherProjectIsDropped) {
    FakeBlender blender(FakeBlender::Behaviour::writes_model);
    ASSERT_TRUE(
        start_model_import(files.state, imports, outside.write("barrel.fbx", "fbx"), false));
    testing::ScratchFolder other;
    // No poll happens between the start and this switch, so the result can reach the editor state
    // only once the other project is open.
    files.state.project = zuv_resource::Project::create(other.path(), "Other").value();
    // A marker text: an announcement of the dropped result would replace it.
    files.state.set_status("switched");
    finish_imports();
    EXPECT_EQ(status(), "switched");
    EXPECT_EQ(imports.pending(), 0u);
}

TEST_F(ImportFilesTest, ModelFilesAreCheckedBeforeAnyImport) {
    for (const auto& [name, message] :
         {std::pair{"mesh.", "The dropped file has no model extension"},
          std::pair{"mesh.ply", "Zuv can import OBJ, GLB, glTF, FBX, USDZ, and STL model files"}}) {
        auto started = start_model_import(files.state, imports, outside.write(name, "x"), false);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().text(), message);
    }
    ::setenv("ZUV_BLENDER", "/nonexistent", 1);
    // Starting succeeds although the program doesn't exist: that failure comes from the conversion
    // and arrives through the status. The variable stays set until the import has ended.
    ASSERT_TRUE(start_model_import(files.state, imports, outside.write("gone.glb", "x"), false));
    finish_imports();
    ::unsetenv("ZUV_BLENDER");
    EXPECT_NE(status().find("starting Blender at /nonexistent"), std::string::npos) << status();
    EXPECT_FALSE(files.folder.exists("models/gone"));
}

}  // namespace
}  // namespace zuv_editor
