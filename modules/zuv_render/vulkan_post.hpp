#pragma once
// The GPU side of post-processing: the PostRenderer owns the post shader
// module, its descriptor and pipeline layouts, the uniform buffers, the
// per-size render targets and one pipeline per (pass entry, colour format).
// The view recorder creates it on the first view with a plan and runs the
// plan's passes as full-screen triangles after the scene pass.

#include <cstdint>
#include <memory>

#include "zuv_base/error.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_post/plan.hpp"

namespace zuv_render {

using zuv_base::Result;

class PostRenderer {
  public:
    static Result<std::unique_ptr<PostRenderer>> create(const zuv_graphics::Gfx& gfx, std::uint32_t samples);
    void destroy(const zuv_graphics::Gfx& gfx);

    std::uint32_t samples = 1;
};

}  // namespace zuv_render
