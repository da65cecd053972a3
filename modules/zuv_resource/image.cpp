// The one image decoder (decode_image) and ProjectResources::read_image,
// which serves it the resource's bytes. The format comes from the bytes;
// the path's extension only names one the bytes do not.

#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>
#include <stb_image.h>
#include <tiffio.h>
#include <webp/decode.h>

#define QOI_IMPLEMENTATION
#define QOI_NO_STDIO
#include <qoi.h>

#include "zuv_resource/image.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <string>
#include <utility>

#include "zuv_base/utf8.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_resource {

using zuv_base::Error;
using zuv_base::Result;
using Span = std::span<const std::uint8_t>;

namespace {

bool starts_with(Span bytes, std::string_view magic, std::size_t at = 0) {
    return bytes.size() >= at + magic.size() &&
           std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

// Refuses a size past the decoder's limits before anything is allocated.
Result<void> check_size(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return zuv_base::fail("the image has no pixels");
    if (width > kImageSideLimit || height > kImageSideLimit ||
        width * height * 4 > kImageAllocationLimit) {
        return zuv_base::fail(
            "the image is {} x {} pixels, past the decoder's limits ({} a side, {} MiB)", width,
            height, kImageSideLimit, kImageAllocationLimit >> 20);
    }
    return {};
}

Result<Image> make_image(std::uint64_t width, std::uint64_t height, const std::uint8_t* rgba) {
    std::uint64_t size = width * height * 4;
    if (width > std::numeric_limits<std::uint32_t>::max() ||
        height > std::numeric_limits<std::uint32_t>::max() ||
        (width != 0 && size / width / 4 != height)) {
        return zuv_base::fail("image is too large");
    }
    Image image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.pixels.assign(rgba, rgba + size);
    return image;
}

Result<Image> decode_webp(Span bytes) {
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height))
        return zuv_base::fail("invalid WebP image");
    if (auto fits =
            check_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
        !fits)
        return std::unexpected(std::move(fits.error()));
    std::uint8_t* pixels = WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height);
    if (!pixels) return zuv_base::fail("invalid WebP image");
    auto image =
        make_image(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), pixels);
    WebPFree(pixels);
    return image;
}

Result<Image> decode_qoi(Span bytes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return zuv_base::fail("QOI image is too large");
    }
    if (bytes.size() < 14) return zuv_base::fail("invalid QOI image");
    const auto be32 = [&](std::size_t at) {
        return std::uint64_t{bytes[at]} << 24 | std::uint64_t{bytes[at + 1]} << 16 |
               std::uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    if (auto fits = check_size(be32(4), be32(8)); !fits)
        return std::unexpected(std::move(fits.error()));
    qoi_desc desc{};
    void* pixels = qoi_decode(bytes.data(), static_cast<int>(bytes.size()), &desc, 4);
    if (!pixels) return zuv_base::fail("invalid QOI image");
    auto image = make_image(desc.width, desc.height, static_cast<const std::uint8_t*>(pixels));
    std::free(pixels);
    return image;
}

// ---- binary PGM and PPM, at any maximum value -----------------------------

bool pnm_blank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Steps over a comment: from '#' to the end of its line.
void skip_pnm_comment(Span bytes, std::size_t& at) {
    while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') ++at;
}

// The header's next number, after the blanks and comments before it, or
// nothing where the bytes hold none; `at` is left on the blank or comment
// that ends it. A number past any side or maximum the reader takes stops
// growing there and is refused by its size.
std::optional<std::uint64_t> pnm_number(Span bytes, std::size_t& at) {
    const std::size_t start = at;
    while (at < bytes.size() && (pnm_blank(bytes[at]) || bytes[at] == '#')) {
        if (bytes[at] == '#') {
            skip_pnm_comment(bytes, at);
        } else {
            ++at;
        }
    }
    if (at == start || at == bytes.size() || bytes[at] < '0' || bytes[at] > '9')
        return std::nullopt;
    std::uint64_t value = 0;
    for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at)
        value = std::min<std::uint64_t>(value * 10 + (bytes[at] - '0'), 1ull << 40);
    if (at == bytes.size() || !(pnm_blank(bytes[at]) || bytes[at] == '#')) return std::nullopt;
    return value;
}

// A binary PGM (P5) or PPM (P6): a sample a byte up to a maximum of 255,
// else two bytes, big-endian. Each sample is scaled from its maximum to
// 0-255, rounded to the nearest.
Result<Image> decode_pnm(Span bytes) {
    const bool colour = bytes[1] == '6';
    const std::string_view kind = colour ? "PPM" : "PGM";
    std::size_t at = 2;
    const std::optional<std::uint64_t> width = pnm_number(bytes, at);
    const std::optional<std::uint64_t> height = width ? pnm_number(bytes, at) : std::nullopt;
    const std::optional<std::uint64_t> maximum = height ? pnm_number(bytes, at) : std::nullopt;
    if (!maximum) {
        if (at >= bytes.size()) return zuv_base::fail("the image file is cut short");
        return zuv_base::fail(
            "invalid {} image: its header does not give a width, a height and a maximum value",
            kind);
    }
    // One blank (or a comment, which ends in one) parts the maximum from
    // the samples, which may begin with a byte that looks blank.
    if (bytes[at] == '#') skip_pnm_comment(bytes, at);
    if (at == bytes.size()) return zuv_base::fail("the image file is cut short");
    ++at;
    if (*maximum == 0 || *maximum > 65535)
        return zuv_base::fail("invalid {} image: its maximum value is not from 1 to 65535", kind);
    if (auto fits = check_size(*width, *height); !fits)
        return std::unexpected(std::move(fits.error()));
    const std::uint64_t channels = colour ? 3 : 1;
    const std::uint64_t sample_size = *maximum > 255 ? 2 : 1;
    const std::uint64_t count = *width * *height;
    if ((bytes.size() - at) / sample_size / channels < count)
        return zuv_base::fail("the image file is cut short");
    const std::uint32_t max = static_cast<std::uint32_t>(*maximum);
    const auto sample = [&](std::uint64_t i) {
        const std::uint8_t* p = bytes.data() + at + i * sample_size;
        const std::uint32_t raw = sample_size == 2 ? std::uint32_t{p[0]} << 8 | p[1] : p[0];
        // A sample over the maximum is as bright as the maximum.
        return static_cast<std::uint8_t>((std::min(raw, max) * 255 + max / 2) / max);
    };
    Bytes rgba(count * 4);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint8_t* out = rgba.data() + i * 4;
        if (colour) {
            for (std::uint64_t c = 0; c < 3; ++c) out[c] = sample(i * 3 + c);
        } else {
            out[0] = out[1] = out[2] = sample(i);
        }
        out[3] = 255;
    }
    return make_image(*width, *height, rgba.data());
}

// libtiff reads through callbacks; these serve it one byte buffer.
struct MemoryFile {
    const Span* bytes;
    toff_t position;
};

tsize_t tiff_read(thandle_t handle, tdata_t data, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size < 0 || file->position >= file->bytes->size()) return 0;
    std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(size), file->bytes->size() - file->position);
    std::memcpy(data, file->bytes->data() + file->position, n);
    file->position += n;
    return static_cast<tsize_t>(n);
}
tsize_t tiff_write(thandle_t, tdata_t, tsize_t) {
    return 0;
}
toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = whence == SEEK_CUR   ? file->position
                  : whence == SEEK_END ? file->bytes->size()
                                       : 0;
    file->position = base + offset;
    return file->position;
}
int tiff_close(thandle_t) {
    return 0;
}
toff_t tiff_size(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes->size();
}
int tiff_map(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void tiff_unmap(thandle_t, tdata_t, toff_t) {}
int tiff_quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

Result<Image> decode_tiff(Span bytes) {
    MemoryFile file{&bytes, 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_quiet, nullptr);
    TIFF* tiff = TIFFClientOpenExt("image", "rm", &file, tiff_read, tiff_write, tiff_seek,
                                   tiff_close, tiff_size, tiff_map, tiff_unmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) return zuv_base::fail("invalid TIFF image");
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::uint64_t count = static_cast<std::uint64_t>(width) * height;
    if (auto fits = check_size(width, height); !fits) {
        TIFFClose(tiff);
        return std::unexpected(std::move(fits.error()));
    }
    std::vector<std::uint32_t> raster(count);
    int ok = TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose(tiff);
    if (!ok) return zuv_base::fail("invalid TIFF image");
    Bytes rgba(count * 4);
    for (std::uint64_t i = 0; i < count; ++i) {
        rgba[i * 4 + 0] = static_cast<std::uint8_t>(TIFFGetR(raster[i]));
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(TIFFGetG(raster[i]));
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(TIFFGetB(raster[i]));
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(TIFFGetA(raster[i]));
    }
    return make_image(width, height, rgba.data());
}

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Every chunk lies whole in the bytes, up to and with IEND.
bool png_complete(Span bytes) {
    std::uint64_t at = kPngSignature.size();
    while (at + 12 <= bytes.size()) {
        const std::uint64_t length = std::uint64_t{bytes[at]} << 24 | bytes[at + 1] << 16 |
                                     bytes[at + 2] << 8 | bytes[at + 3];
        const bool end = starts_with(bytes, "IEND", at + 4);
        at += 12 + length;
        if (at > bytes.size()) return false;
        if (end) return true;
    }
    return false;
}

// Where a JPEG's segments begin, just past its start marker, when the
// common reader takes the bytes for one: it steps over 0xFF fill bytes
// before that marker as before any other, so they may come first.
std::optional<std::size_t> jpeg_segments_start(Span bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] == 0xFF) ++at;
    if (at == 0 || at == bytes.size() || bytes[at] != 0xD8) return std::nullopt;
    return at + 1;
}

// Whether the JPEG holds more than `limit` scans, counted by their headers
// from `at`, where its segments begin, up to the end marker.
bool jpeg_scans_past(Span bytes, std::size_t at, std::size_t limit) {
    std::size_t scans = 0;
    while (at + 4 <= bytes.size()) {
        const std::uint8_t marker = bytes[at + 1];
        if (bytes[at] != 0xFF || marker == 0xFF) {
            ++at;  // entropy-coded data, or a fill byte before a marker
        } else if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // a stuffed zero or a restart marker inside a scan
        } else if (marker == 0xD9) {
            break;
        } else {
            if (marker == 0xDA && ++scans > limit) return true;
            at += 2 + (std::size_t{bytes[at + 2]} << 8 | bytes[at + 3]);
        }
    }
    return false;
}

// Whether every critical chunk (its name's first letter upper case) up to
// IEND is named by four letters. The decoder refuses a critical chunk it does not
// know by quoting its name, which must be text to be quoted.
bool png_chunk_names_readable(Span bytes) {
    const auto letter = [](std::uint8_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    for (std::uint64_t at = kPngSignature.size(); at + 12 <= bytes.size();) {
        const std::uint64_t length = std::uint64_t{bytes[at]} << 24 | bytes[at + 1] << 16 |
                                     bytes[at + 2] << 8 | bytes[at + 3];
        const bool critical = (bytes[at + 4] & 0x20) == 0;
        if (critical && !std::all_of(bytes.begin() + at + 4, bytes.begin() + at + 8, letter))
            return false;
        if (starts_with(bytes, "IEND", at + 4)) return true;  // what follows is not read
        at += 12 + length;
    }
    return true;
}

// stb_image's reason for its last refusal: a short phrase ("bad zlib
// header") or, for a few faults, a code word, told as the sentence it
// stands for. A phrase may quote the file's bytes, which need not be text
// (a PNG chunk's name is checked before); a phrase left as one word is
// told inside a sentence. Some refusals leave it empty.
Error stb_refusal() {
    static constexpr std::pair<std::string_view, std::string_view> kCodeWords[] = {
        {"corrupt", "the image data is damaged"},
        {"invalid", "the image data is not valid"},
        {"outofdata", "the image data stops before its end"},
        {"outofmem", "the image is too large to decode"},
        {"unsupported", "the image uses a feature the decoder does not support"},
    };
    const char* reason = stbi_failure_reason();
    if (reason && *reason == '\0') return Error("the image could not be decoded");  // a GIF, say
    const std::string_view text = reason ? reason : "unknown image format";
    for (const auto& [code, sentence] : kCodeWords) {
        if (text == code) return Error(std::string(sentence));
    }
    std::string phrase = zuv_base::utf8_lossy(text);
    for (char& c : phrase) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    phrase = std::string(zuv_base::trim(phrase));
    if (phrase.find(' ') == std::string::npos)
        return Error(fmt::format("the image could not be decoded ({})", phrase));
    return Error(std::move(phrase));
}

std::uint32_t le16(Span bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8;
}
std::uint32_t le32(Span bytes, std::size_t at) {
    return le16(bytes, at) | le16(bytes, at + 2) << 16;
}

std::uint64_t be32(Span bytes, std::size_t at) {
    return std::uint64_t{bytes[at]} << 24 | std::uint64_t{bytes[at + 1]} << 16 |
           std::uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

std::uint32_t be16(Span bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 8 | std::uint32_t{bytes[at + 1]};
}

// A PSD's bits a channel, from the header of its version the common reader
// reads; 0 for other bytes.
std::uint32_t psd_depth(Span bytes) {
    if (!starts_with(bytes, "8BPS") || bytes.size() < 26 || be16(bytes, 4) != 1) return 0;
    return be16(bytes, 22);
}

// Whether the bytes are an RGB PSD at 16 bits a channel whose merged
// picture is RLE-compressed. The common reader would unpack its runs a byte
// at a time as though it were 8-bit, and draw stripes. The three sections
// before the picture are stepped over as that reader does: one that runs
// past the end leaves no compression to read.
bool rle_16_bit_psd(Span bytes) {
    constexpr std::uint32_t kRgb = 3;
    if (psd_depth(bytes) != 16 || be16(bytes, 24) != kRgb) return false;
    std::uint64_t at = 26;
    for (int section = 0; section < 3; ++section) {
        if (bytes.size() - at < 4) return false;
        at += 4 + be32(bytes, at);
        if (at > bytes.size()) return false;
    }
    return bytes.size() - at >= 2 && be16(bytes, at) == 1;
}

// The refusal of a kind of file whose format is known but not read, in
// the words a user knows it by.
std::optional<std::string> unread_kind(Span bytes) {
    constexpr std::string_view kPnmRead = "of the PNM formats only binary PGM and PPM are";
    if (bytes.size() >= 2 && bytes[0] == 'P') {
        switch (bytes[1]) {
            case '1':
            case '4':
                return fmt::format("the image is a PBM, which is not read: {}", kPnmRead);
            case '2':
                return fmt::format("the image is an ASCII PGM, which is not read: {}", kPnmRead);
            case '3':
                return fmt::format("the image is an ASCII PPM, which is not read: {}", kPnmRead);
            case '7':
                return fmt::format("the image is a PAM, which is not read: {}", kPnmRead);
            default:
                break;
        }
    }
    // The compression of a BMP whose header is long enough to have one.
    if (starts_with(bytes, "BM") && bytes.size() >= 34 && le32(bytes, 14) >= 40) {
        const std::uint32_t compression = le32(bytes, 30);
        if (compression == 1 || compression == 2)
            return "the image is an RLE-compressed BMP, which is not read: only uncompressed BMP "
                   "is";
        if (compression == 4 || compression == 5)
            return "the image is a BMP holding JPEG or PNG data, which is not read: only "
                   "uncompressed BMP is";
    }
    if (rle_16_bit_psd(bytes))
        return "the image is an RLE-compressed 16-bit PSD, which is not read: only 8-bit and "
               "uncompressed 16-bit PSD are";
    return std::nullopt;
}

// The format the bytes' signature names, among those the common reader
// takes, with its article.
std::optional<std::string_view> common_format_name(Span bytes) {
    static constexpr std::pair<std::string_view, std::string_view> kSignatures[] = {
        {kPngSignature, "a PNG"}, {"\xff\xd8\xff", "a JPEG"}, {"GIF8", "a GIF"},
        {"BM", "a BMP"},          {"#?", "an HDR"},           {"8BPS", "a PSD"},
    };
    for (const auto& [magic, name] : kSignatures) {
        if (starts_with(bytes, magic)) return name;
    }
    return std::nullopt;
}

Result<Image> decode_common(Span bytes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return zuv_base::fail("image is too large");
    }
    // stb_image makes room for a PNG chunk as long as its header says
    // before it reads the chunk, so a few bytes could claim a gigabyte.
    if (starts_with(bytes, kPngSignature) && !png_complete(bytes))
        return zuv_base::fail("the image file is cut short");
    if (starts_with(bytes, kPngSignature) && !png_chunk_names_readable(bytes))
        return zuv_base::fail("the PNG image holds a chunk whose name is not four letters");
    if (auto refusal = unread_kind(bytes)) return zuv_base::fail("{}", *refusal);
    // A progressive JPEG is decoded over the whole picture once for each of
    // its scans, and a scan of a picture without detail takes a few bytes:
    // a file of a few hundred kilobytes holds ten thousand of them, one of
    // 64 MiB millions. Encoders write a few dozen at most.
    if (const std::optional<std::size_t> start = jpeg_segments_start(bytes);
        start && jpeg_scans_past(bytes, *start, kJpegScanLimit))
        return zuv_base::fail("the JPEG image has more than {} scans, past the decoder's limit",
                              kJpegScanLimit);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                               &channels)) {
        // The library's word when none of its readers took the bytes, also
        // when the signature named one of them: then the format is known.
        const std::optional<std::string_view> name = common_format_name(bytes);
        const char* reason = stbi_failure_reason();
        if (name && reason && std::string_view(reason) == "unknown image type")
            return zuv_base::fail("the image is {} of a kind the decoder does not read", *name);
        return std::unexpected(stb_refusal());
    }
    if (auto fits =
            check_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
        !fits)
        return std::unexpected(std::move(fits.error()));
    const int size = static_cast<int>(bytes.size());
    // The library brings 16-bit samples to 8 bits by their high byte alone,
    // which leaves many a step off: they are read whole and rounded here.
    // Its own test for 16 bits misreads a PSD's header.
    if (stbi_is_16_bit_from_memory(bytes.data(), size) || psd_depth(bytes) == 16) {
        stbi_us* wide = stbi_load_16_from_memory(bytes.data(), size, &width, &height, &channels, 4);
        if (!wide) return std::unexpected(stb_refusal());
        const std::uint64_t count = std::uint64_t{static_cast<std::uint32_t>(width)} *
                                    static_cast<std::uint32_t>(height) * 4;
        Bytes rgba(count);
        for (std::uint64_t i = 0; i < count; ++i)
            rgba[i] = static_cast<std::uint8_t>((std::uint32_t{wide[i]} * 255 + 32767) / 65535);
        stbi_image_free(wide);
        return make_image(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                          rgba.data());
    }
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4);
    if (!pixels) return std::unexpected(stb_refusal());
    auto image =
        make_image(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), pixels);
    stbi_image_free(pixels);
    return image;
}

// ---- ICO: the largest picture of the directory ----------------------------

// An icon's bitmap is a BMP without its file header whose height counts
// the transparency mask below the colours too: given its file header and
// its true height back, the BMP reader takes it, and the mask is applied
// after.
Result<Image> decode_icon_bitmap(Span dib) {
    if (dib.size() < 40) return zuv_base::fail("invalid ICO image");
    const std::uint32_t header = le32(dib, 0);
    const std::int32_t width = static_cast<std::int32_t>(le32(dib, 4));
    const std::int32_t doubled = static_cast<std::int32_t>(le32(dib, 8));
    const std::uint32_t bpp = le16(dib, 14);
    const std::uint32_t used = le32(dib, 32);
    if (header < 40 || header > dib.size() || width <= 0 || doubled <= 1 || bpp == 0 || bpp > 32)
        return zuv_base::fail("invalid ICO image");
    const std::uint32_t height = static_cast<std::uint32_t>(doubled) / 2;
    if (auto fits = check_size(static_cast<std::uint32_t>(width), height); !fits)
        return std::unexpected(std::move(fits.error()));
    const std::uint64_t palette = bpp <= 8 ? std::uint64_t{used ? used : (1u << bpp)} * 4 : 0;
    const std::uint64_t colour_row =
        (std::uint64_t{static_cast<std::uint32_t>(width)} * bpp + 31) / 32 * 4;
    const std::uint64_t colours_end = header + palette + colour_row * height;
    if (colours_end > dib.size()) return zuv_base::fail("invalid ICO image");

    Bytes bmp(14, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    const auto put32 = [&](std::size_t at, std::uint64_t value) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put32(2, 14 + dib.size());
    put32(10, 14 + header + palette);
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    put32(14 + 8, height);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(bmp.data(), static_cast<int>(bmp.size()), &w, &h, &channels, 4);
    if (!pixels) return zuv_base::fail("invalid ICO image");
    auto image = make_image(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), pixels);
    stbi_image_free(pixels);
    if (!image || bpp == 32) return image;
    // One bit a pixel, rows bottom up: set means transparent.
    const std::uint64_t mask_row = (std::uint64_t{image->width} + 31) / 32 * 4;
    if (colours_end + mask_row * image->height > dib.size()) return image;
    for (std::uint32_t y = 0; y < image->height; ++y) {
        const std::uint64_t row = colours_end + mask_row * (image->height - 1 - y);
        for (std::uint32_t x = 0; x < image->width; ++x) {
            if (dib[row + x / 8] & (0x80u >> (x % 8)))
                image->pixels[(std::uint64_t{y} * image->width + x) * 4 + 3] = 0;
        }
    }
    return image;
}

Result<Image> decode_common(Span bytes);

Result<Image> decode_ico(Span bytes) {
    if (bytes.size() < 6) return zuv_base::fail("invalid ICO image");
    const std::uint32_t count = le16(bytes, 4);
    std::optional<std::size_t> best;
    std::uint64_t best_area = 0;
    std::uint32_t best_bpp = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + std::size_t{i} * 16;
        if (entry + 16 > bytes.size()) return zuv_base::fail("invalid ICO image");
        const std::uint64_t w = bytes[entry] ? bytes[entry] : 256;
        const std::uint64_t h = bytes[entry + 1] ? bytes[entry + 1] : 256;
        const std::uint32_t bpp = le16(bytes, entry + 6);
        if (w * h > best_area || (w * h == best_area && bpp > best_bpp)) {
            best = entry;
            best_area = w * h;
            best_bpp = bpp;
        }
    }
    if (!best) return zuv_base::fail("the ICO image holds no picture");
    const std::uint64_t size = le32(bytes, *best + 8);
    const std::uint64_t offset = le32(bytes, *best + 12);
    if (offset > bytes.size() || size > bytes.size() - offset)
        return zuv_base::fail("invalid ICO image");
    const Span picture = bytes.subspan(offset, size);
    if (starts_with(picture, "\x89PNG")) return decode_common(picture);
    return decode_icon_bitmap(picture);
}

// ---- DDS: uncompressed and BC1 to BC3 (DXT1, DXT3, DXT5), top mip level --

using Rgba = std::array<std::uint8_t, 4>;

Rgba from_565(std::uint32_t c) {
    const auto expand = [](std::uint32_t v, int bits) {
        return static_cast<std::uint8_t>(bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4));
    };
    return {expand(c >> 11 & 31, 5), expand(c >> 5 & 63, 6), expand(c & 31, 5), 255};
}

// The sixteen colours of a BC1 colour block; `four_colour` as BC2 and BC3
// always decode it.
std::array<Rgba, 16> colour_block(Span block, bool four_colour) {
    const std::uint32_t c0 = le16(block, 0);
    const std::uint32_t c1 = le16(block, 2);
    std::array<Rgba, 4> palette{from_565(c0), from_565(c1), {}, {}};
    for (int ch = 0; ch < 3; ++ch) {
        const std::uint32_t a = palette[0][ch];
        const std::uint32_t b = palette[1][ch];
        if (four_colour || c0 > c1) {
            palette[2][ch] = static_cast<std::uint8_t>((2 * a + b) / 3);
            palette[3][ch] = static_cast<std::uint8_t>((a + 2 * b) / 3);
        } else {
            palette[2][ch] = static_cast<std::uint8_t>((a + b) / 2);
            palette[3][ch] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = four_colour || c0 > c1 ? 255 : 0;
    std::array<Rgba, 16> out{};
    const std::uint32_t indices = le32(block, 4);
    for (int i = 0; i < 16; ++i) out[i] = palette[indices >> (2 * i) & 3];
    return out;
}

std::array<std::uint8_t, 16> bc3_alpha(Span block) {
    const std::uint32_t a0 = block[0];
    const std::uint32_t a1 = block[1];
    std::array<std::uint32_t, 8> palette{a0, a1};
    for (std::uint32_t i = 1; i < 7; ++i) {
        palette[i + 1] = a0 > a1  ? ((7 - i) * a0 + i * a1) / 7
                         : i < 5  ? ((5 - i) * a0 + i * a1) / 5
                         : i == 5 ? 0u
                                  : 255u;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t{block[2 + i]} << (8 * i);
    std::array<std::uint8_t, 16> out{};
    for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(palette[bits >> (3 * i) & 7]);
    return out;
}

enum class DdsFormat : std::uint8_t { bc1, bc2, bc3, rgba, bgra, masks };

Result<Image> decode_dds(Span bytes) {
    if (bytes.size() < 128 || le32(bytes, 4) != 124) return zuv_base::fail("invalid DDS image");
    const std::uint32_t height = le32(bytes, 12);
    const std::uint32_t width = le32(bytes, 16);
    if (auto fits = check_size(width, height); !fits)
        return std::unexpected(std::move(fits.error()));
    const std::uint32_t flags = le32(bytes, 80);
    const std::string_view four_cc(reinterpret_cast<const char*>(bytes.data()) + 84, 4);
    const std::uint32_t bits = le32(bytes, 88);
    const std::array<std::uint32_t, 4> masks{le32(bytes, 92), le32(bytes, 96), le32(bytes, 100),
                                             (flags & 0x1) ? le32(bytes, 104) : 0u};
    std::size_t data = 128;
    DdsFormat format{};
    if (flags & 0x4) {
        if (four_cc == "DXT1") {
            format = DdsFormat::bc1;
        } else if (four_cc == "DXT2" || four_cc == "DXT3") {
            format = DdsFormat::bc2;
        } else if (four_cc == "DXT4" || four_cc == "DXT5") {
            format = DdsFormat::bc3;
        } else if (four_cc == "DX10" && bytes.size() >= 148) {
            data = 148;
            switch (le32(bytes, 128)) {
                case 71:
                case 72:
                    format = DdsFormat::bc1;
                    break;
                case 74:
                case 75:
                    format = DdsFormat::bc2;
                    break;
                case 77:
                case 78:
                    format = DdsFormat::bc3;
                    break;
                case 28:
                case 29:
                    format = DdsFormat::rgba;
                    break;
                case 87:
                case 91:
                    format = DdsFormat::bgra;
                    break;
                default:
                    return zuv_base::fail("this DDS pixel format is not supported");
            }
        } else {
            return zuv_base::fail("this DDS pixel format is not supported");
        }
    } else if ((flags & 0x40) && (bits == 32 || bits == 24)) {
        format = DdsFormat::masks;
    } else {
        return zuv_base::fail("this DDS pixel format is not supported");
    }

    // The pixels the header claims must all be there before any are made.
    const Span pixels = bytes.subspan(data);
    const bool compressed =
        format == DdsFormat::bc1 || format == DdsFormat::bc2 || format == DdsFormat::bc3;
    const std::uint64_t block_size = format == DdsFormat::bc1 ? 8 : 16;
    const std::uint64_t across = (width + 3) / 4;
    const std::uint64_t down = (height + 3) / 4;
    const std::uint64_t step = format == DdsFormat::masks ? bits / 8 : 4;
    const std::uint64_t needed =
        compressed ? across * down * block_size : std::uint64_t{width} * height * step;
    if (pixels.size() < needed) return zuv_base::fail("invalid DDS image");
    Bytes rgba(std::uint64_t{width} * height * 4);
    if (compressed) {
        for (std::uint64_t by = 0; by < down; ++by) {
            for (std::uint64_t bx = 0; bx < across; ++bx) {
                const Span block = pixels.subspan((by * across + bx) * block_size, block_size);
                std::array<Rgba, 16> texels = colour_block(
                    format == DdsFormat::bc1 ? block : block.subspan(8), format != DdsFormat::bc1);
                if (format == DdsFormat::bc2) {
                    for (int i = 0; i < 16; ++i)
                        texels[i][3] =
                            static_cast<std::uint8_t>((block[i / 2] >> (4 * (i % 2)) & 15) * 17);
                } else if (format == DdsFormat::bc3) {
                    const auto alpha = bc3_alpha(block);
                    for (int i = 0; i < 16; ++i) texels[i][3] = alpha[i];
                }
                for (int i = 0; i < 16; ++i) {
                    const std::uint64_t x = bx * 4 + i % 4;
                    const std::uint64_t y = by * 4 + i / 4;
                    if (x >= width || y >= height) continue;
                    std::copy(texels[i].begin(), texels[i].end(),
                              rgba.begin() + (y * width + x) * 4);
                }
            }
        }
        return make_image(width, height, rgba.data());
    }
    const auto channel = [](std::uint32_t value, std::uint32_t mask) -> std::uint8_t {
        if (mask == 0) return 255;
        const int shift = std::countr_zero(mask);
        const std::uint32_t max = mask >> shift;
        return static_cast<std::uint8_t>(((value & mask) >> shift) * 255 / max);
    };
    for (std::uint64_t i = 0; i < std::uint64_t{width} * height; ++i) {
        const Span p = pixels.subspan(i * step, step);
        std::uint8_t* out = rgba.data() + i * 4;
        if (format == DdsFormat::rgba) {
            std::copy(p.begin(), p.end(), out);
        } else if (format == DdsFormat::bgra) {
            out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3];
        } else {
            const std::uint32_t value =
                step == 4 ? le32(p, 0) : le16(p, 0) | std::uint32_t{p[2]} << 16;
            for (int c = 0; c < 4; ++c) out[c] = channel(value, masks[c]);
        }
    }
    return make_image(width, height, rgba.data());
}

// ---- choosing the decoder ------------------------------------------------

enum class Format : std::uint8_t { common, pnm, webp, qoi, tiff, ico, dds, unknown };

// An icon or cursor directory whose first picture lies within the bytes.
// Four bytes alone would not do: the commonest TGA header starts alike.
bool looks_like_icon(Span bytes) {
    if (!starts_with(bytes, std::string_view("\0\0\1\0", 4)) &&
        !starts_with(bytes, std::string_view("\0\0\2\0", 4)))
        return false;
    if (bytes.size() < 22) return false;
    const std::uint64_t count = le16(bytes, 4);
    const std::uint64_t size = le32(bytes, 14);
    const std::uint64_t offset = le32(bytes, 18);
    return count > 0 && bytes[9] == 0 && size > 0 && offset >= 6 + 16 * count &&
           offset + size <= bytes.size();
}

Format format_of_content(Span bytes) {
    if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return Format::webp;
    if (starts_with(bytes, "qoif")) return Format::qoi;
    if (starts_with(bytes, std::string_view("II*\0", 4)) ||
        starts_with(bytes, std::string_view("MM\0*", 4)))
        return Format::tiff;
    if (starts_with(bytes, "DDS ")) return Format::dds;
    if (starts_with(bytes, "P5") || starts_with(bytes, "P6")) return Format::pnm;
    if (looks_like_icon(bytes)) return Format::ico;
    if (starts_with(bytes, "\x89PNG") || starts_with(bytes, "\xff\xd8\xff") ||
        starts_with(bytes, "GIF8") || starts_with(bytes, "BM") || starts_with(bytes, "#?") ||
        starts_with(bytes, "8BPS") ||
        (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7'))
        return Format::common;
    return Format::unknown;
}

// ---- files cut short ------------------------------------------------------

// Whether bytes that failed to decode stop before the end their format
// has: inside the signature, or before the last chunk, marker or record.
bool cut_short(Span bytes) {
    const std::string_view signatures[] = {kPngSignature,
                                           "\xff\xd8\xff",
                                           "GIF8",
                                           "RIFF",
                                           "qoif",
                                           std::string_view("II*\0", 4),
                                           std::string_view("MM\0*", 4),
                                           "DDS ",
                                           "BM"};
    for (std::string_view magic : signatures) {
        if (bytes.size() < magic.size() &&
            std::memcmp(bytes.data(), magic.data(), bytes.size()) == 0)
            return true;
    }
    if (starts_with(bytes, kPngSignature)) return !png_complete(bytes);
    if (starts_with(bytes, "\xff\xd8\xff"))
        return !(bytes[bytes.size() - 2] == 0xff && bytes.back() == 0xd9);
    if (starts_with(bytes, "GIF8")) return bytes.back() != 0x3b;  // the trailer
    if (starts_with(bytes, "RIFF"))
        return bytes.size() < 12 || le32(bytes, 4) + 8ull > bytes.size();
    if (starts_with(bytes, "qoif")) {
        // Seven zero bytes and a one end the stream.
        constexpr std::string_view end("\0\0\0\0\0\0\0\1", 8);
        return bytes.size() < 22 || !starts_with(bytes, end, bytes.size() - end.size());
    }
    if (starts_with(bytes, "BM")) return bytes.size() < 14 || le32(bytes, 2) > bytes.size();
    return false;
}

struct ExtensionFormat {
    std::string_view extension;
    Format format;
};
// What an extension names when the bytes name nothing (TGA has no
// signature at all).
constexpr std::array<ExtensionFormat, 18> kExtensions{{
    {"png", Format::common},
    {"jpg", Format::common},
    {"jpeg", Format::common},
    {"gif", Format::common},
    {"bmp", Format::common},
    {"tga", Format::common},
    {"hdr", Format::common},
    {"pnm", Format::common},
    {"pbm", Format::common},
    {"pgm", Format::common},
    {"ppm", Format::common},
    {"psd", Format::common},
    {"webp", Format::webp},
    {"qoi", Format::qoi},
    {"tif", Format::tiff},
    {"tiff", Format::tiff},
    {"ico", Format::ico},
    {"dds", Format::dds},
}};

Result<Image> decode_by(Format format, Span bytes) {
    switch (format) {
        case Format::pnm:
            return decode_pnm(bytes);
        case Format::webp:
            return decode_webp(bytes);
        case Format::qoi:
            return decode_qoi(bytes);
        case Format::tiff:
            return decode_tiff(bytes);
        case Format::ico:
            return decode_ico(bytes);
        case Format::dds:
            return decode_dds(bytes);
        default:
            return decode_common(bytes);  // PNG, JPEG, BMP, GIF, TGA, PSD, HDR, PIC
    }
}

}  // namespace

Result<Image> decode_image(Span bytes, std::string_view extension) {
    // The decoders' own words for these ("unknown image type", a chunk
    // name) would not tell the user what happened to the file.
    if (bytes.empty()) return zuv_base::fail("the image file is empty");
    Format format = format_of_content(bytes);
    if (format == Format::unknown) {
        format = Format::common;  // the readers without signatures try their luck
        for (const ExtensionFormat& entry : kExtensions) {
            if (entry.extension == extension) format = entry.format;
        }
    }
    Result<Image> image = decode_by(format, bytes);
    if (!image && cut_short(bytes)) return zuv_base::fail("the image file is cut short");
    return image;
}

Result<Image> ProjectResources::read_image(std::string_view path) const {
    auto bytes = read_bytes(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto image = decode_image(*bytes);
    if (!image)
        return std::unexpected(std::move(image.error()).with_context("decoding image {}", path));
    return image;
}

}  // namespace zuv_resource
