#include "zuv_editor_circuits/circuit_settings_panel.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_circuit/protect.hpp"
#include "zuv_circuit/settings_files.hpp"
#include "zuv_editor_circuits/circuit_field_row.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_platform/shell.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

namespace {

using zuv_ui::Ui;

// The protector of the user's secrets; none without a settings folder.
zuv_base::Result<std::optional<zuv_circuit::SecretProtector>> protector() {
    const std::optional<std::filesystem::path> folder = settings_folder();
    if (!folder) return std::optional<zuv_circuit::SecretProtector>();
    auto opened = zuv_circuit::SecretProtector::open(*folder / "circuit-secrets.key");
    if (!opened) return std::unexpected(std::move(opened.error()));
    return std::optional(std::move(*opened));
}

constexpr zuv_ui::Color32 kErrorColour = zuv_ui::rgb(255, 122, 138);

}  // namespace

void circuits_with_settings(std::vector<zuv_circuit::Manifest>& circuits) {
    std::erase_if(circuits, [](const zuv_circuit::Manifest& m) {
        return m.circuit.id == "zuv.publish" || (m.config.empty() && !m.circuit.dashboard);
    });
}

std::optional<std::filesystem::path> CircuitSettingsPanel::secrets_file(const EditorState& state) {
    const std::optional<std::filesystem::path> folder = settings_folder();
    if (!state.project || !folder) return std::nullopt;
    return zuv_circuit::secrets_file(*folder, state.project->resources.root());
}

bool CircuitSettingsPanel::open_for(EditorState& state, UiState& ui_state,
                                    const zuv_circuit::Manifest& manifest) {
    if (!state.project) return false;
    zuv_circuit::SettingsFiles files(state.project->resources.root(), secrets_file(state));
    auto secrets = protector();
    if (!secrets) {
        state.set_status(secrets.error().text());
        return false;
    }
    auto values =
        zuv_circuit::CircuitSettings::compose(files, manifest, *secrets ? &**secrets : nullptr);
    if (!values) {
        state.set_status(values.error().text());
        return false;
    }
    open = Open{manifest, std::move(*values), std::nullopt};
    ui_state.circuit_settings_open = true;
    return true;
}

void CircuitSettingsPanel::menu_entries(Ui& ui, EditorState& state, UiState& ui_state) {
    if (!ui_state.circuit_settings_open) open.reset();  // its window was closed unsaved
    std::vector<zuv_circuit::Manifest> circuits = state.circuits.installed();
    circuits_with_settings(circuits);
    for (const zuv_circuit::Manifest& circuit : circuits) {
        const zuv_ui::Response item =
            ui.selectable(fmt::format("{}…", circuit.circuit.name), false);
        widgets::mark(ui, fmt::format("circuit_settings_entry {}", circuit.circuit.id));
        ui.hover_text(item, fmt::format("{} settings for this project", circuit.circuit.name));
        if (item.clicked) {
            open_for(state, ui_state, circuit);
            ui.close_popup();
        }
    }
}

void CircuitSettingsPanel::show(Ui& ui, EditorState& state, UiState& ui_state) {
    if (!ui_state.circuit_settings_open) {
        open.reset();  // closed by its window: unsaved edits go
        return;
    }
    if (!open) {
        ui_state.circuit_settings_open = false;
        return;
    }
    const zuv_circuit::Info& info = open->manifest.circuit;
    const zuv_ui::Color32 muted = widgets::muted_color();
    ui.label(info.name, {.family = "Inter SemiBold", .size = 16});
    ui.label(info.description, {.size = 12, .color = muted});
    ui.space(6);
    bool save_requested = false;
    if (!open->manifest.config.empty()) {
        widgets::caps_label(ui, "THIS PROJECT");
        for (const auto& [key, field] : open->manifest.config) {
            setting_row(ui, key, field, open->values);
            if (!field.description.empty())
                ui.label(field.description, {.size = 10.5f, .color = muted});
        }
        ui.label("Saved in circuits.settings.toml (secret fields stay on this computer).",
                 {.size = 10.5f, .color = muted});
    }
    if (info.dashboard) {
        ui.space(8);
        widgets::caps_label(ui, "HOSTED SERVICE");
        ui.label("Usage, keys, limits and live data are on your Zuv account.", {.size = 12});
        if (ui.button("Open dashboard ↗").clicked && info.dashboard->starts_with("https://")) {
            (void)open_in_shell(*info.dashboard);
        }
    }
    if (open->error) ui.label(*open->error, {.color = kErrorColour});
    ui.space(8);
    ui.horizontal([&](Ui& ui) {
        if (open->manifest.config.empty()) return;
        save_requested = widgets::title_with_note(ui, "Save", std::nullopt).clicked;
        widgets::mark(ui, "circuit_settings_save");
    });
    if (save_requested) save(state, ui_state);
}

void CircuitSettingsPanel::save(EditorState& state, UiState& ui_state) {
    if (!state.project) return;
    zuv_circuit::SettingsFiles files(state.project->resources.root(), secrets_file(state));
    auto secrets = protector();
    zuv_base::Result<void> saved =
        secrets ? zuv_circuit::CircuitSettings::save(files, open->manifest, open->values,
                                                     *secrets ? &**secrets : nullptr)
                : zuv_base::Result<void>(std::unexpected(secrets.error()));
    if (!saved) {
        open->error = saved.error().text();
        return;
    }
    state.set_status(fmt::format("{} settings saved", open->manifest.circuit.name));
    open.reset();
    ui_state.circuit_settings_open = false;
}

}  // namespace zuv_editor
