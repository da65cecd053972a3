#pragma once
// The game interface drawn over a finished frame: the "zuv ui" program, one
// pipeline per target format, the glyph atlas as a texture and two frame
// slots of "ui vertices" and "ui indices" buffers. The pass owns all of
// them and releases them when it goes.
//
// It reads zuv_xui::UiFrame: positions are in points and land on
// points x pixels_per_point pixels, each primitive's clip becomes a scissor
// in pixels, and colours are premultiplied (blending one,
// one-minus-source-alpha). Project images are sampled as straight alpha and
// premultiplied in the shader; the atlas's coverage is uploaded as white x
// coverage, so full coverage gives the vertex colour itself.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_xui/runtime/frame.hpp"

namespace zuv_render {

using zuv_base::Result;
using zuv_graphics::Buffer;
using zuv_graphics::Gfx;
using zuv_graphics::Image;

struct ViewTarget;

inline constexpr std::string_view kUiLogTarget = "zuv_render::vulkan::ui";
inline constexpr std::string_view kUiProgramLabel = "zuv ui";
// Larger atlases than every device can sample are refused.
inline constexpr std::uint64_t kMaxUiAtlasSide = 4096;
inline constexpr VkDeviceSize kMinUiBufferSize = 65536;

// The program's push constants: the target's size in points and the flags.
struct UiPush {
    std::array<float, 2> screen{};
    std::uint32_t flags = 0;
    std::uint32_t pad = 0;
};
static_assert(sizeof(UiPush) == 16);
inline constexpr std::uint32_t kUiEncodeSrgb = 1;     // the target stores linear values
inline constexpr std::uint32_t kUiStraightAlpha = 2;  // the bound image is a project image

// The scissor of a clip rectangle in points: scaled to pixels, widened to
// whole pixels and clamped to the target; none when nothing of it is left.
std::optional<VkRect2D> ui_scissor(const std::array<float, 4>& clip, float pixels_per_point,
                                   std::uint32_t width, std::uint32_t height);

// The atlas's f32 coverage as RGBA8 texels of white x coverage (rounded to
// the nearest step, out-of-range and NaN coverage clamped); an error when
// the size does not match the pixels or is zero or too large.
Result<std::vector<std::byte>> ui_atlas_texels(const zuv_xui::UiAtlas& atlas);

// The size of a frame slot's buffer for `needed` bytes: the next power of
// two, at least kMinUiBufferSize.
VkDeviceSize ui_buffer_size(VkDeviceSize needed);

// Formats whose stores encode linear values as sRGB.
bool is_srgb_format(VkFormat format);

class UiPass {
  public:
    // The module and the pipeline layout (the renderer's texture set layout
    // as set 0 and the UiPush range), and a descriptor pool for the atlas's
    // set, which samples through `sampler` (the renderer's).
    static Result<std::unique_ptr<UiPass>> create(const Gfx& gfx,
                                                  VkDescriptorSetLayout texture_layout,
                                                  VkSampler sampler);
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;
    // The device must have finished every frame that used the pass.
    ~UiPass();

    // Makes the atlas texture when `atlas` has a version not uploaded (or
    // tried) yet. A failure is logged and the previous atlas stays.
    void update_atlas(const zuv_xui::UiAtlas& atlas);

    // The set of a project image, or null when it is not loaded.
    using ImageSets = std::function<VkDescriptorSet(const std::string&)>;

    // Records `frame` over the target (COLOR_ATTACHMENT_OPTIMAL before and
    // after; rendering must not be active). `frame_index` picks the frame
    // slot as the view recording does; `white_set` is drawn with when an
    // image or the atlas is missing.
    Result<void> record(VkCommandBuffer cmd, std::uint64_t frame_index, const ViewTarget& target,
                        const zuv_xui::UiFrame& frame, const ImageSets& image_sets,
                        VkDescriptorSet white_set);

    // How often an atlas was uploaded, and the version on the GPU.
    std::uint64_t atlas_uploads() const { return atlas_uploads_; }
    std::optional<std::uint64_t> atlas_version() const { return atlas_version_; }
    // The frame slot's buffers (none until a frame drew something with it).
    const std::optional<Buffer>& vertex_buffer(std::size_t slot) const {
        return slots_[slot].vertices;
    }
    const std::optional<Buffer>& index_buffer(std::size_t slot) const {
        return slots_[slot].indices;
    }

  private:
    struct Slot {
        std::optional<Buffer> vertices;
        std::optional<Buffer> indices;
    };
    struct Atlas {
        Image image;
        VkDescriptorSet set = VK_NULL_HANDLE;
    };

    UiPass(const Gfx& gfx, VkSampler sampler) : gfx_(gfx), sampler_(sampler) {}
    Result<void> init(VkDescriptorSetLayout texture_layout);
    Result<VkPipeline> pipeline_for(VkFormat format);
    Result<void> reserve(Slot& slot, VkDeviceSize vertex_bytes, VkDeviceSize index_bytes);
    void release(Atlas& atlas);
    void release(Slot& slot);

    const Gfx& gfx_;
    VkSampler sampler_ = VK_NULL_HANDLE;  // the renderer's
    VkDescriptorSetLayout texture_layout_ = VK_NULL_HANDLE;
    zuv_graphics::ShaderModule module_;
    zuv_graphics::PipelineLayout layout_;
    zuv_graphics::DescriptorPool pool_;
    std::map<std::uint32_t, zuv_graphics::Pipeline> pipelines_;  // by colour format
    std::optional<Atlas> atlas_;
    std::optional<std::uint64_t> atlas_version_;
    std::optional<std::uint64_t> atlas_tried_;  // the last version made or failed
    std::uint64_t atlas_uploads_ = 0;
    // With two frames in flight, a slot's last reader has finished by the
    // time its frame index comes round again, so it is rewritten in place.
    std::array<Slot, 2> slots_;
};

}  // namespace zuv_render
