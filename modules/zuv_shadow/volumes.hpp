#pragma once
// The GPU state of stencil shadow volumes. Lights whose shadow technique is
// `volume` get exact shadows built on the GPU every frame: a compute pass
// finds each caster's silhouette towards the light and writes the extruded
// volume triangles into one vertex pool, the volumes are drawn into a stencil
// buffer (z-pass, or z-fail where the camera may sit inside a volume), and
// the stencil is resolved into the four channels of a "shadow mask" image,
// one per planned light, which the scene pass samples.
//
// The pool has two halves. The first is managed on the CPU and holds the
// output of settled volume sets, which later frames replay with indirect
// draws; the second (the view arena) is handed out by the GPU anew for every
// view: a count pass sizes each set, an allocation pass gives every set its
// exact range (or nothing), and a write pass fills it.
//
// The renderer holds one ShadowVolumes (created and rebuilt by its frame
// preparation) and calls `record` once per view. Main thread only. The state
// owns its GPU objects and releases them when it goes (the device must have
// finished the frames that used them); `destroy` waits for the device and
// releases them earlier.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/type_table.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_graphics/recorder.hpp"
#include "zuv_render_frame/shadow_slot.hpp"
#include "zuv_shadow/adjacency.hpp"
#include "zuv_shadow/plan.hpp"
#include "zuv_shadow/vulkan.hpp"

namespace zuv_shadow {

using zuv_base::Result;
using zuv_graphics::Buffer;
using zuv_graphics::Gfx;
using zuv_graphics::Image;

// ---- fixed numbers ----------------------------------------------------------

inline constexpr std::uint32_t kMinPoolVertices = 65536;
inline constexpr std::uint32_t kMaxPoolVertices = 67108864;
inline constexpr std::uint32_t kPoolVertexBytes = 16;  // vec4<f32>, w = 0 at infinity
inline constexpr std::uint32_t kIndirectCommands = 2048;
inline constexpr std::uint32_t kCommandDebugLines = 0;
inline constexpr std::uint32_t kCommandDebugTriangles = 1;
inline constexpr std::uint32_t kFirstSetCommand = 2;
inline constexpr std::uint32_t kWorkgroupSize = 64;
inline constexpr std::uint32_t kGpuDebugVertices = 262144;  // per list: lines, then triangles
inline constexpr std::uint32_t kCpuDebugVertices = 65536;   // per frame slot
inline constexpr std::uint32_t kDebugVertexBytes = 32;      // position vec4, colour vec4
inline constexpr std::uint32_t kFrameSlots = 2;
inline constexpr std::uint32_t kReadbackViews = 4;
inline constexpr std::uint32_t kMaxViewTargets = 4;
inline constexpr std::uint32_t kMaskChannels = 4;
inline constexpr std::uint64_t kSetIdleFrames = 120;
inline constexpr std::uint64_t kSizeIdleFrames = 600;
inline constexpr std::uint64_t kMotionIdleFrames = 600;
inline constexpr std::uint64_t kGeometryIdleFrames = 600;
inline constexpr std::uint32_t kMinJobBufferJobs = 256;
inline constexpr std::uint32_t kJobBytes = 128;
// Allocation table: 4 header words, then 4 words per indirect command.
inline constexpr std::uint32_t kAllocTableBytes = 16 + kIndirectCommands * 16;      // 32784
inline constexpr std::uint32_t kReadbackBytes = kAllocTableBytes * kReadbackViews;  // 131136

inline constexpr std::uint32_t kModeCount = 0;
inline constexpr std::uint32_t kModeWrite = 1;

// The pool capacity in vertices for a vertex budget: clamped to
// kMinPoolVertices .. kMaxPoolVertices, and further to what one storage
// descriptor of the device may cover (the pool is bound whole). The device
// clamp is logged once per state creation by the caller that creates it.
std::uint32_t pool_capacity(std::uint32_t vertex_budget, std::uint64_t max_storage_buffer_range);

// ---- GPU records ------------------------------------------------------------

// Push block of both compute entry points.
struct ComputePush {
    std::uint32_t job = 0;  // index of the job in the bound job buffer
    std::uint32_t debug_lines_command = kCommandDebugLines;
    std::uint32_t debug_triangles_command = kCommandDebugTriangles;
    std::uint32_t debug_capacity = kGpuDebugVertices;
    std::uint32_t mode = kModeCount;
    std::uint32_t count = 0;  // cs_allocate: number of allocation entries
    std::uint32_t pad0 = 0;
    std::uint32_t pad1 = 0;
};
static_assert(sizeof(ComputePush) == 32);

// Push block of the volume, mask and debug pipelines.
struct VolumePush {
    Mat4 view_proj{};
    Vec4 color{};
};
static_assert(sizeof(VolumePush) == 80);

// ---- caster geometry cache --------------------------------------------------

enum class CasterClosure : std::uint8_t {
    None,  // no usable geometry: casts no volume, owns no buffers
    Open,  // open, non-manifold or flipped edges: extruded two-sided
    Closed,
};

// What one caster's geometry analysis found; the volume preparation copies
// it into the caster's VolumeCaster.
struct CasterGeometry {
    std::uint32_t triangles = 0;  // kept triangles
    std::uint32_t edges = 0;      // edge records
    Vec3 bounds_min{};            // local box of the referenced finite vertices
    Vec3 bounds_max{};
    AdjacencyReport report;
    CasterClosure closed = CasterClosure::None;
};

struct CasterCacheEntry {
    std::uint64_t key = 0;
    std::optional<Buffer> triangles_buffer;  // "shadow triangles": 3 x u32 per kept triangle
    std::optional<Buffer> edges_buffer;      // "shadow edges": EdgeRecord per edge
    std::uint64_t last_used = 0;             // frame_count when built or last found
    CasterGeometry summary;
};

// Keyed hash of 64-bit keys; every table draws its own keys.
struct KeyHash {
    zuv_ecs::SipKeys keys = zuv_ecs::SipKeys::random();
    std::size_t operator()(std::uint64_t key) const {
        return static_cast<std::size_t>(zuv_ecs::siphash13(keys, key));
    }
};

// ---- per-view and per-frame records -----------------------------------------

struct FreeRange {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    bool operator==(const FreeRange&) const = default;
};

// What one volume set draws in a view. Command A carries the set's jobs
// without caps (drawn z-pass), command B those with caps (drawn z-fail).
// The ranges are zero for sets counted on the GPU.
struct DrawRecord {
    std::uint64_t first_a = 0;
    std::uint64_t count_a = 0;
    std::uint64_t first_b = 0;
    std::uint64_t count_b = 0;
    std::uint64_t frame = 0;
    std::uint32_t command_a = 0;
    std::uint32_t command_b = 0;
    bool has_a = false;
    bool has_b = false;
};

// A settled set kept in the pool's CPU-managed half; `record.frame` is the
// frame count of its last use.
struct CachedSet {
    std::uint64_t fingerprint = 0;
    DrawRecord record;
};

// Exact vertex counts of a set, read back two frames after it was counted.
struct SetSizes {
    std::uint64_t fingerprint = 0;
    std::uint32_t count_a = 0;
    std::uint32_t count_b = 0;
    std::uint64_t frame = 0;  // frame count at read-back
};

struct JobBuffer {
    Buffer buffer;           // "shadow volume jobs", host-visible storage
    std::uint64_t used = 0;  // jobs written this frame
    std::uint64_t capacity_jobs() const { return buffer.size / kJobBytes; }
};

struct StatCommand {
    std::uint64_t view = 0;
    std::uint32_t command = 0;
};

struct SizeRequest {
    std::uint64_t view = 0;
    std::uint64_t fingerprint = 0;
    std::uint32_t command_a = 0;
    std::uint32_t command_b = 0;
};

struct FrameSlot {
    std::vector<JobBuffer> job_buffers;
    std::vector<StatCommand>
        stat_commands;  // commands whose capacities make the triangle statistic
    std::vector<SizeRequest> size_requests;  // sets whose exact counts are read back
    std::optional<Buffer> debug_lines;       // "shadow debug lines", made on first need
    std::uint32_t debug_lines_used = 0;      // vertices used this frame
    Buffer readback;                         // "shadow volume counters readback", kReadbackBytes
    zuv_graphics::DescriptorPool descriptor_pool;  // storage-buffer sets, reset per frame
    std::uint32_t views_recorded = 0;  // views of this frame that copied their table (0..4)
    // Bit v: view v's copy holds a table that its own compute pass reset, so
    // its overflow count is this view's and not an earlier view's.
    std::uint32_t fresh_tables = 0;
    bool timestamps_written = false;
};

// The depth-stencil and mask images of one view size.
struct ViewTargets {
    std::uint64_t id = 0;  // from target_generation
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Image depth_stencil;                        // "shadow volume depth/stencil"
    Image mask;                                 // "shadow mask", R8G8B8A8_UNORM
    VkDescriptorSet mask_set = VK_NULL_HANDLE;  // mask view in SHADER_READ_ONLY_OPTIMAL
    // frame_count of the last view drawn with them: targets the frame being
    // recorded still uses are never evicted.
    std::uint64_t frame = 0;
};

struct DebugPipelines {
    zuv_graphics::Pipeline lines;
    zuv_graphics::Pipeline triangles;
    zuv_graphics::Pipeline volume;
    zuv_graphics::Pipeline wireframe;  // only with fill_mode_non_solid
    zuv_graphics::Pipeline stencil;
};

struct DebugVolumeDraw {
    std::uint32_t command = 0;
    bool wireframe = false;
    Vec4 color{};
};

struct CpuDebugLines {
    VkBuffer buffer = VK_NULL_HANDLE;
    std::uint32_t first_vertex = 0;
    std::uint32_t vertex_count = 0;
};

// ---- what record reads and returns ------------------------------------------

struct VolumeViewDesc {
    Mat4 projection{};
    Mat4 view{};
    VolumeView volume_view;  // its viewport sizes the targets
    std::uint64_t frame_index = 0;
};

// One caster of the frame, as the renderer's volume preparation builds it.
struct VolumeCaster {
    PlanCaster plan;  // what the plan reads (model .. dynamic)
    VkBuffer vertex_buffer = VK_NULL_HANDLE;
    std::uint32_t vertex_stride = 8;  // floats per vertex: 8, or 11 for terrain-layout vertices
};

using zuv_render::ShadowSlot;

struct VolumeShadowOutput {
    Mat4 view_proj{};  // the infinite-far view-projection the volumes used
    VkImageView mask_view = VK_NULL_HANDLE;
    std::uint64_t target_id = 0;       // changes whenever the view's targets are re-made
    std::vector<ShadowSlot> channels;  // in plan order
    std::vector<Entity> over_budget;
};

// Records the view's receivers into the depth pre-pass (rendering open) with
// the given view-projection; returns the number of draw calls.
using PrepassDrawer = std::function<std::uint32_t(VkCommandBuffer, const Mat4&)>;

// ---- the state --------------------------------------------------------------

struct ShadowVolumes {
    // Creates the fixed GPU objects (shader modules, pipelines, pool, indirect
    // commands, allocation table, debug buffers, descriptor pools, read-back
    // buffers). Only `vertex_budget` of the settings is read.
    static Result<std::unique_ptr<ShadowVolumes>> create(
        const Gfx& gfx, const zuv_gamesys::shadow::ShadowSettings& settings);

    // Records the shadow-volume passes of one view; none when the plan has no
    // light. An error leaves the state usable.
    Result<std::optional<VolumeShadowOutput>> record(
        const Gfx& gfx, VkCommandBuffer cmd, const VolumeViewDesc& view,
        std::span<const VolumeLight> lights, std::span<const VolumeCaster> casters,
        const zuv_gamesys::shadow::ShadowSettings& settings, const PrepassDrawer& prepass);

    // Makes the debug pipelines of (colour format, sample count) once.
    Result<void> ensure_debug_pipelines(const Gfx& gfx, VkFormat color_format,
                                        VkFormat depth_format, VkSampleCountFlagBits samples);
    // Inside the scene pass: draws the debug views of the last recorded view;
    // the number of draws (0 without pipelines for the pair).
    std::uint32_t draw_debug(const Gfx& gfx, VkCommandBuffer cmd, VkFormat color_format,
                             VkSampleCountFlagBits samples, const Mat4& view_proj);
    // Whether the last recorded view left anything for draw_debug.
    bool has_debug() const;

    // Ages out caster geometry (retiring its buffers through the context),
    // cached sets, exact sizes and motion records; once per frame after the
    // caster preparation.
    void prune_casters(const Gfx& gfx);

    // Waits for the device and releases every GPU object.
    void destroy(const Gfx& gfx);

    // Bytes of GPU memory the state holds (targets, geometry, slot buffers,
    // the four fixed buffers).
    std::uint64_t shadow_gpu_memory() const;

    // ---- timing ----
    zuv_graphics::QueryPool timestamp_pool;  // 4 TIMESTAMP queries, two per slot
    float timestamp_period = 0.0f;
    float gpu_ms = 0.0f;

    // ---- shaders and pipelines ----
    zuv_graphics::ShaderModule extrude_module;
    zuv_graphics::ShaderModule volume_module;
    std::array<zuv_graphics::DescriptorSetLayout, 2> compute_set_layouts;
    zuv_graphics::PipelineLayout compute_layout;
    zuv_graphics::Pipeline cs_extrude;
    zuv_graphics::Pipeline cs_allocate;
    zuv_graphics::DescriptorSetLayout mask_set_layout;
    zuv_graphics::PipelineLayout volume_layout;
    zuv_graphics::DescriptorPool mask_pool;  // frees the view targets' mask sets when it goes
    zuv_graphics::Pipeline zfail_pipeline;
    zuv_graphics::Pipeline zpass_pipeline;
    std::array<zuv_graphics::Pipeline, kMaskChannels> mask_pipelines;  // R, G, B, A
    // Keyed by (colour format << 8) | sample count.
    std::unordered_map<std::uint64_t, DebugPipelines, KeyHash> debug_pipelines;

    // ---- buffers ----
    Buffer pool;              // "shadow volume pool"
    Buffer indirect;          // "shadow volume indirect draws"
    Buffer allocation_table;  // "shadow volume allocation table"
    Buffer debug_vertices;    // "shadow volume debug"

    // ---- pool bookkeeping ----
    std::uint32_t capacity = 0;
    std::uint64_t arena_first = 0;
    std::uint64_t arena_size = 0;
    std::vector<FreeRange> free_ranges;        // sorted by first
    std::vector<std::uint32_t> free_commands;  // stack; back() is taken first

    // ---- caches ----
    std::unordered_map<std::uint64_t, CasterCacheEntry, KeyHash> geometry;
    std::unordered_map<std::uint64_t, CachedSet, KeyHash> set_cache;
    std::unordered_map<std::uint64_t, SetSizes, KeyHash> set_sizes;
    MotionTable motion;

    // ---- frame bookkeeping ----
    std::uint64_t frame_index = 0;
    bool seen_frame = false;  // frame_index holds a frame already
    std::uint64_t frame_count = 0;
    std::uint32_t view_in_frame = 0;
    std::array<FrameSlot, kFrameSlots> slots;
    std::vector<ViewTargets> view_targets;  // oldest first, at most kMaxViewTargets
    std::uint64_t target_generation = 0;

    // ---- device facts ----
    VkFormat depth_stencil_format = VK_FORMAT_UNDEFINED;
    bool depth_clamp = false;
    bool fill_mode_non_solid = false;

    // ---- statistics ----
    std::uint64_t triangles = 0;
    std::uint32_t overflow_sets = 0;
    VolumeStats stats;

    // ---- debug state of the last recorded view ----
    VkDescriptorSet debug_set = VK_NULL_HANDLE;
    std::vector<DebugVolumeDraw> debug_volume_draws;
    std::vector<std::uint32_t> debug_stencil_channels;
    bool gpu_debug = false;
    std::optional<CpuDebugLines> cpu_debug_lines;
};

// ---- pool ranges and projections (pure, used by record) ---------------------

// First fit in address order: the first free range whose count is at least
// `count`; an equal range is removed, a larger one shrinks from its front.
// A count of 0 takes nothing and gives first vertex 0. None when no range
// is large enough.
std::optional<std::uint64_t> take_range(std::vector<FreeRange>& free_ranges, std::uint64_t count);
// Puts a range back at its sorted place, merged with its neighbours where
// they touch. A count of 0 does nothing.
void release_range(std::vector<FreeRange>& free_ranges, std::uint64_t first, std::uint64_t count);

// A descriptor set of `layout` from `pool` whose bindings 0, 1, .. are the
// given storage buffers (3 to 5), each bound whole.
Result<VkDescriptorSet> allocate_storage_set(const Gfx& gfx, VkDescriptorPool pool,
                                             VkDescriptorSetLayout layout,
                                             std::span<const VkBuffer> buffers);

// proj x view with a perspective projection's far plane moved to infinity
// (depth 0.999999 at w = 0); other projections unchanged.
Mat4 infinite_far_view_proj(const Mat4& projection, const Mat4& view);

// ---- the CPU side of recording a view ---------------------------------------

// The FLAG_DEBUG_* bits a light's shadow debug view puts on the jobs of its
// first sample; 0 for the views that need no GPU primitives.
std::uint32_t debug_job_flags(zuv_gamesys::ShadowDebug debug);

// The Job of one caster job of a sample's set. It appends to `command_b`
// when it has caps, else to `command_a`.
Job make_job(const VolumeCaster& caster, std::uint64_t caster_index, const CasterJob& job,
             const LightPlan& light, const LightSample& sample, std::uint32_t debug_flags,
             std::uint32_t command_a, std::uint32_t command_b);

// An indirect command whose pool range the CPU chose (exact-size sets).
struct WrittenCommand {
    std::uint32_t command = 0;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    bool operator==(const WrittenCommand&) const = default;
};

// How the volume sets of one view are served, decided before anything is
// recorded.
struct ViewSets {
    std::vector<Job> counted_jobs;  // sized on the GPU: counted, allocated, written
    std::vector<Job> write_jobs;    // exact-size sets, written once into their own ranges
    std::vector<std::uint32_t> allocation_commands;  // commands A and B of every counted set
    std::vector<WrittenCommand> written_commands;    // commands A and B of every exact-size set
    std::vector<SizeRequest> size_requests;          // cacheable counted sets
    std::vector<std::uint64_t> new_cache_entries;    // fingerprints this view put into set_cache
    // Per planned light, per sample: the draw records of its sets, in order.
    std::vector<std::vector<std::vector<DrawRecord>>> draws;
    std::vector<ShadowSlot> channels;  // one per planned light, in plan order
    bool gpu_debug = false;            // some planned light asks for GPU debug primitives
};

// Serves every set of the plan from the cache, from an exact-size range or
// from the view arena, taking ranges and commands from the state and
// counting `cached`, `regenerated` and dropped jobs (`budget`) in `stats`.
// `view` is the view's number in its frame.
ViewSets walk_sets(ShadowVolumes& state, const ShadowPlan& plan,
                   std::span<const VolumeCaster> casters, std::uint64_t view, VolumeStats& stats);

// Gives back what a view held only while it was recorded: the commands of
// its counted sets. When the view's commands were never recorded
// (`recorded` false), also drops the cache entries it made, whose GPU
// output would never exist.
void release_view_sets(ShadowVolumes& state, const ViewSets& sets, bool recorded);

// One vertex of the debug line lists.
struct DebugVertex {
    Vec4 position{};  // w = 1
    Vec4 color{};
};
static_assert(sizeof(DebugVertex) == kDebugVertexBytes);

// Appends the CPU-made debug lines of a light's debug view (caster bounds,
// light influence); nothing for the other views.
void append_debug_lines(const LightPlan& light, std::span<const VolumeCaster> casters,
                        std::vector<DebugVertex>& out);

}  // namespace zuv_shadow
