/*
 * Runs the Circuit Manager window and connects it to the rest of the editor. Each frame, body
 * first takes in the messages of the background jobs and then draws the tabs, search, list and
 * details from the manager's members. Fetches and installs go to detached threads that hold copies
 * and answer through the channel, while enabling and uninstalling happen at once on the drawing
 * thread. After such a change the installed list is read again, which ends the life of pointers
 * into the old one. make_circuits_area builds the windows and fills in the links that open them.
 */
#include "zuv_editor_circuits/circuit_manager.hpp"

#include <algorithm>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_base/thread_name.hpp"
#include "zuv_circuit/install.hpp"
#include "zuv_circuit/semver.hpp"
#include "zuv_editor_circuits/circuit_browser.hpp"
#include "zuv_editor_circuits/circuit_components.hpp"
#include "zuv_editor_circuits/circuit_settings_panel.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/registry_text.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_platform/shell.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

namespace {

using zuv_ui::Ui;

// Text that does not parse counts as a default Version, so comparisons need no error path of their
// own.
zuv_circuit::Version version_or_zero(std::string_view text) {
    auto parsed = zuv_circuit::parse_version(text);
    return parsed ? std::move(*parsed) : zuv_circuit::Version{};
}

// The version order with the build texts as the last tie-break.
bool newer(std::string_view candidate, std::string_view than) {
    const zuv_circuit::Version a = version_or_zero(candidate);
    const zuv_circuit::Version b = version_or_zero(than);
    if (a != b) return a > b;
    // Reached only when the versions compare equal. Equal builds give false, so a version is never
    // newer than itself.
    return a.build > b.build;
}

// Returns the reason this engine version or platform cannot take the release, or nothing when it
// can. default_release skips refused releases and releases_block shows the reason.
std::optional<std::string> rejection(const zuv_circuit::Release& release) {
    return zuv_circuit::requirement_check(release.release.manifest.circuit,
                                          zuv_circuit::engine_version(),
                                          zuv_circuit::this_platform());
}

// Starts `work` on a detached thread of its own.
template <typename Work>
void run_detached(Work work) {
    // The std::thread constructor throws std::system_error when no thread can be started; catching
    // it keeps the editor running and leaves a line in the log.
    try {
        // Nobody joins the thread, so the work is moved in and must own all it uses. The catch
        // below covers only the start: an exception leaving work() would end the program, which is
        // why jobs report failures as messages.
        std::thread([work = std::move(work)]() mutable {
            zuv_base::set_thread_name("zuv-circuit-job");
            work();
        }).detach();
    } catch (const std::system_error& error) {
        zuv_base::log_error("zuv_editor_circuits", "could not start a Circuit job: {}",
                            error.what());
    }
}

// A permission without a sentence here is shown by its raw name rather than left out. In that case
// the result views the caller's text and lasts only as long as that does.
std::string_view permission_text(std::string_view permission) {
    if (permission == "network.client") return "Open network connections from the game";
    if (permission == "network.server") return "Accept network connections (dedicated servers)";
    if (permission == "project.read") return "Read files in the project";
    if (permission == "project.write") return "Write files in the project";
    if (permission == "editor.ui") return "Add interfaces to the Zuv editor";
    if (permission == "native") return "Run native code (desktop only, must be signed)";
    return permission;
}

// The links come from registry records, and the shell can open more than web pages, so text with
// another beginning is ignored without a message.
void open_link(const std::string& url) {
    if (!url.starts_with("https://") && !url.starts_with("http://")) return;
    if (auto opened = open_in_shell(url); !opened) {
        zuv_base::log_warn("zuv_editor_circuits", "could not open {}: {}", url,
                           opened.error().text());
    }
}

}  // namespace

// The name tab_row hands to the sign_in callback when the user asks to sign in.
std::string sign_in_client_name() {
    return fmt::format("Zuv Editor ({})", zuv_circuit::this_platform());
}

// Only the listing's latest release is looked at. With 1.2.0 installed, a stable 1.3.0 counts as
// an update, but not if it is withdrawn or in another channel.
bool has_update(const std::vector<zuv_circuit::Circuit>& listings,
                const zuv_circuit::Locked& installed) {
    return std::ranges::any_of(listings, [&](const zuv_circuit::Circuit& listing) {
        return listing.id == installed.id && listing.latest &&
               listing.latest->channel == "stable" && !listing.latest->yanked &&
               newer(listing.latest->version, installed.version);
    });
}

std::optional<std::size_t> default_release(const std::vector<zuv_circuit::Release>& releases) {
    if (releases.empty()) return std::nullopt;
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < releases.size(); ++i) {
        const zuv_circuit::Release& r = releases[i];
        if (r.summary.yanked || r.summary.channel != "stable" || rejection(r)) continue;
        if (!best ||
            version_or_zero(r.summary.version) > version_or_zero(releases[*best].summary.version))
            best = i;
    }
    // When no release qualifies the first one is chosen, so the window still has something to
    // show. The result is empty only for an empty list, and releases_block relies on that.
    return best ? best : std::optional<std::size_t>(0);
}

// With 1.2.0 installed, choosing 1.2.0 gives "Reinstall", 1.3.0 gives "Update" and 1.1.0 gives
// "Downgrade". "Reinstall" compares the texts, the other two the parsed versions.
std::string_view install_verb(const zuv_circuit::InstalledCircuit* installed,
                              std::string_view version) {
    if (!installed) return "Install";
    if (installed->entry.version == version) return "Reinstall";
    return version_or_zero(version) > version_or_zero(installed->entry.version) ? "Update"
                                                                                : "Downgrade";
}

// Returns false without drawing anything when the Circuit is not installed, so the caller can tell
// whether the note took its place. The actions are drawn only for an installed one.
bool CircuitManager::installed_note(zuv_ui::Ui& ui, const zuv_circuit::Circuit& entry,
                                    const std::vector<zuv_circuit::InstalledCircuit>& installed,
                                    const std::optional<zuv_circuit::ReleaseManifest>& release,
                                    const std::function<void(zuv_ui::Ui&)>& actions) {
    const zuv_circuit::InstalledCircuit* found = nullptr;
    for (const auto& item : installed) {
        if (item.entry.id == entry.id) {
            found = &item;
            break;
        }
    }
    if (!found) return false;
    ui.label(fmt::format("Installed {} in this project", found->entry.version),
             {.color = installed_colour});
    if (release && release->notes) ui.label(*release->notes, {.color = note_colour});
    ui.horizontal(actions);
    return true;
}

CircuitManager::CircuitManager() : CircuitManager(CircuitJobs::make()) {}

// make() returns both ends of one channel as a pair. Taking it as a parameter gives it a name, so
// each member can be moved out of the same pair.
CircuitManager::CircuitManager(std::pair<CircuitJobs::Sender, CircuitJobs::Receiver> ends)
    : sender(std::move(ends.first)), receiver(std::move(ends.second)) {}

// Clears the last notice, reads the installed list and starts a new fetch each time. False means
// no project is open, and the caller then leaves the window closed.
bool CircuitManager::open(EditorState& state) {
    if (!state.project) {
        state.set_status(kOpenProjectFirst);
        return false;
    }
    notice.reset();
    load_installed(state);
    start_fetch();
    return true;
}

void CircuitManager::load_installed(const EditorState& state) {
    if (!state.project) return;
    auto read = zuv_circuit::installed_circuits(state.project->resources.root());
    if (read) {
        installed = std::move(*read);
        installed_error.reset();
    } else {
        // The list read earlier stays in place beside the error, so one failed read does not empty
        // the Installed tab.
        installed_error = read.error().text();
    }
}

void CircuitManager::start_fetch() {
    // Raised before the job starts, so answers to earlier requests no longer match. If "le" was
    // request 1 and "led" is request 2, a late answer to 1 is dropped in apply_events.
    request += 1;
    // search_row compares against these two, so recording them here is what stops it from starting
    // another fetch on the next frame.
    last_query = search;
    last_official = official_only;
    listing = {};
    listing.kind = CircuitListState::Kind::loading;
    zuv_circuit::RegistryQuery query{
        .search = search, .platform = std::nullopt, .page = 1, .official = official_only};
    // Captures copies and not the manager itself, because the detached job may outlive it.
    run_detached([sender = sender, query = std::move(query), number = request] {
        run_list_job(sender, query, number);
    });
}

void CircuitManager::start_releases(const std::string& id) {
    // Set before the job starts: the entry's presence in the map is what keeps details from asking
    // again on each frame.
    releases[id].kind = ReleaseListState::Kind::loading;
    run_detached([sender = sender, id] { run_releases_job(sender, id); });
}

void CircuitManager::start_install(const EditorState& state, const zuv_circuit::Circuit& circuit,
                                   const zuv_circuit::Release& release) {
    if (!state.project) return;
    // Everything is copied out of the window's state, so a refresh or a change of selection during
    // the install cannot alter what the job works on.
    InstallJob job{.id = circuit.id,
                   .name = circuit.name,
                   .version = release.summary.version,
                   .release = release,
                   .keys = circuit.publisher.keys,
                   .project = state.project->resources.root(),
                   .settings = settings_folder()};
    // Set here rather than by the job's first message, because a status that is present disables
    // the install button and so keeps a second install from starting.
    status = std::pair{fmt::format("Preparing {}", circuit.name), 0.0f};
    notice.reset();
    run_detached([sender = sender, job = std::move(job)] { run_install_job(sender, job); });
}

bool CircuitManager::apply_events(const EditorState& state) {
    // Takes all waiting messages without blocking, so one frame can apply several progress steps
    // and show just the last.
    while (std::optional<CircuitJobEvent> event = receiver.try_recv()) {
        std::visit(
            [&](auto& message) {
                using T = std::decay_t<decltype(message)>;
                if constexpr (std::is_same_v<T, circuit_job::ListLoaded>) {
                    // This leaves only the visitor; the loop goes on with the next message.
                    if (message.request != request) return;  // a newer search wins
                    // Emptied first so that a failed fetch leaves no old items and a good one no
                    // old error.
                    listing = {};
                    if (message.outcome) {
                        listing.kind = CircuitListState::Kind::loaded;
                        listing.items = std::move(*message.outcome);
                    } else {
                        listing.kind = CircuitListState::Kind::failed;
                        listing.error = std::move(message.outcome.error());
                    }
                } else if constexpr (std::is_same_v<T, circuit_job::ReleasesLoaded>) {
                    ReleaseListState entry;
                    if (message.outcome) {
                        entry.kind = ReleaseListState::Kind::loaded;
                        entry.items = std::move(*message.outcome);
                    } else {
                        entry.kind = ReleaseListState::Kind::failed;
                        entry.error = std::move(message.outcome.error());
                    }
                    // Filed under the message's own id, which need not be the Circuit selected
                    // now. The entry is created anew if a refresh cleared it in the meantime.
                    releases[message.id] = std::move(entry);
                } else if constexpr (std::is_same_v<T, circuit_job::Progress>) {
                    status = std::pair{std::move(message.text), message.fraction};
                } else {
                    // Clearing the status takes the progress bar away and lets the install button
                    // work again. The list is read again after a failure too, so the window shows
                    // what the project really holds.
                    status.reset();
                    notice = CircuitNotice{message.failed, std::move(message.text)};
                    load_installed(state);
                }
            },
            *event);
    }
    // True while an answer is still awaited. Messages arrive without any user input, so body must
    // keep asking for frames until then.
    return status || listing.loading() ||
           std::ranges::any_of(releases, [](const auto& entry) { return entry.second.loading(); });
}

// The pointer aims into the installed list and must not be used after load_installed has replaced
// it.
const zuv_circuit::InstalledCircuit* CircuitManager::installed_circuit(std::string_view id) const {
    const auto it = std::ranges::find_if(
        installed, [&](const zuv_circuit::InstalledCircuit& c) { return c.entry.id == id; });
    return it == installed.end() ? nullptr : &*it;
}

// Null while the list is loading or has failed. The pointer aims into listing.items, which
// start_fetch and apply_events replace.
const zuv_circuit::Circuit* CircuitManager::listed(std::string_view id) const {
    if (!listing.loaded()) return nullptr;
    const auto it = std::ranges::find_if(listing.items,
                                         [&](const zuv_circuit::Circuit& c) { return c.id == id; });
    return it == listing.items.end() ? nullptr : &*it;
}

// Counts installed Circuits, not listings. Until the list has loaded there is nothing to compare
// with, so the count is 0.
std::size_t CircuitManager::update_count() const {
    if (!listing.loaded()) return 0;
    return static_cast<std::size_t>(
        std::ranges::count_if(installed, [&](const zuv_circuit::InstalledCircuit& c) {
            return has_update(listing.items, c.entry);
        }));
}

// ---- the window --------------------------------------------------------

void CircuitManager::body(Ui& ui, EditorState& state,
                          const std::function<void(std::string_view)>& sign_in) {
    // Comes before any drawing, so everything in this frame is drawn from the same lists. The
    // repaint after a tenth of a second picks up messages that come while the user does nothing.
    if (apply_events(state)) ui.request_repaint_after(0.1);
    if (!state.project) {
        ui.label("Open a project to manage its Circuits.");
        return;
    }
    const bool signed_in = account.signed_in();
    ui.horizontal([&](Ui& ui) { tab_row(ui, state, signed_in, sign_in); });
    ui.horizontal([&](Ui& ui) { search_row(ui); });
    if (status) {
        // Clamped because the fraction comes straight from a job's message.
        ui.progress_bar(std::clamp(status->second, 0.0f, 1.0f), {}, status->first);
    }
    if (notice) {
        ui.label(notice->text, {.color = notice->failed ? error_colour : installed_colour});
    }
    if (installed_error) {
        ui.label(fmt::format("circuits.lock: {}", *installed_error), {.color = error_colour});
    }
    ui.separator();

    // Built after the tab and search rows, as both can change what the list should show in this
    // same frame.
    const std::vector<CircuitRow> rows = circuit_rows(*this);
    const zuv_ui::Vec2 room = ui.available();
    // Two equal columns, each 6 short of half: a width of 800 gives 394. The lower limit keeps the
    // width positive in a very narrow window.
    const float column = std::max(room.x * 0.5f - 6.0f, 1.0f);
    ui.child("circuit_list", {column, room.y}, false,
             [&](Ui& ui) { circuit_list(ui, *this, rows, sign_in); });
    ui.same_line();
    ui.child("circuit_details", {column, room.y}, false,
             [&](Ui& ui) { details(ui, state, signed_in); });
}

void CircuitManager::tab_row(Ui& ui, const EditorState& state, bool signed_in,
                             const std::function<void(std::string_view)>& sign_in) {
    if (ui.selectable("Available", tab == CircuitManagerTab::Available).clicked)
        tab = CircuitManagerTab::Available;
    widgets::mark(ui, "circuit_tab_available");
    if (ui.selectable(fmt::format("Installed ({})", installed.size()),
                      tab == CircuitManagerTab::Installed)
            .clicked)
        tab = CircuitManagerTab::Installed;
    widgets::mark(ui, "circuit_tab_installed");
    const std::size_t updates = update_count();
    const std::string updates_label =
        updates > 0 ? fmt::format("Updates ({})", updates) : std::string("Updates");
    if (ui.selectable(updates_label, tab == CircuitManagerTab::Updates).clicked)
        tab = CircuitManagerTab::Updates;
    widgets::mark(ui, "circuit_tab_updates");
    ui.space(16);
    if (signed_in) {
        const zuv_ui::Response refresh = ui.button("↻");
        widgets::mark(ui, "circuit_refresh");
        ui.hover_text(refresh, "Refresh");
        if (refresh.clicked) {
            // With the entries gone, details asks again for the selected Circuit's releases,
            // including one whose last request failed. The versions chosen so far are kept.
            releases.clear();
            load_installed(state);
            start_fetch();
        }
    } else {
        const zuv_ui::Response button =
            widgets::title_with_note(ui, "Sign in to Zuv", std::nullopt);
        widgets::mark(ui, "circuit_sign_in");
        ui.hover_text(button, "Uses your Zuv (Mabo) account");
        // The callback may be empty, and calling an empty std::function throws.
        if (button.clicked && sign_in) sign_in(sign_in_client_name());
        ui.label("Sign in to download Circuits", {.size = 12, .color = widgets::muted_color()});
    }
}

void CircuitManager::search_row(Ui& ui) {
    const zuv_ui::Response edit = ui.text_edit("circuit_search", search, 260, "Search Circuits");
    widgets::mark(ui, "circuit_search");
    ui.checkbox("Official only", official_only);
    widgets::mark(ui, "circuit_official_only");
    // No fetch starts when an edit leaves the text as it was last sent. Several edits in a row can
    // each start a job, and only the answer to the last is kept.
    if ((edit.changed && search != last_query) || official_only != last_official) start_fetch();
}

void CircuitManager::details(Ui& ui, EditorState& state, bool signed_in) {
    if (!selected) {
        ui.label("Select a Circuit to see its releases.", {.color = widgets::muted_color()});
        return;
    }
    const std::string id = *selected;
    const zuv_circuit::Circuit* circuit = listed(id);
    const zuv_circuit::InstalledCircuit* mine = installed_circuit(id);
    // A Circuit can be installed yet not listed, for example while the list loads, after it
    // failed, or when the search leaves it out. It can still be disabled or removed then.
    if (!circuit) {
        if (mine) installed_controls(ui, state, *mine);
        return;
    }
    // A failed entry counts as present, so a failure is shown and not repeated each frame; the
    // refresh button clears it.
    if (!releases.contains(id)) start_releases(id);

    ui.label(circuit->name, {.size = 18});
    ui.label(circuit->description);
    ui.space(4);
    ui.horizontal([&](Ui& ui) {
        const zuv_ui::TextStyle muted{.size = 12, .color = widgets::muted_color()};
        ui.label(fmt::format("{} {}", circuit->publisher.name,
                             circuit->publisher.verified ? "✔ verified" : ""),
                 muted);
        if (circuit->license) ui.label(fmt::format("· {}", *circuit->license), muted);
    });
    ui.horizontal([&](Ui& ui) {
        if (circuit->documentation && ui.hyperlink("Documentation").clicked)
            open_link(*circuit->documentation);
        if (circuit->repository && ui.hyperlink("Source").clicked) open_link(*circuit->repository);
    });
    if (mine) {
        ui.space(6);
        // This may read the installed list again, after which mine points into the old one.
        // Nothing below uses it, and releases_block looks the Circuit up anew by id.
        installed_controls(ui, state, *mine);
    }
    ui.space(8);
    widgets::caps_label(ui, "RELEASES");
    releases_block(ui, state, *circuit, signed_in);
}

void CircuitManager::installed_controls(Ui& ui, EditorState& state,
                                        const zuv_circuit::InstalledCircuit& circuit) {
    // Copies: the list is reloaded below while these are still needed.
    const std::string id = circuit.entry.id;
    ui.label(fmt::format("Installed {} in this project", circuit.entry.version),
             {.color = installed_colour});
    if (circuit.problem) ui.label(*circuit.problem, {.color = note_colour});
    const std::filesystem::path project = state.project->resources.root();
    ui.horizontal([&](Ui& ui) {
        bool enabled = circuit.entry.enabled;
        const zuv_ui::Response box = ui.checkbox("Enabled", enabled);
        widgets::mark(ui, "circuit_enabled");
        ui.hover_text(box, "Disabled Circuits stay installed but the game doesn't load them");
        // The box works on a local copy, and the lock file decides: if set_enabled fails, the
        // reload brings the old state back and the notice gives the reason.
        if (box.changed) {
            auto set = zuv_circuit::set_enabled(project, id, enabled);
            notice = set ? CircuitNotice{false,
                                         fmt::format("{} {}", id, enabled ? "enabled" : "disabled")}
                         : CircuitNotice{true, set.error().text()};
            // Replaces the list that circuit refers into, so the row ends here without reading
            // circuit again.
            load_installed(state);
            return;
        }
        // The question belongs to one id, so selecting another Circuit shows the plain button and
        // a confirmation cannot carry over to it.
        if (confirm_uninstall != id) {
            if (ui.button("Uninstall…").clicked) confirm_uninstall = id;
            widgets::mark(ui, "circuit_uninstall_ask");
            return;
        }
        ui.label("Remove it from this project?");
        // Both clicks are stored before either is acted on, so both buttons are drawn and marked
        // in this frame whatever was pressed.
        const bool remove = ui.button("Uninstall").clicked;
        widgets::mark(ui, "circuit_uninstall");
        const bool cancel = ui.button("Cancel").clicked;
        widgets::mark(ui, "circuit_uninstall_cancel");
        if (remove) {
            auto removed = zuv_circuit::uninstall(project, id);
            notice = removed ? CircuitNotice{false, fmt::format("{} was removed. Your scenes and "
                                                                "scripts were not changed.",
                                                                id)}
                             : CircuitNotice{true, removed.error().text()};
            // The question is closed after a failed removal too; trying again starts from the
            // first button.
            confirm_uninstall.reset();
            load_installed(state);
        } else if (cancel) {
            confirm_uninstall.reset();
        }
    });
}

void CircuitManager::releases_block(Ui& ui, const EditorState& state,
                                    const zuv_circuit::Circuit& circuit, bool signed_in) {
    const auto found = releases.find(circuit.id);
    // A missing entry is treated like one still loading.
    if (found == releases.end() || found->second.loading()) {
        ui.spinner(20);
        return;
    }
    if (found->second.failed()) {
        ui.label(registry_failure_text(found->second.error), {.color = error_colour});
        return;
    }
    const std::vector<zuv_circuit::Release>& list = found->second.items;
    if (list.empty()) {
        ui.label("No published releases yet.", {.color = widgets::muted_color()});
        return;
    }
    // The choice is kept as version text, not as an index, so it still fits after a reload in
    // another order. The list is not empty here, so default_release has a result to dereference.
    if (!chosen_versions.contains(circuit.id))
        chosen_versions[circuit.id] = list[*default_release(list)].summary.version;
    std::string& chosen = chosen_versions[circuit.id];
    const auto entry_text = [](const zuv_circuit::Release& r) {
        return fmt::format("{} · {}{}", r.summary.version, r.summary.channel,
                           r.summary.yanked ? " · withdrawn" : "");
    };
    ui.combo("circuit_version", chosen, [&](Ui& ui) {
        for (const zuv_circuit::Release& r : list) {
            if (ui.selectable(entry_text(r), r.summary.version == chosen).clicked)
                chosen = r.summary.version;
        }
    });
    // Looked up after the combo, so a version picked in this frame is the one described and
    // installed below.
    const auto release = std::ranges::find_if(
        list, [&](const zuv_circuit::Release& r) { return r.summary.version == chosen; });
    // A version chosen earlier may be gone after a refresh; nothing more is drawn until another
    // one is picked in the combo.
    if (release == list.end()) return;
    const zuv_circuit::Info& info = release->release.manifest.circuit;
    std::string platforms;
    // The separator goes before each name but the first, so one platform stands alone and two read
    // "a, b".
    for (const std::string& p : release->summary.platforms)
        platforms += (platforms.empty() ? "" : ", ") + p;
    // Megabytes of a million bytes each: 2,500,000 bytes show as 2.5 MB.
    ui.label(fmt::format("Zuv {} · {} · {:.1f} MB", release->summary.zuv, platforms,
                         static_cast<double>(release->release.package.size) / 1'000'000.0));
    if (!info.permissions.empty()) {
        ui.label("Asks to:");
        for (const std::string& p : info.permissions)
            ui.label(fmt::format("• {}", permission_text(p)), {.size = 12});
    }
    if (const auto& needs = release->release.manifest.dependencies; !needs.empty()) {
        std::string text;
        for (const auto& [id, requirement] : needs)
            text += fmt::format("{}{} {}", text.empty() ? "" : ", ", id, requirement);
        ui.label(fmt::format("Needs: {}", text));
    }
    // This tells only that the release record carries a signature. Nothing is verified while
    // drawing; verify_download runs in the install job once the bytes are there.
    if (release->release.package.signature)
        ui.label("Signed by its publisher", {.size = 12, .color = installed_colour});
    const std::optional<std::string> refused = rejection(*release);
    if (refused) ui.label(fmt::format("Not compatible: {}", *refused), {.color = note_colour});
    ui.space(4);
    // With 1.2.0 installed and 1.3.0 chosen, the button reads "Update 1.3.0".
    const std::string caption =
        fmt::format("{} {}", install_verb(installed_circuit(circuit.id), release->summary.version),
                    release->summary.version);
    // Off while an install is under way, when the release is refused and when nobody is signed in.
    // A withdrawn release is marked in the combo but can still be installed.
    ui.disabled(status.has_value() || refused.has_value() || !signed_in, [&](Ui& ui) {
        const bool clicked = ui.button(caption).clicked;
        widgets::mark(ui, "circuit_install");
        if (clicked) start_install(state, circuit, *release);
    });
    // Notes made up only of spaces and line breaks would leave a heading with nothing under it, so
    // they are skipped.
    if (const auto& notes = release->release.notes;
        notes && notes->find_first_not_of(" \t\r\n") != std::string::npos) {
        ui.space(8);
        widgets::caps_label(ui, "RELEASE NOTES");
        ui.label(*notes, {.size = 12});
    }
}

// ---- the area's pieces ----------------------------------------------------

namespace {

// Puts the manager into a panel. It keeps a reference to the links, which must outlive the window,
// and looks up sign_in at the click, so that link may be filled in after the window is built.
class ManagerWindow final : public Panel {
  public:
    explicit ManagerWindow(AreaLinks& links) : links_(links) {}
    std::string_view title() const override { return "Circuit Manager"; }
    std::string_view id() const override { return "circuit_manager"; }
    void draw(EditorState& state, UiState& ui_state, Ui& ui) override {
        manager.body(ui, state, [&](std::string_view client_name) {
            if (links_.sign_in) links_.sign_in(state, ui_state, client_name);
        });
    }
    CircuitManager manager;

  private:
    AreaLinks& links_;
};

// Gives the settings panel a window of its own. The panel is public so that make_circuits_area can
// point the menu link at it.
class CircuitSettingsWindow final : public Panel {
  public:
    std::string_view title() const override { return "Circuit settings"; }
    std::string_view id() const override { return "circuit_settings"; }
    void draw(EditorState& state, UiState& ui_state, Ui& ui) override {
        panel.show(ui, state, ui_state);
    }
    CircuitSettingsPanel panel;
};

}  // namespace

// The links hold raw pointers to the manager and the panel inside the two windows. Moving the
// unique_ptrs into the result does not move those objects, so the pointers hold for as long as the
// returned area keeps its windows, and the links must not be called after that.
CircuitsArea make_circuits_area(AreaLinks& links) {
    auto manager = std::make_unique<ManagerWindow>(links);
    auto settings = std::make_unique<CircuitSettingsWindow>();
    CircuitManager* m = &manager->manager;
    CircuitSettingsPanel* p = &settings->panel;
    links.circuit_manager = [m](EditorState& state, UiState& ui_state) {
        // The window's flag is set only when open succeeds; without a project the user sees just
        // the status text.
        if (m->open(state)) ui_state.circuit_manager_open = true;
    };
    links.circuit_settings_entries = [p](Ui& ui, EditorState& state, UiState& ui_state) {
        p->menu_entries(ui, state, ui_state);
    };
    // This link and the next capture nothing: they work on the state passed with each call, so
    // they do not depend on either window.
    links.inspector_circuit_sections = [](Ui& ui, EditorState& state, UiState&, Entity entity) {
        circuit_component_sections(ui, state.circuits, state.app.world, entity);
    };
    links.circuit_component_items = [](Ui& ui, EditorState& state, UiState&, Entity entity) {
        circuit_component_menu(ui, state.circuits, state.app.world, entity);
    };
    return {std::move(manager), std::move(settings)};
}

}  // namespace zuv_editor
