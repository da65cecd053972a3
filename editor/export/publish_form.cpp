#include "zuv_editor_export/publish_form.hpp"

namespace zuv_editor {

std::string store_slug(std::string_view title) {
    constexpr std::size_t kLimit = 64;
    std::string slug;
    // Every byte of a non-ASCII character maps to "-", which the collapse
    // makes the one "-" of the character.
    for (const char c : title) {
        char mapped = '-';
        if (c >= 'A' && c <= 'Z') mapped = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) mapped = c;
        if (mapped == '-' && (slug.empty() || slug.back() == '-')) continue;
        slug += mapped;
    }
    if (!slug.empty() && slug.back() == '-') slug.pop_back();
    if (slug.size() > kLimit) slug.resize(kLimit);
    return slug;
}

}  // namespace zuv_editor
