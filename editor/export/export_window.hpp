#pragma once
// The export window: its state (the platforms' rows from the Hook
// registry, the chosen platform, output folder and protection, the
// publisher key's status, the running export and the last outcome), the
// wizard drawn in it with its PROTECTION section, and the program's work
// for it each frame. The window's open flag is UiState::export_wizard_open;
// it is drawn in the export dialog's own window.
//
// Main thread only, except the export itself (export_job.hpp).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_export/export_job.hpp"
#include "zuv_editor_export/hook_registry.hpp"
#include "zuv_editor_export/platform_status.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_export_security/protection.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::export_ {

// Whether the publisher key can be used: its fingerprint, or the reason
// it can't (the loader's message with its causes).
struct KeyStatus {
    bool problem = false;
    std::string text;
};

struct PlatformRow {
    std::string id;
    PlatformStatus status;
};

// What the wizard asks of the program after the frame.
struct WizardRequests {
    bool choose_folder = false;
    bool import_key = false;
    bool steam = false;  // answered by nothing yet
};

struct HookPanel {
    std::optional<KeyStatus> key_status;
    std::vector<PlatformRow> rows;  // one per registry entry, in its order
    // The folder the user chose; none: the platform's default.
    std::optional<std::filesystem::path> chosen_folder;
    std::optional<std::string> selected;  // the chosen platform's id
    bool steam_mode = false;
    zuv_export_security::Protection protection{};
    // The running export and how the last one ended.
    ExportSlot exports;
    // The per-user folder the publisher key lives in; none: the editor's.
    std::optional<std::filesystem::path> settings;
    // The editor's folder the rows are worked out for; empty: this
    // editor's.
    std::filesystem::path editor_folder;
    // Open at the last frame's poll, to notice the window being closed.
    bool shown = false;
    // Points the export button and its outcome took under the scrolling
    // body last frame.
    float actions_height = 0;
};

// Opens the window ("Open or create a project first (Project menu)" on the
// status line without a project): the rows and key status made again,
// this computer's platform chosen the first time, the last outcome
// forgotten.
void open(HookPanel& panel, EditorState& state, UiState& ui);
// Reloads the Hook registry and makes every platform's row again.
void refresh(HookPanel& panel, const EditorState& state);
// Where an export of the selected platform goes: the chosen folder, else
// the default folder for the game's title joined with the platform's id.
// None without a selection, a known platform or a project.
std::optional<std::filesystem::path> output_folder(const HookPanel& panel,
                                                   const EditorState& state);
void refresh_key_status(HookPanel& panel);

// What an export for a platform whose player is ready writes: "Writes …".
std::string writes_line(std::string_view id);
// A platform card's label for its row's status ("Ready", "Needs player",
// ...; "Guide" without a row).
std::string_view status_text(const PlatformStatus* status);

// How well two opaque colours read against each other: (lighter + 0.05)
// / (darker + 0.05) of their relative luminances, from 1 (the same) to 21
// (black on white).
double contrast_ratio(zuv_ui::Color32 a, zuv_ui::Color32 b);
// The text colour of a faded platform card (one whose platform cannot
// export yet): `colour` mixed toward the card's `fill` as far as `opacity`
// of it asks, and no further than keeps 7 : 1 against the fill, so that
// small text stays legible in either theme; a colour that stands below
// that unfaded is kept as it is, never deepened, so that a faded card's
// text never reads stronger than a ready card's.
zuv_ui::Color32 faded_card_text(zuv_ui::Color32 colour, zuv_ui::Color32 fill, float opacity);

// The PROTECTION section for the selected platform; may raise the
// import-key request.
void protection_section(zuv_ui::Ui& ui, HookPanel& panel, EditorState& state,
                        const HookEntry& entry, bool& import_key);
// The wizard's body for one frame.
WizardRequests wizard(zuv_ui::Ui& ui, HookPanel& panel, EditorState& state, UiState& ui_state,
                      const AreaLinks& links);

// The program's work each frame, before the dialog windows follow the
// open flags: a finished export collected (the rows made again), and a
// closed window kept open while an export runs, else its Hook settings
// saved.
void poll_window(HookPanel& panel, EditorState& state, UiState& ui, const AreaLinks& links);

// The export dialog's content: the wizard, its requests queued for the
// program.
class ExportWindow final : public Panel {
  public:
    ExportWindow(std::shared_ptr<HookPanel> panel, const AreaLinks& links)
        : panel_(std::move(panel)), links_(links) {}
    std::string_view title() const override { return "Export"; }
    std::string_view id() const override { return "export_wizard"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;

  private:
    std::shared_ptr<HookPanel> panel_;
    const AreaLinks& links_;
};

}  // namespace zuv_editor::export_

namespace zuv_editor {

// The area's pieces for the program: the export window's state, which the
// program's dialogs and frame reach, and its dialog content. Fills
// `links.export_window`; `links` outlives the content.
struct ExportArea {
    std::shared_ptr<export_::HookPanel> panel;
    std::unique_ptr<Panel> window;
};
ExportArea make_export_area(AreaLinks& links, std::optional<std::filesystem::path> settings);

}  // namespace zuv_editor
