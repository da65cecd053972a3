// Runs the player program as a process and checks its output and exit code.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "zuv_buildid/build_id.hpp"

namespace {

// Each test starts the built player through a shell and judges it from outside, by its exit code,
// its combined output text and the pixels of the picture it wrote. run_player builds the command
// and fills an Outcome, whose code stays -1 when the shell cannot be started. Tests that need
// files make a TempDir, write or copy a small game into it and name its paths on the command line.
// Where the picture matters, load_png then reads it back as a Picture, whose size is checked
// before pixels are sampled.
struct Outcome {
    int code = -1;
    std::string out;
};

// The arguments are pasted into the shell command unquoted, so a space in a path splits it in two.
// `env` stands in front of the fixed assignments, which lets it be either more assignments
// (`ZUV_LOG=loud`) or an `env -u NAME` command that takes the assignments after it as its own
// operands. The `&&` keeps the player from running in the wrong folder if `cd` fails.
Outcome run_player(const std::string& args, const std::string& cwd = "/tmp",
                   const std::string& env = "") {
    // The software Vulkan driver leaks from a module the loader unloads;
    // leak reports would only be about it.
    std::string command = "cd " + cwd + " && " + env +
                          " ZUV_VALIDATION=1 LSAN_OPTIONS=detect_leaks=0 " + ZUV_PLAYER_PATH + " " +
                          args + " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    size_t n;
    // Reads to the end of the output before pclose; a player with more to say than the pipe holds
    // would otherwise block or be cut off.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        outcome.out.append(buffer.data(), n);
    int status = pclose(pipe);
    // This is the shell's status. If the shell itself ends by a signal there is no exit code to
    // read, and -1 matches none of the codes the tests expect.
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(PlayerProcess, InformationalOptions) {
    Outcome version = run_player("--version");
    EXPECT_EQ(version.code, 0);
    // The whole output is compared, and stderr is merged into it, so a stray log line fails this
    // too.
    EXPECT_EQ(version.out, "zuv-player 0.1.5\n");

    Outcome id = run_player("--build-id");
    EXPECT_EQ(id.code, 0);
    EXPECT_EQ(id.out, std::string(zuv_buildid::build_id()) + "\n");

    Outcome help = run_player("-h");
    EXPECT_EQ(help.code, 0);
    for (const char* part : {"Usage: zuv-player", "ZUV_LOG", "ZUV_VALIDATION",
                             "Exit codes:", "  3  a protected game that cannot start"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;

    // A mistyped filter is said once; the program goes on at the default.
    Outcome typo = run_player("--version", "/tmp", "ZUV_LOG=zuv_rendr=info");
    EXPECT_EQ(typo.code, 0);
    // The expected text stops after the first target, so the rest of the list can change without
    // touching this test.
    EXPECT_NE(typo.out.find("ZUV_LOG names the log target `zuv_rendr`, which nothing logs under "
                            "(did you mean `zuv_render`?); the targets are zuv_audio, "),
              std::string::npos)
        << typo.out;
    Outcome loud = run_player("--version", "/tmp", "ZUV_LOG=loud");
    EXPECT_EQ(loud.code, 0);
    EXPECT_NE(loud.out.find("ZUV_LOG=\"loud\" is not a log filter (`loud` is not a level)"),
              std::string::npos)
        << loud.out;
}

TEST(PlayerProcess, ExitCodes) {
    Outcome bad = run_player("--nonsense");
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out, "zuv-player: unknown option `--nonsense` (see --help)\n");

    // Run from inside another game's folder, a mistyped folder must not
    // play that game.
    Outcome noext = run_player("--screenshot shots/noext");
    // The word after `--screenshot` has no image extension, so it is taken as the game's folder.
    // That is why the message explains both readings.
    EXPECT_EQ(noext.code, 2);
    EXPECT_EQ(noext.out,
              "zuv-player: no game found: the folder `shots/noext` does not exist (as the "
              "screenshot's file, it needs an image extension: .png, .bmp, .tga or .jpg)\n");

    // The working folder here holds a playable game, so code 2 shows that a wrong folder argument
    // does not fall back to the current folder.
    Outcome missing = run_player("/nonexistent-folder", ZUV_EXAMPLES_DIR "/starter");
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.out,
              "zuv-player: no game found: the folder `/nonexistent-folder` does not exist\n");
}

namespace fs = std::filesystem;

// The process id in the name keeps test processes running side by side apart, but two of these
// alive in one process would share, and wipe, the same folder. The constructor clears what an
// earlier process with the same id may have left. The destructor also runs when an ASSERT returns
// early from the test.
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
    // Rows run from the top, four bytes to a pixel, and alpha is dropped. In a picture 160 wide,
    // at(80, 2) starts at byte (2 * 160 + 80) * 4 = 1600. Nothing checks the range, so assert the
    // picture's size first.
    std::array<unsigned char, 3> at(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

Picture load_png(const fs::path& file) {
    Picture picture;
    int n = 0;
    // The final 4 asks for RGBA whatever the file stores; `n` only receives the file's own channel
    // count. A file that cannot be opened leaves the sizes at 0, which the callers' size checks
    // catch.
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
    // run_player turns validation on, and a validation message need not change the exit code, so
    // the output is searched as well.
    EXPECT_EQ(run.out.find("Validation Error"), std::string::npos) << run.out;

    Picture picture = load_png(shot);
    ASSERT_EQ(picture.width, 160);
    ASSERT_EQ(picture.height, 90);
    // Each part of the scene at its place in the picture: a clear colour
    // alone would give one colour everywhere, a missing light no shadow.
    using Pixel = std::array<unsigned char, 3>;
    // `looks` is a plain function pointer, so the tests below it must be lambdas without captures.
    struct Part {
        const char* what;
        int x0, y0, x1, y1;  // the region searched, end exclusive
        bool (*looks)(const Pixel&);
    };
    // The regions are pixel positions in a 160x90 picture and must move with the `--size` above or
    // the starter's scene. Some overlap, such as the cube's and the pyramid's, so the colour test
    // has to tell the parts apart.
    const Part parts[] = {
        {"sky above, blue", 0, 0, 160, 12,
         [](const Pixel& p) { return p[2] > p[1] && p[1] > p[0]; }},
        {"ground below, green", 0, 75, 160, 90,
         [](const Pixel& p) { return p[1] > p[0] && p[1] > p[2]; }},
        {"the red cube in the middle", 70, 40, 90, 60,
         [](const Pixel& p) { return p[0] > 150 && p[1] < 80 && p[2] < 80; }},
        {"the blue sphere on the left", 45, 40, 70, 55,
         [](const Pixel& p) { return p[2] > 150 && p[0] < 120; }},
        {"the yellow torus on the right", 95, 42, 115, 56,
         [](const Pixel& p) { return p[0] > 180 && p[1] > 160 && p[2] < 140; }},
        {"the green pyramid behind", 62, 32, 82, 50,
         [](const Pixel& p) { return p[1] > 200 && p[0] < 120 && p[2] < 140; }},
        {"a shadow on the ground", 40, 45, 120, 65,
         [](const Pixel& p) { return p[0] < 110 && p[1] < 110 && p[2] < 110 && p[1] >= p[0]; }},
    };
    for (const Part& part : parts) {
        bool found = false;
        // One matching pixel is enough. `found` is overwritten at each pixel, so both loops must
        // stop at the first hit or a later pixel would erase it.
        for (int y = part.y0; y < part.y1 && !found; ++y)
            for (int x = part.x0; x < part.x1 && !found; ++x) found = part.looks(picture.at(x, y));
        EXPECT_TRUE(found) << part.what;
    }
}

TEST(PlayerProcess, HeadlessScreenshotShowsVoxelChunks) {
    // A small voxel world; the camera becomes the player on the outpost's
    // deck, looking down the dark seam at x = 0 between hull plates.
    TempDir dir;
    fs::create_directories(dir.path / "game");
    // Copying one file into an existing folder keeps its name, so the folder has to be created
    // first.
    fs::copy(std::string(ZUV_EXAMPLES_DIR) + "/starter/zuv.project", dir.path / "game");
    // Rotations are quaternions with w last. The camera's is 2 * asin(0.2955), about 0.6 radians
    // or 34 degrees, downward around x. The clear colour is black and the backdrop off, so undrawn
    // pixels stay dark.
    std::ofstream(dir.path / "game" / "main.zscene") << R"({
  "version": 1,
  "entities": [
    {"id": 0, "name": "Camera",
     "transform": {"translation": [0.5, 6.6, 3.5], "rotation": [-0.29552022, 0.0, 0.0, 0.9553365],
                   "scale": [1.0, 1.0, 1.0]},
     "camera": {"projection": {"kind": "Perspective", "fov_y": 70.0, "near": 0.05, "far": 300.0},
                "clear_color": [0.0, 0.0, 0.0, 1.0], "active": true}},
    {"id": 1, "name": "Sun",
     "transform": {"translation": [0.0, 10.0, 0.0],
                   "rotation": [-0.4545195, 0.3314136, 0.1879187, 0.8034964], "scale": [1.0, 1.0, 1.0]},
     "light": {"kind": "directional", "color": [1.0, 0.96, 0.88], "intensity": 3.0, "cast_shadows": false}},
    {"id": 2, "name": "Voxels",
     "transform": {"translation": [0.0, 0.0, 0.0], "rotation": [0.0, 0.0, 0.0, 1.0], "scale": [1.0, 1.0, 1.0]},
     "voxel_world": {"view_distance": 2, "asteroids": 1, "haven_radius": 16, "backdrop": false}}
  ]
})";
    const fs::path shot = dir.path / "shot.png";
    Outcome run = run_player((dir.path / "game").string() + " --screenshot " + shot.string() +
                             " --frames 4 --size 160x90");
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out.find("Validation Error"), std::string::npos) << run.out;
    // The scene names no seed, so this pins the one used without it; the pixel checks below depend
    // on the world it gives.
    EXPECT_NE(run.out.find("voxel world: seed 1337"), std::string::npos) << run.out;

    Picture picture = load_png(shot);
    ASSERT_EQ(picture.width, 160);
    ASSERT_EQ(picture.height, 90);
    auto sky = picture.at(80, 2);
    EXPECT_LT(sky[0] + sky[1] + sky[2], 30) << "the clear colour above the deck";
    auto plate = picture.at(40, 85);
    auto seam = picture.at(80, 85);
    EXPECT_GT(plate[0], 150) << "a lit hull plate";
    // The channels are promoted to int, so adding 40 cannot wrap. A plate of 151 needs a seam of
    // 110 or less.
    EXPECT_LT(seam[0] + 40, plate[0]) << "the dark hull seam is darker";
    // The lower bound tells a dark seam from a hole that shows the black clear colour.
    EXPECT_GT(seam[0], 20) << "and still a drawn chunk";
}

TEST(PlayerProcess, AScriptErrorIsLoggedAndTheGameGoesOn) {
    TempDir dir;
    fs::copy(std::string(ZUV_EXAMPLES_DIR) + "/starter", dir.path / "game",
             fs::copy_options::recursive);
    // Replaces the script in the copied game only, with one that calls a function it never
    // declares.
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

// Matches do not overlap: "aa" is found twice in "aaaa". `part` must not be empty, or the search
// would never move on.
std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The player's end is the game's end: the Final of the starter's one
// spinning object runs once, after the last frame. What scripts write, with
// DISPLAY or Log, shows at the default log level, as docs/first-game.md
// says.
TEST(PlayerProcess, TheLastScreenshotFrameEndsTheGameWithItsFinal) {
    TempDir dir;
    fs::copy(std::string(ZUV_EXAMPLES_DIR) + "/starter", dir.path / "game",
             fs::copy_options::recursive);
    std::ofstream(dir.path / "game" / "scripts" / "spinner.x", std::ios::trunc)
        << "TAKE Log\nVOID CREATE Init()[ DISPLAY['INIT-SHOWN'] ]\n"
           "VOID CREATE Final()[ Log.Info(\"FINAL-AT-END\") ]\n";
    const fs::path shot = dir.path / "s.png";
    // Removing ZUV_LOG keeps a filter set by whoever runs the tests from hiding or adding lines,
    // so the default level is what gets tested.
    Outcome run = run_player((dir.path / "game").string() + " --screenshot " + shot.string() +
                                 " --frames 5 --size 64x64",
                             "/tmp", "env -u ZUV_LOG");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(count_of(run.out, "INIT-SHOWN"), 1u) << run.out;
    EXPECT_EQ(count_of(run.out, "FINAL-AT-END"), 1u) << run.out;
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
    // A missing file would give width 0, so this also shows that the picture was written.
    EXPECT_EQ(load_png(shot).width, 32);
}

TEST(PlayerProcess, WithoutADisplayTheWindowErrorSaysWhatWorks) {
    // Both display variables are removed so that the test behaves the same on a desktop, where a
    // window could open.
    Outcome run = run_player(std::string(ZUV_EXAMPLES_DIR) + "/starter", "/tmp",
                             "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("--screenshot renders the game headless"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("xvfb-run"), std::string::npos) << run.out;
}

TEST(PlayerProcess, AnUnwritableScreenshotFailsBeforeTheFirstFrame) {
    TempDir dir;
    // The `shots` folder is deliberately never created.
    const std::string shot = (dir.path / "shots" / "x.png").string();
    Outcome run = run_player(std::string(ZUV_EXAMPLES_DIR) + "/starter --screenshot " + shot);
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("zuv-player: cannot write `" + shot + "`: the folder `" +
                           (dir.path / "shots").string() + "` does not exist\n"),
              std::string::npos)
        << run.out;
}

TEST(PlayerProcess, AFolderWithoutAProjectIsNotAGame) {
    TempDir dir;
    // The folder exists but is empty, so code 2 here comes from the absent project rather than
    // from a wrong path.
    Outcome run = run_player(dir.path.string());
    EXPECT_EQ(run.code, 2) << run.out;
}

}  // namespace
