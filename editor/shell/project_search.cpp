/*
 * Turns a typed query into cards in the editor's header and carries out the one picked.
 * project_search draws the field, gathers matching rows afresh, shows them in a popup and hands a
 * clicked row's action to run_search_action once the popup is done. header_search decides whether
 * that card sits in the header or drops from a button. Between frames, UiState keeps the text, the
 * kind and whether the dropped card is open, while the Ui context's memory keeps a focus request
 * and the popup's last frame. Both focus requests use the id "project_filter_focus", so that text
 * must stay the same in both places.
 */
#include "zuv_editor_shell/project_search.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_core/text.hpp"
#include "zuv_editor_core/palette_match.hpp"
#include "zuv_editor_ui/choice_rows.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_ui/combo_width.hpp"

namespace zuv_editor {
namespace {

using zuv_ui::Ui;

constexpr float kClearWidth = 28.0f;  // the "×" button's square
constexpr float kCardInset = 12.0f;   // the field row's inset from the card's sides

// The index is cast to ViewKind when the rows are built, so the names must keep that enum's order:
// a name put in the middle would make each later row open the wrong view.
constexpr std::array<std::string_view, 7> kViewNames{"Objects",   "Assets",  "Inspector", "Diagram",
                                                     "Game View", "Console", "Mabo"};
// These labels are also the keys add_component compares against, so a label changed here must be
// changed there too, or picking its row adds nothing. The AddComponent action holds a view of the
// text, which stays valid because the literals live as long as the program.
constexpr std::array<std::string_view, 9> kComponentLabels{
    "Model",       "Sprite",   "Camera",  "Light", "Particle Emitter",
    "Fog Emitter", "Collider", "Diagram", "Script"};

// The filter number is the same one that picks the combo's text from kSearchKinds, so the cases
// must keep that list's order. Scenes pass under two filters, 2 with the other files and 3 alone.
// A number above 6 lets nothing through.
bool passes(std::uint8_t filter, std::string_view kind) {
    switch (filter) {
        case 0:
            return true;
        case 1:
            return kind == "Object";
        case 2:
            return kind == "Asset" || kind == "Script" || kind == "Scene";
        case 3:
            return kind == "Scene";
        case 4:
            return kind == "View";
        case 5:
            return kind == "Circuit";
        case 6:
            return kind == "Component";
        default:
            return false;
    }
}

// The suffix test is case sensitive, and whatever matches no suffix becomes an asset to preview. A
// path ending in ".xui" does not end in ".x", so the order of those two tests does not matter. The
// kind words are literals, which lets the results keep them as string views.
std::pair<std::string_view, ProjectSearchAction> file_kind(const std::string& path) {
    if (path.ends_with(".zscene")) return {"Scene", search_action::OpenScene{path}};
    if (path.ends_with(".x")) return {"Script", search_action::OpenScript{path}};
    if (path.ends_with(".xui")) return {"Interface", search_action::OpenInterface{path}};
    return {"Asset", search_action::PreviewAsset{path}};
}

// An entity that already has the component keeps it with its present values; picking the row a
// second time changes nothing.
template <typename T>
void add_once(zuv_ecs::World& world, Entity entity, T value = {}) {
    if (!world.has<T>(entity)) world.insert(entity, std::move(value));
}

void add_component(EditorState& state, UiState& ui_state, const AreaLinks& links,
                   std::string_view label) {
    zuv_ecs::World& world = state.app.world;
    // The selection may still name an entity that has since been destroyed, so being set is not
    // enough: inserting needs a live one.
    if (!state.selection || !world.is_alive(*state.selection)) {
        state.set_status("Select an object before adding a component.");
        return;
    }
    const Entity e = *state.selection;
    // The components' own defaults are the values a new one starts with.
    if (label == "Model") add_once<zuv_gamesys::Model>(world, e);
    if (label == "Sprite") add_once<zuv_gamesys::Sprite>(world, e);
    if (label == "Camera") add_once<zuv_gamesys::Camera>(world, e);
    if (label == "Light") add_once<zuv_gamesys::Light>(world, e);
    if (label == "Particle Emitter") add_once<zuv_gamesys::particles::ParticleEmitter>(world, e);
    if (label == "Fog Emitter") add_once<zuv_gamesys::fog::FogEmitter>(world, e);
    if (label == "Collider") add_once<zuv_gamesys::physics::Collider>(world, e);
    if (label == "Script") add_once<zuv_gamesys::Script>(world, e);
    // A Diagram is not inserted here as the others are; the linked area creates it for the object.
    // Without that link the row is drawn disabled, and this test keeps a direct call harmless too.
    if (label == "Diagram" && links.create_diagram_for_object)
        links.create_diagram_for_object(state, ui_state, e);
}

zuv_ui::Color32 card_stroke() {
    return look::pick(zuv_ui::rgb(0xdd, 0xd9, 0xe7), zuv_ui::rgb(0x37, 0x34, 0x3f));
}

// The box is sized from the measured text, 12 points wider and 4 taller, and the border is stroked
// around the rectangle the label really took, so it fits a kind word of any length.
void result_badge(Ui& ui, std::string_view text) {
    const zuv_ui::TextStyle style{
        .family = "Inter SemiBold",
        .size = 10.5f,
        .color = look::pick(zuv_ui::rgb(89, 52, 174), zuv_ui::rgb(194, 173, 255))};
    const zuv_ui::Vec2 size = ui.measure(text, style);
    const zuv_ui::Response r = ui.label_in({size.x + 12.0f, size.y + 4.0f}, text, style);
    ui.stroke_rect(r.rect, look::pick(zuv_ui::rgb(215, 205, 245), zuv_ui::rgb(74, 63, 107)), 4.0f,
                   1.0f);
}

}  // namespace

std::vector<ProjectSearchResult> project_search_results(const EditorState& state,
                                                        std::string_view query, std::uint8_t kind) {
    // Trimmed and lower-cased once for all the rows. A query of nothing but spaces ends up empty
    // here and returns no rows, which also keeps the popup closed.
    const std::string words = zuv_core::lower_case(zuv_base::trim(query));
    std::vector<ProjectSearchResult> out;
    if (words.empty()) return out;
    const auto offer = [&](std::string_view text, std::string_view keywords, std::string subtitle,
                           ProjectSearchAction action, std::string_view kind_word) {
        // The limit is tested on each offer, so the loops below run on but add nothing once it is
        // reached. Earlier groups therefore crowd out later ones: with 25 matching objects and 10
        // matching files, the list holds the 25 objects and the first 5 files, and no views or
        // components.
        if (out.size() >= kSearchResultLimit || !passes(kind, kind_word)) return;
        if (!palette_matches(words, text, keywords)) return;
        out.push_back({std::string(text), std::move(subtitle), std::move(action), kind_word});
    };

    const zuv_ecs::World& world = state.app.world;
    std::vector<Entity> named;
    if (const auto names = world.storage<zuv_scene::Name>()) {
        for (const Entity e : names->entities()) named.push_back(e);
    }
    // The rows follow the entities' own order rather than the storage's, so the cards do not
    // change places when the storage is rearranged.
    std::sort(named.begin(), named.end());
    for (const Entity e : named)
        offer(state.entity_name(e), "object entity", "Select in the scene",
              search_action::PickObject{e}, "Object");
    for (const std::string& path : state.assets) {
        // The kind word serves twice, as the row's keyword for matching and as the word the kind
        // filter tests. It is a view of a literal, so moving the action out beside it does not
        // touch it.
        auto [word, action] = file_kind(path);
        offer(path, word, "Open project item", std::move(action), word);
    }
    for (std::size_t i = 0; i < kViewNames.size(); ++i)
        offer(kViewNames[i], "View", "Open editor view",
              search_action::OpenView{static_cast<ViewKind>(i)}, "View");
    offer("Circuit Manager", "Circuit", "Manage installed and available Circuits",
          search_action::OpenCircuitManager{}, "Circuit");
    // The Circuit Manager's own row above is offered even without a project, and run_search_action
    // then answers with a status text. The single Circuits are listed only while a project is
    // open.
    if (state.project) {
        for (const zuv_circuit::Manifest& circuit : state.circuits.circuits)
            offer(circuit.circuit.id, "Circuit",
                  fmt::format("Open the {} Circuit settings", circuit.circuit.id),
                  search_action::OpenCircuitManager{}, "Circuit");
    }
    for (const std::string_view label : kComponentLabels)
        offer(label, "Component", "Add to the selected object", search_action::AddComponent{label},
              "Component");
    return out;
}

bool search_action_available(const AreaLinks& links, const ProjectSearchAction& action) {
    return std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            // Scripts and other assets go through the same link, here and in run_search_action.
            // The two functions must agree on the link each action needs, or an enabled card would
            // do nothing when clicked.
            if constexpr (std::is_same_v<A, search_action::OpenScript> ||
                          std::is_same_v<A, search_action::PreviewAsset>) {
                return static_cast<bool>(links.preview_asset);
            } else if constexpr (std::is_same_v<A, search_action::OpenInterface>) {
                return static_cast<bool>(links.open_interface);
            } else if constexpr (std::is_same_v<A, search_action::OpenCircuitManager>) {
                return static_cast<bool>(links.circuit_manager);
            } else if constexpr (std::is_same_v<A, search_action::AddComponent>) {
                // The other components are inserted straight into the world and need no area; only
                // the Diagram depends on a link.
                return a.label != "Diagram" || static_cast<bool>(links.create_diagram_for_object);
            } else {
                // Objects, scenes and views need no link. A new alternative of the variant would
                // land here and count as available, so one that needs a link must get its own
                // branch above.
                return true;
            }
        },
        action);
}

void run_search_action(EditorState& state, UiState& ui_state, const AreaLinks& links,
                       const ProjectSearchAction& action) {
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, search_action::PickObject>) {
                // The results hold entities by value, so the object may be gone by the time its
                // action runs; the present selection is then left alone.
                if (!state.app.world.is_alive(a.entity)) return;
                state.selection = a.entity;
                state.frame_selection();
            } else if constexpr (std::is_same_v<A, search_action::OpenScene>) {
                // The open scene is saved before another replaces it. If saving fails, the error
                // is reported and the function returns, so the unsaved scene stays open instead of
                // being lost.
                if (auto saved = state.save_scene_if_changed(); !saved) {
                    state.report_error(saved.error());
                    return;
                }
                state.report_error(state.open_scene(a.path));
            } else if constexpr (std::is_same_v<A, search_action::OpenScript> ||
                                 std::is_same_v<A, search_action::PreviewAsset>) {
                if (links.preview_asset) links.preview_asset(state, ui_state, a.path);
            } else if constexpr (std::is_same_v<A, search_action::OpenInterface>) {
                if (links.open_interface) links.open_interface(state, ui_state, a.path);
            } else if constexpr (std::is_same_v<A, search_action::OpenView>) {
                open_view(ui_state, state, a.view);
            } else if constexpr (std::is_same_v<A, search_action::OpenCircuitManager>) {
                if (!state.project) {
                    state.set_status("Open or create a project first (Project menu)");
                } else if (links.circuit_manager) {
                    links.circuit_manager(state, ui_state);
                }
            } else {
                // Stops the build when the variant gains an alternative without a branch here,
                // rather than letting it be treated as a component.
                static_assert(std::is_same_v<A, search_action::AddComponent>);
                add_component(state, ui_state, links, a.label);
            }
        },
        action);
}

void project_search_field(Ui& ui, std::string& text, std::uint8_t& kind, float width) {
    const zuv_ui::Id focus = zuv_ui::id_from_text("project_filter_focus");
    // 92 points unless the longest kind would be cut under the arrow; the
    // field gives up what the box takes, so the row keeps its width, and
    // what the row lacks of its room, so that "×" stays in it.
    const float kind_width = std::max(92.0f, zuv_ui::combo_width(ui, kSearchKinds));
    const float spacing = ui.context().style().item_spacing.x;
    const float room = width - kind_width - kClearWidth - 2.0f * spacing;
    // With 8 points of spacing and a kind box of 92, a row 416 wide leaves 416 - 92 - 28 - 16 =
    // 280, so the field takes its full 270. A row 256 wide leaves 120 and the field takes that. It
    // never goes below 60, even if the row then runs over its width.
    const float field_width = std::max(60.0f, std::min(270.0f - (kind_width - 92.0f), room));
    // The index is capped at 6, the highest filter that passes() knows, so a larger stored number
    // cannot read further into the list.
    ui.combo("project_filter_kind", kSearchKinds[std::min<std::size_t>(kind, 6)], kind_width,
             [&](Ui& ui) { SearchKindChoice::show(ui, kind); });
    widgets::mark(ui, "project_filter_kind");
    ui.same_line();
    ui.text_edit("project_filter", text, field_width, kSearchHint);
    widgets::mark(ui, "project_filter");
    // A request left for the field by "×" or by the header's search button. It is answered here,
    // while the text field is still the last item, and then cleared, so the focus is taken once
    // and not held on every frame.
    bool& wants_focus = ui.context().memory<bool>(focus);
    if (wants_focus) {
        ui.focus_last_item();
        wants_focus = false;
    }
    ui.same_line();
    ui.disabled(text.empty(), [&](Ui& ui) {
        // No padding above and below: the 20-point glyph's line would make
        // the button taller than the field and hang "×" below its middle.
        const zuv_ui::Response clear = ui.button(
            "\u00d7", {.size = 20.0f},
            Ui::ButtonLook{
                .min_size = {kClearWidth, 28.0f}, .frame = false, .padding = zuv_ui::Vec2{4, 0}});
        widgets::mark(ui, "project_filter_clear");
        ui.hover_text(clear, "Clear search");
        if (clear.clicked && !text.empty()) {
            text.clear();
            // The field has already been drawn this frame, so the request waits in the context's
            // memory and is answered on the next one.
            wants_focus = true;
        }
    });
}

void search_result_cards(Ui& ui, std::vector<ProjectSearchResult> results, float width,
                         const AreaLinks& links, std::optional<ProjectSearchResult>& choice) {
    const zuv_ui::TextStyle title{.color = look::strong()};
    const zuv_ui::TextStyle subtitle{.size = 11.0f, .color = look::muted()};
    for (std::size_t i = 0; i < results.size(); ++i) {
        ProjectSearchResult& result = results[i];
        // The cards all interact under the id "card", and titles can repeat when objects share a
        // name, so the row's index is what keeps their ids apart.
        ui.with_id(i, [&](Ui& ui) {
            const zuv_ui::Vec2 at = ui.cursor();
            const float height =
                ui.measure(result.title, title).y + ui.measure(result.subtitle, subtitle).y + 14.0f;
            const bool enabled = search_action_available(links, result.action);
            ui.disabled(!enabled, [&](Ui& ui) {
                // The whole card is claimed as one clickable area first; the cursor then goes back
                // to its top left corner, inset by 8 and 5 points, to draw the badge and texts
                // over it.
                const zuv_ui::Response card = ui.interact("card", {width, height});
                widgets::mark(ui, fmt::format("search_result {}", result.title));
                ui.hover_text(card, result.subtitle);
                if (card.hovered && enabled)
                    ui.fill_rect(card.rect,
                                 look::pick(zuv_ui::premultiplied(0, 0, 0, 10),
                                            zuv_ui::premultiplied(255, 255, 255, 10)),
                                 6.0f);
                ui.set_cursor({at.x + 8.0f, at.y + 5.0f});
                ui.horizontal([&](Ui& ui) {
                    result_badge(ui, result.kind);
                    ui.same_line();
                    ui.group([&](Ui& ui) {
                        ui.label(result.title, title);
                        ui.label(result.subtitle, subtitle);
                    });
                });
                // Puts the cursor at the card's bottom whatever the contents took, so the next
                // card starts at the measured height plus the 2 points of space.
                ui.set_cursor({at.x, at.y + height});
                // Moving the row out is its last use: the title, subtitle and action were all read
                // above, and the vector is this function's own copy.
                if (card.clicked && enabled) choice = std::move(result);
            });
            ui.space(2);
        });
    }
}

// In a header 1200 wide with the row ending at 300 and a margin of 10, the centred left edge is
// 380 and the right edge 820. In one 800 wide with the row ending at 400, the left edge moves to
// 416 and the right stops at 790, giving a card 374 wide.
std::pair<float, float> search_card_span(float header_width, float row_end, float margin) {
    const float left = std::max(header_width * 0.5f - kSearchCardWidth * 0.5f, row_end + 16.0f);
    const float right =
        std::clamp(header_width - margin, left + kSearchCardLeast, left + kSearchCardWidth);
    return {left, right};
}

// The least width can push the right edge past the margin, and that is the sign of too little
// room. With a header 700 wide, the row ending at 400 and a margin of 10, the span is 416 to 696,
// beyond 690, so the card does not fit.
bool search_card_fits(float header_width, float row_end, float margin) {
    return search_card_span(header_width, row_end, margin).second <= header_width - margin;
}

void header_search(Ui& ui, EditorState& state, UiState& ui_state, const AreaLinks& links,
                   float header_width, float header_height, float row_end, float margin) {
    const float middle = header_height * 0.5f;
    if (search_card_fits(header_width, row_end, margin)) {
        // Forgets a dropped card once the header has room again, so that it does not spring open
        // when the window is next made narrow.
        ui_state.project_search_open = false;
        const auto [left, right] = search_card_span(header_width, row_end, margin);
        project_search(ui, state, ui_state, links,
                       {{left, middle - 19.0f}, {right, middle + 19.0f}});
        return;
    }
    constexpr std::string_view kIcon = "\U0001F50D";
    // The button is placed by its right edge, so its width has to be worked out from the icon and
    // the frame padding before it is drawn.
    const float width = ui.measure(kIcon, {.size = ui.context().style().fonts.body.size}).x +
                        2.0f * ui.frame_padding().x;
    const float height = ui.context().style().interact_height;
    ui.set_cursor({header_width - margin - width, middle - height * 0.5f});
    const zuv_ui::Response button = widgets::tinted_button(ui, kIcon);
    widgets::mark(ui, "project_search_open");
    ui.hover_text(button, kSearchHint);
    bool& open = ui_state.project_search_open;
    if (button.clicked) {
        open = !open;
        // Set before project_search runs below, so the field takes the focus in the same frame the
        // card opens.
        if (open) ui.context().memory<bool>(zuv_ui::id_from_text("project_filter_focus")) = true;
    }
    if (open && ui.key_pressed("Escape", false)) open = false;
    if (!open) return;
    // The card hangs below the header at the button's side, over the body.
    const float card = std::min(kSearchCardWidth, header_width - 2.0f * margin);
    // The box is 38 points high, from 6 to 44 below the header, the same height as the card drawn
    // in the header itself.
    const zuv_ui::Rect box{{header_width - margin - card, header_height + 6.0f},
                           {header_width - margin, header_height + 44.0f}};
    ui.window("##project_search_drop",
              {.position = box.min,
               .size = zuv_ui::Vec2{box.width(), box.height()},
               .background = false,
               .scroll_bars = false,
               .padding = 0.0f},
              [&](Ui& ui) {
                  // True means a result was carried out, which closes the card. In the header the
                  // return value is not needed, since that card stays.
                  if (project_search(ui, state, ui_state, links, box)) open = false;
              });
}

bool project_search(Ui& ui, EditorState& state, UiState& ui_state, const AreaLinks& links,
                    zuv_ui::Rect box) {
    // Typed text is searched from the next frame on.
    const std::string query = ui_state.project_search_text;
    ui.fill_rect(box, look::pick(zuv_ui::rgb(0xf4, 0xf3, 0xf8), zuv_ui::rgb(0x18, 0x17, 0x1c)),
                 8.0f);
    ui.stroke_rect(box, card_stroke(), 8.0f, 1.0f);
    const float row_height = ui.context().style().interact_height;
    // Centres the row in the box but keeps at least 4 points above it: a box 38 high with a row of
    // 28 starts the row 5 points down.
    ui.set_cursor(
        {box.min.x + kCardInset, box.min.y + std::max(4.0f, (box.height() - row_height) * 0.5f)});
    ui.horizontal([&](Ui& ui) {
        project_search_field(ui, ui_state.project_search_text, ui_state.project_search_kind,
                             box.width() - 2.0f * kCardInset);
    });
    std::vector<ProjectSearchResult> results =
        project_search_results(state, query, ui_state.project_search_kind);
    if (results.empty()) return false;

    std::optional<ProjectSearchResult> choice;
    const zuv_ui::Vec2 at{box.min.x, box.max.y + 6.0f};
    const float inner = box.width() - 12.0f;
    // The window, and the fill below the cards, take the height the cards
    // had last frame (a guess at first).
    zuv_ui::Rect& last =
        ui.context().memory<zuv_ui::Rect>(zuv_ui::id_from_text("project_filter_frame"));
    // The rectangle in memory outlives the popup, so a popup that opens again starts from its last
    // height and corrects itself a frame later. The guess serves only the very first one: three
    // results give 12 + 3 * 44 = 144.
    const float height =
        last.height() > 0 ? last.height() : 12.0f + 44.0f * static_cast<float>(results.size());
    // The popup appears while the user is typing, so it must not take the focus on appearing, or
    // the next letters would miss the field.
    ui.window("##project_filter_results",
              {.position = at,
               .size = zuv_ui::Vec2{box.width(), height},
               .background = false,
               .scroll_bars = false,
               .focus_on_appearing = false,
               .padding = 0.0f},
              [&](Ui& ui) {
                  // The fill has to be drawn before the cards to lie beneath them, when their
                  // height is not yet known, hence last frame's size. The first popup has none and
                  // goes without a fill for one frame.
                  if (last.width() > 0)
                      ui.fill_rect(
                          zuv_ui::Rect::from_min_size(ui.cursor(), {last.width(), last.height()}),
                          look::pick(zuv_ui::rgb(255, 255, 255), zuv_ui::rgb(0x20, 0x1f, 0x25)),
                          10.0f);
                  const zuv_ui::Vec2 origin = ui.cursor();
                  ui.set_cursor({origin.x + 6.0f, origin.y + 6.0f});
                  ui.group([&](Ui& ui) {
                      search_result_cards(ui, std::move(results), inner, links, choice);
                  });
                  const zuv_ui::Rect frame{
                      origin, {origin.x + box.width() - 1.0f, ui.last_rect().max.y + 6.0f}};
                  ui.stroke_rect(frame, card_stroke(), 10.0f, 1.0f);
                  // Kept for the next frame's window height and fill; a change in the number of
                  // results therefore reaches both one frame late.
                  last = frame;
                  // A window shows the cards' frame whole.
                  ui.label_in({1.0f, 6.0f}, "");
                  widgets::mark(ui, "project_filter_results");
              });
    if (!choice) return false;
    // Run only after the popup has been drawn, so an action that changes the scene or the
    // selection cannot disturb the cards halfway through. The query is emptied whatever the
    // action's outcome; failures reach the user through the state's error report.
    run_search_action(state, ui_state, links, choice->action);
    ui_state.project_search_text.clear();
    return true;
}

}  // namespace zuv_editor
