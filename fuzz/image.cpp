// The image decoder, every format it reads. The first byte picks the
// extension the caller knows (none, or one of the decoder's), which only
// counts for bytes that name no format; the rest is the file. An accepted
// image lies within the decoder's limits and holds exactly its RGBA pixels;
// a refusal is a sentence.

#include <array>
#include <string_view>

#include "check.hpp"
#include "zuv_resource/image.hpp"

namespace {

constexpr std::array<std::string_view, 19> kExtensions{
    "",    "png",  "jpg", "gif", "bmp", "tga", "hdr",  "pnm", "pgm", "ppm",
    "psd", "webp", "qoi", "tif", "ico", "dds", "jpeg", "pbm", "tiff"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view extension = kExtensions[data[0] % kExtensions.size()];
    auto image = zuv_resource::decode_image(zuv_fuzz::as_bytes(data + 1, size - 1), extension);
    if (!image) {
        ZUV_FUZZ_CHECK(zuv_fuzz::is_sentence(image.error().text()), "{}", image.error().text());
        return 0;
    }
    const std::uint64_t width = image->width;
    const std::uint64_t height = image->height;
    ZUV_FUZZ_CHECK(width >= 1 && height >= 1, "{} x {}", width, height);
    ZUV_FUZZ_CHECK(width <= zuv_resource::kImageSideLimit &&
                       height <= zuv_resource::kImageSideLimit &&
                       width * height * 4 <= zuv_resource::kImageAllocationLimit,
                   "{} x {}", width, height);
    ZUV_FUZZ_CHECK(image->pixels.size() == width * height * 4, "{} x {}: {} bytes", width, height,
                   image->pixels.size());
    return 0;
}
