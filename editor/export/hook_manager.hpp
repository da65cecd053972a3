#pragma once
// The Hook Manager window: export Hooks found in the registry, installed
// per user, updated and removed. Searching, listing releases and
// installing run on detached worker threads that answer over the
// manager's own channel, whose ends share it, so a job outliving the
// window sends into nothing; the window applies the answers once per
// frame while it is open. Removal runs on the main thread. The window's
// open flag is UiState::hook_manager_open.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zuv_base/channel.hpp"
#include "zuv_circuit/hook_install.hpp"
#include "zuv_circuit/net/registry.hpp"
#include "zuv_circuit/semver.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The user's sentence for a failed registry request, by its HTTP status;
// one without a reply (status 0) in registry_failure_text's words.
std::string_view registry_error_text(const zuv_circuit::RegistryError& error);

namespace hook_job {
struct Listed {
    zuv_circuit::RegistryResult<zuv_circuit::HookPage> page;
};
struct Versions {
    std::string id;
    zuv_circuit::RegistryResult<std::vector<zuv_circuit::HookRelease>> releases;
};
struct Progress {
    std::string text;
    float fraction = 0;
};
struct Finished {
    bool failed = false;
    std::string text;
};
}  // namespace hook_job
using HookManagerMessage =
    std::variant<hook_job::Listed, hook_job::Versions, hook_job::Progress, hook_job::Finished>;
using HookManagerChannel = zuv_base::Channel<HookManagerMessage>;

// What an install or removal ended with.
struct HookOutcome {
    bool failed = false;
    std::string text;
};

// One line of the list: a listing of the search, or an installed Hook the
// search did not return.
struct HookRow {
    std::string id;
    std::string name;
    const zuv_circuit::Hook* listing = nullptr;
};

// The release to install: not withdrawn, compatible with this engine and
// Hook Manager, the highest version (unreadable as 0.0.0; of equal ones
// the later in the list). None when nothing qualifies.
std::optional<std::size_t> best_hook_release(
    const std::vector<zuv_circuit::HookRelease>& releases,
    const std::optional<zuv_circuit::Version>& hook_manager);

// Whether version text `a` is higher than `b`: a readable version is
// higher than an unreadable one, and two unreadable ones are equal.
bool version_text_higher(std::string_view a, std::string_view b);

class HookManager {
  public:
    HookManager();

    // ---- state ----
    std::optional<HookOutcome> status;
    std::string query;
    std::vector<zuv_circuit::InstalledHook> installed;
    std::optional<std::string> selected;
    // Set while an install runs: its text and fraction.
    std::optional<std::pair<std::string, float>> progress;
    std::optional<std::string> pending_removal;
    // The search's answer; none while it runs.
    std::optional<zuv_circuit::RegistryResult<std::vector<zuv_circuit::Hook>>> results;
    std::map<std::string, zuv_circuit::RegistryResult<std::vector<zuv_circuit::HookRelease>>,
             std::less<>>
        releases;
    // The per-user settings folder; none: the editor's.
    std::optional<std::filesystem::path> settings;
    HookManagerChannel::Sender sender;
    HookManagerChannel::Receiver receiver;

    // ---- operations ----
    // Without a project only the status line answers; otherwise the window
    // opens with the installed list read and a search started.
    void open(EditorState& state, UiState& ui);
    void start_search();
    void start_releases(const std::string& id);
    void start_install(const zuv_circuit::Hook& listing, const zuv_circuit::HookRelease& release,
                       const std::optional<zuv_circuit::Version>& hook_manager);
    void refresh_installed();
    // Applies every waiting message in arrival order; true while a search
    // or an install is under way.
    bool apply_messages();
    // The list's rows: the search's listings, then the installed Hooks it
    // did not return.
    std::vector<HookRow> rows() const;
    // A row's status text ("1.2.0", "Update 1.3.0", "1.0.0 · installed").
    std::string row_status(const HookRow& row) const;
    const zuv_circuit::InstalledHook* installed_hook(std::string_view id) const;

    // Everything inside the window's frame.
    void contents(zuv_ui::Ui& ui, EditorState& state);

  private:
    explicit HookManager(std::pair<HookManagerChannel::Sender, HookManagerChannel::Receiver> ends);
    std::optional<std::filesystem::path> hooks() const;
    void details(zuv_ui::Ui& ui, EditorState& state, const std::vector<HookRow>& rows,
                 const std::optional<zuv_circuit::Version>& hook_manager);
    void remove(const std::string& title);
    bool signed_in_now() const;
    // The Hooks whose releases were asked for and not answered yet.
    std::set<std::string, std::less<>> asked_;
};

// The Hook Manager's dialog content; fills `links.hook_manager`.
std::unique_ptr<Panel> make_hook_manager_window(AreaLinks& links,
                                                std::optional<std::filesystem::path> settings);

}  // namespace zuv_editor
