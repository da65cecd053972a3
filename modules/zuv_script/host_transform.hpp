#pragma once
// The Transform host module: moving, turning and scaling the current object
// and converting points and directions between its space and the world.

#include <cstddef>
#include <utility>
#include <vector>

#include "zuv_scene/transform.hpp"
#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule transform_module;

// What a script step knows of the world's GlobalTransforms, so that
// SetWorldPosition and SetWorldRotation need not propagate the whole world
// at every call. The first placing call of a step propagates the whole
// world, unless the world was propagated whole and left unchanged since
// (zuv_scene::transforms_propagated) when the step began. Until the step ends, the only Transforms
// that change are those the Transform module's own calls write (spawning propagates the whole world
// itself), and those calls list their objects here; the next placing call
// propagates only their trees and the placed object's, which leaves every
// GlobalTransform as a propagation of the whole world would, so what any
// script reads later in the frame is the same. Put into the world for the
// step by TransformSyncScope; without it every placing call propagates the
// whole world.
struct TransformSync {
    bool exact = false;         // a placing call has propagated the whole world this step
    std::vector<Entity> moved;  // objects Transform calls changed since the last placing call
    static constexpr std::size_t most_moved = 64;  // past it, the whole world is cheaper
};
ZUV_TYPE_NAME(TransformSync, "zuv_script::TransformSync")

// Lends a fresh TransformSync to the world while it lives.
class TransformSyncScope {
  public:
    explicit TransformSyncScope(World& world) : world_(world) {
        TransformSync sync;
        sync.exact = zuv_scene::transforms_propagated(world);
        world_.insert_resource(std::move(sync));
    }
    ~TransformSyncScope() { world_.remove_resource<TransformSync>(); }
    TransformSyncScope(const TransformSyncScope&) = delete;
    TransformSyncScope& operator=(const TransformSyncScope&) = delete;

  private:
    World& world_;
};

// The main list alone (the functions on the local Transform), as Scene
// forwards to it: "entity has no transform" before the name is looked at.
HostResult call_transform_main(ModuleCall& call);

}  // namespace zuv_script
