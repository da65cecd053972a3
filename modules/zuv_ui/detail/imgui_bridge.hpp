#pragma once
// The facade's conversions at the library's boundary. Included only by the
// facade's own sources (the library's header is theirs alone).

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zuv_ui/draw_data.hpp"
#include "zuv_ui/types.hpp"

namespace zuv_ui::detail {

// The library's colours are straight alpha.
inline ImVec4 straight(Color32 c) {
    if (c.a == 0) return {0, 0, 0, 0};
    const float a = c.a / 255.0f;
    auto un = [a](std::uint8_t v) { return std::min(1.0f, v / 255.0f / a); };
    return {un(c.r), un(c.g), un(c.b), a};
}
// The packed form of straight(c), as the library packs a float colour
// (each channel saturated, then rounded: (int)(x * 255 + 0.5)), but inline:
// meshes convert every vertex. An opaque colour packs to its own bytes.
inline ImU32 straight_u32(Color32 c) {
    if (c.a == 255) return IM_COL32(c.r, c.g, c.b, 255);
    const ImVec4 f = straight(c);
    auto pack = [](float x) {
        return static_cast<ImU32>(static_cast<int>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f));
    };
    return (pack(f.x) << IM_COL32_R_SHIFT) | (pack(f.y) << IM_COL32_G_SHIFT) |
           (pack(f.z) << IM_COL32_B_SHIFT) | (pack(f.w) << IM_COL32_A_SHIFT);
}

// straight_u32 in the scope's alpha, as the library fades its own colours:
// what a disabled scope draws in the caller's colours fades with it.
inline ImU32 scoped_u32(Color32 c) {
    return ImGui::GetColorU32(straight_u32(c));
}

// The menu opened last (the library's id of its popup) and its button,
// kept in the context's memory under menu_anchor_key().
struct MenuAnchor {
    ImGuiID popup = 0;
    Rect button{};
};
inline Id menu_anchor_key() {
    return child_id("zuv_ui", "menu anchor");
}

// The items the first press of a run of primary presses landed on (the
// library's ids), under first_press_key(): a later press of the run is a
// double click of an item only when the first landed on it too. `taking`
// in the frame of that first press, while its items answer.
struct FirstPress {
    std::vector<std::uint32_t> items;
    bool taking = false;
};
inline Id first_press_key() {
    return child_id("zuv_ui", "first press");
}

inline ImVec2 im(Vec2 v) {
    return {v.x, v.y};
}
inline Vec2 vec(ImVec2 v) {
    return {v.x, v.y};
}

// Texture references travel through ImTextureID: 0 is the font atlas; any
// other value holds the registered id (or the user texture's number)
// shifted left by two, the straight-alpha flag in bit 0 and the user
// texture flag in bit 1.
inline ImTextureID encode(TextureRef t) {
    if (t.user != 0) {
        return reinterpret_cast<ImTextureID>(
            static_cast<std::uintptr_t>((std::uint64_t{t.user} << 2) | 2u | 1u));
    }
    if (t.id == 0) return reinterpret_cast<ImTextureID>(std::uintptr_t{0});
    return reinterpret_cast<ImTextureID>(
        static_cast<std::uintptr_t>((t.id << 2) | (t.straight_alpha ? 1u : 0u)));
}
inline TextureRef decode(ImTextureID id) {
    const auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(id));
    if (v == 0) return TextureRef::font_atlas();
    if ((v & 2) != 0) return TextureRef::user_texture(static_cast<std::uint32_t>(v >> 2) - 1);
    return TextureRef::registered(v >> 2, (v & 1) != 0);
}

// Makes a context current for the scope and restores the previous one, so
// several windows' contexts can be driven in turn.
class CurrentContext {
  public:
    explicit CurrentContext(ImGuiContext* ctx) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(ctx);
    }
    ~CurrentContext() { ImGui::SetCurrentContext(previous_); }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

  private:
    ImGuiContext* previous_;
};

}  // namespace zuv_ui::detail
