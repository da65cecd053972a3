#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include <qoi.h>
#include <stb_image_write.h>
#include <webp/encode.h>

#include "test_support.hpp"
#include "zuv_resource/image.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_resource {
namespace {

// A 2 × 1 image: one opaque red pixel, one half-transparent blue one.
const Bytes kPixels{255, 0, 0, 255, 0, 0, 255, 128};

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
