// The editor's previews of what the user drops into a project, by the
// first byte:
// - first byte 0: the font preview: any file gives the 960 × 288 card or "reading font
//   preview".
// - first byte 1: the video frame splitter over a decoder's output (also for any first
//   byte past 2), fed in pieces whose lengths the input's bytes pick: the
//   images are those of the splitter's rule (a start marker begins one,
//   only an end marker ends it, bytes between images skipped), however the
//   stream is cut.
// - first byte 2: the same over a stream near the image limit: an image of about 4 MiB
//   (the input repeated, then an end marker), the second byte moving its
//   length around the limit. No image handed out is longer than the limit.

#include <algorithm>

#include "check.hpp"
#include "zuv_editor_assets/preview.hpp"
#include "zuv_preview/video.hpp"

namespace {

using Images = std::vector<std::vector<std::uint8_t>>;

void font(std::span<const std::uint8_t> bytes) {
    auto card = zuv_editor::preview::font_sample(bytes);
    if (!card) {
        ZUV_FUZZ_CHECK(card.error().text() == "reading font preview", "{}", card.error().text());
        return;
    }
    ZUV_FUZZ_CHECK(card->width == 960 && card->height == 288 &&
                   card->pixels.size() == 960u * 288u * 4u);
}

// The splitter's rule, one byte at a time, for streams whose images stay
// under the limit.
Images split_by_rule(std::span<const std::uint8_t> bytes) {
    Images images;
    std::optional<std::vector<std::uint8_t>> image;
    std::uint8_t previous = 0;
    for (const std::uint8_t b : bytes) {
        if (!image) {
            if (previous == 0xFF && b == 0xD8) image = std::vector<std::uint8_t>{0xFF, 0xD8};
        } else {
            image->push_back(b);
            if (previous == 0xFF && b == 0xD9) {
                images.push_back(std::move(*image));
                image.reset();
            }
        }
        previous = b;
    }
    return images;
}

Images split_in_pieces(std::span<const std::uint8_t> bytes) {
    zuv_preview::JpegSplitter splitter;
    Images images;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = std::min<std::size_t>(1 + bytes[at] % 64, bytes.size() - at);
        splitter.feed(bytes.subspan(at, length), images);
        at += length;
    }
    return images;
}

void frames(std::span<const std::uint8_t> bytes) {
    const Images expected = split_by_rule(bytes);
    zuv_preview::JpegSplitter whole;
    Images at_once;
    whole.feed(bytes, at_once);
    ZUV_FUZZ_CHECK(at_once == expected, "{} images, by the rule {}", at_once.size(),
                   expected.size());
    ZUV_FUZZ_CHECK(split_in_pieces(bytes) == expected);
}

void long_frame(std::uint8_t shift, std::span<const std::uint8_t> filler) {
    if (filler.empty()) return;
    // The image's length before its end marker, from two bytes under the
    // limit to two over.
    const std::size_t length = zuv_preview::kJpegImageLimit - 4 + shift % 5;
    std::vector<std::uint8_t> stream{0xFF, 0xD8};
    while (stream.size() < length) {
        const std::uint8_t b = filler[stream.size() % filler.size()];
        // No marker inside, so only the limit can end it early.
        stream.push_back(b == 0xFF ? 0xFE : b);
    }
    stream.push_back(0xFF);
    stream.push_back(0xD9);
    zuv_preview::JpegSplitter splitter;
    Images images;
    splitter.feed(stream, images);
    for (const auto& image : images)
        ZUV_FUZZ_CHECK(image.size() <= zuv_preview::kJpegImageLimit, "an image of {} bytes",
                       image.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto bytes = zuv_fuzz::as_bytes(data + 1, size - 1);
    switch (data[0]) {
        case 0:
            font(bytes);
            break;
        case 2:
            long_frame(data[1], bytes.subspan(1));
            break;
        default:
            frames(bytes);
            break;
    }
    return 0;
}
