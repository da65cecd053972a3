#pragma once
// Running a finished export from the editor. Browsers refuse to run a web
// export from a file, so the editor serves it itself: one small HTTP server
// per export folder on 127.0.0.1, on a port the system picks, serving only
// the files inside that folder to pages of that address. Each server runs
// until the editor exits.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_editor_export/hook_registry.hpp"

namespace zuv_editor::export_ {

// How much one preview server takes on, so that no local program can tie
// it up: the connections served at once (one more is answered "503" and
// closed), the time a request's head may take to arrive whole, and the
// slowest pace at which a client may take its answer, which may take that
// deadline too on top of what its size needs (a browser on the same
// computer takes it far faster).
struct PreviewLimits {
    std::size_t connections = 16;
    std::chrono::milliseconds deadline{10'000};
    std::uint64_t slowest_bytes_per_second = std::uint64_t{1} << 20;
};

// The port of the folder's preview server, started at the first call for
// that folder (by its canonical path) and reused after.
zuv_base::Result<std::uint16_t> preview_port(const std::filesystem::path& folder);

// A preview server of the folder with these limits on a port of its own,
// outside the table preview_port keeps. It runs until the program exits.
zuv_base::Result<std::uint16_t> start_preview_server(const std::filesystem::path& folder,
                                                     const PreviewLimits& limits);

// Runs a finished export: a Windows folder's program, or a web folder in
// the system browser through its preview server.
zuv_base::Result<void> web_preview_server(const std::filesystem::path& folder,
                                          const HookEntry& entry);

// The wait before the next accept after one failed (no descriptor left,
// say), given the last wait (0 after a success): it doubles from 10 ms up
// to a second, so a server out of descriptors never spins.
std::chrono::milliseconds next_accept_pause(std::chrono::milliseconds pause);

// The content type of a served path, by its last extension.
std::string_view preview_content_type(std::string_view path);

// Answers one request on a connected socket with a file of `folder` (its
// canonical path), sent in pieces as the client takes them; 404 for
// anything that isn't a plain name path to a file inside it, and 403 for
// a request whose Host is not this server's own ("127.0.0.1:<port>" or
// "localhost:<port>"), as a page of another site would send after
// pointing its own name at this computer. Closes nothing: the caller owns
// the socket.
void serve_preview_request(int connection, const std::filesystem::path& folder, std::uint16_t port,
                           const PreviewLimits& limits = {});

}  // namespace zuv_editor::export_
