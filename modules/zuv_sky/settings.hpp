#pragma once
// The sky settings of a scene. They have no component type of their own: a
// scene carries them as an extra member "sky" of one entity record, which
// the scene reader keeps in that entity's ExtraData, and the sky module
// reads them from there afresh every frame.
//
// The value is a JSON object of the fields below (keys exact and
// case-sensitive; missing ones take their defaults, unknown ones are
// ignored) or an array of at most eight elements in field order (missing
// trailing elements take their defaults). Text fields need strings, number
// fields any JSON number; anything else, null included, makes the whole
// value unreadable, which counts as no settings and is not reported.

#include <optional>
#include <string>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_json/value.hpp"

namespace zuv_sky {

using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;

// The settings record "Sky"; a default-constructed one holds the defaults.
struct Sky {
    // "gradient" and "space" select those looks; any other text the
    // procedural one.
    std::string mode = "procedural";
    std::string top = "#14346e";      // colour straight up (see parse_color)
    std::string horizon = "#9bb9e8";  // colour at the horizon
    std::string bottom = "#080d1b";   // colour below the horizon
    // Position of the sun as a fraction of a day; only the fractional part
    // counts: 0 sunrise along +x, 0.25 noon, 0.5 sunset along -x.
    float time_of_day = 0.35f;
    float day_speed = 0.0f;  // day-seconds per second of game time (a day is 86,400 s)
    float stars = 0.35f;     // star brightness
    float intensity = 1.0f;  // brightness multiplier of the whole sky

    static Sky defaults() { return {}; }
    bool operator==(const Sky&) const = default;
};

// Reads a "sky" value in either of its two shapes; none when unreadable.
std::optional<Sky> read_sky(const zuv_json::Value& value);

// The entity's sky settings, or none when the entity is inactive (itself or
// through an ancestor), switches off its "sky" feature, has no ExtraData or
// no "sky" entry there, or the entry is unreadable.
std::optional<Sky> entity_sky(const World& world, Entity entity);

// Linear RGB of a colour text: white space trimmed, every leading '#'
// dropped, the rest read as one unsigned 32-bit hexadecimal number (one
// leading '+' allowed), whose bits 16-23, 8-15 and 0-7 give red, green and
// blue over 255. Short forms are not expanded ("fff" is 0x000fff). Any text
// that does not read gives black.
Vec3 parse_color(std::string_view text);

}  // namespace zuv_sky
