/*
 * Builds in-memory project resources from name and text pairs and prints Value and ValueType
 * readably in failed assertions.
 */
#pragma once
// Project resources served from memory, for tests that load "game.zdata".

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "zuv_gamedata/value.hpp"
#include "zuv_resource/resources.hpp"

// Readable failure output.
namespace zuv_gamedata {
// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads have to sit in the
// namespace of their types.
inline void PrintTo(const Value& v, std::ostream* os) {
    *os << kind_name(v.kind()) << " " << v.to_display_text();
}
inline void PrintTo(const ValueType& t, std::ostream* os) {
    *os << kind_name(t.kind()) << " " << t.dataset();
}
}  // namespace zuv_gamedata

namespace gamedata_test {

inline zuv_resource::ProjectResources pack_of(const std::map<std::string, std::string>& files) {
    auto packed = std::make_shared<zuv_resource::PackedFiles>();
    for (const auto& [name, text] : files) {
        // The text is copied byte for byte, so a test can also store bytes that are not valid
        // UTF-8.
        packed->files[name] = zuv_resource::Bytes(text.begin(), text.end());
    }
    return zuv_resource::ProjectResources::from_pack(std::move(packed));
}

inline zuv_resource::ProjectResources game_data_file(std::string_view text) {
    return pack_of({{"game.zdata", std::string(text)}});
}

}  // namespace gamedata_test
