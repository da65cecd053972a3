#pragma once
// The realtime wire protocol "zuv-realtime.v1". One WebSocket binary message
// (a frame) holds any number of messages back to back, each a kind byte and
// its fields, little-endian, with no lengths or padding: the next message is
// found only by decoding the current one completely, so an unknown kind or a
// malformed field ends the frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zuv_realtime {

using Vec3f = std::array<float, 3>;
using Quat = std::array<float, 4>;  // x, y, z, w
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view kProtocolName = "zuv-realtime.v1";

// The optional parts a transform message carries.
struct TransformUpdate {
    std::optional<Vec3f> position;
    std::optional<Quat> rotation;
    std::optional<Vec3f> scale;
    std::optional<Vec3f> velocity;
    std::optional<Vec3f> second_velocity;
    bool operator==(const TransformUpdate&) const = default;
};

// Create flags of kinds 0x01 and 0x82.
inline constexpr std::uint8_t kCreatePersistent = 0x01;
inline constexpr std::uint8_t kCreateTransferable = 0x02;
inline constexpr std::uint8_t kCreateSceneObject = 0x04;

// A tagged value; the numbers are kept as their raw bits.
struct RealtimeValue {
    struct Null {
        bool operator==(const Null&) const = default;
    };
    struct Number32 {
        std::uint32_t bits = 0;
        bool operator==(const Number32&) const = default;
    };
    struct Number64 {
        std::uint64_t bits = 0;
        bool operator==(const Number64&) const = default;
    };
    std::variant<Null, bool, Number32, Number64, std::string, Bytes> value;
    bool operator==(const RealtimeValue&) const = default;
};

struct DetailRecord {
    std::string text_a;
    std::uint64_t number_a = 0;
    std::string text_b;
    std::string text_c;
    float number_b = 0.0f;
    std::string text_d;
    bool operator==(const DetailRecord&) const = default;
};

enum class PresenceAction : std::uint8_t { Joined, Left, Reconnected };

// What a link thread reports about its connection.
namespace status {
struct Connecting {
    bool operator==(const Connecting&) const = default;
};
struct Connected {
    bool operator==(const Connected&) const = default;
};
struct Reconnecting {
    std::string reason;
    std::uint64_t delay_ms = 0;
    std::uint32_t attempt = 0;
    bool operator==(const Reconnecting&) const = default;
};
struct Closed {
    std::string reason;
    bool operator==(const Closed&) const = default;
};
}  // namespace status
using LinkStatus =
    std::variant<status::Connecting, status::Connected, status::Reconnecting, status::Closed>;

// The events, in the order of the variant (their numbers elsewhere).
namespace event {
struct Welcome {
    std::uint8_t version = 1;
    std::string scope;
    std::uint32_t player = 0;
    std::uint32_t number_b = 0;
    std::uint32_t number_c = 0;
    std::uint16_t number_d = 0;
    std::uint32_t number_e = 0;
    std::optional<DetailRecord> detail;
    std::uint64_t number_f = 0;
    bool operator==(const Welcome&) const = default;
};
struct SectorReady {
    bool operator==(const SectorReady&) const = default;
};
struct ObjectCreated {
    std::uint32_t object = 0;
    std::uint32_t owner = 0;
    std::uint8_t flags = 0;
    std::string name;
    TransformUpdate transform;
    bool operator==(const ObjectCreated&) const = default;
};
struct ObjectRemoved {
    std::uint32_t object = 0;
    bool operator==(const ObjectRemoved&) const = default;
};
struct ObjectMoved {
    std::uint32_t object = 0;
    TransformUpdate transform;
    bool operator==(const ObjectMoved&) const = default;
};
struct Message8E {
    std::uint32_t id = 0;
    std::uint16_t index = 0;
    float fraction = 0.0f;
    float step = 0.0f;
    bool operator==(const Message8E&) const = default;
};
struct OwnerChanged {
    std::uint32_t object = 0;
    std::uint32_t owner = 0;
    bool operator==(const OwnerChanged&) const = default;
};
struct CreateAccepted {
    std::uint16_t local_id = 0;
    std::uint32_t object = 0;
    bool operator==(const CreateAccepted&) const = default;
};
struct Message85 {
    std::uint32_t first = 0;
    std::string key;
    RealtimeValue value;
    std::uint32_t second = 0;
    bool operator==(const Message85&) const = default;
};
struct Message86 {
    std::uint32_t first = 0;
    std::string text;
    bool operator==(const Message86&) const = default;
};
struct Message87 {
    std::uint32_t first = 0;
    std::string text;
    Bytes payload;
    bool operator==(const Message87&) const = default;
};
struct Presence {
    PresenceAction action = PresenceAction::Joined;
    std::uint32_t player = 0;
    std::string name;
    bool operator==(const Presence&) const = default;
};
struct Message89 {
    std::uint32_t first = 0;
    bool operator==(const Message89&) const = default;
};
struct Notice {
    std::uint16_t code = 0;
    std::string text;
    bool operator==(const Notice&) const = default;
};
struct Message8C {
    std::uint32_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t third = 0;
    std::string key;
    RealtimeValue value;
    std::uint32_t fourth = 0;
    std::uint64_t fifth = 0;
    bool operator==(const Message8C&) const = default;
};
struct Message90 {
    std::uint32_t first = 0;
    std::optional<DetailRecord> detail;
    std::uint64_t second = 0;
    bool operator==(const Message90&) const = default;
};
struct Message91 {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint64_t third = 0;
    std::uint32_t fourth = 0;
    bool operator==(const Message91&) const = default;
};
struct Status {
    LinkStatus status;
    bool operator==(const Status&) const = default;
};
}  // namespace event

using RealtimeEvent =
    std::variant<event::Welcome, event::SectorReady, event::ObjectCreated, event::ObjectRemoved,
                 event::ObjectMoved, event::Message8E, event::OwnerChanged, event::CreateAccepted,
                 event::Message85, event::Message86, event::Message87, event::Presence,
                 event::Message89, event::Notice, event::Message8C, event::Message90,
                 event::Message91, event::Status>;

namespace RealtimeProtocol {

// Where a reader stands in a frame.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

template <typename T>
using Read = std::expected<T, std::string>;

Read<float> read_f32(Reader& r);
Read<std::string> read_string(Reader& r);  // Text8
Read<std::string> read_text16(Reader& r);
Read<Bytes> read_bytes16(Reader& r);
Read<RealtimeValue> read_value(Reader& r);
Read<Vec3f> read_velocity(Reader& r);
Read<TransformUpdate> read_transform(Reader& r);
Read<std::optional<DetailRecord>> read_detail(Reader& r);
Read<event::Message8E> read_8e_payload(Reader& r);

// Appends one event per message of the frame. On an error the events of the
// messages before it stay in `out`.
std::expected<void, std::string> decode_batch(std::span<const std::uint8_t> frame,
                                              std::vector<RealtimeEvent>& out);

std::uint32_t pack_rotation(const Quat& q);
Quat unpack_rotation(std::uint32_t packed);
// A velocity component as sent: hundredths, rounded away from zero,
// saturated at ±32767; NaN gives 0.
std::int16_t quantize_velocity(float v);
void write_transform(const TransformUpdate& update, Bytes& out);

// The byte count of `name` cut to at most 255 bytes at a character boundary.
std::size_t cut_name(std::string_view name);

void write_u16(Bytes& out, std::uint16_t v);
void write_u32(Bytes& out, std::uint32_t v);
void write_f32(Bytes& out, float v);

}  // namespace RealtimeProtocol

}  // namespace zuv_realtime
