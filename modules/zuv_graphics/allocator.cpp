/*
 * Hands out GPU memory, either as ranges of large shared blocks or as a whole VkDeviceMemory for a
 * dedicated request. GpuAllocator::allocate scores the memory types, then searches the pool for
 * that type and linearity and adds a block when none has room. Each success is recorded in live_
 * under a fresh id, and free uses that record to find the block and the range size again.
 * BlockSuballocator does only offset arithmetic and has no lock of its own; the allocator calls it
 * with its mutex held. If the allocator may outlive the device, abandon has to be called before
 * the device is destroyed.
 */
#include "zuv_graphics/allocator.hpp"

#include <bit>

#include "zuv_base/log.hpp"

namespace zuv_graphics {

namespace {
constexpr std::string_view kLog = "zuv_graphics";

// Works only when a is a power of two, because the mask clears the low bits: v = 100 and a = 64
// give 163 & ~63 = 128. The sum can wrap near the top of the range, which
// BlockSuballocator::allocate checks for.
VkDeviceSize align_up(VkDeviceSize v, VkDeviceSize a) {
    return (v + a - 1) & ~(a - 1);
}
}  // namespace

std::string_view placement_name(MemoryPlacement placement) {
    switch (placement) {
        case MemoryPlacement::DeviceLocal:
            return "device-local";
        case MemoryPlacement::Upload:
            return "upload";
        case MemoryPlacement::Readback:
            return "readback";
    }
    return "unknown";
}

std::optional<uint32_t> choose_memory_type(const VkPhysicalDeviceMemoryProperties& props,
                                           uint32_t type_bits, MemoryPlacement placement) {
    constexpr VkMemoryPropertyFlags kHost =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    std::optional<uint32_t> best;
    // Starting below zero lets a type that scores 0 still win, so Upload accepts cached memory
    // when nothing better is allowed.
    int best_score = -1;
    // type_bits has 32 bits, and shifting 1u by 32 or more would be undefined.
    for (uint32_t i = 0; i < props.memoryTypeCount && i < 32; ++i) {
        if (!(type_bits & (1u << i))) continue;
        VkMemoryPropertyFlags f = props.memoryTypes[i].propertyFlags;
        // Protected and lazily allocated memory serve none of the placements.
        if (f & (VK_MEMORY_PROPERTY_PROTECTED_BIT | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT))
            continue;
        bool device_local = f & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        bool host = f & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        bool cached = f & VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        int score = 0;
        switch (placement) {
            case MemoryPlacement::DeviceLocal:
                // Device-local memory hidden from the host scores 3, device-local and host-visible
                // 2, neither 1, and host-visible only 0, so every allowed type remains usable as a
                // fallback.
                score = (device_local ? 2 : 0) + (host ? 0 : 1);
                break;
            case MemoryPlacement::Upload:
                if ((f & kHost) != kHost) continue;
                score = cached ? 0 : 1;
                break;
            case MemoryPlacement::Readback:
                if ((f & kHost) != kHost) continue;
                score = cached ? 1 : 0;
                break;
        }
        // The strict comparison keeps the lowest index among equal scores.
        if (score > best_score) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------

BlockSuballocator::BlockSuballocator(VkDeviceSize size) : size_(size) {
    if (size > 0) free_.emplace(0, size);
}

std::optional<VkDeviceSize> BlockSuballocator::allocate(VkDeviceSize size, VkDeviceSize alignment) {
    // A zero-byte request still takes one byte, so it gets an offset of its own. free applies the
    // same rule, which keeps used_ balanced.
    if (size == 0) size = 1;
    if (alignment == 0) alignment = 1;
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        VkDeviceSize start = it->first, len = it->second;
        VkDeviceSize offset = align_up(start, alignment);
        // The order of these tests matters: the first catches a wrapped offset, the second an
        // alignment gap longer than the range, and only then can the last subtraction not
        // underflow.
        if (offset < start || offset - start > len || len - (offset - start) < size) continue;
        VkDeviceSize end = offset + size, range_end = start + len;
        // The iterator dies here, so start and len were copied first. For a free range 100 to 400,
        // size 64 and alignment 64, the offset is 128; 100 to 128 and 192 to 400 go back as free
        // ranges.
        free_.erase(it);
        if (offset > start) free_.emplace(start, offset - start);
        if (range_end > end) free_.emplace(end, range_end - end);
        // The alignment gap is not counted, since it stays in the free map.
        used_ += size;
        return offset;
    }
    return std::nullopt;
}

void BlockSuballocator::free(VkDeviceSize offset, VkDeviceSize size) {
    if (size == 0) size = 1;
    used_ -= size;
    // Merging with the next range first lets the previous one absorb the combined length: freeing
    // 64 to 128 between free ranges 0 to 64 and 128 to 256 leaves a single range 0 to 256.
    auto [it, inserted] = free_.emplace(offset, size);
    (void)inserted;
    // Merge with the following range.
    auto next = std::next(it);
    if (next != free_.end() && it->first + it->second == next->first) {
        it->second += next->second;
        free_.erase(next);
    }
    // Merge with the preceding range.
    if (it != free_.begin()) {
        auto prev = std::prev(it);
        if (prev->first + prev->second == it->first) {
            prev->second += it->second;
            free_.erase(it);
        }
    }
}

VkDeviceSize BlockSuballocator::free_bytes() const {
    // This is a total over all free ranges, so a request of this size can still fail when the
    // space is split up.
    return size_ - used_;
}

// ---------------------------------------------------------------------------

Result<std::shared_ptr<GpuAllocator>> GpuAllocator::create(const InstanceCommands& vki,
                                                           const DeviceCommands& vk,
                                                           VkPhysicalDevice physical_device,
                                                           VkDevice device,
                                                           AllocatorSettings settings) {
    if (settings.device_local_block_size == 0 || settings.host_visible_block_size == 0) {
        return zuv_base::fail("memory block sizes must not be zero");
    }
    VkPhysicalDeviceMemoryProperties props{};
    vki.GetPhysicalDeviceMemoryProperties(physical_device, &props);
    if (props.memoryTypeCount == 0) return zuv_base::fail("the GPU reports no memory types");
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<GpuAllocator>(new GpuAllocator(vk, device, props, settings));
}

GpuAllocator::GpuAllocator(const DeviceCommands& vk, VkDevice device,
                           VkPhysicalDeviceMemoryProperties props, AllocatorSettings settings)
    : vk_(vk), device_(device), props_(props), settings_(settings) {}

GpuAllocator::~GpuAllocator() {
    std::lock_guard lock(mutex_);
    for (const auto& [id, live] : live_) {
        zuv_base::log_warn(kLog, "GPU allocation `{}` ({} bytes) was never freed", live.name,
                           live.size);
    }
    if (abandoned_) return;
    for (auto& [key, pool] : pools_) {
        // Vulkan unmaps memory implicitly when it is freed, so mapped blocks need no separate
        // unmap.
        for (auto& block : pool.blocks) vk_.FreeMemory(device_, block->memory, nullptr);
    }
    // Dedicated allocations still alive are released with the device.
}

void GpuAllocator::abandon() {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
}

bool GpuAllocator::host_visible(uint32_t type) const {
    return props_.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
}

VkDeviceSize GpuAllocator::block_size_for(uint32_t type) const {
    return host_visible(type) ? settings_.host_visible_block_size
                              : settings_.device_local_block_size;
}

Result<VkDeviceMemory> GpuAllocator::allocate_memory(VkDeviceSize size, uint32_t type,
                                                     const AllocationDesc* dedicated) {
    auto info = vk_struct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    info.allocationSize = size;
    info.memoryTypeIndex = type;
    // tail points at the pNext slot to fill next, so each optional struct is linked only when it
    // applies. Both structs live at function scope because the chain is read by AllocateMemory
    // below.
    const void** tail = &info.pNext;
    auto flags = vk_struct<VkMemoryAllocateFlagsInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO);
    if (settings_.buffer_device_address) {
        flags.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
        *tail = &flags;
        tail = &flags.pNext;
    }
    auto ded =
        vk_struct<VkMemoryDedicatedAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO);
    if (dedicated) {
        ded.buffer = dedicated->dedicated_buffer;
        ded.image = dedicated->dedicated_image;
        *tail = &ded;
    }
    VkDeviceMemory memory = VK_NULL_HANDLE;
    ZUV_VK_TRY(vk_.AllocateMemory(device_, &info, nullptr, &memory));
    return memory;
}

Result<Allocation> GpuAllocator::allocate(const AllocationDesc& desc) {
    std::lock_guard lock(mutex_);
    if (abandoned_) return zuv_base::fail("the GPU allocator outlived its device");
    auto type = choose_memory_type(props_, desc.requirements.memoryTypeBits, desc.placement);
    if (!type) {
        return zuv_base::fail("no {} memory type suits the resource (allowed types {:#x})",
                              placement_name(desc.placement), desc.requirements.memoryTypeBits);
    }
    // Decided by the placement, not by the memory type: a DeviceLocal allocation that lands in
    // host-visible memory still gets no address.
    bool mapped = desc.placement != MemoryPlacement::DeviceLocal;
    VkDeviceSize size = std::max<VkDeviceSize>(desc.requirements.size, 1);
    VkDeviceSize alignment = std::max<VkDeviceSize>(desc.requirements.alignment, 1);
    // align_up needs a power of two; 48 would become 64.
    if (!std::has_single_bit(alignment)) alignment = std::bit_ceil(alignment);

    Allocation out;
    out.name = std::string(desc.name);
    out.size = size;
    // Ids start at 1 and are not reused, so a default-constructed Allocation, with id 0, is
    // refused by free.
    out.id = next_id_++;
    // Type 3 gives key 7 for linear and 6 for non-linear resources, which is what keeps the two
    // kinds in separate blocks.
    uint32_t key = *type * 2 + (desc.linear ? 1 : 0);

    if (desc.dedicated_buffer != VK_NULL_HANDLE || desc.dedicated_image != VK_NULL_HANDLE) {
        auto memory = allocate_memory(size, *type, &desc);
        if (!memory) return std::unexpected(memory.error());
        void* host = nullptr;
        if (mapped) {
            VkResult r = vk_.MapMemory(device_, *memory, 0, VK_WHOLE_SIZE, 0, &host);
            if (r < 0) {
                // Nothing has recorded this memory yet, so it would leak if it were not released
                // before returning.
                vk_.FreeMemory(device_, *memory, nullptr);
                return vk_fail(r);
            }
        }
        out.memory = *memory;
        out.mapped = host;
        out.dedicated = true;
        live_.emplace(out.id, Live{out.name, size, size, key, nullptr});
        return out;
    }

    Pool& pool = pools_[key];
    Block* chosen = nullptr;
    VkDeviceSize offset = 0;
    for (auto& block : pool.blocks) {
        if (auto o = block->ranges.allocate(size, alignment)) {
            chosen = block.get();
            offset = *o;
            break;
        }
    }
    if (!chosen) {
        // A request larger than a block gets a block of its own size.
        VkDeviceSize block_size = std::max(block_size_for(*type), size);
        VkDeviceSize heap_size = props_.memoryHeaps[props_.memoryTypes[*type].heapIndex].size;
        // With a 64 MiB block size and a 32 MiB heap, a small request gets a 32 MiB block. A
        // request larger than the heap is not capped and is left for the driver to refuse.
        if (block_size > heap_size && size <= heap_size) block_size = heap_size;
        auto memory = allocate_memory(block_size, *type, nullptr);
        if (!memory) return std::unexpected(memory.error());
        void* host = nullptr;
        if (mapped || host_visible(*type)) {
            // Every host-visible block is mapped once; device-local allocations
            // sharing it simply do not see the address.
            VkResult r = vk_.MapMemory(device_, *memory, 0, VK_WHOLE_SIZE, 0, &host);
            if (r < 0) {
                vk_.FreeMemory(device_, *memory, nullptr);
                return vk_fail(r);
            }
        }
        auto block = std::make_unique<Block>(Block{*memory, host, BlockSuballocator(block_size)});
        // This cannot come back empty: offset 0 meets any alignment and the new block holds at
        // least size bytes.
        offset = *block->ranges.allocate(size, alignment);
        // The raw pointer stays valid when the vector grows, because the vector moves the
        // unique_ptr and not the Block. Live entries rely on that.
        chosen = block.get();
        pool.blocks.push_back(std::move(block));
    }
    out.memory = chosen->memory;
    out.offset = offset;
    out.mapped = (mapped && chosen->mapped) ? static_cast<char*>(chosen->mapped) + offset : nullptr;
    live_.emplace(out.id, Live{out.name, size, size, key, chosen});
    return out;
}

Result<void> GpuAllocator::free(Allocation allocation) {
    std::lock_guard lock(mutex_);
    auto it = live_.find(allocation.id);
    if (it == live_.end()) {
        return zuv_base::fail("GPU allocation `{}` is not known to the allocator", allocation.name);
    }
    Live live = std::move(it->second);
    live_.erase(it);
    // After abandon the record is dropped and the call succeeds without touching the device.
    if (abandoned_) return {};
    if (!live.block) {
        vk_.FreeMemory(device_, allocation.memory, nullptr);
        return {};
    }
    // The offset comes from the caller's Allocation, the length from the stored record, so offset
    // must come back unchanged.
    live.block->ranges.free(allocation.offset, live.range_size);
    Pool& pool = pools_[live.pool_key];
    // Keep one block per pool so that churn does not reallocate it each time.
    if (live.block->ranges.empty() && pool.blocks.size() > 1) {
        // With two blocks in the pool, the one that just emptied is released; a sole block stays,
        // even when empty, until the destructor. The erase invalidates the iterators, hence the
        // break.
        for (auto b = pool.blocks.begin(); b != pool.blocks.end(); ++b) {
            if (b->get() == live.block) {
                vk_.FreeMemory(device_, (*b)->memory, nullptr);
                pool.blocks.erase(b);
                break;
            }
        }
    }
    return {};
}

size_t GpuAllocator::live_allocation_count() const {
    std::lock_guard lock(mutex_);
    return live_.size();
}

size_t GpuAllocator::block_count() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // Dedicated allocations have no block and are not counted here, while an empty block kept for
    // reuse is.
    for (const auto& [key, pool] : pools_) n += pool.blocks.size();
    return n;
}

}  // namespace zuv_graphics
