#include "zuv_editor_circuits/native_host.hpp"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"

namespace zuv_editor {
namespace {

constexpr std::string_view prompt_title = "Run native Circuit editor?";
constexpr std::string_view error_title = "Circuit editor could not start";

// Without a desktop session the message box would fall back to helper
// programs that only complain; the question then cannot be asked.
bool has_display() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// Steps 1 to 9 of the host: the library's status, or the first error.
zuv_base::Result<void> host(std::span<const std::string_view> args, HostDialogs& dialogs,
                            const std::optional<std::filesystem::path>& settings_folder,
                            bool& declined) {
    if (args.size() != 2) return zuv_base::fail("Expected a project and Circuit ID");
    std::error_code code;
    const std::filesystem::path project = std::filesystem::canonical(args[0], code);
    if (code) {
        return std::unexpected(zuv_base::Error(code.message()).with_context("opening project"));
    }
    const auto project_file = std::filesystem::status(project / "zuv.project", code);
    if (code || !std::filesystem::exists(project_file) ||
        std::filesystem::is_directory(project_file)) {
        return zuv_base::fail("Not a Zuv project");
    }
    if (!zuv_base::is_valid_utf8(args[1])) return zuv_base::fail("Circuit ID is not UTF-8");
    auto verified = zuv_circuit::verify_native_circuit(project, args[1], settings_folder);
    if (!verified) return std::unexpected(verified.error());

    auto answer = dialogs.ask(prompt_title, native_prompt_text(*verified));
    if (!answer) return std::unexpected(answer.error());
    if (!*answer) {
        declined = true;
        return {};
    }
    const std::string project_text = project.string();
    if (!zuv_base::is_valid_utf8(project_text)) return zuv_base::fail("project path is not UTF-8");

    std::int32_t status = 0;
    {
        auto library = load_native_library(verified->library);
        if (!library) {
            return std::unexpected(
                std::move(library.error()).with_context("loading native Circuit library"));
        }
        auto entry = find_native_entry(*library);
        if (!entry) {
            return std::unexpected(
                std::move(entry.error()).with_context("Circuit editor entry point is missing"));
        }
        status = (*entry)(project_text.c_str());
    }  // unloaded before the verified copy is removed
    if (status != 0) return zuv_base::fail("Circuit editor exited with status {}", status);
    return {};
}

}  // namespace

zuv_base::Result<bool> MessageBoxDialogs::ask(std::string_view title, std::string_view text) {
    if (!has_display()) {
        return zuv_base::fail("could not ask whether to run the native Circuit editor: no display");
    }
    const std::string title_text(title);
    const std::string body(text);
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
    };
    const SDL_MessageBoxData data{
        SDL_MESSAGEBOX_WARNING, nullptr, title_text.c_str(), body.c_str(), 2, buttons, nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        return zuv_base::fail("could not ask whether to run the native Circuit editor: {}",
                              SDL_GetError());
    }
    return pressed == 1;
}

void MessageBoxDialogs::show_error(std::string_view title, std::string_view text) {
    const std::string title_text(title);
    const std::string body(text);
    if (has_display()) {
        (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title_text.c_str(), body.c_str(),
                                       nullptr);
    }
    fmt::print(stderr, "zuv-editor: {}\n", body);
}

NativeLibrary::~NativeLibrary() {
    if (handle_) ::dlclose(handle_);
}

zuv_base::Result<NativeLibrary> load_native_library(const std::filesystem::path& path) {
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* message = ::dlerror();
        return zuv_base::fail("{}", message ? message : "the library could not be loaded");
    }
    return NativeLibrary(handle);
}

zuv_base::Result<zuv_circuit::NativeEntry> find_native_entry(const NativeLibrary& library) {
    ::dlerror();
    void* address = ::dlsym(library.handle(), zuv_circuit::native_entry_name.data());
    if (!address) {
        const char* message = ::dlerror();
        return zuv_base::fail("{}", message ? message : "the symbol is null");
    }
    return reinterpret_cast<zuv_circuit::NativeEntry>(address);
}

std::string native_prompt_text(const zuv_circuit::VerifiedNativeCircuit& circuit) {
    return fmt::format(
        "Run native code from {} {}?\n\nThis code has full access to your computer and project. "
        "Its signature was verified, but the publisher identity is not independently "
        "authenticated by this prompt. Only continue if you trust the publisher and have "
        "verified this key fingerprint.\n\nKey ID: {}\nKey SHA-256: {}\nPackage SHA-256: {}",
        circuit.id, circuit.version, circuit.key_id, circuit.key_fingerprint, circuit.sha256);
}

int run_native_circuit_host(std::span<const std::string_view> args, HostDialogs& dialogs,
                            const std::optional<std::filesystem::path>& settings_folder) {
    bool declined = false;
    auto ran = host(args, dialogs, settings_folder, declined);
    if (!ran) {
        dialogs.show_error(error_title, ran.error().text());
        return 1;
    }
    return 0;
}

int run_native_circuit_host(std::span<const std::string_view> args) {
    MessageBoxDialogs dialogs;
    return run_native_circuit_host(args, dialogs, settings_folder());
}

}  // namespace zuv_editor
