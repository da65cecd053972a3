// Runs the player program as a process and checks its output and exit code.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "zuv_buildid/build_id.hpp"

namespace {

struct Outcome {
    int code = -1;
    std::string out;
};

Outcome run_player(const std::string& args, const std::string& cwd = "/tmp") {
    // The software Vulkan driver leaks from a module the loader unloads;
    // leak reports would only be about it.
    std::string command = "cd " + cwd + " && ZUV_VALIDATION=1 LSAN_OPTIONS=detect_leaks=0 " +
                          ZUV_PLAYER_PATH + " " + args + " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        outcome.out.append(buffer.data(), n);
    int status = pclose(pipe);
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(PlayerProcess, InformationalOptions) {
    Outcome version = run_player("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "zuv-player 0.1.5\n");

    Outcome id = run_player("--build-id");
    EXPECT_EQ(id.code, 0);
    EXPECT_EQ(id.out, std::string(zuv_buildid::build_id()) + "\n");

    Outcome help = run_player("-h");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: zuv-player"), std::string::npos);
}

TEST(PlayerProcess, ExitCodes) {
    Outcome bad = run_player("--nonsense");
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out, "zuv-player: unknown option `--nonsense` (see --help)\n");

    // Run from inside another game's folder, a mistyped folder must not
    // play that game.
    Outcome missing = run_player("/nonexistent-folder", ZUV_EXAMPLES_DIR "/starter");
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.out,
              "zuv-player: no game found: the folder `/nonexistent-folder` does not exist\n");
}

namespace fs = std::filesystem;

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("zuv_player_run_" + std::to_string(::getpid()));
    TempDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    std::array<unsigned char, 3> at(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

Picture load_png(const fs::path& file) {
    Picture picture;
    int n = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &picture.width, &picture.height, &n, 4);
    if (data) {
        picture.rgba.assign(data, data + static_cast<size_t>(picture.width) * picture.height * 4);
        stbi_image_free(data);
    }
    return picture;
}

TEST(PlayerProcess, HeadlessScreenshotShowsTheStarterScene) {
    TempDir dir;
    const fs::path shot = dir.path / "shot.png";
    Outcome run = run_player(std::string(ZUV_EXAMPLES_DIR) + "/starter --screenshot " +
                             shot.string() + " --frames 3 --size 160x90");
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out.find("Validation Error"), std::string::npos) << run.out;

    Picture picture = load_png(shot);
    ASSERT_EQ(picture.width, 160);
    ASSERT_EQ(picture.height, 90);
    // Sky above, ground below, and the red cube in the middle: a clear
    // colour alone would give one colour everywhere.
    auto sky = picture.at(80, 5);
    auto ground = picture.at(80, 85);
    EXPECT_GT(sky[2], sky[1]) << "sky is blue";
    EXPECT_GT(ground[1], ground[2]) << "ground is green";
    bool red_found = false;
    for (int y = 30; y < 60 && !red_found; ++y) {
        for (int x = 60; x < 100 && !red_found; ++x) {
            auto p = picture.at(x, y);
            red_found = p[0] > 150 && p[1] < 110 && p[2] < 110;
        }
    }
    EXPECT_TRUE(red_found) << "the red cube stands in the middle";
}

TEST(PlayerProcess, AScriptErrorIsLoggedAndTheGameGoesOn) {
    TempDir dir;
    fs::copy(std::string(ZUV_EXAMPLES_DIR) + "/starter", dir.path / "game",
             fs::copy_options::recursive);
    std::ofstream(dir.path / "game" / "scripts" / "spinner.x", std::ios::trunc)
        << "VOID CREATE Update(FLOAT Dt)[\n    Missing(1)\n]\n";
    const fs::path shot = dir.path / "shot.png";
    Outcome run = run_player((dir.path / "game").string() + " --screenshot " + shot.string() +
                             " --frames 3 --size 64x36");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("scripts/spinner.x"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Missing"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(shot));
}

TEST(PlayerProcess, AScreenshotOfASceneWithoutACameraIsStillWritten) {
    TempDir dir;
    std::ofstream(dir.path / "zuv.project") << "[project]\nmain_scene = \"main.zscene\"\n";
    std::ofstream(dir.path / "main.zscene")
        << R"({"version": 1, "entities": [{"id": 0, "name": "Cube", "model": {"mesh": "Cube"}}]})";
    const fs::path shot = dir.path / "shot.png";
    Outcome run = run_player(dir.path.string() + " --screenshot " + shot.string() +
                             " --frames 2 --size 32x18");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("the scene has no active camera"), std::string::npos) << run.out;
    EXPECT_EQ(load_png(shot).width, 32);
}

TEST(PlayerProcess, AFolderWithoutAProjectIsNotAGame) {
    TempDir dir;
    Outcome run = run_player(dir.path.string());
    EXPECT_EQ(run.code, 2) << run.out;
}

}  // namespace
