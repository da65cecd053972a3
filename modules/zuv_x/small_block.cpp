#include "zuv_x/detail/small_block.hpp"

#include <new>

namespace zuv_x {

namespace detail {

thread_local constinit SmallBlockPool g_small_blocks;

namespace {

void give_to_heap(void* block) noexcept {
    ::operator delete(block);
}

// Gives the free list back to the heap when its thread ends.
struct SmallBlockCloser {
    ~SmallBlockCloser() {
        SmallBlockPool& pool = g_small_blocks;
        pool.state = SmallBlockPool::Closed;
        while (void* block = pool.head) {
            unpoison_small_block(block);
            pool.head = *static_cast<void**>(block);
            give_to_heap(block);
        }
        pool.free_count = 0;
    }
};

// Opens the list on the first block that passes through this thread, so a
// thread that never touches a vector registers nothing at its end.
void open_pool(SmallBlockPool& pool) {
    thread_local SmallBlockCloser closer;
    (void)closer;
    pool.state = SmallBlockPool::Open;
}

}  // namespace

void* take_small_block_from_heap() {
    SmallBlockPool& pool = g_small_blocks;
    if (pool.state == SmallBlockPool::Unseen) open_pool(pool);
    return ::operator new(kSmallBlockBytes);
}

void give_small_block_slowly(void* block) noexcept {
    SmallBlockPool& pool = g_small_blocks;
    if (pool.state == SmallBlockPool::Unseen) open_pool(pool);
    if (pool.state == SmallBlockPool::Closed || pool.free_count >= kSmallBlocksKept) {
        give_to_heap(block);
        return;
    }
    push_free_block(pool, block);
}

}  // namespace detail

}  // namespace zuv_x
