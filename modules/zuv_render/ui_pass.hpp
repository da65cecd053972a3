#pragma once
// The interface drawn over a finished frame: the "zuv ui" program, one
// pipeline per target format, the glyph (coverage) atlas and the colour
// atlas as textures, and per window two frame slots of "ui vertices" and
// "ui indices" buffers. The pass owns all of them and releases them when it
// goes.
//
// What it promises:
// - Positions are in points and land on points x pixels_per_point pixels;
//   each draw's clip becomes a scissor in pixels; colours are premultiplied
//   (blending one, one-minus-source-alpha).
// - Every draw samples the texture its zuv_xui::UiTexture names, found by
//   resolve(): the two atlases are the pass's own, project images and
//   registered textures come from the caller's UiTextureSources. Project
//   images and registered textures marked straight are premultiplied in the
//   shader; the rest are taken as premultiplied. A reference that resolves
//   to nothing draws with the white texture.
// - The coverage atlas is uploaded as white x coverage, so full coverage
//   gives the vertex colour itself; the colour atlas holds sRGB-encoded
//   premultiplied RGBA8. Each is uploaded when its version changes; the
//   atlas it replaces is released after the frames that may sample it.
// - A frame slot is keyed by (window id, frame index parity): two windows
//   painted in one frame never share buffers, and a slot is rewritten in
//   place when its key comes round again, by which time each window's
//   swapchain has finished the frame that read it (two frames in flight).
// - Input comes as a UiFrame (u32 indices per primitive) or as 16-bit
//   lists with a vertex offset per command, the shape of Dear ImGui's draw
//   data (meshes over 65,535 vertices); both become one UiDrawData of u32
//   indices, which is what is bound. A draw whose indices name a vertex its
//   mesh lacks is skipped whole; a trailing partial triangle is left out.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
// Whether the output is encoded as sRGB (a target that stores linear
// values) is the pipeline's, chosen by the target's format: the software
// driver shades both sides of a branch on a push constant for every pixel.
struct UiPush {
    std::array<float, 2> screen{};
    std::uint32_t flags = 0;
    std::uint32_t pad = 0;
};
static_assert(sizeof(UiPush) == 16);
inline constexpr std::uint32_t kUiStraightAlpha = 2;  // the bound texture is straight alpha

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

// A texture as the pass binds it.
struct UiSampled {
    VkDescriptorSet set = VK_NULL_HANDLE;
    bool straight_alpha = false;  // premultiplied in the shader
};

// Where the pass finds the textures that are not its own atlases. Either
// lookup may be empty (it finds nothing); `white` is what a reference that
// resolves to nothing draws with.
struct UiTextureSources {
    std::function<VkDescriptorSet(const std::string&)> image;  // project path -> set or null
    std::function<VkDescriptorSet(std::uint64_t)> registered;  // registered id -> set or null
    VkDescriptorSet white = VK_NULL_HANDLE;
};

// One draw of UiDrawData: `index_count` indices (whole triangles) from
// `first_index`, each naming vertex `vertex_offset` + index.
struct UiDraw {
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
    std::int64_t vertex_offset = 0;
    std::array<float, 4> clip{};  // x0, y0, x1, y1 in points
    zuv_xui::UiTexture texture{};
};

// What the pass draws, in its own form: every mesh's vertices and u32
// indices one after another, and the draws over them in drawing order.
// Filled by append_ui_frame and append_ui_list16, which check the indices.
struct UiDrawData {
    std::vector<zuv_xui::UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<UiDraw> draws;
    float pixels_per_point = 1.0f;
};

// One command of a 16-bit list: ImDrawCmd's ElemCount, IdxOffset,
// VtxOffset and clip rectangle, with the texture it samples.
struct UiCommand16 {
    std::uint32_t index_count = 0;
    std::uint32_t first_index = 0;
    std::uint32_t vertex_offset = 0;
    std::array<float, 4> clip{};  // x0, y0, x1, y1 in points
    zuv_xui::UiTexture texture{};
};

// Appends the frame's primitives (and takes its pixels per point).
void append_ui_frame(UiDrawData& out, const zuv_xui::UiFrame& frame);
// Appends one 16-bit list: its vertices, its indices widened to u32 and a
// draw per command. A command whose index range leaves the list, or one of
// whose indices plus its vertex offset names a vertex the list lacks, is
// skipped.
void append_ui_list16(UiDrawData& out, std::span<const zuv_xui::UiVertex> vertices,
                      std::span<const std::uint16_t> indices,
                      std::span<const UiCommand16> commands);

// The colour atlas's texels, checked: an error when the size does not match
// the pixels or is zero or too large.
Result<std::span<const std::byte>> ui_color_atlas_texels(const zuv_xui::UiColorAtlas& atlas);

class UiPass {
  public:
    // The module and the pipeline layout (the renderer's texture set layout
    // as set 0 and the UiPush range), and a descriptor pool for the atlases'
    // sets, which sample through `sampler` (the renderer's).
    static Result<std::unique_ptr<UiPass>> create(const Gfx& gfx,
                                                  VkDescriptorSetLayout texture_layout,
                                                  VkSampler sampler);
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;
    // The device must have finished every frame that used the pass.
    ~UiPass();

    // Make an atlas texture when the atlas has a version not uploaded (or
    // tried) yet. A failure is logged and the previous atlas stays.
    void update_atlas(const zuv_xui::UiAtlas& atlas);
    void update_color_atlas(const zuv_xui::UiColorAtlas& atlas);

    // The set a reference samples and how; a null set when it names nothing
    // (an atlas not uploaded, an image not loaded, an unknown id).
    UiSampled resolve(const zuv_xui::UiTexture& texture, const UiTextureSources& sources) const;

    // Records the draws over the target (COLOR_ATTACHMENT_OPTIMAL before and
    // after; rendering must not be active) with the frame slot of `window`
    // and `frame_index`'s parity.
    Result<void> record(VkCommandBuffer cmd, std::uint64_t frame_index, const ViewTarget& target,
                        const UiDrawData& data, const UiTextureSources& sources,
                        std::uint32_t window = 0);
    Result<void> record(VkCommandBuffer cmd, std::uint64_t frame_index, const ViewTarget& target,
                        const zuv_xui::UiFrame& frame, const UiTextureSources& sources,
                        std::uint32_t window = 0);

    // How often the coverage atlas was uploaded, and the version on the GPU.
    std::uint64_t atlas_uploads() const { return glyphs_.uploads; }
    std::optional<std::uint64_t> atlas_version() const { return glyphs_.version; }
    std::uint64_t color_atlas_uploads() const { return colors_.uploads; }
    std::optional<std::uint64_t> color_atlas_version() const { return colors_.version; }
    // A frame slot's buffers; null until a frame drew something with it.
    const Buffer* vertex_buffer(std::uint32_t window, std::uint32_t parity) const;
    const Buffer* index_buffer(std::uint32_t window, std::uint32_t parity) const;

  private:
    struct Slot {
        std::optional<Buffer> vertices;
        std::optional<Buffer> indices;
    };
    struct Atlas {
        Image image;
        VkDescriptorSet set = VK_NULL_HANDLE;
    };
    struct AtlasState {
        std::optional<Atlas> atlas;
        std::optional<std::uint64_t> version;  // on the GPU
        std::optional<std::uint64_t> tried;    // the last version made or failed
        std::uint64_t uploads = 0;
    };
    using SlotKey = std::pair<std::uint32_t, std::uint32_t>;  // window, frame parity

    UiPass(const Gfx& gfx, VkSampler sampler) : gfx_(gfx), sampler_(sampler) {}
    Result<void> init(VkDescriptorSetLayout texture_layout);
    Result<VkPipeline> pipeline_for(VkFormat format);
    Result<void> reserve(Slot& slot, VkDeviceSize vertex_bytes, VkDeviceSize index_bytes);
    // Makes the state's atlas with `upload` unless `version` was tried.
    void update(AtlasState& state, std::uint64_t version, std::string_view name,
                const std::function<Result<Image>()>& upload);
    Result<Atlas> make_atlas(Image image);
    // Frees the set and the image now, or after the frames that may use
    // them when `retire`.
    void release(Atlas& atlas, bool retire);
    void release(Slot& slot);

    const Gfx& gfx_;
    VkSampler sampler_ = VK_NULL_HANDLE;  // the renderer's
    VkDescriptorSetLayout texture_layout_ = VK_NULL_HANDLE;
    zuv_graphics::ShaderModule module_;
    zuv_graphics::PipelineLayout layout_;
    zuv_graphics::DescriptorPool pool_;
    // Held while the pool lives, for queued releases that free sets into it.
    std::shared_ptr<const bool> pool_alive_ = std::make_shared<const bool>(true);
    std::map<std::uint32_t, zuv_graphics::Pipeline> pipelines_;  // by colour format
    AtlasState glyphs_;
    AtlasState colors_;
    std::map<SlotKey, Slot> slots_;
};

}  // namespace zuv_render
