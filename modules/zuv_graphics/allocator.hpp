#pragma once
// The GPU memory allocator every buffer and image goes through. Small
// allocations share large memory blocks (device-local blocks of 256 MiB,
// host-visible blocks of 64 MiB by default); host-visible memory is mapped
// once per block and stays mapped. Linear resources (buffers) and non-linear
// ones (optimal-tiling images) never share a block, so the device's
// buffer-image granularity never matters. Every call locks the allocator's
// mutex for its own duration; the allocator is shared by reference count.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuv_graphics/vk.hpp"

namespace zuv_graphics {

enum class MemoryPlacement : unsigned char {
    DeviceLocal = 1,  // never mapped: targets, textures, mesh and storage buffers
    Upload = 2,       // host writes, GPU reads; mapped for life
    Readback = 3,     // GPU writes, host reads; mapped for life
};

std::string_view placement_name(MemoryPlacement placement);

// The memory type for a placement among the types the resource allows, or
// none. Upload and Readback need host-visible, host-coherent memory (writes
// are never flushed); DeviceLocal prefers device-local memory that the host
// cannot see, Upload prefers uncached memory, Readback cached memory.
std::optional<uint32_t> choose_memory_type(const VkPhysicalDeviceMemoryProperties& props,
                                           uint32_t type_bits, MemoryPlacement placement);

// First-fit placement of ranges inside one block, pure arithmetic.
// Neighbouring free ranges merge when a range is released.
class BlockSuballocator {
  public:
    explicit BlockSuballocator(VkDeviceSize size);
    // The offset of a new range of `size` bytes aligned to `alignment`
    // (a power of two), or none when no free range is large enough.
    std::optional<VkDeviceSize> allocate(VkDeviceSize size, VkDeviceSize alignment);
    // Gives back a range returned by allocate (offset and size as given).
    void free(VkDeviceSize offset, VkDeviceSize size);
    VkDeviceSize size() const { return size_; }
    VkDeviceSize free_bytes() const;
    bool empty() const { return used_ == 0; }
    size_t free_range_count() const { return free_.size(); }

  private:
    VkDeviceSize size_;
    VkDeviceSize used_ = 0;
    std::map<VkDeviceSize, VkDeviceSize> free_;  // offset -> size
};

// One allocation handed out. Dropping it releases nothing on the GPU; give it
// back with GpuAllocator::free.
struct Allocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    void* mapped = nullptr;  // host address of `offset`, for host-visible placements
    std::string name;

    // Bookkeeping of the allocator.
    uint64_t id = 0;
    bool dedicated = false;
};

struct AllocationDesc {
    std::string_view name;
    VkMemoryRequirements requirements{};
    MemoryPlacement placement = MemoryPlacement::DeviceLocal;
    bool linear = true;
    // A dedicated allocation for exactly this buffer or image (at most one set).
    VkBuffer dedicated_buffer = VK_NULL_HANDLE;
    VkImage dedicated_image = VK_NULL_HANDLE;
};

struct AllocatorSettings {
    VkDeviceSize device_local_block_size = 256ull << 20;
    VkDeviceSize host_visible_block_size = 64ull << 20;
    bool buffer_device_address = false;
};

class GpuAllocator {
  public:
    static Result<std::shared_ptr<GpuAllocator>> create(const InstanceCommands& vki,
                                                        const DeviceCommands& vk,
                                                        VkPhysicalDevice physical_device,
                                                        VkDevice device,
                                                        AllocatorSettings settings);
    GpuAllocator(const GpuAllocator&) = delete;
    GpuAllocator& operator=(const GpuAllocator&) = delete;
    // Frees every block and logs each allocation still alive.
    ~GpuAllocator();

    Result<Allocation> allocate(const AllocationDesc& desc);
    // Takes the allocation back; an allocation this allocator does not know
    // is an error and changes nothing.
    Result<void> free(Allocation allocation);

    // Called when the device goes away while others still hold the
    // allocator: from then on it touches no Vulkan object, not even in its
    // destructor.
    void abandon();

    size_t live_allocation_count() const;
    size_t block_count() const;
    const AllocatorSettings& settings() const { return settings_; }

  private:
    struct Block {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        void* mapped = nullptr;
        BlockSuballocator ranges;
    };
    struct Pool {  // blocks of one memory type and one linearity
        std::vector<std::unique_ptr<Block>> blocks;
    };
    struct Live {
        std::string name;
        VkDeviceSize size;
        VkDeviceSize range_size;  // what the block range holds (size rounded)
        uint32_t pool_key;
        Block* block;  // null for dedicated
    };

    GpuAllocator(const DeviceCommands& vk, VkDevice device, VkPhysicalDeviceMemoryProperties props,
                 AllocatorSettings settings);
    VkDeviceSize block_size_for(uint32_t type) const;
    Result<VkDeviceMemory> allocate_memory(VkDeviceSize size, uint32_t type,
                                           const AllocationDesc* dedicated);
    bool host_visible(uint32_t type) const;

    mutable std::mutex mutex_;
    DeviceCommands vk_;
    VkDevice device_;
    VkPhysicalDeviceMemoryProperties props_;
    AllocatorSettings settings_;
    std::unordered_map<uint32_t, Pool> pools_;
    std::unordered_map<uint64_t, Live> live_;
    uint64_t next_id_ = 1;
    bool abandoned_ = false;
};

}  // namespace zuv_graphics
