#pragma once
// The editor's small per-user files in its settings folder: the theme
// choice ("theme.txt") and the recently opened projects ("recent.txt").
// ("controls.toml" is the controls model's, zuv_editor_core/controls.hpp.)
//
// Each reader and writer takes the settings folder, none when the editor
// has none (zuv_editor::settings_folder() is asked once, at the top). None
// of them ever fails: a missing folder, an unreadable, refused or damaged
// file gives the default, and a failed write leaves the old file as it was. Without a
// settings folder nothing is written.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace zuv_editor {

inline constexpr std::string_view theme_file_name = "theme.txt";
inline constexpr std::string_view recent_file_name = "recent.txt";
inline constexpr std::size_t recent_projects_limit = 10;
// The largest files read: a theme word; ten paths of a system's longest
// path length. Anything larger, or not a regular file, reads as the default
// with a warning.
inline constexpr std::uint64_t theme_file_limit = 1024;
inline constexpr std::uint64_t recent_file_limit = recent_projects_limit * 4097;

// True when "theme.txt" holds exactly "light", white space around it
// aside; any other content, or none, is the dark theme.
bool read_theme_is_light(const std::optional<std::filesystem::path>& settings_folder);
// Writes "light" or "dark" into "theme.txt", creating the folder.
void save_theme(const std::optional<std::filesystem::path>& settings_folder, bool light);

// The folders of "recent.txt" in file order (newest first) that still hold
// a "zuv.project" file; the file itself is not rewritten.
std::vector<std::filesystem::path> read_recent_projects(
    const std::optional<std::filesystem::path>& settings_folder);

// Puts the project folder, canonical where it can be, at the front of
// `recent` without duplicates, keeps the newest ten, and rewrites
// "recent.txt": one path per line, no line feed after the last.
void remember_recent(std::vector<std::filesystem::path>& recent,
                     const std::filesystem::path& project_folder,
                     const std::optional<std::filesystem::path>& settings_folder);

// The user's home folder: $HOME, or an empty path when it is unset.
std::filesystem::path home_folder();
// The folder proposed as the parent of new projects: home/Documents/"Zuv
// Projects" when home has a Documents folder, else home/"Zuv Projects". It
// is not created.
std::filesystem::path default_projects_folder(const std::filesystem::path& home);

}  // namespace zuv_editor
