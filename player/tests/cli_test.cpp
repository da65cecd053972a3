/*
 * Checks the player's argument parsing and its search for a game folder through their public
 * functions. Refusals are compared as whole sentences, so a change of wording has to be made here
 * as well. The search tests build small folder trees under the temporary directory, with the
 * process id in the name so that parallel runs stay apart, and clear them before and after use.
 * The README test reads the source tree at run time through ZUV_SOURCE_DIR.
 */
#include "player/cli.hpp"
#include "player/find_game.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuv_player {
namespace {

// Lets a test write its arguments as a braced list, which the vector holds during the call. The
// views point at string literals, and Options stores paths of its own, so the result may outlive
// the vector.
zuv_base::Result<Options> parse(std::vector<std::string_view> args) {
    return parse_command_line(args);
}

TEST(PlayerCommandLine, AcceptedForms) {
    auto o = parse({"game_dir", "--screenshot", "out.png", "--frames", "60", "--size", "1280x720"});
    ASSERT_TRUE(o) << o.error().text();
    EXPECT_EQ(o->project, std::filesystem::path("game_dir"));
    EXPECT_EQ(o->screenshot, std::filesystem::path("out.png"));
    EXPECT_EQ(o->frames, 60u);
    EXPECT_EQ(o->width, 1280u);
    EXPECT_EQ(o->height, 720u);

    // The screenshot path is optional: a folder after it stays the project.
    o = parse({"--screenshot", "examples/starter"});
    ASSERT_TRUE(o);
    // The argument after --screenshot has no image extension, so it is not taken as the file: the
    // default name stands and the folder becomes the project.
    EXPECT_EQ(o->screenshot, std::filesystem::path("screenshot.png"));
    EXPECT_EQ(o->project, std::filesystem::path("examples/starter"));

    // Values may also come after "=".
    o = parse({"game_dir", "--screenshot=shot.bmp", "--frames=2", "--size=64x36"});
    ASSERT_TRUE(o) << o.error().text();
    EXPECT_EQ(o->screenshot, std::filesystem::path("shot.bmp"));
    EXPECT_EQ(o->frames, 2u);
    EXPECT_EQ(o->width, 64u);

    // The parser records all three flags side by side; which of them wins is decided later, in
    // main.
    o = parse({"-h", "-V", "--build-id"});
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->help && o->version && o->build_id);
}

// The README quotes the help's exit codes word for word, indented as a
// code block.
TEST(PlayerCommandLine, TheReadmeGivesTheHelpsExitCodes) {
    const std::string help = usage_text();
    // Everything from this heading to the end of the help is compared, so text added after the
    // exit codes must appear in the README too.
    const std::size_t at = help.find("Exit codes:\n");
    ASSERT_NE(at, std::string::npos);
    std::string quoted;
    std::istringstream lines(help.substr(at));
    // getline drops the line break, so it is put back. An empty line also gets the four spaces,
    // and the README would have to hold them.
    for (std::string line; std::getline(lines, line);) quoted += "    " + line + "\n";
    // A README that can't be opened leaves the text empty, and the search below then fails the
    // test.
    std::ifstream in(ZUV_SOURCE_DIR "/README.md");
    std::stringstream readme;
    readme << in.rdbuf();
    EXPECT_NE(readme.str().find(quoted), std::string::npos)
        << "README.md should hold, as the help gives them:\n"
        << quoted;
}

TEST(PlayerCommandLine, RefusedForms) {
    struct Case {
        std::vector<std::string_view> args;
        std::string_view message;
    };
    // The rows that test a value of --frames or --size also pass --screenshot, so that the value
    // itself is refused; the last row leaves it out to reach the other error. `--frames=` gives an
    // empty value and a final `--frames` gives none, hence two different messages. With two paths,
    // the one right after --screenshot is blamed for its missing extension, while plain `a` and
    // `b` count as two folders.
    const std::vector<Case> cases = {
        {{"--fly"}, "unknown option `--fly` (see --help)"},
        {{"--fly=high"}, "unknown option `--fly=high` (see --help)"},
        {{"--help=yes"}, "option --help takes no value"},
        {{"--screenshot="}, "option --screenshot= needs a path"},
        {{"--screenshot", "--frames="}, "--frames needs a positive whole number, got ``"},
        {{"--screenshot", "--frames"}, "option --frames needs a value"},
        {{"--screenshot", "--frames", "0"}, "--frames needs a positive whole number, got `0`"},
        {{"--screenshot", "--frames", "12x"}, "--frames needs a positive whole number, got `12x`"},
        {{"--screenshot", "--size", "1280"},
         "--size needs WIDTHxHEIGHT in pixels (1 to 16384), got `1280`"},
        {{"--screenshot", "--size", "0x720"},
         "--size needs WIDTHxHEIGHT in pixels (1 to 16384), got `0x720`"},
        {{"--screenshot", "--size", "99999x1"},
         "--size needs WIDTHxHEIGHT in pixels (1 to 16384), got `99999x1`"},
        {{"a", "b"}, "more than one project folder given: `a` and `b`"},
        // A screenshot file without extension is not read as a second folder.
        {{"game_dir", "--screenshot", "shots/noext"},
         "the screenshot file `shots/noext` needs an image extension (.png, .bmp, .tga or .jpg)"},
        {{"--screenshot", "shots/noext", "game_dir"},
         "the screenshot file `shots/noext` needs an image extension (.png, .bmp, .tga or .jpg)"},
        {{"--screenshot", "game_dir", "--frames", "2", "b"},
         "the screenshot file `game_dir` needs an image extension (.png, .bmp, .tga or .jpg)"},
        {{"--frames", "3"}, "--frames and --size apply to --screenshot only"},
    };
    for (const Case& c : cases) {
        auto o = parse(c.args);
        // A wrongly accepted row ends the test here, as a success has no error to read; a row with
        // the wrong text lets the others run.
        ASSERT_FALSE(o) << c.message;
        EXPECT_EQ(o.error().text(), c.message);
    }
}

TEST(PlayerGameSearch, WithoutAFolderTheFirstPlaceHoldingAProjectWins) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("zuv_find_game_" + std::to_string(::getpid()));
    fs::remove_all(root);
    // bin must exist on disk for more than its own game folder: the second candidate is reached
    // through bin/.., which the system can't follow without it.
    fs::create_directories(root / "bin" / "game");
    fs::create_directories(root / "Resources" / "game");
    fs::create_directories(root / "cwd");
    auto mark = [](const fs::path& dir) { std::ofstream(dir / "zuv.project") << "\n"; };
    // The executable is not created, since the search uses only its parent path.
    fs::path exe = root / "bin" / "zuv_player";

    EXPECT_FALSE(find_game_folder(std::nullopt, exe, root / "cwd"));
    // Projects are added from the last place searched to the first, so each new one has to take
    // over from the one before. That proves the order, not just that each place is looked at.
    mark(root / "cwd");
    EXPECT_EQ(find_game_folder(std::nullopt, exe, root / "cwd"), root / "cwd");
    mark(root / "Resources" / "game");
    // The `..` stays in the expected path because paths are compared part by part, without being
    // normalized.
    EXPECT_EQ(find_game_folder(std::nullopt, exe, root / "cwd"),
              root / "bin" / ".." / "Resources" / "game");
    mark(root / "bin" / "game");
    EXPECT_EQ(find_game_folder(std::nullopt, exe, root / "cwd"), root / "bin" / "game");

    // Something else under the project file's name is no game, and is named.
    fs::remove_all(root);
    fs::create_directories(root / "cwd");
    // The link is followed to a device, which exists but is no regular file. A link to nothing
    // would count as an absent project and give the general message.
    fs::create_symlink("/dev/zero", root / "cwd" / "zuv.project");
    auto odd = find_game_folder(std::nullopt, exe, root / "cwd");
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error().text(), "no game found: in the folder `" + (root / "cwd").string() +
                                      "`, zuv.project is not a regular file");
    fs::remove_all(root);
}

// A named folder that is not a game must not fall back to the game of the
// current folder.
TEST(PlayerGameSearch, ANamedFolderIsTheOnlyCandidate) {
    namespace fs = std::filesystem;
    // The prefix differs from the other search test's, so the two don't share a tree within one
    // process.
    fs::path root = fs::temp_directory_path() / ("zuv_find_named_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "cwd");
    fs::create_directories(root / "empty");
    fs::create_directories(root / "arg");
    // The current folder holds a valid project on purpose: a fallback to it would succeed and so
    // break the checks for a failure below.
    std::ofstream(root / "cwd" / "zuv.project") << "\n";
    std::ofstream(root / "arg" / "zuv.project") << "\n";
    fs::path exe = root / "bin" / "zuv_player";

    EXPECT_EQ(find_game_folder(root / "arg", exe, root / "cwd"), root / "arg");
    auto missing = find_game_folder(root / "typo", exe, root / "cwd");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(),
              "no game found: the folder `" + (root / "typo").string() + "` does not exist");
    auto empty = find_game_folder(root / "empty", exe, root / "cwd");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text(), "no game found: the folder `" + (root / "empty").string() +
                                        "` holds no \"zuv.project\"");
    // Two things that exist under the project's name without being a regular file: a device and a
    // folder. The odd folder is made anew for each, because create_symlink fails on a name already
    // in use.
    for (const fs::path& target : {fs::path("/dev/zero"), root / "cwd"}) {
        fs::create_directories(root / "odd");
        fs::create_symlink(target, root / "odd" / "zuv.project");
        auto odd = find_game_folder(root / "odd", exe, root / "cwd");
        ASSERT_FALSE(odd) << target;
        EXPECT_EQ(odd.error().text(), "no game found: in the folder `" + (root / "odd").string() +
                                          "`, zuv.project is not a regular file");
        // Removes the link and not what it points to, so cwd and its project are still there for
        // the last check.
        fs::remove_all(root / "odd");
    }
    // An existing file named as the game folder must be called no folder, not missing.
    std::ofstream(root / "shot.png") << "x";
    auto file = find_game_folder(root / "shot.png", exe, root / "cwd");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().text(),
              "no game found: `" + (root / "shot.png").string() + "` is not a folder");
    fs::remove_all(root);
}

}  // namespace
}  // namespace zuv_player
