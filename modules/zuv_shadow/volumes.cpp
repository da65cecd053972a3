#include "zuv_shadow/volumes.hpp"

#include <algorithm>

namespace zuv_shadow {

std::uint32_t pool_capacity(std::uint32_t vertex_budget, std::uint64_t max_storage_buffer_range) {
    std::uint64_t capacity = std::clamp(vertex_budget, MIN_POOL_VERTICES, MAX_POOL_VERTICES);
    const std::uint64_t device_max = max_storage_buffer_range / POOL_VERTEX_BYTES;
    if (device_max >= MIN_POOL_VERTICES) capacity = std::min(capacity, device_max);
    return static_cast<std::uint32_t>(capacity);
}

Result<std::unique_ptr<ShadowVolumes>> ShadowVolumes::create(const Gfx&, const zuv_gamesys::shadow::ShadowSettings&) {
    return zuv_base::fail("stencil shadow volumes are not available in this build");
}

void ShadowVolumes::destroy(const Gfx&) {}

}  // namespace zuv_shadow
