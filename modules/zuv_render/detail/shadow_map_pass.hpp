#pragma once
// The shadow map of one light: a depth image and the depth-only pipelines
// that draw the view's opaque casters into it. The pass owns both and
// releases them when it goes.

#include <cstdint>
#include <memory>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"

namespace zuv_render {

using zuv_base::Mat4;
using zuv_base::Result;
using zuv_graphics::Gfx;
using zuv_graphics::Image;

class FrameResources;
struct ViewInputs;

class ShadowMapPass {
  public:
    // The "scene shadow map" image (D32_SFLOAT, `size` square, left in
    // SHADER_READ_ONLY_OPTIMAL) and the pipelines, on the resources' shader
    // module and pipeline layout.
    static Result<std::unique_ptr<ShadowMapPass>> create(const Gfx& gfx,
                                                         const FrameResources& resources,
                                                         std::uint32_t size);
    ShadowMapPass(const ShadowMapPass&) = delete;
    ShadowMapPass& operator=(const ShadowMapPass&) = delete;
    // Releases the image and the pipelines; the device must have finished
    // every frame that used the pass.
    ~ShadowMapPass() = default;

    VkImageView depth_view() const { return depth_.view; }

    // Records the view's casters seen by `light_view_proj`, whose frame
    // record sits at `frame_offset` of the resources' frame set: the
    // caster batches, one instanced draw each (each instance pushed on its
    // own without an instance buffer), then the terrain. Rendering must not
    // be active; the map is back in SHADER_READ_ONLY_OPTIMAL afterwards.
    void record(VkCommandBuffer cmd, const ViewInputs& inputs, std::uint32_t frame_offset) const;

  private:
    friend struct RendererTestAccess;  // compares pictures with culling off

    ShadowMapPass(const Gfx& gfx, const FrameResources& resources, std::uint32_t size);
    Result<void> init();

    const Gfx& gfx_;
    const FrameResources& r_;
    VkPipelineLayout layout_ = VK_NULL_HANDLE;  // the resources'
    std::uint32_t size_ = 0;
    Image depth_;
    // Casters with an alpha cut-off run the fragment test; the others and
    // the terrain write depth with no fragment stage at all.
    zuv_graphics::Pipeline alpha_tested_;
    zuv_graphics::Pipeline alpha_tested_instanced_;
    zuv_graphics::Pipeline solid_;
    zuv_graphics::Pipeline solid_instanced_;
    // Closed shapes drawn whole with no mirroring: the front faces alone
    // leave the same depth, and the back half of the triangles is never
    // rasterised.
    zuv_graphics::Pipeline closed_;
    zuv_graphics::Pipeline closed_instanced_;
    bool cull_closed_ = true;
    zuv_graphics::Pipeline terrain_;
};

}  // namespace zuv_render
