#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include <qoi.h>
#include <stb_image_write.h>
#include <webp/encode.h>

#include "test_support.hpp"
#include "zuv_base/text.hpp"
#include "zuv_resource/image.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_resource {
namespace {

// A 2 × 1 image: one opaque red pixel, one half-transparent blue one.
const Bytes kPixels{255, 0, 0, 255, 0, 0, 255, 128};

// A file of the tests' data folder: pictures written by ImageMagick.
Bytes data_file(const std::string& name) {
    std::ifstream in(std::string(ZUV_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Bytes png() {
    Bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                          static_cast<std::uint8_t*>(data) + size);
        },
        &out, 2, 1, 4, kPixels.data(), 8);
    return out;
}

Bytes webp() {
    std::uint8_t* data = nullptr;
    std::size_t size = WebPEncodeLosslessRGBA(kPixels.data(), 2, 1, 8, &data);
    Bytes out(data, data + size);
    WebPFree(data);
    return out;
}

Bytes qoi() {
    qoi_desc desc{2, 1, 4, QOI_SRGB};
    int size = 0;
    void* data = qoi_encode(kPixels.data(), &desc, &size);
    Bytes out(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    std::free(data);
    return out;
}

TEST(ReadImage, DecodesByContentToRgba) {
    testing::TempDir dir;
    // Extensions that lie: the bytes decide.
    dir.write("a.jpg", png());
    dir.write("b.png", webp());
    dir.write("c.ztex", qoi());
    ProjectResources resources(dir.path());
    for (const char* name : {"a.jpg", "b.png", "c.ztex"}) {
        SCOPED_TRACE(name);
        auto image = resources.read_image(name);
        ASSERT_TRUE(image) << image.error().text();
        EXPECT_EQ(image->width, 2u);
        EXPECT_EQ(image->height, 1u);
        EXPECT_EQ(image->pixels, kPixels);
    }
    auto packed = std::make_shared<PackedFiles>();
    packed->files["p.png"] = png();
    EXPECT_EQ(ProjectResources::from_pack(packed).read_image("p.png")->pixels, kPixels);
}

TEST(ReadImage, Failures) {
    testing::TempDir dir;
    dir.write("junk.png", "not an image at all");
    Bytes cut = png();
    cut.resize(cut.size() / 2);
    dir.write("cut.png", cut);
    ProjectResources resources(dir.path());
    for (const char* name : {"junk.png", "cut.png"}) {
        auto image = resources.read_image(name);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().contexts(),
                  std::vector<std::string>{fmt::format("decoding image {}", name)});
    }
    EXPECT_EQ(resources.read_image("none.png").error().text(),
              "reading none.png: No such file or directory");
}

Bytes jpeg() {
    Bytes out;
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                          static_cast<std::uint8_t*>(data) + size);
        },
        &out, 2, 1, 4, kPixels.data(), 90);
    return out;
}

Bytes bmp() {
    Bytes out;
    stbi_write_bmp_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                          static_cast<std::uint8_t*>(data) + size);
        },
        &out, 2, 1, 4, kPixels.data());
    return out;
}

Bytes first(const Bytes& bytes, std::size_t count) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

// A file that is empty or stops early says so, whatever the decoder's own
// word for it would be; damage that is not a cut keeps the decoder's.
TEST(DecodeImage, AnEmptyOrCutFileSaysSo) {
    const Bytes whole_png = png();
    const Bytes whole_jpeg = jpeg();
    const Bytes whole_bmp = bmp();
    struct Case {
        const char* name;
        Bytes bytes;
        std::string_view message;
    };
    const Case cases[] = {
        {"no bytes", {}, "the image file is empty"},
        {"half a PNG signature", first(whole_png, 4), "the image file is cut short"},
        {"a PNG signature alone", first(whole_png, 8), "the image file is cut short"},
        {"a PNG cut in its pixels", first(whole_png, whole_png.size() / 2),
         "the image file is cut short"},
        {"a PNG without its end", first(whole_png, whole_png.size() - 12),
         "the image file is cut short"},
        {"a JPEG cut short", first(whole_jpeg, whole_jpeg.size() / 2),
         "the image file is cut short"},
        {"a WebP cut short", first(webp(), 20), "the image file is cut short"},
        {"a QOI cut short", first(qoi(), 16), "the image file is cut short"},
        {"a BMP cut in its header", first(whole_bmp, 30), "the image file is cut short"},
        {"GIF8 alone", Bytes{'G', 'I', 'F', '8'}, "the image file is cut short"},
    };
    for (const Case& c : cases) {
        auto image = decode_image(c.bytes, "png");
        ASSERT_FALSE(image) << c.name;
        EXPECT_EQ(image.error().text(), c.message) << c.name;
    }
    // A whole PNG whose pixels are damaged is not cut short.
    Bytes damaged = whole_png;
    for (std::size_t i = 40; i + 16 < damaged.size(); ++i) damaged[i] ^= 0x5a;
    auto image = decode_image(damaged);
    ASSERT_FALSE(image);
    EXPECT_NE(image.error().text(), "the image file is cut short");
    EXPECT_NE(image.error().text(), "the image file is empty");
}

void put(Bytes& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A DDS header of `width` x `height` with the pixel format's flags,
// four-character code, bit count and channel masks.
Bytes dds(std::uint32_t width, std::uint32_t height, std::uint32_t flags, std::string_view four_cc,
          std::uint32_t bits, std::array<std::uint32_t, 4> masks) {
    Bytes out{'D', 'D', 'S', ' '};
    put(out, 124, 4);
    put(out, 0x1007, 4);
    put(out, height, 4);
    put(out, width, 4);
    out.resize(76, 0);
    put(out, 32, 4);
    put(out, flags, 4);
    out.insert(out.end(), four_cc.begin(), four_cc.end());
    put(out, bits, 4);
    for (std::uint32_t mask : masks) put(out, mask, 4);
    out.resize(128, 0);
    return out;
}

// An icon directory of one picture `data`, `size` pixels square.
Bytes ico(const Bytes& data, std::uint8_t size, std::uint16_t bpp) {
    Bytes out;
    put(out, 0, 2);
    put(out, 1, 2);
    put(out, 1, 2);
    out.push_back(size);
    out.push_back(size);
    put(out, 0, 2);
    put(out, 1, 2);
    put(out, bpp, 2);
    put(out, data.size(), 4);
    put(out, 22, 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(DecodeImage, ReadsIconsAndDdsTextures) {
    // Uncompressed BGRA and one BC1 block (colour 0 pure red, every index 0).
    Bytes bgra =
        dds(2, 1, 0x41, std::string_view("\0\0\0\0", 4), 32, {0xff0000, 0xff00, 0xff, 0xff000000});
    bgra.insert(bgra.end(), {0, 0, 255, 255, 255, 0, 0, 128});
    Bytes bc1 = dds(4, 4, 0x4, "DXT1", 0, {});
    bc1.insert(bc1.end(), {0x00, 0xf8, 0x00, 0x00, 0, 0, 0, 0});
    // A 2 x 2 icon of 24-bit colour whose mask hides its top-left pixel.
    Bytes dib;
    put(dib, 40, 4);
    put(dib, 2, 4);
    put(dib, 4, 4);
    put(dib, 1, 2);
    put(dib, 24, 2);
    dib.resize(40, 0);
    for (int row = 0; row < 2; ++row) dib.insert(dib.end(), {0, 255, 0, 0, 255, 0, 0, 0});
    dib.insert(dib.end(), {0, 0, 0, 0, 0x80, 0, 0, 0});  // bottom row, then top

    auto texture = decode_image(bgra);
    ASSERT_TRUE(texture) << texture.error().text();
    EXPECT_EQ(texture->pixels, kPixels);
    auto block = decode_image(bc1);
    ASSERT_TRUE(block) << block.error().text();
    EXPECT_EQ(block->width, 4u);
    EXPECT_EQ((Bytes(block->pixels.begin(), block->pixels.begin() + 4)), (Bytes{255, 0, 0, 255}));
    auto icon = decode_image(ico(png(), 2, 32));
    ASSERT_TRUE(icon) << icon.error().text();
    EXPECT_EQ(icon->pixels, kPixels);
    auto bitmap = decode_image(ico(dib, 2, 24));
    ASSERT_TRUE(bitmap) << bitmap.error().text();
    EXPECT_EQ(bitmap->pixels[3], 0) << "masked";
    EXPECT_EQ((Bytes(bitmap->pixels.begin() + 4, bitmap->pixels.end())),
              (Bytes{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}));
}

TEST(DecodeImage, RefusesSizesPastTheLimitsBeforeDecoding) {
    // Headers alone: no pixel data follows, so only the size check can
    // answer without reading past the bytes.
    for (const auto& [width, height] : {std::pair{16385u, 1u}, std::pair{8000u, 8000u}}) {
        auto image = decode_image(dds(width, height, 0x4, "DXT1", 0, {}));
        ASSERT_FALSE(image);
        EXPECT_NE(image.error().text().find("past the decoder's limits"), std::string::npos);
    }
    EXPECT_TRUE(decode_image(dds(16384, 1, 0x4, "DXT1", 0, {})).error().text().find("invalid") !=
                std::string::npos);
}

// The PNG with its second chunk (the pixel data, after the header) renamed;
// the decoder quotes the name of a chunk it does not know.
Bytes with_chunk_name(Bytes png, std::array<std::uint8_t, 4> name) {
    std::copy(name.begin(), name.end(), png.begin() + 37);
    return png;
}

// stb_image names a few faults by a code word ("outofdata", "invalid");
// a refusal is the sentence the word stands for.
// A 16 x 8 grey progressive JPEG of six scans; its last, an AC refinement
// of ten bytes and one byte of data, stands just before the end marker.
Bytes progressive_jpeg(std::size_t scans) {
    const std::string_view hex =
        "ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318"
        "281a181616183123251d283a333d3c3933383740485c4e404457453738506d51575f626768673e4d"
        "71797064785c656763ffc2000b080008001001011100ffc400150001010000000000000000000000"
        "0000000001ffda00080101000000018fffc40014100100000000000000000000000000000010ffda"
        "00080101000105023fffc40014100100000000000000000000000000000010ffda0008010100063f"
        "023fffc40014100100000000000000000000000000000010ffda0008010100013f213fffda000801"
        "0100000010ff00ffc40014100100000000000000000000000000000010ffda0008010100013f103f"
        "ffd9";
    Bytes six;
    for (std::size_t at = 0; at < hex.size(); at += 2)
        six.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16)));
    const std::size_t last = six.size() - 2 - 11;
    Bytes out(six.begin(), six.end() - 2);
    for (std::size_t n = 6; n < scans; ++n)
        out.insert(out.end(), six.begin() + last, six.end() - 2);
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// The decoder goes over the whole picture once a scan: a file of many
// cheap scans is refused by their count before any is decoded. It steps
// over 0xFF fill bytes before the start marker too, so the count holds
// however many of them come first.
TEST(DecodeImage, AJpegOfMoreScansThanTheLimitIsRefused) {
    struct Case {
        std::size_t fill_bytes;
        std::size_t scans;
    };
    const Case cases[] = {
        {.fill_bytes = 0, .scans = kJpegScanLimit},
        {.fill_bytes = 0, .scans = kJpegScanLimit + 1},
        {.fill_bytes = 1, .scans = kJpegScanLimit},
        {.fill_bytes = 1, .scans = kJpegScanLimit + 1},
        {.fill_bytes = 5, .scans = kJpegScanLimit + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} fill bytes, {} scans", c.fill_bytes, c.scans));
        Bytes bytes(c.fill_bytes, 0xFF);
        const Bytes jpeg = progressive_jpeg(c.scans);
        bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
        auto image = decode_image(bytes);
        if (c.scans <= kJpegScanLimit) {
            ASSERT_TRUE(image) << image.error().text();
            EXPECT_EQ(image->width, 16u);
            EXPECT_EQ(image->height, 8u);
            continue;
        }
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().text(),
                  "the JPEG image has more than 256 scans, past the decoder's limit");
    }
}

TEST(DecodeImage, ARefusalIsASentence) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string_view message;
    };
    const Case cases[] = {
        {"a cursor holding a PNG whose pixel data stops early",
         {0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x02, 0x01, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x47,
          0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a,
          0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
          0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x40, 0x00, 0x0e, 0x49,
          0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a,
          0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae,
          0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x42, 0x60, 0x82},
         "the image file is cut short"},
        {"an 8-bit BMP without its palette",
         {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0,
          0,   0,   1,  0, 0, 0, 1, 0, 8, 0, 0,  0, 0, 0, 4,  0, 0, 0, 0, 0,
          0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  1, 0, 0},
         "the image data is not valid"},
        {"a GIF without a picture",
         {'G', 'I', 'F', '8', '9', 'a', ':', 0, 1, '8', '9', 'a', 0, ';'},
         "the image could not be decoded"},
        {"a PNG chunk named with a control character and a zero byte",
         with_chunk_name(png(), {'I', 0x18, 0, 'T'}),
         "the PNG image holds a chunk whose name is not four letters"},
        {"a PNG chunk named with a blank and a zero byte",
         with_chunk_name(png(), {'I', 'D', ' ', 0}),
         "the PNG image holds a chunk whose name is not four letters"},
        {"a PNG chunk named with a byte past ASCII", with_chunk_name(png(), {'I', 0xc4, 'A', 'T'}),
         "the PNG image holds a chunk whose name is not four letters"},
        {"a PNG chunk of letters the decoder does not know",
         with_chunk_name(png(), {'I', 'D', 'A', 'X'}), "IDAX PNG chunk not known"},
    };
    for (const Case& c : cases) {
        auto image = decode_image(c.bytes);
        ASSERT_FALSE(image) << c.name;
        EXPECT_EQ(image.error().text(), c.message) << c.name;
    }
}

// The sanitizer's allocation hook, where the program has one: it tells
// the largest block a decode asks for.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

std::atomic<bool> watching{false};
std::atomic<std::size_t> largest_block{0};

void note_block(const volatile void*, std::size_t size) {
    if (!watching) return;
    std::size_t seen = largest_block;
    while (size > seen && !largest_block.compare_exchange_weak(seen, size)) {
    }
}
void forget_block(const volatile void*) {}

TEST(DecodeImage, AHeaderClaimingPixelsItLacksCostsNothing) {
    if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "no allocation hook";
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(note_block, forget_block) != 0;
    ASSERT_TRUE(installed);
    // 4096 x 4096 pixels claimed, 64 MiB once decoded; no pixels follow.
    const std::array<std::uint32_t, 4> bgra{0xff0000, 0xff00, 0xff, 0xff000000};
    const Bytes dxt1 = dds(4096, 4096, 0x4, "DXT1", 0, {});
    const Bytes masked = dds(4096, 4096, 0x41, std::string_view("\0\0\0\0", 4), 32, bgra);
    // A PNG whose second chunk claims about a gigabyte it does not hold.
    const Bytes png_claim{
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00,
        0x01, 0xae, 0x4d, 0x12, 0x7e, 0x60, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x23, 0x10, 0x50, 0x35, 0x80, 0x20, 0x06, 0x2c, 0x2c, 0x00, 0x31, 0x9e, 0x03,
        0x61, 0xcd, 0x00, 0x00, 0x94, 0xc1, 0xaf, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02,
        0x02, 0x00, 0x00, 0x60, 0x82, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x37, 0x37, 0x37,
        0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37,
        0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37,
        0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37};
    ASSERT_EQ(decode_image(png_claim).error().text(), "the image file is cut short");
    for (const Bytes* claim : {&dxt1, &masked, &png_claim}) {
        largest_block = 0;
        watching = true;
        auto image = decode_image(*claim);
        watching = false;
        ASSERT_FALSE(image);
        EXPECT_LT(largest_block.load(), std::size_t{1} << 20);
    }
}

Bytes text(std::string_view header, const Bytes& data = {}) {
    Bytes out(header.begin(), header.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void put_be(Bytes& out, std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

using Writer = int (*)(stbi_write_func*, void*, int, int, int, const void*);

Bytes written_by(Writer writer) {
    Bytes out;
    writer(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                          static_cast<std::uint8_t*>(data) + size);
        },
        &out, 2, 1, 4, kPixels.data());
    return out;
}

Bytes hdr() {
    Bytes out;
    const float rgb[] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    stbi_write_hdr_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                          static_cast<std::uint8_t*>(data) + size);
        },
        &out, 2, 1, 3, rgb);
    return out;
}

// A 1 x 1 GIF of one red pixel.
const Bytes kGif{'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255,  0,    0, 0,   0,
                 0,   0x2c, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0, 0x3b};

// A little-endian TIFF of 2 x 1 grey pixels, one strip.
Bytes tiff() {
    Bytes out{'I', 'I', 42, 0};
    put(out, 8, 4);
    const std::pair<std::uint32_t, std::uint32_t> entries[] = {
        {256, 2}, {257, 1}, {258, 8}, {259, 1}, {262, 1}, {273, 8 + 2 + 9 * 12 + 4},
        {277, 1}, {278, 1}, {279, 2}};
    put(out, std::size(entries), 2);
    for (const auto& [tag, value] : entries) {
        put(out, tag, 2);
        put(out, 4, 2);  // LONG
        put(out, 1, 4);
        put(out, value, 4);
    }
    put(out, 0, 4);  // no further directory
    out.insert(out.end(), {40, 200});
    return out;
}

// A PSD of 2 x 1 RGB pixels, uncompressed, channel by channel.
Bytes psd() {
    Bytes out{'8', 'B', 'P', 'S'};
    put_be(out, 1, 2);
    out.resize(out.size() + 6, 0);
    put_be(out, 3, 2);  // channels
    put_be(out, 1, 4);  // height
    put_be(out, 2, 4);  // width
    put_be(out, 8, 2);
    put_be(out, 3, 2);  // RGB
    for (int section = 0; section < 3; ++section) put_be(out, 0, 4);
    put_be(out, 0, 2);  // raw
    out.insert(out.end(), {255, 0, 0, 0, 0, 255});
    return out;
}

// A PIC of 2 x 1 RGB pixels in one uncompressed packet.
Bytes pic() {
    Bytes out{0x53, 0x80, 0xf6, 0x34};
    out.resize(88, 0);
    out.insert(out.end(), {'P', 'I', 'C', 'T'});
    put_be(out, 2, 2);
    put_be(out, 1, 2);
    out.resize(out.size() + 8, 0);  // ratio, fields and padding
    out.insert(out.end(), {0, 8, 0, 0xe0});
    out.insert(out.end(), {255, 0, 0, 0, 0, 255});
    return out;
}

// A BMP of 2 x 1 pixels, 8 bits a pixel through a palette of two colours,
// whose header names `compression` over `data`.
Bytes bmp8(std::uint32_t compression, const Bytes& data) {
    Bytes out{'B', 'M'};
    put(out, 14 + 40 + 8 + data.size(), 4);
    put(out, 0, 4);
    put(out, 14 + 40 + 8, 4);
    put(out, 40, 4);
    put(out, 2, 4);
    put(out, 1, 4);
    put(out, 1, 2);
    put(out, 8, 2);
    put(out, compression, 4);
    put(out, data.size(), 4);
    put(out, 0, 8);
    put(out, 2, 4);
    put(out, 0, 4);
    out.insert(out.end(), {0, 0, 255, 0, 255, 0, 0, 0});
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A sample of every format docs/interface-text.md lists as read, under the
// name the list gives it and with the extension a file of it would have.
struct Sample {
    std::string_view name;
    Bytes bytes;
    std::string_view extension;
};

std::vector<Sample> samples() {
    const std::array<std::uint32_t, 4> bgra{0xff0000, 0xff00, 0xff, 0xff000000};
    Bytes dds_bgra = dds(2, 1, 0x41, std::string_view("\0\0\0\0", 4), 32, bgra);
    dds_bgra.insert(dds_bgra.end(), {0, 0, 255, 255, 255, 0, 0, 128});
    return {
        {.name = "PNG", .bytes = png(), .extension = "png"},
        {.name = "JPEG", .bytes = jpeg(), .extension = "jpg"},
        {.name = "WebP", .bytes = webp(), .extension = "webp"},
        {.name = "GIF", .bytes = kGif, .extension = "gif"},
        {.name = "TIFF", .bytes = tiff(), .extension = "tif"},
        {.name = "BMP", .bytes = bmp(), .extension = "bmp"},
        {.name = "ICO", .bytes = ico(png(), 2, 32), .extension = "ico"},
        {.name = "TGA", .bytes = written_by(stbi_write_tga_to_func), .extension = "tga"},
        {.name = "HDR", .bytes = hdr(), .extension = "hdr"},
        {.name = "PSD", .bytes = psd(), .extension = "psd"},
        {.name = "PIC", .bytes = pic(), .extension = "pic"},
        {.name = "PGM", .bytes = text("P5 2 1 255\n", {0, 255}), .extension = "pgm"},
        {.name = "PPM", .bytes = text("P6 2 1 255\n", {255, 0, 0, 0, 0, 255}), .extension = "ppm"},
        {.name = "DDS", .bytes = dds_bgra, .extension = "dds"},
        {.name = "QOI", .bytes = qoi(), .extension = "qoi"},
    };
}

// The names of a list such as "PNG, JPEG (baseline), GIF and QOI.": what
// stands in brackets qualifies a name and is left out.
std::vector<std::string> listed_names(std::string_view list) {
    std::string plain;
    int depth = 0;
    for (char c : list) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth == 0 && c != ')') plain += c == ',' || c == '.' ? ' ' : c;
    }
    // Every name is one word; commas, full stops and "and" only part them.
    std::vector<std::string> names;
    std::istringstream words(plain);
    for (std::string word; words >> word;) {
        if (word == "and") continue;
        names.push_back(word);
    }
    return names;
}

std::string read_page(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    return page.str();
}

// The page's list of formats is what the decoder reads: a sample of each
// listed format decodes, and the list names no format without a sample.
TEST(DecodeImage, ThePageListsTheFormatsRead) {
    const std::string page = read_page(ZUV_DOCS_DIR "/interface-text.md");
    const auto list = zuv_base::marked_section(page, "image formats");
    ASSERT_TRUE(list) << "docs/interface-text.md has no <!-- begin image formats --> part";
    std::vector<std::string> expected;
    for (const Sample& sample : samples()) {
        expected.emplace_back(sample.name);
        SCOPED_TRACE(sample.name);
        auto image = decode_image(sample.bytes, sample.extension);
        ASSERT_TRUE(image) << image.error().text();
        EXPECT_EQ(image->width, sample.name == "GIF" ? 1u : 2u);
    }
    std::vector<std::string> listed = listed_names(*list);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected)
        << "docs/interface-text.md lists other formats than the decoder reads";
}

// A kind of file the decoder does not read, of a format it reads in other
// kinds, is refused by its name.
TEST(DecodeImage, AKindNotReadIsRefusedByName) {
    constexpr std::string_view kPnm =
        "which is not read: of the PNM formats only binary PGM and PPM are";
    const struct {
        const char* name;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"RLE8", bmp8(1, {2, 1, 0, 1}),
         "the image is an RLE-compressed BMP, which is not read: only uncompressed BMP is"},
        {"RLE4", bmp8(2, {2, 0x10, 0, 1}),
         "the image is an RLE-compressed BMP, which is not read: only uncompressed BMP is"},
        {"PNG inside a BMP", bmp8(5, png()),
         "the image is a BMP holding JPEG or PNG data, which is not read: only uncompressed BMP "
         "is"},
        {"PBM", text("P1\n2 1\n0 1\n"), fmt::format("the image is a PBM, {}", kPnm)},
        {"binary PBM", text("P4\n2 1\n", {0x40}), fmt::format("the image is a PBM, {}", kPnm)},
        {"ASCII PGM", text("P2\n2 1\n255\n0 255\n"),
         fmt::format("the image is an ASCII PGM, {}", kPnm)},
        {"ASCII PPM", text("P3\n2 1\n255\n255 0 0 0 0 255\n"),
         fmt::format("the image is an ASCII PPM, {}", kPnm)},
        {"PAM",
         text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", kPixels),
         fmt::format("the image is a PAM, {}", kPnm)},
        {"a 16-bit PSD of RLE-compressed channels", data_file("rgb16_rle.psd"),
         "the image is an RLE-compressed 16-bit PSD, which is not read: only 8-bit and "
         "uncompressed 16-bit PSD are"},
        {"a BMP of an OS/2 header",
         [] {
             Bytes b = bmp();
             b[14] = 64;
             return b;
         }(),
         "the image is a BMP of a kind the decoder does not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = decode_image(c.bytes);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().text(), c.message);
    }
}

// Pictures ImageMagick wrote at 8, 16 and other depths decode to the
// samples ImageMagick decodes them to, each brought to 8 bits by rounding
// to the nearest step.
TEST(DecodeImage, PicturesOfEveryDepthMatchTheirWritersDecoding) {
    const char* const files[] = {
        "rgb8.ppm",  "rgb16.ppm", "rgb10.ppm",     "grey8.pgm", "grey16.pgm",
        "grey4.pgm", "rgb8.psd",  "rgb16_raw.psd", "rgb16.png",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const Bytes wide = data_file(std::string(file) + ".rgba16");
        ASSERT_EQ(wide.size(), 16u * 12 * 4 * 2) << "missing or short reference";
        Bytes expected(wide.size() / 2);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::uint32_t sample = wide[2 * i] | std::uint32_t{wide[2 * i + 1]} << 8;
            expected[i] = static_cast<std::uint8_t>((sample * 255 + 32767) / 65535);
        }
        auto image = decode_image(data_file(file));
        ASSERT_TRUE(image) << image.error().text();
        ASSERT_EQ(image->width, 16u);
        ASSERT_EQ(image->height, 12u);
        ASSERT_EQ(image->pixels.size(), expected.size());
        std::size_t wrong = 0;
        std::optional<std::size_t> first_wrong;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (image->pixels[i] == expected[i]) continue;
            ++wrong;
            if (!first_wrong) first_wrong = i;
        }
        EXPECT_EQ(wrong, 0u) << "first at pixel " << *first_wrong / 4 << ", channel "
                             << *first_wrong % 4 << ": " << int{image->pixels[*first_wrong]}
                             << " for " << int{expected[*first_wrong]};
    }
}

// Binary PGM and PPM as the format allows them to be written: samples of
// one or two bytes by their maximum, scaled from it; blanks and comments in
// the header. What breaks the format is refused with what broke.
TEST(DecodeImage, ReadsBinaryPgmAndPpmOfAnyMaximum) {
    const Bytes red_blue{255, 0, 0, 255, 0, 0, 255, 255};
    const Bytes white_black{255, 255, 255, 255, 0, 0, 0, 255};
    const struct {
        const char* name;
        Bytes bytes;
        Bytes pixels;
    } read[] = {
        {"16-bit PPM", text("P6\n2 1\n65535\n", {255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255}),
         red_blue},
        {"16-bit PGM", text("P5\n2 1\n65535\n", {255, 255, 0, 0}), white_black},
        {"two bytes a sample taken high byte first",
         text("P5 2 1 65535\n", {0x80, 0x00, 0x00, 0xff}),
         {128, 128, 128, 255, 1, 1, 1, 255}},
        {"a maximum of 1000, half of it rounded up",
         text("P5 2 1 1000\n", {0x01, 0xf4, 0x03, 0xe8}),
         {128, 128, 128, 255, 255, 255, 255, 255}},
        {"a maximum of 15 in a byte a sample",
         text("P5 2 1 15\n", {15, 7}),
         {255, 255, 255, 255, 119, 119, 119, 255}},
        {"a sample over the maximum",
         text("P5 2 1 100\n", {200, 50}),
         {255, 255, 255, 255, 128, 128, 128, 255}},
        {"comments and blanks in the header",
         text("P6 # made by hand\n\t2\r\n# two wide\n1 255#a last word\n", {255, 0, 0, 0, 0, 255}),
         red_blue},
        {"a first sample that looks blank",
         text("P5 2 1 255\n", {'\n', ' '}),
         {10, 10, 10, 255, 32, 32, 32, 255}},
    };
    for (const auto& c : read) {
        SCOPED_TRACE(c.name);
        auto image = decode_image(c.bytes);
        ASSERT_TRUE(image) << image.error().text();
        EXPECT_EQ(image->width, 2u);
        EXPECT_EQ(image->height, 1u);
        EXPECT_EQ(image->pixels, c.pixels);
    }
    const struct {
        const char* name;
        Bytes bytes;
        std::string_view refusal;
    } refused[] = {
        {"a 16-bit PPM cut in its samples", text("P6 2 1 65535\n", Bytes(11, 0)),
         "the image file is cut short"},
        {"a header cut before its maximum", text("P5 2 1"), "the image file is cut short"},
        {"a maximum of 0", text("P5 2 1 0\n", {0, 0}),
         "invalid PGM image: its maximum value is not from 1 to 65535"},
        {"a maximum past 16 bits", text("P6 2 1 65536\n", Bytes(24, 0)),
         "invalid PPM image: its maximum value is not from 1 to 65535"},
        {"a word for a height", text("P5 2 one 255\n", {0, 0}),
         "invalid PGM image: its header does not give a width, a height and a maximum value"},
        {"no width", text("P6 0 1 255\n"), "the image has no pixels"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        auto image = decode_image(c.bytes);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().text(), c.refusal);
    }
}

TEST(DecodeImage, AnExtensionNamesOnlyWhatTheBytesDoNot) {
    // A TGA has no signature: its extension is the only hint.
    Bytes tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8, 10, 20, 30, 255};
    auto image = decode_image(tga, "tga");
    ASSERT_TRUE(image) << image.error().text();
    EXPECT_EQ(image->pixels, (Bytes{30, 20, 10, 255}));
    EXPECT_TRUE(decode_image(png(), "tga")) << "the bytes win";
}

}  // namespace
}  // namespace zuv_resource
