#pragma once
// Buffered reading of records whose keys cannot be assigned as they are
// read: a flattened record whose keys stand beside an enclosing record's
// (NamedField is `key` plus the keys of ConfigField; a registry release is
// `release` plus its summary's keys), and an untagged value (a Permission is
// a text or a detailed table). The value is first copied into a
// BufferedValue, then the record or the chosen form is read from that copy.
// The same tree serves TOML and JSON input; only the error's form differs.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zuv_circuit/values.hpp"
#include "zuv_hook/schema.hpp"
#include "zuv_json/reader.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_circuit {

struct BufferedValue {
    enum class Kind : std::uint8_t { Flag, Unsigned, Signed, Float, Text, Unit, List, Map };

    // Declared here and defaulted below the class: the members hold lists of
    // this very type, which some compilers will only instantiate once the
    // type is complete.
    BufferedValue();
    BufferedValue(const BufferedValue&);
    BufferedValue(BufferedValue&&) noexcept;
    BufferedValue& operator=(const BufferedValue&);
    BufferedValue& operator=(BufferedValue&&) noexcept;
    ~BufferedValue();

    Kind kind = Kind::Unit;
    bool flag = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double float_value = 0.0;
    std::string text;
    std::vector<BufferedValue> list;
    std::vector<std::pair<std::string, BufferedValue>> map;  // in the order read

    static BufferedValue of_text(std::string text);

    // A TOML value: integers within the signed 64-bit range signed, above it
    // unsigned; a table in byte order of its keys; a date-time as the map of
    // one pair, date_marker → its TOML text.
    static zuv_toml::TomlResult<BufferedValue> from_toml(const zuv_toml::Value& value);
    // The next JSON value: objects in document order, repeated keys kept.
    static zuv_base::Result<BufferedValue> from_json(zuv_json::Reader& in);
};

inline BufferedValue::BufferedValue() = default;
inline BufferedValue::BufferedValue(const BufferedValue&) = default;
inline BufferedValue::BufferedValue(BufferedValue&&) noexcept = default;
inline BufferedValue& BufferedValue::operator=(const BufferedValue&) = default;
inline BufferedValue& BufferedValue::operator=(BufferedValue&&) noexcept = default;
inline BufferedValue::~BufferedValue() = default;

// How a message names a buffered value: string "x", integer `5`, floating
// point `1.5`, boolean `true`, unit value, sequence, map.
std::string describe(const BufferedValue& value);

// A failure while reading from buffered values, before it becomes a TOML or
// JSON reading error: the message and the key it concerns (empty for the
// record as a whole).
struct BufferedError {
    std::string message;
    std::string key;
};
template <typename T>
using BufferedResult = std::expected<T, BufferedError>;

// Field readers on a buffered value. Their messages are those of the record
// readers: "invalid type: {}, expected a string" and so on.
BufferedResult<std::string> read_text(const BufferedValue& value);
BufferedResult<std::vector<std::string>> read_text_list(const BufferedValue& value);
BufferedResult<std::int64_t> read_i64(const BufferedValue& value);
BufferedResult<bool> read_flag(const BufferedValue& value);
// A number of any kind as f64; unit gives none.
BufferedResult<std::optional<double>> read_optional_number(const BufferedValue& value);
// Unit gives none; anything else to_toml_value().
BufferedResult<std::optional<TomlValue>> read_optional_toml_value(const BufferedValue& value);

// The TOML value of a buffered value ("any valid TOML value"): unit fails,
// unsigned integers above the signed 64-bit range fail with "u64 value was
// too large", a map whose first key is date_marker is a date-time and must
// hold nothing else, and a key repeated in a map fails with "duplicate key:
// `{}`".
BufferedResult<TomlValue> to_toml_value(const BufferedValue& value);

// The (key, value) pairs collected for a flattened record, in the order the
// reader handed them over. A slot is emptied when a record claims it.
class BufferedEntries {
  public:
    struct Slot {
        std::optional<std::pair<std::string, BufferedValue>> pair;
        std::optional<zuv_toml::Span> span;      // of the value, when read from TOML
        std::optional<zuv_toml::Span> key_span;  // of the key, the same
    };

    void push(std::string key, BufferedValue value, std::optional<zuv_toml::Span> span = {},
              std::optional<zuv_toml::Span> key_span = {});
    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    // The first slot not claimed yet, or nullptr.
    const Slot* first_unclaimed() const;

  private:
    std::vector<Slot> slots_;
};

// A record read from buffered entries by a table of its keys: each slot
// whose key is one of them is claimed and read by the key's reader; a key
// claimed twice fails with "duplicate field `{}`"; then the first required
// key not seen, in field order, fails with "missing field `{}`". Fields not
// seen keep what the record's default constructor gives them.
template <typename R>
class BufferedRecord {
  public:
    using Reader = std::function<BufferedResult<void>(const BufferedValue&, R&)>;

    template <typename F, typename Fn>
    BufferedRecord& field(std::string key, F R::*member, Fn reader, bool required = false) {
        fields_.push_back(
            Field{std::move(key), required,
                  [member, reader](const BufferedValue& v, R& out) -> BufferedResult<void> {
                      auto r = reader(v);
                      if (!r) return std::unexpected(std::move(r.error()));
                      out.*member = std::move(*r);
                      return {};
                  }});
        return *this;
    }

    // On failure, `at` is the slot the fault concerns (none for a missing key).
    BufferedResult<R> read(BufferedEntries& entries,
                           const BufferedEntries::Slot** at = nullptr) const;

  private:
    struct Field {
        std::string key;
        bool required = false;
        Reader read;
    };
    std::vector<Field> fields_;
};

// The registry's summary of one release, flattened beside `release`.
struct ReleaseSummary {
    std::string version;
    std::string channel;
    std::string zuv;
    std::vector<std::string> platforms;
    std::int64_t published_at = 0;
    bool yanked = false;
};
// The same for a Hook release, where `channel` may be absent (empty).
struct HookReleaseSummary {
    std::string version;
    std::string channel;
    std::string zuv;
    std::vector<std::string> platforms;
    std::int64_t published_at = 0;
    bool yanked = false;
};
BufferedResult<ReleaseSummary> read_release_summary(BufferedEntries& entries);
BufferedResult<HookReleaseSummary> read_hook_release_summary(BufferedEntries& entries);

// The detailed form of a permission from a buffered value ("struct variant
// Permission::Detailed").
BufferedResult<zuv_hook::Permission::Detailed> read_permission_detailed(const BufferedValue& value);
// The untagged reading: a text is the plain form, else the detailed form,
// else zuv_hook::permission_mismatch alone.
BufferedResult<zuv_hook::Permission> read_permission(const BufferedValue& value);
// The same for the next value of a JSON reader; the error carries the
// reader's position.
zuv_base::Result<zuv_hook::Permission> read_permission(zuv_json::Reader& in);

// ---- Implementation ---------------------------------------------------------

template <typename R>
BufferedResult<R> BufferedRecord<R>::read(BufferedEntries& entries,
                                          const BufferedEntries::Slot** at) const {
    R out{};
    std::vector<bool> seen(fields_.size(), false);
    for (BufferedEntries::Slot& slot : entries.slots()) {
        if (!slot.pair) continue;
        std::size_t index = 0;
        while (index < fields_.size() && fields_[index].key != slot.pair->first) ++index;
        if (index == fields_.size()) continue;
        auto pair = std::move(*slot.pair);
        slot.pair.reset();
        if (at) *at = &slot;
        if (seen[index]) {
            return std::unexpected(
                BufferedError{fmt::format("duplicate field `{}`", pair.first), pair.first});
        }
        seen[index] = true;
        if (auto r = fields_[index].read(pair.second, out); !r) {
            r.error().key = pair.first;
            return std::unexpected(std::move(r.error()));
        }
    }
    if (at) *at = nullptr;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].required && !seen[i]) {
            return std::unexpected(
                BufferedError{fmt::format("missing field `{}`", fields_[i].key), {}});
        }
    }
    return out;
}

}  // namespace zuv_circuit
