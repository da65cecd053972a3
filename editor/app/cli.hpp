#pragma once
// The editor's command line. No argument is ever rejected: anything that is
// not an option names the project folder (the last one wins), an option
// that takes a value always takes the next argument, and --help or
// --version act as soon as they are read, so nothing before them runs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zuv_editor {

// What the command line asks of this run; owned by the application for
// its whole life once parsed.
struct LaunchOptions {
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::string> select;
    std::optional<std::string> script;
    std::optional<std::string> rig;
    std::optional<std::string> rename;
    std::optional<std::string> mabo_ask;
    std::optional<std::string> mabo_mode;
    std::optional<std::filesystem::path> export_folder;
    std::optional<std::string> platform;
    std::optional<std::string> protect;
    std::optional<std::filesystem::path> key;
    std::optional<std::filesystem::path> new_key;
    std::uint32_t frames = 0;  // painted frames before the screenshot (3 at least)
    bool play = false;
    bool canvas = false;
    bool diagram = false;
    bool mabo = false;
    bool settings = false;
    bool new_script = false;
    bool terrain = false;
    bool wizard = false;
    std::optional<bool> light;  // none: the theme file decides
};

struct CommandLine {
    enum class Action { run, help, version };
    Action action = Action::run;
    LaunchOptions options;
    std::optional<std::filesystem::path> project;
};

// `args` are the arguments after the program's name.
CommandLine parse_command_line(std::span<const std::string_view> args);

// A decimal u32 with an optional leading "+"; anything else, or a value
// that does not fit, is 0.
std::uint32_t parse_frame_count(std::string_view text);

// "zuv-editor 0.1.5\n", and the usage text that starts with it.
std::string version_text();
std::string usage_text();

}  // namespace zuv_editor
