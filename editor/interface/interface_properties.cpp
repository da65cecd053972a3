/*
 * Edits the selected element through a column of fields filled anew from the document each frame.
 * Each row copies its value out of the element, lets a widget change the copy, and on a change
 * writes the attribute back and raises the flag shared through Fields. After the last row the
 * panel looks at that flag once, writes the tree out as the new source and pushes the old source
 * for undo. Data thus flows from tree to text, the opposite way to the source box.
 */
#include "zuv_editor_interface/interface_properties.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "zuv_core/text.hpp"
#include "zuv_editor_core/interface_document.hpp"
#include "zuv_editor_interface/interface_editor.hpp"
#include "zuv_editor_ui/font_registry.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_xui/doc/write.hpp"

namespace zuv_editor {
namespace {

// One fixed cell for the captions, so that the widgets beside them start at the same x.
constexpr zuv_ui::Vec2 kLabelCell{72.0f, 20.0f};

// `element` refers into the document's tree, so this must not be kept beyond the frame or past
// anything that replaces the document.
struct Fields {
    zuv_ui::Ui& ui;
    InterfaceElement& element;
    bool changed = false;
};

void row_label(zuv_ui::Ui& ui, std::string_view text) {
    ui.label_in(kLabelCell, text, {.size = 12.0f, .color = widgets::caption_color()});
    ui.same_line();
}

// `shown` is taken by value because it doubles as the edit buffer. `key` is the attribute written
// and names the widget, while `label` is the caption and names the mark; the mark therefore stays
// "interface_field Text" whether the key is "text" or "_text".
void text_row(Fields& f, std::string_view label, std::string_view key, std::string shown) {
    f.ui.horizontal([&](zuv_ui::Ui& ui) {
        row_label(ui, label);
        if (ui.text_edit(fmt::format("interface_field {}", key), shown).changed) {
            f.element.set_attribute(key, shown);
            f.changed = true;
        }
        widgets::mark(ui, fmt::format("interface_field {}", label));
    });
}

std::string shown_property(const InterfaceElement& element, std::string_view name) {
    return std::string(element_property(element.attributes, name).value_or(""));
}

// A missing colour is shown as opaque white, but nothing is written until the picker reports a
// change, so looking at an element does not give it a colour.
void color_row(Fields& f, std::string_view label, std::string_view key) {
    std::array<std::uint8_t, 4> rgba =
        interface_color_bytes(element_property(f.element.attributes, key));
    f.ui.horizontal([&](zuv_ui::Ui& ui) {
        row_label(ui, label);
        if (ui.color_button(fmt::format("interface_colour {}", key), rgba).changed) {
            f.element.set_attribute(key, interface_color_text(rgba));
            f.changed = true;
        }
        widgets::mark(ui, fmt::format("interface_colour {}", label));
        ui.same_line();
        // Read after the picker ran, so the figure follows an edit in the same frame: an alpha of
        // 128 gives 128 / 255 * 100 = 50.2, shown as 50%.
        ui.label(fmt::format("\u03B1 {:.0f}%", rgba[3] / 255.0 * 100.0),
                 {.size = 11.0f, .color = widgets::muted_color()});
    });
}

void sprite_rows(Fields& f, const EditorState& state) {
    zuv_ui::Ui& ui = f.ui;
    std::optional<std::string_view> src = f.element.attribute("src");
    // "src" wins over "sprite", and edits go to "src", so an element that had just "sprite" is
    // read from "src" once it has been edited.
    if (!src) src = f.element.attribute("sprite");
    // A copy, since `src` is a view of the element's own text and the rows below may replace that
    // text.
    std::string shown(src.value_or(""));
    ui.horizontal([&](zuv_ui::Ui& ui) {
        ui.label("Sprite", {.size = 12.0f, .color = widgets::caption_color()});
        ui.same_line();
        if (ui.text_edit("interface_field src", shown).changed) {
            f.element.set_attribute("src", shown);
            f.changed = true;
        }
        widgets::mark(ui, "interface_field Sprite");
    });
    ui.combo(widgets::kInterfaceSpriteId, widgets::kInterfaceSpriteHint, [&](zuv_ui::Ui& ui) {
        for (const std::string& path : interface_sprite_choices(state.assets)) {
            if (ui.selectable(path, path == shown).clicked) {
                f.element.set_attribute("src", path);
                f.changed = true;
            }
            widgets::mark(ui, fmt::format("interface_sprite_choice {}", path));
        }
    });
    widgets::mark(ui, widgets::kInterfaceSpriteId);
}

void slider_rows(Fields& f) {
    zuv_ui::Ui& ui = f.ui;
    const InterfaceElement& element = f.element;
    float opacity = 1.0f;
    if (auto text = element_property(element.attributes, "opacity")) {
        // strtof needs a terminated string, which a view does not promise.
        const std::string value(*text);
        char* end = nullptr;
        const float parsed = std::strtof(value.c_str(), &end);
        // The number counts only if it uses up the whole text: "0.5" gives 0.5, while "50%" stops
        // at the percent sign and leaves the default of 1.
        if (!value.empty() && end == value.c_str() + value.size()) opacity = parsed;
    }
    ui.horizontal([&](zuv_ui::Ui& ui) {
        row_label(ui, "Opacity");
        if (ui.slider("interface_opacity", opacity, 0.0f, 1.0f).changed) {
            f.element.set_attribute("opacity", fmt::format("{:.3f}", opacity));
            f.changed = true;
        }
        widgets::mark(ui, "interface_field Opacity");
    });
    // A missing radius and one that cannot be read as a length both start the slider at 0.
    float rounding = element_property(element.attributes, "border-radius")
                         .and_then([](std::string_view t) { return length_value(t, 16.0f); })
                         .value_or(0.0f);
    ui.horizontal([&](zuv_ui::Ui& ui) {
        row_label(ui, "Rounding");
        if (ui.slider("interface_rounding", rounding, 0.0f, 64.0f).changed) {
            // An edit stores pixels with one decimal, whatever form the text had before: 12
            // becomes "12.0px".
            f.element.set_attribute("border-radius", fmt::format("{:.1f}px", rounding));
            f.changed = true;
        }
        widgets::mark(ui, "interface_field Rounding");
        ui.same_line();
        ui.label("px", {.size = 11.0f, .color = widgets::muted_color()});
    });
}

}  // namespace

std::vector<std::string> interface_sprite_choices(const std::vector<std::string>& assets) {
    std::vector<std::string> images;
    for (const std::string& path : assets) {
        // The lowered copy serves the comparison alone; "Logo.PNG" is listed with the spelling the
        // asset has.
        const std::string lower = zuv_core::lower_case(path);
        if (lower.ends_with(".png") || lower.ends_with(".jpg") || lower.ends_with(".jpeg"))
            images.push_back(path);
    }
    return images;
}

std::array<std::uint8_t, 4> interface_color_bytes(std::optional<std::string_view> text) {
    // Missing text and text that is no hex colour end alike, as opaque white. For "#ff000080" the
    // premultiplied red is 128, so the first seven characters are read again for 255, and the
    // result is {255, 0, 0, 128}.
    const std::optional<Color32> colour = text.and_then(parse_hex_color);
    if (!colour) return {255, 255, 255, 255};
    // The picker takes straight alpha, while the parsed colour is stored
    // premultiplied: its red, green and blue are read again as an opaque
    // colour, so an untouched colour writes its own digits back instead of
    // darkening by its alpha on every edit.
    const Color32 straight = parse_hex_color(text->substr(0, 7)).value_or(*colour);
    return {straight.r, straight.g, straight.b, colour->a};
}

// Each byte takes two digits, zero padded, so 10 is written "0a"; {255, 0, 0, 128} gives
// "#ff000080", which interface_color_bytes reads back as the same four bytes.
std::string interface_color_text(const std::array<std::uint8_t, 4>& rgba) {
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", rgba[0], rgba[1], rgba[2], rgba[3]);
}

void interface_properties_panel(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state) {
    widgets::caps_label(ui, "INTERFACE PROPERTIES");
    ui.space(6.0f);
    if (!ui_state.interface_editor) return;
    InterfaceEditor& editor = *ui_state.interface_editor;
    ui.label(editor.path, {.size = 11.0f, .color = widgets::muted_color()});
    interface_tab_buttons(ui, editor, state);
    // An edit here replaces the source with the written tree, so after a parse error it would
    // overwrite the text the user has still to correct.
    if (editor.parse_error || editor.live_preview) {
        ui.label("Switch to valid source and exit Live Preview to edit properties.");
        widgets::mark(ui, "interface_properties_locked");
        return;
    }
    if (!editor.selection) {
        ui.label("Select an element in the canvas or hierarchy.",
                 {.size = 11.0f, .color = widgets::muted_color()});
        widgets::mark(ui, "interface_properties_hint");
        return;
    }
    ui.separator();
    // The pointer leads into the live document, so the rows edit the tree itself. A path that
    // names no element ends the panel here.
    InterfaceElement* element =
        editor.document ? find_element_by_path(*editor.document, *editor.selection) : nullptr;
    if (!element) return;
    ui.label(element->attribute("id").value_or(element->name),
             {.family = kInterSemiBold, .color = look::strong()});
    widgets::mark(ui, "interface_properties_heading");

    Fields f{ui, *element};
    // The selection's path scopes the widgets, so a field of one element is not taken for the same
    // field of the next one selected.
    ui.with_id(*editor.selection, [&](zuv_ui::Ui&) {
        if (f.element.name == "image") sprite_rows(f, state);
        // A label may hold its text as its content: that is shown and
        // edited where it is.
        const bool content = !f.element.attribute("text") && f.element.attribute("_text");
        // With neither attribute present the key is "text", so typing into the empty field adds
        // that attribute.
        text_row(f, "Text", content ? "_text" : "text",
                 content ? std::string(*f.element.attribute("_text"))
                         : shown_property(f.element, "text"));
        text_row(f, "Width", "width", shown_property(f.element, "width"));
        text_row(f, "Height", "height", shown_property(f.element, "height"));
        text_row(f, "X", "x", shown_property(f.element, "x"));
        text_row(f, "Y", "y", shown_property(f.element, "y"));
        color_row(f, "Color", "color");
        color_row(f, "Background", "background");
        slider_rows(f);
        text_row(f, "Class", "class", std::string(f.element.attribute("class").value_or("")));
    });
    // Checked once after all the rows, so several changes in one frame make one undo step. The
    // selection can stay, because setting attributes moves no element and its path still fits.
    if (f.changed && editor.document) {
        // The tree already is what was written: no parse follows.
        std::string previous = std::exchange(editor.source, zuv_xui::to_markup(*editor.document));
        editor.push_undo(std::move(previous));
    }
}

}  // namespace zuv_editor
