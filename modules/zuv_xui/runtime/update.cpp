/*
 * Turns the owner camera's interface into one published frame per update and runs the buttons that
 * were used. xui_update picks the document, appends cinematic panels, applies script changes, lays
 * the result out, tests pointer and keys against the boxes, and draws. UiHost carries the fonts,
 * the parsed documents and the current press from one update to the next; the layout and the
 * actions are made afresh. The order counts: fonts start their pass before the layout measures,
 * drawing needs the pointer's hits, and actions run last, so what they change reaches the screen
 * at the next update at the earliest.
 */
#include "zuv_xui/runtime/update.hpp"

#include <algorithm>
#include <utility>

#include "zuv_base/log.hpp"
#include "zuv_input/input.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_xui/doc/parse.hpp"
#include "zuv_xui/runtime/interface_frame.hpp"
#include "zuv_xui/runtime/overlay.hpp"
#include "zuv_xui/runtime/runtime.hpp"

namespace zuv_xui {

namespace {

using runtime::UiHost;

// A script's change to an id the shown document does not hold changes
// nothing; said once per interface and id.
void report_missing_ids(UiHost& host, const InterfaceElement& document, std::string_view path,
                        const PropertyOverrides& overrides, const VisibilityOverrides& visibility) {
    const auto check = [&](const std::string& id) {
        if (document.find_by_id(id)) return;
        // insert reports false for a pair already in the set, which is what keeps a change
        // repeated every frame from logging every frame.
        if (!host.reported_ids.insert(fmt::format("{}|{}", path, id)).second) return;
        zuv_base::log_warn(runtime_log_target,
                           "interface {}: a script changes the element `{}`, but no element has "
                           "that id",
                           path, id);
    };
    for (const auto& [id, changes] : overrides) check(id);
    for (const auto& [id, shown] : visibility) check(id);
}

struct PointerInput {
    std::optional<zuv_base::Vec2> pointer;  // points
    bool held = false;
    bool pressed = false;
    bool released = false;
    std::vector<std::string> keys;  // went down this frame
};

PointerInput read_input(const zuv_ecs::World& world, const UiScreen& screen) {
    PointerInput in;
    auto input = world.get_resource<zuv_input::Input>();
    if (!input) return in;
    in.held = input->is_down("MouseLeft");
    in.pressed = input->was_pressed("MouseLeft");
    in.released = input->was_released("MouseLeft");
    in.keys = input->collect_names();
    // From window pixels to points relative to the screen's corner: with the mouse at x 250, an
    // origin of 50 and 0.5 points per pixel, the pointer is at 100. The layout starts at 0, 0 in
    // the same units.
    in.pointer =
        zuv_base::Vec2{(input->mouse_position.x - screen.origin.x) * screen.points_per_pixel,
                       (input->mouse_position.y - screen.origin.y) * screen.points_per_pixel};
    return in;
}

bool contains(const Rect& r, zuv_base::Vec2 p) {
    // All four edges count as inside, so a pointer exactly on a shared edge hits both neighbours.
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

InterfaceAction action_from(const LayoutBox& box) {
    const InterfaceElement& element = *box.element;
    InterfaceAction action;
    action.path = box.path;
    // A missing attribute leaves its field at the default rather than dropping the action.
    if (auto script = element.attribute("script")) action.script = std::string(*script);
    if (auto id = element.id()) action.id = std::string(*id);
    return action;
}

// Hover, press and click: the boxes under the pointer become the hovered
// ones; a press on a button and a release over that same button click it.
// Gives the indices of the boxes under the pointer.
std::vector<std::size_t> track_pointer(UiHost& host, const InterfaceLayout& layout,
                                       const PointerInput& input,
                                       std::vector<InterfaceAction>& actions) {
    std::vector<std::size_t> hits;
    std::optional<std::size_t> hovered_button;  // the last button under the pointer
    host.hovered.clear();
    if (input.pointer) {
        for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
            const LayoutBox& box = layout.boxes[i];
            // The clip is tested as well, so the part of a box that is cut off from view takes no
            // hover or click.
            if (!contains(box.rect, *input.pointer) || !contains(box.clip, *input.pointer)) {
                continue;
            }
            hits.push_back(i);
            host.hovered.push_back(box.path);
            // Later boxes overwrite earlier ones, so where buttons overlap the last in box order
            // gets the press.
            if (box.element->name == "button") hovered_button = i;
        }
    }

    // Handled before the release, so a press and release that both fall in one frame still click.
    // A press away from any button forgets the earlier one.
    if (input.pressed) {
        host.pressed.reset();
        if (hovered_button) host.pressed = layout.boxes[*hovered_button].path;
    }
    if (input.released) {
        // The exchange ends the press whether or not it becomes a click; releasing elsewhere
        // cancels it.
        std::optional<BoxPath> pressed = std::exchange(host.pressed, std::nullopt);
        // Paths are compared, not indices, because the layout is rebuilt each update and a box's
        // index may differ from the one at press time.
        if (pressed && hovered_button && layout.boxes[*hovered_button].path == *pressed) {
            for (const LayoutBox& box : layout.boxes) {
                if (box.element->name == "button" && box.path == *pressed) {
                    actions.push_back(action_from(box));
                    // Stops at the first match, so one release gives at most one action.
                    break;
                }
            }
        }
    } else if (!input.held) {
        // The button is up but no release was reported, so the press is dropped and cannot turn
        // into a click later.
        host.pressed.reset();
    }
    return hits;
}

// Every button whose "key" went down this frame, in box order; names are
// compared in their normalised spelling.
void shortcut_actions(const InterfaceLayout& layout, const PointerInput& input,
                      std::vector<InterfaceAction>& actions) {
    if (input.keys.empty()) return;
    std::vector<std::string> keys;
    keys.reserve(input.keys.size());
    for (const std::string& key : input.keys) keys.push_back(zuv_input::Input::normalize_name(key));
    for (const LayoutBox& box : layout.boxes) {
        if (box.element->name != "button") continue;
        auto key = box.element->attribute("key");
        if (!key) continue;
        const std::string wanted = zuv_input::Input::normalize_name(*key);
        // There is no break: several buttons sharing a key all act on it.
        if (std::find(keys.begin(), keys.end(), wanted) != keys.end()) {
            actions.push_back(action_from(box));
        }
    }
}

// The base document parsed from the markup of an empty interface, for
// frames that show only cinematic panels.
SharedElement empty_interface() {
    // Parsed on first use and shared afterwards; callers that add to it work on a copy.
    static const SharedElement empty = [] {
        auto root = parse_document("<interface />");
        return std::make_shared<const InterfaceElement>(std::move(*root));
    }();
    return empty;
}

}  // namespace

void xui_update(zuv_core::App& app) {
    zuv_ecs::World& world = app.world;
    std::optional<UiScreen> screen;
    if (auto s = world.get_resource<UiScreen>()) screen = *s;
    // Without a screen nothing is published, so a frame from an earlier update is left as it is.
    if (!screen) return;
    auto resources = zuv_resource::project_resources(world);
    if (!resources) return;
    if (!world.get_resource<UiHost>()) world.insert_resource(UiHost{});

    const InterfaceOwner owner = interface_owner(world);

    zuv_gamesys::CinematicOverlay overlay;
    bool panels_needed = false;
    if (auto o = world.get_resource<zuv_gamesys::CinematicOverlay>()) {
        overlay = *o;
        panels_needed = cinematic_panels_needed(overlay);
    }
    if (!owner.path && !panels_needed) {
        // Publishing an empty frame replaces the previous one, which would otherwise stay on
        // screen.
        runtime::publish_frame(world, runtime::empty_frame(*screen));
        return;
    }

    std::optional<std::unordered_map<std::string, std::vector<std::string>>> classes;
    if (owner.camera) {
        if (auto rt = world.get_resource<InterfaceRuntime>()) {
            if (auto found = rt->instances.find(*owner.camera); found != rt->instances.end()) {
                // A copy, so the drawing sees the classes as they were before this update's
                // actions ran.
                classes = found->second.classes;
            }
        }
    }
    PropertyOverrides overrides;
    VisibilityOverrides visibility;
    if (auto requests = world.get_resource<zuv_gamesys::InterfaceRequests>()) {
        overrides = requests->changes;
        visibility = requests->visibility;
    }
    const PointerInput input = read_input(world, *screen);

    // Declared outside the block below so the actions outlive the host handle and can run after
    // the frame is published.
    std::vector<InterfaceAction> actions;
    std::optional<UiFrame> frame;
    {
        auto host = world.get_resource_mut<UiHost>();
        // A press begun on one camera's interface must not click a button with the same path on
        // another's. A change to or from no camera counts too.
        if (host->owner != owner.camera) {
            host->owner = owner.camera;
            host->hovered.clear();
            host->pressed.reset();
        }

        SharedElement document;
        if (owner.path) document = host->document(*resources, *owner.path);
        if (!document && !panels_needed) {
            // Hover and press keep their values until something shows again.
            runtime::publish_frame(world, runtime::empty_frame(*screen));
            return;
        }
        if (!document) document = empty_interface();

        if (panels_needed) {
            if (auto panels = parse_document(cinematic_overlay_markup(overlay))) {
                // The cached document is shared and const, so the panels go into a copy; otherwise
                // they would pile up in the cache update after update.
                auto with_panels = std::make_shared<InterfaceElement>(*document);
                for (InterfaceElement& panel : panels->children) {
                    // Appending leaves the indices of the document's own children unchanged, so a
                    // remembered press path still names the same button when panels appear or go.
                    with_panels->children.push_back(std::move(panel));
                }
                document = std::move(with_panels);
            }
        }
        // Checked after the panels are added, so script changes to their ids are not reported
        // while they show, and before visibility is moved away below.
        if (owner.path) report_missing_ids(*host, *document, *owner.path, overrides, visibility);
        if (!overrides.empty()) {
            // Copied again to keep the cached document free of script changes: an override that is
            // withdrawn then leaves no trace. Coming after the panels, overrides reach those as
            // well.
            auto changed = std::make_shared<InterfaceElement>(*document);
            apply_overrides(*changed, overrides);
            document = std::move(changed);
        }

        const InterfaceLoader loader{*resources, base_folder(owner.path)};
        host->fonts->begin_pass(screen->pixels_per_point);
        Fonts& fonts = *host->fonts;
        LayoutHost layout_host;
        layout_host.load_interface = [&](std::string_view name) -> SharedElement {
            auto loaded = loader.load_interface(name);
            // The load error is not logged here; the layout just receives a null element.
            if (!loaded) return nullptr;
            return std::make_shared<const InterfaceElement>(std::move(*loaded));
        };
        layout_host.visibility = std::move(visibility);
        // The layout's pixels are the screen's points; the font system
        // rasterises at the pass's pixels per point.
        auto measure = [&](std::string_view text, float size, float wrap) {
            // Measuring needs only the size, so the colour is left at its default.
            auto galley = fonts.layout(text, size, Color32{}, wrap);
            return Size2{galley->width, galley->height};
        };
        const InterfaceLayout layout = layout_interface(
            document, Rect{0.0f, 0.0f, screen->size.x, screen->size.y}, measure, layout_host);

        // The click comes before shortcuts in the action list, and a button both clicked and
        // triggered by its key in one frame is listed twice.
        std::vector<std::size_t> hits = track_pointer(*host, layout, input, actions);
        shortcut_actions(layout, input, actions);

        runtime::FrameInputs frame_inputs;
        frame_inputs.screen = &*screen;
        // This and the screen pointer refer to locals of this function, so the inputs are valid
        // only for the draw call below.
        frame_inputs.classes = classes ? &*classes : nullptr;
        frame_inputs.hits = std::move(hits);
        frame = runtime::draw_interface_frame(*host, *resources, layout, frame_inputs);
    }
    runtime::publish_frame(world, std::move(*frame));

    // With cinematic panels alone there is no interface path to run an action against, so
    // collected actions are discarded.
    if (!owner.path || !owner.camera) return;
    for (const InterfaceAction& action : actions) {
        run_interface_action(app, *owner.camera, *owner.path, action);
    }
}

}  // namespace zuv_xui
