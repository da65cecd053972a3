/*
 * Turns the loose JSON value a scene keeps under "sky" into a Sky record, and colour texts into
 * numbers. entity_sky filters the entity and copies the value out of its ExtraData; read_sky then
 * fills a defaulted Sky field by field and gives up at the first one that does not read, so a
 * half-filled record never gets out. Colours stay text in the record: parse_color converts them
 * separately and cannot fail, since unreadable text becomes black.
 */
#include "zuv_sky/settings.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "zuv_base/utf8.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_json/loose.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_sky {

namespace {

using zuv_json::Value;

// The order is a contract: an index here is the case number in read_field and the position in the
// array form. A name added without its case makes any object that holds it unreadable.
constexpr std::array<std::string_view, 8> kFieldNames{
    "mode", "top", "horizon", "bottom", "time_of_day", "day_speed", "stars", "intensity"};

bool read_field(std::size_t field, const Value& value, Sky& sky) {
    switch (field) {
        case 0:
            return zuv_json::read_loose(value, sky.mode);
        case 1:
            return zuv_json::read_loose(value, sky.top);
        case 2:
            return zuv_json::read_loose(value, sky.horizon);
        case 3:
            return zuv_json::read_loose(value, sky.bottom);
        case 4:
            return zuv_json::read_loose(value, sky.time_of_day);
        case 5:
            return zuv_json::read_loose(value, sky.day_speed);
        case 6:
            return zuv_json::read_loose(value, sky.stars);
        case 7:
            return zuv_json::read_loose(value, sky.intensity);
        default:
            return false;
    }
}

std::optional<std::uint32_t> parse_hex_u32(std::string_view digits) {
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
        // Testing after each digit keeps value within 32 bits before the next step, so the 64-bit
        // sum cannot wrap however long the text is. Leading zeros are free: the limit is on the
        // number, not on the digit count.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<Sky> read_sky(const Value& value) {
    Sky sky;
    if (const zuv_json::Object* object = value.if_object()) {
        for (std::size_t field = 0; field < kFieldNames.size(); ++field) {
            const Value* member = object->find(kFieldNames[field]);
            if (member && !read_field(field, *member, sky)) return std::nullopt;
        }
        return sky;
    }
    if (const Value::Array* array = value.if_array()) {
        if (array->size() > kFieldNames.size()) return std::nullopt;
        for (std::size_t field = 0; field < array->size(); ++field) {
            if (!read_field(field, (*array)[field], sky)) return std::nullopt;
        }
        return sky;
    }
    return std::nullopt;
}

std::optional<Sky> entity_sky(const World& world, Entity entity) {
    if (!zuv_scene::is_active(world, entity)) return std::nullopt;
    if (zuv_gamesys::feature_disabled(world, entity, "sky")) return std::nullopt;
    std::optional<Value> value;
    {
        auto extra = world.get<zuv_gamesys::scene_file::ExtraData>(entity);
        if (!extra) return std::nullopt;
        const Value* sky = extra->values.find("sky");
        if (!sky) return std::nullopt;
        // Copied because sky points into the component's data, and the access to that component
        // ends with this block, before the value is parsed.
        value = *sky;
    }
    return read_sky(*value);
}

Vec3 parse_color(std::string_view text) {
    text = zuv_base::trim(text);
    while (text.starts_with('#')) text.remove_prefix(1);
    std::uint32_t rgb = parse_hex_u32(text).value_or(0);
    // Colours are written elsewhere in the engine as #rgb shorthand and as
    // #rrggbbaa: read those forms as such rather than as plain numbers.
    std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
    if (digits.size() == 3 && parse_hex_u32(digits)) {
        // Multiplying by 0x11 repeats a 4-bit digit: "#9bf" reads as 0x9bf, whose 9, b and f
        // become 0x99, 0xbb and 0xff, giving 0x99bbff.
        const std::uint32_t r = (rgb >> 8) & 0xFu, g = (rgb >> 4) & 0xFu, b = rgb & 0xFu;
        rgb = (r * 0x11u) << 16 | (g * 0x11u) << 8 | (b * 0x11u);
    } else if (digits.size() == 8 && parse_hex_u32(digits)) {
        rgb >>= 8;  // drop the alpha byte
    }
    auto channel = [rgb](int shift) { return static_cast<float>((rgb >> shift) & 0xFFu) / 255.0f; };
    return {channel(16), channel(8), channel(0)};
}

}  // namespace zuv_sky
