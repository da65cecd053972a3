#include "zuv_editor_shell/objects_panel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_core/text.hpp"
#include "zuv_editor_core/palette_match.hpp"
#include "zuv_editor_shell/add_object_menu.hpp"
#include "zuv_editor_shell/side_cards.hpp"
#include "zuv_editor_ui/cards.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_ui/fit_text.hpp"

namespace zuv_editor {
namespace {

using zuv_ui::Color32;
using zuv_ui::Rect;
using zuv_ui::Ui;
using zuv_ui::Vec2;

constexpr float kRowHeight = 24.0f;
constexpr float kIndentStep = 14.0f;
// The row's parts before and after the name: the margin, the triangle
// and the icon (32 + 6), and the right margin (8).
constexpr float kRowChrome = 46.0f;
constexpr float kMinNameWidth = 100.0f;
// The floating label of a dragged row holds at most this much of its name.
constexpr float kDragLabelWidth = 320.0f;

Color32 name_color(bool selected) {
    return selected ? look::pick(zuv_ui::rgb(89, 52, 174), zuv_ui::rgb(217, 204, 255))
                    : look::pick(zuv_ui::rgb(36, 33, 45), zuv_ui::rgb(240, 238, 245));
}
Color32 icon_color(bool selected) {
    return selected ? widgets::accent_color() : widgets::caption_color();
}

// The text cut with "…" to `width` points at `size`.
std::string fitted(Ui& ui, std::string_view text, float size, float width) {
    return zuv_ui::fit_text(ui, text, width, {.size = size});
}

// The object's parent and its position among the parent's children (or
// the roots).
std::pair<std::optional<Entity>, std::optional<std::size_t>> place_of(const zuv_ecs::World& world,
                                                                      Entity entity) {
    std::optional<Entity> parent;
    if (auto p = world.get<zuv_scene::Parent>(entity)) parent = p->entity;
    const std::vector<Entity> siblings =
        parent ? zuv_scene::children_of(world, *parent) : zuv_scene::roots(world);
    const auto at = std::find(siblings.begin(), siblings.end(), entity);
    if (at == siblings.end()) return {parent, std::nullopt};
    return {parent, static_cast<std::size_t>(at - siblings.begin())};
}

// Whether `row` would take an object dropped at `fraction` under its own
// object (else beside it).
bool drops_inside(float fraction) {
    return fraction >= 0.25f && fraction <= 0.75f;
}

// Where the context remembers that the rename field of `entity` was given
// the keyboard.
zuv_ui::Id rename_focus_key(Entity entity) {
    return zuv_ui::child_id("rename_focus_given", zuv_ecs::to_string(entity));
}

void rename_row(Ui& ui, const ObjectRow& row, std::optional<ObjectRename>& rename,
                std::vector<ObjectAction>& actions) {
    const std::string key = zuv_ecs::to_string(row.entity);
    const zuv_ui::Id given = rename_focus_key(row.entity);
    const bool flag = ui.context().memory<bool>(given);
    // Looked up before the field is drawn: the field itself takes both keys.
    const bool escape = flag && ui.key_pressed("Escape", false);
    const bool enter =
        flag && ui.key_pressed("Enter", false) && ui.modifiers() == zuv_ui::Modifiers{};
    const zuv_ui::Response field = widgets::rename_field(ui, static_cast<int>(row.depth),
                                                         rename->text, "rename " + key, given);
    widgets::mark(ui, "object_rename");
    // Out of view, the field waits for the list to scroll its row in: what
    // is typed waits with it, for that one frame more.
    if (!ui.context().memory<bool>(given) && !std::exchange(rename->waited, true))
        ui.context().expect_field(true);
    if (escape) {
        rename.reset();
        ui.context().forget(given);
    } else if (enter || (flag && field.focus_lost)) {
        actions.emplace_back(object_action::Rename{row.entity, std::move(rename->text)});
        rename.reset();
        ui.context().forget(given);
    }
}

struct TreeContext {
    EditorState& state;
    const UiState& ui_state;
    bool filtering;
    std::optional<Entity>& dragged;
    bool& any_dragged;
    std::vector<ObjectAction>& actions;
};

void drop_markers(Ui& ui, TreeContext& tree, const ObjectRow& row, Rect rect, float fraction,
                  bool object_over) {
    const Color32 accent = widgets::accent_color();
    if (!object_over || tree.dragged == row.entity) return;
    if (fraction < 0.25f) {
        ui.line(rect.min, {rect.max.x, rect.min.y}, accent, 2.0f);
        widgets::mark(ui, "object_drop_before");
    } else if (fraction > 0.75f) {
        ui.line({rect.min.x, rect.max.y}, rect.max, accent, 2.0f);
        widgets::mark(ui, "object_drop_after");
    } else {
        ui.stroke_rect(rect, accent, 7.0f, 1.5f);
        widgets::mark(ui, "object_drop_inside");
    }
}

void object_row(Ui& ui, TreeContext& tree, const ObjectRow& row, bool active) {
    EditorState& state = tree.state;
    const bool selected = state.selection == row.entity;
    const std::string key = zuv_ecs::to_string(row.entity);
    const zuv_ui::Response r =
        ui.interact("object_row " + key, {std::max(ui.available().x, 1.0f), kRowHeight});
    widgets::mark(ui, fmt::format("object_row {}", row.name));
    const Rect rect = r.rect;
    const float centre_y = rect.center().y;

    if (selected) {
        ui.fill_rect(rect, zuv_ui::premultiplied(31, 26, 41, 43), 7.0f);
        ui.stroke_rect(rect, zuv_ui::premultiplied(36, 29, 48, 48), 7.0f, 1.0f);
    } else if (r.hovered) {
        ui.fill_rect(rect, zuv_ui::premultiplied(10, 10, 10, 10), 7.0f);
    }
    const float x0 = rect.min.x + 6.0f + object_row_indent(row.depth, rect.width());
    if (row.has_children) {
        const bool collapsed =
            !tree.filtering && tree.ui_state.collapsed_objects.contains(row.entity);
        const std::string_view triangle = collapsed ? "\u25B8" : "\u25BE";
        const zuv_ui::TextStyle style{.size = 11.0f, .color = widgets::muted_color()};
        const Vec2 size = ui.measure(triangle, style);
        ui.draw_text({x0 + 5.0f - size.x * 0.5f, centre_y - size.y * 0.5f}, triangle, style);
    }
    const float fade = active ? 1.0f : 0.45f;
    {
        const zuv_ui::TextStyle style{.size = 12.0f,
                                      .color = zuv_ui::scaled(icon_color(selected), fade)};
        const Vec2 size = ui.measure(row.icon, style);
        ui.draw_text({x0 + 20.0f - size.x * 0.5f, centre_y - size.y * 0.5f}, row.icon, style);
    }
    {
        const float width = std::max(rect.max.x - 8.0f - (x0 + 32.0f), 10.0f);
        const std::string name = fitted(ui, row.name, 13.0f, width);
        // A cut name shows in a hover box while the pointer is on its row:
        // whole, unless it runs past the box's lines.
        if (name != row.name) {
            ui.hover_ui(r, [&](Ui& ui) {
                ui.tooltip_text(row.name);
                widgets::mark(ui, fmt::format("object_full_name {}", row.name));
            });
        }
        const zuv_ui::TextStyle style{.size = 13.0f,
                                      .color = zuv_ui::scaled(name_color(selected), fade)};
        const float height = ui.measure(name, style).y;
        ui.draw_text({x0 + 32.0f, centre_y - height * 0.5f}, name, style);
    }

    if (!state.playing) {
        const bool dragging = ui.drag_source(widgets::kObjectPayload, row.entity, [&](Ui& ui) {
            // The floating label: the name in an accent-outlined box.
            const zuv_ui::TextStyle style{.size = 13.0f, .color = name_color(true)};
            const std::string name = zuv_ui::fit_text(ui, row.name, kDragLabelWidth, style);
            const Vec2 text = ui.measure(name, style);
            const Vec2 at = ui.cursor();
            const Rect box = Rect::from_min_size(at, {text.x + 16.0f, text.y + 8.0f});
            ui.fill_rect(box, look::pick(zuv_ui::rgb(255, 255, 255), zuv_ui::rgb(41, 39, 47)),
                         7.0f);
            ui.stroke_rect(box, widgets::accent_color(), 7.0f, 1.0f);
            ui.draw_text({at.x + 8.0f, at.y + 4.0f}, name, style);
            ui.label_in({box.width(), box.height()}, "");
        });
        if (dragging) {
            tree.dragged = row.entity;
            tree.any_dragged = true;
        }
    }

    if (r.clicked) {
        const std::optional<Vec2> pointer = ui.context().pointer();
        if (!tree.filtering && row.has_children && pointer && pointer->x < x0 + 12.0f) {
            tree.actions.emplace_back(object_action::ToggleExpanded{row.entity});
        } else {
            tree.actions.emplace_back(object_action::Select{row.entity});
        }
    }
    if (r.double_clicked && !state.playing)
        tree.actions.emplace_back(object_action::BeginRename{row.entity});
    const std::string menu = "object_menu " + key;
    if (r.secondary_clicked) {
        // The menu acts on this row's object: it shows as the selection.
        if (!selected) tree.actions.emplace_back(object_action::Select{row.entity});
        ui.open_popup(menu);
    }

    const std::optional<Vec2> pointer = ui.context().pointer();
    const float fraction =
        pointer ? (pointer->y - rect.min.y) / std::max(rect.height(), 1.0f) : 0.5f;
    // The row draws where a drop lands itself: the library's outline
    // around the whole row would read as every drop at once.
    const zuv_ui::Drop<std::string> asset = ui.drop_target(widgets::kAssetPayload, false);
    if (asset.hovered) ui.stroke_rect(rect, widgets::accent_color(), 7.0f, 1.5f);
    if (asset.dropped)
        tree.actions.emplace_back(object_action::AssignSound{row.entity, *asset.dropped});
    const zuv_ui::Drop<Entity> object = ui.drop_target(widgets::kObjectPayload, false);
    drop_markers(ui, tree, row, rect, fraction, object.hovered);
    if (object.dropped && !state.playing && *object.dropped != row.entity &&
        state.app.world.is_alive(*object.dropped)) {
        const auto [parent, position] = place_of(state.app.world, *object.dropped);
        const bool same_siblings = !drops_inside(fraction) && parent == row.parent;
        tree.actions.emplace_back(object_drop_move(row, *object.dropped, fraction,
                                                   same_siblings ? position : std::nullopt));
    }
    ui.popup(menu, [&](Ui& ui) { object_context_menu(ui, state, row.entity, tree.actions); });
}

void empty_area(Ui& ui, TreeContext& tree) {
    const zuv_ui::Response r = ui.interact(
        "objects_empty", {std::max(ui.available().x, 1.0f), std::max(ui.available().y, 40.0f)});
    widgets::mark(ui, "objects_empty");
    if (r.clicked) tree.actions.emplace_back(object_action::Select{std::nullopt});
    const zuv_ui::Drop<Entity> object = ui.drop_target(widgets::kObjectPayload, false);
    if (object.hovered) {
        const Rect inset{{r.rect.min.x + 2.0f, r.rect.min.y + 2.0f},
                         {r.rect.max.x - 2.0f, r.rect.max.y - 2.0f}};
        ui.stroke_rect(inset, widgets::accent_color(), 6.0f, 1.0f);
    }
    if (object.dropped && !tree.state.playing)
        tree.actions.emplace_back(
            object_action::Move{*object.dropped, std::nullopt, object_action::kMoveToEnd});
    if (r.secondary_clicked) ui.open_popup("objects_empty_menu");
    ui.popup("objects_empty_menu", [&](Ui& ui) { add_object_menu(ui, tree.actions); });
}

}  // namespace

std::string_view object_icon(std::string_view kind_label) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kIcons{{
        {"LIGHT", "\u2600"},
        {"MODEL", "\u25C6"},
        {"SOUND", "\u266A"},
        {"CAMERA", "\U0001F3A5"},
        {"SPRITE", "\u25A3"},
        {"SCRIPT", "\u270F"},
        {"VOLUME", "\u2728"},
    }};
    for (const auto& [label, icon] : kIcons) {
        if (label == kind_label) return icon;
    }
    return "\u25CB";
}

std::vector<ObjectRow> object_rows(const EditorState& state, const std::set<Entity>& collapsed,
                                   std::string_view filter, std::optional<Entity> kept) {
    const zuv_ecs::World& world = state.app.world;
    std::vector<ObjectRow> rows;
    struct Pending {
        Entity entity;
        std::uint64_t depth;
        std::uint64_t index;
        std::optional<Entity> parent;
    };
    std::vector<Pending> stack;
    const std::vector<Entity> roots = zuv_scene::roots(world);
    for (std::size_t i = roots.size(); i-- > 0;) stack.push_back({roots[i], 0, i, std::nullopt});
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        if (!world.is_alive(next.entity)) continue;
        const std::vector<Entity> children = zuv_scene::children_of(world, next.entity);
        const std::string_view kind = state.object_kind_label(next.entity);
        rows.push_back({state.entity_name(next.entity), object_icon(kind), next.entity, next.depth,
                        next.index, next.parent, !children.empty()});
        if (filter.empty() && collapsed.contains(next.entity)) continue;
        for (std::size_t i = children.size(); i-- > 0;)
            stack.push_back({children[i], next.depth + 1, i, next.entity});
    }
    if (filter.empty()) return rows;

    // From the last row up: a row stays when it matches or a descendant
    // below it did, and keeps its parent in turn.
    std::set<Entity> ancestors;
    std::vector<bool> keep(rows.size(), false);
    for (std::size_t i = rows.size(); i-- > 0;) {
        const ObjectRow& row = rows[i];
        if (ancestors.contains(row.entity) || row.entity == kept ||
            palette_matches(filter, row.name, state.object_kind_label(row.entity))) {
            keep[i] = true;
            if (row.parent) ancestors.insert(*row.parent);
        }
    }
    std::vector<ObjectRow> shown;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (keep[i]) shown.push_back(std::move(rows[i]));
    }
    return shown;
}

float object_row_indent(std::uint64_t depth, float row_width) {
    const float full = kIndentStep * static_cast<float>(depth);
    const float room = std::max(row_width - kRowChrome - kMinNameWidth, 0.0f);
    // Full steps up to half the room; past it each level takes a share of
    // what is left, so the indent nears the room without reaching it and
    // the step never jumps.
    const float knee = room * 0.5f;
    if (full <= knee) return full;
    const float rest = room - knee;
    return knee + rest * (1.0f - std::exp(-(full - knee) / rest));
}

object_action::Move object_drop_move(const ObjectRow& row, Entity dropped, float fraction,
                                     std::optional<std::size_t> current) {
    if (drops_inside(fraction)) return {dropped, row.entity, object_action::kMoveToEnd};
    std::size_t index = static_cast<std::size_t>(row.sibling_index) + (fraction > 0.75f ? 1 : 0);
    // The object leaves its old place first, so a later place moves up one.
    if (current && *current < index) --index;
    return {dropped, row.parent, index};
}

void object_tree(Ui& ui, std::span<const ObjectRow> rows, EditorState& state,
                 const UiState& ui_state, std::optional<ObjectRename>& rename,
                 std::optional<Entity>& dragged, std::vector<ObjectAction>& actions) {
    bool any_dragged = false;
    TreeContext tree{state,   ui_state,    !zuv_base::trim(ui_state.project_search_text).empty(),
                     dragged, any_dragged, actions};
    const zuv_scene::ActiveCheck active(state.app.world);
    // Until its field took the keyboard, the renamed row is drawn wherever
    // it stands and brought into view: out of view the field cannot take it.
    std::optional<std::size_t> revealed;
    if (rename) {
        const auto at = std::ranges::find(rows, rename->entity, &ObjectRow::entity);
        const bool* focused = ui.context().find_memory<bool>(rename_focus_key(rename->entity));
        if (at != rows.end() && !(focused && *focused))
            revealed = static_cast<std::size_t>(at - rows.begin());
    }
    // Only the rows in view: a scene of thousands of objects costs a frame
    // what its visible rows do.
    ui.clipped_rows(
        rows.size(),
        [&](Ui& ui, std::size_t i) {
            const ObjectRow& row = rows[i];
            ui.with_id(zuv_ecs::to_string(row.entity), [&](Ui& ui) {
                if (rename && rename->entity == row.entity) {
                    rename_row(ui, row, rename, actions);
                } else {
                    object_row(ui, tree, row, active(row.entity));
                }
            });
        },
        revealed);
    empty_area(ui, tree);
    if (!any_dragged) dragged.reset();
}

const std::vector<ObjectRow>& ObjectsPanel::rows_for(const EditorState& state,
                                                     const std::set<Entity>& collapsed,
                                                     const std::string& filter,
                                                     std::optional<Entity> kept) {
    const zuv_ecs::World& world = state.app.world;
    // Every frame writes the world matrices, from the counted transforms.
    RowsKey key{.world = world.serial(),
                .writes = world.component_writes() - world.writes<zuv_scene::GlobalTransform>(),
                .entities = world.entity_count(),
                .collapsed = {},
                .filter = {},
                .kept = kept};
    if (rows_key_ && rows_key_->world == key.world && rows_key_->writes == key.writes &&
        rows_key_->entities == key.entities && rows_key_->collapsed == collapsed &&
        rows_key_->filter == filter && rows_key_->kept == kept)
        return rows_;
    key.collapsed = collapsed;
    key.filter = filter;
    rows_ = object_rows(state, collapsed, filter, kept);
    rows_key_ = std::move(key);
    return rows_;
}

void ObjectsPanel::show(Ui& ui, EditorState& state, UiState& ui_state) {
    // A press anywhere in the view gives it the scene's editing keys.
    ui_state.objects_area = Rect::from_min_size(ui.cursor(), ui.available());
    std::vector<ObjectAction> actions;
    card_header(ui, "OBJECTS", [&](Ui& ui) { objects_add_area(ui, state.playing, actions); });
    ui.space(4);
    const std::string filter = zuv_core::lower_case(zuv_base::trim(ui_state.project_search_text));
    // The renamed object's row shows even where the search would hide it.
    const std::optional<Entity> renaming =
        rename_ ? std::optional<Entity>(rename_->entity) : std::nullopt;
    const std::vector<ObjectRow>& rows =
        rows_for(state, ui_state.collapsed_objects, filter, renaming);
    if (rows.empty() && !filter.empty()) {
        ui.label(kNoMatchingObjects, {.color = widgets::muted_color()});
        widgets::mark(ui, "objects_no_match");
    } else {
        // A fixed area, so the empty area under the rows fills the rest.
        const Vec2 room = ui.available();
        ui.child(
            "objects_list", {std::max(room.x, 1.0f), std::max(room.y, 40.0f)}, false,
            [&](Ui& ui) { object_tree(ui, rows, state, ui_state, rename_, dragged_, actions); });
    }
    // The rename shortcut renames the selection, its row shown.
    if (std::exchange(ui_state.rename_selected_object, false) && !state.playing &&
        state.selection && state.app.world.is_alive(*state.selection)) {
        const zuv_ecs::World& world = state.app.world;
        for (auto parent = world.get<zuv_scene::Parent>(*state.selection); parent;
             parent = world.get<zuv_scene::Parent>(parent->entity))
            ui_state.collapsed_objects.erase(parent->entity);
        actions.emplace_back(object_action::BeginRename{*state.selection});
    }
    // The rename ends when its object is gone.
    if (rename_ && !state.app.world.is_alive(rename_->entity)) rename_.reset();
    if (const std::optional<Entity> renamed = apply_object_actions(state, ui_state, actions)) {
        rename_ = ObjectRename{*renamed, state.entity_name(*renamed)};
        // Its field is drawn in the next pass: what is typed meanwhile is
        // the new name's, never the shortcuts'.
        ui.context().expect_field(true);
        ui.context().forget(rename_focus_key(*renamed));
    }
}

}  // namespace zuv_editor
