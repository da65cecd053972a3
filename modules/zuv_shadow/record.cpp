// Recording the shadow-volume passes of one view.

#include "zuv_shadow/volumes.hpp"

namespace zuv_shadow {

Result<std::optional<VolumeShadowOutput>> ShadowVolumes::record(const Gfx&, VkCommandBuffer, const VolumeViewDesc&,
                                                                std::span<const VolumeLight>,
                                                                std::span<const VolumeCaster>,
                                                                const zuv_gamesys::shadow::ShadowSettings&,
                                                                const PrepassDrawer&) {
    return std::nullopt;
}

}  // namespace zuv_shadow
