/*
 * Gives a test its own folder below the system's temporary directory and deletes it again in the
 * destructor. The constructor picks the path and starts with an empty folder, and write() then
 * fills it with files whose modification times the test controls. The object must outlive
 * everything that still uses its paths.
 */
#pragma once
// A scratch project folder per test, removed when the test ends.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zuv_render::testing {

class TempProject {
  public:
    TempProject() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test programs running in parallel apart, and the counter does so
        // for several projects in one test. Without a running test the info pointer is null and a
        // fixed word replaces the name.
        path_ = std::filesystem::temp_directory_path() /
                fmt::format("zuv_render_{}_{}_{}", info ? info->name() : "test", ::getpid(),
                            counter.fetch_add(1));
        // A process that ended early may have left a folder whose name comes up again.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempProject() {
        // The error_code overload keeps a failed removal from throwing out of a destructor, which
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Two copies would share one path, and the first to be destroyed would delete the other's
    // files.
    TempProject(const TempProject&) = delete;
    TempProject& operator=(const TempProject&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes a file, making its folders. Files written with different
    // stamps get different modification times, so a rewrite is noticed.
    std::filesystem::path write(std::string_view relative, std::string_view content,
                                int stamp = 0) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        {
            // The inner block closes the stream before the time is set; a later flush would
            // overwrite the modification time.
            std::ofstream out(file, std::ios::binary);
            out.write(content.data(), static_cast<std::streamsize>(content.size()));
        }
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::hours(100) +
                                                   std::chrono::seconds(stamp));
        return file;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace zuv_render::testing
