#include "zuv_ecs/trivial_run.hpp"

#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace zuv_ecs::detail {

namespace {
constexpr std::size_t mapped_from = 16 * 1024;  // bytes
constexpr std::size_t page_bytes = 4096;
}  // namespace

RunRoom grow_room(RunRoom room, std::size_t used, std::size_t bytes) {
#ifdef __linux__
    if (bytes >= mapped_from) {
        const std::size_t rounded = (bytes + page_bytes - 1) / page_bytes * page_bytes;
        void* grown = room.mapped ? ::mremap(room.data, room.bytes, rounded, MREMAP_MAYMOVE)
                                  : ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown == MAP_FAILED) throw std::bad_alloc();
        if (!room.mapped) {
            if (used > 0) std::memcpy(grown, room.data, used);
            std::free(room.data);
        }
        return {grown, rounded, true};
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
