#include "zuv_shell/screenshot.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include <stb_image_write.h>

namespace zuv_shell {

zuv_base::Result<void> write_screenshot(const std::filesystem::path& path, std::uint32_t width,
                                        std::uint32_t height, std::span<const std::uint8_t> rgba) {
    if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) {
        return zuv_base::fail("screenshot of {}x{} needs {} bytes of pixels, got {}", width, height,
                              std::size_t{width} * height * 4, rgba.size());
    }
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    // Written beside the target first, so a failed write never leaves a
    // truncated image under the requested name.
    std::filesystem::path partial = path;
    partial += ".partial";
    const std::string out = partial.string();
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    int ok = 0;
    if (ext == ".png") {
        ok = stbi_write_png(out.c_str(), w, h, 4, rgba.data(), w * 4);
    } else if (ext == ".bmp") {
        ok = stbi_write_bmp(out.c_str(), w, h, 4, rgba.data());
    } else if (ext == ".tga") {
        ok = stbi_write_tga(out.c_str(), w, h, 4, rgba.data());
    } else if (ext == ".jpg" || ext == ".jpeg") {
        ok = stbi_write_jpg(out.c_str(), w, h, 4, rgba.data(), 92);
    } else {
        return zuv_base::fail(
            "cannot write `{}`: unknown image format `{}` (use .png, .bmp, .tga or .jpg)",
            path.string(), ext);
    }
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return zuv_base::fail("cannot write `{}`", path.string());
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
