#include "zuv_editor_shell/main_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_editor_shell/docked_views.hpp"
#include "zuv_editor_shell/header_bar.hpp"
#include "zuv_editor_shell/project_search.hpp"
#include "zuv_editor_shell/scene_keys.hpp"
#include "zuv_editor_shell/side_cards.hpp"
#include "zuv_editor_shell/status_bar.hpp"
#include "zuv_editor_shell/view_tabs.hpp"
#include "zuv_editor_shell/welcome.hpp"
#include "zuv_editor_ui/dialogs.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/rig_mode.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_ui/input.hpp"

namespace zuv_editor {
namespace {

constexpr float kSplitterWidth = 4.0f;
// The body's least height: the main view's least (140) and its margin.
constexpr float kLeastBodyHeight = 148.0f;

// The window's panels stay behind the floating notice. They place their
// contents themselves, so no margin keeps those from their edges.
zuv_ui::Ui::WindowOptions fixed_window(zuv_ui::Rect rect, bool panel = true) {
    return {.position = rect.min,
            .size = zuv_ui::Vec2{rect.width(), rect.height()},
            .scroll_bars = false,
            .stay_behind = panel,
            .padding = 0.0f};
}

PanelBody body_of(Panel* panel, EditorState& state, UiState& ui_state) {
    if (!panel) return {};
    return [panel, &state, &ui_state](zuv_ui::Ui& ui) { panel->draw(state, ui_state, ui); };
}

KeyEvent key_record(const zuv_ui::KeyEvent& key) {
    return KeyEvent{
        key.key,
        key.pressed,
        key.repeat,
        {key.modifiers.shift, key.modifiers.ctrl, key.modifiers.alt, key.modifiers.command}};
}

std::optional<KeyEvent> as_key(const zuv_ui::InputEvent& event) {
    const auto* key = std::get_if<zuv_ui::KeyEvent>(&event);
    if (!key) return std::nullopt;
    return key_record(*key);
}

// The shortcuts the editor reads while the running game has the keyboard.
constexpr std::array kShortcutsDuringPlay = {Shortcut::save, Shortcut::play, Shortcut::help,
                                             Shortcut::release};

// A side panel's width, remembered under its id.
float& side_width(zuv_ui::Ui& ui, std::string_view id, float initial, float min, float max) {
    float& width = ui.context().memory<float>(zuv_ui::child_id("dock_size", id));
    if (width <= 0.0f) width = initial;
    width = std::clamp(width, min, max);
    return width;
}

// A camera chosen while an interface document without unsaved edits is
// open returns to the scene.
void follow_selection(EditorState& state, UiState& ui_state, MainWindow& window) {
    const std::optional<Entity> selection = state.selection;
    if (selection && selection != window.last_selection && ui_state.interface_editor &&
        !ui_state.interface_editor->unsaved() && state.app.world.is_alive(*selection) &&
        state.app.world.has<zuv_gamesys::Camera>(*selection)) {
        ui_state.interface_editor.reset();
        ui_state.interface_collapsed.clear();
    }
    window.last_selection = selection;
}

// The held camera keys move the editor camera while the pointer is over the
// Scene View.
void move_camera(zuv_ui::Ui& ui, EditorState& state, const UiState& ui_state) {
    const auto pointer = ui.context().pointer();
    if (!ui_state.main_view_open || state.game_view_active || !pointer ||
        !ui_state.main_view_rect.contains(*pointer))
        return;
    std::vector<std::string_view> held;
    for (std::string_view key : zuv_ui::key_names()) {
        if (ui.key_down(key)) held.push_back(key);
    }
    if (held.empty()) return;
    const zuv_ui::Modifiers m = ui.modifiers();
    const KeyboardState keyboard{held, {m.shift, m.ctrl, m.alt, m.command}};
    const Controls& c = state.controls;
    const auto axis = [&](Shortcut plus, Shortcut minus) {
        return c.shortcut_held(keyboard, plus) - c.shortcut_held(keyboard, minus);
    };
    const CameraAxes axes{axis(Shortcut::right, Shortcut::left), axis(Shortcut::up, Shortcut::down),
                          axis(Shortcut::forward, Shortcut::back)};
    if (axes.x == 0.0f && axes.y == 0.0f && axes.zoom == 0.0f) return;
    const GestureModifier fast = c.gestures.fast_camera;
    const bool fast_held = (fast == GestureModifier::shift && m.shift) ||
                           (fast == GestureModifier::command && m.command) ||
                           (fast == GestureModifier::alt && m.alt);
    state.camera.navigate(axes, fast_held, std::min(ui.context().input().delta, 0.1f));
    ui.request_repaint_after(0.0);
}

// The code field the main view's body shows: a script tab's editor (a cut
// tab only shows its start), or the Preview's while it edits a script.
UiState::ScriptFocus shown_code_field(const UiState& ui_state, const EditorState& state,
                                      MainViewTab shown) {
    if (shown == MainViewTab::script && state.active_tab &&
        *state.active_tab < state.script_tabs.size() && !state.script_tabs[*state.active_tab].cut)
        return UiState::ScriptFocus::tab;
    const AssetPreview* preview = ui_state.preview ? &*ui_state.preview : nullptr;
    if (shown == MainViewTab::preview && preview && preview->state == AssetPreview::State::text &&
        preview->syntax == AssetPreview::Syntax::script && preview->editing)
        return UiState::ScriptFocus::preview;
    return UiState::ScriptFocus::none;
}

void play_leaves_preview(EditorState& state, UiState& ui_state) {
    if (!state.playing || !(ui_state.show_preview || ui_state.preview)) return;
    // The script being edited is saved as the game takes the view; when it
    // cannot be, the game stops again and the Preview keeps the text.
    if (auto saved = save_preview_edit(ui_state, state); !saved) {
        state.stop_play();
        state.report_error(std::move(saved.error()).with_context("The game did not start"));
        return;
    }
    drop_preview(ui_state, state);
    ui_state.main_view_open = true;
}

void take_dropped_files(zuv_ui::Ui& ui, EditorState& state, const UiState& ui_state,
                        const MainWindow& window) {
    const std::vector<std::string> files = ui.context().dropped_files();
    if (files.empty() || !window.links.import_dropped_file) return;
    const auto pointer = ui.context().pointer();
    const bool over_view = pointer && ui_state.main_view_rect.contains(*pointer);
    for (const std::string& file : files) {
        auto imported = window.links.import_dropped_file(state, file);
        if (!imported) {
            state.report_error(imported.error());
            continue;
        }
        if (!over_view || state.playing) continue;
        // At the scene point under the pointer, which the view keeps.
        const std::optional<zuv_base::Vec3> at = ui_state.pointer_placement;
        if (zuv_gamesys::is_sound_file(*imported)) {
            state.add_sound_object(*imported, at);
        } else if (const AssetCategory* category = asset_category(*imported);
                   category && category->name == "Sprites") {
            state.add_sprite_object(*imported, at);
        }
    }
}

void draw_notice(zuv_ui::Ui& ui, EditorState& state, const MainWindow& window) {
    if (!state.status) return;
    const auto age = window.now() - state.status->set_at;
    if (age >= kNoticeLifetime) {
        state.status.reset();
        return;
    }
    // A message may carry a name or a path of any length: it wraps inside
    // the window and stops after a few lines.
    const float screen_w = ui.context().input().screen_size.x;
    const std::string text = ui.wrapped_lines(
        state.status->text, std::clamp(screen_w - 80.0f, 200.0f, kNoticeWidthMost), kNoticeLines);
    const zuv_ui::Vec2 size = ui.measure(text);
    const zuv_ui::Vec2 frame{size.x + 28.0f, size.y + 18.0f};
    const zuv_ui::Rect rect =
        zuv_ui::Rect::from_min_size({std::floor((screen_w - frame.x) * 0.5f), kNoticeTop}, frame);
    // A notice never takes the keyboard: after "Saved …" the field that
    // had it goes on taking what is typed.
    zuv_ui::Ui::WindowOptions options = fixed_window(rect, false);
    options.focus_on_appearing = false;
    ui.window("##notice", options, [&](zuv_ui::Ui& ui) {
        ui.fill_rect(rect, look::modal_fill(), 9.0f);
        ui.stroke_rect(rect, look::pick(zuv_ui::rgb(215, 205, 245), zuv_ui::rgb(74, 63, 107)), 9.0f,
                       1.0f);
        ui.set_cursor({rect.min.x + 14.0f, rect.min.y + 9.0f});
        ui.label(text);
        widgets::mark(ui, "notice");
    });
    ui.request_repaint_after(0.25);
}

void draw_panels(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window) {
    const zuv_ui::Vec2 screen = ui.context().input().screen_size;
    const float body_top = kHeaderHeight;
    const float body_bottom = std::max(body_top, screen.y - kStatusBarHeight);

    // The rows keep the margin they start at on their right too.
    constexpr float kRowMargin = 28.0f;
    float widest_row = 0.0f;
    ui.window("##header", fixed_window({{0, 0}, {screen.x, kHeaderHeight}}), [&](zuv_ui::Ui& ui) {
        ui.fill_rect({{0, 0}, {screen.x, kHeaderHeight}}, look::panel_fill());
        ui.set_cursor({kRowMargin, 14.0f});
        header_bar(ui, state, ui_state, window);
        widest_row = std::max(widest_row, ui.last_rect().max.x + kRowMargin);
        // The project search, centred in the header unless that would
        // cover the row: then after it, inside the header's margin, or a
        // button that opens it where it does not fit.
        if (state.project)
            header_search(ui, state, ui_state, window.links, screen.x, kHeaderHeight,
                          ui.last_rect().max.x, kRowMargin);
    });
    ui.window("##status_bar", fixed_window({{0, body_bottom}, {screen.x, screen.y}}),
              [&](zuv_ui::Ui& ui) {
                  ui.fill_rect({{0, body_bottom}, {screen.x, screen.y}}, look::panel_fill());
                  // The bar's row, as high as a button, in its middle.
                  ui.set_cursor({kRowMargin, body_bottom + (kStatusBarHeight -
                                                            ui.context().style().interact_height) *
                                                               0.5f});
                  const float least = status_bar(ui, state, ui_state, window);
                  widest_row = std::max(widest_row, kRowMargin + least + kRowMargin);
              });
    window.needed_size = {widest_row, kHeaderHeight + kStatusBarHeight + kLeastBodyHeight};

    const SideBodies sides{body_of(window.panels.objects, state, ui_state),
                           body_of(window.panels.assets, state, ui_state),
                           body_of(window.panels.inspector, state, ui_state),
                           body_of(window.panels.interface_hierarchy, state, ui_state),
                           body_of(window.panels.interface_properties, state, ui_state)};
    float left = 0.0f;
    if (ui_state.left_dock_open) {
        float& width = side_width(ui, "hierarchy", 250.0f, 180.0f, 420.0f);
        left = width;
        const zuv_ui::Rect rect{{0, body_top}, {width, body_bottom}};
        ui.window("##left_panel", fixed_window(rect), [&](zuv_ui::Ui& ui) {
            ui.fill_rect(rect, look::panel_fill());
            const bool was_open = ui_state.left_dock_open;
            float rest = screen.x - width;
            const zuv_ui::Response bar =
                ui.splitter("hierarchy", {{width - kSplitterWidth, body_top}, {width, body_bottom}},
                            true, width, rest, 180.0f, 0.0f);
            width = std::min(width, 420.0f);
            if (bar.double_clicked) ui_state.left_dock_open = false;
            ui.set_cursor({20.0f, body_top});
            ui.child("hierarchy", {std::max(1.0f, left - 26.0f), rect.height() - 8.0f}, false,
                     [&](zuv_ui::Ui& ui) {
                         side_panel_card(ui, "left_card", [&](zuv_ui::Ui& ui) {
                             left_card_body(ui, ui_state, sides);
                         });
                     });
            keep_last_view(ui_state.left_dock_open, was_open, ui_state, state);
        });
    }
    float right = 0.0f;
    if (ui_state.inspector_open) {
        float& width = side_width(ui, "inspector", 300.0f, 240.0f, 520.0f);
        right = width;
        const zuv_ui::Rect rect{{screen.x - width, body_top}, {screen.x, body_bottom}};
        ui.window("##right_panel", fixed_window(rect), [&](zuv_ui::Ui& ui) {
            ui.fill_rect(rect, look::panel_fill());
            const bool was_open = ui_state.inspector_open;
            float rest = screen.x - width;
            const zuv_ui::Response bar = ui.splitter(
                "inspector", {{rect.min.x, body_top}, {rect.min.x + kSplitterWidth, body_bottom}},
                true, rest, width, 0.0f, 240.0f);
            width = std::min(width, 520.0f);
            if (bar.double_clicked) ui_state.inspector_open = false;
            ui.set_cursor({rect.min.x + 6.0f, body_top});
            ui.child("inspector", {std::max(1.0f, right - 26.0f), rect.height() - 8.0f}, false,
                     [&](zuv_ui::Ui& ui) {
                         side_panel_card(ui, "right_card", [&](zuv_ui::Ui& ui) {
                             right_card_body(ui, ui_state, sides);
                         });
                     });
            keep_last_view(ui_state.inspector_open, was_open, ui_state, state);
        });
    }

    const zuv_ui::Rect central{{left, body_top}, {std::max(left, screen.x - right), body_bottom}};
    ui.window("##central", fixed_window(central), [&](zuv_ui::Ui& ui) {
        ui.fill_rect(central, look::panel_fill());
        const zuv_ui::Rect area{{central.min.x + 6.0f, central.min.y},
                                {std::max(central.min.x + 6.0f, central.max.x - 6.0f),
                                 std::max(central.min.y, central.max.y - 8.0f)}};
        const PanelBody console = body_of(window.panels.console, state, ui_state);
        const PanelBody diagram = body_of(window.panels.diagram, state, ui_state);
        const PanelBody assistant = body_of(window.panels.assistant, state, ui_state);
        // The body of the highlighted tab: a shown script, a previewed
        // Diagram, the Preview, an interface document being edited, else the
        // scene's view (while the game plays, with the document over its
        // picture).
        const MainViewTab shown = shown_main_view_tab(ui_state, state);
        Panel* const main_panel = shown == MainViewTab::script && window.panels.script_tab
                                      ? window.panels.script_tab
                                  : shown == MainViewTab::diagram   ? window.panels.diagram
                                  : shown == MainViewTab::preview   ? window.panels.preview
                                  : shown == MainViewTab::interface ? window.panels.interface_canvas
                                                                    : window.panels.main_view;
        const PanelBody main_body = body_of(main_panel, state, ui_state);
        // Only the scene's view gives the game the keyboard or shows a
        // camera's inset.
        if (main_panel != window.panels.main_view) {
            ui_state.game_keyboard_focus = false;
            ui_state.camera_preview_on = false;
        }
        // An interface document ends click-to-place.
        if (ui_state.interface_editor) ui_state.placing.reset();
        DockedBodies bodies;
        bodies.assistant = [&](zuv_ui::Ui& ui) { view_frame_assistant(ui, assistant); };
        bodies.console = [&](zuv_ui::Ui& ui) { view_frame_console(ui, console); };
        bodies.diagram = [&](zuv_ui::Ui& ui) { view_frame_diagram(ui, diagram); };
        bodies.rig_timeline = body_of(window.panels.rig_timeline, state, ui_state);
        bodies.main_view = [&](zuv_ui::Ui& ui) {
            const zuv_ui::Vec2 top = ui.cursor();
            main_view_tabs(ui, ui_state, state, window);
            const zuv_ui::Vec2 at = ui.cursor();
            const zuv_ui::Vec2 room = ui.available();
            ui_state.main_view_rect = zuv_ui::Rect::from_min_size(at, room);
            ui_state.main_view_area = {top, ui_state.main_view_rect.max};
            if (main_body) main_body(ui);
            // Only the scene's view keeps the main view's bookkeeping.
            if (main_panel != window.panels.main_view) ui_state.reset_main_view();
        };
        docked_views(ui, ui_state, state, area, bodies);
    });
}

void draw_modals(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window) {
    if (window.suppress_modals) return;
    for (std::size_t i = 0; i < window.modals.size(); ++i) {
        // The store form belongs to the publishing Circuit.
        if (static_cast<ModalWindow>(i) == ModalWindow::publish &&
            !state.circuits.has("zuv.publish"))
            continue;
        if (window.modals[i]) window.modals[i](ui, state, ui_state);
    }
    if (ui_state.shortcuts_open) {
        const zuv_ui::Ui::ModalLook frame{.padding = 24.0f,
                                          .rounding = 10.0f,
                                          .stroke = 1.0f,
                                          .stroke_color = look::card_stroke(),
                                          .fill = look::modal_fill()};
        ui.modal("Shortcuts##overlay", ui_state.shortcuts_open, frame, [&](zuv_ui::Ui& ui) {
            shortcuts_overlay(ui, state.controls, ui_state.shortcuts_open,
                              ui.context().input().screen_size.y);
        });
    }
}

}  // namespace

void assign_panels(MainWindow& window, std::span<const std::unique_ptr<Panel>> panels) {
    for (const auto& panel : panels) {
        const std::string_view id = panel->id();
        Panel* p = panel.get();
        if (id == "objects") window.panels.objects = p;
        if (id == "assets") window.panels.assets = p;
        if (id == "inspector") window.panels.inspector = p;
        if (id == "console") window.panels.console = p;
        if (id == "diagram") window.panels.diagram = p;
        if (id == "mabo") window.panels.assistant = p;
        if (id == "game_view") window.panels.main_view = p;
        if (id == "preview") window.panels.preview = p;
        if (id == "script_tab") window.panels.script_tab = p;
        if (id == "rig_timeline") window.panels.rig_timeline = p;
        if (id == "interface_hierarchy") window.panels.interface_hierarchy = p;
        if (id == "interface_properties") window.panels.interface_properties = p;
        if (id == "interface_canvas") window.panels.interface_canvas = p;
    }
}

bool viewport_is_bright(const EditorState& state, bool light_theme) {
    if (!light_theme || state.game_view_active) return false;
    const zuv_base::Vec4 c = state.light_theme_background();
    return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z > 0.5f;
}

bool read_during_play(const Controls& controls, const zuv_ui::KeyEvent& key) {
    const KeyEvent event = key_record(key);
    return std::ranges::any_of(kShortcutsDuringPlay, [&](Shortcut action) {
        const ShortcutBindings pair = controls.binding_pair(action);
        return Binding::matches_key_press(event, action, pair.primary, pair.alternate);
    });
}

bool shortcut_pressed(const zuv_ui::Ui& ui, const Controls& controls, Shortcut action) {
    std::vector<zuv_ui::InputEvent> events = ui.context().input().events;
    return controls.shortcut_pressed(events, action, as_key);
}

void dispatch_shortcuts(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state,
                        const AreaLinks& links) {
    std::vector<zuv_ui::InputEvent> events = ui.context().input().events;
    const Controls& controls = state.controls;
    const auto pressed = [&](Shortcut action) {
        return controls.shortcut_pressed(events, action, as_key);
    };
    const bool typing = ui.text_input_focused();
    // Set again by the script editor while its field keeps the keyboard.
    const UiState::ScriptFocus script_focus =
        std::exchange(ui_state.script_editor_focused, UiState::ScriptFocus::none);
    ui_state.rename_selected_object = false;
    const bool asset_hovered = std::exchange(ui_state.asset_tile_hovered, false);
    // Asked again below, for the field drawn in this frame only.
    ui_state.code_field_step = {};
    // The areas as the last frame drew them, where this frame's presses
    // landed; this frame's drawing sets them again.
    ui_state.keyboard_place =
        keyboard_place_after(ui.context().input(), ui.context().pointer(), ui_state.keyboard_place,
                             ui_state.main_view_area, ui_state.objects_area);
    ui_state.main_view_area = {};
    ui_state.objects_area = {};
    const MainViewTab shown = shown_main_view_tab(ui_state, state);
    // While the pointer is over the shown Diagram view its canvas has the
    // keys: undo, redo, delete and duplicate edit the Diagram, not the scene.
    // An open interface document leaves the Diagram view undrawn below it,
    // its pointer mark as it last stood, so only a Diagram shown as the main
    // view's body counts then.
    DiagramView& diagram = ui_state.diagram_view_state;
    const bool diagram_focus = state.diagram_view && diagram.hovered &&
                               (!ui_state.interface_editor || shown == MainViewTab::diagram);

    // Save and Play act on what the fields show. A one-line or value field
    // still editing (a name typed, no Return yet) applies its text only as
    // it is left: it is left now, and the shortcut acts two passes on, once
    // the edit is applied and is its undo step. A script's code field is
    // what Save writes whole, as it stands: it keeps the keyboard and its
    // caret.
    const std::uint64_t pass = ui.context().frame_count();
    std::optional<Shortcut> after_edit;
    if (ui_state.shortcut_after_edit && pass >= ui_state.shortcut_after_edit->due)
        after_edit = std::exchange(ui_state.shortcut_after_edit, std::nullopt)->action;
    const bool field_editing = typing && script_focus == UiState::ScriptFocus::none;
    const auto acts_on_document = [&](Shortcut action) {
        if (after_edit == action) return true;
        if (!pressed(action)) return false;
        if (!field_editing) return true;
        ui.context().end_field_edit();
        ui_state.shortcut_after_edit =
            UiState::ShortcutAfterEdit{.action = action, .due = pass + 2};
        ui.context().request_repaint_after(0.0);
        return false;
    };

    if (acts_on_document(Shortcut::save)) {
        // From a script editor the script typed in is saved; an open
        // interface document is saved instead of the scene.
        const bool shown_tab = state.active_tab && *state.active_tab < state.script_tabs.size();
        const bool previewed = ui_state.preview && ui_state.preview->editing;
        if (script_focus == UiState::ScriptFocus::preview && previewed) {
            if (links.save_previewed_script) links.save_previewed_script(state, ui_state);
        } else if (script_focus == UiState::ScriptFocus::tab && shown_tab) {
            state.save_script_tab(*state.active_tab);
        } else if (ui_state.interface_editor) {
            state.report_error(ui_state.interface_editor->save(state));
        } else {
            state.report_error(state.save_scene());
        }
    }
    // Stop throws the play world away: it waits for no field.
    if (state.playing) {
        if (pressed(Shortcut::play)) state.stop_play();
    } else if (acts_on_document(Shortcut::play)) {
        state.start_play();
    }
    if (pressed(Shortcut::help)) ui_state.shortcuts_open = !ui_state.shortcuts_open;
    if ((ui_state.game_keyboard_focus || (state.canvas_mode && !typing)) && !diagram_focus &&
        pressed(Shortcut::release)) {
        ui_state.game_keyboard_focus = false;
        state.canvas_mode = false;
    }
    if (typing || ui_state.game_keyboard_focus) return;

    const bool undo = pressed(Shortcut::undo);
    const bool redo = pressed(Shortcut::redo);
    const UiState::ScriptFocus code_field = shown_code_field(ui_state, state, shown);
    switch (undo_keys_go({.interface_open = ui_state.interface_editor.has_value(),
                          .diagram_canvas = diagram_focus,
                          .shown = shown,
                          .code_field = code_field != UiState::ScriptFocus::none})) {
        case UndoGoes::interface_document:
            if (undo) ui_state.interface_editor->undo_redo(false);
            if (redo) ui_state.interface_editor->undo_redo(true);
            break;
        case UndoGoes::diagram:
            if (undo) diagram.undo_edit(state);
            if (redo) diagram.redo_edit(state);
            break;
        case UndoGoes::scene:
            if (undo) state.undo();
            if (redo) state.redo();
            break;
        case UndoGoes::code_field:
            if (undo || redo)
                ui_state.code_field_step = {code_field,
                                            undo ? zuv_ui::CodeStep::undo : zuv_ui::CodeStep::redo};
            break;
        case UndoGoes::nowhere:
            if (undo || redo) state.set_status("The scene's undo and redo work in the Scene View");
            break;
    }
    // Only the shown document loses its element, never one under a script
    // tab.
    if (ui_state.interface_editor && shown == MainViewTab::interface &&
        pressed(Shortcut::delete_) && !state.playing) {
        ui_state.interface_editor->remove_selected();
        ui_state.interface_collapsed.clear();
    }
    if (pressed(Shortcut::console)) open_view(ui_state, state, ViewKind::console);
    if (diagram_focus && !ui_state.interface_editor) {
        if (pressed(Shortcut::delete_) && !state.playing) diagram.delete_selection(state);
        if (pressed(Shortcut::duplicate) && !state.playing) diagram.duplicate_selection(state);
        return;
    }
    // The rest edit or move what the Scene View shows.
    if (!scene_keys_act({.typing = typing, .shown = shown, .place = ui_state.keyboard_place}))
        return;
    if (pressed(Shortcut::diagram)) open_view(ui_state, state, ViewKind::diagram);
    if (pressed(Shortcut::mabo)) open_view(ui_state, state, ViewKind::assistant);
    if (ui_state.interface_editor) return;

    if (pressed(Shortcut::frame)) state.frame_selection();
    if (pressed(Shortcut::canvas) && !state.playing) {
        state.canvas_mode = !state.canvas_mode;
        if (state.canvas_mode) state.rig_mode = false;
    }
    if (pressed(Shortcut::rotate)) state.camera.turntable = !state.camera.turntable;
    if (pressed(Shortcut::wireframe)) state.show_wireframe = !state.show_wireframe;
    if (pressed(Shortcut::lighting)) state.show_lighting = !state.show_lighting;
    if (pressed(Shortcut::grid)) state.show_grid = !state.show_grid;
    if (pressed(Shortcut::colliders)) state.show_colliders = !state.show_colliders;
    if (pressed(Shortcut::volumes)) state.preview_volumes = !state.preview_volumes;
    if (pressed(Shortcut::rig) && !state.playing &&
        (selected_rig_owner(state) || selected_model_without_rig(state))) {
        // As the Rig button does.
        if (state.rig_mode) {
            state.rig_mode = false;
        } else {
            enter_rig_mode(state);
            ui_state.rig.pick.reset();
        }
    }
    if (pressed(Shortcut::dimension)) {
        state.camera.mode_2d = !state.camera.mode_2d;
        if (state.camera.mode_2d) {
            state.camera.height = std::clamp(0.8f * state.camera.distance, 2.0f, 200.0f);
            state.camera.goal_height = state.camera.height;
        }
    }
    const bool editable =
        !state.playing && state.selection && state.app.world.is_alive(*state.selection);
    if (pressed(Shortcut::delete_) && editable) state.delete_entity(*state.selection);
    if (pressed(Shortcut::duplicate) && editable) state.duplicate_entity(*state.selection);
    if (pressed(Shortcut::rename) && editable && !asset_hovered) {
        // Its row is renamed where the Objects list shows it; what is typed
        // meanwhile waits for the field, and is no shortcut's if it fails.
        bring_objects_to_front(ui_state);
        ui_state.rename_selected_object = true;
        ui.context().expect_field(true);
    }
    move_camera(ui, state, ui_state);
}

void draw_main_window(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window,
                      bool leave_out_panels) {
    // Before anything this frame asks which Circuits the project uses.
    state.circuits.refresh(state);
    follow_selection(state, ui_state, window);
    play_leaves_preview(state, ui_state);
    dispatch_shortcuts(ui, state, ui_state, window.links);
    rig_frame_start(state, ui_state.rig, ui.context().input());
    take_dropped_files(ui, state, ui_state, window);
    widgets::set_viewport_light_background(viewport_is_bright(state, theme::is_light()));
    state.refresh_assets(false);
    if (!leave_out_panels) draw_panels(ui, state, ui_state, window);
    rig_frame_end(state, ui_state.rig);
    if (state.settings_request && window.links.project_settings) {
        state.settings_request = false;
        window.links.project_settings(state, ui_state);
    }
    draw_notice(ui, state, window);
    // Before the modals, which stand above it.
    if (!state.project) welcome_window(ui, ui_state);
    draw_modals(ui, state, ui_state, window);
}

}  // namespace zuv_editor
