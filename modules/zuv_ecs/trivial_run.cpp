#include "zuv_ecs/trivial_run.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace zuv_ecs::detail {

namespace {
constexpr std::size_t mapped_from = 16 * 1024;  // bytes
constexpr std::size_t page_bytes = 4096;
constexpr std::size_t first_mapping = 1024 * 1024;
}  // namespace

RunRoom grow_room(RunRoom room, std::size_t used, std::size_t bytes) {
#ifdef __linux__
    if (bytes >= mapped_from) {
        const std::size_t rounded = (bytes + page_bytes - 1) / page_bytes * page_bytes;
        if (room.mapped) {
            void* grown = ::mremap(room.data, room.bytes, rounded, MREMAP_MAYMOVE);
            if (grown == MAP_FAILED) throw std::bad_alloc();
            return {grown, rounded, true};
        }
        // A run this large is likely to keep growing: its first mapping
        // reserves room for several doublings, which then cost no system
        // call. Pages of it never written take no memory.
        const std::size_t reserved = std::max(rounded, first_mapping);
        void* grown =
            ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown == MAP_FAILED) throw std::bad_alloc();
        if (used > 0) std::memcpy(grown, room.data, used);
        std::free(room.data);
        return {grown, reserved, true};
    }
#endif
    (void)used;
    void* grown = std::realloc(room.data, bytes);
    if (!grown) throw std::bad_alloc();
    return {grown, bytes, false};
}

void free_room(RunRoom room) noexcept {
#ifdef __linux__
    if (room.mapped) {
        ::munmap(room.data, room.bytes);
        return;
    }
#endif
    std::free(room.data);
}

}  // namespace zuv_ecs::detail
