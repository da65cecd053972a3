/*
 * Walks the query once, cutting it into words at Unicode white space, and stops at the first word
 * found in neither text.
 */
#include "zuv_editor_core/palette_match.hpp"

#include <string>

#include "zuv_base/utf8.hpp"
#include "zuv_core/text.hpp"

namespace zuv_editor {

bool palette_matches(std::string_view query, std::string_view title, std::string_view keywords) {
    std::string lower_title;
    std::string lower_keywords;
    bool lowered = false;
    std::size_t at = 0;
    while (at < query.size()) {
        const zuv_base::Utf8Char c = zuv_base::decode_utf8(query, at);
        if (c.valid && zuv_base::is_white_space(c.code)) {
            at += c.length;
            continue;
        }
        std::size_t end = at;
        while (end < query.size()) {
            const zuv_base::Utf8Char d = zuv_base::decode_utf8(query, end);
            // Bytes that do not decode never end a word; they stay in it and are compared as they
            // are.
            if (d.valid && zuv_base::is_white_space(d.code)) break;
            end += d.length;
        }
        // Lower-cased once, and only for a query with words.
        if (!lowered) {
            lower_title = zuv_core::lower_case(title);
            lower_keywords = zuv_core::lower_case(keywords);
            lowered = true;
        }
        const std::string_view word = query.substr(at, end - at);
        // Words match as substrings, in any order, and each may come from a different text: "cub
        // add" matches the title "Add Cube".
        if (lower_title.find(word) == std::string::npos &&
            lower_keywords.find(word) == std::string::npos)
            return false;
        at = end;
    }
    return true;
}

}  // namespace zuv_editor
