#pragma once
// Handing things to the desktop and probing for outside tools.

#include <chrono>
#include <string_view>

#include "zuv_base/error.hpp"

namespace zuv_editor {

// Opens a web address or a local file or folder with the handler the
// desktop registered for it, through `xdg-open` started by argument vector;
// the handler runs on unwatched and is reaped when it ends. Targets come
// from Hook programs, registry records and service replies too, so only
// http:// and https:// addresses (no white space or control characters)
// and existing local paths are opened; anything else is refused with an
// error naming it. A path is handed over as an absolute path, so no target
// can pass for an option.
zuv_base::Result<void> open_in_shell(std::string_view target);

// Whether `target` is an http:// or https:// address (the scheme in any
// case) with no white space or control character.
bool is_web_address(std::string_view target);
// open_in_shell for web addresses only, for addresses a remote service
// handed over: a path among them is refused, never opened as a local file.
zuv_base::Result<void> open_web_address(std::string_view address);

// Whether `program`, searched on PATH, can be run with "--version" to its
// end; its exit code is not looked at. The probe runs on the UI thread, so
// one still running after `limit` is killed with its group and counts as
// not available.
bool command_available(std::string_view program,
                       std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace zuv_editor
