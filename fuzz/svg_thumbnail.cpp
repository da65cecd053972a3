// The thumbnail of an image file the user drops into a project. The first
// byte picks the extension: 0 "svg", which the vector renderer draws, any
// other one of the image decoder's; the rest is the file. A thumbnail is at
// least a pixel a side and holds exactly its RGBA pixels: a drawn SVG at
// most 2048 pixels a side, in straight alpha (a pixel no paint covers is 0
// in every channel), a decoded image within the decoder's limit. A refusal
// is a sentence.

#include <array>
#include <string_view>

#include "check.hpp"
#include "zuv_preview/thumbnails.hpp"
#include "zuv_resource/image.hpp"

namespace {

constexpr std::array<std::string_view, 8> kExtensions{"svg", "png", "jpg", "webp",
                                                      "qoi", "tif", "ico", ""};

}  // namespace

// Pango's font map keeps fontconfig's patterns for the whole process and
// drops its last pointers to some of them, which the leak check at exit
// would report as this program's own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view extension = kExtensions[data[0] % kExtensions.size()];
    auto image = zuv_preview::svg_thumbnail(zuv_fuzz::as_bytes(data + 1, size - 1), extension);
    if (!image) {
        ZUV_FUZZ_CHECK(zuv_fuzz::is_sentence(image.error().text()), "{}",
                       zuv_fuzz::quoted(image.error().text()));
        return 0;
    }
    const std::uint64_t width = image->width;
    const std::uint64_t height = image->height;
    const std::uint64_t side = extension == "svg"
                                   ? static_cast<std::uint64_t>(zuv_preview::kSvgSideLimit)
                                   : zuv_resource::kImageSideLimit;
    ZUV_FUZZ_CHECK(width >= 1 && height >= 1 && width <= side && height <= side, "{} x {}", width,
                   height);
    ZUV_FUZZ_CHECK(image->pixels.size() == width * height * 4, "{} x {}: {} bytes", width, height,
                   image->pixels.size());
    if (extension != "svg") return 0;
    for (std::size_t at = 0; at < image->pixels.size(); at += 4) {
        if (image->pixels[at + 3] != 0) continue;
        ZUV_FUZZ_CHECK(
            image->pixels[at] == 0 && image->pixels[at + 1] == 0 && image->pixels[at + 2] == 0,
            "pixel {} is transparent but coloured", at / 4);
    }
    return 0;
}
