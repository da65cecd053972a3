#pragma once
// The engine's one image decoder: PNG, JPEG, WebP, GIF, TIFF, BMP, ICO, TGA,
// HDR, PSD, PIC, binary PGM and PPM, DDS and QOI to 8-bit RGBA (the list of
// docs/interface-text.md). The bytes decide the format; only
// bytes that name no format are decoded by the extension the caller knows.
// Every image is checked against the limits before its pixels are
// allocated, so a file that claims a huge size costs nothing. Any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_resource {

// The largest image decoded: each side, and the bytes of its RGBA pixels.
inline constexpr std::uint32_t kImageSideLimit = 16384;
inline constexpr std::uint64_t kImageAllocationLimit = 201'326'592;  // 192 MiB
// The most scans a JPEG may hold: a progressive one is decoded over the
// whole picture once a scan.
inline constexpr std::size_t kJpegScanLimit = 256;

// Decodes `bytes`. `extension` (lower case, no dot) is consulted only when
// the content carries no known signature; empty leaves the guess to the
// content alone. No bytes fail with "the image file is empty"; bytes that
// do not decode and stop before their format's end (inside the signature,
// before PNG's last chunk, JPEG's end marker, GIF's trailer, or the size a
// WebP, QOI or BMP header gives) with "the image file is cut short". A kind
// of file not read in a format read otherwise (an RLE-compressed BMP, PBM,
// ASCII PGM or PPM, PAM) is refused with a sentence that names it, and so is
// a JPEG of more scans than the limit.
zuv_base::Result<Image> decode_image(std::span<const std::uint8_t> bytes,
                                     std::string_view extension = {});

}  // namespace zuv_resource
