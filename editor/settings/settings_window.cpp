/*
 * Draws the settings pages over the window's working copies and, on Save, carries those copies
 * into the files and the running editor. Each frame show() first drops a window whose project is
 * closed or replaced, then draw_pages() lets the rows edit the copies through references. The
 * buttons only raise flags in Requests, which show() acts on after drawing: save() compares the
 * copies with the live state, writes what differs and updates the live side after each write.
 * Cancel or a successful save replaces the window with an empty one, which throws the copies away.
 */
#include "zuv_editor_settings/settings_window.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "zuv_circuit/lock.hpp"
#include "zuv_collider/module.hpp"
#include "zuv_editor_settings/controls_page.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_resource/project.hpp"

namespace zuv_editor::settings_window {
namespace {

constexpr std::string_view kMcpCircuit = "zuv.mcp";
constexpr zuv_ui::Vec2 kLabelCell{110.0f, 22.0f};
constexpr float kButtonRowSpace = 10.0f;  // points above Save and Cancel

zuv_ui::Color32 label_color() {
    return look::pick(zuv_ui::rgb(104, 100, 115), zuv_ui::rgb(181, 177, 192));
}
zuv_ui::Color32 note_color() {
    return look::muted();
}

// A row: the 110 x 22 label cell, then the row's controls.
void field_row(zuv_ui::Ui& ui, std::string_view label,
               const std::function<void(zuv_ui::Ui&)>& body) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        // The cell is drawn even for an empty label, so rows that pass "" line their controls up
        // under those of the row above.
        ui.label_in(kLabelCell, label, {.size = 12.0f, .color = label_color()});
        ui.same_line();
        body(ui);
    });
}

void note(zuv_ui::Ui& ui, std::string_view text) {
    ui.label(text, {.size = 11.0f, .color = note_color()});
}

void scene_entries(zuv_ui::Ui& ui, const std::vector<std::string>& scenes, std::string& current) {
    for (const std::string& scene : scenes) {
        if (ui.selectable(scene, current == scene).clicked) current = scene;
    }
}

// Both fields edit the copy in place and hold what is typed to their range: 10000 as a width
// becomes 7680 and 1 as a height becomes 240. Each mark comes right after its widget, and the
// tests find the widget by that name.
void size_row(zuv_ui::Ui& ui, zuv_resource::DisplaySection& display) {
    field_row(ui, "Size", [&](zuv_ui::Ui& ui) {
        widgets::drag_number_suffix(
            widgets::drag_number(display.width).range(320, 7680).width(110.0f), " px")
            .show(ui, "display_width");
        widgets::mark(ui, "display_width");
        ui.same_line();
        ui.label("\u00d7");
        ui.same_line();
        widgets::drag_number_suffix(
            widgets::drag_number(display.height).range(240, 4320).width(110.0f), " px")
            .show(ui, "display_height");
        widgets::mark(ui, "display_height");
    });
}

void display_row(zuv_ui::Ui& ui, zuv_resource::DisplaySection& display) {
    field_row(ui, "", [&](zuv_ui::Ui& ui) {
        ui.checkbox("VSync", display.vsync);
        widgets::mark(ui, "vsync");
        ui.same_line();
        ui.checkbox("Fullscreen", display.fullscreen);
        widgets::mark(ui, "fullscreen");
    });
}

void simulation_row(zuv_ui::Ui& ui, zuv_resource::PhysicsSection& physics) {
    field_row(ui, "Simulation", [&](zuv_ui::Ui& ui) {
        const zuv_ui::Response box = ui.checkbox("Simulate rigid bodies", physics.enabled);
        ui.hover_text(box, "Off: colliders still report touches and triggers, nothing falls");
        widgets::mark(ui, "simulate");
    });
}

void gravity_row(zuv_ui::Ui& ui, zuv_resource::PhysicsSection& physics) {
    constexpr std::array<std::string_view, 3> kPrefixes{"X ", "Y ", "Z "};
    constexpr std::array<std::string_view, 3> kIds{"gravity_x", "gravity_y", "gravity_z"};
    field_row(ui, "Gravity", [&](zuv_ui::Ui& ui) {
        // kPrefixes, kIds and the gravity array share this index, so their order must stay X, Y,
        // Z. field_row() has already continued the line for the first field, so only the other two
        // ask for it.
        for (std::size_t i = 0; i < 3; ++i) {
            if (i > 0) ui.same_line();
            widgets::drag_number(physics.gravity[i])
                .speed(0.05)
                .decimals(2)
                .prefix(kPrefixes[i])
                .width(120.0f)
                .show(ui, kIds[i]);
            widgets::mark(ui, kIds[i]);
        }
    });
}

void gravity_presets(zuv_ui::Ui& ui, zuv_resource::PhysicsSection& physics) {
    struct Preset {
        std::string_view name;
        std::array<float, 3> gravity;
    };
    constexpr std::array<Preset, 3> kPresets{{
        {"Earth", {0.0f, -9.81f, 0.0f}},
        {"Moon", {0.0f, -1.62f, 0.0f}},
        {"Zero-G", {0.0f, 0.0f, 0.0f}},
    }};
    field_row(ui, "", [&](zuv_ui::Ui& ui) {
        for (const Preset& preset : kPresets) {
            // The first preset is told by its address, which works because the loop takes
            // references; the address of a copy would not match the array's front.
            if (&preset != &kPresets.front()) ui.same_line();
            if (ui.button(preset.name).clicked) physics.gravity = preset.gravity;
            widgets::mark(ui, fmt::format("gravity_preset {}", preset.name));
        }
    });
}

void step_rate_row(zuv_ui::Ui& ui, zuv_resource::PhysicsSection& physics) {
    field_row(ui, "Step rate", [&](zuv_ui::Ui& ui) {
        // The slider needs an int while the rate is unsigned, so the value is capped before the
        // cast: 4000000000 becomes 100000 rather than a number outside int's range.
        int rate = static_cast<int>(std::clamp<std::uint32_t>(physics.rate, 0, 100000));
        // Written back only when the slider reports a change, so the capped number made for the
        // slider does not replace the stored rate merely because the row was drawn.
        if (ui.slider_int("step_rate", rate, 30, 240, " Hz").changed)
            physics.rate = static_cast<std::uint32_t>(std::clamp(rate, 30, 240));
        widgets::mark(ui, "step_rate");
    });
}

void mcp_section(zuv_ui::Ui& ui, zuv_resource::McpSection& mcp) {
    ui.separator();
    widgets::caps_label(ui, "MCP (ZUV AUTOMATION)");
    ui.checkbox("Enable local MCP", mcp.enabled);
    widgets::mark(ui, "mcp_enabled");
    const zuv_ui::Response start = ui.checkbox("Start MCP automatically", mcp.auto_start);
    ui.hover_text(start, "Starts the project MCP endpoint when this project opens.");
    widgets::mark(ui, "mcp_auto_start");
    note(ui,
         "The editor manages a project-local loopback endpoint. AI clients can be configured to "
         "connect to it.");
}

void project_page(zuv_ui::Ui& ui, zuv_resource::ProjectConfig& config,
                  const std::vector<std::string>& scenes, bool show_mcp) {
    widgets::caps_label(ui, "PROJECT");
    field_row(ui, "Title", [&](zuv_ui::Ui& ui) {
        ui.text_edit("project_title", config.project.title);
        widgets::mark(ui, "project_title");
    });
    field_row(ui, "Version", [&](zuv_ui::Ui& ui) {
        ui.text_edit("project_version", config.project.version);
        widgets::mark(ui, "project_version");
    });
    field_row(ui, "Main scene", [&](zuv_ui::Ui& ui) {
        ui.combo("main_scene", config.project.main_scene,
                 [&](zuv_ui::Ui& ui) { scene_entries(ui, scenes, config.project.main_scene); });
        widgets::mark(ui, "main_scene");
    });
    ui.space(8.0f);
    widgets::caps_label(ui, "WINDOW (PLAYER)");
    size_row(ui, config.display);
    display_row(ui, config.display);
    ui.space(8.0f);
    widgets::caps_label(ui, "PHYSICS");
    simulation_row(ui, config.physics);
    gravity_row(ui, config.physics);
    gravity_presets(ui, config.physics);
    step_rate_row(ui, config.physics);
    note(ui, "Physics changes apply immediately, even while playing.");
    ui.separator();
    ui.checkbox("Mabo", config.mabo.enabled);
    widgets::mark(ui, "mabo_enabled");
    // Only the drawing depends on the switch: the friendly value stays in the copy while hidden
    // and shows again when Mabo is turned back on.
    if (config.mabo.enabled) {
        const zuv_ui::Response friendly = ui.checkbox("Friendly Mabo", config.mabo.friendly);
        ui.hover_text(friendly, "Use puppy artwork, emoji, and playful labels");
        widgets::mark(ui, "mabo_friendly");
    }
    // Without the Circuit the section is skipped but config.mcp is kept, so a save writes its
    // values back unchanged.
    if (show_mcp) mcp_section(ui, config.mcp);
}

bool ends_with_scene(std::string_view path) {
    constexpr std::string_view kSuffix = ".zscene";
    // Needed before the subtraction below: for a path of six characters, 6 - 7 would wrap to a
    // huge unsigned position and substr would throw.
    if (path.size() < kSuffix.size()) return false;
    const std::string_view tail = path.substr(path.size() - kSuffix.size());
    return std::ranges::equal(tail, kSuffix, [](char a, char b) {
        // Only the path's side is lowered, so kSuffix itself must stay lower case. The cast keeps
        // bytes above 127, as in UTF-8 names, from reaching tolower as negative values, which it
        // does not accept.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

bool McpCircuitCache::installed(const std::filesystem::path& project_folder) {
    std::error_code error;
    const std::filesystem::path lock = project_folder / "circuits.lock";
    std::optional<std::filesystem::file_time_type> time;
    // An error, such as a missing lock file, leaves the time empty. Empty times compare equal, so
    // a project without a lock file is answered from the cache too.
    if (const auto written = std::filesystem::last_write_time(lock, error); !error) time = written;
    // folder_ starts empty, so the first call goes on to read the list. The new key is stored
    // before that read, so a failed read is remembered as not installed until the folder or the
    // lock file's time changes.
    if (folder_ == project_folder && lock_time_ == time) return installed_;
    folder_ = project_folder;
    lock_time_ = time;
    // An unreadable list hides the section without a word.
    const auto circuits = zuv_circuit::installed_circuits(project_folder);
    installed_ = circuits && std::ranges::any_of(*circuits, [](const auto& circuit) {
                     return circuit.entry.id == kMcpCircuit;
                 });
    return installed_;
}

std::vector<std::string> scene_list(const EditorState& state) {
    std::vector<std::string> scenes;
    for (const std::string& path : state.assets) {
        if (ends_with_scene(path)) scenes.push_back(path);
    }
    return scenes;
}

void draw_pages(zuv_ui::Ui& ui, SettingsWindow& window, const std::vector<std::string>& scenes,
                bool show_mcp, Requests& requests) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        if (ui.selectable("Project", !window.controls_tab).clicked) window.controls_tab = false;
        widgets::mark(ui, "settings_tab Project");
        ui.same_line();
        if (ui.selectable("Editor Controls", window.controls_tab).clicked)
            window.controls_tab = true;
        widgets::mark(ui, "settings_tab Editor Controls");
    });
    ui.separator();
    if (window.controls_tab) {
        // The space and the button row below, each after the item spacing.
        const float spacing = ui.context().style().item_spacing.y;
        // The list fills the room it is given, so it must be told what to leave free. With a
        // button row of 30 and a spacing of 4, that is 10 + 30 + 2 * 4 = 48 points.
        controls_page::show(ui, window,
                            kButtonRowSpace + widgets::title_with_note_height(ui) + spacing * 2);
    } else if (window.project) {
        project_page(ui, *window.project, scenes, show_mcp);
    }
    ui.space(kButtonRowSpace);
    ui.horizontal([&](zuv_ui::Ui& ui) {
        if (widgets::title_with_note(ui, "Save", std::nullopt).clicked) requests.save = true;
        widgets::mark(ui, "settings_save");
        ui.same_line();
        if (widgets::tinted_button(ui, "Cancel").clicked) requests.close = true;
        widgets::mark(ui, "settings_cancel");
    });
}

zuv_base::Result<void> save(EditorState& state, const SettingsWindow& window,
                            const std::optional<std::filesystem::path>& settings_folder) {
    const bool controls_changed = window.controls != state.controls;
    // True only when both projects exist, which is what lets the code after the controls part
    // dereference them without another check.
    const bool project_changed =
        state.project && window.project && *window.project != state.project->config;
    if (!controls_changed && !project_changed) return {};
    if (controls_changed) {
        // A failure here returns before the project is written, so with both changed the project
        // file and the live settings stay as they were.
        if (auto saved = window.controls.save(settings_folder); !saved)
            return std::unexpected(std::move(saved.error()));
        state.controls = window.controls;
        // With both changed the function goes on, and the project's status is the one shown for
        // the two.
        if (!project_changed) {
            state.set_status("Editor controls saved");
            return {};
        }
    }
    // Written from a copy, so a failed write leaves the live settings as
    // they were.
    zuv_resource::Project next = *state.project;
    next.config = *window.project;
    if (auto written = next.save_config(); !written)
        return std::unexpected(std::move(written.error()));
    state.project->config = next.config;
    if (!next.config.mabo.enabled) state.mabo_panel = false;
    // Applied on each project save, even when only the title changed, so the running physics
    // follows the saved config.
    zuv_collider::apply_physics_settings(state.app, next.config.physics);
    state.set_status("Project settings saved");
    return {};
}

void show(zuv_ui::Ui& ui, EditorState& state, SettingsWindow& window,
          const std::optional<std::filesystem::path>& settings_folder, McpCircuitCache& mcp) {
    if (!window.is_open()) return;
    // Its copy belongs to the project it was opened on: once that project
    // is closed or another opened, the copy would overwrite the wrong file.
    if (!state.project || state.project->resources.root() != window.project_folder) {
        window = SettingsWindow{};
        return;
    }
    const std::vector<std::string> scenes = scene_list(state);
    // The Circuit list is only needed while the Project page shows.
    const bool show_mcp =
        !window.controls_tab && state.project && mcp.installed(state.project->resources.root());
    Requests requests;
    draw_pages(ui, window, scenes, show_mcp, requests);
    if (requests.save) {
        const zuv_base::Result<void> saved = save(state, window, settings_folder);
        state.report_error(saved);
        // A failed save keeps the window and its copies, so the user can try again; a successful
        // one closes it like Cancel.
        requests.close = saved.has_value();
    }
    // Done last, because the pages hold references into window.project while they draw. The empty
    // window also drops a waiting key capture and the message.
    if (requests.close) window = SettingsWindow{};
}

// The cache is a member of the panel so that its answer lasts between frames, while the window's
// copies live in the UI state.
void SettingsPanel::draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) {
    show(ui, state, ui_state.settings_window, settings_folder_, mcp_);
}

}  // namespace zuv_editor::settings_window
