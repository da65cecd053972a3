#pragma once
// Reading typed values out of a value tree held as extra data (settings a
// module keeps in a scene entity's extra keys): a wrong kind is a plain
// false, for the caller to report as it reads best.

#include <cstdint>
#include <limits>
#include <string>

#include "zuv_json/value.hpp"

namespace zuv_json {

// The nearest 32-bit float of a double; beyond the float range the nearest
// is an infinity, spelled out because the plain conversion is undefined
// there.
inline float nearest_float(double d) {
    // FLT_MAX plus half its last step: from here on the nearest is infinity.
    constexpr double kOverflowAt = 0x1.ffffffp127;
    if (d >= kOverflowAt) return std::numeric_limits<float>::infinity();
    if (d <= -kOverflowAt) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

inline bool read_loose(const Value& value, std::string& out) {
    const std::string* text = value.if_string();
    if (!text) return false;
    out = *text;
    return true;
}

inline bool read_loose(const Value& value, bool& out) {
    const bool* flag = value.if_bool();
    if (!flag) return false;
    out = *flag;
    return true;
}

// Any number; integers convert straight to float, not through a double, so
// that each rounds once.
inline bool read_loose(const Value& value, float& out) {
    if (const std::uint64_t* u = value.if_u64()) {
        out = static_cast<float>(*u);
    } else if (const std::int64_t* i = value.if_i64()) {
        out = static_cast<float>(*i);
    } else if (const double* d = value.if_f64()) {
        out = nearest_float(*d);
    } else {
        return false;
    }
    return true;
}

}  // namespace zuv_json
