/*
 * Draws the cinematic button and its popup, and turns clicks into queued commands or scene edits.
 * cinematic_menu_entry() reads the requested cinematic for the button's label, button() opens the
 * popup, and show() fills it with playback controls, one block per cinematic and the create
 * button. Playback goes through the state's command queue, while adding shots and cinematics
 * changes the world at once and is blocked during play.
 */
#include "zuv_editor_viewport/cinematics_menu.hpp"

#include <fmt/format.h>

#include "zuv_editor_core/terrain_queries.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {

namespace {
using look::muted;

using zuv_gamesys::CinematicRequest;

// The popup is opened and drawn by this id, so both calls in button() have to use the same string.
constexpr std::string_view kPopup = "cinematic_menu_contents";

}  // namespace

std::string CinematicShotRow::caption(std::size_t shots) {
    return fmt::format("{} shot{}", shots, shots == 1 ? "" : "s");
}

void CinematicShotRow::show(std::size_t shots, std::string_view name, EditorState& state,
                            zuv_ui::Ui& ui) {
    zuv_ui::Response play;
    ui.disabled(shots == 0,
                [&](zuv_ui::Ui& ui) { play = ui.button(fmt::format("\u25b6  {}", name)); });
    ui.hover_text(
        play, shots != 0 ? "Play it (starts the game if it isn't running)" : "Add a shot first");
    // The shot count is tested again here, so a click has no effect on a cinematic without shots,
    // whatever the disabled button reports.
    if (play.clicked && shots != 0) {
        // The game is started before the command is queued, so the request is made with play mode
        // already requested. Switching to the game view brings the result in front of the user.
        if (!state.playing) state.start_play();
        state.game_view_active = true;
        state.queue_cinematic_command({CinematicRequest::Play{std::string(name)}});
        ui.close_popup();
    }
    ui.same_line();
    ui.label(caption(shots), {.size = 11.0f, .color = muted()});
}

std::string CinematicMenu::button_label(const std::optional<std::string>& name) {
    return name ? fmt::format("\U0001F3AC {}", *name) : std::string("\U0001F3AC Cinematic");
}

zuv_ui::Color32 CinematicMenu::button_color(bool named, bool light_theme) {
    if (named) return light_theme ? zuv_ui::rgb(118, 81, 213) : zuv_ui::rgb(152, 117, 245);
    return light_theme ? zuv_ui::rgb(36, 33, 45) : zuv_ui::rgb(240, 238, 245);
}

// The name sets the label and colour. The popup reads the playing cinematic from the world again
// when its contents are drawn, so the two do not depend on each other.
void CinematicMenu::button(zuv_ui::Ui& ui, const std::optional<std::string>& name,
                           EditorState& state) {
    const zuv_ui::Response opened =
        ui.button(button_label(name), {.color = button_color(name.has_value(), theme::is_light())});
    widgets::mark(ui, "cinematic_menu");
    if (opened.clicked) ui.open_popup(kPopup);
    ui.popup(kPopup, [&](zuv_ui::Ui& ui) {
        std::optional<std::string> playing;
        // Without the resource nothing is playing, and show() leaves out the Skip and Stop
        // buttons.
        if (auto requests = state.app.world.get_resource<zuv_gamesys::CinematicRequests>())
            playing = requests->playing;
        show(playing, state, ui);
    });
}

// The number follows the count of existing cinematics: none gives plain "Cinematic", and two give
// "Cinematic 3".
std::string CinematicMenu::new_cinematic_name(std::size_t cinematics) {
    return cinematics == 0 ? std::string("Cinematic") : fmt::format("Cinematic {}", cinematics + 1);
}

Entity CinematicMenu::new_cinematic(EditorState& state) {
    World& world = state.app.world;
    // Counted before the new entity gets its record, so it does not include itself.
    const std::string name = new_cinematic_name(Cinematics::list(world).size());
    const Entity entity = state.spawn_object(ObjectKind::Empty);
    zuv_json::Object record = Cinematics::new_record(state, "cinematic");
    record.insert("name", zuv_json::Value(name));
    world.insert(entity, zuv_scene::Name{name});
    // Resets the position that spawning chose. The shot added below supplies its own framing.
    if (auto transform = world.get_mut<zuv_scene::Transform>(entity)) transform->translation = {};
    zuv_gamesys::ExtraData extra;
    // Values already stored on the entity are copied first, because the insert below replaces the
    // whole component.
    if (auto old = world.get<zuv_gamesys::ExtraData>(entity)) extra = *old;
    extra.values.insert("cinematic", zuv_json::Value(std::move(record)));
    world.insert(entity, std::move(extra));
    // Brings the world matrices up to date with the changed position before the first shot is
    // added under the entity.
    zuv_scene::propagate_transforms(world);
    Cinematics::add_shot_from_view(state, entity);
    return entity;
}

void CinematicMenu::show(const std::optional<std::string>& playing, EditorState& state,
                         zuv_ui::Ui& ui) {
    // An empty strip keeps the menu at least 230 points wide.
    ui.child("cinematic_menu_width", {230.0f, 1.0f}, false, [](zuv_ui::Ui&) {});
    // Shown above the list while a cinematic is named. Both buttons queue a command and close the
    // popup, and playback itself is not touched here.
    if (playing) {
        ui.label(fmt::format("Playing {}", *playing), {.size = 11.0f, .color = muted()});
        if (ui.button("\u23ed  Skip").clicked) {
            state.queue_cinematic_command({CinematicRequest::Skip{}});
            ui.close_popup();
        }
        if (ui.button("\u25a0  Stop cinematic").clicked) {
            state.queue_cinematic_command({CinematicRequest::Stop{}});
            ui.close_popup();
        }
        ui.separator();
    }
    const std::vector<CinematicEntry> cinematics = Cinematics::list(state.app.world);
    if (cinematics.empty())
        ui.label("No cinematics in this scene yet.", {.size = 11.0f, .color = muted()});
    for (const CinematicEntry& cinematic : cinematics) {
        // Shots are counted within the cinematic's own subtree, so the caption does not include
        // those of its neighbours.
        const std::vector<Entity> subtree =
            zuv_scene::collect_subtree(state.app.world, cinematic.entity);
        const std::size_t shots =
            count_cinematic_shots(state.app.world, subtree, cinematic.entity, 0);
        // The shot button has the same label in every row, so the entity index gives its widgets
        // distinct ids.
        ui.with_id(std::uint64_t{cinematic.entity.index}, [&](zuv_ui::Ui& ui) {
            ui.horizontal(
                [&](zuv_ui::Ui& ui) { CinematicShotRow::show(shots, cinematic.name, state, ui); });
            zuv_ui::Response add;
            ui.disabled(state.playing, [&](zuv_ui::Ui& ui) {
                add = ui.button("     + Shot from this view", {.size = 11.5f});
            });
            ui.hover_text(add, "A camera framed like the Scene View right now, as the next shot");
            // Play mode is tested again beside the click, as with the shot count above, so the
            // scene is not edited during play. The loop runs over its own copy of the list, so
            // adding a shot does not disturb it.
            if (add.clicked && !state.playing) {
                Cinematics::add_shot_from_view(state, cinematic.entity);
                ui.close_popup();
            }
        });
    }
    ui.separator();
    zuv_ui::Response create;
    ui.disabled(state.playing, [&](zuv_ui::Ui& ui) { create = ui.button("+ New cinematic"); });
    widgets::mark(ui, "cinematic_new");
    ui.hover_text(create, "An Empty with a Cinematic, and a first shot framed like the Scene View");
    if (create.clicked && !state.playing) {
        new_cinematic(state);
        ui.close_popup();
    }
    ui.label("Tip: select a shot and press 5 to draw its camera move.",
             {.size = 10.5f, .color = muted()});
}

void cinematic_menu_entry(zuv_ui::Ui& ui, EditorState& state) {
    // Left empty when the resource is missing or names no cinematic, which gives the plain label.
    std::optional<std::string> name;
    if (auto requests = state.app.world.get_resource<zuv_gamesys::CinematicRequests>())
        name = requests->playing;
    CinematicMenu::button(ui, name, state);
}

}  // namespace zuv_editor
