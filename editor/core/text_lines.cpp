/*
 * Walks the repaired text once from the front, remembering the latest line that isn't blank.
 */
#include "zuv_editor_core/text_lines.hpp"

#include "zuv_base/utf8.hpp"

namespace zuv_editor {

std::optional<std::string> last_nonempty_line(std::string_view bytes) {
    const std::string text = zuv_base::utf8_lossy(bytes);
    std::optional<std::string_view> last;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // A "\r" is part of the ending just when a "\n" followed it.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (!zuv_base::trim(line).empty()) last = line;
    }
    if (!last) return std::nullopt;
    // The views point into the local text, so the line is copied out.
    return std::string(*last);
}

}  // namespace zuv_editor
