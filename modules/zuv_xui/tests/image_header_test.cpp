/*
 * Builds image files byte by byte and checks the size that read_image_size finds in them. Small
 * helpers turn text and integers into byte vectors, operator+ joins them, and one builder per
 * format lays out the header fields in file order. The builders feed a table of cases, which a
 * single loop runs, and some cases are also tried at many shorter lengths. Pixel data is mostly
 * absent or zero, so a size has to come from the header fields.
 */
#include "zuv_xui/runtime/image_header.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuv_xui {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A string literal passed here ends at its first zero byte, so zeros are added through Bytes, le,
// be or zeros.
Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// The left side is taken by value, so appending changes a copy and leaves the caller's vector
// alone.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lowest byte first: le(0x1007, 4) gives 07 10 00 00. The size must not exceed 4, as shifting a
// 32-bit value by 32 or more is undefined.
Bytes le(std::uint32_t v, int size) {
    Bytes out;
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return out;
}

// Highest byte first: be(480, 4) gives 00 00 01 E0. The same limit of 4 bytes holds.
Bytes be(std::uint32_t v, int size) {
    Bytes out;
    for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return out;
}

Bytes zeros(std::size_t n) {
    return Bytes(n, 0);
}

// The 13 is the length of the IHDR data: two sizes of 4 bytes and 5 single bytes. Zeros fill the
// place of the checksum, so the case relies on the reader not verifying it.
Bytes png(std::uint32_t w, std::uint32_t h) {
    return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'} + be(13, 4) + text("IHDR") +
           be(w, 4) + be(h, 4) + Bytes{8, 6, 0, 0, 0} + zeros(4);
}

// The frame segment's length 0x11 is 17: 2 for the length itself, 1 for the precision, 4 for the
// sizes and 10 for the components. Height comes before width.
Bytes jpeg(std::uint32_t w, std::uint32_t h) {
    return Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08} + be(h, 2) + be(w, 2) +
           Bytes{3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0};
}

// The 54 is the 14-byte file header plus the 40-byte info header, so the pixels would start right
// where these bytes end.
Bytes bmp(std::uint32_t w, std::uint32_t h) {
    return text("BM") + le(54, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(w, 4) + le(h, 4) +
           le(1, 2) + le(24, 2) + zeros(24);
}

// TGA has no signature at its start; the reader must recognise it from plausible values in these
// 18 bytes.
Bytes tga(std::uint32_t w, std::uint32_t h) {
    return Bytes{0, 0, 2} + zeros(5) + le(0, 2) + le(0, 2) + le(w, 2) + le(h, 2) + Bytes{32, 8};
}

// A lossless WebP's frame header: 14 bits each of width − 1 and height − 1.
Bytes webp(std::uint32_t w, std::uint32_t h) {
    // For 300 by 200 the packed value is 299 | (199 << 14). Without the − 1 the reader would
    // report each side one too large.
    const Bytes frame = Bytes{0x2F} + le((w - 1) | ((h - 1) << 14), 4);
    return text("RIFF") + le(4 + 8 + 6, 4) + text("WEBPVP8L") + le(5, 4) + frame + Bytes{0};
}

struct TiffEntry {
    std::uint32_t tag, type, value;
};

// The directory starts at offset 8, right behind the header, and the closing zero says that no
// other directory follows. Each entry has a count of 1, so its value sits in the entry itself.
// Big-endian, the SHORT 1080 is stored as 04 38 00 00.
Bytes tiff(bool little, std::vector<TiffEntry> entries) {
    auto n = [&](std::uint32_t v, int size) { return little ? le(v, size) : be(v, size); };
    Bytes out = text(little ? "II" : "MM") + n(42, 2) + n(8, 4) +
                n(static_cast<std::uint32_t>(entries.size()), 2);
    for (const TiffEntry& e : entries) {
        // A SHORT sits in the first two bytes of the four-byte value field.
        const Bytes value = e.type == 3 ? n(e.value, 2) + zeros(2) : n(e.value, 4);
        out = out + n(e.tag, 2) + n(e.type, 2) + n(1, 4) + value;
    }
    return out + n(0, 4);
}

// Writes a directory only: each picture's length and offset are zero, so the expected size is that
// of an entry. A side is one byte, which is why 256 has to be written as 0.
Bytes ico(std::vector<std::pair<std::uint8_t, std::uint8_t>> sizes) {
    Bytes out = le(0, 2) + le(1, 2) + le(static_cast<std::uint32_t>(sizes.size()), 2);
    for (auto [w, h] : sizes) out = out + Bytes{w, h, 0, 0} + le(1, 2) + le(32, 2) + zeros(8);
    return out;
}

// An icon (kind 1) or cursor (kind 2) directory with its pictures: the
// directory's width, height and depth of each, then its bytes.
struct IconPicture {
    std::uint8_t w, h;
    std::uint16_t bpp;
    Bytes data;
};

Bytes icon(std::uint16_t kind, const std::vector<IconPicture>& pictures) {
    Bytes out = le(0, 2) + le(kind, 2) + le(static_cast<std::uint32_t>(pictures.size()), 2);
    // Picture data starts behind the 6-byte header and 16 bytes per entry. With two 40-byte
    // bitmaps the offsets are 38 and 78.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pictures.size());
    Bytes data;
    for (const IconPicture& p : pictures) {
        out = out + Bytes{p.w, p.h, 0, 0} + le(1, 2) + le(p.bpp, 2) +
              le(static_cast<std::uint32_t>(p.data.size()), 4) + le(offset, 4);
        offset += static_cast<std::uint32_t>(p.data.size());
        data = data + p.data;
    }
    return out + data;
}

// An icon bitmap's header: its height counts the mask below the colours.
Bytes icon_bitmap(std::uint32_t w, std::uint32_t h) {
    // For 3 by 5 the stored height is 10, which the reader must halve.
    return le(40, 4) + le(w, 4) + le(h * 2, 4) + le(1, 2) + le(32, 2) + zeros(24);
}

Bytes dds(std::uint32_t w, std::uint32_t h) {
    // Height precedes width here. The 124 counts the header without its four-byte magic, and the
    // four fields written take 16 of it.
    return text("DDS ") + le(124, 4) + le(0x1007, 4) + le(h, 4) + le(w, 4) + zeros(124 - 16);
}

Bytes qoi(std::uint32_t w, std::uint32_t h) {
    return text("qoif") + be(w, 4) + be(h, 4) + Bytes{4, 0};
}

struct Case {
    const char* name;
    Bytes bytes;
    std::optional<ImageSize> size;
    bool every_prefix_fails = false;  // our own readers refuse any cut header
};

TEST(ImageHeader, ReadsSizesFromHeadersOnly) {
    const std::vector<Case> cases = {
        {"png", png(640, 480), ImageSize{640, 480}},
        {"jpeg", jpeg(33, 17), ImageSize{33, 17}},
        {"bmp", bmp(12, 7), ImageSize{12, 7}},
        {"gif", text("GIF89a") + le(21, 2) + le(9, 2) + Bytes{0, 0, 0}, ImageSize{21, 9}},
        {"tga", tga(5, 6), ImageSize{5, 6}},
        {"hdr", text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 3 +X 5\n"), ImageSize{5, 3}},
        {"pnm", text("P6\n5 3\n255\n") + zeros(45), ImageSize{5, 3}},
        {"webp", webp(300, 200), ImageSize{300, 200}},
        {"tiff little-endian, SHORT and LONG",
         tiff(true, {{256, 3, 70}, {257, 4, 80000}, {258, 3, 8}}), ImageSize{70, 80000}, true},
        {"tiff big-endian", tiff(false, {{254, 4, 0}, {256, 4, 1920}, {257, 3, 1080}}),
         ImageSize{1920, 1080}, true},
        {"tiff without a length", tiff(true, {{256, 3, 70}}), std::nullopt},
        {"tiff with a tag twice: the first counts, as for the decoder",
         tiff(true, {{256, 3, 2}, {257, 4, 2}, {257, 3, 8}}), ImageSize{2, 2}},
        {"tiff with a directory past the end", text("II") + le(42, 2) + le(4000, 4), std::nullopt},
        {"ico, largest entry, 0 stands for 256", ico({{16, 16}, {0, 0}, {48, 48}}),
         ImageSize{256, 256}, true},
        {"ico, one entry", ico({{32, 24}}), ImageSize{32, 24}, true},
        // The decoder shows a picture at its own size, whatever its entry says.
        {"ico whose png is not its entry's size", icon(1, {{16, 16, 32, png(2, 1)}}),
         ImageSize{2, 1}},
        {"ico whose bitmap is not its entry's size", icon(1, {{16, 16, 32, icon_bitmap(3, 5)}}),
         ImageSize{3, 5}},
        {"ico, of equal entries the deepest",
         icon(1, {{8, 8, 8, icon_bitmap(8, 8)}, {8, 8, 32, icon_bitmap(6, 7)}}), ImageSize{6, 7}},
        {"cursor", icon(2, {{4, 4, 32, icon_bitmap(4, 3)}}), ImageSize{4, 3}},
        {"dds", dds(128, 64), ImageSize{128, 64}, true},
        {"qoi", qoi(9, 4), ImageSize{9, 4}, true},
        {"qoi with a bad channel count", text("qoif") + be(9, 4) + be(4, 4) + Bytes{7, 0},
         std::nullopt},
        {"empty", {}, std::nullopt},
        {"garbage", text("hello, this is no image at all"), std::nullopt},
        {"png cut after its signature", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
         std::nullopt},
        {"gif signature alone", text("GIF89a"), std::nullopt},
        {"riff that is not webp", text("RIFF") + le(4, 4) + text("WAVE"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& bytes = c.bytes;
        EXPECT_EQ(read_image_size(bytes), c.size);
        if (c.every_prefix_fails) {
            // Cuts that lose four bytes or fewer are not tried: a TIFF's last four bytes, for one,
            // say nothing about the size. A flagged case must be longer than 4 bytes, or the
            // unsigned subtraction wraps.
            for (std::size_t n = 0; n < bytes.size() - 4; ++n) {
                EXPECT_EQ(read_image_size(std::span(bytes).first(n)), std::nullopt) << n;
            }
        }
    }
}

}  // namespace
}  // namespace zuv_xui
