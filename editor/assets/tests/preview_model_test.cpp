// The Preview of a model that Blender converts (FBX, STL, USDZ): only a
// regular file is handed to Blender, Blender runs under a time limit, and
// Blender with whatever it started goes when the preview closes or the
// editor ends, however it treats SIGTERM.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fake_blender.hpp"
#include "zuv_editor_assets/model_import.hpp"
#include "zuv_editor_assets/preview.hpp"
#include "zuv_editor_platform/process.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeBlender;
using zuv_editor_test::gone;

// The fake Blender's id and its child's, once both run.
std::pair<pid_t, pid_t> running_pids(const FakeBlender& blender) {
    for (int i = 0; i < 400 && !fs::exists(blender.pids()); ++i) std::this_thread::sleep_for(25ms);
    std::ifstream in(blender.pids());
    pid_t fake = 0, child = 0;
    in >> fake >> child;
    return {fake, child};
}

// Ends what a test that failed left running.
void end_for_good(std::pair<pid_t, pid_t> pids) {
    for (pid_t pid : {pids.first, pids.second})
        if (pid > 0) ::kill(pid, SIGKILL);
}

class ModelPreview : public ::testing::Test {
  protected:
    void SetUp() override { project_.write("models/m.fbx", "Kaydara FBX Binary"); }
    zuv_resource::ProjectResources resources() const {
        return zuv_resource::ProjectResources(project_.path());
    }
    zuv_editor_test::TempFolder project_;
};

TEST_F(ModelPreview, AFifoUnderAConvertedModelsNameNeverReachesBlender) {
    FakeBlender blender(FakeBlender::Behaviour::writes_model);
    for (const std::string_view name : {"models/pipe.fbx", "models/pipe.stl"}) {
        SCOPED_TRACE(name);
        const fs::path fifo = project_.path() / name;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto answer = std::async(std::launch::async,
                                 [&] { return preview::load_asset_preview(resources(), name); });
        if (answer.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "the preview waits on the FIFO";
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        const auto loaded = answer.get();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().text(),
                  fmt::format("reading {}: {} is not a regular file", name, fifo.string()));
        EXPECT_FALSE(blender.ran());
    }
}

// The two ways a running conversion ends with its preview: the record
// dropped (another asset, the Preview closed) and the editor ending while
// the record is still held.
TEST_F(ModelPreview, BlenderIgnoringSigtermGoesWithThePreviewOrTheEditor) {
    for (const bool editor_ends : {false, true}) {
        SCOPED_TRACE(editor_ends ? "the editor ends" : "the preview closes");
        FakeBlender blender(FakeBlender::Behaviour::ignores_term);
        std::optional<AssetPreview> preview = start_asset_preview(resources(), "models/m.fbx");
        const std::pair<pid_t, pid_t> pids = running_pids(blender);
        ASSERT_GT(pids.second, 0) << "the fake Blender did not start";
        if (editor_ends) {
            end_children();
        } else {
            preview.reset();
        }
        EXPECT_TRUE(gone(pids.first));
        EXPECT_TRUE(gone(pids.second)) << "what Blender started goes with it";
        end_for_good(pids);
    }
}

// A conversion's folder is named for the editor that runs it, so that the
// one an editor left as it died goes as the next editor starts, while a
// conversion that runs keeps its own.
TEST_F(ModelPreview, AConversionFolderAnEditorLeftAsItDiedGoesAtTheNextStart) {
    FakeBlender blender(FakeBlender::Behaviour::ignores_term);
    std::optional<AssetPreview> preview = start_asset_preview(resources(), "models/m.fbx");
    const std::pair<pid_t, pid_t> pids = running_pids(blender);
    ASSERT_GT(pids.second, 0) << "the fake Blender did not start";
    // Its last argument is the model it is to write into the folder.
    std::string arguments = blender.arguments();
    while (arguments.ends_with('\n')) arguments.pop_back();
    const fs::path work = fs::path(arguments.substr(arguments.rfind('\n') + 1)).parent_path();
    ASSERT_TRUE(fs::is_directory(work)) << work;
    preview::remove_stale_conversion_folders();
    EXPECT_TRUE(fs::is_directory(work)) << "a running conversion keeps its folder";

    // The same folder as an editor that has ended left it.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    std::string name = work.filename().string();
    const std::string own = fmt::format(".{}-", ::getpid());
    ASSERT_NE(name.find(own), std::string::npos) << name << " is not named for its editor";
    name.replace(name.find(own), own.size(), fmt::format(".{}-", ended));
    const fs::path left = work.parent_path() / name;
    fs::create_directory(left);
    std::ofstream(left / "import.py") << "# the conversion script";
    fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::days(1));
    preview::remove_stale_conversion_folders();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::is_directory(work));
    preview.reset();
    end_for_good(pids);
}

TEST_F(ModelPreview, BlenderRunsUnderATimeLimit) {
    FakeBlender blender(FakeBlender::Behaviour::ignores_term);
    const fs::path source = project_.path() / "models" / "m.fbx";
    zuv_editor_test::TempFolder work;
    const auto converted = convert_with_blender(source, work.path(), {}, 1s);
    const std::pair<pid_t, pid_t> pids = running_pids(blender);
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.error().text(),
              fmt::format("Blender did not convert {} within 1 second, so it was stopped.",
                          source.string()));
    EXPECT_TRUE(gone(pids.first));
    EXPECT_TRUE(gone(pids.second));
    end_for_good(pids);
}

}  // namespace
}  // namespace zuv_editor
