#pragma once
// Test fixtures: a fresh temporary folder, and fake programs put first on
// PATH for as long as the fixture lives.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zuv_editor_test {

namespace fs = std::filesystem;

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "zuv_platform_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& relative) const { return path_ / relative; }

    fs::path write(const fs::path& relative, std::string_view text) const {
        const fs::path file = path_ / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    std::string read(const fs::path& relative) const {
        std::ifstream in(path_ / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

  private:
    fs::path path_;
};

// Programs written as /bin/sh scripts into a folder that stands first on
// PATH until the fixture ends.
class FakePrograms {
  public:
    FakePrograms() {
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        ::setenv("PATH", (bin_.path().string() + ":" + old_path_).c_str(), 1);
    }
    ~FakePrograms() { ::setenv("PATH", old_path_.c_str(), 1); }

    // A program whose body is the given shell text.
    fs::path add(std::string_view name, std::string_view body) const {
        const fs::path file = bin_.write(name, "#!/bin/sh\n" + std::string(body));
        fs::permissions(file, fs::perms::owner_all);
        return file;
    }
    // A program that writes its arguments, each ended by a NUL byte, to a
    // record file, then runs `body`.
    fs::path add_recording(std::string_view name, std::string_view body = "") const {
        return add(name, "printf '%s\\0' \"$@\" > '" + record(name).string() + ".part'\nmv '" +
                             record(name).string() + ".part' '" + record(name).string() + "'\n" +
                             std::string(body));
    }
    fs::path record(std::string_view name) const { return bin_ / (std::string(name) + ".args"); }

    // The arguments the recording program got, waiting up to five seconds
    // for a program that runs unwatched; none when it never ran.
    std::optional<std::vector<std::string>> arguments_of(std::string_view name) const {
        const fs::path file = record(name);
        for (int i = 0; i < 500 && !fs::exists(file); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!fs::exists(file)) return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
        return args;
    }

  private:
    TempFolder bin_;
    std::string old_path_;
};

// True once `pid` names no process, or only one that has ended and waits
// to be reaped by another parent; false when it still runs after ten
// seconds.
inline bool gone(int pid) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        if (line.substr(line.rfind(')') + 2, 1) == "Z") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace zuv_editor_test
