#include <gtest/gtest.h>

#include <qoi.h>
#include <stb_image_write.h>
#include <webp/encode.h>

#include "test_support.hpp"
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

}  // namespace
}  // namespace zuv_resource
