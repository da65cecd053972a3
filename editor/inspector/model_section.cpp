/*
 * Draws the rows that edit one Model: mesh, animation, color, texture, shader and the two display
 * switches. model_body edits a working copy, with same_model deciding whether it differs from the
 * stored component. The mesh row comes first because the mesh it leaves decides whether animation
 * rows follow. Their clip names come from model_clips, which keeps the last manifest's answer in
 * the UI context's memory between passes. Picking a different mesh clears the chosen clip.
 */
#include "zuv_editor_inspector/model_section.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_render_frame/picking.hpp"
#include "zuv_resource/model_asset.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::Model;
using zuv_ui::Ui;

// Must name each field the rows edit: a change to a field left out would pass as no change and not
// be written back.
bool same_model(const Model& a, const Model& b) {
    return same_field(a.animation_speed, b.animation_speed) &&
           a.animation_loop == b.animation_loop && a.animation_enabled == b.animation_enabled &&
           a.unlit == b.unlit && a.visible == b.visible && a.mesh == b.mesh &&
           a.mesh_asset == b.mesh_asset && a.animation == b.animation &&
           same_field(a.color, b.color) && a.texture == b.texture &&
           a.fragment_shader == b.fragment_shader;
}

// The hover text of the item drawn last, for items whose widget gives no
// response of its own (a closed drop-down).
void hover_last(Ui& ui, std::string_view text) {
    zuv_ui::Response r;
    r.rect = ui.last_rect();
    const std::optional<zuv_ui::Vec2> pointer = ui.context().pointer();
    r.hovered = pointer && r.rect.contains(*pointer);
    ui.hover_text(r, text);
}

// The clip names of the model folder's manifest, read again only when the
// file's modification time changed; none when it does not read.
struct ClipCache {
    std::string path;
    std::optional<std::filesystem::file_time_type> modified;
    std::optional<std::vector<std::string>> clips;
    // Tells a cache not yet used from one that holds a real answer, which may itself be no clips
    // or no modification time.
    bool filled = false;
};

// One slot serves all models, so switching to another path replaces the entry and reads again. The
// result refers into that slot and keeps its content only until a later call refills it. No value
// means that the manifest did not read or that there are no project resources; an empty list means
// that it was read and has no clips.
const std::optional<std::vector<std::string>>& model_clips(Ui& ui, const zuv_ecs::World& world,
                                                           const std::string& path) {
    ClipCache& cache = ui.context().memory<ClipCache>(zuv_ui::id_from_text("model_clip_cache"));
    const zuv_base::Result<zuv_resource::ProjectResources> resources =
        zuv_resource::project_resources(world);
    if (!resources) {
        cache = ClipCache{};
        return cache.clips;
    }
    const std::optional<std::filesystem::file_time_type> modified = resources->modified_time(path);
    // The time is asked for in each pass, but the manifest is parsed only on a difference. A
    // failed read is remembered too: a broken file is not tried again until its time or the path
    // changes.
    if (cache.filled && cache.path == path && cache.modified == modified) return cache.clips;
    cache.path = path;
    cache.modified = modified;
    cache.filled = true;
    cache.clips.reset();
    // A manifest that does not read shows no animation rows; the Assets
    // view and the scene view report broken models, not this section.
    if (zuv_base::Result<zuv_resource::ModelAsset> asset =
            zuv_resource::ModelAsset::read(*resources, path)) {
        std::vector<std::string> names;
        for (const zuv_resource::ModelClip& clip : asset->clips) names.push_back(clip.name);
        cache.clips = std::move(names);
    }
    return cache.clips;
}

}  // namespace

// "models/car.obj" gives "car.obj"; a path without a slash comes back whole, and one ending in a
// slash gives an empty text. The result is a view into the argument's characters, which must
// outlive it.
std::string_view last_path_part(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view mesh_closed_text(const Model& model) {
    if (!model.mesh_asset.empty()) return last_path_part(model.mesh_asset);
    // Reached only when no asset is set, since an asset path wins over the built-in mesh. at()
    // throws for a mesh number beyond the names instead of reading past the table.
    return zuv_gamesys::builtin_mesh_names.at(static_cast<std::size_t>(model.mesh));
}

void model_mesh_row(Ui& ui, Model& model, std::span<const std::string> model_list) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Mesh");
        ui.same_line();
        // A copy, since mesh_closed_text may return a view into model.mesh_asset, which a click
        // inside the drop-down rewrites.
        const std::string closed(mesh_closed_text(model));
        ui.combo("model_mesh", closed, std::max(ui.available().x - 4.0f, 60.0f), [&](Ui& ui) {
            for (std::size_t i = 0; i < zuv_gamesys::builtin_mesh_names.size(); ++i) {
                const auto mesh = static_cast<BuiltinMesh>(i);
                const std::string_view name = zuv_gamesys::builtin_mesh_names[i];
                const bool current = model.mesh_asset.empty() && model.mesh == mesh;
                const bool clicked = ui.selectable(name, current).clicked;
                ui.mark(fmt::format("choice model_mesh {}", name));
                if (clicked) {
                    model.mesh = mesh;
                    model.mesh_asset.clear();
                    model.animation.clear();
                }
            }
            for (const std::string& path : model_list) {
                const std::string_view name = last_path_part(path);
                const zuv_ui::Response r = ui.selectable(name, model.mesh_asset == path);
                ui.mark(fmt::format("choice model_mesh {}", name));
                ui.hover_text(r, path);
                if (r.clicked) {
                    // Compared before the assignment below, or the two paths would be equal every
                    // time. A clip name belongs to its model, so a different one drops it, while
                    // picking the current model again keeps it.
                    if (path != model.mesh_asset) model.animation.clear();
                    model.mesh_asset = path;
                }
            }
        });
        ui.mark("combo model_mesh");
        if (!model.mesh_asset.empty()) hover_last(ui, model.mesh_asset);
    });
}

void model_animation_row(Ui& ui, Model& model) {
    ui.checkbox("Animate in play mode", model.animation_enabled);
    ui.mark("model_animate");
    ui.checkbox("Loop", model.animation_loop);
    ui.mark("model_loop");
}

void model_body(Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity,
                std::span<const std::string> model_list, std::span<const std::string> image_list) {
    edit_working_copy<Model>(world, entity, same_model, [&](Model& copy) {
        model_mesh_row(ui, copy, model_list);
        if (zuv_render::is_model_asset_path(copy.mesh_asset)) {
            const std::optional<std::vector<std::string>>& clips =
                model_clips(ui, world, copy.mesh_asset);
            // Both checks are needed: there is no value when the manifest did not read, and an
            // empty list when the model has no clips. front() below relies on the second.
            if (clips && !clips->empty()) {
                model_animation_row(ui, copy);
                if (copy.animation_enabled) {
                    ui.horizontal([&](Ui& ui) {
                        widgets::field_label(ui, "Clip");
                        ui.same_line();
                        // With clips "idle" and "run" and no animation stored, the closed text is
                        // "idle", yet neither entry is marked as current, so clicking "idle" still
                        // stores its name. A stored name that the manifest lacks is shown as it
                        // is.
                        const std::string closed =
                            copy.animation.empty() ? clips->front() : copy.animation;
                        ui.combo("model_clip", closed, [&](Ui& ui) {
                            for (const std::string& name : *clips) {
                                const bool current = name == copy.animation;
                                const bool clicked = ui.selectable(name, current).clicked;
                                ui.mark(fmt::format("choice model_clip {}", name));
                                if (clicked && !current) copy.animation = name;
                            }
                        });
                        ui.mark("combo model_clip");
                    });
                    ui.horizontal([&](Ui& ui) {
                        widgets::field_label(ui, "Speed");
                        ui.same_line();
                        widgets::drag_number_suffix(
                            widgets::drag_number(copy.animation_speed).speed(0.05).range(0.0, 10.0),
                            "×")
                            .show(ui, "model_speed");
                        ui.mark("model_speed");
                    });
                }
            }
        }
        // All four parts go back when the row reports a change, alpha included, unlike the light's
        // color.
        std::array<float, 4> color{copy.color.x, copy.color.y, copy.color.z, copy.color.w};
        if (widgets::color_row(ui, "Color", color)) {
            copy.color = {color[0], color[1], color[2], color[3]};
        }
        texture_row(ui, image_list, "model_tex", copy.texture);
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "Shader");
            ui.same_line();
            const zuv_ui::Response r =
                ui.text_edit("model_shader", copy.fragment_shader,
                             std::max(1.0f, ui.available().x - 4.0f), "Project path to .spv");
            ui.hover_text(r,
                          "Optional resource-free fragment shader for desktop Vulkan. Replaces "
                          "built-in material shading.");
        });
        ui.horizontal([&](Ui& ui) {
            ui.skip(66);
            ui.checkbox("Unlit", copy.unlit);
            ui.mark("model_unlit");
            ui.same_line();
            ui.checkbox("Visible", copy.visible);
            ui.mark("model_visible");
        });
    });
}

}  // namespace zuv_editor::inspector
