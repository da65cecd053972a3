/*
 * Renders an XError as text and fills in its file path, where the first non-empty path wins.
 */
#include "zuv_x/error.hpp"

namespace zuv_x {

void XError::write_text(std::string& out) const {
    out += file;
    if (line != 0) {
        if (!file.empty()) out += ':';
        fmt::format_to(std::back_inserter(out), "{}", line);
        if (column != 0) fmt::format_to(std::back_inserter(out), ":{}", column);
    }
    // Tests the whole of `out`, so a bare message stays bare only if `out` came in empty.
    if (!out.empty()) out += ": ";
    out += message;
}

std::string XError::text() const {
    std::string out;
    write_text(out);
    return out;
}

XError XError::with_file(std::string_view path) && {
    if (file.empty()) file = std::string(path);
    return std::move(*this);
}

XError XError::with_file(std::string_view path) const& {
    // The rvalue overload moves from its object, so it is given a copy.
    XError copy = *this;
    return std::move(copy).with_file(path);
}

}  // namespace zuv_x
