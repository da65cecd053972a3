#pragma once
// Whole-file reads of files that come from outside the program: a project
// cloned from anywhere, a settings folder, an unpacked package. Git stores
// links, so such a file may be a link to /dev/zero, and anything may sit in
// its place (a FIFO, a device, a folder): only regular files are read, the
// open never waits for a writer, and each kind of file has a size past
// which it is refused, stated by its reader.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_base {

// Whether the last component of the path may be a link.
enum class FollowLinks : bool { No, Yes };

// The bytes of the file at `path`, which holds at most `max_bytes`. The
// refusals name the path as given: "{} is not a regular file" and
// "{} is larger than {}" (the limit in `size_text`'s words); a file that
// cannot be opened or read gives the system's sentence alone ("No such
// file or directory"), to which callers add their context.
Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                    std::uint64_t max_bytes,
                                                    FollowLinks follow = FollowLinks::Yes);

// The first bytes of the regular file at `path`, at most `limit`, and
// whether the file holds more: a reader that shows a file's start (a
// preview, a read-only view) never reads a huge one whole. The same
// refusals as read_regular_file but for the size.
struct FileStart {
    std::vector<std::uint8_t> bytes;
    bool cut = false;  // the file goes on past `limit`
};
Result<FileStart> read_regular_file_start(const std::filesystem::path& path, std::uint64_t limit,
                                          FollowLinks follow = FollowLinks::Yes);

// The same start as text, for a caller that keeps it as a string (a script
// being edited): read straight into it, the bytes are never held twice.
struct TextStart {
    std::string text;
    bool cut = false;  // the file goes on past `limit`
};
Result<TextStart> read_regular_text_start(const std::filesystem::path& path, std::uint64_t limit,
                                          FollowLinks follow = FollowLinks::Yes);

// A size as the refusals word it: whole MB or KB (of 1024), else bytes.
std::string size_text(std::uint64_t bytes);

}  // namespace zuv_base
