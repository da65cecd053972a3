/*
 * Turns received frames into RealtimeEvent values and packs outgoing transforms and numbers into
 * bytes. decode_batch walks a frame: it takes a kind byte, and read_message picks the field
 * readers for that kind. The readers share one Reader, whose position only moves forward, so the
 * order of the calls is the wire format itself. A failed read passes its error string up through
 * TRY and stops the frame. The write functions append to the caller's vector and must mirror the
 * readers in field order, scale and bit layout.
 */
#include "zuv_realtime/protocol.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"

namespace zuv_realtime::RealtimeProtocol {

namespace {

constexpr std::string_view kEndsEarly = "message ends early";
// Half the square root of two is the largest magnitude that a component of a unit quaternion can
// have when another is at least as large. The packed rotation therefore spreads its 10-bit steps
// over just this range.
constexpr float kHalfSqrt2 = 0.70710677f;

// The std::unexpected converts to a Read of whatever value type the caller returns, so one helper
// serves all the readers.
std::unexpected<std::string> ends_early() {
    return std::unexpected(std::string(kEndsEarly));
}

// Subtracting keeps the check free of overflow, which position + n could hit for a huge n. It
// relies on position never passing the end, which holds because the readers advance only after
// this check.
bool has(const Reader& r, std::size_t n) {
    return r.bytes.size() - r.position >= n;
}

// Builds the number byte by byte, lowest first, so the result doesn't depend on the host's byte
// order or on alignment. The bytes 34 12 give 0x1234. T must be unsigned; signed fields are read
// unsigned and cast afterwards.
template <typename T>
Read<T> read_int(Reader& r) {
    if (!has(r, sizeof(T))) return ends_early();
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        v = static_cast<T>(v | static_cast<T>(static_cast<T>(r.bytes[r.position + i]) << (8 * i)));
    }
    r.position += sizeof(T);
    return v;
}

// The count is in bytes, not characters. The position has already moved when the UTF-8 check
// fails, so a caller can't retry from the same place; the decoders here give up on the frame
// instead.
Read<std::string> read_text(Reader& r, std::size_t count) {
    if (!has(r, count)) return ends_early();
    std::string text(reinterpret_cast<const char*>(r.bytes.data() + r.position), count);
    r.position += count;
    if (!zuv_base::is_valid_utf8(text)) return std::unexpected(std::string("bad utf-8"));
    return text;
}

// Rounds half away from zero, clamps and converts without undefined
// behaviour: NaN gives 0.
long saturate(float v, float lo, float hi) {
    if (std::isnan(v)) return 0;
    const float r = std::round(v);
    if (r < lo) return static_cast<long>(lo);
    if (r > hi) return static_cast<long>(hi);
    return static_cast<long>(r);
}

// Reads one field into `var` or hands the read's error up. The decoders
// below read some eighty fields this way; spelled out, each would take three
// lines and hide the order of the wire format, which is what a reader of
// this file checks them against.
#define TRY(var, expr)                                     \
    auto var##_r = (expr);                                 \
    if (!var##_r) return std::unexpected(var##_r.error()); \
    auto var = std::move(*var##_r)

}  // namespace

Read<float> read_f32(Reader& r) {
    TRY(bits, read_int<std::uint32_t>(r));
    return std::bit_cast<float>(bits);
}

// One length byte limits the text to 255 bytes, the limit cut_name applies on the sending side. A
// count of 0 gives an empty string.
Read<std::string> read_string(Reader& r) {
    TRY(count, read_int<std::uint8_t>(r));
    return read_text(r, count);
}

Read<std::string> read_text16(Reader& r) {
    TRY(count, read_int<std::uint16_t>(r));
    return read_text(r, count);
}

// The length is checked before the iterators are formed, since a range reaching past the end of
// the span would be undefined. The result is a copy and stays valid after the frame's memory is
// gone.
Read<Bytes> read_bytes16(Reader& r) {
    TRY(count, read_int<std::uint16_t>(r));
    if (!has(r, count)) return ends_early();
    Bytes out(r.bytes.begin() + static_cast<std::ptrdiff_t>(r.position),
              r.bytes.begin() + static_cast<std::ptrdiff_t>(r.position + count));
    r.position += count;
    return out;
}

Read<RealtimeValue> read_value(Reader& r) {
    TRY(tag, read_int<std::uint8_t>(r));
    // The variant starts as Null, its first alternative, so tag 0 has nothing to set. Tags 1 and 2
    // carry the boolean in the tag itself and read no further bytes.
    RealtimeValue out;
    switch (tag) {
        case 0:
            break;
        case 1:
            out.value = false;
            break;
        case 2:
            out.value = true;
            break;
        case 3: {
            TRY(bits, read_int<std::uint64_t>(r));
            out.value = RealtimeValue::Number64{bits};
            break;
        }
        case 4: {
            TRY(bits, read_int<std::uint32_t>(r));
            out.value = RealtimeValue::Number32{bits};
            break;
        }
        case 5: {
            TRY(text, read_text16(r));
            out.value = std::move(text);
            break;
        }
        case 6: {
            TRY(bytes, read_bytes16(r));
            out.value = std::move(bytes);
            break;
        }
        default:
            // The size of an unknown value can't be known, so the rest of the frame can't be
            // decoded either.
            return std::unexpected(fmt::format("unknown value type {}", tag));
    }
    return out;
}

Read<Vec3f> read_velocity(Reader& r) {
    Vec3f v{};
    for (float& c : v) {
        TRY(n, read_int<std::uint16_t>(r));
        // Going through int16_t restores the sign before scaling: 0xFF9C is read as 65436, becomes
        // -100 and gives -1.0. This undoes quantize_velocity, apart from its rounding.
        c = static_cast<float>(static_cast<std::int16_t>(n)) / 100.0f;
    }
    return v;
}

namespace {
Read<Vec3f> read_vec3(Reader& r) {
    Vec3f v{};
    for (float& c : v) {
        TRY(f, read_f32(r));
        c = f;
    }
    return v;
}
}  // namespace

// The mask byte says which fields follow, and they come in the order of their bits, lowest first.
// Fields that are absent stay nullopt, which differs from being present with a value of zero.
Read<TransformUpdate> read_transform(Reader& r) {
    TRY(mask, read_int<std::uint8_t>(r));
    // An unknown bit would announce a field of unknown size, and skipping it would shift all later
    // reads.
    if (mask > 0x1F) return std::unexpected(std::string("unknown transform fields"));
    TransformUpdate t;
    if (mask & 0x01) {
        TRY(p, read_vec3(r));
        t.position = p;
    }
    if (mask & 0x02) {
        TRY(packed, read_int<std::uint32_t>(r));
        t.rotation = unpack_rotation(packed);
    }
    if (mask & 0x04) {
        TRY(s, read_vec3(r));
        t.scale = s;
    }
    if (mask & 0x08) {
        TRY(v, read_velocity(r));
        t.velocity = v;
    }
    if (mask & 0x10) {
        TRY(v, read_velocity(r));
        t.second_velocity = v;
    }
    return t;
}

Read<std::optional<DetailRecord>> read_detail(Reader& r) {
    TRY(present, read_int<std::uint8_t>(r));
    // Only 0 means absent; any other value is followed by a full record.
    if (present == 0) return std::optional<DetailRecord>{};
    DetailRecord d;
    TRY(a, read_string(r));
    d.text_a = std::move(a);
    TRY(na, read_int<std::uint64_t>(r));
    d.number_a = na;
    TRY(b, read_string(r));
    d.text_b = std::move(b);
    TRY(c, read_string(r));
    d.text_c = std::move(c);
    TRY(nb, read_f32(r));
    d.number_b = nb;
    TRY(td, read_string(r));
    d.text_d = std::move(td);
    return std::optional<DetailRecord>(std::move(d));
}

Read<event::Message8E> read_8e_payload(Reader& r) {
    event::Message8E m;
    TRY(id, read_int<std::uint32_t>(r));
    TRY(index, read_int<std::uint16_t>(r));
    TRY(fraction, read_int<std::uint16_t>(r));
    TRY(step, read_int<std::uint8_t>(r));
    m.id = id;
    m.index = index;
    // Maps the full 16-bit range onto 0 to 1, so 65535 gives exactly 1.0. The step below counts
    // sixteenths: 24 gives 1.5.
    m.fraction = static_cast<float>(fraction) / 65535.0f;
    m.step = static_cast<float>(step) / 16.0f;
    return m;
}

namespace {

// Reads the fields of one message; the kind byte has already been consumed. TRY declares locals
// and expands to several statements, so a case that uses it needs its own braces. The reads must
// stay in wire order, while the assignments after them may be in any order.
Read<RealtimeEvent> read_message(Reader& r, std::uint8_t kind) {
    using namespace event;
    switch (kind) {
        case 0x81: {
            Welcome w;
            TRY(version, read_int<std::uint8_t>(r));
            // The version is checked before anything else is read, because the fields after it are
            // laid out as version 1 expects.
            if (version != 1)
                return std::unexpected(fmt::format("scope speaks protocol {}", version));
            w.version = version;
            TRY(scope, read_string(r));
            w.scope = std::move(scope);
            TRY(player, read_int<std::uint32_t>(r));
            TRY(b, read_int<std::uint32_t>(r));
            TRY(c, read_int<std::uint32_t>(r));
            TRY(d, read_int<std::uint16_t>(r));
            TRY(e, read_int<std::uint32_t>(r));
            TRY(detail, read_detail(r));
            TRY(f, read_int<std::uint64_t>(r));
            w.player = player;
            w.number_b = b;
            w.number_c = c;
            w.number_d = d;
            w.number_e = e;
            w.detail = std::move(detail);
            w.number_f = f;
            return w;
        }
        case 0x8f:
            return SectorReady{};
        case 0x82: {
            ObjectCreated o;
            TRY(object, read_int<std::uint32_t>(r));
            TRY(owner, read_int<std::uint32_t>(r));
            TRY(flags, read_int<std::uint8_t>(r));
            TRY(name, read_string(r));
            TRY(transform, read_transform(r));
            o.object = object;
            o.owner = owner;
            o.flags = flags;
            o.name = std::move(name);
            o.transform = transform;
            return o;
        }
        case 0x83: {
            TRY(object, read_int<std::uint32_t>(r));
            return ObjectRemoved{object};
        }
        case 0x84: {
            TRY(object, read_int<std::uint32_t>(r));
            TRY(transform, read_transform(r));
            return ObjectMoved{object, transform};
        }
        case 0x8e: {
            TRY(m, read_8e_payload(r));
            return m;
        }
        case 0x8d: {
            TRY(object, read_int<std::uint32_t>(r));
            TRY(owner, read_int<std::uint32_t>(r));
            return OwnerChanged{object, owner};
        }
        case 0x8b: {
            TRY(local_id, read_int<std::uint16_t>(r));
            TRY(object, read_int<std::uint32_t>(r));
            return CreateAccepted{local_id, object};
        }
        case 0x85: {
            TRY(first, read_int<std::uint32_t>(r));
            TRY(key, read_string(r));
            TRY(value, read_value(r));
            TRY(second, read_int<std::uint32_t>(r));
            return Message85{first, std::move(key), std::move(value), second};
        }
        case 0x86: {
            TRY(first, read_int<std::uint32_t>(r));
            TRY(text, read_string(r));
            return Message86{first, std::move(text)};
        }
        case 0x87: {
            TRY(first, read_int<std::uint32_t>(r));
            TRY(text, read_string(r));
            TRY(payload, read_bytes16(r));
            return Message87{first, std::move(text), std::move(payload)};
        }
        case 0x88: {
            TRY(action, read_int<std::uint8_t>(r));
            TRY(player, read_int<std::uint32_t>(r));
            TRY(name, read_string(r));
            // Any action other than 1 or 2 becomes Reconnected and is not treated as an error.
            const PresenceAction a = action == 1   ? PresenceAction::Joined
                                     : action == 2 ? PresenceAction::Left
                                                   : PresenceAction::Reconnected;
            return Presence{a, player, std::move(name)};
        }
        case 0x89: {
            TRY(first, read_int<std::uint32_t>(r));
            return Message89{first};
        }
        case 0x8a: {
            TRY(code, read_int<std::uint16_t>(r));
            TRY(text, read_text16(r));
            return Notice{code, std::move(text)};
        }
        case 0x8c: {
            Message8C m;
            TRY(first, read_int<std::uint32_t>(r));
            TRY(second, read_int<std::uint16_t>(r));
            TRY(third, read_int<std::uint16_t>(r));
            TRY(key, read_string(r));
            TRY(value, read_value(r));
            TRY(fourth, read_int<std::uint32_t>(r));
            TRY(fifth, read_int<std::uint64_t>(r));
            m.first = first;
            m.second = second;
            m.third = third;
            m.key = std::move(key);
            m.value = std::move(value);
            m.fourth = fourth;
            m.fifth = fifth;
            return m;
        }
        case 0x90: {
            TRY(first, read_int<std::uint32_t>(r));
            TRY(detail, read_detail(r));
            TRY(second, read_int<std::uint64_t>(r));
            return Message90{first, std::move(detail), second};
        }
        case 0x91: {
            TRY(first, read_int<std::uint16_t>(r));
            TRY(second, read_int<std::uint16_t>(r));
            TRY(third, read_int<std::uint64_t>(r));
            TRY(fourth, read_int<std::uint32_t>(r));
            return Message91{first, second, third, fourth};
        }
        default:
            return std::unexpected(fmt::format("unknown message type {:#x}", kind));
    }
}

}  // namespace

std::expected<void, std::string> decode_batch(std::span<const std::uint8_t> frame,
                                              std::vector<RealtimeEvent>& out) {
    Reader r{frame, 0};
    // Each pass consumes at least the kind byte, so the loop ends even for messages without
    // fields. An empty frame succeeds and adds no events.
    while (r.position < frame.size()) {
        const std::uint8_t kind = frame[r.position++];
        auto message = read_message(r, kind);
        if (!message) return std::unexpected(std::move(message.error()));
        out.push_back(std::move(*message));
    }
    return {};
}

// The top two bits name the component that was left out, and three 10-bit fields hold the others
// in x, y, z, w order. The missing one follows from the unit length and is taken as positive,
// which pack_rotation arranges by its choice of sign.
Quat unpack_rotation(std::uint32_t packed) {
    const std::uint32_t index = packed >> 30;
    auto component = [](std::uint32_t n) {
        // Maps 0 to -0.7071 and 1023 to +0.7071. Zero falls between two steps: 512 gives about
        // 0.0007.
        const float f = static_cast<float>(n) / 1023.0f;
        return (f + f) * kHalfSqrt2 + -kHalfSqrt2;
    };
    const float a = component((packed >> 20) & 0x3FF);
    const float b = component((packed >> 10) & 0x3FF);
    const float c = component(packed & 0x3FF);
    // Arbitrary bits can describe more than unit length. Three fields of 1023 have squares adding
    // up to 1.5, and without the clamp the root of -0.5 would be NaN.
    const float missing = std::sqrt(std::max(0.0f, 1.0f - (a * a + b * b + c * c)));
    Quat q{};
    switch (index) {
        case 0:
            q = {missing, a, b, c};
            break;
        case 1:
            q = {a, missing, b, c};
            break;
        case 2:
            q = {a, b, missing, c};
            break;
        default:
            q = {a, b, c, missing};
            break;
    }
    // Corrects the length after rounding or the clamp above. The divisor can't be zero, since the
    // missing component brings the squared length up to about 1 whenever the other three fall
    // short.
    const float inv = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& v : q) v *= inv;
    return q;
}

// Leaves out the largest component, which keeps the other three within the range the 10-bit fields
// cover. The input needn't be normalized. The identity {0, 0, 0, 1} has index 3 and three
// components scaled to 511.5, which round to 512, so it packs to 0xE0080200.
std::uint32_t pack_rotation(const Quat& raw) {
    const float inv =
        1.0f / std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2] + raw[3] * raw[3]);
    Quat q = raw;
    for (float& v : q) v *= inv;
    std::uint32_t largest = 0;
    for (std::uint32_t i = 1; i < 4; ++i) {
        if (std::fabs(q[i]) > std::fabs(q[largest])) largest = i;
    }
    // A quaternion and its negation are the same rotation. When the omitted component is negative,
    // the other three are stored negated, so that the positive root in unpack_rotation is right.
    const bool negative = q[largest] < 0.0f;
    // The index goes in first, and the three shifts by 10 below push it up to bits 30 and 31.
    std::uint32_t result = largest;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (i == largest) continue;
        const float c = q[i];
        const float scaled = negative ? (kHalfSqrt2 - c) / 1.4142135f * 1023.0f
                                      : (c + kHalfSqrt2) / 1.4142135f * 1023.0f;
        // A zero or non-finite quaternion gives NaN here: 0, not undefined.
        result = result << 10 | static_cast<std::uint32_t>(saturate(scaled, 0.0f, 1023.0f));
    }
    return result;
}

// The symmetric limits fit int16_t, so the cast can't wrap and -32768 is never sent. An input of
// 1.234 becomes 123, and anything beyond 327.67 is sent as 32767.
std::int16_t quantize_velocity(float v) {
    return static_cast<std::int16_t>(saturate(v * 100.0f, -32767.0f, 32767.0f));
}

void write_u16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void write_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void write_f32(Bytes& out, float v) {
    write_u32(out, std::bit_cast<std::uint32_t>(v));
}

// Writes the mask and then the fields present, in the order read_transform expects. Position and
// rotation together give mask 0x03 and 17 bytes: 1 + 12 + 4. An empty update is still one zero
// byte.
void write_transform(const TransformUpdate& t, Bytes& out) {
    std::uint8_t mask = 0;
    if (t.position) mask |= 0x01;
    if (t.rotation) mask |= 0x02;
    if (t.scale) mask |= 0x04;
    if (t.velocity) mask |= 0x08;
    if (t.second_velocity) mask |= 0x10;
    out.push_back(mask);
    auto vec3 = [&](const Vec3f& v) {
        for (float c : v) write_f32(out, c);
    };
    auto velocity = [&](const Vec3f& v) {
        // The cast keeps the two's complement bits, so -100 is sent as 0xFF9C.
        for (float c : v) write_u16(out, static_cast<std::uint16_t>(quantize_velocity(c)));
    };
    if (t.position) vec3(*t.position);
    if (t.rotation) write_u32(out, pack_rotation(*t.rotation));
    if (t.scale) vec3(*t.scale);
    if (t.velocity) velocity(*t.velocity);
    if (t.second_velocity) velocity(*t.second_velocity);
}

std::size_t cut_name(std::string_view name) {
    // The loop below steps back while the first byte cut off is a UTF-8 continuation byte. With
    // 254 ASCII bytes and then a two-byte character, it goes from 255 to 254 and drops that
    // character whole. A name that fits skips the loop, so name[n] is never read past the end.
    std::size_t n = std::min<std::size_t>(name.size(), 255);
    while (n > 0 && n < name.size() && (static_cast<std::uint8_t>(name[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace zuv_realtime::RealtimeProtocol
