// What a project cloned from anywhere, or a settings folder, may hold in the
// place of the editor's and the player's own files: a link to /dev/zero, a
// FIFO, a folder. Every reader answers at once, with its error naming the
// file or with its defaults and a warning; none reads without end or waits
// for a writer.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "zuv_base/log.hpp"
#include "zuv_circuit/settings_files.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_editor_core/controls.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_platform/settings_files.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_resource/resources.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zuv_editor;

enum class Stand { LinkToZero, Fifo, Folder };

constexpr Stand kStands[] = {Stand::LinkToZero, Stand::Fifo, Stand::Folder};

std::string_view stand_name(Stand stand) {
    switch (stand) {
        case Stand::LinkToZero:
            return "link to /dev/zero";
        case Stand::Fifo:
            return "FIFO";
        case Stand::Folder:
            return "folder";
    }
    return "";
}

void put(const fs::path& path, Stand stand) {
    fs::remove_all(path);
    fs::create_directories(path.parent_path());
    switch (stand) {
        case Stand::LinkToZero:
            fs::create_symlink("/dev/zero", path);
            break;
        case Stand::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
            break;
        case Stand::Folder:
            fs::create_directory(path);
            break;
    }
}

// The reader's answer, or none when it has none within a second. A reader
// still waiting then is let go, as often as it waits again, by opening and
// closing the FIFO's other end, so the test reports it instead of hanging.
std::optional<std::string> answer_at_once(const std::function<std::string()>& read,
                                          const fs::path& path) {
    auto answer = std::async(std::launch::async, read);
    if (answer.wait_for(std::chrono::seconds(1)) == std::future_status::ready) return answer.get();
    do {
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    } while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    (void)answer.get();
    return std::nullopt;
}

class OutsideFiles : public zuv_editor::testing::TempProjectTest {
  protected:
    void SetUp() override {
        TempProjectTest::SetUp();
        make_project(ProjectTemplate::Empty3d);
        zuv_base::set_log_sink(
            [this](zuv_base::LogLevel level, std::string_view, std::string_view text) {
                if (level == zuv_base::LogLevel::Warn) warnings_.emplace_back(text);
            });
    }
    void TearDown() override {
        zuv_base::reset_log_sink();
        TempProjectTest::TearDown();
    }

    fs::path settings() const { return root_ / "settings"; }

    // A settings reader's answer: "defaults" and the warnings it gave.
    std::string defaults_if(bool defaults) {
        std::string text = defaults ? "defaults" : "not the defaults";
        for (const std::string& warning : warnings_) text += "; warned: " + warning;
        warnings_.clear();
        return text;
    }

    std::string open_project() {
        EditorState state;
        auto opened = state.open_project(project_folder());
        return opened ? std::string("opened") : opened.error().text();
    }

    std::vector<std::string> warnings_;
};

TEST_F(OutsideFiles, EveryReaderRefusesWhatIsNotARegularFileAtOnce) {
    struct Reader {
        std::string file;  // under the project folder, or the settings folder
        bool settings = false;
        std::function<std::string()> read;
        std::string answer;  // "{}" stands for the file's path
        // The answer for the link instead, when it differs: a project's own
        // resources never lead outside the project folder.
        std::optional<std::string> link_answer = std::nullopt;
    };
    const Reader readers[] = {
        {.file = "zuv.project",
         .read = [&] { return open_project(); },
         .answer = "reading {}: {} is not a regular file"},
        {.file = "circuits.lock",
         .read = [&] { return open_project(); },
         .answer = "checking installed Circuits: {} is not a regular file"},
        {.file = "circuits.settings.toml",
         .read =
             [&] {
                 zuv_circuit::SettingsFiles files(project_folder(), std::nullopt);
                 auto read = files.read(zuv_circuit::SettingsFile::Project);
                 return read ? std::string("read") : read.error().text();
             },
         .answer = "{} is not a regular file"},
        {.file = "main.zscene",
         .read = [&] { return open_project(); },
         .answer = "reading main.zscene: {} is not a regular file",
         .link_answer = "resource path `main.zscene` must stay inside the project"},
        {.file = "main.zscene",
         .read =
             [&] {
                 // The player's way to its first scene.
                 zuv_ecs::World world;
                 world.insert_resource(
                     zuv_resource::Resources{zuv_resource::ProjectResources(project_folder())});
                 auto scene = zuv_gamesys::scenes::load_scene(world, "main.zscene");
                 return scene ? std::string("loaded") : scene.error().text();
             },
         .answer = "loading scene `main.zscene`: reading main.zscene: {} is not a regular file",
         .link_answer =
             "loading scene `main.zscene`: resource path `main.zscene` must stay inside the "
             "project"},
        {.file = "controls.toml",
         .settings = true,
         .read = [&] { return defaults_if(Controls::load(settings()) == Controls{}); },
         .answer = "defaults; warned: reading {}: {} is not a regular file; using the defaults"},
        {.file = "theme.txt",
         .settings = true,
         .read = [&] { return defaults_if(!read_theme_is_light(settings())); },
         .answer = "defaults; warned: reading {}: {} is not a regular file; using the defaults"},
        {.file = "recent.txt",
         .settings = true,
         .read = [&] { return defaults_if(read_recent_projects(settings()).empty()); },
         .answer = "defaults; warned: reading {}: {} is not a regular file; using the defaults"},
    };
    for (const Reader& reader : readers) {
        const fs::path path = (reader.settings ? settings() : project_folder()) / reader.file;
        const fs::path kept = root_ / "kept";
        fs::remove_all(kept);
        if (fs::exists(path)) fs::rename(path, kept);
        for (Stand stand : kStands) {
            std::string expected = stand == Stand::LinkToZero && reader.link_answer
                                       ? *reader.link_answer
                                       : reader.answer;
            for (auto at = expected.find("{}"); at != std::string::npos; at = expected.find("{}"))
                expected.replace(at, 2, path.string());
            put(path, stand);
            const auto answer = answer_at_once(reader.read, path);
            EXPECT_EQ(answer.value_or("no answer within a second"), expected)
                << reader.file << " as a " << stand_name(stand);
        }
        fs::remove_all(path);
        if (fs::exists(kept)) fs::rename(kept, path);
    }
}

}  // namespace
