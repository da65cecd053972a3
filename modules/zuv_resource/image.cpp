// ProjectResources::read_image: image resources decoded to 8-bit RGBA. The
// format comes from the bytes themselves, never from the path.

#include <cstdlib>
#include <cstring>
#include <limits>

#include <stb_image.h>
#include <tiffio.h>
#include <webp/decode.h>

#define QOI_IMPLEMENTATION
#define QOI_NO_STDIO
#include <qoi.h>

#include "zuv_resource/resources.hpp"

namespace zuv_resource {

using zuv_base::Error;
using zuv_base::Result;

namespace {

bool starts_with(const Bytes& bytes, std::string_view magic, std::size_t at = 0) {
    return bytes.size() >= at + magic.size() &&
           std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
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

Result<Image> decode_webp(const Bytes& bytes) {
    int width = 0;
    int height = 0;
    std::uint8_t* pixels = WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height);
    if (!pixels) return zuv_base::fail("invalid WebP image");
    auto image =
        make_image(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), pixels);
    WebPFree(pixels);
    return image;
}

Result<Image> decode_qoi(const Bytes& bytes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return zuv_base::fail("QOI image is too large");
    }
    qoi_desc desc{};
    void* pixels = qoi_decode(bytes.data(), static_cast<int>(bytes.size()), &desc, 4);
    if (!pixels) return zuv_base::fail("invalid QOI image");
    auto image = make_image(desc.width, desc.height, static_cast<const std::uint8_t*>(pixels));
    std::free(pixels);
    return image;
}

// libtiff reads through callbacks; these serve it one byte buffer.
struct MemoryFile {
    const Bytes* bytes;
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

Result<Image> decode_tiff(const Bytes& bytes) {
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
    if (width == 0 || height == 0 || count > (std::uint64_t{1} << 30)) {
        TIFFClose(tiff);
        return zuv_base::fail("invalid TIFF image");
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

Result<Image> decode_common(const Bytes& bytes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return zuv_base::fail("image is too large");
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                            &height, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        return std::unexpected(Error(reason ? reason : "unknown image format"));
    }
    auto image =
        make_image(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), pixels);
    stbi_image_free(pixels);
    return image;
}

Result<Image> decode_image(const Bytes& bytes) {
    if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return decode_webp(bytes);
    if (starts_with(bytes, "qoif")) return decode_qoi(bytes);
    if (starts_with(bytes, std::string_view("II*\0", 4)) ||
        starts_with(bytes, std::string_view("MM\0*", 4))) {
        return decode_tiff(bytes);
    }
    return decode_common(bytes);  // PNG, JPEG, BMP, GIF, TGA, PSD, HDR, PNM
}

}  // namespace

Result<Image> ProjectResources::read_image(std::string_view path) const {
    auto bytes = read_bytes(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto image = decode_image(*bytes);
    if (!image)
        return std::unexpected(std::move(image.error()).with_context("decoding image {}", path));
    return image;
}

}  // namespace zuv_resource
