#include "zuv_editor_core/path_fit.hpp"

namespace zuv_editor {

std::string fit_path(std::string_view path, float width,
                     const std::function<float(std::string_view)>& width_of) {
    constexpr std::string_view kEllipsis = "\u2026";
    if (width_of(path) <= width) return std::string(path);
    // Folders drop from the front, one at a time, while a slash is left
    // before the name.
    std::string candidate;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        candidate.assign(kEllipsis);
        candidate += path.substr(slash);
        if (width_of(candidate) <= width) return candidate;
    }
    const std::size_t last = path.rfind('/');
    const std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
    // The name's end grows a character at a time from nothing; a start
    // byte of UTF-8 (not 10xxxxxx) begins a character.
    std::string fitted(kEllipsis);
    for (std::size_t at = name.size(); at-- > 0;) {
        if ((static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) continue;
        candidate.assign(kEllipsis);
        candidate += name.substr(at);
        if (width_of(candidate) > width) break;
        fitted = candidate;
    }
    return fitted;
}

}  // namespace zuv_editor
