#pragma once
// A scratch folder per test, removed when the test ends, and small helpers
// to lay out files in it.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include <gtest/gtest.h>

#include "zuv_resource/file_io.hpp"

namespace zuv_resource::testing {

// Writes `text` to `relative` below `root`, making its folders; a rewrite
// moves the file's time stamp on by a second, so that the change shows
// whatever the file system's granularity.
inline void write_changed(const std::filesystem::path& root, std::string_view relative,
                          std::string_view text) {
    const auto full = root / std::filesystem::path(relative);
    std::filesystem::create_directories(full.parent_path());
    const bool existed = std::filesystem::exists(full);
    const auto before =
        existed ? std::filesystem::last_write_time(full) : std::filesystem::file_time_type::min();
    std::ofstream(full, std::ios::binary) << text;
    if (existed) std::filesystem::last_write_time(full, before + std::chrono::seconds(1));
}

class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = fmt::format("zuv_resource_{}_{}_{}_{}", info ? info->name() : "test",
                                       ::getpid(), counter.fetch_add(1), std::rand());
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

    // Writes a file below the folder, making its folders first.
    std::filesystem::path write(std::string_view relative, std::string_view content) const {
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return file;
    }
    std::filesystem::path write(std::string_view relative, const Bytes& content) const {
        return write(relative, std::string_view(reinterpret_cast<const char*>(content.data()),
                                                content.size()));
    }
    std::filesystem::path mkdir(std::string_view relative) const {
        auto folder = path_ / relative;
        std::filesystem::create_directories(folder);
        return folder;
    }

  private:
    std::filesystem::path path_;
};

inline std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

}  // namespace zuv_resource::testing
