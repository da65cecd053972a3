/*
 * Joins an error's contexts backwards, since they are stored innermost first, before its message.
 */
#include "zuv_base/error.hpp"

namespace zuv_base {

std::string Error::text() const {
    std::string out;
    for (auto it = contexts_.rbegin(); it != contexts_.rend(); ++it) {
        out += *it;
        out += ": ";
    }
    out += message_;
    return out;
}

}  // namespace zuv_base
