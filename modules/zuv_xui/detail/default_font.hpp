#pragma once
// The interface's default font, a proportional sans-serif compiled into the
// library at build time.

#include <cstddef>
#include <cstdint>
#include <span>

namespace zuv_xui {

namespace detail {
extern const std::uint8_t default_font_data[];
extern const std::size_t default_font_data_size;
}  // namespace detail

// The TrueType file's bytes; they live as long as the program.
inline std::span<const std::uint8_t> default_font() {
    return {detail::default_font_data, detail::default_font_data_size};
}

}  // namespace zuv_xui
