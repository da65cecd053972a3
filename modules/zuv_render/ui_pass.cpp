/*
 * Draws 2D interface meshes over an already rendered target with premultiplied blending. Frames
 * and 16-bit command lists are both flattened into a UiDrawData, whose draws share one vertex and
 * one index array; record copies these into buffers kept per window and frame parity, then issues
 * an indexed draw for each entry with a visible scissor. Atlases arrive separately, through
 * prepare_interface, and must be uploaded before the draws that sample them, which otherwise use
 * the white texture. The Renderer creates the pass on first need and stops trying after a failure.
 */
#include "zuv_render/ui_pass.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>

#include "zuv_base/log.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_graphics/pipeline.hpp"
#include "zuv_graphics/recorder.hpp"
#include "zuv_render/detail/pipelines.hpp"
#include "zuv_render/renderer.hpp"

namespace zuv_render {

using zuv_graphics::MemoryPlacement;
using zuv_graphics::vk_struct;
using zuv_xui::UiFrame;
using zuv_xui::UiPrimitive;
using zuv_xui::UiVertex;

namespace {

// The vertex shader reads screen and the fragment shader reads flags from the same push block. The
// range in the pipeline layout and the later push calls must name the same stages, so both use
// this constant.
constexpr VkShaderStageFlags kUiStages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

// Holds one vertex and two fragment shaders, selected by defines that end in the entry names
// pipeline_for asks for. Points become clip coordinates by position / screen * 2 - 1, so on a
// target 960 points wide x = 480 lands at 0. Both fragment shaders multiply premultiplied colours;
// fs_ui leaves the result linear for the target to encode. The push block has to match UiPush in
// layout.
constexpr std::string_view kUiProgram =
    R"GLSL(// Zuv interface shaders: premultiplied 2D meshes in points over the frame.
layout(push_constant) uniform UiPushBlock {
    vec2 screen;  // the target's size in points
    uint flags;   // 2: premultiply the sampled texel
    uint pad;
} ui;

#ifdef ZUV_VERTEX_vs_ui
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_color;
layout(location = 0) out vec2 out_uv;
layout(location = 1) out vec4 out_color;

vec3 srgb_to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), greaterThanEqual(c, vec3(0.04045)));
}

void main() {
    gl_Position = vec4(in_position / ui.screen * 2.0 - 1.0, 0.0, 1.0);
    out_uv = in_uv;
    // The colour is premultiplied in sRGB: it is made linear straight, then
    // premultiplied again, or a faded colour would blend darker than it is.
    vec3 straight = in_color.a > 0.0 ? min(in_color.rgb / in_color.a, vec3(1.0)) : vec3(0.0);
    out_color = vec4(srgb_to_linear(straight) * in_color.a, in_color.a);
}
#endif

// fs_ui_encode: for a target that stores linear values, encoded as sRGB.
#if defined(ZUV_FRAGMENT_fs_ui) || defined(ZUV_FRAGMENT_fs_ui_encode)
layout(set = 0, binding = 0) uniform texture2D tex;
layout(set = 0, binding = 1) uniform sampler smp;
layout(location = 0) in vec2 in_uv;
layout(location = 1) in vec4 in_color;
layout(location = 0) out vec4 out_color;

vec3 linear_to_srgb(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055,
               greaterThanEqual(c, vec3(0.0031308)));
}

void main() {
    vec4 t = texture(sampler2D(tex, smp), in_uv);
    if ((ui.flags & 2u) != 0u) t.rgb *= t.a;
    vec4 c = in_color * t;
#ifdef ZUV_FRAGMENT_fs_ui_encode
    c.rgb = linear_to_srgb(max(c.rgb, vec3(0.0)));
#endif
    out_color = c;
}
#endif
)GLSL";

// A primitive the pass draws: its indices all name one of its own vertices
// (a mesh that does not is skipped whole).
bool drawable(const UiPrimitive& p) {
    // Every index is tested, even one in a trailing partial triangle that would not be drawn: {0,
    // 1, 2, 7} over three vertices rejects the mesh.
    if (p.indices.size() < 3 || p.vertices.empty()) return false;
    const std::size_t n = p.vertices.size();
    return std::all_of(p.indices.begin(), p.indices.end(), [n](std::uint32_t i) { return i < n; });
}

// Whole triangles only.
std::uint32_t whole_triangles(std::size_t indices) {
    // Rounds down to a multiple of three: 5 indices give 3, and 2 give 0, which append_ui_list16
    // takes as nothing to draw.
    return static_cast<std::uint32_t>(indices - indices % 3);
}

}  // namespace

std::optional<VkRect2D> ui_scissor(const std::array<float, 4>& clip, float pixels_per_point,
                                   std::uint32_t width, std::uint32_t height) {
    // A scale of zero or below is raised to 0.1, so the clip does not collapse or flip. A NaN
    // scale comes through std::max unchanged and is caught by the test on the edges below.
    const double s = std::max(double(pixels_per_point), 0.1);
    // Left and top round down, right and bottom round up, so a partly covered pixel stays inside:
    // 10.2 to 20.1 becomes 10 to 21. The clamps are done in double, before the casts, because
    // converting a negative or too large value to an unsigned integer is undefined.
    const double x0 = std::max(std::floor(clip[0] * s), 0.0);
    const double y0 = std::max(std::floor(clip[1] * s), 0.0);
    const double x1 = std::min(std::ceil(clip[2] * s), double(width));
    const double y1 = std::min(std::ceil(clip[3] * s), double(height));
    // Written so that NaN edges leave nothing.
    if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
    // By now both edges are whole numbers with x0 below x1 and x1 at most the width, and likewise
    // for y, so the extent is at least one pixel and the rectangle lies inside the target.
    return VkRect2D{{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)},
                    {static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)}};
}

Result<std::vector<std::byte>> ui_atlas_texels(const zuv_xui::UiAtlas& atlas) {
    // The sides are bounded before they are multiplied. Without that, 2^33 x 2^31 would wrap to 0
    // texels and match an atlas with no pixels.
    if (atlas.width == 0 || atlas.height == 0 || atlas.width > kMaxUiAtlasSide ||
        atlas.height > kMaxUiAtlasSide) {
        return zuv_base::fail("an atlas of {} x {} texels cannot be drawn", atlas.width,
                              atlas.height);
    }
    const std::size_t texels = atlas.width * atlas.height;
    if (atlas.pixels.size() != texels * 4) {
        return zuv_base::fail("an atlas of {} x {} texels needs {} bytes, it has {}", atlas.width,
                              atlas.height, texels * 4, atlas.pixels.size());
    }
    std::vector<std::byte> out(texels * 4);
    for (std::size_t i = 0; i < texels; ++i) {
        float coverage = 0.0f;
        std::memcpy(&coverage, atlas.pixels.data() + i * 4, 4);
        // Written as a negated comparison so that NaN, for which every ordering test is false,
        // becomes 0 along with the negative values. lround must not see a NaN, as its result would
        // be unspecified.
        if (!(coverage > 0.0f)) coverage = 0.0f;
        coverage = std::min(coverage, 1.0f);
        const auto level = static_cast<std::byte>(std::lround(coverage * 255.0f));
        // The same level goes into all four channels, since white premultiplied by its coverage
        // equals the coverage in each of them. Tinting is then a plain multiplication by the
        // vertex colour.
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i * 4), 4, level);
    }
    return out;
}

VkDeviceSize ui_buffer_size(VkDeviceSize needed) {
    // Rounding up to a power of two lets a slot take some growth before reserve has to replace its
    // buffers. A need of 0 gives bit_ceil(0) = 1, which the minimum raises to a usable size.
    return std::max(kMinUiBufferSize, std::bit_ceil(needed));
}

bool is_srgb_format(VkFormat format) {
    // Decides who encodes the colour: for the formats listed the hardware converts linear output
    // on write, for the rest pipeline_for picks the shader that does it. A wrong answer would
    // encode twice or not at all.
    switch (format) {
        case VK_FORMAT_R8_SRGB:
        case VK_FORMAT_R8G8_SRGB:
        case VK_FORMAT_R8G8B8_SRGB:
        case VK_FORMAT_B8G8R8_SRGB:
        case VK_FORMAT_R8G8B8A8_SRGB:
        case VK_FORMAT_B8G8R8A8_SRGB:
        case VK_FORMAT_A8B8G8R8_SRGB_PACK32:
            return true;
        default:
            return false;
    }
}

void append_ui_frame(UiDrawData& out, const UiFrame& frame) {
    // The scale belongs to the whole UiDrawData, so a second frame appended to the same data
    // replaces it for the earlier draws as well.
    out.pixels_per_point = frame.pixels_per_point;
    for (const UiPrimitive& p : frame.primitives) {
        if (!drawable(p)) continue;
        const std::uint32_t count = whole_triangles(p.indices.size());
        // The sizes of both arrays are read before this primitive is added, which makes them its
        // first index and its vertex offset. Moving the insertions above this would point the draw
        // past its own mesh.
        out.draws.push_back({static_cast<std::uint32_t>(out.indices.size()), count,
                             static_cast<std::int64_t>(out.vertices.size()), p.clip, p.texture});
        out.vertices.insert(out.vertices.end(), p.vertices.begin(), p.vertices.end());
        out.indices.insert(out.indices.end(), p.indices.begin(), p.indices.begin() + count);
    }
}

void append_ui_list16(UiDrawData& out, std::span<const UiVertex> vertices,
                      std::span<const std::uint16_t> indices,
                      std::span<const UiCommand16> commands) {
    // Positions at which the list will start in the shared arrays. They are taken once, because
    // nothing is inserted until all its commands have been checked.
    const auto base = static_cast<std::int64_t>(out.vertices.size());
    const auto first = static_cast<std::uint32_t>(out.indices.size());
    bool any = false;
    for (const UiCommand16& c : commands) {
        const std::uint32_t count = whole_triangles(c.index_count);
        // Widening to size_t before the addition keeps a first index near the 32-bit limit from
        // wrapping round to a small sum. With six indices, a start of 4 and a count of 3 reach 7
        // and the command is skipped.
        if (count == 0 || std::size_t{c.first_index} + count > indices.size()) continue;
        const auto range = indices.subspan(c.first_index, count);
        // The range has at least three entries here, so max_element returns a valid position.
        // Testing the highest index is enough, since all the others in the range then name
        // vertices of the list too.
        const std::size_t highest = *std::max_element(range.begin(), range.end());
        if (std::size_t{c.vertex_offset} + highest >= vertices.size()) continue;
        out.draws.push_back(
            {first + c.first_index, count, base + c.vertex_offset, c.clip, c.texture});
        any = true;
    }
    // A list none of whose commands can be drawn leaves the data as it was, rather than adding
    // vertices and indices that no draw refers to.
    if (!any) return;
    out.vertices.insert(out.vertices.end(), vertices.begin(), vertices.end());
    // The whole index array is copied, not just the ranges drawn, because each draw's first index
    // counts from the list's start. The insertion widens the values to 32 bits.
    out.indices.insert(out.indices.end(), indices.begin(), indices.end());
}

Result<std::span<const std::byte>> ui_color_atlas_texels(const zuv_xui::UiColorAtlas& atlas) {
    if (atlas.width == 0 || atlas.height == 0 || atlas.width > kMaxUiAtlasSide ||
        atlas.height > kMaxUiAtlasSide) {
        return zuv_base::fail("a colour atlas of {} x {} texels cannot be drawn", atlas.width,
                              atlas.height);
    }
    const std::size_t bytes = atlas.width * atlas.height * 4;
    if (atlas.pixels.size() != bytes) {
        return zuv_base::fail("a colour atlas of {} x {} texels needs {} bytes, it has {}",
                              atlas.width, atlas.height, bytes, atlas.pixels.size());
    }
    // Returns a view of the atlas's own pixels, unlike ui_atlas_texels, which converts into a new
    // vector. The atlas must outlive the span and its pixels must stay unchanged while it is used.
    return std::as_bytes(std::span(atlas.pixels));
}

// ---- The pass ----------------------------------------------------------------

Result<std::unique_ptr<UiPass>> UiPass::create(const Gfx& gfx, VkDescriptorSetLayout texture_layout,
                                               VkSampler sampler) {
    // If init fails halfway, the unique_ptr destroys the pass with whatever it had made by then.
    // The destructor therefore has to cope with a pass that has no slots and no atlases.
    std::unique_ptr<UiPass> pass(new UiPass(gfx, sampler));
    if (auto made = pass->init(texture_layout); !made)
        return std::unexpected(std::move(made.error()));
    return pass;
}

Result<void> UiPass::init(VkDescriptorSetLayout texture_layout) {
    texture_layout_ = texture_layout;
    auto module = gfx_.create_shader_module(kUiProgram, kUiProgramLabel);
    if (!module) return std::unexpected(std::move(module.error()));
    module_ = zuv_graphics::ShaderModule(gfx_, *module);

    VkPushConstantRange push{kUiStages, 0, sizeof(UiPush)};
    auto pli = vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    pli.setLayoutCount = 1;
    pli.pSetLayouts = &texture_layout;
    pli.pushConstantRangeCount = 1;
    pli.pPushConstantRanges = &push;
    auto layout = zuv_graphics::make_pipeline_layout(gfx_, pli);
    if (!layout) return std::unexpected(std::move(layout.error()));
    layout_ = std::move(*layout);

    // Room for both atlases' sets and those replacing them while the
    // frames that sample the old ones finish.
    constexpr std::uint32_t kSets = 16;
    // Each set takes one image and one sampler, at bindings 0 and 1 of the shader, so both counts
    // equal the number of sets.
    const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kSets},
                                          {VK_DESCRIPTOR_TYPE_SAMPLER, kSets}};
    auto dpi = vk_struct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    // Sets are given back one at a time when an atlas is replaced, which Vulkan allows only for
    // pools created with this flag.
    dpi.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    dpi.maxSets = kSets;
    dpi.poolSizeCount = 2;
    dpi.pPoolSizes = sizes;
    auto pool = zuv_graphics::make_descriptor_pool(gfx_, dpi);
    if (!pool) return std::unexpected(std::move(pool.error()));
    pool_ = std::move(*pool);
    return {};
}

UiPass::~UiPass() {
    // The members are still whole while the destructor body runs, so pool_ can take the atlas sets
    // back here. Nothing is queued: buffers, images and sets go at once, so the GPU must have
    // finished with them.
    for (auto& [key, slot] : slots_) release(slot);
    if (glyphs_.atlas) release(*glyphs_.atlas, false);
    if (colors_.atlas) release(*colors_.atlas, false);
    // Pipelines, the layout, the pool (with its sets) and the module go
    // with their handles; queued set frees see the pool gone and skip.
}

// With retire set, the set and the image are handed to the device to go once the frames using them
// are done; without it both go immediately. The handle in the atlas is cleared either way, so a
// second release does not free the set twice.
void UiPass::release(Atlas& atlas, bool retire) {
    if (!retire) {
        if (atlas.set) (void)zuv_graphics::free_set(gfx_, pool_.get(), atlas.set);
        atlas.set = VK_NULL_HANDLE;
        gfx_.destroy_image(atlas.image);
        return;
    }
    if (atlas.set) {
        // The callback may run after the pass is gone, so it captures the handles by value and not
        // the pass itself. The weak pointer tells it whether the pool still exists, as destroying
        // a pool frees its sets.
        gfx_.release_after_use([&gfx = gfx_, pool = pool_.get(), set = atlas.set,
                                alive = std::weak_ptr<const bool>(pool_alive_)] {
            if (!alive.expired()) (void)zuv_graphics::free_set(gfx, pool, set);
        });
    }
    atlas.set = VK_NULL_HANDLE;
    gfx_.retire(std::move(atlas.image));
}

void UiPass::release(Slot& slot) {
    if (slot.vertices) gfx_.destroy_buffer(*slot.vertices);
    if (slot.indices) gfx_.destroy_buffer(*slot.indices);
    slot.vertices.reset();
    slot.indices.reset();
}

// Takes ownership of the image: on success it lives in the returned Atlas, and when no set can be
// allocated it is destroyed here before the error is returned.
Result<UiPass::Atlas> UiPass::make_atlas(Image image) {
    Atlas out{std::move(image)};
    auto sets = allocate_descriptor_sets(gfx_, pool_.get(), texture_layout_, 1);
    if (!sets) {
        release(out, false);
        return std::unexpected(std::move(sets.error()));
    }
    out.set = sets->front();
    // The image info has no sampler and the sampler info no view, because the shader declares them
    // as two separate bindings. Both structures must live until write_sets has read them.
    VkDescriptorImageInfo view{VK_NULL_HANDLE, out.image.view,
                               VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkDescriptorImageInfo samp{sampler_, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
    const VkWriteDescriptorSet writes[2] = {
        zuv_graphics::descriptor_write(out.set, 0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, &view),
        zuv_graphics::descriptor_write(out.set, 1, VK_DESCRIPTOR_TYPE_SAMPLER, &samp)};
    zuv_graphics::write_sets(gfx_, std::span(writes, 2));
    return out;
}

void UiPass::update(AtlasState& state, std::uint64_t version, std::string_view name,
                    const std::function<Result<Image>()>& upload) {
    // Remembering the version tried, and not just the one that succeeded, means that a bad atlas
    // is logged once and not built again on each call. A new version gets a new attempt.
    if (state.tried == version) return;
    state.tried = version;
    auto made = [&]() -> Result<Atlas> {
        auto image = upload();
        if (!image) return std::unexpected(std::move(image.error()));
        return make_atlas(std::move(*image));
    }();
    if (!made) {
        zuv_base::log_error(kUiLogTarget, "{}: {}", name, made.error().text());
        return;
    }
    // Frames still in flight may sample the old atlas.
    if (state.atlas) release(*state.atlas, true);
    // The new atlas is complete before the old one is let go, so after a failed update the
    // previous atlas goes on being drawn and state.version still names it.
    state.atlas = std::move(*made);
    state.version = version;
    ++state.uploads;
}

void UiPass::update_atlas(const zuv_xui::UiAtlas& atlas) {
    if (atlas.pixels.empty()) return;
    update(glyphs_, atlas.version, "ui font atlas", [&]() -> Result<Image> {
        auto texels = ui_atlas_texels(atlas);
        // The check of the sides comes before the narrowing casts, which therefore cannot cut off
        // a 64-bit width or height.
        if (!texels) return std::unexpected(std::move(texels.error()));
        return gfx_.create_texture(static_cast<std::uint32_t>(atlas.width),
                                   static_cast<std::uint32_t>(atlas.height), *texels, false,
                                   "ui font atlas");
    });
}

void UiPass::update_color_atlas(const zuv_xui::UiColorAtlas& atlas) {
    if (atlas.pixels.empty()) return;
    update(colors_, atlas.version, "ui colour atlas", [&]() -> Result<Image> {
        auto texels = ui_color_atlas_texels(atlas);
        if (!texels) return std::unexpected(std::move(texels.error()));
        return gfx_.create_texture(static_cast<std::uint32_t>(atlas.width),
                                   static_cast<std::uint32_t>(atlas.height), *texels, true,
                                   "ui colour atlas");
    });
}

// Pairs the descriptor set with whether its texels still need premultiplying. Both atlases are
// taken as premultiplied, project images as straight, and a registered texture says so itself. A
// null set means that the texture cannot be had now, and record then draws with white.
UiSampled UiPass::resolve(const zuv_xui::UiTexture& texture,
                          const UiTextureSources& sources) const {
    using Source = zuv_xui::UiTexture::Source;
    switch (texture.source) {
        case Source::glyphs:
            return {glyphs_.atlas ? glyphs_.atlas->set : VK_NULL_HANDLE, false};
        case Source::colors:
            return {colors_.atlas ? colors_.atlas->set : VK_NULL_HANDLE, false};
        case Source::project_image:
            return {sources.image ? sources.image(texture.path) : VK_NULL_HANDLE, true};
        case Source::registered:
            return {sources.registered ? sources.registered(texture.id) : VK_NULL_HANDLE,
                    texture.straight_alpha};
    }
    return {};
}

// Gives null for a window and parity that never recorded, or whose buffers could not be made. The
// pointer refers into the slot, so it is stale after reserve replaces the buffers.
const Buffer* UiPass::vertex_buffer(std::uint32_t window, std::uint32_t parity) const {
    const auto found = slots_.find({window, parity});
    return found != slots_.end() && found->second.vertices ? &*found->second.vertices : nullptr;
}

const Buffer* UiPass::index_buffer(std::uint32_t window, std::uint32_t parity) const {
    const auto found = slots_.find({window, parity});
    return found != slots_.end() && found->second.indices ? &*found->second.indices : nullptr;
}

// Pipelines are made on first use and kept by target format, since dynamic rendering ties a
// pipeline to the format it draws to. A failure is not stored, so the next record with that format
// tries again.
Result<VkPipeline> UiPass::pipeline_for(VkFormat format) {
    const auto key = static_cast<std::uint32_t>(format);
    if (auto found = pipelines_.find(key); found != pipelines_.end()) return found->second.get();
    zuv_graphics::PipelineDesc desc;
    desc.vertex_module = module_.get();
    desc.vertex_entry = "vs_ui";
    desc.fragment_entry = is_srgb_format(format) ? "fs_ui" : "fs_ui_encode";
    desc.layout = layout_.get();
    desc.vertex_layout = ui_vertex_layout();
    desc.color_format = format;
    desc.blend = zuv_graphics::BlendMode::Premultiplied;
    auto pipeline = zuv_graphics::create_graphics_pipeline(gfx_, desc, module_.get());
    if (!pipeline) return std::unexpected(std::move(pipeline.error()));
    auto [it, inserted] = pipelines_.emplace(key, zuv_graphics::Pipeline(gfx_, *pipeline));
    return it->second.get();
}

// Makes sure that the slot has both buffers with at least the given sizes. Buffers large enough
// are kept, so a slot never shrinks; if either is missing or too small, both are replaced.
Result<void> UiPass::reserve(Slot& slot, VkDeviceSize vertex_bytes, VkDeviceSize index_bytes) {
    if (slot.vertices && slot.indices && slot.vertices->size >= vertex_bytes &&
        slot.indices->size >= index_bytes)
        return {};
    // The slot is emptied before the new buffers are made. If one of them fails, the slot stays
    // empty and the next call starts afresh, instead of pairing a new buffer with an old one.
    release(slot);
    auto vertices =
        gfx_.create_buffer(ui_buffer_size(vertex_bytes), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                           MemoryPlacement::Upload, "ui vertices");
    if (!vertices) return std::unexpected(std::move(vertices.error()));
    auto indices = gfx_.create_buffer(ui_buffer_size(index_bytes), VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
                                      MemoryPlacement::Upload, "ui indices");
    if (!indices) {
        // Neither buffer belongs to the slot yet, so the first must be destroyed here or it would
        // leak.
        gfx_.destroy_buffer(*vertices);
        return std::unexpected(std::move(indices.error()));
    }
    slot.vertices = std::move(*vertices);
    slot.indices = std::move(*indices);
    return {};
}

Result<void> UiPass::record(VkCommandBuffer cmd, std::uint64_t frame_index,
                            const ViewTarget& target, const UiFrame& frame,
                            const UiTextureSources& sources, std::uint32_t window) {
    UiDrawData data;
    append_ui_frame(data, frame);
    return record(cmd, frame_index, target, data, sources, window);
}

Result<void> UiPass::record(VkCommandBuffer cmd, std::uint64_t frame_index,
                            const ViewTarget& target, const UiDrawData& data,
                            const UiTextureSources& sources, std::uint32_t window) {
    if (target.width == 0 || target.height == 0 || data.draws.empty()) return {};
    // Draws address vertices with a signed 32-bit offset.
    for (const UiDraw& draw : data.draws) {
        // Checked before anything is recorded or allocated, so an error leaves the command buffer
        // untouched. It also makes the cast to int32_t at the draw call exact.
        if (draw.vertex_offset < 0 || draw.vertex_offset > std::int64_t{INT32_MAX})
            return zuv_base::fail("the interface has too many vertices ({})", data.vertices.size());
    }

    const auto format = static_cast<VkFormat>(target.format);
    auto pipeline = pipeline_for(format);
    if (!pipeline) return std::unexpected(std::move(pipeline.error()));
    // Consecutive frames alternate between two slots, so frame 8 writes slot 0 while the buffers
    // of frame 7 in slot 1 stay as they are. The window is part of the key because several windows
    // can record in the same frame.
    Slot& slot = slots_[{window, static_cast<std::uint32_t>(frame_index & 1)}];
    if (auto room = reserve(slot, data.vertices.size() * sizeof(UiVertex),
                            data.indices.size() * sizeof(std::uint32_t));
        !room)
        return room;
    slot.vertices->write_mapped(0, std::span(data.vertices));
    slot.indices->write_mapped(0, std::span(data.indices));

    const zuv_graphics::Recorder rec(gfx_, cmd);
    // The scene and post passes wrote the target as an attachment too.
    rec.image_barrier(
        target.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    // Loading keeps the rendered frame under the interface, where a clear would erase it. Blending
    // also reads the target, which is why the barrier before this makes earlier writes visible to
    // attachment reads as well as writes.
    auto ci = vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    ci.imageView = target.view;
    ci.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    ci.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    ci.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    auto ri = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
    ri.renderArea = {{0, 0}, {target.width, target.height}};
    ri.layerCount = 1;
    ri.colorAttachmentCount = 1;
    ri.pColorAttachments = &ci;
    rec.begin_rendering(ri);
    rec.set_viewport(target.width, target.height);
    rec.bind_pipeline(*pipeline);
    rec.bind_vertex_buffer(0, slot.vertices->handle);
    rec.bind_index_buffer(slot.indices->handle);

    // The same floor of 0.1 as in ui_scissor, so clip rectangles and vertices are scaled alike and
    // the division below never meets a zero.
    const float ppp = std::max(data.pixels_per_point, 0.1f);
    UiPush push;
    // The target's size in points: 1920 x 1080 pixels at 2 pixels per point give 960 x 540, the
    // space the vertex positions are in.
    push.screen = {float(target.width) / ppp, float(target.height) / ppp};
    // Sets and push constants are recorded only when they change.
    VkDescriptorSet bound = VK_NULL_HANDLE;
    // Starts empty, which equals no flag value, so the first visible draw pushes the block even
    // when its flags are 0. Without that push the shader would have no screen size.
    std::optional<std::uint32_t> pushed;
    for (const UiDraw& draw : data.draws) {
        const auto scissor = ui_scissor(draw.clip, ppp, target.width, target.height);
        // Skipping here leaves bound and pushed alone, so they still describe what was last
        // recorded in the command buffer.
        if (!scissor) continue;
        rec.set_scissor(*scissor);
        UiSampled sampled = resolve(draw.texture, sources);
        // White texels are white in either alpha form.
        if (!sampled.set) sampled = {sources.white, false};
        const std::uint32_t flags = sampled.straight_alpha ? kUiStraightAlpha : 0;
        if (sampled.set != bound) rec.bind_set(layout_.get(), 0, sampled.set);
        bound = sampled.set;
        if (pushed != flags) {
            push.flags = flags;
            rec.push(layout_.get(), kUiStages, push);
        }
        pushed = flags;
        // The draw's first index counts from the start of the shared array, and its vertex offset
        // is added to each index read, so meshes keep indices that start at 0.
        rec.draw_indexed(draw.index_count, 1, draw.first_index,
                         static_cast<std::int32_t>(draw.vertex_offset));
    }
    rec.end_rendering();
    return {};
}

// ---- The renderer's interface steps ------------------------------------------------

UiPass* Renderer::interface_pass(const Gfx& gfx) {
    if (ui_pass) return ui_pass.get();
    // A failed creation is remembered, so the error is logged once and later frames run without an
    // interface.
    if (ui_pass_unavailable) return nullptr;
    auto made = UiPass::create(gfx, resources_.texture_set_layout.get(), resources_.sampler.get());
    if (!made) {
        zuv_base::log_error(kUiLogTarget, "the interface cannot be drawn: {}", made.error().text());
        ui_pass_unavailable = true;
        return nullptr;
    }
    ui_pass = std::move(*made);
    return ui_pass.get();
}

void Renderer::prepare_interface(const Gfx& gfx, const World& world) {
    auto frame = world.get_resource<UiFrame>();
    if (!frame) return;
    // Uploads happen here and not while recording, so an atlas is ready when the draws look up its
    // set. The version is read from the pass only if there is one; nullopt stands for no atlas
    // yet.
    if (font_atlas_upload_needed(&*frame, ui_pass ? ui_pass->atlas_version() : std::nullopt)) {
        if (UiPass* pass = interface_pass(gfx)) pass->update_atlas(*frame->atlas);
    }
    const auto& colors = frame->color_atlas;
    // A colour atlas without pixels does not cause the pass to be created. After a failed upload
    // this condition may hold again on later frames, and update then returns early because it has
    // already tried that version.
    if (colors && !colors->pixels.empty() &&
        (!ui_pass || ui_pass->color_atlas_version() != colors->version)) {
        if (UiPass* pass = interface_pass(gfx)) pass->update_color_atlas(*colors);
    }
}

Result<void> Renderer::record_interface(const Gfx& gfx, VkCommandBuffer cmd,
                                        std::uint64_t frame_index, const ViewTarget& target,
                                        const UiFrame& frame, const RegisteredTextures& registered,
                                        std::uint32_t window) {
    // Returning before interface_pass is called means that a program that shows no interface never
    // builds the shaders.
    if (frame.primitives.empty()) return {};
    UiDrawData data;
    append_ui_frame(data, frame);
    return record_interface(gfx, cmd, frame_index, target, data, registered, window);
}

Result<void> Renderer::record_interface(const Gfx& gfx, VkCommandBuffer cmd,
                                        std::uint64_t frame_index, const ViewTarget& target,
                                        const UiDrawData& data,
                                        const RegisteredTextures& registered,
                                        std::uint32_t window) {
    if (data.draws.empty()) return {};
    UiPass* pass = interface_pass(gfx);
    // Reported as success on purpose of the contract: a missing interface has been logged already
    // and does not fail the frame.
    if (!pass) return {};
    UiTextureSources sources;
    // Looks the path up among textures already loaded and starts no loading. A path that is not
    // there gives null, which record replaces with the white set, so the mesh shows in its vertex
    // colours.
    sources.image = [this](const std::string& path) -> VkDescriptorSet {
        const GpuTexture* texture = resources_.textures.find(path);
        return texture ? texture->set : VK_NULL_HANDLE;
    };
    sources.registered = registered;
    sources.white = resources_.white_texture_set;
    return pass->record(cmd, frame_index, target, data, sources, window);
}

}  // namespace zuv_render
