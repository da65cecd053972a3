#pragma once
// Custom material shaders: user-supplied SPIR-V fragment shaders named by a
// model. They are checked against what the scene pass can feed them (only the
// mesh UV at location 2, no resources, one vec4 colour at location 0),
// validated, and re-emitted, so that the user's file bytes never reach the
// driver.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_graphics {

inline constexpr size_t kMaterialShaderSizeLimit = 4u << 20;  // 4 MiB

// The SPIR-V words of the validated and re-emitted fragment shader (code
// size = 4 x word count), or the first problem found.
zuv_base::Result<std::vector<uint32_t>> prepare_material_spirv(std::span<const std::byte> bytes);

}  // namespace zuv_graphics
