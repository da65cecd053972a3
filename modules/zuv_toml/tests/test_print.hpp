#pragma once
// Readable gtest output for spans.

#include <ostream>

#include "zuv_toml/value.hpp"

namespace zuv_toml {
inline void PrintTo(const Span& span, std::ostream* os) {
    *os << "[" << span.begin << ", " << span.end << ")";
}
}  // namespace zuv_toml
