#pragma once
// Image sizes read from file headers alone: the interface measures the
// images it shows without decoding their pixels.

#include <cstdint>
#include <optional>
#include <span>

namespace zuv_xui {

struct ImageSize {
    std::uint32_t width = 0;   // pixels
    std::uint32_t height = 0;  // pixels
    bool operator==(const ImageSize&) const = default;
};

// The width and height of the image in `bytes`, its format recognised from
// the content (PNG, JPEG, BMP, GIF, TGA, HDR, PNM, WebP, TIFF, ICO, DDS or
// QOI); none when the format is not recognised or the header is cut short
// or malformed.
std::optional<ImageSize> read_image_size(std::span<const std::uint8_t> bytes);

}  // namespace zuv_xui
