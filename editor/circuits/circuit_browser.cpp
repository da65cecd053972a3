/*
 * Turns the manager's listing and installed Circuits into flat rows for the current tab and draws
 * them as cards. circuit_rows chooses the source by tab and passes each Circuit to a row_of
 * overload, which joins registry data and installed version by id. circuit_list draws the rows
 * through circuit_card and writes two things back to the manager: the selected id, and each card's
 * measured height, which the selection fill reads on the next frame.
 */
#include "zuv_editor_circuits/circuit_browser.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_editor_circuits/circuit_manager.hpp"
#include "zuv_editor_core/registry_text.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_engine/builtin_circuits.hpp"
#include "zuv_gamesys/features.hpp"

namespace zuv_editor {

namespace {

using zuv_ui::Color32;
using zuv_ui::Ui;

Color32 themed(Color32 dark, Color32 light) {
    return theme::is_light() ? light : dark;
}

// The installed version is looked up by id in the manager, so a registry Circuit the project lacks
// leaves `installed` empty and its card shows no installed badge.
CircuitRow row_of(const zuv_circuit::Circuit& circuit, const CircuitManager& manager) {
    const zuv_circuit::InstalledCircuit* mine = manager.installed_circuit(circuit.id);
    return {.id = circuit.id,
            .name = circuit.name,
            .description = circuit.description,
            .publisher = circuit.publisher.name,
            .tags = circuit.tags,
            .latest = circuit.latest ? std::optional(circuit.latest->version) : std::nullopt,
            .installed = mine ? std::optional(mine->entry.version) : std::nullopt,
            .official = circuit.official};
}

// "the sky: …" as a card's description: "The sky: …".
std::string sentence(std::string_view text) {
    std::string out(text);
    // Only ASCII a to z is raised, by the fixed distance of 32: 't' (116) becomes 'T' (84). Text
    // that opens with anything else is returned as it came, and the empty check keeps front() off
    // an empty string.
    if (!out.empty() && out.front() >= 'a' && out.front() <= 'z') out.front() -= 'a' - 'A';
    return out;
}

// Tries three sources in order: the engine's table for a builtin entry, the registry listing, then
// the lock entry with its manifest. A builtin entry whose id the engine's table does not hold
// falls through to the other two.
CircuitRow row_of(const zuv_circuit::InstalledCircuit& circuit, const CircuitManager& manager) {
    if (circuit.entry.source == zuv_circuit::builtin_source) {
        if (const zuv_engine::BuiltinCircuit* own =
                zuv_engine::find_builtin_circuit(circuit.entry.id)) {
            return {.id = circuit.entry.id,
                    .name = std::string(own->name),
                    .description = sentence(own->what),
                    .publisher = "Zuv",
                    .tags = {},
                    .latest = {},
                    .installed = circuit.entry.version,
                    .official = true,
                    .builtin = true};
        }
    }
    if (const zuv_circuit::Circuit* listed = manager.listed(circuit.entry.id))
        return row_of(*listed, manager);
    // With neither table nor listing to describe it, the id stands in for the name until a
    // manifest supplies a better one. `official` stays false, as a manifest's data does not change
    // it.
    CircuitRow row{.id = circuit.entry.id,
                   .name = circuit.entry.id,
                   .description = {},
                   .publisher = {},
                   .tags = {},
                   .latest = {},
                   .installed = circuit.entry.version,
                   .official = false};
    if (circuit.manifest) {
        row.name = circuit.manifest->circuit.name;
        row.description = circuit.manifest->circuit.description;
        row.publisher = circuit.manifest->circuit.publisher;
        row.tags = circuit.manifest->circuit.tags;
    }
    return row;
}

// A badge on the title row beside the last item: its outline 6 points
// clear of the text on either side, one line of the text high, its middle
// on the middle of the row's `line` (top and height). The band of the
// capitals (0.727 of the size in Inter) stands on the box's middle, so a
// text without descenders looks centred in it.
void badge(Ui& ui, const CircuitRow& row, std::pair<float, float> line, std::string_view text,
           Color32 colour) {
    constexpr float cap_height = 0.727f;
    const zuv_ui::TextStyle style{.size = 10.5f, .color = colour};
    const zuv_ui::Vec2 size = ui.measure(text, style);
    const zuv_ui::Vec2 box{size.x + 12.0f, size.y + 2.0f};
    // Has to come before the cursor is read, because it moves the cursor back onto the title row,
    // 6 points after the previous item.
    ui.same_line(6);
    // With a line at y 100 that is 20 high and a box 15 high, the box starts at 100 + (20 - 15) /
    // 2 = 102.5.
    const zuv_ui::Vec2 at{ui.cursor().x, line.first + (line.second - box.y) * 0.5f};
    ui.set_cursor(at);
    // The empty label only takes up the box in the layout, so the next badge lands beside it, and
    // yields the rectangle for the outline. The text is drawn separately to control its baseline.
    const zuv_ui::Response place = ui.label_in(box, "", style);
    // In a box 15 high the capitals are 0.727 * 10.5 = 7.63 high, so the baseline sits 11.32 below
    // the top, leaving 3.68 clear above and below them. Subtracting the ascent below turns that
    // baseline into the top of the text.
    const float baseline = at.y + (box.y + cap_height * style.size) * 0.5f;
    ui.draw_text({at.x + (box.x - size.x) * 0.5f, baseline - ui.ascent(style)}, text, style);
    ui.stroke_rect(place.rect, colour, 4.0f);
    widgets::mark(ui, fmt::format("circuit_badge {} {}", row.id, text));
}

}  // namespace

std::vector<CircuitRow> circuit_rows(const CircuitManager& manager) {
    std::vector<CircuitRow> rows;
    switch (manager.tab) {
        case CircuitManagerTab::Available:
            if (manager.listing.loaded()) {
                for (const zuv_circuit::Circuit& c : manager.listing.items)
                    rows.push_back(row_of(c, manager));
            }
            break;
        case CircuitManagerTab::Installed:
            // Needs no loaded listing, since row_of can describe an installed Circuit from its
            // manifest or its id alone.
            for (const zuv_circuit::InstalledCircuit& c : manager.installed)
                rows.push_back(row_of(c, manager));
            break;
        case CircuitManagerTab::Updates:
            // An update is judged against the listing's releases, so until the listing has loaded
            // this tab has no rows.
            if (manager.listing.loaded()) {
                for (const zuv_circuit::InstalledCircuit& c : manager.installed) {
                    if (has_update(manager.listing.items, c.entry))
                        rows.push_back(row_of(c, manager));
                }
            }
            break;
    }
    return rows;
}

void circuit_card(Ui& ui, const CircuitRow& row) {
    const Color32 muted = themed(zuv_ui::rgb(0x91, 0x8D, 0x9E), zuv_ui::rgb(0x6F, 0x6B, 0x7A));
    const Color32 accent = themed(zuv_ui::rgb(0x98, 0x75, 0xF5), zuv_ui::rgb(0x76, 0x51, 0xD5));
    const zuv_ui::TextStyle title{
        .family = "Inter SemiBold",
        .color = themed(zuv_ui::rgb(0xFA, 0xF9, 0xFC), zuv_ui::rgb(0x1A, 0x18, 0x22))};
    // Taken before the row is laid out, while the cursor still stands at the title's top. Every
    // badge centres on this one line, not on the badge before it.
    const std::pair<float, float> line{ui.cursor().y, ui.measure(row.name, title).y};
    ui.horizontal([&](Ui& ui) {
        ui.label(row.name, title);
        if (row.official) {
            badge(ui, row, line, "Official", accent);
        } else {
            badge(ui, row, line, "Community", muted);
        }
        if (row.installed) {
            badge(ui, row, line, fmt::format("installed {}", *row.installed),
                  zuv_ui::rgb(0x62, 0xD6, 0xA0));
        }
        // any_of gives one badge however many tags match, and case is ignored, so "Pro" and "pro"
        // count alike.
        if (std::ranges::any_of(row.tags, [](const std::string& tag) {
                return zuv_gamesys::equals_ascii_case_insensitive(tag, "pro");
            }))
            badge(ui, row, line, "Pro", accent);
    });
    ui.label(row.description,
             {.size = 12,
              .color = themed(zuv_ui::rgb(0xF0, 0xEE, 0xF5), zuv_ui::rgb(0x24, 0x21, 0x2D))});
    // `builtin` is tested first because such a row has no `latest` and would otherwise read "no
    // releases yet".
    const std::string releases = row.builtin  ? std::string("built into the engine")
                                 : row.latest ? fmt::format("latest {}", *row.latest)
                                              : std::string("no releases yet");
    ui.label(fmt::format("{} · {}", row.publisher, releases), {.size = 11, .color = muted});
}

void circuit_list(Ui& ui, CircuitManager& manager, const std::vector<CircuitRow>& rows,
                  const std::function<void(std::string_view)>& sign_in) {
    const CircuitListState& listing = manager.listing;
    if (listing.loading() && manager.tab == CircuitManagerTab::Available) ui.spinner(20);
    if (listing.failed()) {
        ui.label(registry_failure_text(listing.error), {.color = CircuitManager::error_colour});
        if (listing.error.status == 401) {
            const bool clicked = ui.button("Sign in to Zuv").clicked;
            widgets::mark(ui, "circuit_list_sign_in");
            // Calling an empty std::function throws, so without a handler the button is drawn but
            // a click does nothing.
            if (clicked && sign_in) sign_in(sign_in_client_name());
        }
    }
    if (rows.empty() && !listing.loading()) {
        const std::string_view message =
            manager.tab == CircuitManagerTab::Available   ? "No Circuits match."
            : manager.tab == CircuitManagerTab::Installed ? "No Circuits installed in this project."
                                                          : "Everything is up to date.";
        ui.label(message, {.color = widgets::muted_color()});
    }
    const float width = ui.available().x;
    for (const CircuitRow& row : rows) {
        const bool selected = manager.selected == row.id;
        const zuv_ui::Vec2 top = ui.cursor();
        // The fill goes under the card's text, so it takes the card's height
        // of the frame before.
        const auto height = manager.card_heights.find(row.id);
        if (selected && height != manager.card_heights.end()) {
            ui.fill_rect({top, {top.x + width, top.y + height->second}},
                         themed(zuv_ui::rgb(32, 31, 37), zuv_ui::rgb(255, 255, 255)), 10);
        }
        ui.group([&](Ui& ui) {
            ui.space(10);
            ui.horizontal([&](Ui& ui) {
                ui.skip(10);
                ui.group([&](Ui& ui) { circuit_card(ui, row); });
            });
            ui.space(10);
        });
        zuv_ui::Rect frame = ui.last_rect();
        // A card's content may be narrower than the column, so the frame is widened to it: with
        // top.x 20 and width 300 the right edge is at least 320.
        frame.max.x = std::max(frame.max.x, top.x + width);
        manager.card_heights[row.id] = frame.max.y - frame.min.y;
        ui.stroke_rect(frame,
                       selected ? themed(zuv_ui::rgb(152, 117, 245), zuv_ui::rgb(118, 81, 213))
                                : themed(zuv_ui::rgb(55, 52, 63), zuv_ui::rgb(221, 217, 231)),
                       10, 1);
        // Goes back to the card's corner so that the click region covers the card just drawn, not
        // the space below it.
        ui.set_cursor(frame.min);
        // `selected` was read before this click, so the card itself shows its new fill and outline
        // from the next frame on.
        if (ui.interact(fmt::format("circuit_card_{}", row.id),
                        zuv_ui::Vec2{frame.max.x - frame.min.x, frame.max.y - frame.min.y})
                .clicked)
            manager.selected = row.id;
        widgets::mark(ui, fmt::format("circuit_card_{}", row.id));
        ui.space(6);
    }
}

}  // namespace zuv_editor
