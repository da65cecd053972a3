/*
 * Lists Hooks from the registry beside those installed on this computer, and installs, updates or
 * removes them. Registry requests and installs run on detached worker threads, which get copies of
 * what they need and answer only through a message channel. The window's draw first takes in those
 * messages and then draws, so the manager's own fields are touched on the drawing thread alone.
 * Opening the window starts a search; selecting a listed Hook asks for its releases once, and the
 * best usable release then decides which install or update button appears. Finished installs and
 * removals read the installed Hooks again and reload the registry that the export side uses.
 */
#include "zuv_editor_export/hook_manager.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/text.hpp"
#include "zuv_base/thread_name.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_circuit/manifest.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/registry_text.hpp"
#include "zuv_editor_export/hook_registry.hpp"
#include "zuv_editor_platform/shell.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {
using look::muted;
using look::strong;

namespace fs = std::filesystem;
using zuv_ui::Color32;
using zuv_ui::Ui;

constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
}
// The theme is asked on each call and nothing is stored, so colours follow a theme switch at the
// next draw.
Color32 themed(Color32 light, Color32 dark) {
    return theme::is_light() ? light : dark;
}
Color32 success() {
    return themed(rgb(29, 147, 85), rgb(168, 240, 198));
}
Color32 failure() {
    return themed(rgb(196, 43, 75), rgb(255, 143, 163));
}
Color32 warning() {
    return themed(rgb(160, 98, 0), rgb(255, 208, 138));
}
zuv_ui::TextStyle sized(float size, Color32 color) {
    return {.size = size, .color = color};
}

// The switch has no default, and a value outside the enumerators falls through to the last return,
// so it reads as "not supported".
std::string_view mode_label(zuv_hook::PublishingMode mode) {
    switch (mode) {
        case zuv_hook::PublishingMode::OfficialApi:
            return "official API";
        case zuv_hook::PublishingMode::OfficialCommand:
            return "official tool";
        case zuv_hook::PublishingMode::LocalPreparation:
            return "prepared locally";
        case zuv_hook::PublishingMode::GuidedAction:
            return "you finish it on the platform's site";
        case zuv_hook::PublishingMode::Unsupported:
            return "not supported";
    }
    return "not supported";
}

// The workers call this inside their own bodies, so the account token is loaded when the job runs,
// off the drawing thread, and each job has a client of its own.
zuv_circuit::RegistryClient client(const std::optional<fs::path>& settings) {
    return zuv_circuit::RegistryClient(zuv_circuit::api_base_url(), load_account_token(settings));
}

// Starts `body` on a detached worker thread; a thread that can't be
// started answers with `failed` instead.
template <typename Body>
void run_detached(const HookManagerChannel::Sender& sender, Body body, HookManagerMessage failed) {
    // The thread is detached and may outlive the caller's frame, so `body` must own everything it
    // uses: callers capture copies, never `this`. When the thread can't start, `failed` goes
    // through the same channel as a real answer, so waiting state such as `progress` or an empty
    // `results` is still resolved by apply_messages.
    try {
        std::thread([body = std::move(body)]() mutable {
            zuv_base::set_thread_name("zuv-hook-manager");
            body();
        }).detach();
    } catch (const std::system_error&) {
        sender.send(std::move(failed));
    }
}

// Status 0 matters here: registry_error_text sends it to the offline wording instead of treating
// it as a reply from the server.
zuv_circuit::RegistryError no_thread_error() {
    // Asked of nobody, so answered by nobody: no usable reply, as offline.
    return zuv_circuit::RegistryError{
        .code = "network", .message = "no worker thread", .status = 0};
}

// Runs on the worker. It sends any number of Progress messages and then, on each path, one
// Finished; the manager stays busy until that Finished arrives, so a new early return must send
// one too.
void install_job(const HookManagerChannel::Sender& sender, const zuv_circuit::Hook& listing,
                 const zuv_circuit::HookRelease& release, const fs::path& hooks,
                 const std::optional<zuv_circuit::Version>& hook_manager,
                 const std::optional<fs::path>& settings) {
    const zuv_circuit::RegistryClient registry = client(settings);
    const std::string& version = release.summary.version;
    zuv_circuit::DownloadProgress progress{
        .send =
            [&](std::string text, float value) {
                sender.send(hook_job::Progress{std::move(text), value});
            },
        .last = 0,
        .name = listing.name,
        .version = version};
    auto bytes = registry.download_hook_release(listing.id, version, progress);
    // A failed download ends the job before install_hook is reached, so the hooks folder has not
    // been touched at this point.
    if (!bytes) {
        sender.send(hook_job::Finished{true, std::string(registry_error_text(bytes.error()))});
        return;
    }
    // Sent before the install step so that the bar stands at 90 % while the package is checked and
    // put in place; the remaining tenth is never shown, since Finished takes the bar away.
    sender.send(
        hook_job::Progress{fmt::format("Verifying {} {}\u2026", listing.name, version), 0.9f});
    const std::string source = registry.hook_download_url(listing.id, version);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    // The byte view points into `bytes`, which has to stay alive until this call returns. The
    // publisher's keys come from the listing, while the release supplies what the package is
    // checked against.
    auto installed = zuv_circuit::install_hook(hooks, release.release, {data, bytes->size()},
                                               listing.publisher.keys, source,
                                               zuv_circuit::engine_version(), hook_manager);
    if (!installed) {
        sender.send(hook_job::Finished{
            true, zuv_base::then_sentence(installed.error().text(), "Nothing was changed.")});
        return;
    }
    sender.send(hook_job::Finished{
        false, fmt::format("{} {} is installed. Its platform now appears in Export.", listing.name,
                           version)});
}

// The installed Hook Manager Circuit's version; none when it can't be read.
std::optional<zuv_circuit::Version> hook_manager_version(const fs::path& project) {
    auto circuits = zuv_circuit::installed_circuits(project);
    if (!circuits) return std::nullopt;
    for (const zuv_circuit::InstalledCircuit& circuit : *circuits) {
        // An entry without a readable manifest is passed over like one with another id, so the
        // search goes on. A matching entry whose version doesn't parse ends it with none.
        if (circuit.entry.id != "zuv.hook-manager" || !circuit.manifest) continue;
        auto version = zuv_circuit::parse_version(circuit.manifest->circuit.version);
        if (version) return *version;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// Chosen by HTTP status alone: 0 means no usable reply and gets the offline text, 401 and 404 have
// their own sentences, and anything else, for example 500 or 403, gets the general one.
std::string_view registry_error_text(const zuv_circuit::RegistryError& error) {
    switch (error.status) {
        case 0:
            return registry_failure_text(error);
        case 401:
            return "Your Zuv sign-in is missing or expired. Sign in and try again.";
        case 404:
            return "That Hook isn't available right now.";
        default:
            return "Something went wrong on Zuv's side. Try again in a moment.";
    }
}

// Parses both texts because comparing them as strings would put "1.9.0" above "1.10.0". An
// unreadable `a` is never higher, even against an unreadable `b`; a readable `a` beats an
// unreadable `b`, so an installed Hook with a broken version is still offered an update.
bool version_text_higher(std::string_view a, std::string_view b) {
    auto va = zuv_circuit::parse_version(a);
    auto vb = zuv_circuit::parse_version(b);
    if (!va) return false;
    if (!vb) return true;
    return *va > *vb;
}

// Gives an index into `releases`, not a copy, so it is good only for that same vector. With 1.0.0,
// a yanked 1.2.0 and 1.1.0, the yanked one is skipped and the result is 2. None when the list is
// empty or every release is yanked or has unmet requirements.
std::optional<std::size_t> best_hook_release(
    const std::vector<zuv_circuit::HookRelease>& releases,
    const std::optional<zuv_circuit::Version>& hook_manager) {
    std::optional<std::size_t> best;
    zuv_circuit::Version best_version;
    for (std::size_t i = 0; i < releases.size(); ++i) {
        const zuv_circuit::HookRelease& r = releases[i];
        if (r.summary.yanked) continue;
        // A value here is an unmet requirement, so having one skips the release. `hook_manager`
        // may be none and is passed on as it is.
        if (zuv_circuit::check_hook_requirements(r.release.manifest, zuv_circuit::engine_version(),
                                                 hook_manager))
            continue;
        auto parsed = zuv_circuit::parse_version(r.summary.version);
        // An unreadable version counts as a default-constructed one, so the release stays a
        // candidate instead of being dropped.
        const zuv_circuit::Version version = parsed ? *parsed : zuv_circuit::Version{};
        // Of equal versions the later one wins.
        if (!best || version >= best_version) {
            best = i;
            best_version = version;
        }
    }
    return best;
}

HookManager::HookManager() : HookManager(HookManagerChannel::make()) {}

// Takes both ends of one channel. The sender is copied into every job, while the receiver stays
// here and is read only by apply_messages.
HookManager::HookManager(std::pair<HookManagerChannel::Sender, HookManagerChannel::Receiver> ends)
    : sender(std::move(ends.first)), receiver(std::move(ends.second)) {}

// The `settings` override wins over the computer's own folder. None when neither exists, which
// callers have to handle: installing and removing then report it, and the installed list is empty.
std::optional<fs::path> HookManager::hooks() const {
    const std::optional<fs::path> folder = settings ? settings : settings_folder();
    if (!folder) return std::nullopt;
    return zuv_circuit::hooks_folder(*folder);
}

// Without a project only the status line changes and the window stays shut. Otherwise the last
// outcome is dropped, the installed Hooks are read at once, and the listing arrives later from the
// worker.
void HookManager::open(EditorState& state, UiState& ui) {
    if (!state.project) {
        state.set_status(kOpenProjectFirst);
        return;
    }
    ui.hook_manager_open = true;
    status.reset();
    refresh_installed();
    start_search();
}

// Emptying `results` is what marks a search as running: the window shows its spinner, and
// apply_messages keeps asking for repaints until a Listed message fills it again, with a page or
// an error.
void HookManager::start_search() {
    results.reset();
    run_detached(
        sender,
        [sender = sender, query = query, settings = settings] {
            auto page = client(settings).list_hooks(zuv_circuit::RegistryQuery{.search = query});
            sender.send(hook_job::Listed{std::move(page)});
        },
        hook_job::Listed{std::unexpected(no_thread_error())});
}

// Called from drawing whenever the selected Hook has no entry in `releases`, so potentially on
// every frame. `asked_` turns those repeats away until the answer comes.
void HookManager::start_releases(const std::string& id) {
    // One request in flight per Hook.
    if (!asked_.insert(id).second) return;
    run_detached(
        sender,
        [sender = sender, id, settings = settings] {
            sender.send(hook_job::Versions{id, client(settings).hook_versions(id)});
        },
        hook_job::Versions{id, std::unexpected(no_thread_error())});
}

void HookManager::start_install(const zuv_circuit::Hook& listing,
                                const zuv_circuit::HookRelease& release,
                                const std::optional<zuv_circuit::Version>& hook_manager) {
    // Resolved before the thread starts, so a missing folder is reported straight away and
    // `progress` is never set for an install that can't run.
    const std::optional<fs::path> folder = hooks();
    if (!folder) {
        status = HookOutcome{true, "This computer has no Zuv settings folder."};
        return;
    }
    // Set here and not by the worker, so the buttons are already disabled at the next draw, before
    // the first Progress message. Only a Finished message clears it, which is why the fallback
    // below is one as well.
    progress = std::pair{fmt::format("Installing {} Hook\u2026", listing.name), 0.0f};
    status.reset();
    run_detached(
        sender,
        [sender = sender, listing, release, folder = *folder, hook_manager, settings = settings] {
            install_job(sender, listing, release, folder, hook_manager, settings);
        },
        hook_job::Finished{true, "The install could not start. Nothing was changed."});
}

// Replaces the whole vector, so pointers from installed_hook, and manifests reached through them,
// are dead after this call.
void HookManager::refresh_installed() {
    const std::optional<fs::path> folder = hooks();
    installed =
        folder ? zuv_circuit::installed_hooks(*folder) : std::vector<zuv_circuit::InstalledHook>{};
}

// Empties the channel without waiting. The result says whether an install or a search is still
// running, so that the caller keeps repainting until the answer is in. It can replace `results`
// and `installed`, so it has to run before any rows are built for the frame.
bool HookManager::apply_messages() {
    while (std::optional<HookManagerMessage> message = receiver.try_recv()) {
        std::visit(
            [&](auto& m) {
                using M = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<M, hook_job::Listed>) {
                    if (m.page) {
                        results = std::move(m.page->hooks);
                    } else {
                        results = std::unexpected(std::move(m.page.error()));
                    }
                } else if constexpr (std::is_same_v<M, hook_job::Versions>) {
                    // The id is released whether the lookup worked or failed. The error is stored
                    // too, so a failed lookup counts as answered and isn't repeated each frame;
                    // Refresh clears `releases` and so allows another try.
                    asked_.erase(m.id);
                    releases.insert_or_assign(m.id, std::move(m.releases));
                } else if constexpr (std::is_same_v<M, hook_job::Progress>) {
                    progress = std::pair{std::move(m.text), m.fraction};
                } else {
                    // The remaining message type, Finished. Failed installs also re-read the
                    // installed Hooks and reload the registry, so both lists match the disk
                    // whatever the outcome.
                    progress.reset();
                    status = HookOutcome{m.failed, std::move(m.text)};
                    refresh_installed();
                    HookRegistry::reload();
                }
            },
            *message);
    }
    return progress.has_value() || !results.has_value();
}

const zuv_circuit::InstalledHook* HookManager::installed_hook(std::string_view id) const {
    for (const zuv_circuit::InstalledHook& hook : installed) {
        if (hook.manifest.id == id) return &hook;
    }
    return nullptr;
}

// Registry listings come first in their order, then installed Hooks the listing lacks, so a Hook
// found in both has one row. While a search runs, or after it failed, only the installed ones
// remain. Each `listing` points into `results`, so the rows must be dropped before `results`
// changes.
std::vector<HookRow> HookManager::rows() const {
    std::vector<HookRow> list;
    if (results && *results) {
        for (const zuv_circuit::Hook& hook : **results)
            list.push_back({.id = hook.id, .name = hook.name, .listing = &hook});
    }
    for (const zuv_circuit::InstalledHook& hook : installed) {
        if (std::ranges::none_of(list, [&](const HookRow& r) { return r.id == hook.manifest.id; }))
            list.push_back(
                {.id = hook.manifest.id, .name = hook.manifest.name, .listing = nullptr});
    }
    return list;
}

// With 1.0.0 installed and 1.2.0 the latest, the row reads "Update 1.2.0"; with 1.2.0 installed it
// is "1.2.0 · installed", and with nothing installed just "1.2.0". A Hook installed without a
// receipt says "installed manually". "No releases yet" needs both a missing latest release and no
// installed copy.
std::string HookManager::row_status(const HookRow& row) const {
    const zuv_circuit::InstalledHook* mine = installed_hook(row.id);
    std::string installed_text;
    if (mine) {
        installed_text = fmt::format("{} \u00b7 {}", mine->manifest.version,
                                     mine->receipt ? "installed" : "installed manually");
    }
    if (row.listing && row.listing->latest) {
        const std::string& latest = row.listing->latest->version;
        if (!mine) return latest;
        if (version_text_higher(latest, mine->manifest.version))
            return fmt::format("Update {}", latest);
        return installed_text;
    }
    return mine ? installed_text : std::string("No releases yet");
}

// `selected` must hold a Hook, as it is dereferenced here; details calls this only with one
// selected. The confirmation is dropped and both lists are read again after a failure too. The
// caller's installed-Hook pointers are dead on return.
void HookManager::remove(const std::string& title) {
    const std::optional<fs::path> folder = hooks();
    if (!folder) {
        status = HookOutcome{true, "no Zuv settings folder"};
    } else if (auto removed = zuv_circuit::uninstall_hook(*folder, *selected); removed) {
        status = HookOutcome{
            false, fmt::format("{} was removed. Project settings for it are kept.", title)};
    } else {
        status = HookOutcome{true, removed.error().text()};
    }
    pending_removal.reset();
    refresh_installed();
    HookRegistry::reload();
}

void HookManager::contents(Ui& ui, EditorState& state) {
    if (!state.project || !hook_manager_enabled(state.project->resources.root())) {
        ui.label("Hooks connect your game to platforms like Steam.",
                 sized(13, widgets::caption_color()));
        ui.label(
            "Install and enable the Hook Manager Circuit for this project (Project \u2192 Circuit "
            "Manager) to use them.",
            sized(12, muted()));
        return;
    }
    // Worked out again each frame and handed down, so release choice and install requests in that
    // frame use the same version.
    const std::optional<zuv_circuit::Version> hook_manager =
        hook_manager_version(state.project->resources.root());
    const bool signed_in = signed_in_now();

    ui.horizontal([&](Ui& row) {
        const zuv_ui::Response field = row.text_edit("hook_search", query, 240, "Search Hooks");
        widgets::mark(row, "hook_search");
        // Both conditions are needed: leaving the field by a click alone doesn't search, only
        // Enter does.
        if (field.focus_lost && row.key_pressed("Enter")) start_search();
        row.same_line();
        if (row.button("Refresh").clicked) {
            // Drops cached answers and cached errors alike, so the selected Hook's releases are
            // asked for again when its details are drawn.
            releases.clear();
            start_search();
            refresh_installed();
        }
        if (!signed_in) {
            row.same_line();
            row.label("Sign in to Zuv (Mabo \u2192 Sign in) to download Hooks.",
                      sized(11, warning()));
        }
    });
    if (progress) {
        ui.horizontal([&](Ui& row) {
            row.spinner(14);
            row.same_line();
            row.label(progress->first, sized(12, widgets::caption_color()));
        });
        ui.progress_bar(std::clamp(progress->second, 0.0f, 1.0f), {ui.available().x, 6});
    }
    if (status) {
        ui.label(fmt::format("{} {}", status->failed ? "\u2716" : "\u2714", status->text),
                 sized(12, status->failed ? failure() : success()));
    }
    ui.separator();
    // `results` has three states: empty while loading, an error, or a page. The outer optional is
    // tested before the inner result, which can't be read while it is empty.
    if (!results) {
        ui.horizontal([&](Ui& row) {
            row.spinner(14);
            row.same_line();
            row.label("Loading Hooks\u2026", sized(13, muted()));
        });
    } else if (!*results) {
        ui.label(fmt::format("Couldn't load Hooks. {}", registry_error_text(results->error())),
                 sized(12, warning()));
    }
    // Built after the search field and Refresh button, since either can empty `results` and leave
    // the rows' listing pointers dangling.
    const std::vector<HookRow> list = rows();
    // Two equal columns with the 12-point gap taken off first: a width of 612 gives 300 each.
    const float column = (ui.available().x - 12) / 2;
    ui.horizontal([&](Ui& columns) {
        columns.child("hook_list", {column, 360}, false, [&](Ui& left) {
            left.scroll_area("hook_rows", 360, true, [&](Ui& area) {
                for (const HookRow& row : list) {
                    const bool clicked =
                        area.selectable(fmt::format("{}   {}", row.name, row_status(row)),
                                        selected == row.id)
                            .clicked;
                    widgets::mark(area, fmt::format("hook_row_{}", row.id));
                    if (clicked) {
                        // The details column is drawn after this one, so it shows the new
                        // selection in the same frame. Dropping the pending removal means a
                        // confirmation never carries over to another Hook.
                        selected = row.id;
                        pending_removal.reset();
                    }
                }
            });
        });
        columns.same_line(12);
        columns.child("hook_details", {column, 360}, false,
                      [&](Ui& right) { details(right, state, list, hook_manager); });
    });
}

// `list` must be this frame's rows, since the listing pointer is taken from it. A selected Hook
// missing from the list still draws, from its installed manifest or, failing that, with its id as
// the title.
void HookManager::details(Ui& ui, EditorState& state, const std::vector<HookRow>& list,
                          const std::optional<zuv_circuit::Version>& hook_manager) {
    if (!selected) {
        ui.label("Select a Hook.", sized(13, muted()));
        return;
    }
    const std::string id = *selected;
    const zuv_circuit::Hook* listing = nullptr;
    for (const HookRow& row : list) {
        if (row.id == id) listing = row.listing;
    }
    const zuv_circuit::InstalledHook* mine = installed_hook(id);
    const std::vector<zuv_circuit::HookRelease>* found = nullptr;
    if (listing) {
        const auto it = releases.find(id);
        // No entry means not answered yet, so the releases are requested; an entry with an error
        // leaves `found` null and asks nothing.
        if (it == releases.end()) {
            start_releases(id);
        } else if (it->second) {
            found = &*it->second;
        }
    }
    // Static, so the reference below has something lasting to bind to when no releases are known;
    // `best` is then none.
    static const std::vector<zuv_circuit::HookRelease> none;
    const std::vector<zuv_circuit::HookRelease>& list_of = found ? *found : none;
    const std::optional<std::size_t> best = best_hook_release(list_of, hook_manager);
    // The best release's manifest comes before the installed one, so the permissions listed are
    // those of the version the button would install, not of the copy already present.
    const zuv_hook::HookManifest* manifest = best   ? &list_of[*best].release.manifest
                                             : mine ? &mine->manifest
                                                    : nullptr;
    // A copy, not a reference: remove uses it for its message, and it may come from an installed
    // manifest that remove's refresh then destroys.
    const std::string title = listing ? listing->name : manifest ? manifest->name : id;
    ui.label(title, sized(15, strong()));
    if (listing) {
        ui.label(listing->description, sized(12, widgets::caption_color()));
        ui.label(fmt::format("By {}{}", listing->publisher.name,
                             listing->publisher.verified ? " \u2714" : ""),
                 sized(11, muted()));
    }
    if (manifest) {
        ui.space(4);
        if (!manifest->platforms.empty()) {
            std::string joined;
            for (const std::string& p : manifest->platforms)
                joined += (joined.empty() ? "" : ", ") + p;
            ui.label(fmt::format("Runs on: {}", joined), sized(11, muted()));
        }
        if (!manifest->permissions.empty()) {
            widgets::caps_label(ui, "PERMISSIONS");
            for (const zuv_hook::Permission& p : manifest->permissions) {
                const auto* detailed = std::get_if<zuv_hook::Permission::Detailed>(&p.form);
                ui.label(detailed && !detailed->reason.empty()
                             ? fmt::format("{} \u2014 {}", detailed->id, detailed->reason)
                             : p.name(),
                         sized(11, widgets::caption_color()));
            }
        }
        if (!manifest->capabilities.publishing.actions.empty()) {
            widgets::caps_label(ui, "WHAT IT CAN DO");
            for (const zuv_hook::PublishingAction& a : manifest->capabilities.publishing.actions) {
                ui.label(fmt::format("\u2022 {} ({})", a.description, mode_label(a.mode)),
                         sized(11, widgets::caption_color()));
            }
        }
        if (!manifest->optional_dependencies.empty()) {
            widgets::caps_label(ui, "YOU PROVIDE");
            for (const zuv_hook::Dependency& d : manifest->optional_dependencies) {
                ui.horizontal([&](Ui& row) {
                    row.label(
                        fmt::format("\u2022 {}", d.description.empty() ? d.id : d.description),
                        sized(11, widgets::caption_color()));
                    if (d.url) {
                        row.same_line();
                        row.with_id(d.id, [&](Ui& inner) {
                            if (inner.button("\u2197").clicked)
                                state.report_error(open_in_shell(*d.url));
                        });
                    }
                });
            }
        }
    }
    ui.space(8);
    const bool busy = progress.has_value();
    ui.horizontal([&](Ui& row) {
        // Each item after the first stands on the line of the one before.
        bool first = true;
        const auto next = [&] {
            // The first call only flips the flag, so the first item starts the line; later calls
            // put their item beside the previous one.
            if (!std::exchange(first, false)) row.same_line();
        };
        if (best && listing) {
            const zuv_circuit::HookRelease& release = list_of[*best];
            // Stays empty when the installed version is equal or higher, so no button is drawn:
            // 1.2.0 over 1.1.0 gives "Update to 1.2.0", while 1.1.0 over 1.1.0 gives nothing.
            std::optional<std::string> caption;
            if (!mine) {
                caption = fmt::format("Install {}", release.summary.version);
            } else if (version_text_higher(release.summary.version, mine->manifest.version)) {
                caption = fmt::format("Update to {}", release.summary.version);
            }
            if (caption) {
                next();
                row.disabled(busy || !signed_in_now(), [&](Ui& inner) {
                    const bool clicked = inner.button(*caption).clicked;
                    widgets::mark(inner, "hook_install");
                    if (clicked && !busy) start_install(*listing, release, hook_manager);
                });
            }
        } else if (!mine && !list_of.empty()) {
            next();
            row.label("No release is compatible with this Zuv.", sized(11, warning()));
        }
        if (!mine) return;
        next();
        // Without a receipt no removal is offered, only the note.
        if (!mine->receipt) {
            // Removal takes two clicks: "Remove" stores this id, and the next draw offers "Remove
            // now" and "Keep" in its place. Comparing with the id ties the confirmation to this
            // Hook.
            row.label("Installed manually; remove it the same way.", sized(10.5f, muted()));
        } else if (pending_removal == id) {
            row.disabled(busy, [&](Ui& inner) {
                const bool clicked = inner.button("Remove now", sized(13, failure())).clicked;
                widgets::mark(inner, "hook_remove_now");
                // Nothing after this call in the frame may read `mine` or `manifest`, because the
                // refresh inside remove replaces the vector they can point into.
                if (clicked && !busy) remove(title);
            });
            row.same_line();
            if (row.button("Keep").clicked) pending_removal.reset();
            widgets::mark(row, "hook_keep");
        } else {
            row.disabled(busy, [&](Ui& inner) {
                const bool clicked = inner.button("Remove").clicked;
                widgets::mark(inner, "hook_remove");
                if (clicked && !busy) pending_removal = id;
            });
        }
    });
}

bool HookManager::signed_in_now() const {
    return load_account_token(settings ? settings : settings_folder()).has_value();
}

namespace {

class HookManagerWindow final : public Panel {
  public:
    explicit HookManagerWindow(std::shared_ptr<HookManager> manager)
        : manager_(std::move(manager)) {}
    std::string_view title() const override { return "Hook Manager"; }
    std::string_view id() const override { return "hook_manager"; }
    void draw(EditorState& state, UiState&, zuv_ui::Ui& ui) override {
        // Messages are applied before drawing, so the frame shows the latest state and no row
        // pointer is held while the lists change. The timed repaint, every 0.1 s while work is
        // pending, brings in answers even without user input.
        if (manager_->apply_messages()) ui.request_repaint_after(0.1);
        manager_->contents(ui, state);
    }

  private:
    std::shared_ptr<HookManager> manager_;
};

}  // namespace

// The link and the window share one manager, so opening through the link prepares the same state
// the window draws. The lambda holds a shared pointer, which keeps the manager alive even if the
// window goes first.
std::unique_ptr<Panel> make_hook_manager_window(AreaLinks& links,
                                                std::optional<std::filesystem::path> settings) {
    auto manager = std::make_shared<HookManager>();
    manager->settings = std::move(settings);
    links.hook_manager = [manager](EditorState& state, UiState& ui) { manager->open(state, ui); };
    return std::make_unique<HookManagerWindow>(manager);
}

}  // namespace zuv_editor
