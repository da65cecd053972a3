/*
 * Translates the facade's Style into ImGui's own style and readies the fonts it names. The context
 * keeps a copy of the Style, then a local ImGuiStyle is filled in layers: the light or dark
 * defaults first, the spacing, shapes and colour roles over them. The finished result is stored in
 * this context's ImGui state in one assignment. The default font and the text sizes follow, once
 * the caller's ImGui context is current again.
 */
#include <imgui.h>

#include "zuv_ui/context.hpp"
#include "zuv_ui/detail/imgui_bridge.hpp"

namespace zuv_ui {

using detail::im;
using detail::straight;

void Context::set_style(const Style& s) {
    style_ = s;
    // ImGui works on one global current context. This one is made current so that GetStyle() below
    // yields its style and not another context's, and the caller's is put back afterwards, so a
    // call in the middle of other ImGui work does not redirect it.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    // Built from scratch and not from the style in place, so a second call with another scheme
    // carries nothing over from the first.
    ImGuiStyle st;
    if (s.light) {
        ImGui::StyleColorsLight(&st);
    } else {
        ImGui::StyleColorsDark(&st);
    }

    // With an interact_height of 24 and a 13-point body font the vertical padding is (24 - 13) *
    // 0.5 = 5.5, and a field is 13 + 2 * 5.5 = 24 high. With an interact_height of 0 the term is
    // negative and button_padding.y wins.
    const float font = s.fonts.body.size;
    st.ItemSpacing = im(s.item_spacing);
    // The library has one frame padding: the buttons' horizontal padding,
    // and a vertical one that gives a body-text field the minimum height.
    st.FramePadding =
        ImVec2(s.button_padding.x, std::max(s.button_padding.y, (s.interact_height - font) * 0.5f));
    st.WindowPadding = ImVec2(s.window_margin, s.window_margin);
    st.ItemInnerSpacing = ImVec2(s.icon_spacing, s.icon_spacing);
    st.FrameRounding = s.widget_rounding;
    st.GrabRounding = s.widget_rounding;
    st.ScrollbarRounding = s.widget_rounding;
    st.TabRounding = s.widget_rounding;
    st.ChildRounding = s.widget_rounding;
    st.FrameBorderSize = s.widget_stroke;
    st.WindowRounding = s.window_rounding;
    st.WindowBorderSize = s.window_stroke;
    st.PopupRounding = s.menu_rounding;
    st.PopupBorderSize = s.window_stroke;
    st.ChildBorderSize = s.window_stroke;
    st.IndentSpacing = 14;
    st.DisabledAlpha = s.disabled_alpha;

    // ImGui blends with straight alpha while Style holds premultiplied colours, so each one goes
    // through straight(); passed on unchanged, translucent colours would come out too dark.
    ImVec4* c = st.Colors;
    c[ImGuiCol_Text] = straight(s.text);
    c[ImGuiCol_TextDisabled] = straight(s.weak_text);
    c[ImGuiCol_WindowBg] = straight(s.window_background);
    // Fully transparent, so a child region shows the background of the window it lies in.
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = straight(s.window_background);
    c[ImGuiCol_Border] = straight(s.window_stroke_color);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_FrameBg] = straight(s.extreme_background);
    c[ImGuiCol_FrameBgHovered] = straight(s.hovered.fill);
    c[ImGuiCol_FrameBgActive] = straight(s.active.fill);
    c[ImGuiCol_TitleBg] = straight(s.panel_background);
    c[ImGuiCol_TitleBgActive] = straight(s.panel_background);
    c[ImGuiCol_TitleBgCollapsed] = straight(s.panel_background);
    c[ImGuiCol_MenuBarBg] = straight(s.panel_background);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ScrollbarGrab] = straight(s.inactive.fill);
    c[ImGuiCol_ScrollbarGrabHovered] = straight(s.hovered.outline);
    c[ImGuiCol_ScrollbarGrabActive] = straight(s.active.outline);
    c[ImGuiCol_CheckMark] = straight(s.selection_stroke_color);
    c[ImGuiCol_SliderGrab] = straight(s.selection_stroke_color);
    c[ImGuiCol_SliderGrabActive] = straight(s.active.outline);
    c[ImGuiCol_Button] = straight(s.inactive.weak_fill);
    c[ImGuiCol_ButtonHovered] = straight(s.hovered.weak_fill);
    c[ImGuiCol_ButtonActive] = straight(s.active.weak_fill);
    c[ImGuiCol_Header] = straight(s.selection_fill);
    c[ImGuiCol_HeaderHovered] = straight(s.hovered.fill);
    c[ImGuiCol_HeaderActive] = straight(s.active.fill);
    c[ImGuiCol_Separator] = straight(s.noninteractive.outline);
    c[ImGuiCol_SeparatorHovered] = straight(s.hovered.outline);
    c[ImGuiCol_SeparatorActive] = straight(s.active.outline);
    c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_Tab] = straight(s.inactive.weak_fill);
    c[ImGuiCol_TabHovered] = straight(s.hovered.fill);
    c[ImGuiCol_TabActive] = straight(s.active.fill);
    c[ImGuiCol_TextSelectedBg] = straight(s.selection_fill);
    c[ImGuiCol_NavHighlight] = straight(s.selection_stroke_color);
    c[ImGuiCol_ModalWindowDimBg] = straight(s.popup_shadow);
    ImGui::GetStyle() = st;
    ImGui::SetCurrentContext(previous);

    fonts_->set_default(s.fonts.body.family, s.fonts.body.size);
    // Asks for the size of every text style up front, so that the first text drawn in a heading or
    // small style need not be what requests it.
    for (const FontStyle* f :
         {&s.fonts.heading, &s.fonts.body, &s.fonts.button, &s.fonts.small, &s.fonts.monospace}) {
        fonts_->preload(f->family, f->size);
    }
}

}  // namespace zuv_ui
