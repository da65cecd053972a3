#pragma once
// The GPU side of post-processing: the PostRenderer owns the post shader
// module, its descriptor and pipeline layouts, the uniform buffers, the
// per-size render targets and one pipeline per (pass entry, colour format),
// and releases them when it goes (the device must have finished every frame
// that used them).
// The view recorder creates it on the first view with a plan and runs the
// plan's passes as full-screen triangles after the scene pass.
//
// Slots: a view in slot v (0-7) writes its Post record at v * 2560 of
// "post uniforms"; its pass i writes its Pass record at (v * 32 + i) * 256
// of "post pass uniforms" and uses descriptor set v * 32 + i. So a view
// runs at most 32 passes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_post/plan.hpp"

namespace zuv_render {

using zuv_base::Result;

inline constexpr VkDeviceSize kPostRecordSize = sizeof(zuv_post::PostUniforms);  // 2480
inline constexpr VkDeviceSize kPostSlotStride = 2560;
inline constexpr VkDeviceSize kPostUniformsSize = 8 * kPostSlotStride;          // 20480
inline constexpr VkDeviceSize kPassSlotStride = sizeof(zuv_post::PassUniform);  // 256
inline constexpr std::uint32_t kMaxPostPasses = 32;
inline constexpr std::uint32_t kPostDescriptorSets = 8 * kMaxPostPasses;                  // 256
inline constexpr VkDeviceSize kPassUniformsSize = kPostDescriptorSets * kPassSlotStride;  // 65536
inline constexpr std::size_t kMaxPostTargetSets = 3;
inline constexpr VkFormat kPostFormat = VK_FORMAT_R16G16B16A16_SFLOAT;

static_assert(kPostRecordSize <= kPostSlotStride);

struct ViewTarget;
struct ShadowMapView;

// Records the view's scene into the post scene target (in
// COLOR_ATTACHMENT_OPTIMAL), storing the depth when asked; the scene depth
// image, left in DEPTH_ATTACHMENT_OPTIMAL.
using PostSceneDrawer = std::function<Result<const zuv_graphics::Image*>(
    const ViewTarget& scene_target, bool keep_depth)>;

// The targets of one view size. Slots are indexed like the post target
// table ("ao" ... "bloom_up_5") and made when a plan first needs them.
struct PostTargetSet {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    zuv_graphics::Image scene;  // "post scene", what the scene pass draws into
    std::array<std::optional<zuv_graphics::Image>, zuv_post::kTargetCount> slots;
};

struct PostPipelineKey {
    std::string entry;
    std::uint32_t format = VK_FORMAT_UNDEFINED;
    bool object_volumes = false;  // built from the program that reads them
    bool operator==(const PostPipelineKey&) const = default;
};

struct PostPipelineKeyHash {
    std::size_t operator()(const PostPipelineKey& key) const noexcept;
};

class PostRenderer {
  public:
    // Compiles the post program for a scene of `samples` MSAA samples and
    // makes the layouts, the 256 descriptor sets, the sampler, both uniform
    // buffers and the placeholder image. On failure nothing stays allocated.
    static Result<std::unique_ptr<PostRenderer>> create(const zuv_graphics::Gfx& gfx,
                                                        std::uint32_t samples);

    // The index of the target set of a width x height view, with every post
    // target the plan names made. A fourth size evicts the oldest set (after
    // the device is idle); a hit keeps the set's place.
    Result<std::size_t> ensure_targets(const zuv_graphics::Gfx& gfx, std::uint32_t width,
                                       std::uint32_t height, const zuv_post::PostPlan& plan);

    // The pipeline of a pass entry drawing into a colour format, built once;
    // without `object_volumes` from the program that leaves them out.
    // Error: "post pass {entry}: ...".
    Result<VkPipeline> pass_pipeline(const zuv_graphics::Gfx& gfx, std::string_view entry,
                                     std::uint32_t format, bool object_volumes);

    // One view's post chain: the scene drawn by `draw_scene` into this view
    // size's scene target, then the plan's passes, one full-screen triangle
    // each, ending in `target` (in COLOR_ATTACHMENT_OPTIMAL, left there).
    // `shadow_map` is the sun's shadow map, null for none.
    Result<void> record_view(const zuv_graphics::Gfx& gfx, VkCommandBuffer cmd, std::uint32_t slot,
                             const ViewTarget& target, zuv_post::PostPlan& plan,
                             const ShadowMapView& shadow, VkImageView shadow_map,
                             const PostSceneDrawer& draw_scene);

    zuv_graphics::ShaderModule module;
    zuv_graphics::ShaderModule module_without_objects;  // made on first use
    zuv_graphics::DescriptorSetLayout set_layout;
    zuv_graphics::PipelineLayout pipeline_layout;
    zuv_graphics::DescriptorPool pool;
    std::vector<VkDescriptorSet> sets;  // freed with the pool
    zuv_graphics::Sampler sampler;
    zuv_graphics::Buffer post_uniforms;  // "post uniforms"
    zuv_graphics::Buffer pass_uniforms;  // "post pass uniforms"
    zuv_graphics::Image placeholder;     // "post placeholder", bound where a pass has no image
    std::unordered_map<PostPipelineKey, zuv_graphics::Pipeline, PostPipelineKeyHash> pipelines;
    std::vector<PostTargetSet> target_sets;  // oldest first
    std::uint32_t samples = 1;

  private:
    // What every pass of one view reads.
    struct ViewPassInputs {
        const ViewTarget& target;
        const PostTargetSet& targets;
        VkImageView depth;
        VkImageView shadow_map;
        VkDeviceSize view_offset = 0;
        std::uint32_t slot = 0;
        bool object_volumes = false;
    };

    Result<void> init(const zuv_graphics::Gfx& gfx);
    // The view size's targets made, the scene image ready to draw into.
    Result<std::size_t> begin_view(const zuv_graphics::Gfx& gfx, VkCommandBuffer cmd,
                                   std::uint32_t width, std::uint32_t height,
                                   const zuv_post::PostPlan& plan);
    // Scene colour and depth become shader inputs.
    void make_scene_readable(const zuv_graphics::Gfx& gfx, VkCommandBuffer cmd,
                             const PostTargetSet& targets, const zuv_graphics::Image& depth) const;
    // Points the pass's descriptor set at the uniform records and the images
    // the pass samples.
    void write_pass_set(const zuv_graphics::Gfx& gfx, const ViewPassInputs& in, VkDescriptorSet set,
                        const zuv_post::PostPass& pass) const;
    Result<void> record_pass(const zuv_graphics::Gfx& gfx, VkCommandBuffer cmd,
                             const ViewPassInputs& in, std::uint32_t index,
                             const zuv_post::PostPass& pass);
};

}  // namespace zuv_render
