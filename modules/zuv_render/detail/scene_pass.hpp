#pragma once
// The scene pass of the views: the view's scene drawn into its colour
// target with a depth buffer and optional multisampling.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_render/detail/pipelines.hpp"
#include "zuv_render/detail/view_inputs.hpp"
#include "zuv_render/detail/vulkan_shadow.hpp"
#include "zuv_render/frame_resources.hpp"
#include "zuv_render/view_target.hpp"
#include "zuv_shadow/volumes.hpp"

namespace zuv_render {

class RayWaterPass;
class SceneViewRecording;

inline constexpr std::size_t kMaxSceneTargets = 3;

// The images one scene pass draws into besides the colour target.
struct SceneTargets {
    VkFormat format = VK_FORMAT_UNDEFINED;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool has_water = false;
    std::optional<Image> msaa_color;  // only with more than one sample
    Image depth;
    std::optional<Image> water_radiance;  // only with the ray pipeline
    VkDescriptorSet water_set = VK_NULL_HANDLE;
    // Water sets with a view's shadow mask at binding 2, oldest first, at
    // most kMaxMaskSets.
    std::vector<VolumeMaskSet> mask_sets;
    // The view-frame counter (FrameResources::view_frames) when a view last
    // drew with the set.
    std::uint64_t last_used = 0;
};

// What one view's scene pass reads of the passes before it: the shadow map's
// view, the shadow volumes' result and state (null without volumes; the
// state also draws its debug views), and the ray-traced water, which traces
// in the middle of the pass.
struct SceneViewLinks {
    const ShadowMapView& shadow;
    const zuv_shadow::VolumeShadowOutput* volumes = nullptr;
    zuv_shadow::ShadowVolumes* volume_state = nullptr;
    RayWaterPass& water_rays;
};

// The scene pass of the views: their depth, multisampled colour and water
// targets by colour format, size and water (at most kMaxSceneTargets sets,
// the oldest replaced first) and the built-in pipelines per colour format.
// It owns both and releases them when it goes; the targets' descriptor sets
// come from the resources' pool, which must outlive the pass.
class ScenePass {
  public:
    ScenePass(const Gfx& gfx, FrameResources& resources) : gfx_(gfx), r_(resources) {}
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;
    // The device must have finished every frame that used the pass.
    ~ScenePass();

    // Records the scene of one view into `target` (recording, no rendering
    // active); the index of the SceneTargets it drew with. It may mark
    // water items of `inputs` for ray-traced lighting. `keep_depth` stores
    // the depth for later passes.
    Result<std::size_t> record(VkCommandBuffer cmd, std::uint32_t slot, const ViewTarget& target,
                               const CameraView& view, const World& world, bool keep_depth,
                               const SceneViewLinks& links, ViewInputs& inputs);

    // The built-in pipelines of a colour format, made on first use.
    Result<ScenePipelines*> pipelines(std::uint32_t format);
    std::size_t pipeline_formats() const { return pipeline_sets_.size(); }

    // The target sets in creation order.
    std::span<const SceneTargets> targets() const { return targets_; }
    // Frees the water sets holding shadow masks, whose views are gone.
    void forget_volume_masks();

  private:
    friend class SceneViewRecording;
    // `radiance`: the set gets a water radiance image.
    Result<std::size_t> targets_for(VkFormat format, std::uint32_t width, std::uint32_t height,
                                    bool has_water, bool radiance);
    void destroy_targets(SceneTargets& targets);
    // The project's material and grass pipelines of a colour format.
    void ensure_material_pipelines(std::uint32_t format);
    void ensure_grass_pipelines(const World& world, std::uint32_t format);
    // Steps of the opaque scene (rendering open); `memo` is the bound
    // pipeline. `lit`: the light set's pipelines, null for the set's own.
    void record_grass(VkCommandBuffer cmd, const World& world, std::uint32_t format,
                      VkPipeline& memo) const;
    void record_terrain(VkCommandBuffer cmd, const CameraView& view, const DrawLists& lists,
                        const ScenePipelines& pipelines, const LightSetPipelines* lit,
                        VkPipeline& memo) const;
    void record_editor_grid(VkCommandBuffer cmd, const CameraView& view,
                            const ScenePipelines& pipelines, VkPipeline& memo) const;

    const Gfx& gfx_;
    FrameResources& r_;
    std::map<std::uint32_t, ScenePipelines> pipeline_sets_;
    std::vector<SceneTargets> targets_;  // creation order, at most kMaxSceneTargets
};

}  // namespace zuv_render
