#pragma once
// Per-entity switches and labels carried by scene files: the features
// switched off without removing their components, and free tag texts.

#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/type_name.hpp"

namespace zuv_gamesys {

// Names of features switched off on this entity; a feature listed here
// counts as absent while its component stays on the entity.
struct DisabledFeatures {
    std::vector<std::string> names;

    // Names compare ASCII-case-insensitively ("Shadows" switches off
    // "shadows").
    bool contains(std::string_view feature) const;
    bool operator==(const DisabledFeatures&) const = default;
};
ZUV_TYPE_NAME(DisabledFeatures, "zuv_gamesys::DisabledFeatures")

struct Tags {
    std::vector<std::string> tags;
    bool operator==(const Tags&) const = default;
};
ZUV_TYPE_NAME(Tags, "zuv_gamesys::Tags")

// ASCII-only case folding: bytes outside A-Z (UTF-8 included) compare as-is.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b);

}  // namespace zuv_gamesys
