#pragma once
// Per-object sync settings (an entity record's "realtime" key), the send
// filter that decides what of a local object is due, and the history that
// poses a remote object 100 ms in the past.

#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zuv_json/value.hpp"
#include "zuv_realtime/protocol.hpp"

namespace zuv_realtime {

enum class SyncScope : std::uint8_t { Sector, World };
enum class Lifetime : std::uint8_t { Temporary, Persistent };

std::expected<SyncScope, std::string> scope_from_json(const zuv_json::Value& v);
std::expected<Lifetime, std::string> lifetime_from_json(const zuv_json::Value& v);

struct RealtimeSync {
    bool position = true;
    bool rotation = true;
    bool scale = false;
    bool velocity = false;
    bool animation = true;
    std::uint32_t rate = 0;  // sends per second; 0 takes the caller's default
    bool interpolate = true;
    bool extrapolate = false;
    SyncScope scope = SyncScope::Sector;
    Lifetime lifetime = Lifetime::Temporary;
    bool transferable = false;
    bool sculpt = false;
    bool per_player = false;

    static constexpr std::size_t kFieldCount = 13;

    // The settings of an entity's extra keys; none without a readable
    // "realtime" value. Failures are not reported.
    static std::optional<RealtimeSync> from_json(const zuv_json::Object& extra);
    static std::expected<RealtimeSync, std::string> from_json_map(const zuv_json::Object& map);
    static std::expected<RealtimeSync, std::string> from_json_array(
        const zuv_json::Value::Array& array);
    // The field number of a key, none for a key that is ignored.
    static std::optional<std::size_t> field_index(std::string_view key);

    // The create flags byte of an announcement.
    std::uint8_t create_flags() const;

    bool operator==(const RealtimeSync&) const = default;
};

// The send filter of one local object.
class SyncTracker {
  public:
    struct Sent {
        Quat rotation{};
        Vec3f position{};
        Vec3f scale{};
        Vec3f velocity{};
    };

    std::optional<TransformUpdate> poll(const RealtimeSync& settings, std::uint32_t default_rate,
                                        const Vec3f& position, const Quat& rotation,
                                        const Vec3f& scale, const Vec3f& velocity, double now);
    void reset() { *this = SyncTracker{}; }
    const std::optional<Sent>& last_sent() const { return last_sent_; }
    std::optional<double> last_send_time() const { return last_send_time_; }

  private:
    std::optional<Sent> last_sent_;
    std::optional<double> last_send_time_;
};

struct TrackSample {
    Quat rotation{0, 0, 0, 1};
    double time = 0.0;
    Vec3f position{};
    Vec3f velocity{};
};

// The received history of one remote object.
class RemoteTrack {
  public:
    static constexpr std::size_t kCapacity = 32;
    static constexpr double kDelay = 0.1;

    void push(const TransformUpdate& update, double time);
    std::optional<std::pair<Vec3f, Quat>> sample(bool extrapolate, double now) const;

    // The last value each field was given by an update.
    const TransformUpdate& last_known() const { return last_; }
    const std::deque<TrackSample>& samples() const { return samples_; }

  private:
    TransformUpdate last_;
    std::deque<TrackSample> samples_;  // oldest first
};

}  // namespace zuv_realtime
