#pragma once
// The Circuit Manager: the window in which the user browses the Circuit
// registry, reads a Circuit's releases and installs, updates, enables,
// disables and removes the open project's Circuits. Slow work goes through
// the jobs of circuit_jobs.hpp; the window only reads this record, starts
// jobs and runs the quick local operations (enable, disable, uninstall,
// reading the installed list). Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_circuit/lock.hpp"
#include "zuv_circuit/registry_records.hpp"
#include "zuv_editor_circuits/circuit_jobs.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

class EditorState;

// The client name "Sign in to Zuv" hands the account sign-in.
std::string sign_in_client_name();

// True when some listing of the installed Circuit's id (the first that
// qualifies) has a stable, not withdrawn latest release newer than the
// installed version; versions that do not parse count as 0.0.0, and the
// build texts break a tie that the version order leaves.
bool has_update(const std::vector<zuv_circuit::Circuit>& listings,
                const zuv_circuit::Locked& installed);

// The release a Circuit's version box starts on: the highest stable, not
// withdrawn release this engine and platform accept (the earlier on a
// tie), else the first; none for an empty list.
std::optional<std::size_t> default_release(const std::vector<zuv_circuit::Release>& releases);

// The verb of the install button for a release: "Install", "Reinstall",
// "Update" or "Downgrade".
std::string_view install_verb(const zuv_circuit::InstalledCircuit* installed,
                              std::string_view version);

class CircuitManager {
  public:
    inline static constexpr zuv_ui::Color32 installed_colour = zuv_ui::rgb(98, 214, 160);
    inline static constexpr zuv_ui::Color32 note_colour = zuv_ui::rgb(255, 207, 102);
    inline static constexpr zuv_ui::Color32 error_colour = zuv_ui::rgb(255, 122, 138);

    // For a Circuit installed in the project: "Installed {} in this
    // project" (the lock's version), the release's note below it when it
    // has one, then a row holding what `actions` draws (the entry's
    // buttons). A Circuit that is not installed draws nothing; the result
    // says whether it is installed.
    static bool installed_note(zuv_ui::Ui& ui, const zuv_circuit::Circuit& entry,
                               const std::vector<zuv_circuit::InstalledCircuit>& installed,
                               const std::optional<zuv_circuit::ReleaseManifest>& release,
                               const std::function<void(zuv_ui::Ui&)>& actions);

    CircuitManager();

    // ---- state (the window's open flag is UiState::circuit_manager_open) ----
    std::string search;
    bool official_only = false;
    CircuitManagerTab tab = CircuitManagerTab::Available;
    std::uint64_t request = 0;
    std::string last_query;
    bool last_official = false;
    CircuitListState listing;
    std::map<std::string, ReleaseListState, std::less<>> releases;
    std::vector<zuv_circuit::InstalledCircuit> installed;
    std::optional<std::string> installed_error;
    std::optional<std::string> selected;
    // While set a job is running: its text and fraction.
    std::optional<std::pair<std::string, float>> status;
    std::optional<CircuitNotice> notice;
    std::map<std::string, std::string, std::less<>> chosen_versions;
    std::optional<std::string> confirm_uninstall;
    // Each card's height in the frame before, for the selected card's fill.
    std::map<std::string, float, std::less<>> card_heights;
    CircuitJobs::Sender sender;
    CircuitJobs::Receiver receiver;
    AccountTokenWatch account;  // the window's signed-in test

    // ---- operations ----
    // Without a project: the status line asks for one. Otherwise clears the
    // notice, reloads the installed list and starts a list fetch; the
    // caller opens the window.
    bool open(EditorState& state);
    void load_installed(const EditorState& state);
    void start_fetch();
    void start_releases(const std::string& id);
    void start_install(const EditorState& state, const zuv_circuit::Circuit& circuit,
                       const zuv_circuit::Release& release);
    // Applies every waiting job message in arrival order; true while work
    // is under way (the window then redraws every 100 ms).
    bool apply_events(const EditorState& state);

    const zuv_circuit::InstalledCircuit* installed_circuit(std::string_view id) const;
    const zuv_circuit::Circuit* listed(std::string_view id) const;
    // The installed Circuits with an update in the loaded listing.
    std::size_t update_count() const;

    // ---- the window ----
    // Everything inside the window's frame. `sign_in` starts the account
    // sign-in; empty, "Sign in to Zuv" does nothing.
    void body(zuv_ui::Ui& ui, EditorState& state,
              const std::function<void(std::string_view client_name)>& sign_in);

  private:
    explicit CircuitManager(std::pair<CircuitJobs::Sender, CircuitJobs::Receiver> ends);
    void tab_row(zuv_ui::Ui& ui, const EditorState& state, bool signed_in,
                 const std::function<void(std::string_view)>& sign_in);
    void search_row(zuv_ui::Ui& ui);
    void details(zuv_ui::Ui& ui, EditorState& state, bool signed_in);
    void installed_controls(zuv_ui::Ui& ui, EditorState& state,
                            const zuv_circuit::InstalledCircuit& circuit);
    void releases_block(zuv_ui::Ui& ui, const EditorState& state,
                        const zuv_circuit::Circuit& circuit, bool signed_in);
};

// The area's pieces for the program: the contents of the Circuit Manager's
// and the Circuit settings' dialog windows, and the links the other areas
// reach them by (the Manager, the Project menu's settings entries, the
// Inspector's Circuit sections and Add component items). `links` outlives
// both panels.
struct CircuitsArea {
    std::unique_ptr<Panel> manager_window;
    std::unique_ptr<Panel> settings_window;
};
CircuitsArea make_circuits_area(AreaLinks& links);

}  // namespace zuv_editor
