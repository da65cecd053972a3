#pragma once
// A property check for fuzz targets: a failed one prints what broke and
// aborts, which libFuzzer reports as a crash and saves the input for.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"

#define ZUV_FUZZ_CHECK(condition, ...)                                                           \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            fmt::print(stderr, "property failed: {} ({}:{})\n", #condition, __FILE__, __LINE__); \
            __VA_OPT__(fmt::print(stderr, __VA_ARGS__); fmt::print(stderr, "\n");)               \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

namespace zuv_fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const std::uint8_t> as_bytes(const std::uint8_t* data, std::size_t size) {
    return {data, size};
}

// The text in quotes with its escapes, for a property's message: fmt's own
// "{:?}" stops the program on bytes that are not UTF-8.
inline std::string quoted(std::string_view text) {
    return fmt::format("{:?}", zuv_base::utf8_lossy(text));
}

// Whether a refusal reads as a sentence the user can be shown: valid UTF-8
// on one line, at least two words, no blanks at its ends. A library's bare
// code for a fault ("outofmem") is not one.
inline bool is_sentence(std::string_view text) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
    if (text.find(' ') == std::string_view::npos) return false;
    if (text.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos) return false;
    return zuv_base::is_valid_utf8(text);
}

}  // namespace zuv_fuzz
