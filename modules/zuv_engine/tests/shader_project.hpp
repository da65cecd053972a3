#pragma once
// A scratch project folder per test for the shader Circuit's users, removed
// when the test ends, with writers for the Circuit's lock entry, manifest
// and grass files.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zuv_engine::testing {

class ShaderProject {
  public:
    ShaderProject() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                fmt::format("zuv_engine_{}_{}_{}", info ? info->name() : "test", ::getpid(),
                            counter.fetch_add(1));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ShaderProject() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ShaderProject(const ShaderProject&) = delete;
    ShaderProject& operator=(const ShaderProject&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void write(std::string_view relative, std::string_view content) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    void remove(std::string_view relative) const { std::filesystem::remove(path_ / relative); }

    // A lock and a manifest that agree on version 1.2.0.
    void install_circuit() const {
        write("circuits.lock",
              "version = 1\n\n[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\nsource = "
              "\"registry\"\n");
        write("circuits/zuv.shader/circuit.toml",
              "[circuit]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n");
    }

    // The Circuit with every grass file its module requires; the clump
    // prefab is one root with one child.
    void install_grass_circuit() const {
        install_circuit();
        write("circuits/zuv.shader/grass/grass.spv", "spv");
        write("circuits/zuv.shader/grass/GrassField.x", "CLASS GrassField\nEND CLASS\n");
        write("circuits/zuv.shader/grass/GrassWind.x", "CLASS GrassWind\nEND CLASS\n");
        write("circuits/zuv.shader/grass/GrassClump.zfab", R"({
  "version": 1,
  "entities": [
    {"id": 0, "name": "Clump"},
    {"id": 1, "name": "Blades", "parent": 0}
  ]
})");
    }

  private:
    std::filesystem::path path_;
};

}  // namespace zuv_engine::testing
