/*
 * Screens a target before `xdg-open` gets it, and probes whether outside tools can be run. Both
 * opening calls end in open_in_shell, which tests the target itself, so an address that passes
 * open_web_address is tested a second time there.
 */
#include "zuv_editor_platform/shell.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "zuv_editor_platform/process.hpp"

namespace zuv_editor {

namespace {

bool starts_with_ascii_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool is_web_address(std::string_view target) {
    if (!starts_with_ascii_case(target, "http://") && !starts_with_ascii_case(target, "https://")) {
        return false;
    }
    for (const char c : target) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would compare as -61 and be refused as a
        // control character; the cast keeps it at 195.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

zuv_base::Result<void> open_web_address(std::string_view address) {
    if (!is_web_address(address))
        return zuv_base::fail("cannot open `{}`: only http:// and https:// addresses are opened",
                              address);
    return open_in_shell(address);
}

zuv_base::Result<void> open_in_shell(std::string_view target) {
    std::string argument;
    if (is_web_address(target)) {
        argument = std::string(target);
    } else {
        std::error_code code;
        const std::filesystem::path path(target);
        if (target.empty() || !std::filesystem::exists(path, code)) {
            return zuv_base::fail(
                "cannot open `{}`: only http:// and https:// addresses and existing files or "
                "folders are opened",
                target);
        }
        // The current folder is the base: from `/home/me`, `-a.txt` becomes `/home/me/-a.txt`.
        argument = std::filesystem::absolute(path, code).string();
        if (code) return zuv_base::fail("cannot open `{}`: {}", target, code.message());
    }
    auto opener = Process::spawn(ProcessOptions{.arguments = {"xdg-open", argument},
                                                .input = Stdio::null,
                                                .output = Stdio::inherit,
                                                .errors = Stdio::inherit});
    if (!opener)
        return std::unexpected(std::move(opener.error()).with_context("opening `{}`", target));
    // Dropping the handle would end a child that still runs, so it is let go first; success means
    // only that `xdg-open` was started.
    opener->detach();
    return {};
}

bool command_available(std::string_view program, std::chrono::milliseconds limit) {
    auto run = run_process(ProcessOptions{.arguments = {std::string(program), "--version"},
                                          .input = Stdio::null,
                                          .output = Stdio::null,
                                          .errors = Stdio::null},
                           limit);
    // A program that cannot be started leaves an error in `run` and so gives false, as a timeout
    // does.
    return run && !run->timed_out;
}

}  // namespace zuv_editor
