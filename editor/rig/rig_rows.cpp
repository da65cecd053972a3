/*
 * Draws the inspector's rows for a rig or one of its volumes and applies what the user did in
 * them. In each frame the block clones the component, lets a body function edit the clone and note
 * requests, and carries these out after the section has been drawn. The clone is written back
 * first and the requests run after it, so that mirroring or saving a pose works on the values just
 * edited. Changes to the hierarchy wait as well, because the rows read it while they draw.
 */
#include "zuv_editor_rig/rig_rows.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <unordered_set>
#include <variant>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_editor_rig/rig_editor.hpp"
#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_rigg/clip.hpp"
#include "zuv_rigg/editor/rig_edit.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;
using zuv_ui::Color32;
using zuv_ui::Ui;
using zuv_ui::Vec2;

// Indexed by the shape variant's index, so the order must stay that of kSphere, kCapsule and kBox.
constexpr std::array<std::string_view, 3> kKindNames{"Sphere", "Capsule", "Box"};
constexpr Color32 kOutline = zuv_ui::rgb(64, 235, 204);

Color32 heading_colour() {
    return look::muted();
}

// The caption cell every captioned row starts with.
void caption(Ui& ui, std::string_view text) {
    // The fixed width of 86 lines the value column up from row to row. An empty text still takes
    // the cell, which rig_body uses to indent a row without a caption.
    ui.label_in({86.0f, 22.0f}, text, {.size = 12.0f, .color = widgets::caption_color()});
    ui.same_line();
}

void muted_line(Ui& ui, std::string_view text) {
    ui.label(text, {.size = 12.0f, .color = widgets::caption_color()});
}

void sub_heading(Ui& ui, std::string_view text) {
    ui.space(4.0f);
    ui.label(text, {.size = 10.5f, .color = heading_colour()});
}

// A number field bounded by min and 100, editing value in place and returning whether it changed
// in this frame. Radii and box edges pass a min above zero; a capsule's length may reach 0, which
// leaves a sphere.
bool length_field(Ui& ui, std::string_view id, float& value, double speed, double min,
                  std::string_view prefix = {}, std::string_view suffix = " m", float width = 0) {
    zuv_ui::NumberField field;
    field.speed = speed;
    field.min = min;
    field.max = 100.0;
    field.prefix = prefix;
    field.suffix = suffix;
    field.width = width;
    const zuv_ui::Response r = ui.number(id, value, field);
    widgets::mark(ui, fmt::format("rig_field {}", id));
    return r.changed;
}

// The schematic picture of the shape kind, with its dimension names.
void shape_sketch(Ui& ui, std::size_t kind) {
    const float width = std::max(1.0f, ui.available().x);
    const zuv_ui::Rect area = ui.interact("rig_shape_sketch", {width, 96.0f}).rect;
    ui.fill_rect(area, look::pick(zuv_ui::rgb(247, 246, 250), zuv_ui::rgb(37, 36, 43)), 10.0f);
    const float cx = area.center().x - 24.0f, cy = area.center().y;
    const Color32 fill{kOutline.r, kOutline.g, kOutline.b, 40};
    const Color32 dimension = widgets::caption_color();
    const zuv_ui::TextStyle small{.size = 11.0f, .color = dimension};
    if (kind == kCapsule) {
        // The corner radius of 18 is half the width of 36, which turns the short sides into half
        // circles. The sketch has fixed proportions and does not follow the volume's numbers.
        const zuv_ui::Rect body{{cx - 18.0f, cy - 39.0f}, {cx + 18.0f, cy + 39.0f}};
        ui.fill_rect(body, zuv_ui::premultiplied(fill.r, fill.g, fill.b, fill.a), 18.0f);
        ui.stroke_rect(body, kOutline, 18.0f, 1.5f);
        ui.line({cx - 18.0f, cy + 45.0f}, {cx + 18.0f, cy + 45.0f}, dimension);
        ui.line({cx + 30.0f, cy - 39.0f}, {cx + 30.0f, cy + 39.0f}, dimension);
        ui.draw_text({cx + 36.0f, cy - 6.0f}, "Length", small);
        ui.draw_text({cx - 16.0f, cy + 46.0f}, "Radius", small);
    } else if (kind == kSphere) {
        ui.fill_circle({cx, cy}, 30.0f, zuv_ui::premultiplied(fill.r, fill.g, fill.b, fill.a));
        ui.circle({cx, cy}, 30.0f, kOutline, 1.5f);
        ui.line({cx, cy}, {cx + 30.0f, cy}, dimension);
        ui.draw_text({cx + 40.0f, cy - 6.0f}, "Radius", small);
    } else {
        const zuv_ui::Rect body{{cx - 30.0f, cy - 25.0f}, {cx + 30.0f, cy + 25.0f}};
        ui.fill_rect(body, zuv_ui::premultiplied(fill.r, fill.g, fill.b, fill.a), 4.0f);
        ui.stroke_rect(body, kOutline, 4.0f, 1.5f);
        ui.draw_text({cx - 34.0f, cy + 28.0f}, "Size X \u00b7 Y \u00b7 Z", small);
    }
}

std::optional<Entity> parent_volume(const zuv_ecs::World& world, Entity volume) {
    const auto parent = world.get<zuv_scene::Parent>(volume);
    // A parent without a RigVolume, such as the model or a grouping node, counts as none, as does
    // one no longer alive.
    if (!parent || !world.is_alive(parent->entity) || !world.has<RigVolume>(parent->entity))
        return std::nullopt;
    return parent->entity;
}

}  // namespace

bool replace_shape_kind(RigShape& shape, std::size_t kind) {
    if (kind == shape.value.index() || kind > kBox) return false;
    float r = 0.0f;
    if (const auto* s = std::get_if<RigShape::Sphere>(&shape.value)) {
        r = s->radius;
    } else if (const auto* c = std::get_if<RigShape::Capsule>(&shape.value)) {
        r = c->radius;
    } else {
        // A box of 0.3, 0.25 and 0.2 gives r = 0.1: as a capsule it gets radius 0.1 and length
        // 0.3, as a sphere radius 0.1.
        const zuv_base::Vec3 size = std::get<RigShape::Box>(shape.value).size;
        r = std::min({size.x, size.y, size.z}) / 2.0f;
    }
    r = std::max(r, 0.001f);
    if (kind == kSphere) shape = RigShape::Sphere{r};
    // The old length is not kept: radius 0.06 and length 0.3 turned into a box (0.12 each way) and
    // back comes out with length 0.18.
    if (kind == kCapsule) shape = RigShape::Capsule{r, 3.0f * r};
    if (kind == kBox) shape = RigShape::Box{{2.0f * r, 2.0f * r, 2.0f * r}};
    return true;
}

std::vector<Entity> follow_candidates(const zuv_ecs::World& world, Entity root, Entity volume) {
    const std::vector<Entity> own = zuv_scene::collect_subtree(world, volume);
    // In a chain of hip, thigh and shin, the thigh is offered the hip alone: hanging it under the
    // shin would close a loop.
    const std::unordered_set<Entity, zuv_rigg::EntityHash> excluded(own.begin(), own.end());
    std::vector<Entity> out;
    for (Entity v : zuv_rigg::rig_volumes(world, root)) {
        if (!excluded.contains(v)) out.push_back(v);
    }
    return out;
}

// Edits copy and fills requests, while the world is just read. The shape, influence and falloff
// rows set changed; follow, mirror and rig mode are separate requests that leave that flag alone.
void rig_volume_body(Ui& ui, const EditorState& state, Entity volume, std::optional<Entity> owner,
                     bool pose, RigVolume& copy, RigVolumeRequests& requests) {
    const zuv_ecs::World& world = state.app.world;
    bool& changed = requests.changed;

    std::size_t kind = copy.shape.value.index();
    caption(ui, "Shape");
    const std::array<Choice<std::size_t>, 3> kinds{Choice<std::size_t>{kKindNames[0], kSphere},
                                                   {kKindNames[1], kCapsule},
                                                   {kKindNames[2], kBox}};
    if (choice_combo<std::size_t>(ui, "rig_shape", kKindNames.at(kind), kinds, kind))
        changed |= replace_shape_kind(copy.shape, kind);
    widgets::mark(ui, "rig_shape");
    // Read again from the copy so that the sketch and the size rows match a kind picked in this
    // same frame.
    kind = copy.shape.value.index();

    shape_sketch(ui, kind);

    if (auto* s = std::get_if<RigShape::Sphere>(&copy.shape.value)) {
        caption(ui, "Radius");
        changed |= length_field(ui, "radius", s->radius, 0.005, 0.005);
    } else if (auto* c = std::get_if<RigShape::Capsule>(&copy.shape.value)) {
        caption(ui, "Radius");
        changed |= length_field(ui, "radius", c->radius, 0.005, 0.005);
        caption(ui, "Length");
        changed |= length_field(ui, "length", c->length, 0.01, 0.0);
    } else {
        auto& size = std::get<RigShape::Box>(copy.shape.value).size;
        caption(ui, "Size");
        // Three fields share the row with two gaps of 4 between them: 308 available gives (308 -
        // 8) / 3 = 100 each. In a narrow panel they stop shrinking at 30.
        const float w = std::max(30.0f, (ui.available().x - 8.0f) / 3.0f);
        changed |= length_field(ui, "size_x", size.x, 0.01, 0.01, "X ", {}, w);
        ui.same_line(4.0f);
        changed |= length_field(ui, "size_y", size.y, 0.01, 0.01, "Y ", {}, w);
        ui.same_line(4.0f);
        changed |= length_field(ui, "size_z", size.z, 0.01, 0.01, "Z ", {}, w);
    }

    caption(ui, "Influence");
    changed |= RigEditor::unit_slider(ui, "influence", copy.influence, {}, std::nullopt);
    widgets::mark(ui, "rig_field influence");
    caption(ui, "Falloff");
    changed |= RigEditor::unit_slider(ui, "falloff", copy.falloff, " m",
                                      "How far past its surface the volume still pulls the mesh");

    sub_heading(ui, "CONNECTED TO");
    const std::optional<Entity> parent = parent_volume(world, volume);
    // The parent can be changed here in the Fit step of rig mode; elsewhere it is shown as plain
    // text.
    if (owner && state.rig_mode && !pose) {
        caption(ui, "Follow");
        const std::string closed = parent ? state.entity_name(*parent) : std::string("None");
        ui.combo("rig_follow", closed, 160.0f, [&](Ui& ui) {
            // None is sent as the owner, so the block can move the volume under the root the same
            // way as under another volume. Picking the entry already in force asks for nothing.
            if (ui.selectable("None", !parent).clicked && parent) requests.follow = owner;
            widgets::mark(ui, "choice rig_follow None");
            for (Entity candidate : follow_candidates(world, *owner, volume)) {
                // Two volumes may carry the same name, so the widget id comes from the entity's
                // index and generation.
                ui.with_id(fmt::format("{}.{}", candidate.index, candidate.generation),
                           [&](Ui& ui) {
                               const std::string name = state.entity_name(candidate);
                               const bool current = parent == candidate;
                               if (ui.selectable(name, current).clicked && !current)
                                   requests.follow = candidate;
                               widgets::mark(ui, fmt::format("choice rig_follow {}", name));
                           });
            }
        });
        widgets::mark(ui, "rig_follow");
    } else if (parent) {
        muted_line(ui, fmt::format("\u2191 {} (fixed length)", state.entity_name(*parent)));
    }
    for (Entity child : zuv_scene::children_of(world, volume)) {
        if (world.is_alive(child) && world.has<RigVolume>(child))
            muted_line(ui, fmt::format("\u2193 {}", state.entity_name(child)));
    }
    for (const std::string& link : copy.links) muted_line(ui, fmt::format("\u2194 {}", link));

    ui.space(4.0f);
    if (ui.button("Mirror L\u2194R").clicked) requests.mirror = true;
    widgets::mark(ui, "rig_mirror");
    if (!state.rig_mode) {
        ui.same_line();
        if (ui.button("Rig mode (9)").clicked) requests.enter_rig_mode = true;
        widgets::mark(ui, "rig_volume_rig_mode");
    }
}

// Edits copy and fills requests without access to the world. pose_name belongs to the caller,
// since half-typed text has to outlive the frame.
void rig_body(Ui& ui, std::size_t volume_count, bool rig_mode, Rig& copy, std::string& pose_name,
              RigRequests& requests) {
    caption(ui, "Volumes");
    ui.label(fmt::format("{}", volume_count), {.color = look::strong()});
    if (!rig_mode) {
        ui.same_line();
        if (ui.button("Edit in Rig mode (9)").clicked) requests.enter_rig_mode = true;
        widgets::mark(ui, "rig_edit_in_rig_mode");
    }
    if (volume_count == 0) {
        ui.same_line();
        if (ui.button("Humanoid preset").clicked) requests.humanoid = true;
        widgets::mark(ui, "rig_humanoid");
    }

    caption(ui, "");
    if (ui.checkbox("Deform mesh", copy.enabled).changed) requests.changed = true;
    widgets::mark(ui, "rig_deform");
    // Under the first box, in the value column, when the row has no room.
    const float box = ui.last_rect().height() + ui.context().style().icon_spacing;
    // The width asked for is the whole second checkbox: its box, taken as square from the first
    // one's height, the gap after it and the text.
    widgets::same_line_if_fits(ui, box + ui.measure("Preserve volume").x,
                               ui.context().style().item_spacing.x);
    if (ui.cursor().x < ui.last_rect().min.x) caption(ui, "");
    const zuv_ui::Response preserve = ui.checkbox("Preserve volume", copy.preserve_volume);
    widgets::mark(ui, "rig_preserve");
    ui.hover_text(preserve, "Smoother bends and twists (dual-quaternion blending)");
    if (preserve.changed) requests.changed = true;

    caption(ui, "Play on start");
    const std::string closed = copy.autoplay.empty() ? std::string("None") : copy.autoplay;
    ui.combo("rig_autoplay", closed, 160.0f, [&](Ui& ui) {
        if (ui.selectable("None", copy.autoplay.empty()).clicked && !copy.autoplay.empty()) {
            copy.autoplay.clear();
            requests.changed = true;
        }
        widgets::mark(ui, "choice rig_autoplay None");
        for (std::size_t i = 0; i < copy.clips.size(); ++i) {
            // The index serves as id, so clips of the same name stay separate widgets; both would
            // show as current, because autoplay holds a name.
            ui.with_id(i, [&](Ui& ui) {
                const std::string name = copy.clips[i].name;
                const bool current = copy.autoplay == name;
                if (ui.selectable(name, current).clicked && !current) {
                    copy.autoplay = name;
                    requests.changed = true;
                }
                widgets::mark(ui, fmt::format("choice rig_autoplay {}", name));
            });
        }
    });
    widgets::mark(ui, "rig_autoplay");

    sub_heading(ui, "POSES");
    for (std::size_t i = 0; i < copy.poses.size(); ++i) {
        ui.with_id(i, [&](Ui& ui) {
            muted_line(ui, copy.poses[i].name);
            ui.same_line();
            if (ui.button("Apply").clicked)
                requests.pose = PoseRequest{PoseRequest::Kind::apply, copy.poses[i].name};
            widgets::mark(ui, fmt::format("rig_apply_pose {}", copy.poses[i].name));
        });
    }
    ui.text_edit("rig_pose_name", pose_name, 120.0f, "Pose name");
    widgets::mark(ui, "rig_pose_name");
    ui.same_line();
    // Surrounding blanks are not part of a pose's name, and a name of blanks alone keeps the
    // button disabled. The typed text stays in the field after saving.
    const std::string trimmed(zuv_base::trim(pose_name));
    ui.disabled(trimmed.empty(), [&](Ui& ui) {
        if (ui.button("Save pose").clicked && !trimmed.empty())
            requests.pose = PoseRequest{PoseRequest::Kind::save, trimmed};
        widgets::mark(ui, "rig_save_pose");
    });
}

bool inspector_rig_block(Ui& ui, EditorState& state, UiState& ui_state, Entity entity,
                         const std::function<void(Ui&)>& object_sections) {
    if (state.playing) return false;
    zuv_ecs::World& world = state.app.world;
    if (!world.is_alive(entity)) return false;
    const std::optional<Entity> owner = selected_rig_owner(state);
    const std::optional<Entity> unrigged = selected_model_without_rig(state);

    if ((owner || unrigged) && world.has<RigVolume>(entity)) {
        // These sections run first and may change the world or even remove the entity, so
        // everything about the volume is looked up after them.
        object_sections(ui);
        // Still true: the body has been drawn, and the caller must not add to it.
        if (!world.is_alive(entity) || !world.has<RigVolume>(entity)) return true;
        // Cloned after the object sections, or writing it back would undo an edit they made in
        // this frame.
        RigVolume copy = *world.get_cloned<RigVolume>(entity);
        const std::optional<Entity> root = selected_rig_owner(state);
        RigVolumeRequests requests;
        const bool kept =
            widgets::component_section(ui, "rig_volume", "Rig volume", nullptr, [&](Ui& ui) {
                rig_volume_body(ui, state, entity, root, ui_state.rig.pose, copy, requests);
            });
        // When the section is not kept, more than the component goes: the entity is despawned with
        // all its children, and the selection falls back to the rig's root.
        if (!kept) {
            zuv_scene::despawn_recursive(world, entity);
            state.selection = root;
            return true;
        }
        if (requests.changed) {
            auto stored = world.get_mut<RigVolume>(entity);
            if (stored && !(*stored == copy)) *stored = copy;
        }
        if (requests.follow && root) {
            // The child count as position puts the volume last under its new parent.
            state.move_entity(entity, *requests.follow,
                              zuv_scene::children_of(world, *requests.follow).size());
            // The rest transforms are taken again for the whole rig after the move, since the
            // volume now hangs from a different parent.
            zuv_rigg::capture_rest_transforms(world, *root);
        }
        // Runs after the write back, so the other side gets the numbers edited in this frame.
        if (requests.mirror && root && !zuv_rigg::mirror_volume(world, *root, entity))
            state.set_status("Mirroring needs a matching L_/R_ name on the other side");
        if (requests.enter_rig_mode) enter_rig_mode(state);
        return true;
    }

    if (owner == entity) {
        bool disabled = zuv_gamesys::feature_disabled(world, entity, "Rig");
        const bool stored_disabled = disabled;
        Rig copy = *world.get_cloned<Rig>(entity);
        const std::size_t count = zuv_rigg::rig_volumes(world, entity).size();
        // The text lives in the interface's memory between frames. Its id doesn't include the
        // entity, so the same draft appears on whichever rigged model is selected.
        std::string& pose_name =
            ui.context().memory<std::string>(zuv_ui::child_id("rig", "pose_name"));
        RigRequests requests;
        const bool kept = widgets::component_section(ui, "rig", "Rig", &disabled, [&](Ui& ui) {
            rig_body(ui, count, state.rig_mode, copy, pose_name, requests);
        });
        if (!kept) {
            world.remove<Rig>(entity);
        } else if (requests.changed) {
            auto stored = world.get_mut<Rig>(entity);
            if (stored && !(*stored == copy)) *stored = copy;
        }
        if (requests.enter_rig_mode) enter_rig_mode(state);
        if (requests.humanoid) RigEditor::add_humanoid_rig(state, entity);
        if (requests.pose) {
            // Has to come after the write back: the copy holds the poses as they were when it was
            // cloned, and writing it later could drop a pose just saved.
            if (requests.pose->kind == PoseRequest::Kind::save) {
                zuv_rigg::save_pose(world, entity, requests.pose->name);
                state.set_status(fmt::format("Saved pose {}", requests.pose->name));
            } else {
                zuv_rigg::apply_pose(world, entity, requests.pose->name);
            }
        }
        // Removing the rig also clears its switch. With a stored true and the section not kept,
        // switched_off is false, the two differ and the feature is enabled again, so a rig created
        // later on this model does not start switched off.
        const bool switched_off = kept && disabled;
        if (switched_off != stored_disabled)
            zuv_gamesys::set_feature_disabled(world, entity, "Rig", switched_off);
        return false;
    }

    if (unrigged == entity) {
        const zuv_ui::Response r = ui.button("Create rig");
        widgets::mark(ui, "create_rig");
        if (r.clicked) {
            // Both switches are set here rather than left to the defaults of Rig. Rig mode opens
            // at once, after the component is in place.
            Rig rig;
            rig.enabled = true;
            rig.preserve_volume = true;
            world.insert(entity, rig);
            enter_rig_mode(state);
        }
    }
    return false;
}

}  // namespace zuv_editor
