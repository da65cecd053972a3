// The command line as the program reads it: options that take a value
// always take the next argument, nothing is rejected, and help or version
// act where they stand.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "zuv_editor_app/cli.hpp"

namespace zuv_editor {
namespace {

// The views point at the tests' string literals, which outlive the parsed result.
CommandLine parse(std::vector<std::string_view> args) {
    return parse_command_line(args);
}

TEST(FrameCount, ReadsOnlyPlainDecimalU32) {
    struct Case {
        std::string_view text;
        std::uint32_t frames;
    };
    // One leading plus sign is accepted, but not two, nor a blank or trailing letter. 4294967295
    // is the largest 32-bit value; one more gives 0 rather than wrapping or stopping at the
    // maximum.
    const Case cases[] = {
        {"+7", 7},  {"10", 10}, {"4294967295", 4294967295u},
        {"-3", 0},  {"", 0},    {"4294967296", 0},
        {"+", 0},   {"7x", 0},  {" 7", 0},
        {"++7", 0},
    };
    // Each text goes through the number reader directly and through the option, which must agree.
    for (const Case& c : cases) {
        EXPECT_EQ(parse_frame_count(c.text), c.frames) << "'" << c.text << "'";
        EXPECT_EQ(parse({"--frames", c.text}).options.frames, c.frames) << "'" << c.text << "'";
    }
    // Without a value, and a later repeat without one, the count is 0.
    EXPECT_EQ(parse({"--frames"}).options.frames, 0u);
    // The second --frames finds no argument after it and resets the 5 to 0.
    EXPECT_EQ(parse({"--frames", "5", "--frames"}).options.frames, 0u);
}

TEST(CommandLine, ValueOptionsTakeTheNextArgumentWhateverItIs) {
    // Here "-h" is the object to select, so the action stays `run` and no help is shown.
    const CommandLine select = parse({"--select", "-h"});
    EXPECT_EQ(select.action, CommandLine::Action::run);
    EXPECT_EQ(select.options.select, "-h");
    EXPECT_FALSE(select.project);

    // --screenshot swallows "--play" as its file name, so play mode stays off. Reading then
    // resumes at --platform, which takes "macos".
    const CommandLine shot = parse({"--screenshot", "--play", "--platform", "macos"});
    EXPECT_EQ(shot.options.screenshot, std::filesystem::path("--play"));
    EXPECT_FALSE(shot.options.play);
    EXPECT_EQ(shot.options.platform, "macos");

    // A value option at the end drops an earlier value.
    EXPECT_FALSE(parse({"--select", "Cube", "--select"}).options.select);
    EXPECT_EQ(parse({"--key", "a", "--key", "b"}).options.key, std::filesystem::path("b"));
}

TEST(CommandLine, EveryOtherArgumentIsTheProjectTheLastWinning) {
    EXPECT_EQ(parse({"one", "two"}).project, std::filesystem::path("two"));
    // An unknown option isn't an error: it replaces "game" as the project.
    EXPECT_EQ(parse({"game", "--unknown"}).project, std::filesystem::path("--unknown"));
    // An empty argument still counts as a project path, unlike no argument at all.
    EXPECT_EQ(parse({"game", ""}).project, std::filesystem::path(""));
    // The host mode is recognised by main only as the first argument; further along it is a
    // project path like any other.
    EXPECT_EQ(parse({"game", "--native-circuit-host"}).project,
              std::filesystem::path("--native-circuit-host"));
    EXPECT_FALSE(parse({}).project);
}

TEST(CommandLine, FlagsAndTheme) {
    const CommandLine line = parse({"--play", "--canvas", "--diagram", "--mabo", "--settings",
                                    "--new-script", "--terrain", "--wizard"});
    const LaunchOptions& o = line.options;
    EXPECT_TRUE(o.play && o.canvas && o.diagram && o.mabo && o.settings && o.new_script &&
                o.terrain && o.wizard);
    EXPECT_FALSE(parse({}).options.light);
    // The two flags set one value, so the later one decides.
    EXPECT_EQ(parse({"--light", "--dark"}).options.light, false);
    EXPECT_EQ(parse({"--dark", "--light"}).options.light, true);
}

TEST(CommandLine, HelpAndVersionActWhereTheyStand) {
    // Reading stops at --help, so the --export behind it never reaches the options.
    const CommandLine after = parse({"--new-key", "k", "--help", "--export", "out"});
    EXPECT_EQ(after.action, CommandLine::Action::help);
    EXPECT_FALSE(after.options.export_folder);
    EXPECT_EQ(parse({"-h", "--new-key", "k"}).action, CommandLine::Action::help);
    // -V comes first and wins over -h.
    EXPECT_EQ(parse({"game", "-V", "-h"}).action, CommandLine::Action::version);
    // As a value it is only a value.
    EXPECT_EQ(parse({"--script", "--version"}).action, CommandLine::Action::run);
}

TEST(ConsoleTexts, VersionAndUsage) {
    EXPECT_EQ(version_text(), "zuv-editor 0.1.5\n");
    EXPECT_EQ(usage_text(), "zuv-editor 0.1.5\nusage: zuv-editor [project-folder]\n");
}

}  // namespace
}  // namespace zuv_editor
