/*
 * Encodes RGBA pixels into an image file chosen by extension, and reports failures with their
 * system cause where one is known. The path and the pixel count are checked before anything is
 * opened. The encoder then streams into a temporary file, and only a completely written and closed
 * one is renamed to the requested path.
 */
#include "zuv_shell/screenshot.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include <stb_image_write.h>

namespace zuv_shell {

namespace {

constexpr std::string_view kFormats = "(use .png, .bmp, .tga or .jpg)";

std::string lower_extension(const std::filesystem::path& path) {
    // A name such as `.png` has no extension by the filesystem library's rules, so it comes back
    // empty and is refused.
    std::string ext = path.extension().string();
    // Taking each character as unsigned matters: tolower is undefined for negative values, which a
    // plain char may hold.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool known_format(std::string_view ext) {
    return ext == ".png" || ext == ".bmp" || ext == ".tga" || ext == ".jpg" || ext == ".jpeg";
}

// The encoders write through this, so a failing write keeps its errno.
struct FileSink {
    std::FILE* file = nullptr;
    int error = 0;  // errno of the first failed write
    static void write(void* context, void* data, int size) {
        auto* self = static_cast<FileSink*>(context);
        // After the first failure the remaining chunks are dropped, so the stored cause stays that
        // of the first.
        if (self->error != 0 || size <= 0) return;
        if (std::fwrite(data, 1, static_cast<std::size_t>(size), self->file) !=
            static_cast<std::size_t>(size))
            self->error = errno != 0 ? errno : EIO;
    }
};

}  // namespace

zuv_base::Result<void> check_screenshot_path(const std::filesystem::path& path) {
    const std::string ext = lower_extension(path);
    if (ext.empty())
        return zuv_base::fail("cannot write `{}`: the file needs an image extension {}",
                              path.string(), kFormats);
    if (!known_format(ext))
        return zuv_base::fail("cannot write `{}`: unknown image format `{}` {}", path.string(), ext,
                              kFormats);
    const std::filesystem::path folder = path.parent_path();
    // A bare name such as `shot.png` has no parent and goes to the current directory, so there is
    // no folder to look up.
    if (folder.empty()) return {};
    std::error_code ec;
    const auto status = std::filesystem::status(folder, ec);
    if (!std::filesystem::exists(status))
        return zuv_base::fail("cannot write `{}`: the folder `{}` does not exist", path.string(),
                              folder.string());
    if (!std::filesystem::is_directory(status))
        return zuv_base::fail("cannot write `{}`: `{}` is not a folder", path.string(),
                              folder.string());
    return {};
}

zuv_base::Result<void> write_screenshot(const std::filesystem::path& path, std::uint32_t width,
                                        std::uint32_t height, std::span<const std::uint8_t> rgba) {
    // The product is taken in size_t, not in 32 bits; an 8x4 image needs exactly 128 bytes.
    if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) {
        return zuv_base::fail("screenshot of {}x{} needs {} bytes of pixels, got {}", width, height,
                              std::size_t{width} * height * 4, rgba.size());
    }
    if (auto checked = check_screenshot_path(path); !checked) return checked;
    const std::string ext = lower_extension(path);

    // Written beside the target first, so a failed write never leaves a
    // truncated image under the requested name.
    std::filesystem::path partial = path;
    // Appended to the whole name, `shot.png` becomes `shot.png.partial`: the same folder, so the
    // rename need not cross file systems. The format is still chosen from the requested path.
    partial += ".partial";
    FileSink sink;
    // Cleared so that a value left by an earlier call is not reported as the cause.
    errno = 0;
    sink.file = std::fopen(partial.string().c_str(), "wb");
    if (!sink.file) {
        const int cause = errno != 0 ? errno : EIO;
        return zuv_base::fail("cannot write `{}`: {}", path.string(), std::strerror(cause));
    }
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    int ok = 0;
    if (ext == ".png") {
        // PNG alone takes a row stride in bytes; the rows are packed, four bytes a pixel.
        ok = stbi_write_png_to_func(FileSink::write, &sink, w, h, 4, rgba.data(), w * 4);
    } else if (ext == ".bmp") {
        ok = stbi_write_bmp_to_func(FileSink::write, &sink, w, h, 4, rgba.data());
    } else if (ext == ".tga") {
        ok = stbi_write_tga_to_func(FileSink::write, &sink, w, h, 4, rgba.data());
    } else {
        // Both JPEG spellings end here, as the path check let no other extension through. The last
        // argument is the quality, out of 100.
        ok = stbi_write_jpg_to_func(FileSink::write, &sink, w, h, 4, rgba.data(), 92);
    }
    // Closing flushes what stdio still buffers, so a full disk may show only now. An earlier write
    // error keeps precedence.
    errno = 0;
    if (std::fclose(sink.file) != 0 && sink.error == 0) sink.error = errno != 0 ? errno : EIO;
    if (!ok || sink.error != 0) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        // The encoder can fail without any write failing, and then there is no system cause to
        // name.
        if (sink.error == 0) return zuv_base::fail("cannot write `{}`", path.string());
        return zuv_base::fail("cannot write `{}`: {}", path.string(), std::strerror(sink.error));
    }
    std::error_code ec;
    std::filesystem::rename(partial, path, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return zuv_base::fail("cannot write `{}`: {}", path.string(), ec.message());
    }
    return {};
}

}  // namespace zuv_shell
