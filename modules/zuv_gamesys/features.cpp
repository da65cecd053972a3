/*
 * Matches feature names against an entity's switched-off list by folding ASCII capitals, one
 * character at a time.
 */
#include "zuv_gamesys/features.hpp"

#include <algorithm>

namespace zuv_gamesys {

namespace {
char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
    // The size test must come first: std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return fold(x) == fold(y); });
}

bool DisabledFeatures::contains(std::string_view feature) const {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return equals_ascii_case_insensitive(name, feature);
    });
}

}  // namespace zuv_gamesys
