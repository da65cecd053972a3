// The interface's image size reader, which reads headers alone: it never
// reads past the bytes, a size it gives has no side of 0, and where the
// decoder also takes the image, the two agree on its size.

#include "check.hpp"
#include "zuv_resource/image.hpp"
#include "zuv_xui/runtime/image_header.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = zuv_fuzz::as_bytes(data, size);
    const auto header = zuv_xui::read_image_size(bytes);
    if (header) ZUV_FUZZ_CHECK(header->width >= 1 && header->height >= 1);
    const auto image = zuv_resource::decode_image(bytes);
    if (header && image) {
        ZUV_FUZZ_CHECK(header->width == image->width && header->height == image->height,
                       "header {} x {}, decoded {} x {}", header->width, header->height,
                       image->width, image->height);
    }
    return 0;
}
