#pragma once
// The folder each window test works in: its own under the system's
// temporary folder, named by the test's kind, the process and the test, so
// that tests running side by side never share one.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace zuv_editor::testing {

// Made empty, whatever an earlier run left there.
inline std::filesystem::path fresh_test_folder(std::string_view kind) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() /
                         ("zuv_editor_" + std::string(kind) + "_" + std::to_string(::getpid()) +
                          "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The same, holding a copy of the starter project as "starter", so that
// nothing the editor writes reaches the example.
inline std::filesystem::path test_folder_with_starter(std::string_view kind) {
    namespace fs = std::filesystem;
    const fs::path dir = fresh_test_folder(kind);
    fs::copy(ZUV_EXAMPLES_DIR "/starter", dir / "starter", fs::copy_options::recursive);
    return dir;
}

}  // namespace zuv_editor::testing
