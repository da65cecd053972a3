/*
 * Checks the GPU memory allocator without a GPU. The choice of a memory type and the bookkeeping
 * of ranges inside a block are called directly with small tables and offsets. The allocator as a
 * whole runs over a fake device whose entry points record the requested sizes in static members,
 * which the tests then read. Since that record is shared by the tests, a test starts with
 * FakeDevice::make, which clears it before it builds the allocator.
 */
#include "zuv_graphics/allocator.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "zuv_base/log.hpp"

namespace zuv_graphics {
namespace {

// A memory type in the tables below is an OR of these flags.
constexpr VkMemoryPropertyFlags kDl = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                kHv = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT,
                                kHc = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                kCa = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;

// The position in the list becomes the memory type index, and so the bit that stands for it in an
// allowed mask. The list may hold at most VK_MAX_MEMORY_TYPES (32) entries, the size of the Vulkan
// array it is written to.
VkPhysicalDeviceMemoryProperties memory_types(std::vector<VkMemoryPropertyFlags> types) {
    VkPhysicalDeviceMemoryProperties p{};
    p.memoryTypeCount = static_cast<uint32_t>(types.size());
    // The 0 is the heap index: all types live on the single 8 GiB heap set up below.
    for (size_t i = 0; i < types.size(); ++i) p.memoryTypes[i] = {types[i], 0};
    p.memoryHeapCount = 1;
    p.memoryHeaps[0] = {8ull << 30, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    return p;
}

TEST(MemoryType, EachPlacementGetsItsBestAllowedType) {
    // A typical discrete GPU: device-local, host-coherent, host-cached, and a
    // small device-local host-visible window.
    auto gpu = memory_types({kDl, kHv | kHc, kHv | kHc | kCa, kDl | kHv | kHc});
    // lavapipe: one type that is everything at once.
    auto cpu = memory_types({kDl | kHv | kHc | kCa});
    // Host-visible but not coherent only.
    auto incoherent = memory_types({kDl, kHv | kCa});
    // `allowed` has bit i set when type i may be used: 0xf permits types 0 to 3 and 0x8 permits
    // type 3 alone. An expected type of nullopt means that no type may be chosen.
    struct Case {
        const char* what;
        const VkPhysicalDeviceMemoryProperties* props;
        uint32_t allowed;
        MemoryPlacement placement;
        std::optional<uint32_t> type;
    } cases[] = {
        {"gpu device-local", &gpu, 0xf, MemoryPlacement::DeviceLocal, 0},
        {"gpu upload avoids cached", &gpu, 0xf, MemoryPlacement::Upload, 1},
        {"gpu readback prefers cached", &gpu, 0xf, MemoryPlacement::Readback, 2},
        {"gpu device-local when only the window is allowed", &gpu, 0x8,
         MemoryPlacement::DeviceLocal, 3},
        {"gpu upload refused without host types", &gpu, 0x1, MemoryPlacement::Upload, std::nullopt},
        {"cpu device-local", &cpu, 0x1, MemoryPlacement::DeviceLocal, 0},
        {"cpu upload", &cpu, 0x1, MemoryPlacement::Upload, 0},
        {"cpu readback", &cpu, 0x1, MemoryPlacement::Readback, 0},
        {"incoherent upload refused", &incoherent, 0x3, MemoryPlacement::Upload, std::nullopt},
        {"nothing allowed", &gpu, 0x0, MemoryPlacement::DeviceLocal, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_memory_type(*c.props, c.allowed, c.placement), c.type) << c.what;
    }
}

TEST(BlockSuballocator, AlignsReusesAndMerges) {
    BlockSuballocator block(1024);
    EXPECT_EQ(block.allocate(100, 1), 0u);
    EXPECT_EQ(block.allocate(10, 256), 256u);  // the gap 100..256 stays free
    EXPECT_EQ(block.allocate(50, 4), 100u);    // first fit takes the gap
    EXPECT_EQ(block.free_bytes(), 1024u - 160u);
    EXPECT_EQ(block.allocate(2000, 1), std::nullopt);

    // Freeing takes the offset and size of the allocation. Going from the middle outwards,
    // 100..150 has to join the free 150..256 behind it, and then 0..100 has to join the result.
    block.free(100, 50);
    block.free(0, 100);
    // 0..256 is one range again.
    EXPECT_EQ(block.allocate(256, 1), 0u);
    block.free(0, 256);
    // 256..266 lies between the free ranges 0..256 and 266..1024, so returning it must merge on
    // both sides to leave a single range.
    block.free(256, 10);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(block.free_range_count(), 1u);
    // This fits only if the whole block is one free range starting at 0.
    EXPECT_EQ(block.allocate(1024, 1024), 0u);
}

TEST(BlockSuballocator, AlignmentPastTheRangeDoesNotFit) {
    BlockSuballocator block(300);
    ASSERT_EQ(block.allocate(10, 1), 0u);
    // 10..300 is free but the next 256-aligned offset leaves only 44 bytes.
    EXPECT_EQ(block.allocate(64, 256), std::nullopt);
    // 256 + 44 is exactly 300, so an allocation may end right at the end of the block.
    EXPECT_EQ(block.allocate(44, 256), 256u);
}

// A device whose memory calls only record what they are asked.
struct FakeDevice {
    // Vulkan entry points are plain function pointers with no user data, so the fake keeps its
    // state in statics.
    static inline std::vector<VkDeviceSize> allocated;
    static inline std::vector<bool> dedicated;
    static inline int freed = 0;
    static inline bool fail = false;
    static inline VkPhysicalDeviceMemoryProperties props;

    static void VKAPI_CALL memory_properties(VkPhysicalDevice,
                                             VkPhysicalDeviceMemoryProperties* p) {
        *p = props;
    }
    // Hands out the count of successful allocations as the handle: 1 for the first, 2 for the
    // second. Handles are therefore distinct and non-null between two calls of make.
    static VkResult VKAPI_CALL allocate(VkDevice, const VkMemoryAllocateInfo* info,
                                        const VkAllocationCallbacks*, VkDeviceMemory* memory) {
        // Returns before anything is recorded, so a failed request leaves no entry in the lists.
        if (fail) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
        bool is_dedicated = false;
        // Every structure in a pNext chain begins with sType and pNext, so the chain can be walked
        // without knowing the structures in it.
        for (auto* p = static_cast<const VkBaseInStructure*>(info->pNext); p; p = p->pNext) {
            if (p->sType == VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO) is_dedicated = true;
        }
        allocated.push_back(info->allocationSize);
        dedicated.push_back(is_dedicated);
        *memory = reinterpret_cast<VkDeviceMemory>(static_cast<uintptr_t>(allocated.size()));
        return VK_SUCCESS;
    }
    static void VKAPI_CALL free(VkDevice, VkDeviceMemory, const VkAllocationCallbacks*) { ++freed; }
    // Derives the address from the handle: memory 1 maps at 4 GiB and memory 2 at 8 GiB. Addresses
    // in different blocks cannot overlap while blocks stay below 4 GiB. The shift needs 64-bit
    // pointers.
    static VkResult VKAPI_CALL map(VkDevice, VkDeviceMemory memory, VkDeviceSize, VkDeviceSize,
                                   VkMemoryMapFlags, void** data) {
        // Never dereferenced: the tests only compare addresses.
        *data = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(memory) << 32);
        return VK_SUCCESS;
    }

    // Builds an allocator over the fake functions. The properties must be stored before create is
    // called, because memory_properties answers from them. The null device handles do no harm
    // here, as the fake functions ignore them.
    static std::shared_ptr<GpuAllocator> make(std::vector<VkMemoryPropertyFlags> types,
                                              AllocatorSettings settings = {}) {
        allocated.clear();
        dedicated.clear();
        freed = 0;
        fail = false;
        props = memory_types(std::move(types));
        InstanceCommands vki{};
        vki.GetPhysicalDeviceMemoryProperties = memory_properties;
        DeviceCommands vk{};
        vk.AllocateMemory = allocate;
        vk.FreeMemory = free;
        vk.MapMemory = map;
        return *GpuAllocator::create(vki, vk, VK_NULL_HANDLE, VK_NULL_HANDLE, settings);
    }
};

// Allows every memory type bit, so the placement alone decides the type. `linear` is true for
// buffer-like resources and false for optimally tiled images.
AllocationDesc request(VkDeviceSize size, VkDeviceSize alignment, MemoryPlacement placement,
                       bool linear = true) {
    AllocationDesc d;
    d.name = "test";
    d.requirements = {size, alignment, 0xffffffff};
    d.placement = placement;
    d.linear = linear;
    return d;
}

TEST(GpuAllocator, SmallAllocationsShareBlocksOfThePlacementsSize) {
    auto allocator = FakeDevice::make({kDl, kHv | kHc});
    auto a = *allocator->allocate(request(1000, 256, MemoryPlacement::DeviceLocal));
    auto b = *allocator->allocate(request(1000, 256, MemoryPlacement::DeviceLocal));
    auto u = *allocator->allocate(request(64, 64, MemoryPlacement::Upload));
    // Three allocations caused two device requests: one 256 MiB block shared by `a` and `b`, then
    // one 64 MiB block for the upload.
    EXPECT_EQ(FakeDevice::allocated, (std::vector<VkDeviceSize>{256ull << 20, 64ull << 20}));
    EXPECT_EQ(a.memory, b.memory);
    EXPECT_EQ(a.offset, 0u);
    // 1000 rounded up to the alignment of 256 gives 1024.
    EXPECT_EQ(b.offset, 1024u);
    EXPECT_EQ(a.mapped, nullptr);
    // The mapping of a host allocation is the block's mapping plus its offset.
    ASSERT_NE(u.mapped, nullptr);
    auto v = *allocator->allocate(request(64, 64, MemoryPlacement::Upload));
    EXPECT_EQ(static_cast<char*>(v.mapped) - static_cast<char*>(u.mapped), 64);
    EXPECT_EQ(allocator->live_allocation_count(), 4u);
    for (auto* x : {&a, &b, &u, &v}) EXPECT_TRUE(allocator->free(std::move(*x)));
    EXPECT_EQ(allocator->live_allocation_count(), 0u);
}

// Vulkan asks for bufferImageGranularity between linear and optimal neighbours in the same memory;
// with separate blocks they are never neighbours. Both requests are 16 bytes, so lack of room
// cannot be what separates them.
TEST(GpuAllocator, LinearAndOptimalResourcesNeverShareABlock) {
    auto allocator = FakeDevice::make({kDl});
    auto buffer = *allocator->allocate(request(16, 16, MemoryPlacement::DeviceLocal, true));
    auto image = *allocator->allocate(request(16, 16, MemoryPlacement::DeviceLocal, false));
    EXPECT_NE(buffer.memory, image.memory);
    EXPECT_TRUE(allocator->free(std::move(buffer)));
    EXPECT_TRUE(allocator->free(std::move(image)));
}

// With 1 MiB blocks a 3 MiB request cannot fit in one, and the device is asked for exactly 3 MiB.
TEST(GpuAllocator, LargeRequestsAndDedicatedOnesGetTheirOwnMemory) {
    auto allocator = FakeDevice::make({kDl}, AllocatorSettings{1 << 20, 1 << 20, false});
    auto big = *allocator->allocate(request(3 << 20, 256, MemoryPlacement::DeviceLocal));
    EXPECT_EQ(FakeDevice::allocated.back(), VkDeviceSize(3 << 20));
    AllocationDesc d = request(4096, 256, MemoryPlacement::DeviceLocal);
    // A made-up handle that the fake never looks at. Being set, it gives these 4096 bytes their
    // own memory although they would fit in a block.
    d.dedicated_buffer = reinterpret_cast<VkBuffer>(uintptr_t(0x1234));
    auto dedicated = *allocator->allocate(d);
    EXPECT_TRUE(dedicated.dedicated);
    EXPECT_EQ(FakeDevice::allocated.back(), 4096u);
    EXPECT_TRUE(FakeDevice::dedicated.back());
    int freed = FakeDevice::freed;
    EXPECT_TRUE(allocator->free(std::move(dedicated)));
    EXPECT_EQ(FakeDevice::freed, freed + 1);  // dedicated memory goes at once
    EXPECT_TRUE(allocator->free(std::move(big)));
}

// A 1024-byte request fills a whole 1024-byte block, so two of them need two blocks.
TEST(GpuAllocator, EmptyBlocksBeyondTheFirstAreReleased) {
    auto allocator = FakeDevice::make({kDl}, AllocatorSettings{1024, 1024, false});
    auto a = *allocator->allocate(request(1024, 1, MemoryPlacement::DeviceLocal));
    auto b = *allocator->allocate(request(1024, 1, MemoryPlacement::DeviceLocal));
    EXPECT_EQ(allocator->block_count(), 2u);
    EXPECT_TRUE(allocator->free(std::move(b)));
    EXPECT_EQ(allocator->block_count(), 1u);
    EXPECT_TRUE(allocator->free(std::move(a)));
    EXPECT_EQ(allocator->block_count(), 1u);  // the last one stays for reuse
}

TEST(GpuAllocator, FailuresAndUnknownAllocationsAreErrors) {
    auto allocator = FakeDevice::make({kDl});
    auto none = allocator->allocate(request(16, 16, MemoryPlacement::Upload));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(),
              "no upload memory type suits the resource (allowed types 0xffffffff)");

    // Set after make, which resets the flag. The upload above failed earlier, at the choice of a
    // type, since the device has device-local memory alone.
    FakeDevice::fail = true;
    auto out = allocator->allocate(request(16, 16, MemoryPlacement::DeviceLocal));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text(), vk_result_text(VK_ERROR_OUT_OF_DEVICE_MEMORY));

    Allocation stranger;
    stranger.name = "stranger";
    // No allocation has succeeded on this allocator, so no id can be known to it.
    stranger.id = 999;
    auto freed = allocator->free(stranger);
    ASSERT_FALSE(freed);
    EXPECT_EQ(freed.error().text(), "GPU allocation `stranger` is not known to the allocator");
}

TEST(GpuAllocator, LeaksAreReportedAndAbandonedAllocatorsTouchNothing) {
    std::vector<std::string> warnings;
    // The sink refers to `warnings`, so it has to be reset before that vector goes out of scope.
    zuv_base::set_log_sink([&](zuv_base::LogLevel level, std::string_view, std::string_view text) {
        if (level == zuv_base::LogLevel::Warn) warnings.emplace_back(text);
    });
    {
        auto allocator = FakeDevice::make({kDl});
        AllocationDesc d = request(100, 4, MemoryPlacement::DeviceLocal);
        d.name = "mesh vertices";
        // The returned allocation is dropped without a free, which makes it the leak.
        ASSERT_TRUE(allocator->allocate(d));
        allocator->abandon();
        auto after = allocator->allocate(d);
        ASSERT_FALSE(after);
        EXPECT_EQ(after.error().text(), "the GPU allocator outlived its device");
    }
    zuv_base::reset_log_sink();
    // The block was allocated but never given back: an abandoned allocator makes no FreeMemory
    // call, even when it is destroyed at the end of the scope above.
    EXPECT_EQ(FakeDevice::freed, 0);
    EXPECT_EQ(
        warnings,
        (std::vector<std::string>{"GPU allocation `mesh vertices` (100 bytes) was never freed"}));
}

}  // namespace
}  // namespace zuv_graphics
