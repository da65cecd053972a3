#pragma once
// A scratch folder per test, removed when the test ends, and an editor
// state whose project is a fresh project made in it: the ground of the
// project-file tests, which build their worlds by spawning into the state's
// App directly.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include <gtest/gtest.h>

#include "zuv_editor_core/state.hpp"
#include "zuv_resource/project.hpp"

namespace zuv_editor::testing {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class ScratchFolder {
  public:
    ScratchFolder() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                fmt::format("zuv_files_{}_{}_{}", info ? info->name() : "test", ::getpid(),
                            counter.fetch_add(1));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void write(std::string_view relative, std::string_view text) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string read(std::string_view relative) const {
        std::ifstream in(path_ / relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(std::string_view relative) const {
        return std::filesystem::exists(std::filesystem::symlink_status(path_ / relative));
    }

  private:
    std::filesystem::path path_;
};

// Every entry under `root` by its path there: a file's bytes, a link's
// target, "(folder)" for a folder; links are not followed. Equal snapshots
// mean that nothing under the root was changed, added or removed.
inline std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        if (entry.is_symlink()) {
            entries[name] = "(link) " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "(folder)";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            entries[name] = bytes.str();
        }
    }
    return entries;
}

// An editor state with a project open in a scratch folder.
struct FilesProject {
    ScratchFolder folder;
    EditorState state;

    FilesProject() {
        auto project = zuv_resource::Project::create(folder.path(), "Files");
        if (project) {
            state.project = std::move(*project);
        } else {
            ADD_FAILURE() << project.error().text();
        }
    }
};

}  // namespace zuv_editor::testing
