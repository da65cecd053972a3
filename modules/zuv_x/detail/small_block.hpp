#pragma once
// A free list of small fixed-size blocks per thread, for the records X makes
// at arithmetic speed (vector and bound-method boxes), so that vector maths
// does not go to the heap for every result.

#include <cstddef>
#include <cstdint>

// g++ announces the address sanitizer with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZUV_X_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUV_X_ASAN 1
#endif
#endif
#if defined(ZUV_X_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace zuv_x {

// A block may be given back on another thread than the one that took it: it
// then joins that thread's list. Blocks beyond the list's cap go back to the
// heap, and so does the list itself when its thread ends.
namespace detail {
inline constexpr size_t kSmallBlockBytes = 40;
struct SmallBlockPool {
    enum State : uint8_t {
        Unseen,  // no block has passed through yet: nothing to give back at thread end
        Open,    // the list is given back to the heap when the thread ends
        Closed,  // the thread is ending: blocks go straight to the heap
    };
    void* head = nullptr;  // first free block; each holds the next one's address
    uint32_t free_count = 0;
    State state = Unseen;
};
extern thread_local constinit SmallBlockPool g_small_blocks;
inline constexpr uint32_t kSmallBlocksKept = 4096;
void* take_small_block_from_heap();
// The slow path of giving a block back: the list is full, ending or not yet
// set up to be emptied when its thread ends.
void give_small_block_slowly(void* block) noexcept;

// A block waiting in the free list is poisoned, so a stale reference to a
// freed vector or method is still caught by the address sanitizer.
inline void poison_small_block([[maybe_unused]] void* block) noexcept {
#if defined(ZUV_X_ASAN)
    ASAN_POISON_MEMORY_REGION(block, kSmallBlockBytes);
#endif
}
inline void unpoison_small_block([[maybe_unused]] void* block) noexcept {
#if defined(ZUV_X_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(block, kSmallBlockBytes);
#endif
}

inline void* take_small_block() {
    SmallBlockPool& pool = g_small_blocks;
    void* block = pool.head;
    if (!block) [[unlikely]]
        return take_small_block_from_heap();
    unpoison_small_block(block);
    pool.head = *static_cast<void**>(block);
    --pool.free_count;
    return block;
}
inline void push_free_block(SmallBlockPool& pool, void* block) noexcept {
    *static_cast<void**>(block) = pool.head;
    pool.head = block;
    ++pool.free_count;
    poison_small_block(block);
}
inline void give_small_block(void* block) noexcept {
    SmallBlockPool& pool = g_small_blocks;
    if (pool.state != SmallBlockPool::Open || pool.free_count >= kSmallBlocksKept) [[unlikely]] {
        give_small_block_slowly(block);
        return;
    }
    push_free_block(pool, block);
}
}  // namespace detail

// Base of records allocated from the small-block pool.
template <typename T>
struct SmallBlockRecord {
    static void* operator new(size_t bytes) {
        static_assert(sizeof(T) <= detail::kSmallBlockBytes);
        (void)bytes;
        return detail::take_small_block();
    }
    static void operator delete(void* block) noexcept { detail::give_small_block(block); }
};

}  // namespace zuv_x
