#pragma once
// The renderer's side of stencil shadow volumes: the records it keeps
// between its frame preparation (which gathers the frame's volume casters
// and their geometry) and the recording of each view, and those steps of
// that work that need no GPU.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_graphics/vk.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/gpu_records.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_shadow/plan.hpp"
#include "zuv_shadow/volumes.hpp"

namespace zuv_graphics {
class Gfx;
}
namespace zuv_gamesys::shadow {
struct ShadowSettings;
}

namespace zuv_render {

using zuv_base::Result;

class FrameResources;
class DeformedLookup;
struct DrawItem;
struct ShadowCasterItem;
struct TerrainCasterItem;
struct TerrainDraw;
struct ViewTarget;
struct ViewInputs;

// The depth pre-pass pipelines of the volume pass: receivers' depth into the
// volume targets, one for mesh vertices and one for terrain vertices.
struct VolumePrepassPipelines {
    zuv_graphics::Pipeline mesh;
    zuv_graphics::Pipeline terrain;
};

// Casters the frame's caster collection left out, for the view statistics.
struct VolumeCasterSkips {
    std::uint32_t transparent = 0;
    std::uint32_t alpha_tested = 0;
};

// Stencil shadow volumes of the views: the volume state (made by the first
// frame with a volume light, re-made when its pool size changes), the depth
// pre-pass pipelines, the frame's casters and the last view's result. The
// pass owns them and releases them when it goes; the device must have
// finished every frame that used them.
class VolumeShadowPass {
  public:
    explicit VolumeShadowPass(FrameResources& resources) : r_(resources) {}
    VolumeShadowPass(const VolumeShadowPass&) = delete;
    VolumeShadowPass& operator=(const VolumeShadowPass&) = delete;

    // Creates or rebuilds the state and gathers the frame's casters with
    // their geometry; nothing on frames without volume lights. Failures are
    // logged (and put on the Console once), and the pass stays unavailable.
    // `masks_gone` runs when a rebuild drops the old state's masks: whoever
    // holds descriptor sets naming them must let them go.
    void prepare(const zuv_graphics::Gfx& gfx, World& world,
                 const zuv_resource::ProjectResources* project,
                 const std::function<void()>& masks_gone);
    // The volume step of a lit view: sets the result. Does nothing unless
    // ready().
    Result<void> record(const zuv_graphics::Gfx& gfx, VkCommandBuffer cmd,
                        std::uint64_t frame_index, std::uint32_t slot, const ViewTarget& target,
                        const CameraView& view, const World& world, const ViewInputs& inputs);
    // A view without volumes must never see another view's mask.
    void forget_result() { result_.reset(); }

    bool ready() const { return state_ && prepass_; }
    bool unavailable() const { return unavailable_; }
    zuv_shadow::ShadowVolumes* state() { return state_.get(); }
    const zuv_shadow::ShadowVolumes* state() const { return state_.get(); }
    const VolumePrepassPipelines* prepass_pipelines() const {
        return prepass_ ? &*prepass_ : nullptr;
    }
    std::span<const zuv_shadow::VolumeCaster> casters() const { return casters_; }
    // What the last lit view's volumes left for its scene pass.
    const std::optional<zuv_shadow::VolumeShadowOutput>& result() const { return result_; }

  private:
    friend struct VolumeShadowPassTestAccess;
    struct MeshCasterSource;

    // Makes the state (re-made when its pool size changes) and the pre-pass
    // pipelines; false, with the pass unavailable, when either fails.
    bool ensure_state(const zuv_graphics::Gfx& gfx, World& world,
                      const zuv_gamesys::shadow::ShadowSettings& settings,
                      const std::function<void()>& masks_gone);
    bool ensure_prepass_pipelines(const zuv_graphics::Gfx& gfx);
    std::optional<MeshCasterSource> mesh_caster_source(
        const ShadowCasterItem& item, const DeformedLookup& deformed,
        const zuv_resource::ProjectResources* project) const;
    // Adds the caster if its geometry can cast volumes.
    void add_mesh_caster(const zuv_graphics::Gfx& gfx, const ShadowCasterItem& item,
                         const MeshCasterSource& source, const DeformedLookup& deformed);
    void add_terrain_caster(const zuv_graphics::Gfx& gfx, const World& world,
                            const TerrainCasterItem& item, std::uint32_t grid_step);

    FrameResources& r_;
    std::unique_ptr<zuv_shadow::ShadowVolumes> state_;
    std::optional<VolumePrepassPipelines> prepass_;
    std::vector<zuv_shadow::VolumeCaster> casters_;
    VolumeCasterSkips skips_;
    bool unavailable_ = false;
    std::optional<zuv_shadow::VolumeShadowOutput> result_;
};

// A water set of a SceneTargets whose binding 2 holds a view's shadow mask.
// The mask is named by its view and by the volume state's target id: a
// handle value can come back for a new image once the old one is gone.
struct VolumeMaskSet {
    VkImageView mask_view = VK_NULL_HANDLE;
    std::uint64_t target_id = 0;
    VkDescriptorSet water_set = VK_NULL_HANDLE;
};
inline constexpr std::size_t kMaxMaskSets = 4;

// Frees the descriptor sets of a mask-set list (allocated from `pool`) and
// empties it; a second call does nothing. Whoever releases a SceneTargets
// calls it, after the GPU is done with the sets.
void free_volume_mask_sets(const zuv_graphics::Gfx& gfx, VkDescriptorPool pool,
                           std::vector<VolumeMaskSet>& sets);

// The frame's volume lights, in light order: the lights whose technique is
// volume and that give some light; the frame's sun is marked.
std::vector<zuv_shadow::VolumeLight> volume_lights(const SunChoice& sun);

// The terrain grid step of a frame: the finest any volume light asks for
// (quality low 4, medium 2, high 1); 1 without lights.
std::uint32_t terrain_grid_step(std::span<const zuv_shadow::VolumeLight> lights);

// How the volumes see one view of `width` x `height` pixels.
zuv_shadow::VolumeView volume_view(const CameraView& view, std::uint32_t width,
                                   std::uint32_t height);

// Content keys: what identifies the vertex data a caster's volumes are
// extruded from (SipHash-1-3, zero keys, over little-endian u64 values).
std::uint64_t mesh_content_key(std::uint64_t geometry_version, std::uint64_t model_vertex_buffer,
                               std::uint64_t mesh_vertex_buffer);
std::uint64_t terrain_content_key(std::uint64_t content_hash, std::uint64_t vertex_buffer);

// A Vulkan handle as the 64-bit number keys are made of.
template <typename Handle>
std::uint64_t handle_bits(Handle handle) {
    if constexpr (std::is_pointer_v<Handle>) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    } else {
        return static_cast<std::uint64_t>(handle);
    }
}

// The depth pre-pass of one view: draws the view's receivers (opaque items
// and terrain) into the volume pass's depth target with the volumes'
// view-projection. Built by the view's volume step and called by the
// volume recording once, inside its pre-pass rendering.
struct VolumePrepassDrawer {
    const zuv_graphics::Gfx& gfx;
    FrameResources& resources;  // its frame uniforms are written
    Frame frame;
    std::uint32_t frame_offset = 0;  // 16384 + slot x 1024 in the frame uniforms
    const VolumePrepassPipelines& pipelines;
    std::span<const DrawItem> opaque;
    std::span<const TerrainDraw> terrain;
    const zuv_resource::ProjectResources* project = nullptr;

    // The number of draw calls recorded.
    std::uint32_t operator()(VkCommandBuffer cmd, const zuv_base::Mat4& view_proj);
};

}  // namespace zuv_render
