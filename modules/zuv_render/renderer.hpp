#pragma once
// The program's scene renderer on the GPU. Renderer::create builds what does
// not depend on the scene, the FrameResources every pass shares (see
// frame_resources.hpp); pipelines, targets and the world's meshes and files
// are made on demand and cached.
//
// Per frame the caller runs prepare_frame once, then render_view once per
// view into the frame's one command buffer, then submits. A view runs the
// passes in turn: the shadow map, the shadow volumes, the scene pass (with
// the ray-traced water) and, when the view asks for one, the post chain;
// each pass reads the shared resources, gets what earlier passes of the view
// made as arguments, owns its pipelines and targets and releases them when
// it goes. The renderer owns every GPU object it creates and releases them
// when it goes, or earlier in destroy(); either must happen before the Gfx
// it was made with goes.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_post/plan.hpp"
#include "zuv_render/frame_resources.hpp"
#include "zuv_render/frame_timer.hpp"
#include "zuv_render/ui_pass.hpp"
#include "zuv_render/view_target.hpp"
#include "zuv_render_frame/draw_list.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_shadow/plan.hpp"

namespace zuv_render {

inline constexpr std::uint32_t kShadowMapSize = 2048;
inline constexpr std::uint32_t kViewSlots = 8;

class PostRenderer;
class RayWaterPass;
class ScenePass;
class ShadowMapPass;
class VolumeShadowPass;
struct SceneViewLinks;
struct ShadowMapView;
struct ViewInputs;

class Renderer {
  public:
    static Result<std::unique_ptr<Renderer>> create(const Gfx& gfx);

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer();

    // Brings the GPU copies of the world up to date: terrain meshes, grass
    // heights, deformed meshes, retired meshes, material shaders, imported
    // models and textures. Records no commands; failures are logged or put
    // on the Console.
    void prepare_frame(const Gfx& gfx, World& world);

    // Records one view into `cmd` (recording, no rendering active, target in
    // COLOR_ATTACHMENT_OPTIMAL). `frame_index` must change every frame.
    Result<void> render_view(const Gfx& gfx, VkCommandBuffer cmd, std::uint64_t frame_index,
                             const ViewTarget& target, const CameraView& view, const World& world);

    // The set of a texture registered outside the renderer, by id; null when
    // the id names none.
    using RegisteredTextures = std::function<VkDescriptorSet(std::uint64_t)>;
    // Draws an interface over a finished view target (in
    // COLOR_ATTACHMENT_OPTIMAL, left there) with the frame slots of
    // `window` (see UiPass). Atlases are the world's, uploaded by
    // prepare_frame; project images are the renderer's texture cache;
    // registered ids go to `registered`.
    Result<void> record_interface(const Gfx& gfx, VkCommandBuffer cmd, std::uint64_t frame_index,
                                  const ViewTarget& target, const zuv_xui::UiFrame& frame,
                                  const RegisteredTextures& registered = {},
                                  std::uint32_t window = 0);
    Result<void> record_interface(const Gfx& gfx, VkCommandBuffer cmd, std::uint64_t frame_index,
                                  const ViewTarget& target, const UiDrawData& data,
                                  const RegisteredTextures& registered = {},
                                  std::uint32_t window = 0);

    // What a texture registry outside the renderer makes its sets with, so
    // that the interface pass can sample them: the texture set layout
    // (binding 0 a sampled image, binding 1 a sampler) and the sampler.
    VkDescriptorSetLayout texture_layout() const { return resources_.texture_set_layout.get(); }
    VkSampler texture_sampler() const { return resources_.sampler.get(); }

    // The shadow-volume statistics of the last view that drew volumes; none
    // before the first.
    std::optional<zuv_shadow::VolumeStats> volume_stats() const;
    // Whether the views of each frame are timed on the GPU (off at first):
    // timestamps between views cost the software driver a few per cent of
    // a frame, so only a program that shows the time asks for them.
    void time_gpu_frames(bool on) { gpu_timing_ = on; }
    // The GPU time of the views of the last frame whose timestamps came
    // back, in milliseconds; none without timing, when the device writes no
    // timestamps or while no timed frame has finished.
    std::optional<double> gpu_frame_ms() const;

    // Releases everything now; the renderer must not be used afterwards.
    void destroy(const Gfx& gfx);

    // The state every pass shares.
    const FrameResources& resources() const { return resources_; }

    // The mesh of a draw item (see FrameResources::find_draw_mesh).
    DrawMesh find_draw_mesh(const MeshKey& key, const ProjectResources* project) const {
        return resources_.find_draw_mesh(key, project);
    }

    // The loaded imported model of a project path, or none. Never loads.
    const LoadedModel* model_for_path(const ProjectResources& resources,
                                      std::string_view path) const {
        return resources_.model_for_path(resources, path);
    }

  private:
    // Tests reach the state below through RendererTestAccess, which only
    // their sources define.
    friend struct RendererTestAccess;

    // The world's part of a view, for the steps below. Its lists are the
    // last view's, refilled.
    ViewInputs gather_view_inputs(const World& world, const CameraView& view);
    // Takes a recorded view's lists back for the next view to refill.
    void keep_view_lists(ViewInputs& inputs);

    // ---- post-processing (vulkan_post.cpp) ----
    // The view's post plan (the view asks for one), or none.
    std::optional<zuv_post::PostPlan> plan_post(const World& world, const CameraView& view,
                                                std::uint32_t width, std::uint32_t height) const;
    // Scene pass into the post scene target, then the plan's passes ending in
    // the view's target.
    Result<void> record_post_view(const Gfx& gfx, VkCommandBuffer cmd, std::uint32_t slot,
                                  const ViewTarget& target, const CameraView& view,
                                  const World& world, zuv_post::PostPlan& plan, ViewInputs& inputs,
                                  const ShadowMapView& shadow);

    // ---- the game interface (ui_pass.cpp) ----
    // The frame preparation's interface step: uploads the UiFrame's glyph
    // atlas when its version changed.
    void prepare_interface(const Gfx& gfx, const World& world);
    // The interface pass, made on first use; null when it cannot be made
    // (logged once).
    UiPass* interface_pass(const Gfx& gfx);

    // ---- state, by role ----
    FrameResources resources_;
    std::uint64_t frame_counter = 0;  // prepare_frame calls

    // One "draw instances" buffer per view slot, grown to powers of two.
    std::array<std::optional<Buffer>, kViewSlots> instance_buffers;

    // View recording.
    std::unique_ptr<ShadowMapPass> shadow_map;  // made by the first view
    std::optional<std::uint64_t> view_frame_index;
    // The last view's draw lists and batches, kept so that the next view
    // refills them instead of allocating lists of every item anew.
    struct SpareViewLists {
        DrawLists lists;
        BatchedDraws all_opaque;
        BatchedDraws opaque;
        BatchedDraws casters;
    } spare_view_lists;
    std::uint32_t view_count = 0;

    // Post-processing.
    std::unique_ptr<PostRenderer> post_renderer;

    // The game interface, made with the first UiFrame drawn or atlas seen.
    std::unique_ptr<UiPass> ui_pass;
    bool ui_pass_unavailable = false;  // its creation failed (logged once)

    Renderer();

    std::unique_ptr<ScenePass> scene_pass_;
    std::unique_ptr<VolumeShadowPass> volume_shadows_;
    std::unique_ptr<RayWaterPass> ray_water_;
    // Timestamps around each frame's views, made by the first view (none
    // without device timestamps).
    std::unique_ptr<FrameTimer> frame_timer_;
    bool frame_timer_tried_ = false;
    bool gpu_timing_ = false;  // time_gpu_frames

    // Destroys the pipelines and the module of a material shader, keeping
    // the (emptied) tables.
    static void clear_material_pipelines(MaterialShader& material, const Gfx& gfx);

    const Gfx* made_with_ = nullptr;  // until destroy() has run
    // The resources, then the passes made up front.
    Result<void> init(const Gfx& gfx);

    // Frame preparation steps.
    void prepare_terrain_meshes(const Gfx& gfx, const World& world);
    void prepare_grass_heights(const Gfx& gfx, const World& world);
    // Queues a mesh a frame still in flight may use.
    void retire_mesh(const Gfx& gfx, GpuMesh mesh);
    void prepare_deformed_meshes(const Gfx& gfx, const World& world);
    void prepare_project_files(const Gfx& gfx, World& world);

    // The slot's instance buffer with room for `count` instances, grown to a
    // power of two; null when it cannot be made.
    Buffer* view_instance_buffer(const Gfx& gfx, std::uint32_t slot, std::size_t count);
    // Points the frame set's shadow-map binding at the shadow map pass's image.
    void write_shadow_map_binding(const Gfx& gfx);
    // `post`: the view's post chain runs (and may read the map).
    Result<ShadowMapView> record_shadow_map(VkCommandBuffer cmd, std::uint32_t slot,
                                            const CameraView& view, const World& world,
                                            ViewInputs& inputs, bool post);
    // The sun's map leaves out casters whose shadow misses all the view
    // shows (when only built-in shapes read it).
    bool cull_unseen_casters_ = true;
    // What the scene pass of the view reads of the passes before it.
    SceneViewLinks scene_links(const ShadowMapView& shadow);
};

}  // namespace zuv_render
