#pragma once
// How script values become the JSON values of the save store and back.
//
// A VECTOR has no JSON form of its own, so it is written as the one-member
// object {"$vector": [x, y, z]}; reading turns exactly that shape back into
// a VECTOR. Everything else maps onto its natural JSON kind.

#include <expected>
#include <string>

#include "zuv_json/value.hpp"
#include "zuv_x/value.hpp"

namespace zuv_script::save {

// The member name that marks a saved vector.
inline constexpr std::string_view kVectorKey = "$vector";

// Containers a stored value may nest. The loader refuses files nested 128
// levels deep (the store's own object being the first), so a value at the
// store's second level may hold at most 126 levels of lists and objects;
// anything deeper would be written into a file that never reads back.
inline constexpr int kMaxValueNesting = 126;

// The JSON form of a script value, or the message refusing it. Lists and
// objects are read under shared borrows.
std::expected<zuv_json::Value, std::string> value_to_json(const zuv_x::XValue& value);

// The script value of a stored JSON value; builds new lists and objects.
zuv_x::XValue json_to_value(const zuv_json::Value& value);

}  // namespace zuv_script::save
