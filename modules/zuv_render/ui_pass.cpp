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

constexpr VkShaderStageFlags kUiStages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

constexpr std::string_view kUiProgram =
    R"GLSL(// Zuv interface shaders: premultiplied 2D meshes in points over the frame.
layout(push_constant) uniform UiPushBlock {
    vec2 screen;  // the target's size in points
    uint flags;   // 1: encode the output as sRGB, 2: premultiply the sampled texel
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
    out_color = vec4(srgb_to_linear(in_color.rgb), in_color.a);
}
#endif

#ifdef ZUV_FRAGMENT_fs_ui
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
    if ((ui.flags & 1u) != 0u) c.rgb = linear_to_srgb(max(c.rgb, vec3(0.0)));
    out_color = c;
}
#endif
)GLSL";

// The part of a primitive the pass draws: its indices all name one of its
// own vertices (a mesh that does not is skipped whole), whole triangles only.
bool drawable(const UiPrimitive& p) {
    if (p.indices.size() < 3 || p.vertices.empty()) return false;
    const std::size_t n = p.vertices.size();
    return std::all_of(p.indices.begin(), p.indices.end(), [n](std::uint32_t i) { return i < n; });
}

std::uint32_t whole_triangles(const UiPrimitive& p) {
    return static_cast<std::uint32_t>(p.indices.size() - p.indices.size() % 3);
}

}  // namespace

std::optional<VkRect2D> ui_scissor(const std::array<float, 4>& clip, float pixels_per_point,
                                   std::uint32_t width, std::uint32_t height) {
    const double s = std::max(double(pixels_per_point), 0.1);
    const double x0 = std::max(std::floor(clip[0] * s), 0.0);
    const double y0 = std::max(std::floor(clip[1] * s), 0.0);
    const double x1 = std::min(std::ceil(clip[2] * s), double(width));
    const double y1 = std::min(std::ceil(clip[3] * s), double(height));
    // Written so that NaN edges leave nothing.
    if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
    return VkRect2D{{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)},
                    {static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)}};
}

Result<std::vector<std::byte>> ui_atlas_texels(const zuv_xui::UiAtlas& atlas) {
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
        if (!(coverage > 0.0f)) coverage = 0.0f;
        coverage = std::min(coverage, 1.0f);
        const auto level = static_cast<std::byte>(std::lround(coverage * 255.0f));
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i * 4), 4, level);
    }
    return out;
}

VkDeviceSize ui_buffer_size(VkDeviceSize needed) {
    return std::max(kMinUiBufferSize, std::bit_ceil(needed));
}

bool is_srgb_format(VkFormat format) {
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

// ---- The pass ----------------------------------------------------------------

Result<std::unique_ptr<UiPass>> UiPass::create(const Gfx& gfx, VkDescriptorSetLayout texture_layout,
                                               VkSampler sampler) {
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

    // Room for the atlas's set and the one replacing it.
    const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 2},
                                          {VK_DESCRIPTOR_TYPE_SAMPLER, 2}};
    auto dpi = vk_struct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    dpi.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    dpi.maxSets = 2;
    dpi.poolSizeCount = 2;
    dpi.pPoolSizes = sizes;
    auto pool = zuv_graphics::make_descriptor_pool(gfx_, dpi);
    if (!pool) return std::unexpected(std::move(pool.error()));
    pool_ = std::move(*pool);
    return {};
}

UiPass::~UiPass() {
    for (Slot& slot : slots_) release(slot);
    if (atlas_) release(*atlas_);
    // Pipelines, the layout, the pool (with its sets) and the module go
    // with their handles.
}

void UiPass::release(Atlas& atlas) {
    if (atlas.set) (void)zuv_graphics::free_set(gfx_, pool_.get(), atlas.set);
    atlas.set = VK_NULL_HANDLE;
    gfx_.destroy_image(atlas.image);
}

void UiPass::release(Slot& slot) {
    if (slot.vertices) gfx_.destroy_buffer(*slot.vertices);
    if (slot.indices) gfx_.destroy_buffer(*slot.indices);
    slot.vertices.reset();
    slot.indices.reset();
}

void UiPass::update_atlas(const zuv_xui::UiAtlas& atlas) {
    if (atlas.pixels.empty() || atlas_tried_ == atlas.version) return;
    atlas_tried_ = atlas.version;
    auto made = [&]() -> Result<Atlas> {
        auto texels = ui_atlas_texels(atlas);
        if (!texels) return std::unexpected(std::move(texels.error()));
        auto image = gfx_.create_texture(static_cast<std::uint32_t>(atlas.width),
                                         static_cast<std::uint32_t>(atlas.height), *texels, false,
                                         "ui font atlas");
        if (!image) return std::unexpected(std::move(image.error()));
        Atlas out{std::move(*image)};
        auto sets = allocate_descriptor_sets(gfx_, pool_.get(), texture_layout_, 1);
        if (!sets) {
            release(out);
            return std::unexpected(std::move(sets.error()));
        }
        out.set = sets->front();
        VkDescriptorImageInfo view{VK_NULL_HANDLE, out.image.view,
                                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkDescriptorImageInfo samp{sampler_, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
        const VkWriteDescriptorSet writes[2] = {
            zuv_graphics::descriptor_write(out.set, 0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, &view),
            zuv_graphics::descriptor_write(out.set, 1, VK_DESCRIPTOR_TYPE_SAMPLER, &samp)};
        zuv_graphics::write_sets(gfx_, std::span(writes, 2));
        return out;
    }();
    if (!made) {
        zuv_base::log_error(kUiLogTarget, "ui font atlas: {}", made.error().text());
        return;
    }
    if (atlas_) {
        // Frames still in flight may sample the old atlas.
        gfx_.wait_idle();
        release(*atlas_);
    }
    atlas_ = std::move(*made);
    atlas_version_ = atlas.version;
    ++atlas_uploads_;
}

Result<VkPipeline> UiPass::pipeline_for(VkFormat format) {
    const auto key = static_cast<std::uint32_t>(format);
    if (auto found = pipelines_.find(key); found != pipelines_.end()) return found->second.get();
    zuv_graphics::PipelineDesc desc;
    desc.vertex_module = module_.get();
    desc.vertex_entry = "vs_ui";
    desc.fragment_entry = "fs_ui";
    desc.layout = layout_.get();
    desc.vertex_layout = ui_vertex_layout();
    desc.color_format = format;
    desc.blend = zuv_graphics::BlendMode::Premultiplied;
    auto pipeline = zuv_graphics::create_graphics_pipeline(gfx_, desc, module_.get());
    if (!pipeline) return std::unexpected(std::move(pipeline.error()));
    auto [it, inserted] = pipelines_.emplace(key, zuv_graphics::Pipeline(gfx_, *pipeline));
    return it->second.get();
}

Result<void> UiPass::reserve(Slot& slot, VkDeviceSize vertex_bytes, VkDeviceSize index_bytes) {
    if (slot.vertices && slot.indices && slot.vertices->size >= vertex_bytes &&
        slot.indices->size >= index_bytes)
        return {};
    release(slot);
    auto vertices =
        gfx_.create_buffer(ui_buffer_size(vertex_bytes), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                           MemoryPlacement::Upload, "ui vertices");
    if (!vertices) return std::unexpected(std::move(vertices.error()));
    auto indices = gfx_.create_buffer(ui_buffer_size(index_bytes), VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
                                      MemoryPlacement::Upload, "ui indices");
    if (!indices) {
        gfx_.destroy_buffer(*vertices);
        return std::unexpected(std::move(indices.error()));
    }
    slot.vertices = std::move(*vertices);
    slot.indices = std::move(*indices);
    return {};
}

Result<void> UiPass::record(VkCommandBuffer cmd, std::uint64_t frame_index,
                            const ViewTarget& target, const UiFrame& frame,
                            const ImageSets& image_sets, VkDescriptorSet white_set) {
    if (target.width == 0 || target.height == 0) return {};
    std::size_t vertex_count = 0, index_count = 0;
    for (const UiPrimitive& p : frame.primitives) {
        if (!drawable(p)) continue;
        vertex_count += p.vertices.size();
        index_count += whole_triangles(p);
    }
    if (index_count == 0) return {};
    // Draws address vertices with a signed 32-bit offset.
    if (vertex_count > std::size_t{INT32_MAX})
        return zuv_base::fail("the interface has too many vertices ({})", vertex_count);

    const auto format = static_cast<VkFormat>(target.format);
    auto pipeline = pipeline_for(format);
    if (!pipeline) return std::unexpected(std::move(pipeline.error()));
    Slot& slot = slots_[frame_index & 1];
    if (auto room =
            reserve(slot, vertex_count * sizeof(UiVertex), index_count * sizeof(std::uint32_t));
        !room)
        return room;

    // The meshes, one after another, and where each one's draw starts.
    struct Draw {
        const UiPrimitive* primitive;
        std::uint32_t first_index;
        std::int32_t vertex_offset;
    };
    std::vector<Draw> draws;
    draws.reserve(frame.primitives.size());
    VkDeviceSize vertex_at = 0, index_at = 0;
    for (const UiPrimitive& p : frame.primitives) {
        if (!drawable(p)) continue;
        const std::uint32_t count = whole_triangles(p);
        draws.push_back(
            {&p, static_cast<std::uint32_t>(index_at), static_cast<std::int32_t>(vertex_at)});
        slot.vertices->write_mapped(vertex_at * sizeof(UiVertex), std::span(p.vertices));
        slot.indices->write_mapped(index_at * sizeof(std::uint32_t),
                                   std::span(p.indices).first(count));
        vertex_at += p.vertices.size();
        index_at += count;
    }

    const zuv_graphics::Recorder rec(gfx_, cmd);
    // The scene and post passes wrote the target as an attachment too.
    rec.image_barrier(
        target.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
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

    const float ppp = std::max(frame.pixels_per_point, 0.1f);
    UiPush push;
    push.screen = {float(target.width) / ppp, float(target.height) / ppp};
    const std::uint32_t encode = is_srgb_format(format) ? 0 : kUiEncodeSrgb;
    const VkDescriptorSet atlas_set = atlas_ ? atlas_->set : white_set;
    // Sets and push constants are recorded only when they change.
    VkDescriptorSet bound = VK_NULL_HANDLE;
    std::optional<std::uint32_t> pushed;
    for (const Draw& draw : draws) {
        const UiPrimitive& p = *draw.primitive;
        const auto scissor = ui_scissor(p.clip, ppp, target.width, target.height);
        if (!scissor) continue;
        rec.set_scissor(*scissor);
        VkDescriptorSet set = atlas_set;
        std::uint32_t flags = encode;
        if (p.image) {
            set = image_sets(*p.image);
            if (!set) set = white_set;
            flags |= kUiStraightAlpha;
        }
        if (set != bound) rec.bind_set(layout_.get(), 0, set);
        bound = set;
        if (pushed != flags) {
            push.flags = flags;
            rec.push(layout_.get(), kUiStages, push);
        }
        pushed = flags;
        rec.draw_indexed(whole_triangles(p), 1, draw.first_index, draw.vertex_offset);
    }
    rec.end_rendering();
    return {};
}

// ---- The renderer's interface steps ------------------------------------------------

UiPass* Renderer::interface_pass(const Gfx& gfx) {
    if (ui_pass) return ui_pass.get();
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
    if (!frame || !frame->atlas || frame->atlas->pixels.empty()) return;
    if (!font_atlas_upload_needed(&*frame, ui_pass ? ui_pass->atlas_version() : std::nullopt))
        return;
    if (UiPass* pass = interface_pass(gfx)) pass->update_atlas(*frame->atlas);
}

Result<void> Renderer::record_interface(const Gfx& gfx, VkCommandBuffer cmd,
                                        std::uint64_t frame_index, const ViewTarget& target,
                                        const World& world) {
    auto frame = world.get_resource<UiFrame>();
    if (!frame || frame->primitives.empty()) return {};
    UiPass* pass = interface_pass(gfx);
    if (!pass) return {};
    const UiPass::ImageSets image_sets = [this](const std::string& path) -> VkDescriptorSet {
        const GpuTexture* texture = resources_.textures.find(path);
        return texture ? texture->set : VK_NULL_HANDLE;
    };
    return pass->record(cmd, frame_index, target, *frame, image_sets, resources_.white_texture_set);
}

}  // namespace zuv_render
