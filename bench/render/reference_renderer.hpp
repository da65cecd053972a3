/*
 * Builds every GPU object once in the constructor, then replays the same frame on each call to
 * draw(), so a timed frame holds command recording, submission and GPU work but no setup. Camera
 * matrix, light, instances and image size are fixed at construction; only the target varies from
 * call to call. The constructor's images and pipeline share one sample count, and the struct
 * layouts below must agree with both the GLSL text and the vertex attributes. A failure in setup
 * or drawing prints a message and ends the process, so callers get no error to handle.
 */
#pragma once
// The bare reference renderer of the rendering benchmarks: one pipeline, one
// instanced draw of the built-in cube lit per vertex by one directional
// light, multisampled like the engine and resolved into the view's image.
// The least a renderer does to show a lit cube lattice; engine figures are
// divided by its own.

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "zuv_base/matrix.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/pipeline.hpp"
#include "zuv_render/view.hpp"
#include "zuv_render_frame/shape_mesh.hpp"

namespace zuv_bench {

using zuv_base::Mat4;
using zuv_base::Result;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_graphics::Buffer;
using zuv_graphics::Gfx;
using zuv_graphics::Image;
using zuv_render::MeshVertex;
using zuv_render::OffscreenTarget;

// Per-vertex lighting by one directional light: the least a renderer does to
// show the lattice lit.
inline constexpr std::string_view kReferenceProgram = R"GLSL(
layout(push_constant) uniform Push {
    mat4 view_proj;
    vec4 light_dir;  // the way the light travels
} push;
#ifdef ZUV_VERTEX_vs_cube
layout(location = 0) in vec3 in_pos;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_uv;
layout(location = 3) in vec4 in_m0;
layout(location = 4) in vec4 in_m1;
layout(location = 5) in vec4 in_m2;
layout(location = 6) in vec4 in_m3;
layout(location = 7) in vec4 in_color;
layout(location = 0) out vec3 v_color;
void main() {
    mat4 model = mat4(in_m0, in_m1, in_m2, in_m3);
    gl_Position = push.view_proj * (model * vec4(in_pos, 1.0));
    vec3 n = normalize(mat3(model) * in_normal);
    v_color = in_color.rgb * (0.15 + 0.85 * max(dot(n, -push.light_dir.xyz), 0.0));
}
#endif
#ifdef ZUV_FRAGMENT_fs_cube
layout(location = 0) in vec3 v_color;
layout(location = 0) out vec4 out_color;
void main() {
    out_color = vec4(v_color, 1.0);
}
#endif
)GLSL";

// Uploaded as raw bytes and stepped once per instance. The attributes set up in the constructor
// expect the four matrix columns in bytes 0 to 63 and the colour from byte 64, so a field added or
// moved here needs the same change there and in the shader inputs.
struct ReferenceInstance {
    Mat4 model;
    Vec4 color;
};

// Byte-for-byte image of the shader's Push block: the matrix at offset 0, the light at offset 64.
// The shader reads only xyz of light_dir; the fourth component fills out the vec4.
struct ReferencePush {
    Mat4 view_proj;
    Vec4 light_dir;
};

// One pipeline, one instanced draw of the cube mesh into a multisampled
// target resolved into the view's image.
class Reference {
  public:
    // `light_dir` must have unit length, since the shader uses its dot product with the normal as
    // it comes. kLatticeSun is about 0.98 long, which is why lattice_case normalizes it before
    // passing it in.
    Reference(const Gfx& gfx, std::span<const ReferenceInstance> instances, const Mat4& view_proj,
              Vec3 light_dir, std::uint32_t width, std::uint32_t height)
        : gfx_(gfx),
          push_{view_proj, {light_dir.x, light_dir.y, light_dir.z, 0}},
          count_(static_cast<std::uint32_t>(instances.size())),
          width_(width),
          height_(height) {
        const auto& vk = gfx.vk;
        module_ = must(gfx.create_shader_module(kReferenceProgram, "reference"), "shader");
        // Only the vertex stage reads the constants. The stage flags and size here must match
        // those given to CmdPushConstants in record().
        VkPushConstantRange range{VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(ReferencePush)};
        auto li = zuv_graphics::vk_struct<VkPipelineLayoutCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
        li.pushConstantRangeCount = 1;
        li.pPushConstantRanges = &range;
        if (vk.CreatePipelineLayout(gfx.device, &li, nullptr, &layout_) != VK_SUCCESS)
            die("reference layout");
        const auto samples = static_cast<VkSampleCountFlagBits>(gfx.msaa_samples);
        zuv_graphics::PipelineDesc desc;
        // The stride is 32 bytes: position takes 0 to 11, normal 12 to 23, texture coordinates 24
        // to 31. This has to match MeshVertex, whose array is uploaded unchanged below.
        desc.vertex_layout = zuv_graphics::VertexLayout{32,
                                                        {{0, VK_FORMAT_R32G32B32_SFLOAT, 0},
                                                         {1, VK_FORMAT_R32G32B32_SFLOAT, 12},
                                                         {2, VK_FORMAT_R32G32_SFLOAT, 24}}};
        desc.depth_format = VK_FORMAT_D32_SFLOAT;
        desc.vertex_module = module_;
        // Both stages live in one source text, and these entry names are the endings of the
        // ZUV_VERTEX_ and ZUV_FRAGMENT_ guards there, so rename them together.
        desc.vertex_entry = "vs_cube";
        desc.fragment_entry = "fs_cube";
        desc.layout = layout_;
        desc.cull_mode = VK_CULL_MODE_BACK_BIT;
        desc.color_format = VK_FORMAT_R8G8B8A8_SRGB;
        desc.samples = samples;
        desc.depth_test = true;
        desc.depth_write = true;
        zuv_graphics::VertexLayout per_instance{sizeof(ReferenceInstance), {}};
        // A mat4 input has to be fed as four vec4 columns. For i = 0 to 3 this gives locations 3
        // to 6 at offsets 0, 16, 32 and 48; i = 4 gives the colour at location 7, offset 64.
        for (std::uint32_t i = 0; i < 5; ++i)
            per_instance.attributes.push_back({3 + i, VK_FORMAT_R32G32B32A32_SFLOAT, 16 * i});
        pipeline_ = must(zuv_graphics::create_graphics_pipeline(
                             vk.CreateGraphicsPipelines, gfx.device, desc, module_, &per_instance),
                         "pipeline");
        const zuv_render::ShapeMesh cube =
            zuv_render::build_shape_mesh(zuv_gamesys::BuiltinMesh::Cube);
        vertices_ = must(gfx.upload_buffer(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                           std::span<const MeshVertex>(cube.vertices), "vertices"),
                         "vertices");
        indices_ = must(gfx.upload_buffer(VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
                                          std::span<const std::uint32_t>(cube.indices), "indices"),
                        "indices");
        // The mesh is local to the constructor, so the count is kept for the draw call.
        index_count_ = static_cast<std::uint32_t>(cube.indices.size());
        instances_ = must(
            gfx.upload_buffer(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, instances, "reference instances"),
            "instances");
        // The multisampled colour is needed only until it is resolved, which allows the transient
        // usage; that usage also rules out sampling or copying this image later.
        color_ = must(gfx.create_image(width, height, VK_FORMAT_R8G8B8A8_SRGB,
                                       VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                           VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT,
                                       samples, "reference msaa colour"),
                      "colour");
        depth_ = must(gfx.create_image(width, height, VK_FORMAT_D32_SFLOAT,
                                       VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, samples,
                                       "reference depth"),
                      "depth");
    }
    // The destructor frees raw handles, so a copy would free them a second time. Deleting the copy
    // also leaves the class without a move.
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    ~Reference() {
        const auto& vk = gfx_.vk;
        // Vulkan forbids destroying objects that pending commands still use, so the device must be
        // idle first.
        vk.DeviceWaitIdle(gfx_.device);
        gfx_.destroy_image(color_);
        gfx_.destroy_image(depth_);
        gfx_.destroy_buffer(instances_);
        gfx_.destroy_buffer(indices_);
        gfx_.destroy_buffer(vertices_);
        vk.DestroyPipeline(gfx_.device, pipeline_, nullptr);
        vk.DestroyPipelineLayout(gfx_.device, layout_, nullptr);
        vk.DestroyShaderModule(gfx_.device, module_, nullptr);
    }

    // One frame into `target` (COLOR_ATTACHMENT_OPTIMAL), submitted and
    // waited for like the engine's offscreen frames.
    void draw(const OffscreenTarget& target) {
        auto submitted = gfx_.submit_one_time([&](VkCommandBuffer cmd) { record(cmd, target); });
        if (!submitted) die(submitted.error().text().c_str());
    }

  private:
    void record(VkCommandBuffer cmd, const OffscreenTarget& target) {
        const auto& vk = gfx_.vk;
        // Starting from UNDEFINED discards the old contents, which is fine because the pass clears
        // the image. The barrier still orders this frame's writes after those of the frame before;
        // the depth barrier below does the same.
        gfx_.transition_image(
            cmd, color_.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        gfx_.transition_image(
            cmd, depth_.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
        auto color = zuv_graphics::vk_struct<VkRenderingAttachmentInfo>(
            VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        color.imageView = color_.view;
        color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        // The samples themselves may be dropped: the averaged resolve into the target's image is
        // written regardless of this store operation.
        color.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        color.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
        color.resolveImageView = target.image.view;
        color.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color.clearValue.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
        auto depth = zuv_graphics::vk_struct<VkRenderingAttachmentInfo>(
            VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        depth.imageView = depth_.view;
        depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
        depth.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        depth.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        depth.clearValue.depthStencil = {1.0f, 0};
        // The render area must lie inside every attachment, the resolve image included, so a
        // target must be at least width_ by height_.
        const VkRect2D area{{0, 0}, {width_, height_}};
        auto ri = zuv_graphics::vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
        ri.renderArea = area;
        ri.layerCount = 1;
        ri.colorAttachmentCount = 1;
        ri.pColorAttachments = &color;
        ri.pDepthAttachment = &depth;
        vk.CmdBeginRendering(cmd, &ri);
        const VkViewport viewport{0, 0, float(width_), float(height_), 0.0f, 1.0f};
        vk.CmdSetViewport(cmd, 0, 1, &viewport);
        vk.CmdSetScissor(cmd, 0, 1, &area);
        vk.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_);
        vk.CmdPushConstants(cmd, layout_, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(ReferencePush),
                            &push_);
        // Binding 0 advances per vertex and binding 1 per instance, in the order the two layouts
        // were given to the pipeline.
        const VkBuffer buffers[2] = {vertices_.handle, instances_.handle};
        const VkDeviceSize offsets[2] = {0, 0};
        vk.CmdBindVertexBuffers(cmd, 0, 2, buffers, offsets);
        vk.CmdBindIndexBuffer(cmd, indices_.handle, 0, VK_INDEX_TYPE_UINT32);
        vk.CmdDrawIndexed(cmd, index_count_, count_, 0, 0, 0);
        vk.CmdEndRendering(cmd);
    }

    [[noreturn]] static void die(const char* what) {
        std::fprintf(stderr, "reference renderer: %s\n", what);
        std::exit(1);
    }
    // Unwraps a result by moving the value out, or exits naming the step in `what`. It lets the
    // constructor read as a straight sequence with no half-built object to handle.
    template <typename T>
    static T must(Result<T> made, const char* what) {
        if (!made) {
            std::fprintf(stderr, "reference renderer, %s: %s\n", what, made.error().text().c_str());
            std::exit(1);
        }
        return std::move(*made);
    }

    // Borrowed, and used again in the destructor, so the Gfx must outlive this object. LatticeCase
    // resets its reference before its scene goes away for that reason.
    const Gfx& gfx_;
    ReferencePush push_;
    std::uint32_t count_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    VkShaderModule module_ = VK_NULL_HANDLE;
    VkPipelineLayout layout_ = VK_NULL_HANDLE;
    VkPipeline pipeline_ = VK_NULL_HANDLE;
    Buffer vertices_;
    Buffer indices_;
    Buffer instances_;
    std::uint32_t index_count_ = 0;
    Image color_;
    Image depth_;
};

// The camera of the lattice cases: at (0, 18, 30) looking at the origin.
inline Mat4 lattice_camera_pose() {
    // look_at maps world space to view space; its inverse places the camera in the world, which is
    // what the scene's transform needs.
    return zuv_base::inverse(zuv_base::look_at({0, 18, 30}, {0, 0, 0}, {0, 1, 0}));
}

// The sun of the lattice cases, the way its light travels.
inline constexpr Vec3 kLatticeSun{-0.4f, -0.8f, -0.4f};

}  // namespace zuv_bench
