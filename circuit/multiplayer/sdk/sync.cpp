/*
 * Turns an entity's sync settings from JSON into a struct, decides which parts of a local object
 * are worth sending, and rebuilds a smooth pose for a remote object from the updates received. The
 * map and array forms of the settings share one reader keyed by field number, so the order of the
 * key table binds them together. The send filter compares each pose with what it last sent, and
 * the receiving side fills in whatever an update leaves out from the last known values. Times are
 * seconds supplied by the caller, and one object must be fed from a single clock.
 */
#include "zuv_realtime/sync.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "zuv_base/matrix.hpp"

namespace zuv_realtime {

namespace {

using zuv_json::Value;

// The position of a name is its field number. `read_field` and the array form of the settings both
// count on this order, so moving an entry changes what stored arrays mean.
constexpr std::array<std::string_view, RealtimeSync::kFieldCount> kFields = {
    "position",    "rotation", "scale",    "velocity",     "animation", "rate",      "interpolate",
    "extrapolate", "scope",    "lifetime", "transferable", "sculpt",    "per_player"};

// Words a value for an error text, for example "integer `7`" or "map". Each optional is
// dereferenced only under the kind that fills it.
std::string kind_name(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return "null";
        case Value::Kind::Bool:
            return fmt::format("boolean `{}`", *v.if_bool());
        case Value::Kind::U64:
            return fmt::format("integer `{}`", *v.if_u64());
        case Value::Kind::I64:
            return fmt::format("integer `{}`", *v.if_i64());
        case Value::Kind::F64:
            return fmt::format("floating point `{}`", *v.if_f64());
        case Value::Kind::String:
            return fmt::format("string \"{}\"", *v.if_string());
        case Value::Kind::Array:
            return "sequence";
        case Value::Kind::Object:
            return "map";
    }
    return "value";
}

// Returning a bare `std::unexpected` lets one helper serve readers whose success types differ,
// since it converts to any `std::expected` with a string error.
std::unexpected<std::string> invalid_type(const Value& v, std::string_view expected) {
    return std::unexpected(fmt::format("invalid type: {}, expected {}", kind_name(v), expected));
}

std::unexpected<std::string> invalid_value(std::string_view found, std::string_view expected) {
    return std::unexpected(fmt::format("invalid value: {}, expected {}", found, expected));
}

// The index of the matching name is cast straight to `E`, so `names` must follow the order of the
// enumerators: "sector" is 0 and "world" is 1.
template <typename E>
std::expected<E, std::string> variant_from_json(const Value& v,
                                                std::array<std::string_view, 2> names) {
    auto by_name = [&](std::string_view name) -> std::expected<E, std::string> {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return static_cast<E>(i);
        }
        return std::unexpected(
            fmt::format("unknown variant `{}`, expected `{}` or `{}`", name, names[0], names[1]));
    };
    if (const std::string* s = v.if_string()) return by_name(*s);
    if (const zuv_json::Object* o = v.if_object()) {
        // Checked before `begin()` is dereferenced, which an empty map would not allow.
        if (o->size() != 1) return invalid_value("map", "map with a single key");
        const auto& [key, value] = *o->begin();
        auto e = by_name(key);
        if (!e) return e;
        // {"world": null} reads the same as "world"; {"world": 1} fails with "invalid type:
        // integer `1`, expected unit variant".
        if (!value.is_null()) return invalid_type(value, "unit variant");
        return e;
    }
    return invalid_type(v, "string or map");
}

// `index` must be below `kFieldCount`. Numbers 5, 8 and 9 are `rate`, `scope` and `lifetime` and
// return early; what is left is a boolean. On failure the field in `s` stays as it was.
std::expected<void, std::string> read_field(RealtimeSync& s, std::size_t index, const Value& v) {
    if (index == 5) {
        if (const std::uint64_t* u = v.if_u64()) {
            if (*u > std::numeric_limits<std::uint32_t>::max()) {
                return invalid_value(fmt::format("integer `{}`", *u), "u32");
            }
            s.rate = static_cast<std::uint32_t>(*u);
            return {};
        }
        // A signed integer is reported as a bad value, while a float or a string is reported as a
        // bad type.
        if (const std::int64_t* i = v.if_i64()) {
            return invalid_value(fmt::format("integer `{}`", *i), "u32");
        }
        return invalid_type(v, "u32");
    }
    if (index == 8) {
        auto scope = scope_from_json(v);
        if (!scope) return std::unexpected(scope.error());
        s.scope = *scope;
        return {};
    }
    if (index == 9) {
        auto lifetime = lifetime_from_json(v);
        if (!lifetime) return std::unexpected(lifetime.error());
        s.lifetime = *lifetime;
        return {};
    }
    const bool* b = v.if_bool();
    if (!b) return invalid_type(v, "a boolean");
    // The null entries stand at 5, 8 and 9, which have returned by now, so the write below never
    // meets one. A new field that is not a boolean needs its own early branch and a null here.
    bool* fields[] = {&s.position,     &s.rotation,    &s.scale,       &s.velocity, &s.animation,
                      nullptr,         &s.interpolate, &s.extrapolate, nullptr,     nullptr,
                      &s.transferable, &s.sculpt,      &s.per_player};
    *fields[index] = *b;
    return {};
}

float distance(const Vec3f& a, const Vec3f& b) {
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

float dot(const Quat& a, const Quat& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// Expects unit quaternions. Returns `a` at `t` = 0 and the rotation of `b` at `t` = 1, though
// possibly with its signs flipped.
Quat slerp(const Quat& a, Quat b, float t) {
    float d = dot(a, b);
    // A quaternion and its negation are the same rotation; flipping `b` makes the blend take the
    // shorter way round.
    if (d < 0.0f) {
        for (float& c : b) c = -c;
        d = -d;
    }
    Quat out{};
    // For nearly equal rotations `s` below would be close to zero, and rounding may push `d` past
    // 1, where `acos` gives NaN. A normalised linear blend avoids both.
    if (d > 1.0f - std::numeric_limits<float>::epsilon()) {
        for (std::size_t i = 0; i < 4; ++i) out[i] = a[i] * (1.0f - t) + b[i] * t;
        const float len = std::sqrt(dot(out, out));
        for (float& c : out) c /= len;
        return out;
    }
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / s;
    const float wb = std::sin(t * theta) / s;
    for (std::size_t i = 0; i < 4; ++i) out[i] = a[i] * wa + b[i] * wb;
    return out;
}

// A field sent with a NaN or an infinity is passed over: the last known value
// stays, so a broken or hostile peer cannot put one into this world's
// transforms (and from there into physics and drawing).
template <std::size_t N>
void take_finite(std::optional<std::array<float, N>>& known,
                 const std::optional<std::array<float, N>>& sent) {
    // One bad component rejects the whole field, but the other fields of the same update are still
    // taken.
    if (sent && zuv_base::all_finite(std::span<const float>(*sent))) known = sent;
}

}  // namespace

std::expected<SyncScope, std::string> scope_from_json(const Value& v) {
    return variant_from_json<SyncScope>(v, {"sector", "world"});
}

std::expected<Lifetime, std::string> lifetime_from_json(const Value& v) {
    return variant_from_json<Lifetime>(v, {"temporary", "persistent"});
}

std::optional<std::size_t> RealtimeSync::field_index(std::string_view key) {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (kFields[i] == key) return i;
    }
    return std::nullopt;
}

std::expected<RealtimeSync, std::string> RealtimeSync::from_json_map(const zuv_json::Object& map) {
    // Unset fields keep their defaults; an object holds each key once.
    RealtimeSync s;
    for (const auto& [key, value] : map) {
        const auto index = field_index(key);
        // An unknown key is skipped whatever its value, so extra keys do not make the settings
        // unreadable.
        if (!index) continue;
        auto read = read_field(s, *index, value);
        // One bad field fails the whole map; the fields already read are dropped with `s`.
        if (!read) return std::unexpected(read.error());
    }
    return s;
}

std::expected<RealtimeSync, std::string> RealtimeSync::from_json_array(
    const zuv_json::Value::Array& array) {
    // A shorter array is fine: [false, true] switches position off, sets rotation and leaves the
    // other eleven at their defaults. The limit also keeps the index within the field tables.
    if (array.size() > kFieldCount) {
        return std::unexpected(
            fmt::format("invalid length {}, expected fewer elements in array", array.size()));
    }
    RealtimeSync s;
    for (std::size_t i = 0; i < array.size(); ++i) {
        auto read = read_field(s, i, array[i]);
        if (!read) return std::unexpected(read.error());
    }
    return s;
}

std::optional<RealtimeSync> RealtimeSync::from_json(const zuv_json::Object& extra) {
    const Value* v = extra.find("realtime");
    if (!v) return std::nullopt;
    std::expected<RealtimeSync, std::string> read;
    if (const zuv_json::Object* o = v->if_object()) {
        read = from_json_map(*o);
    } else if (const Value::Array* a = v->if_array()) {
        read = from_json_array(*a);
    } else {
        read = invalid_type(*v, "struct RealtimeSync");
    }
    if (!read) return std::nullopt;
    return *read;
}

// Persistent adds 1, transferable 2 and per-player 4, so a persistent per-player object has 5
// before `kCreateSceneObject` is applied. That last step is an exclusive or: it toggles bits
// rather than setting them.
std::uint8_t RealtimeSync::create_flags() const {
    const auto flags = static_cast<std::uint8_t>((lifetime == Lifetime::Persistent ? 1 : 0) |
                                                 (transferable ? 2 : 0) | (per_player ? 4 : 0));
    return flags ^ kCreateSceneObject;
}

std::optional<TransformUpdate> SyncTracker::poll(const RealtimeSync& settings,
                                                 std::uint32_t default_rate, const Vec3f& position,
                                                 const Quat& rotation, const Vec3f& scale,
                                                 const Vec3f& velocity, double now) {
    // Without an earlier send there is no interval to wait for, so the first update may leave at
    // once.
    if (last_send_time_) {
        // The floor of 1 keeps a default rate of 0 from dividing by zero below.
        const std::uint32_t rate =
            settings.rate != 0 ? settings.rate : std::max<std::uint32_t>(default_rate, 1);
        // The microsecond of slack keeps rounding from delaying a call that is on time by a whole
        // tick. At 20 per second the interval is 0.05 s, and 0.049999 s is about enough.
        if (now - *last_send_time_ < 1.0 / rate - 0.000001) return std::nullopt;
    }
    TransformUpdate update;
    if (!last_sent_) {
        if (settings.position) update.position = position;
        if (settings.rotation) update.rotation = rotation;
        if (settings.scale) update.scale = scale;
        if (settings.velocity) update.velocity = velocity;
        // With no transform field switched on nothing is recorded, so the next call is treated as
        // the first again.
        if (update == TransformUpdate{}) return std::nullopt;
        // Fields that are switched off are stored too, so one switched on later is compared with
        // its value at the first send.
        last_sent_ = Sent{rotation, position, scale, velocity};
    } else {
        Sent& last = *last_sent_;
        // The comparison is with the last value sent, not the last one seen, so slow drift adds
        // up: steps of 0.0004 stay quiet twice and go out on the third, at 0.0012.
        if (settings.position && distance(position, last.position) > 0.001f) {
            update.position = position;
        }
        // The absolute value treats a quaternion and its negation as equal. The limit matches a
        // turn of about 0.02 radians, a little over one degree.
        if (settings.rotation && 1.0f - std::fabs(dot(rotation, last.rotation)) > 0.00005f) {
            update.rotation = rotation;
        }
        if (settings.scale && distance(scale, last.scale) > 0.001f) update.scale = scale;
        if (settings.velocity && distance(velocity, last.velocity) > 0.01f) {
            update.velocity = velocity;
        }
        if (update == TransformUpdate{}) return std::nullopt;
        // Only a field that goes out moves its baseline; the others keep adding up their change.
        if (update.position) last.position = position;
        if (update.rotation) last.rotation = rotation;
        if (update.scale) last.scale = scale;
        if (update.velocity) last.velocity = velocity;
    }
    // Set only on a real send, so an object that has rested longer than the interval reports its
    // next movement without delay.
    last_send_time_ = now;
    return update;
}

// Updates may be partial. Merging them into `last_` first makes each stored sample a complete
// pose, with identity rotation and zero vectors for what has never arrived.
void RemoteTrack::push(const TransformUpdate& update, double time) {
    take_finite(last_.position, update.position);
    take_finite(last_.rotation, update.rotation);
    take_finite(last_.scale, update.scale);
    take_finite(last_.velocity, update.velocity);
    take_finite(last_.second_velocity, update.second_velocity);
    TrackSample s;
    s.rotation = last_.rotation.value_or(Quat{0, 0, 0, 1});
    s.time = time;
    s.position = last_.position.value_or(Vec3f{});
    s.velocity = last_.velocity.value_or(Vec3f{});
    // Samples are kept in order of arrival and `sample` relies on their times not going back. Past
    // `kCapacity` the oldest are dropped.
    samples_.push_back(s);
    while (samples_.size() > kCapacity) samples_.pop_front();
}

std::optional<std::pair<Vec3f, Quat>> RemoteTrack::sample(bool extrapolate, double now) const {
    if (samples_.empty()) return std::nullopt;
    const double t = now - kDelay;
    const TrackSample& oldest = samples_.front();
    // Before the history begins the oldest pose is held. A lone sample is covered by this case and
    // the next.
    if (t <= oldest.time) return std::pair{oldest.position, oldest.rotation};
    const TrackSample& newest = samples_.back();
    if (t >= newest.time) {
        // Past the newest sample the object coasts on its last velocity for at most 0.25 s, then
        // stands still; its rotation is held throughout. With the newest at 10.0 and `now` at
        // 10.3, `t` is 10.2 and `dt` 0.2, so a velocity of 5 adds 1. Without `extrapolate`, `dt`
        // is 0.
        const double dt = std::min(t - newest.time, extrapolate ? 0.25 : 0.0);
        Vec3f p = newest.position;
        for (std::size_t i = 0; i < 3; ++i) p[i] += newest.velocity[i] * static_cast<float>(dt);
        return std::pair{p, newest.rotation};
    }
    // `t` now lies strictly between the oldest and newest times, so the search can start at the
    // second sample and `bi - 1` is valid. It stops at the first sample later than `t`.
    std::size_t bi = 1;
    while (bi < samples_.size() && !(samples_[bi].time > t)) ++bi;
    // For ordinary times the search stops at the newest sample at the latest. A NaN time fails
    // each comparison above and ends up here.
    if (bi >= samples_.size()) return std::pair{newest.position, newest.rotation};
    const TrackSample& a = samples_[bi - 1];
    const TrackSample& b = samples_[bi];
    // With samples at 10.0 and 10.1 and `now` at 10.175, `t` is 10.075 and `alpha` 0.75. The lower
    // bound keeps the divisor away from zero.
    const auto alpha = static_cast<float>((t - a.time) / std::max(b.time - a.time, 0.000001));
    Vec3f p{};
    for (std::size_t i = 0; i < 3; ++i)
        p[i] = a.position[i] * (1.0f - alpha) + b.position[i] * alpha;
    return std::pair{p, slerp(a.rotation, b.rotation, alpha)};
}

}  // namespace zuv_realtime
