#pragma once
// The frame's interface drawing: the laid-out boxes become clipped triangle
// meshes in points over either the glyph atlas or named project images,
// published as the world's UiFrame together with the host's atlas copy.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zuv_ecs/world.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_xui/runtime/frame.hpp"
#include "zuv_xui/runtime/runtime.hpp"
#include "zuv_xui/style/layout.hpp"

namespace zuv_xui::runtime {

// An image of this update and its size in pixels (0 x 0 when unreadable).
struct MeasuredImage {
    std::string path;
    float width = 0.0f;
    float height = 0.0f;
};

// The size of every image element's source in box order, each source once.
// A size is read from the file's header the first time the host meets the
// path and kept for the host's life, failures included.
std::vector<MeasuredImage> measure_images(UiHost& host,
                                          const zuv_resource::ProjectResources& resources,
                                          const InterfaceLayout& layout);

// What the drawing of one update needs beyond the layout.
struct FrameInputs {
    const UiScreen* screen = nullptr;
    // The owner camera's classes by element id; none without an owner
    // instance.
    const std::unordered_map<std::string, std::vector<std::string>>* classes = nullptr;
    // Indices into the layout's boxes of the boxes under the pointer.
    std::vector<std::size_t> hits;
};

// Draws the layout with the host's fonts, hover and press state, brings the
// atlas copy up to date, and returns the frame to publish.
UiFrame draw_interface_frame(UiHost& host, const zuv_resource::ProjectResources& resources,
                             const InterfaceLayout& layout, const FrameInputs& inputs);

// Brings the host's atlas copy up to the font system's atlas, raising its
// version when anything changed.
void follow_atlas(UiHost& host);

// The frame with nothing to show: no primitives and an empty atlas of
// version 0.
UiFrame empty_frame(const UiScreen& screen);

// Inserts the frame, replacing the previous one.
void publish_frame(zuv_ecs::World& world, UiFrame frame);

}  // namespace zuv_xui::runtime
