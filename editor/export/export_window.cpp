#include "zuv_editor_export/export_window.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "zuv_editor_export/export.hpp"
#include "zuv_editor_export/preview_server.hpp"
#include "zuv_editor_platform/shell.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/panel_pieces.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_export_security/keys.hpp"

namespace zuv_editor::export_ {
namespace {
using look::muted;

namespace fs = std::filesystem;
using zuv_export_security::Protection;
using zuv_ui::Color32;
using zuv_ui::Ui;
using Kind = PlatformStatus::Kind;

constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
}
Color32 themed(Color32 light, Color32 dark) {
    return theme::is_light() ? light : dark;
}
Color32 warning() {
    return themed(rgb(160, 98, 0), rgb(255, 208, 138));
}
Color32 failure() {
    return themed(rgb(196, 43, 75), rgb(255, 143, 163));
}
Color32 success() {
    return themed(rgb(29, 147, 85), rgb(168, 240, 198));
}
Color32 accent() {
    return themed(rgb(118, 81, 213), rgb(152, 117, 245));
}
// The UI's colours are premultiplied: a colour faded to `alpha` scales
// every channel, or a light colour over white would only grow lighter.
Color32 with_alpha(Color32 c, float alpha) {
    return zuv_ui::scaled(c, std::clamp(alpha, 0.0f, 1.0f));
}
zuv_ui::TextStyle sized(float size, Color32 color) {
    return {.size = size, .color = color};
}

struct Mode {
    Protection protection;
    std::string_view label;
    std::string_view mark;
    std::string_view description;
};
constexpr std::array<Mode, 3> kModes{{
    {Protection::Standard, "Standard", "protect_standard",
     "Plain game files, as before: anyone can open, read or change them."},
    {Protection::Signed, "Signed", "protect_signed",
     "Your game checks a signature before it loads anything. If the game data is changed, "
     "swapped for someone else's, or missing, it refuses to run. The files can still be read."},
    {Protection::Encrypted, "Signed + Encrypted", "protect_encrypted",
     "Signed, and the game data is encrypted so its scripts and assets can't be browsed or "
     "copied casually. The game must decrypt it to play, so a determined person inspecting the "
     "running game can still recover it. Desktop only."},
}};

const PlatformStatus* row_status(const HookPanel& panel, std::string_view id) {
    for (const PlatformRow& row : panel.rows) {
        if (row.id == id) return &row.status;
    }
    return nullptr;
}

// The card's and the details' label of a status, and its colour.
std::pair<std::string_view, Color32> status_label(const PlatformStatus* status) {
    if (!status) return {"Guide", muted()};
    switch (status->kind) {
        case Kind::Ready:
            return {"Ready", success()};
        case Kind::BuildFromSource:
            return {"Builds player", accent()};
        case Kind::Missing:
            return {"Needs player", warning()};
        case Kind::Unavailable:
            if (status->needs_hook_manager) return {"Needs Hook Manager", warning()};
            return {status->message.starts_with("Coming later") ? "Coming later" : "Guide",
                    muted()};
        case Kind::NeedsAccess:
            return {"Request access", accent()};
        case Kind::HookExport:
            return {"Ready (hook)", success()};
    }
    return {"Guide", muted()};
}

// A protocol Hook runs as a Hook job, not through the export pipeline.
bool ready_to_export(const PlatformStatus* status) {
    if (!status) return false;
    return status->kind == Kind::Ready || status->kind == Kind::BuildFromSource ||
           (status->kind == Kind::HookExport &&
            (!status->exporter || status->exporter->protocol == 0));
}

// The folder that holds `path`; the path itself when it has no parent.
fs::path holding_folder(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : path;
}

// The publisher key's file: in the panel's settings folder, else the
// editor's.
std::optional<fs::path> key_path(const HookPanel& panel) {
    return panel.settings ? publisher_key_path(panel.settings) : publisher_key_path();
}

void show_requirements(Ui& ui, const std::vector<std::string>& texts) {
    if (texts.empty()) return;
    ui.space(4);
    for (const std::string& text : texts)
        ui.label(fmt::format("\u2022  {}", text), sized(11.5f, muted()));
}

void generate_key(HookPanel& panel, EditorState& state) {
    const std::optional<fs::path> path = key_path(panel);
    zuv_base::Result<void> made = [&]() -> zuv_base::Result<void> {
        if (!path) return zuv_base::fail("no settings folder for the publisher key");
        auto key = zuv_export_security::PublisherSigningKey::generate();
        if (!key) return std::unexpected(std::move(key.error()));
        if (auto saved = key->save(*path); !saved) return saved;
        state.set_status(fmt::format(
            "Created your publisher key ({}). Back up {}: builds you publish only trust this key.",
            zuv_export_security::key_fingerprint(*key), path->string()));
        return {};
    }();
    if (!made) state.report_error(made.error());
    refresh_key_status(panel);
}

constexpr float kCardWidth = 116;
constexpr float kCardGap = 8;

// How many cards stand side by side in `width` points; at least one.
std::size_t cards_per_row(float width) {
    return static_cast<std::size_t>(
        std::max(1.0f, std::floor((width + kCardGap) / (kCardWidth + kCardGap))));
}

// One card: the icon, the name and the status label, clickable.
bool platform_card(Ui& ui, const HookPanel& panel, const HookEntry& entry) {
    const PlatformStatus* status = row_status(panel, entry.id);
    const bool faded = !status || status->kind == Kind::Missing ||
                       status->kind == Kind::Unavailable || status->kind == Kind::NeedsAccess;
    const float opacity = faded ? 0.55f : 1.0f;
    const bool selected = panel.selected && registry_platform_name(*panel.selected) == entry.id;
    const auto [label, colour] = status_label(status);
    const zuv_ui::Style& style = ui.context().style();
    // Unselected cards stand on the window's fill; a selected one's tint
    // is faint enough to read the same over it.
    const auto ink = [&](Color32 c) {
        return faded ? faded_card_text(c, style.window_background, opacity) : c;
    };
    // A fixed box, so the cards stand in rows: the fill and outline go
    // under the three texts.
    constexpr zuv_ui::Vec2 kSize{kCardWidth, 68};
    constexpr float kInset = 8;
    const zuv_ui::Response card = ui.interact(fmt::format("export_card_{}", entry.id), kSize);
    const zuv_ui::Rect frame = card.rect;
    if (selected) {
        ui.fill_rect(frame, with_alpha(accent(), 0.16f * opacity), 8);
        ui.stroke_rect(frame, with_alpha(accent(), opacity), 8, 1.6f);
    } else {
        // Never faded: the outline shows where a card stands, whatever its
        // platform's state.
        ui.stroke_rect(frame, style.window_stroke_color, 8, 1);
    }
    const zuv_ui::Vec2 at{frame.min.x + kInset, frame.min.y + kInset - 2};
    ui.draw_text(at, entry.icon, sized(16, ink(style.text)));
    ui.draw_text({at.x, at.y + 22}, entry.name, sized(13, ink(style.text)));
    ui.draw_text({at.x, at.y + 40}, label, sized(11, ink(colour)));
    widgets::mark(ui, fmt::format("export_card_{}", entry.id));
    const bool clicked = card.clicked;
    return clicked;
}

void card_sections(Ui& ui, HookPanel& panel, const HookList& hooks, WizardRequests& requests) {
    struct Section {
        std::string_view caption;
        std::array<std::optional<HookGroup>, 2> groups;
    };
    const std::array<Section, 3> sections{{
        {"DESKTOP", {HookGroup::Desktop, std::nullopt}},
        {"WEB & MOBILE", {HookGroup::Web, HookGroup::Mobile}},
        {"CONSOLES", {HookGroup::Console, std::nullopt}},
    }};
    const bool running = panel.exports.running.has_value();
    // Installed Hooks add cards: a section wraps into as many rows as the
    // window's width needs rather than running past its edge.
    const std::size_t per_row = cards_per_row(ui.available().x);
    for (const Section& section : sections) {
        widgets::caps_label(ui, section.caption);
        std::vector<const HookEntry*> cards;
        for (const HookEntry& entry : *hooks) {
            if (std::ranges::find(section.groups, std::optional(entry.group)) !=
                section.groups.end())
                cards.push_back(&entry);
        }
        for (std::size_t start = 0; start < cards.size(); start += per_row) {
            if (start > 0) ui.space(std::max(0.0f, kCardGap - ui.context().style().item_spacing.y));
            ui.horizontal([&](Ui& row) {
                for (std::size_t i = start; i < std::min(cards.size(), start + per_row); ++i) {
                    const HookEntry& entry = *cards[i];
                    if (i > start) row.same_line(kCardGap);
                    if (!platform_card(row, panel, entry) || running) continue;
                    const PlatformStatus* status = row_status(panel, entry.id);
                    if (entry.id == "steam" && status && status->kind == Kind::HookExport) {
                        requests.steam = true;
                    } else if (!panel.selected || *panel.selected != entry.id) {
                        panel.chosen_folder.reset();
                        panel.exports.outcome.reset();
                        panel.selected = entry.id;
                    }
                }
            });
        }
        ui.space(6);
    }
}

}  // namespace

std::string writes_line(std::string_view id) {
    std::string_view produces = "a folder with the game and its executable";
    if (id == "mac") produces = "a .app bundle";
    if (id == "web") {
        produces =
            "a web page (index.html + game files) for any web host or game hosting site. "
            "Players need a browser with WebGPU";
    }
    const std::string_view copy =
        id == "web" || id == "windows" ? "" : " Copy it to a computer running this system to play.";
    return fmt::format("Writes {}.{}", produces, copy);
}

double contrast_ratio(Color32 a, Color32 b) {
    const auto luminance = [](Color32 c) {
        const auto linear = [](std::uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color32 faded_card_text(Color32 colour, Color32 fill, float opacity) {
    // Small text's anti-aliased strokes stand lighter than their colour: at
    // 7 : 1 the cores of an 11-point label's still reach 4.5 : 1. A colour
    // that reads weaker than that unfaded is legible enough on a ready
    // card, and a faded card never reads stronger than one.
    constexpr double kLegible = 7.0;
    const double wanted = std::min(kLegible, contrast_ratio(colour, fill));
    const auto mix = [](Color32 a, Color32 b, float share) {
        const auto channel = [share](std::uint8_t x, std::uint8_t y) {
            return static_cast<std::uint8_t>(std::lround(x * share + y * (1.0f - share)));
        };
        return rgb(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b));
    };
    // The least fade that is legible, in steps small enough not to show.
    const float least = std::clamp(opacity, 0.0f, 1.0f);
    for (int step = 0; least + 0.02f * static_cast<float>(step) < 1.0f; ++step) {
        const Color32 faded = mix(colour, fill, least + 0.02f * static_cast<float>(step));
        if (contrast_ratio(faded, fill) >= wanted) return faded;
    }
    return rgb(colour.r, colour.g, colour.b);
}

std::string_view status_text(const PlatformStatus* status) {
    return status_label(status).first;
}

namespace {

// The details of the selected platform by its status; false when a Hook's
// job panel took the rest of the wizard.
bool details(Ui& ui, EditorState& state, UiState& ui_state, const AreaLinks& links,
             const HookEntry& entry, const PlatformStatus* status, bool hook_manager) {
    const auto [label, colour] = status_label(status);
    ui.horizontal([&](Ui& row) {
        row.label(entry.icon, {.size = 20});
        row.same_line();
        row.label(entry.name, {.size = 15});
        row.same_line();
        row.label(label, sized(11, colour));
    });
    const float wrap = ui.available().x;
    const auto line = [&](std::string_view text, float size, std::optional<Color32> c) {
        ui.text(std::array{zuv_ui::TextRun{text, {.size = size, .color = c}}}, wrap);
    };
    if (!status) return true;
    switch (status->kind) {
        case Kind::HookExport:
            if (status->exporter && status->exporter->protocol != 0) {
                if (links.draw_hook_panel) links.draw_hook_panel(ui, state, ui_state);
                return false;
            }
            line(fmt::format("Exported by the installed {} hook ({}).", entry.name,
                             status->exporter ? status->exporter->folder.string() : std::string()),
                 12, std::nullopt);
            break;
        case Kind::Ready:
            line(writes_line(entry.id), 12, std::nullopt);
            line(fmt::format("Player: {}", status->player.string()), 10.5f, muted());
            break;
        case Kind::BuildFromSource:
            line(
                "Zuv is running from source and this platform's player is out of date, so the "
                "export builds it first (this can take a minute).",
                12, std::nullopt);
            break;
        case Kind::Missing:
        case Kind::Unavailable:
            line(status->message, 12, std::nullopt);
            show_requirements(ui, entry.requirements);
            break;
        case Kind::NeedsAccess:
            line(entry.summary, 12, std::nullopt);
            show_requirements(ui, entry.requirements);
            if (entry.request_url) {
                ui.with_id("request_access", [&](Ui& inner) {
                    if (inner
                            .hyperlink(fmt::format("{} \u2197",
                                                   entry.request_label.value_or("Request access")))
                            .clicked)
                        state.report_error(open_in_shell(*entry.request_url));
                });
            }
            line(hook_manager
                     ? fmt::format("Already approved? Install the {} Hook from Project \u2192 Hook "
                                   "Manager, and this card turns Ready.",
                                   entry.name)
                     : fmt::format("Already approved? Enable the Hook Manager Circuit (Project "
                                   "\u2192 Circuit Manager), then install the {} Hook from "
                                   "Project \u2192 Hook Manager.",
                                   entry.name),
                 11.5f, muted());
            break;
    }
    return true;
}

void folder_row(Ui& ui, HookPanel& panel, const EditorState& state, WizardRequests& requests) {
    const bool running = panel.exports.running.has_value();
    ui.space(8);
    ui.label("Output folder", sized(12, widgets::caption_color()));
    const std::string folder = output_folder(panel, state).value_or(fs::path()).string();
    ui.hover_text(ui.label(folder, {.size = 12}), folder);
    ui.disabled(running, [&](Ui& inner) {
        inner.horizontal([&](Ui& row) {
            const bool choose = row.button("Choose\u2026").clicked;
            widgets::mark(row, "choose_folder");
            if (choose && !running) requests.choose_folder = true;
            if (panel.chosen_folder) {
                row.same_line();
                const bool use_default = row.button("Use default").clicked;
                widgets::mark(row, "use_default");
                if (use_default && !running) panel.chosen_folder.reset();
            }
        });
    });
}

void export_row(Ui& ui, HookPanel& panel, EditorState& state, const HookEntry& entry,
                const PlatformStatus* status) {
    ui.space(12);
    if (panel.exports.running) {
        ui.horizontal([&](Ui& row) {
            row.spinner(16);
            row.same_line();
            row.label(status && status->kind == Kind::BuildFromSource
                          ? "Building the game player, then copying your game\u2026"
                          : "Copying your game\u2026",
                      sized(12, widgets::caption_color()));
        });
        ui.request_repaint_after(0.1);
        return;
    }
    const bool clicked = zuv_editor::ui::export_title(ui, ready_to_export(status), entry.name);
    widgets::mark(ui, "export_go");
    if (!clicked) return;
    if (const std::optional<fs::path> folder = output_folder(panel, state)) {
        state.report_error(
            start_export(state, panel.exports, entry, *folder, panel.protection,
                         panel.editor_folder.empty() ? editor_folder() : panel.editor_folder));
    }
}

void outcome_frame(Ui& ui, HookPanel& panel, EditorState& state, const HookEntry& entry) {
    if (!panel.exports.outcome) return;
    const ExportOutcome& outcome = *panel.exports.outcome;
    if (!outcome.done) {
        ui.text(std::array{zuv_ui::TextRun{fmt::format("Export failed: {}", outcome.failure),
                                           sized(12, failure())}},
                ui.available().x);
        return;
    }
    // An outcome of another platform stays hidden.
    if (outcome.platform != entry.name) return;
    const fs::path done = *outcome.done;
    const zuv_ui::Vec2 top = ui.cursor();
    const float width = ui.available().x;
    ui.group([&](Ui& box) {
        box.space(8);
        box.horizontal([&](Ui& row) {
            row.skip(10);
            row.group([&](Ui& inner) {
                inner.label("\u2714 Exported", sized(13, success()));
                inner.label(done.string(), {.size = 12});
                inner.horizontal([&](Ui& buttons) {
                    if (buttons.button("\U0001F4C2 Open folder").clicked)
                        open_in_explorer(holding_folder(done));
                    std::string_view run;
                    if (entry.id == "windows") run = "\u25B6 Run game";
                    if (entry.id == "web") run = "\u25B6 Play in browser";
                    if (run.empty()) return;
                    buttons.same_line();
                    if (buttons.button(run).clicked)
                        state.report_error(web_preview_server(done, entry));
                });
            });
        });
        box.space(8);
    });
    widgets::mark(ui, "export_outcome");
    zuv_ui::Rect frame = ui.last_rect();
    frame.max.x = std::max(frame.max.x, top.x + width);
    ui.fill_rect(frame, with_alpha(success(), 0.12f), 8);
}

}  // namespace

void open(HookPanel& panel, EditorState& state, UiState& ui) {
    if (!state.project) {
        state.set_status(kOpenProjectFirst);
        return;
    }
    ui.export_wizard_open = true;
    refresh(panel, state);
    refresh_key_status(panel);
    if (!panel.selected) panel.selected = std::string(host_platform());
    panel.exports.outcome.reset();
}

void refresh(HookPanel& panel, const EditorState& state) {
    HookRegistry::reload();
    const fs::path editor = panel.editor_folder.empty() ? editor_folder() : panel.editor_folder;
    const std::optional<fs::path> project =
        state.project ? std::optional<fs::path>(state.project->resources.root()) : std::nullopt;
    std::vector<PlatformRow> rows;
    for (const HookEntry& entry : *HookRegistry::hooks())
        rows.push_back({.id = entry.id, .status = platform_status(entry, editor, project)});
    panel.rows = std::move(rows);
}

std::optional<fs::path> output_folder(const HookPanel& panel, const EditorState& state) {
    if (!panel.selected) return std::nullopt;
    const HookList hooks = HookRegistry::hooks();
    const HookEntry* entry = find_hook(*hooks, registry_platform_name(*panel.selected));
    if (!entry || !state.project) return std::nullopt;
    if (panel.chosen_folder) return panel.chosen_folder;
    return default_output_folder(state.project->config.project.title) / entry->id;
}

void refresh_key_status(HookPanel& panel) {
    auto key = load_publisher_key(key_path(panel));
    if (key) {
        panel.key_status =
            KeyStatus{.problem = false, .text = zuv_export_security::key_fingerprint(*key)};
    } else {
        panel.key_status = KeyStatus{.problem = true, .text = key.error().text()};
    }
}

void protection_section(Ui& ui, HookPanel& panel, EditorState& state, const HookEntry& entry,
                        bool& import_key) {
    const bool running = panel.exports.running.has_value();
    ui.space(10);
    widgets::caps_label(ui, "PROTECTION");
    // A platform that can't have the chosen mode falls back to Standard.
    if (protection_note(entry, panel.protection)) panel.protection = Protection::Standard;
    ui.horizontal([&](Ui& row) {
        for (const Mode& mode : kModes) {
            if (mode.protection != kModes.front().protection) row.same_line();
            const std::optional<std::string> note = protection_note(entry, mode.protection);
            const bool enabled = !note && !running;
            row.disabled(!enabled, [&](Ui& inner) {
                const zuv_ui::Response r =
                    inner.selectable(mode.label, mode.protection == panel.protection);
                if (!enabled && note) inner.hover_text(r, *note);
                widgets::mark(inner, mode.mark);
                if (r.clicked && enabled) panel.protection = mode.protection;
            });
        }
    });
    const float wrap = ui.available().x;
    for (const Mode& mode : kModes) {
        if (mode.protection == panel.protection)
            ui.text(std::array{zuv_ui::TextRun{mode.description, sized(11.5f, muted())}}, wrap);
    }
    if (panel.protection == Protection::Standard) return;

    const bool loaded = panel.key_status && !panel.key_status->problem;
    ui.space(4);
    ui.horizontal([&](Ui& row) {
        row.label_in({86, 22}, "Publisher key", sized(12, widgets::caption_color()));
        row.same_line();
        if (loaded) {
            const zuv_ui::Response r = row.label(
                panel.key_status->text, {.family = "JetBrains Mono",
                                         .size = 12,
                                         .color = themed(rgb(36, 33, 45), rgb(240, 238, 245))});
            row.hover_text(r, "Your public fingerprint. Builds you publish only trust this key.");
        } else {
            row.label("None yet", sized(12, warning()));
        }
    });
    ui.horizontal([&](Ui& row) {
        row.skip(90);
        if (loaded) {
            if (const std::optional<fs::path> path = key_path(panel)) {
                const zuv_ui::Response shown = row.button("Show key file");
                widgets::mark(row, "show_key_file");
                row.hover_text(shown, path->string());
                if (shown.clicked) open_in_explorer(holding_folder(*path));
            }
            return;
        }
        row.disabled(running, [&](Ui& inner) {
            const bool generate = inner.button("Generate key").clicked;
            widgets::mark(inner, "generate_key");
            if (generate && !running) generate_key(panel, state);
            inner.same_line();
            const bool import = inner.button("Import key file\u2026").clicked;
            widgets::mark(inner, "import_key");
            if (import && !running) import_key = true;
        });
    });
    if (panel.key_status && panel.key_status->problem &&
        !panel.key_status->text.starts_with("No publisher key yet")) {
        ui.text(std::array{zuv_ui::TextRun{panel.key_status->text, sized(11, failure())}}, wrap);
    }
    ui.text(std::array{zuv_ui::TextRun{"The private key stays in your Zuv settings folder: never "
                                       "in the project or the export.",
                                       sized(11, muted())}},
            wrap);
}

WizardRequests wizard(Ui& ui, HookPanel& panel, EditorState& state, UiState& ui_state,
                      const AreaLinks& links) {
    WizardRequests requests;
    const zuv_ui::Vec2 screen = ui.context().input().screen_size;
    const float height = std::max(200.0f, screen.y - 90.0f);
    const std::string title = state.project ? state.project->config.project.title : std::string();
    const bool hook_manager =
        state.project && hook_manager_enabled(state.project->resources.root());
    const HookList hooks = HookRegistry::hooks();
    const HookEntry* entry = nullptr;
    const PlatformStatus* status = nullptr;
    // The export button and its outcome stand under the scrolling body, so
    // that neither is ever below the window's fold: the body gives up the
    // height they took last frame.
    bool actions = false;
    ui.scroll_area(
        "export_wizard_body", std::max(120.0f, height - panel.actions_height), true, [&](Ui& body) {
            const float wrap = std::clamp(screen.x - 48.0f, 320.0f, 560.0f);
            body.label(panel.steam_mode ? std::string("Steam export")
                                        : fmt::format("Ship \u201C{}\u201D", title),
                       {.size = 18});
            body.text(std::array{zuv_ui::TextRun{
                          panel.steam_mode
                              ? "Configure, validate, package and publish your game through the "
                                "installed Steam Hook."
                              : "Pick a platform. Zuv writes a ready-to-run copy of your game, "
                                "with every scene, model and script.",
                          sized(12, widgets::caption_color())}},
                      wrap);
            body.space(8);
            if (!panel.steam_mode) card_sections(body, panel, hooks, requests);
            if (!panel.selected) return;
            entry = find_hook(*hooks, registry_platform_name(*panel.selected));
            if (!entry) return;
            status = row_status(panel, entry->id);
            if (!details(body, state, ui_state, links, *entry, status, hook_manager)) return;
            actions = true;
            if (ready_to_export(status)) {
                folder_row(body, panel, state, requests);
                protection_section(body, panel, state, *entry, requests.import_key);
            }
        });
    if (!actions) {
        panel.actions_height = 0;
        return requests;
    }
    const float top = ui.cursor().y;
    export_row(ui, panel, state, *entry, status);
    outcome_frame(ui, panel, state, *entry);
    panel.actions_height = ui.cursor().y - top;
    return requests;
}

void poll_window(HookPanel& panel, EditorState& state, UiState& ui, const AreaLinks& links) {
    const bool was_running = panel.exports.running.has_value();
    poll_export(state, panel.exports);
    // A player the export built now shows as ready.
    if (was_running && !panel.exports.running) refresh(panel, state);
    if (panel.shown && !ui.export_wizard_open) {
        if (panel.exports.running) {
            ui.export_wizard_open = true;  // closing waits for the export
        } else if (links.save_hook_settings) {
            state.report_error(links.save_hook_settings(state, ui));
        }
    }
    panel.shown = ui.export_wizard_open;
}

void ExportWindow::draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) {
    const WizardRequests requests = wizard(ui, *panel_, state, ui_state, links_);
    if (requests.choose_folder)
        ui_state.pending_requests.emplace_back(dialog_request::ChooseExportFolder{});
    if (requests.import_key)
        ui_state.pending_requests.emplace_back(dialog_request::ImportPublisherKey{});
}

}  // namespace zuv_editor::export_

namespace zuv_editor {

ExportArea make_export_area(AreaLinks& links, std::optional<std::filesystem::path> settings) {
    auto panel = std::make_shared<export_::HookPanel>();
    panel->settings = std::move(settings);
    links.export_window = [panel](EditorState& state, UiState& ui) {
        export_::open(*panel, state, ui);
    };
    return {.panel = panel, .window = std::make_unique<export_::ExportWindow>(panel, links)};
}

}  // namespace zuv_editor
