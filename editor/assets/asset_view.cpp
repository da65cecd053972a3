/*
 * Draws the project's asset list and carries out what a click, key, drag or menu choice on an
 * asset asks for. A draw goes from the header and filter to the category groups, which are rebuilt
 * from state.assets, and then to the tiles, whose input is handled as they are drawn. Switching
 * scenes and placing a previewed asset follow one order: refuse while playing or while an
 * interface is unsaved, save the preview's edit, act, and only then close the interface and
 * preview. Renaming, deleting and importing are only noted in UiState from here.
 */
#include "zuv_editor_assets/asset_view.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <stb_image_write.h>
#include <unistd.h>

#include "zuv_audio/audio.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_editor_assets/picture_renderer.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_preview/thumbnails.hpp"
#include "zuv_render_frame/picking.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;
using zuv_ui::Color32;
using zuv_ui::rgb;
using zuv_ui::Ui;

namespace {

Color32 selected_text() {
    return look::pick(rgb(0x59, 0x34, 0xae), rgb(0xd9, 0xcc, 0xff));
}

zuv_ui::TextStyle sized(float size, Color32 colour) {
    return zuv_ui::TextStyle{.size = size, .color = colour};
}

// Only the bytes A to Z change, so multi-byte UTF-8 characters pass through intact and accented
// capitals are not folded. "Hero.PNG" becomes "hero.png": 'H' is 72, and 72 - 65 + 97 gives 104,
// 'h'.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Returns a view into the caller's path, so that text must outlive the result. In
// "sprites/hero.png" the last slash is at 7 and the name starts at 8; a path without a slash comes
// back whole.
std::string_view display_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool interface_unsaved(const UiState& ui_state) {
    return ui_state.interface_editor && ui_state.interface_editor->unsaved();
}

// After switching scenes or placing an asset the scene shows again: no
// interface document, no preview (whose edited script its callers saved
// first, so nothing is left to fail).
void leave_editor_and_preview(EditorState& state, UiState& ui_state) {
    // The document is dropped without asking, so a caller has to rule out unsaved changes with
    // interface_unsaved before it gets here.
    ui_state.interface_editor.reset();
    ui_state.project_names.clear();
    drop_preview(ui_state, state);
    ui_state.preview_path.reset();
    ui_state.main_view_open = true;
}

// The refusals come before anything is saved, and the interface and preview are left only after
// the scene has opened. An early return therefore never reaches leave_editor_and_preview.
void switch_scene(EditorState& state, UiState& ui_state, std::string_view path) {
    if (state.playing) {
        state.set_status("Stop the game before switching scenes.");
        return;
    }
    if (interface_unsaved(ui_state)) {
        state.set_status("Save or revert the current interface before switching scenes.");
        return;
    }
    if (auto saved = save_preview_edit(ui_state, state); !saved) {
        state.report_error(saved.error());
        return;
    }
    // Choosing the scene that is already open neither saves nor reloads it, so its unsaved edits
    // stay in memory; the click only brings the scene back into the main view.
    if (state.scene_path == path) {
        leave_editor_and_preview(state, ui_state);
        return;
    }
    // Unsaved scene edits are written before open_scene is called. If that save fails the switch
    // ends here, rather than opening another scene over work that never reached the disk.
    if (state.is_scene_dirty()) {
        if (auto saved = state.save_scene(); !saved) {
            state.report_error(saved.error());
            return;
        }
    }
    if (auto opened = state.open_scene(path); !opened) {
        state.report_error(opened.error());
        return;
    }
    leave_editor_and_preview(state, ui_state);
}

// An SVG becomes a PNG sprite beside the others, named after its stem.
zuv_base::Result<std::string> rasterise_svg(EditorState& state, std::string_view path) {
    if (!state.project) return zuv_base::fail("No project open");
    auto image = picture_thumbnail(state.project->resources, path);
    if (!image) return std::unexpected(std::move(image.error()));
    std::string png;
    // Encodes into memory: the callback appends the bytes it is handed to png through the context
    // pointer. Pixels have four one-byte channels, so the row stride is width * 4; a picture 64
    // pixels wide has rows of 256 bytes.
    const int written = stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &png, static_cast<int>(image->width), static_cast<int>(image->height), 4,
        image->pixels.data(), static_cast<int>(image->width) * 4);
    if (!written) return zuv_base::fail("encoding {} as PNG", path);
    std::string stem(display_name(path));
    // Only the last extension is cut: "hero.big.svg" gives "hero.big". Without a dot rfind returns
    // npos, and substr then keeps the whole name.
    stem = stem.substr(0, stem.rfind('.'));
    // A file called just ".svg" leaves an empty stem, which would make a nameless ".png"; that
    // case and names that are not valid UTF-8 fall back to "sprite".
    if (stem.empty() || !zuv_base::is_valid_utf8(stem)) stem = "sprite";
    // The copy comes from a file of its own outside the project.
    std::string temporary = (fs::temp_directory_path() / "zuv-sprite-XXXXXX").string();
    // mkstemp overwrites the six X characters in place, creates the file and returns an open
    // descriptor. Only the unique name is needed afterwards, so the descriptor is closed and the
    // content is written through a stream.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return zuv_base::fail("writing the sprite for {}", path);
    ::close(fd);
    {
        // The block around the stream matters: its end flushes and closes the file before
        // copy_into_project_unique reads it by name.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << png;
    }
    auto copied = copy_into_project_unique(state.project->resources.root(), "sprites",
                                           stem + ".png", temporary);
    // The temporary file is removed before the copy's result is looked at, so it goes on success
    // and failure alike. The error_code overload keeps a failed removal from throwing.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    if (!copied) return std::unexpected(std::move(copied.error()));
    state.refresh_assets(true);
    return copied;
}

// Double-clicking the previewed sprite, sound or model puts it into the
// scene.
void place_asset(EditorState& state, UiState& ui_state, AssetBrowser browser,
                 std::string_view category, std::string_view path) {
    if (state.playing) return;
    if (interface_unsaved(ui_state)) {
        state.set_status("Save or revert the current interface before placing an asset.");
        return;
    }
    if (auto saved = save_preview_edit(ui_state, state); !saved) {
        state.report_error(saved.error());
        return;
    }
    // The extension is compared in lower case and without its dot, so "Crate.OBJ" takes the same
    // branch as "crate.obj".
    const std::string extension = zuv_preview::file_extension_lower(path);
    if (category == "Models") {
        if (extension == "zmodel" || extension == "obj") {
            state.report_error(state.place_model(path));
        } else {
            if (!state.project) {
                state.report_error(zuv_base::Error("No project open"));
                return;
            }
            // Model formats other than zmodel and obj go through an import instead of being placed
            // directly. The import is given the resolved file, not the project path, and a path
            // that does not resolve ends the placement with the preview still open.
            auto file = state.project->resources.resolve_path(path);
            if (!file) {
                state.report_error(file.error());
                return;
            }
            if (auto started = start_model_import(state, browser.imports, *file, true); !started) {
                state.report_error(started.error());
                return;
            }
        }
    } else if (category == "Sounds") {
        state.add_sound_object(path);
    } else if (extension != "svg") {
        // Of the categories tile passes in, only Sprites get this far. A raster picture is used
        // under its own path.
        state.add_sprite_object(path);
    } else {
        // The sprite object is given the path of the PNG that was written into the project, not
        // that of the SVG.
        auto sprite = rasterise_svg(state, path);
        if (!sprite) {
            state.report_error(sprite.error());
            return;
        }
        state.add_sprite_object(*sprite);
    }
    leave_editor_and_preview(state, ui_state);
}

// The menu item drawn last as a response, hovered while the pointer is on
// it (menu items answer only whether they were chosen).
zuv_ui::Response last_item(Ui& ui) {
    // Call this directly after the item, since last_rect is replaced by whatever is drawn next.
    // Without a pointer position the response counts as not hovered.
    const zuv_ui::Rect rect = ui.last_rect();
    const auto pointer = ui.context().pointer();
    return zuv_ui::Response{.hovered = pointer && rect.contains(*pointer), .rect = rect};
}

bool sound_playing(EditorState& state, std::string_view path) {
    // Both checks are needed: previewed_clip tells which sound was started, while the audio
    // resource tells only that some preview is running.
    if (state.previewed_clip != path) return false;
    auto audio = state.app.world.get_resource_mut<zuv_audio::Audio>();
    return audio && audio->is_previewing();
}

Color32 tile_colour(bool highlighted, bool strong_text) {
    if (highlighted) return selected_text();
    return strong_text ? widgets::caption_color() : look::muted();
}

void sound_drag_card(Ui& ui, std::string_view name) {
    const std::string text = fmt::format("\u266a {}", name);
    const zuv_ui::TextStyle style = sized(13, selected_text());
    const zuv_ui::Vec2 size = ui.measure(text, style);
    const zuv_ui::Vec2 at = ui.cursor();
    // The card is 16 wider and 8 taller than its text, and the text starts 8 in and 4 down, which
    // centres it. A text of 60 by 14 gets a card of 76 by 22.
    const zuv_ui::Rect card = zuv_ui::Rect::from_min_size(at, {size.x + 16, size.y + 8});
    ui.fill_rect(card, look::pick(rgb(0xff, 0xff, 0xff), rgb(0x29, 0x27, 0x2f)), 7);
    ui.stroke_rect(card, look::pick(rgb(0x76, 0x51, 0xd5), rgb(0x98, 0x75, 0xf5)), 7, 1);
    ui.draw_text({at.x + 8, at.y + 4}, text, style);
    ui.interact("sound_drag_card", {card.width(), card.height()});
}

// Draws one file's entry and then acts on its input by category. The shared parts (marks, hover
// text, F2, context menu) come first, because the category branches below return early and would
// otherwise skip them.
void tile(Ui& ui, const AssetCategory& category, const std::string& path, EditorState& state,
          UiState& ui_state, AssetBrowser browser) {
    const std::string_view name = category.name;
    const bool open = state.scene_path == path;
    const bool previewed = asset_shown_in_main_view(ui_state, path);
    const bool playing_sound = name == "Sounds" && sound_playing(state, path);
    const bool placeable = name == "Models" && is_placeable_model(path);
    const bool highlighted = open || previewed || playing_sound;
    // A playing sound is highlighted as a row but keeps its ordinary text colour. Only the open
    // scene or the asset in the main view gets the selected colour, which is why tile_colour is
    // called with false.
    const Color32 colour =
        open || previewed ? selected_text() : tile_colour(false, placeable || category.tile);

    zuv_ui::Response r;
    // The label is only the file name, so the full path serves as the id; "a/door.png" and
    // "b/door.png" would otherwise share one.
    ui.with_id(path, [&](Ui& ui) {
        r = ui.selectable(display_name(path), highlighted, sized(12, colour));
    });
    widgets::mark(ui, fmt::format("asset {}", path));
    if (name == "Sounds") {
        widgets::mark(ui, "sound_asset");
        // Dragging is offered only while the game is stopped. The payload is the project path,
        // though the card under the pointer shows just the name.
        if (!state.playing)
            ui.drag_source(widgets::kAssetPayload, path,
                           [&](Ui& ui) { sound_drag_card(ui, display_name(path)); });
    }
    if (placeable) widgets::mark(ui, "model_asset");
    if (name == "Scenes") widgets::mark(ui, "scene_asset");
    ui.hover_text(r, tile_hover_text(name, path));
    // The flag is only ever raised here, so tiles drawn after the hovered one cannot undo it.
    if (r.hovered) ui_state.asset_tile_hovered = true;
    // F2 acts on the tile under the pointer, not on the highlighted one.
    if (r.hovered && !state.playing && ui.key_pressed("F2", false)) store_file_stem(ui_state, path);
    // The path is part of the popup's name, so each tile has a menu of its own. The popup call
    // runs on every draw, while open_popup runs only on the secondary click.
    const std::string menu = fmt::format("asset menu {}", path);
    if (r.secondary_clicked) ui.open_popup(menu);
    ui.popup(menu, [&](Ui& ui) { asset_context_menu(ui, name, path, state, ui_state); });

    if (name == "Scenes") {
        // The second click of a double-click normally finds the scene already open and takes the
        // short way through switch_scene.
        if (r.clicked || r.double_clicked) switch_scene(state, ui_state, path);
        return;
    }
    if (name == "Fabs") {
        if (r.double_clicked) place_fab(state, path);
        return;
    }
    if (name == "Interface") {
        if (r.clicked && browser.links.open_interface)
            browser.links.open_interface(state, ui_state, path);
        return;
    }
    // A double-click acts only on an asset that the main view already showed when this draw began,
    // so the first click previews and the double-click then opens or places. Categories not named
    // here do nothing on a double-click, and the return keeps it from also counting as a preview
    // click.
    if (previewed && r.double_clicked) {
        if (name == "Scripts") {
            if (browser.links.preview_asset) browser.links.preview_asset(state, ui_state, path);
        } else if (name == "Sprites" || name == "Sounds" || name == "Models") {
            place_asset(state, ui_state, browser, name, path);
        }
        return;
    }
    if (r.clicked && browser.links.preview_asset)
        browser.links.preview_asset(state, ui_state, path);
}

// The disclosure mark, the icon in the accent colour and the name: one
// area that opens and closes the group when clicked.
bool group_title(Ui& ui, bool closed, const AssetCategory& category) {
    const std::string_view mark = closed ? "\u25b8" : "\u25be";
    const zuv_ui::TextStyle mark_style = sized(12, look::muted());
    const zuv_ui::TextStyle icon_style = sized(12, widgets::accent_color());
    const zuv_ui::TextStyle name_style = sized(12, look::strong());
    const zuv_ui::Vec2 mark_size = ui.measure(mark, mark_style);
    const zuv_ui::Vec2 icon_size = ui.measure(category.icon, icon_style);
    const zuv_ui::Vec2 name_size = ui.measure(category.name, name_style);
    constexpr float kGap = 6.0f;
    // The row is at least 20 high, whatever the fonts measure, so the click area does not shrink
    // with small text.
    const float height = std::max({mark_size.y, icon_size.y, name_size.y, 20.0f});
    const zuv_ui::Vec2 at = ui.cursor();
    // The width is the three texts plus the two gaps between them: 10, 12 and 50 with gaps of 6
    // make 84.
    const zuv_ui::Response r = ui.interact(
        "asset group title", {mark_size.x + icon_size.x + name_size.x + 2 * kGap, height});
    float x = at.x;
    for (const auto& [text, style, size] :
         {std::tuple{mark, mark_style, mark_size}, std::tuple{category.icon, icon_style, icon_size},
          std::tuple{category.name, name_style, name_size}}) {
        // Centres each text in the row by itself: a text 14 high in a row of 20 is drawn 3 down.
        ui.draw_text({x, at.y + (height - size.y) * 0.5f}, text, style);
        x += size.x + kGap;
    }
    return r.clicked;
}

}  // namespace

bool asset_shown_in_main_view(const UiState& ui_state, std::string_view path) {
    // The preview takes precedence: while it shows, the open interface document does not count
    // even if its path matches. An unset preview_path equals no path.
    if (ui_state.show_preview) return ui_state.preview_path == path;
    return ui_state.interface_editor && ui_state.interface_editor->path == path;
}

std::uint8_t new_asset_kind_of(std::string_view category) {
    if (category == "Scripts") return kNewScript;
    if (category == "Scenes") return kNewScene;
    if (category == "Interface") return kNewInterface;
    // 255 lies outside the valid kinds 0 to 2; asset_category_list and group_new_button both test
    // for that before using the value.
    return 255;
}

// Each word may match in a different place. For "art/Hero.png" in "Sprites", the filter "hero spr"
// matches, "hero" in the path and "spr" in the category, while "hero sound" fails on its second
// word. An empty filter matches everything.
bool asset_matches_filter(std::string_view path, std::string_view category,
                          std::string_view filter) {
    const std::string lower_path = lower_ascii(path);
    const std::string lower_category = lower_ascii(category);
    std::string_view rest = filter;
    while (true) {
        rest = zuv_base::trim_start(rest);
        if (rest.empty()) return true;
        std::size_t end = 0;
        // Whatever separates words here must also be removed by trim_start. A separator left in
        // front would give a word of length 0, which is found in any text, and the loop would stop
        // advancing.
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '\n')
            ++end;
        const std::string_view word = rest.substr(0, end);
        if (lower_path.find(word) == std::string::npos &&
            lower_category.find(word) == std::string::npos)
            return false;
        rest.remove_prefix(end);
    }
}

std::string tile_hover_text(std::string_view category, std::string_view path) {
    if (category == "Scripts" || category == "Interface")
        return fmt::format("{}\nClick to preview \u00b7 Double-click to open", path);
    if (category == "Diagrams") return fmt::format("{}\nOpen in Diagram View", path);
    if (category == "Scenes") return fmt::format("{}\nOpen in Game View", path);
    if (category == "Sprites" || category == "Models" || category == "Sounds")
        return fmt::format("{}\nClick to preview \u00b7 Double-click to add to the scene", path);
    return std::string(path);
}

bool is_placeable_model(std::string_view path) {
    return zuv_preview::file_extension_lower(path) == "obj" ||
           zuv_render::is_model_asset_path(path);
}

// Reads, parses and then spawns, stopping at the first failure. Nothing is added to the world
// until the whole text has parsed.
void place_fab(EditorState& state, std::string_view path) {
    if (state.playing)
        return state.report_error(zuv_base::Error("Stop play mode before placing a Fab"));
    if (!state.project) return state.report_error(zuv_base::Error("No project open"));
    auto text = state.project->resources.read_text(path);
    if (!text) return state.report_error(text.error());
    auto document = SceneFile::parse(*text);
    if (!document) return state.report_error(document.error());
    auto spawned = zuv_gamesys::scene_file::spawn(state.app.world, *document);
    if (!spawned) return state.report_error(spawned.error());
    // front() below needs at least one entity, so an empty result has to end here.
    if (spawned->empty()) return state.report_error(zuv_base::Error("That Fab is empty"));
    zuv_ecs::World& world = state.app.world;
    const Entity first = spawned->front();
    // Only the first entity is moved. Other roots in the same file keep the positions they were
    // saved with.
    if (auto transform = world.get_mut<zuv_scene::Transform>(first))
        transform->translation = state.camera.goal_target;
    // World transforms are derived from the local ones, so this has to follow the change of
    // translation for the new place to take effect.
    zuv_scene::propagate_transforms(world);
    state.selection = first;
    // The roots are collected into a vector before the loop because insert changes the world. All
    // roots are renumbered from 0, not just the new ones: five roots get 0 to 4 without gaps or
    // duplicates.
    const std::vector<Entity> roots = zuv_scene::roots(world);
    for (std::size_t i = 0; i < roots.size(); ++i)
        world.insert(roots[i], zuv_scene::RootOrder{static_cast<std::uint32_t>(i)});
}

void asset_context_menu(Ui& ui, std::string_view category, std::string_view path,
                        EditorState& state, UiState& ui_state) {
    const bool editing = !state.playing;
    // The item is left out for SVG files because the path is applied as it stands, without the
    // conversion to PNG that placing an SVG goes through.
    if (category == "Sprites" && zuv_preview::file_extension_lower(path) != "svg") {
        if (ui.menu_item("Use as selected object's texture", {}, editing)) {
            state.apply_texture_to_selection(path);
            ui.close_popup();
        }
    }
    const auto guarded = [&](std::string_view label) {
        const bool clicked = ui.menu_item(label, {}, editing);
        if (!editing)
            ui.hover_text(zuv_ui::Response{.hovered = true, .rect = ui.last_rect()},
                          "Stop the game first");
        return clicked;
    };
    const bool rename = guarded("Rename\u2026");
    widgets::mark(ui, "asset_menu_rename");
    if (rename) {
        store_file_stem(ui_state, path);
        ui.close_popup();
    }
    if (guarded("Delete\u2026")) {
        // Only the request is recorded, with a copy of the path because the parameter is just a
        // view. The old error is cleared so that it does not show up against this file.
        ui_state.delete_asset_path = std::string(path);
        ui_state.delete_asset_error.reset();
        ui.close_popup();
    }
}

void group_new_button(Ui& ui, std::uint8_t kind, EditorState& state, UiState& ui_state) {
    // Both tables are indexed by kind, so their order has to follow kNewScript, kNewScene and
    // kNewInterface, and a new kind needs an entry in each as well as a wider range check.
    static constexpr std::string_view kTips[] = {"New script", "New scene", "New Interface"};
    static constexpr std::string_view kMarks[] = {"group_new_script", "group_new_scene",
                                                  "group_new_interface"};
    if (kind > 2) return;
    zuv_ui::Response r;
    // Every one of these buttons is labelled "+", so the id comes from the mark instead of the
    // label.
    ui.with_id(kMarks[kind], [&](Ui& ui) {
        r = ui.button("+", sized(12, widgets::accent_color()), Ui::ButtonLook{.frame = false});
    });
    widgets::mark(ui, kMarks[kind]);
    ui.hover_text(r, kTips[kind]);
    if (r.clicked) begin_new_asset(state, ui_state, kind);
}

void assets_add_menu(Ui& ui, EditorState& state, UiState& ui_state) {
    const auto item = [&](std::string_view label, std::string_view mark, std::uint8_t kind) {
        if (ui.menu_item(label)) {
            begin_new_asset(state, ui_state, kind);
            ui.close_popup();
        }
        widgets::mark(ui, mark);
    };
    item("New script\u2026", "new_script_item", kNewScript);
    item("New scene\u2026", "new_scene_item", kNewScene);
    item("New Interface\u2026", "new_interface_item", kNewInterface);
    // Importing copies into a project, so the item is disabled while none is open.
    const bool import = ui.menu_item("Import files\u2026", {}, state.project.has_value());
    ui.hover_text(last_item(ui),
                  "Sounds, sprites, 3D models, scripts, scenes and diagrams. You can also drag "
                  "files onto Zuv.");
    if (import) {
        ui_state.pending_requests.emplace_back(dialog_request::ImportFiles{});
        ui.close_popup();
    }
}

void asset_tiles(Ui& ui, const AssetCategory& category, std::vector<std::string> paths,
                 EditorState& state, UiState& ui_state, AssetBrowser browser) {
    if (paths.empty()) {
        // asset_category_list passes an empty list only for Scenes, Scripts, Interface and Models.
        // Models has no "+" in its header, so it offers an import button in place of the "None
        // yet" text.
        if (category.name == "Models") {
            if (ui.button("Import 3D models\u2026").clicked)
                ui_state.pending_requests.emplace_back(dialog_request::ImportFiles{});
            widgets::mark(ui, "import_models");
        } else {
            ui.label("None yet", sized(11, look::muted()));
        }
        return;
    }
    for (const std::string& path : paths) tile(ui, category, path, state, ui_state, browser);
    ui.space(4);
}

void asset_category_list(Ui& ui, EditorState& state, UiState& ui_state, AssetBrowser browser,
                         bool filtering, std::string_view filter) {
    if (!state.project) {
        ui.label("No project open", sized(12, look::muted()));
        return;
    }
    bool shown_any = false;
    for (const AssetCategory& category : asset_categories()) {
        std::vector<std::string> paths;
        for (const std::string& path : state.assets) {
            // A file that belongs to no category yields null and appears in no group. Within a
            // group the files keep their order from state.assets.
            const AssetCategory* of = asset_category(path);
            if (!of || of->name != category.name) continue;
            if (filtering && !asset_matches_filter(path, category.name, filter)) continue;
            paths.push_back(path);
        }
        const bool always = category.name == "Scenes" || category.name == "Scripts" ||
                            category.name == "Interface" || category.name == "Models";
        // Without a filter the four named groups stay visible when empty, so their "+" or import
        // button can be reached. With a filter, any group without a match disappears.
        if (paths.empty() && (filtering || !always)) continue;
        shown_any = true;

        // Filtering uses a separate id and so a separate open state: a group closed in the normal
        // list still shows its matches, and closing it during a search leaves the normal list
        // alone.
        const zuv_ui::Id id =
            zuv_ui::child_id(filtering ? "asset group filtered" : "asset group", category.name);
        // A group with no stored state starts open.
        bool& closed = ui.context().memory<bool>(id);
        const std::uint8_t kind = new_asset_kind_of(category.name);
        ui.with_id(category.name, [&](Ui& ui) {
            ui.horizontal([&](Ui& ui) {
                // closed refers to the stored state itself, so the toggle lasts beyond this draw
                // and already applies to the test below.
                if (group_title(ui, closed, category)) closed = !closed;
                ui.same_line();
                // This counts the files that passed the filter, and it has to be read before paths
                // is moved into asset_tiles.
                ui.label(std::to_string(paths.size()), sized(11, look::muted()));
                if (kind <= 2) {
                    ui.same_line();
                    group_new_button(ui, kind, state, ui_state);
                }
            });
            if (!closed) {
                ui.indent(12);
                asset_tiles(ui, category, std::move(paths), state, ui_state, browser);
                ui.indent(-12);
            }
        });
    }
    if (filtering && !shown_any) ui.label("No matching assets.", sized(12, look::muted()));
}

void assets_view(Ui& ui, EditorState& state, UiState& ui_state, AssetBrowser browser) {
    ui.horizontal([&](Ui& ui) {
        widgets::caps_label(ui, "ASSETS");
        ui.same_line();
        // The "+" against the row's right end.
        const float button = ui.measure("+").x + ui.context().style().button_padding.x * 2 + 2;
        // Pushes the button to the right: with 300 available and a button of 24 the gap is 276. In
        // a panel narrower than the button, max keeps the gap from going negative.
        ui.skip(std::max(0.0f, ui.available().x - button));
        const zuv_ui::Response r = look::menu_button(
            ui, "assets_plus", "assets_plus",
            [&](Ui& ui) {
                return ui.button("+", zuv_ui::TextStyle{.color = widgets::accent_color()});
            },
            [&](Ui& ui) { assets_add_menu(ui, state, ui_state); });
        ui.hover_text(r, "Add an asset");
    });
    ui.space(2);
    ui.text_edit("assets_search", ui_state.assets_search_text, ui.available().x, "Filter assets");
    // Taken after the text field is drawn, so typing filters the list in the same draw. Trimming
    // makes a filter of blanks count as none, and the lower case is what asset_matches_filter
    // expects.
    const std::string filter = lower_ascii(zuv_base::trim(ui_state.assets_search_text));
    const bool filtering = !filter.empty();
    // Measured after the header and the field, so it covers only the space left for the list.
    const zuv_ui::Rect area = zuv_ui::Rect::from_min_size(ui.cursor(), ui.available());
    const bool bars = widgets::delayed_scroll_bars(ui, area, "assets");
    // The list keeps a height of 64 even when less is available.
    ui.scroll_area("assets", std::max(64.0f, ui.available().y), bars, [&](Ui& ui) {
        asset_category_list(ui, state, ui_state, browser, filtering, filter);
    });
}

// AssetBrowser only holds references, so the links and imports given to the constructor must
// outlive the panel.
void AssetsPanel::draw(EditorState& state, UiState& ui_state, Ui& ui) {
    assets_view(ui, state, ui_state, AssetBrowser{links_, imports_});
}

}  // namespace zuv_editor
