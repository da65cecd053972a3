#pragma once
// Writing a frame's pixels to an image file. The encoder is chosen by the
// file's extension (PNG, BMP, TGA or JPEG), compared without regard to case.

#include <cstdint>
#include <filesystem>
#include <span>

#include "zuv_base/error.hpp"

namespace zuv_shell {

// Whether a screenshot can go to `path`: its extension names one of the
// formats and its folder exists. The headless player asks before it draws
// a frame, so a mistyped path costs no rendering; write_screenshot checks
// the same again.
zuv_base::Result<void> check_screenshot_path(const std::filesystem::path& path);

// `rgba` holds width * height pixels of four bytes, top row first.
zuv_base::Result<void> write_screenshot(const std::filesystem::path& path, std::uint32_t width,
                                        std::uint32_t height, std::span<const std::uint8_t> rgba);

}  // namespace zuv_shell
