#pragma once
// The reference of the idle editor frame: a window of its own that paints a
// frame of the editor's UI (the same lists of triangles, clip rectangles
// and font atlas) through Dear ImGui's own Vulkan backend, as a Dear ImGui
// program does: one render pass that clears the swapchain image and draws
// the lists, then the present. Its device is the first the Vulkan loader
// lists (lavapipe on the build machines), in this process, so that the
// driver's threads count in the process's CPU time as the editor's do.
//
// The backend of Dear ImGui 1.86 samples its font atlas for every draw (it
// has no user textures), so the editor's scene picture is painted from the
// atlas too: the same pixels covered, another texture read.

#include <cstdint>
#include <memory>
#include <string>

#include "zuv_ui/draw_data.hpp"

namespace bench_editor_start {

class ImguiReference {
  public:
    // A window of `width` x `height` pixels drawing `frame` with `atlas`;
    // none, with the reason in `error`, when the device or the window
    // cannot be had.
    static std::unique_ptr<ImguiReference> open(std::uint32_t width, std::uint32_t height,
                                                const zuv_ui::DrawData& frame,
                                                const zuv_ui::FontAtlasImage& atlas,
                                                std::string& error);
    ~ImguiReference();
    ImguiReference(const ImguiReference&) = delete;
    ImguiReference& operator=(const ImguiReference&) = delete;

    // One frame painted and presented; false when presenting failed.
    bool frame();
    // Returns once the device has finished every frame.
    void wait_idle();

  private:
    struct State;
    explicit ImguiReference(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace bench_editor_start
