/*
 * Shows a sprite's size, colour, texture, mirroring and visibility as editable rows. The rows work
 * on a copy of the component, and same_sprite() tells whether that copy ended up different from
 * what the world holds.
 */
#include "zuv_editor_inspector/sprite_section.hpp"

#include <algorithm>
#include <array>

#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_gamesys/model.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::Sprite;
using zuv_ui::Ui;

// Each field edited below has a term here; one left out would make an edit to it alone look like
// no change.
bool same_sprite(const Sprite& a, const Sprite& b) {
    return a.flip_x == b.flip_x && a.flip_y == b.flip_y && a.visible == b.visible &&
           same_field(a.size, b.size) && same_field(a.color, b.color) && a.texture == b.texture;
}

}  // namespace

void sprite_body(Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity,
                 std::span<const std::string> image_list) {
    edit_working_copy<Sprite>(world, entity, same_sprite, [&](Sprite& copy) {
        float width = copy.size.x, height = copy.size.y;
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "Size");
            ui.same_line();
            // Both fields share the line after 8 pixels of spacing: 208 available gives 100 each,
            // and neither gets narrower than 30.
            const float w = std::max((ui.available().x - 8.0f) * 0.5f, 30.0f);
            widgets::drag_number(width).speed(0.01).prefix("W ").width(w).show(ui, "sprite_w");
            ui.mark("sprite_w");
            ui.same_line();
            widgets::drag_number(height).speed(0.01).prefix("H ").width(w).show(ui, "sprite_h");
            ui.mark("sprite_h");
        });
        // Stored without a check, because untouched fields put back the values they were read from
        // and same_sprite() then sees no difference.
        copy.size = {width, height};
        std::array<float, 4> color{copy.color.x, copy.color.y, copy.color.z, copy.color.w};
        // The copy's colour is replaced only when the row reports an edit; otherwise the local
        // array is dropped.
        if (widgets::color_row(ui, "Color", color)) {
            copy.color = {color[0], color[1], color[2], color[3]};
        }
        texture_row(ui, image_list, "sprite_tex", copy.texture);
        ui.horizontal([&](Ui& ui) {
            ui.skip(66);
            ui.checkbox("Flip X", copy.flip_x);
            ui.mark("sprite_flip_x");
            ui.same_line();
            ui.checkbox("Flip Y", copy.flip_y);
            ui.mark("sprite_flip_y");
            ui.same_line();
            ui.checkbox("Visible", copy.visible);
            ui.mark("sprite_visible");
        });
    });
}

}  // namespace zuv_editor::inspector
