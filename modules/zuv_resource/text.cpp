/*
 * Reports and folds text byte by byte without consulting a locale, so results are the same on
 * every machine.
 */
#include "zuv_resource/text.hpp"

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"

namespace zuv_resource {

std::optional<std::string> utf8_error(std::string_view bytes) {
    if (const auto at = zuv_base::find_invalid_utf8(bytes))
        return fmt::format("invalid UTF-8 sequence at byte {}", *at);
    return std::nullopt;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    // Comparing sizes first settles texts of different length before either lower-case copy is
    // made.
    return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

}  // namespace zuv_resource
