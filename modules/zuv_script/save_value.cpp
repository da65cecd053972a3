/*
 * Translates values between script form and JSON by walking them recursively. Writing goes through
 * convert, which can refuse a value and then gives up the whole of it; reading in json_to_value
 * has no failure result and yields a script value for every JSON kind. The vector marker is built
 * in convert and recognised by vector_components, so a change to its shape must be made in both.
 * Nesting is counted only on the way out.
 */
#include "zuv_script/save_value.hpp"

#include <bit>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace zuv_script::save {

namespace {

using zuv_x::Kind;
using zuv_x::XValue;
using Unexpected = std::unexpected<std::string>;

// The 11 exponent bits of an IEEE double. 1.0 has 0x3ff in them, a finite number never has all of
// them set, and infinity is exactly this pattern.
constexpr std::uint64_t kExponentBits = 0x7ff0000000000000ull;

// All exponent bits set: a NaN or an infinity.
bool is_non_finite(double d) {
    return (std::bit_cast<std::uint64_t>(d) & kExponentBits) == kExponentBits;
}

Unexpected too_deep() {
    return Unexpected(
        fmt::format("can't save values nested more than {} levels deep", kMaxValueNesting));
}

// `depth` counts the lists and objects the value stands in (0 at the top).
// The depth limit also keeps a list that holds itself from recursing
// without end.
std::expected<zuv_json::Value, std::string> convert(const XValue& value, int depth) {
    switch (value.kind()) {
        case Kind::Null:
            return zuv_json::Value();
        case Kind::Bool:
            return zuv_json::Value(value.as_bool());
        case Kind::Integer:
            return zuv_json::Value(value.as_int());
        case Kind::Float:
            // A lone float is refused, whereas a vector with such a component is still saved, with
            // null in its place.
            if (is_non_finite(value.as_float())) return Unexpected("can't save NaN or infinity");
            return zuv_json::Value(value.as_float());
        case Kind::String:
            return zuv_json::Value(value.as_text());
        // At depth 124 a vector just fits, as 124 + 2 is 126; at depth 125 it is refused.
        case Kind::Vector: {
            // The marker object and its array are two levels.
            if (depth + 2 > kMaxValueNesting) return too_deep();
            const zuv_x::Vec3& v = value.as_vector();
            zuv_json::Value::Array components;
            for (double c : {v.x, v.y, v.z}) {
                if (is_non_finite(c)) {
                    // A default Value is JSON null, so (1, NaN, 3) is stored as [1, null, 3] and
                    // keeps its three places.
                    components.emplace_back();
                } else {
                    components.emplace_back(c);
                }
            }
            zuv_json::Object marker;
            marker.insert(std::string(kVectorKey), zuv_json::Value(std::move(components)));
            return zuv_json::Value(std::move(marker));
        }
        case Kind::Index: {
            // A list at depth 125 is accepted and may hold plain values, but a list inside it
            // would stand at depth 126 and is refused.
            if (depth + 1 > kMaxValueNesting) return too_deep();
            zuv_x::XList* list = value.as_list();
            // Held until the last item is converted, including the recursion into nested values.
            zuv_x::SharedBorrow borrow(list->guard);
            zuv_json::Value::Array items;
            items.reserve(list->items.size());
            for (const XValue& item : list->items) {
                auto converted = convert(item, depth + 1);
                // The first item that fails ends the conversion, so no partly converted list
                // reaches the store.
                if (!converted) return converted;
                items.push_back(std::move(*converted));
            }
            return zuv_json::Value(std::move(items));
        }
        case Kind::Object: {
            if (depth + 1 > kMaxValueNesting) return too_deep();
            zuv_x::XObject* object = value.as_object();
            zuv_x::SharedBorrow borrow(object->guard);
            zuv_json::Object members;
            for (const zuv_x::XObjectEntry& entry : object->entries) {
                auto converted = convert(entry.value, depth + 1);
                if (!converted) return converted;
                members.insert(std::string(entry.key.view()), std::move(*converted));
            }
            return zuv_json::Value(std::move(members));
        }
        // Catches the kinds that have no case above and names the type in the message.
        default:
            return Unexpected(
                fmt::format("a {} can't be saved; save numbers, text, vectors, lists or objects",
                            value.type_name()));
    }
}

// The {"$vector": [a, b, c]} shape; anything else is an ordinary object.
const zuv_json::Value::Array* vector_components(const zuv_json::Object& object) {
    // Every part of the shape must match: a second member, another key, or an array such as [1, 2]
    // makes it an ordinary object.
    if (object.size() != 1) return nullptr;
    const zuv_json::Member& member = *object.begin();
    if (member.first != kVectorKey) return nullptr;
    const zuv_json::Value::Array* array = member.second.if_array();
    if (!array || array->size() != 3) return nullptr;
    return array;
}

}  // namespace

std::expected<zuv_json::Value, std::string> value_to_json(const XValue& value) {
    return convert(value, 0);
}

XValue json_to_value(const zuv_json::Value& value) {
    using JKind = zuv_json::Value::Kind;
    switch (value.kind()) {
        case JKind::Null:
            return XValue();
        case JKind::Bool:
            return XValue::boolean(*value.if_bool());
        case JKind::U64: {
            const std::uint64_t u = *value.if_u64();
            // Integers up to 9223372036854775807 stay integers. From 9223372036854775808 on they
            // don't fit a signed 64-bit value and become floats, which may round them.
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return XValue::integer(static_cast<std::int64_t>(u));
            return XValue::number(static_cast<double>(u));
        }
        case JKind::I64:
            return XValue::integer(*value.if_i64());
        case JKind::F64:
            return XValue::number(*value.if_f64());
        case JKind::String:
            return XValue::string(std::string_view(*value.if_string()));
        // The recursion has no depth check of its own; it relies on the limits kept when values
        // are stored and files are parsed.
        case JKind::Array: {
            std::vector<XValue> items;
            items.reserve(value.if_array()->size());
            for (const zuv_json::Value& item : *value.if_array())
                items.push_back(json_to_value(item));
            return XValue::from_list(std::move(items));
        }
        case JKind::Object: {
            const zuv_json::Object& object = *value.if_object();
            if (const zuv_json::Value::Array* c = vector_components(object)) {
                // A component without a number reads as 0.0, so a null written for NaN or infinity
                // comes back as zero.
                auto component = [](const zuv_json::Value& v) { return v.number().value_or(0.0); };
                return XValue::vector(component((*c)[0]), component((*c)[1]), component((*c)[2]));
            }
            std::vector<std::pair<zuv_x::SharedText, XValue>> entries;
            entries.reserve(object.size());
            for (const zuv_json::Member& member : object)
                entries.emplace_back(zuv_x::SharedText::from(member.first),
                                     json_to_value(member.second));
            return XValue::from_object(std::move(entries));
        }
    }
    // No kind listed above gets here; it gives the function a result on every path.
    return XValue();
}

}  // namespace zuv_script::save
