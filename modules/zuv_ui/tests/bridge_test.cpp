#include <gtest/gtest.h>

#include <cstdint>

#include "zuv_ui/detail/imgui_bridge.hpp"

namespace zuv_ui::detail {
namespace {

// The inline packing must give the library's own packing of the straight
// colour for every channel value at every alpha, or premultiplied mesh
// and text colours shift by a step.
TEST(ImGuiBridge, PackedStraightColoursMatchTheLibrarysPacking) {
    int differing = 0;
    for (int a = 0; a < 256; ++a) {
        for (int v = 0; v < 256; ++v) {
            const Color32 c{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v),
                            static_cast<std::uint8_t>(v / 2), static_cast<std::uint8_t>(a)};
            const ImU32 library = ImGui::ColorConvertFloat4ToU32(straight(c));
            if (straight_u32(c) != library && ++differing <= 5) {
                ADD_FAILURE() << "value " << v << " alpha " << a << ": " << std::hex
                              << straight_u32(c) << " against " << library;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace zuv_ui::detail
