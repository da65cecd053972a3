#pragma once
// The Model section's body: the mesh (a built-in shape or a project
// model), the imported model's animation clip and speed, colour, texture,
// fragment shader and the unlit and visible switches.

#include <span>
#include <string>
#include <string_view>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// The text of a path after its last "/" (the whole text without one).
std::string_view last_path_part(std::string_view path);
// What the closed Mesh list shows: the model file's name, else the
// built-in shape's.
std::string_view mesh_closed_text(const zuv_gamesys::Model& model);

// The caption "Mesh" and the drop-down "model_mesh" over `mesh`,
// `mesh_asset` and `animation`: the seven shapes (a click always sets the
// shape and forgets the model file and clip), then the model list (a
// click on another file forgets the clip). Entries are marked "choice
// model_mesh {label}".
void model_mesh_row(zuv_ui::Ui& ui, zuv_gamesys::Model& model,
                    std::span<const std::string> model_list);
// "Animate in play mode" and "Loop".
void model_animation_row(zuv_ui::Ui& ui, zuv_gamesys::Model& model);

// The body over the entity's Model. The animation rows show only for an
// imported model folder (".zmodel") of the project whose manifest reads
// and lists clips; the manifest is read again only when its file changed.
void model_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity,
                std::span<const std::string> model_list, std::span<const std::string> image_list);

}  // namespace zuv_editor::inspector
