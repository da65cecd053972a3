/*
 * Steps through the text by each decoded sequence's length, counting one code point per step.
 */
#include "zuv_hook/text.hpp"

#include "zuv_base/utf8.hpp"

namespace zuv_hook {

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) i += zuv_base::decode_utf8(text, i).length;
    return count;
}

}  // namespace zuv_hook
