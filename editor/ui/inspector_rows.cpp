/*
 * Draws inspector rows that edit the caller's values in place and report whether they changed.
 * Most rows follow one pattern: draw a widget, mark it for lookup by name, then apply the click to
 * the referenced value, so widgets drawn later in the same frame already see the new value. The
 * sliders also correct a stored value that lies outside the range, which counts as a change
 * without any user input.
 */
#include "zuv_editor_ui/inspector_rows.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {

using zuv_ui::Ui;

zuv_ui::Color32 title_color() {
    return look::pick(zuv_ui::rgb(26, 24, 34), zuv_ui::rgb(250, 249, 252));
}

}  // namespace

zuv_ui::Response clamped_slider(Ui& ui, std::string_view id, float& value, float min, float max) {
    bool pulled = false;
    // Infinities are skipped as well as NaN, since the test is for finite values. A stored 1.5
    // over [0, 1] becomes 1 and is reported as changed.
    if (std::isfinite(value) && (value < min || value > max)) {
        value = std::clamp(value, min, max);
        pulled = true;
    }
    zuv_ui::Response r = ui.slider(id, value, min, max);
    ui.mark(id);
    r.changed = r.changed || pulled;
    return r;
}

zuv_ui::Response clamped_slider(Ui& ui, std::string_view id, std::uint32_t& value,
                                std::uint32_t min, std::uint32_t max, std::string_view suffix) {
    // `min` must not exceed `max`, and both must fit in an int, because the slider works on ints.
    // A stored 40 over [0, 32] is shown as 32.
    const std::uint32_t pulled = std::clamp(value, min, max);
    int shown = static_cast<int>(pulled);
    zuv_ui::Response r =
        ui.slider_int(id, shown, static_cast<int>(min), static_cast<int>(max), suffix);
    ui.mark(id);
    // This has to come before the assignment below, which overwrites the stored value that the
    // pulled one is compared with.
    r.changed = r.changed || pulled != value;
    // Clamping as int before the cast keeps a negative result from wrapping to a huge unsigned
    // number.
    value =
        static_cast<std::uint32_t>(std::clamp(shown, static_cast<int>(min), static_cast<int>(max)));
    return r;
}

std::string_view path_or_none(std::string_view path) {
    return path.empty() ? std::string_view("None") : path;
}

bool path_choice_list(Ui& ui, std::string_view id, std::span<const std::string> paths,
                      std::string& path) {
    bool changed = false;
    const auto entry = [&](std::string_view label, std::string_view value) {
        // `path` is read anew for each entry, so once one is picked the entries after it compare
        // with the new path.
        const bool current = value == path;
        const bool clicked = ui.selectable(label, current).clicked;
        ui.mark(fmt::format("choice {} {}", id, label));
        if (clicked && !current) {
            path.assign(value);
            changed = true;
        }
    };
    entry("None", "");
    for (const std::string& p : paths) entry(p, p);
    return changed;
}

void inspector::texture_row(Ui& ui, std::span<const std::string> image_list,
                            std::string_view id_text, std::string& texture) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Texture");
        ui.same_line();
        // A copy, because path_or_none may return a view into `texture`, which the list can
        // reassign while the drop-down is being drawn.
        const std::string closed(path_or_none(texture));
        ui.combo(id_text, closed, std::max(1.0f, ui.available().x - 4.0f),
                 [&](Ui& ui) { path_choice_list(ui, id_text, image_list, texture); });
        ui.mark(fmt::format("combo {}", id_text));
    });
}

void inspector::layer_buttons(Ui& ui, std::string_view id_text, std::uint32_t& mask) {
    const zuv_ui::TextStyle small{.size = 10.5f};
    // Every number gets a cell as wide as the widest, so that each is a
    // target a pointer can hit and the rows line up when they wrap.
    const zuv_ui::Vec2 cell{ui.measure("16", small).x + 8.0f, 18.0f};
    const float spacing = ui.context().style().item_spacing.x;
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::string number = std::to_string(i + 1);
        // Wrap when the next cell would not fit beside this one.
        if (i > 0) widgets::same_line_if_fits(ui, cell.x, spacing);
        // The shift binds tighter than the &, so this reads bit i: button "1" shows bit 0 and
        // button "16" bit 15.
        const bool on = (mask >> i & 1u) != 0;
        Ui::ButtonLook look;
        look.min_size = cell;
        look.padding = zuv_ui::Vec2{0.0f, 0.0f};
        look.rounding = 3.0f;
        if (on) {
            look.fill = look::accent();
            look.text = zuv_ui::rgb(255, 255, 255);
        } else {
            look.fill = look::pick(zuv_ui::rgb(236, 234, 242), zuv_ui::rgb(44, 43, 52));
        }
        const zuv_ui::Response r = ui.button(number, small, look);
        ui.mark(fmt::format("layer {} {}", id_text, i + 1));
        ui.hover_text(r, fmt::format("Layer {}", i + 1));
        // With a mask of 0x5, a click on "2" flips bit 1 and gives 0x7; a second click restores
        // 0x5.
        if (r.clicked) mask ^= 1u << i;
    }
}

namespace widgets {

void layer_row(Ui& ui, std::string_view id_text, std::uint32_t& mask) {
    // The buttons carry the same labels "1" to "16" in every layer row, so the id scope is what
    // keeps two rows in one panel apart.
    ui.with_id(id_text, [&](Ui& ui) {
        // layer_buttons reads its gap from the current style, so the 2 points set here also enter
        // its test for wrapping. The vertical spacing is passed on unchanged.
        ui.with_spacing({2.0f, ui.context().style().item_spacing.y}, [&](Ui& ui) {
            ui.group([&](Ui& ui) { inspector::layer_buttons(ui, id_text, mask); });
        });
    });
}

bool effect_override_row(Ui& ui, std::string_view key, std::string_view label,
                         std::uint8_t& state) {
    static constexpr std::array<std::string_view, 3> names{"Inherit", "On", "Off"};
    static constexpr std::array<std::string_view, 3> hovers{"Keep what lower-priority volumes set",
                                                            "Use this volume's settings",
                                                            "Switch this effect off here"};
    ui.horizontal([&](Ui& ui) {
        ui.label_in({62, 20}, label, {.size = 12.0f, .color = title_color()});
        ui.with_id(key, [&](Ui& ui) {
            for (std::uint8_t v = 0; v < 3; ++v) {
                ui.same_line();
                // A stored state above 2 matches no button, so none appears selected, and it stays
                // as it is until a button is clicked.
                const zuv_ui::Response r = ui.selectable(names[v], state == v, {.size = 11.5f});
                if (v == 1) ui.mark(fmt::format("fx_{}_on", key));
                ui.hover_text(r, hovers[v]);
                if (r.clicked) state = v;
            }
        });
    });
    // Read after the buttons, so a click on "On" already returns true in the frame it happens.
    return state == 1;
}

void script_field_caption(Ui& ui, const zuv_script::ScriptFieldInfo& field) {
    ui.label(field.type_text,
             {.size = 10.0f,
              .color = look::pick(zuv_ui::rgb(30, 108, 181), zuv_ui::rgb(143, 200, 255)),
              .code = true});
    ui.label(field.name, {.size = 12.0f, .color = caption_color()});
}

bool vector_editor(Ui& ui, double& x, double& y, double& z) {
    bool changed = false;
    ui.horizontal([&](Ui& ui) {
        zuv_ui::NumberField f{.speed = 0.05, .decimals = 3};
        // With 196 points available each field gets (196 - 16) / 3 = 60; with 70 the share would
        // be 18, so the floor of 30 applies.
        f.width = std::max((ui.available().x - 16.0f) / 3.0f, 30.0f);
        changed = ui.number<double>("x", x, f).changed;
        ui.same_line();
        // The field is called on the left of the ||. With `changed` first, a change in x would
        // skip drawing y for that frame.
        changed = ui.number<double>("y", y, f).changed || changed;
        ui.same_line();
        changed = ui.number<double>("z", z, f).changed || changed;
    });
    return changed;
}

bool script_value_editor(Ui& ui, zuv_gamesys::FieldValue& value) {
    // The visitor edits the held alternative by reference, so an edit changes the value but never
    // its kind.
    return std::visit(
        [&](auto& v) -> bool {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) {
                return ui.checkbox("##value", v).changed;
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                return ui.number<std::int64_t>("value", v, {.speed = 0.1, .decimals = 0}).changed;
            } else if constexpr (std::is_same_v<V, double>) {
                return ui.number<double>("value", v, {.speed = 0.05, .decimals = 3}).changed;
            } else if constexpr (std::is_same_v<V, zuv_gamesys::FieldValue::Vector>) {
                return vector_editor(ui, v[0], v[1], v[2]);
            } else {
                // Every kind not named above lands here, so an alternative added to the variant
                // must either be something text_edit accepts or get its own branch.
                return ui.text_edit("value", v, 140.0f).changed;
            }
        },
        value.value);
}

}  // namespace widgets
}  // namespace zuv_editor
