// Header readers: our own for TIFF, ICO, DDS and QOI, which the decoder
// library has no size query for, then that library's own query for the
// formats it knows.

#include "zuv_xui/runtime/image_header.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include <stb_image.h>
#include <webp/decode.h>

namespace zuv_xui {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool starts_with(Bytes bytes, std::string_view magic, std::size_t at = 0) {
    return bytes.size() >= at + magic.size() &&
           std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

std::uint32_t read_le(Bytes b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

std::uint32_t read_be(Bytes b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

std::optional<ImageSize> sized(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    return ImageSize{width, height};
}

// The first image file directory's ImageWidth (256) and ImageLength (257),
// each a SHORT or a LONG.
std::optional<ImageSize> tiff_size(Bytes b) {
    if (b.size() < 8) return std::nullopt;
    const bool little = b[0] == 'I';
    auto read = [&](std::size_t at, int size) {
        return little ? read_le(b, at, size) : read_be(b, at, size);
    };
    const std::size_t ifd = read(4, 4);
    if (ifd < 8 || ifd > b.size() || b.size() - ifd < 2) return std::nullopt;
    const std::size_t entries = read(ifd, 2);
    if ((b.size() - ifd - 2) / 12 < entries) return std::nullopt;
    std::uint32_t width = 0, height = 0;
    bool seen[2] = {false, false};
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + i * 12;
        const std::uint32_t tag = read(at, 2);
        // Of a tag met twice the first counts, as for the decoder.
        if ((tag != 256 && tag != 257) || seen[tag - 256]) continue;
        seen[tag - 256] = true;
        const std::uint32_t type = read(at + 2, 2);
        const std::uint32_t count = read(at + 4, 4);
        if (count < 1) return std::nullopt;
        std::uint32_t value = 0;
        if (type == 3) {
            value = read(at + 8, 2);  // SHORT, left-justified in the value field
        } else if (type == 4) {
            value = read(at + 8, 4);  // LONG
        } else {
            return std::nullopt;
        }
        (tag == 256 ? width : height) = value;
    }
    return sized(width, height);
}

// Whether the bytes are an icon or cursor directory whose first picture lies
// within them, the decoder's own test: a TGA can start alike.
bool looks_like_icon(Bytes b) {
    if (b.size() < 22) return false;
    const std::uint64_t count = read_le(b, 4, 2);
    const std::uint64_t size = read_le(b, 14, 4);
    const std::uint64_t offset = read_le(b, 18, 4);
    return count > 0 && b[9] == 0 && size > 0 && offset >= 6 + 16 * count &&
           offset + size <= b.size();
}

// The size a picture of the directory gives itself: a PNG's header, or an
// icon bitmap's, whose height counts its mask too.
std::optional<ImageSize> icon_picture_size(Bytes picture) {
    if (starts_with(picture, "\x89PNG")) {
        if (picture.size() < 24) return std::nullopt;
        return sized(read_be(picture, 16, 4), read_be(picture, 20, 4));
    }
    if (picture.size() < 40) return std::nullopt;
    const auto width = static_cast<std::int32_t>(read_le(picture, 4, 4));
    const auto doubled = static_cast<std::int32_t>(read_le(picture, 8, 4));
    if (width <= 0 || doubled <= 1) return std::nullopt;
    return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(doubled) / 2);
}

// The entry the decoder shows: the largest (a stored 0 means 256), of equal
// ones the deepest, then the first. Its picture's own size when the picture
// is there to say it, else the directory's.
std::optional<ImageSize> ico_size(Bytes b) {
    if (b.size() < 6) return std::nullopt;
    const std::size_t count = read_le(b, 4, 2);
    if (count == 0 || (b.size() - 6) / 16 < count) return std::nullopt;
    std::size_t best = 0;
    std::uint64_t best_area = 0;
    std::uint32_t best_depth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + i * 16;
        const std::uint64_t area =
            std::uint64_t{b[at] == 0 ? 256u : b[at]} * (b[at + 1] == 0 ? 256u : b[at + 1]);
        const std::uint32_t depth = read_le(b, at + 6, 2);
        if (i == 0 || area > best_area || (area == best_area && depth > best_depth)) {
            best = at;
            best_area = area;
            best_depth = depth;
        }
    }
    const std::uint64_t size = read_le(b, best + 8, 4);
    const std::uint64_t offset = read_le(b, best + 12, 4);
    if (offset <= b.size() && size <= b.size() - offset) {
        if (auto own = icon_picture_size(b.subspan(offset, size))) return own;
    }
    return ImageSize{b[best] == 0 ? 256u : b[best], b[best + 1] == 0 ? 256u : b[best + 1]};
}

// "DDS " then the 124-byte header: its size field, flags, height, width.
std::optional<ImageSize> dds_size(Bytes b) {
    if (b.size() < 4 + 124 || read_le(b, 4, 4) != 124) return std::nullopt;
    return sized(read_le(b, 16, 4), read_le(b, 12, 4));
}

// "qoif", width and height big-endian, channels (3 or 4), colour space.
std::optional<ImageSize> qoi_size(Bytes b) {
    if (b.size() < 14 || (b[12] != 3 && b[12] != 4) || b[13] > 1) return std::nullopt;
    return sized(read_be(b, 4, 4), read_be(b, 8, 4));
}

std::optional<ImageSize> webp_size(Bytes b) {
    int width = 0, height = 0;
    if (!WebPGetInfo(b.data(), b.size(), &width, &height)) return std::nullopt;
    return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

std::optional<ImageSize> decoder_library_size(Bytes b) {
    // Only the header is read, so a length beyond int's range is cut.
    const int length = static_cast<int>(std::min<std::size_t>(b.size(), INT_MAX));
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(b.data(), length, &width, &height, &channels)) return std::nullopt;
    if (width <= 0 || height <= 0) return std::nullopt;
    return ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

}  // namespace

std::optional<ImageSize> read_image_size(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, std::string_view("II*\0", 4)) ||
        starts_with(bytes, std::string_view("MM\0*", 4))) {
        return tiff_size(bytes);
    }
    if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return webp_size(bytes);
    if (starts_with(bytes, "DDS ")) return dds_size(bytes);
    if (starts_with(bytes, "qoif")) return qoi_size(bytes);
    if (starts_with(bytes, std::string_view("\0\0\1\0", 4)) ||
        (starts_with(bytes, std::string_view("\0\0\2\0", 4)) && looks_like_icon(bytes))) {
        return ico_size(bytes);
    }
    return decoder_library_size(bytes);
}

}  // namespace zuv_xui
