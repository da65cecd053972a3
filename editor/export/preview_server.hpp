#pragma once
// Running a finished export from the editor. Browsers refuse to run a web
// export from a file, so the editor serves it itself: one small HTTP server
// per export folder on 127.0.0.1, on a port the system picks, serving only
// the files inside that folder. Each server runs until the editor exits.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_editor_export/hook_registry.hpp"

namespace zuv_editor::export_ {

// The port of the folder's preview server, started at the first call for
// that folder (by its canonical path) and reused after.
zuv_base::Result<std::uint16_t> preview_port(const std::filesystem::path& folder);

// Runs a finished export: a Windows folder's program, or a web folder in
// the system browser through its preview server.
zuv_base::Result<void> web_preview_server(const std::filesystem::path& folder,
                                          const HookEntry& entry);

// The content type of a served path, by its last extension.
std::string_view preview_content_type(std::string_view path);

// Answers one request on a connected socket with a file of `folder` (its
// canonical path), or 404 for anything that isn't a plain name path to a
// file inside it. Closes nothing: the caller owns the socket.
void serve_preview_request(int connection, const std::filesystem::path& folder);

}  // namespace zuv_editor::export_
