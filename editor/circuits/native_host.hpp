#pragma once
// The native Circuit editor host: the editor started a second time with
// "--native-circuit-host <project> <id>". It verifies the installed native
// Circuit, asks the user, loads the library from its private verified copy
// and calls its one entry point, so native code never runs inside the
// editor's own process.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_circuit/native.hpp"

namespace zuv_editor {

// The host's two questions to the user, answered by tests in their place.
class HostDialogs {
  public:
    virtual ~HostDialogs() = default;
    // Yes or no; an error when the question could not be shown.
    virtual zuv_base::Result<bool> ask(std::string_view title, std::string_view text) = 0;
    virtual void show_error(std::string_view title, std::string_view text) = 0;
};

// The desktop's message boxes (SDL_ShowMessageBox). An error is also
// written to standard error, the only place it shows without a display.
class MessageBoxDialogs final : public HostDialogs {
  public:
    zuv_base::Result<bool> ask(std::string_view title, std::string_view text) override;
    void show_error(std::string_view title, std::string_view text) override;
};

// A loaded library, unloaded when dropped.
class NativeLibrary {
  public:
    explicit NativeLibrary(void* handle) : handle_(handle) {}
    NativeLibrary(NativeLibrary&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)) {}
    NativeLibrary& operator=(NativeLibrary&&) = delete;
    ~NativeLibrary();
    void* handle() const { return handle_; }

  private:
    void* handle_;
};

// dlopen of the path, every symbol bound now; the loader's message on failure.
zuv_base::Result<NativeLibrary> load_native_library(const std::filesystem::path& path);
// The address of `zuv_circuit_editor_main_v1`; the loader's message on failure.
zuv_base::Result<zuv_circuit::NativeEntry> find_native_entry(const NativeLibrary& library);

// The prompt's text for a verified Circuit.
std::string native_prompt_text(const zuv_circuit::VerifiedNativeCircuit& circuit);

// The host mode on the arguments after "--native-circuit-host": 0 when the
// native editor returned 0 or the user declined, 1 after an error shown in
// the dialog "Circuit editor could not start".
int run_native_circuit_host(std::span<const std::string_view> args, HostDialogs& dialogs,
                            const std::optional<std::filesystem::path>& settings_folder);
// The same with the desktop's message boxes and the editor's settings folder.
int run_native_circuit_host(std::span<const std::string_view> args);

}  // namespace zuv_editor
