#pragma once
// The stencil shadow-volume mask channel given to one light: written by the
// volume pass, read by the frame uniforms.

#include <cstdint>

#include "zuv_ecs/entity.hpp"

namespace zuv_render {

struct ShadowSlot {
    zuv_ecs::Entity entity;
    std::uint32_t channel = 0;
    bool operator==(const ShadowSlot&) const = default;
};

}  // namespace zuv_render
