// The editor's previews of what the user drops into a project, by the
// first byte:
// - first byte 0: the font preview: any file gives the 960 × 288 card or "reading font
//   preview".
// - first byte 1: the video frame splitter over a decoder's output (also for any first
//   byte past 4), fed in pieces whose lengths the input's bytes pick: the
//   images are those of the splitter's rule (a start marker begins one,
//   only an end marker ends it, bytes between images skipped), however the
//   stream is cut.
// - first byte 2: the same over a stream near the image limit: an image of about 4 MiB
//   (the input repeated, then an end marker), the second byte moving its
//   length around the limit. No image handed out is longer than the limit.
// - first byte 3: a text file's first bytes as the Preview classifies them, the second
//   byte picking whether the file went on past them and its extension: valid
//   UTF-8 without NUL is a text as it is; so is one whose only fault is a
//   character the cut broke, which is dropped; anything else is its first
//   256 bytes, with "more" when there were more.
// - first byte 4: the video's sound as a decoder writes it, cut into reads of at most the
//   room the splitter gives: the samples of every whole stereo frame, in
//   order, as the whole stream's would be, however it is cut; the room is
//   never less than a read of all but three bytes.

#include <algorithm>
#include <array>
#include <optional>
#include <string>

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

// Whether `tail` (1 to 3 bytes) begins a character that more bytes would
// complete: with some second byte and continuation bytes after it, one
// whole character.
bool begins_character(std::string_view tail) {
    const auto lead = static_cast<unsigned char>(tail[0]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length <= tail.size()) return false;
    for (int second = 0x80; second <= 0xBF; ++second) {
        std::string whole(tail);
        if (whole.size() == 1) whole += static_cast<char>(second);
        whole.resize(length, '\x80');
        if (zuv_base::is_valid_utf8(whole)) return true;
    }
    return false;
}

bool text_as_is(std::string_view text) {
    return zuv_base::is_valid_utf8(text) && text.find('\0') == std::string_view::npos;
}

void text_file(std::uint8_t how, std::string_view bytes) {
    const bool truncated = how & 1;
    constexpr std::array<std::string_view, 3> extensions{"md", "x", "txt"};
    const std::string_view extension = extensions[(how >> 1) % 3];
    // The text the Preview should show: the bytes, or them less a character
    // the cut broke.
    std::optional<std::string_view> expected;
    if (text_as_is(bytes)) expected = bytes;
    for (std::size_t cut = 1;
         truncated && !expected && cut <= std::min<std::size_t>(3, bytes.size()); ++cut) {
        const std::string_view kept = bytes.substr(0, bytes.size() - cut);
        if (text_as_is(kept) && begins_character(bytes.substr(kept.size()))) expected = kept;
    }
    const auto shown = zuv_editor::preview::classify_text(std::string(bytes), truncated, extension);
    if (const auto* text = std::get_if<zuv_editor::preview::TextFile>(&shown)) {
        ZUV_FUZZ_CHECK(text_as_is(text->text) && text->truncated == truncated);
        ZUV_FUZZ_CHECK(bytes.starts_with(text->text) &&
                       (text->text.size() == bytes.size() ||
                        (truncated && bytes.size() - text->text.size() <= 3)));
        if (expected) ZUV_FUZZ_CHECK(text->text == *expected, "{}", zuv_fuzz::quoted(bytes));
        using Syntax = zuv_editor::AssetPreview::Syntax;
        ZUV_FUZZ_CHECK(text->syntax == (extension == "md"  ? Syntax::markdown
                                        : extension == "x" ? Syntax::script
                                                           : Syntax::plain));
        return;
    }
    ZUV_FUZZ_CHECK(!expected, "binary: {}", zuv_fuzz::quoted(bytes));
    const auto& binary = std::get<zuv_editor::preview::BinaryFile>(shown);
    const std::string_view head(reinterpret_cast<const char*>(binary.bytes.data()),
                                binary.bytes.size());
    // A broken last character is dropped before the bytes are shown, which
    // only tells when the file was cut within 3 bytes of the first 256.
    const std::size_t first = std::min(bytes.size(), zuv_editor::preview::kBinaryBytes);
    ZUV_FUZZ_CHECK(bytes.starts_with(head) &&
                   (head.size() == first || (truncated && bytes.size() - head.size() <= 3)));
    ZUV_FUZZ_CHECK(binary.more == (truncated || bytes.size() > zuv_editor::preview::kBinaryBytes));
}

void sound(std::span<const std::uint8_t> bytes) {
    const std::vector<float> expected =
        zuv_preview::pcm_to_samples(bytes.first(bytes.size() / 4 * 4));
    zuv_preview::PcmSplitter splitter;
    std::vector<float> samples;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t room = splitter.room();
        ZUV_FUZZ_CHECK(room >= zuv_preview::kPcmReadSize - 3 && room <= zuv_preview::kPcmReadSize,
                       "{}", room);
        // Mostly short reads, now and then one that fills the room.
        const std::size_t wanted = bytes[at] == 0xFF ? room : 1 + bytes[at] % 64;
        const std::size_t length = std::min({wanted, room, bytes.size() - at});
        const std::vector<float> got = splitter.feed(bytes.subspan(at, length));
        ZUV_FUZZ_CHECK(got.size() % 2 == 0, "{} samples", got.size());
        samples.insert(samples.end(), got.begin(), got.end());
        at += length;
    }
    ZUV_FUZZ_CHECK(samples == expected, "{} samples, {} by the rule", samples.size(),
                   expected.size());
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
        case 3:
            text_file(data[1], zuv_fuzz::as_text(data + 2, size - 2));
            break;
        case 4:
            sound(bytes);
            break;
        default:
            frames(bytes);
            break;
    }
    return 0;
}
