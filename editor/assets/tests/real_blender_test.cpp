// The model import through the real Blender, where one is installed (the
// other import tests name a fake): Blender itself writes a small model of
// each kind, the editor's import runs Blender on it with its own script,
// and the manifest and meshes of the model folder are read back.

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fake_programs.hpp"
#include "zuv_editor_assets/model_import.hpp"
#include "zuv_editor_platform/process.hpp"
#include "zuv_resource/model_asset.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using zuv_editor_test::TempFolder;

// Blender's own run takes a few seconds; a run far past that is stopped.
constexpr std::chrono::seconds kLongestRun{120};

// Writes "cube.glb" (a 2-unit cube painted with one colour) and
// "moving.fbx" (that cube keyed at frames 1 and 2, three units apart along
// x) into the folder after "--", each only where this Blender can both
// write and read its format, and names in "importers.txt" the formats it
// can read.
constexpr std::string_view kWriteModels = R"(import sys
import bpy

folder = sys.argv[sys.argv.index("--") + 1]


def has(group, name):
    return name in dir(group)


readers = []
if has(bpy.ops.import_scene, "gltf"):
    readers.append("glb")
if has(bpy.ops.import_scene, "fbx") or has(bpy.ops.wm, "fbx_import"):
    readers.append("fbx")
with open(folder + "/importers.txt", "w") as out:
    out.write(" ".join(readers))

bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.mesh.primitive_cube_add(size=2.0)
cube = bpy.context.active_object
paint = bpy.data.materials.new("Paint")
paint.use_nodes = True
paint.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.8, 0.1, 0.2, 1.0)
cube.data.materials.append(paint)
if "glb" in readers and has(bpy.ops.export_scene, "gltf"):
    bpy.ops.export_scene.gltf(filepath=folder + "/cube.glb", export_format="GLB")

scene = bpy.context.scene
scene.frame_start = 1
scene.frame_end = 2
cube.keyframe_insert("location", frame=1)
cube.location.x = 3.0
cube.keyframe_insert("location", frame=2)
if "fbx" in readers and has(bpy.ops.export_scene, "fbx"):
    bpy.ops.export_scene.fbx(filepath=folder + "/moving.fbx", bake_anim=True)
)";

// Requests a stop once the time is up, unless it ends first.
class Deadline {
  public:
    explicit Deadline(std::chrono::seconds limit)
        : timer_([this, limit](std::stop_token own) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              wake.wait_for(lock, own, limit, [] { return false; });
              if (!own.stop_requested()) source_.request_stop();
          }) {}
    std::stop_token token() const { return source_.get_token(); }

  private:
    std::stop_source source_;
    std::jthread timer_;
};

std::optional<fs::path> installed_blender() {
    if (const char* chosen = std::getenv("ZUV_BLENDER")) return fs::path(chosen);
    return find_program("blender");
}

struct Format {
    std::string_view name;      // the test's name of the case
    std::string_view file;      // what Blender wrote
    std::string_view reader;    // its word in importers.txt
    std::string_view importer;  // for the skip's reason
    std::size_t frames;         // the display frame, then the clip's
    std::size_t clip_frames;    // 0: no clip
    float moved;                // the last frame's shift along x
    std::array<float, 3> high;  // the bounds' maximum over every frame
};

void PrintTo(const Format& format, std::ostream* out) {
    *out << format.name;
}

class RealBlender : public ::testing::TestWithParam<Format> {
  protected:
    // Blender writes both models once for every case.
    static void SetUpTestSuite() {
        program_ = installed_blender();
        if (!program_) return;
        models_ = std::make_unique<TempFolder>();
        const fs::path script = models_->write("write_models.py", kWriteModels);
        auto run = run_process(
            ProcessOptions{.arguments = {program_->string(), "--background", "--factory-startup",
                                         "--python-exit-code", "1", "--python", script.string(),
                                         "--", models_->path().string()}},
            kLongestRun);
        if (!run) {
            failure_ = run.error().text();
        } else if (!run->status.success()) {
            failure_ = "Blender could not write the models: " + run->output + run->errors;
        }
    }
    static void TearDownTestSuite() { models_.reset(); }

    void SetUp() override {
        if (!program_) GTEST_SKIP() << "Blender is not installed";
        ASSERT_FALSE(failure_) << *failure_;
    }

    static std::optional<fs::path> program_;
    static std::unique_ptr<TempFolder> models_;
    static std::optional<std::string> failure_;
    TempFolder project_folder_;
    fs::path project_ = fs::canonical(project_folder_.path());
};

std::optional<fs::path> RealBlender::program_;
std::unique_ptr<TempFolder> RealBlender::models_;
std::optional<std::string> RealBlender::failure_;

TEST_P(RealBlender, ImportsTheModelItWrote) {
    const Format& format = GetParam();
    const std::string readers = models_->read("importers.txt");
    if (readers.find(format.reader) == std::string::npos)
        GTEST_SKIP() << "this Blender has no " << format.importer << " importer";
    const fs::path source = *models_ / std::string(format.file);
    ASSERT_TRUE(fs::exists(source)) << "Blender wrote no " << format.file;

    const Deadline deadline(kLongestRun);
    auto imported = import_model(source, project_, deadline.token());
    ASSERT_TRUE(imported) << imported.error().text();
    const std::string stem = fs::path(format.file).stem().string();
    EXPECT_EQ(*imported, "models/" + stem + "/" + stem + ".zmodel");

    const zuv_resource::ProjectResources resources(project_);
    auto model = zuv_resource::ModelAsset::read(resources, *imported);
    ASSERT_TRUE(model) << model.error().text();
    ASSERT_EQ(model->materials.size(), 1u);
    const std::array<float, 4> paint{0.8f, 0.1f, 0.2f, 1.0f};
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(model->materials[0].color[c], paint[c], 1e-4f) << "colour channel " << c;

    ASSERT_EQ(model->frames.size(), format.frames);
    if (format.clip_frames == 0) {
        EXPECT_TRUE(model->clips.empty());
    } else {
        ASSERT_EQ(model->clips.size(), 1u);
        EXPECT_EQ(model->clips[0].first, 1u);
        EXPECT_EQ(model->clips[0].count, format.clip_frames);
    }
    // Every frame holds the cube's twelve triangles; the last one lies
    // where the animation ends.
    float last_low_x = 0.0f;
    for (const auto& frame : model->frames) {
        ASSERT_EQ(frame.size(), 1u);
        ASSERT_TRUE(frame[0]);
        auto corners = zuv_resource::ModelAsset::load_geometry(resources, *imported, *frame[0]);
        ASSERT_TRUE(corners) << corners.error().text();
        EXPECT_EQ(corners->size(), 36u) << *frame[0];
        last_low_x = corners->front().position[0];
        for (const auto& corner : *corners) last_low_x = std::min(last_low_x, corner.position[0]);
    }
    EXPECT_NEAR(last_low_x, -1.0f + format.moved, 1e-4f);

    for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(model->bounds[0][axis], -1.0f, 1e-4f) << "lowest on axis " << axis;
        EXPECT_NEAR(model->bounds[1][axis], format.high[axis], 1e-4f) << "highest on axis " << axis;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RealBlender,
    ::testing::Values(Format{"glb", "cube.glb", "glb", "glTF", 1, 0, 0.0f, {1.0f, 1.0f, 1.0f}},
                      Format{"fbx", "moving.fbx", "fbx", "FBX", 3, 2, 3.0f, {4.0f, 1.0f, 1.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reason Blender gives ends the import's message, not Blender's own
// closing line about the script.
TEST(RealBlenderFailure, SaysWhatTheScriptFound) {
    if (!installed_blender()) GTEST_SKIP() << "Blender is not installed";
    TempFolder outside;
    TempFolder project_folder;
    const fs::path project = fs::canonical(project_folder.path());
    const fs::path source = outside.write("notes.xyz", "not a model");
    const Deadline deadline(kLongestRun);
    auto imported = import_model(source, project, deadline.token());
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().text(),
              "Could not import " + source.string() + ". Unsupported model extension: .xyz");
}

// Makes one material per argument after the folder ("<blend mode>:<alpha>",
// the Alpha left unlinked), reads each with the editor's import script (as
// "blender_import.py" in the folder) and writes "materials.txt": this
// Blender's major and minor version, then a line "<alpha> <blended>
// <cutoff>" per material.
constexpr std::string_view kReadMaterials = R"(import sys
import bpy

arguments = sys.argv[sys.argv.index("--") + 1:]
folder = arguments[0]
sys.path.insert(0, folder)
import blender_import

bake = blender_import.Bake(folder)
with open(folder + "/materials.txt", "w") as out:
    out.write("%d %d\n" % bpy.app.version[:2])
    for case in arguments[1:]:
        mode, alpha = case.split(":")
        material = bpy.data.materials.new(case)
        material.use_nodes = True
        if hasattr(material, "blend_method"):
            material.blend_method = mode
        material.node_tree.nodes["Principled BSDF"].inputs["Alpha"].default_value = float(alpha)
        record = bake.materials[bake.slot_for(material)]
        out.write("%r %d %r\n" % (record["color"][3], record["blended"], record["cutoff"]))
)";

struct Transparency {
    float alpha;
    bool blended;
};

struct MaterialCase {
    std::string_view mode;  // the material's blend mode
    float alpha;            // its unlinked Alpha
    // Before 4.2 Blender draws a material by its blend mode; from 4.2 on the
    // Alpha decides.
    Transparency by_blend_mode;
    Transparency by_alpha;
};

// An OPAQUE material is drawn opaque by a Blender that honours the blend
// mode, whatever its Alpha holds; the other modes keep the Alpha.
constexpr std::array kMaterialCases{
    MaterialCase{"OPAQUE", 0.0f, {1.0f, false}, {0.0f, true}},
    MaterialCase{"BLEND", 0.5f, {0.5f, true}, {0.5f, true}},
    MaterialCase{"HASHED", 0.5f, {0.5f, true}, {0.5f, true}},
    MaterialCase{"CLIP", 0.5f, {0.5f, true}, {0.5f, true}},
};

std::string argument_of(const MaterialCase& row) {
    std::ostringstream text;
    text << row.mode << ':' << row.alpha;
    return text.str();
}

TEST(RealBlenderMaterials, AlphaFollowsHowBlenderDrawsTheMaterial) {
    const std::optional<fs::path> program = installed_blender();
    if (!program) GTEST_SKIP() << "Blender is not installed";
    TempFolder folder;
    folder.write("blender_import.py", blender_import_script());
    const fs::path script = folder.write("read_materials.py", kReadMaterials);
    std::vector<std::string> arguments{program->string(),
                                       "--background",
                                       "--factory-startup",
                                       "--python-exit-code",
                                       "1",
                                       "--python",
                                       script.string(),
                                       "--",
                                       folder.path().string()};
    for (const MaterialCase& row : kMaterialCases) arguments.push_back(argument_of(row));
    auto run = run_process(ProcessOptions{.arguments = std::move(arguments)}, kLongestRun);
    ASSERT_TRUE(run) << run.error().text();
    ASSERT_TRUE(run->status.success()) << run->output << run->errors;

    std::istringstream read(folder.read("materials.txt"));
    int major = 0;
    int minor = 0;
    ASSERT_TRUE(read >> major >> minor) << "no version in materials.txt";
    const bool by_blend_mode = std::pair{major, minor} < std::pair{4, 2};
    for (const MaterialCase& row : kMaterialCases) {
        SCOPED_TRACE(argument_of(row));
        float alpha = 0.0f;
        int blended = 0;
        float cutoff = 1.0f;
        ASSERT_TRUE(read >> alpha >> blended >> cutoff) << "no record";
        const Transparency& expected = by_blend_mode ? row.by_blend_mode : row.by_alpha;
        EXPECT_NEAR(alpha, expected.alpha, 1e-6f);
        EXPECT_EQ(blended != 0, expected.blended);
        EXPECT_EQ(cutoff, 0.0f);
    }
}

}  // namespace
}  // namespace zuv_editor
