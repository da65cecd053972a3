/*
 * Copies a TOML or JSON value into one tree of BufferedValue, then reads records, permissions and
 * TOML values from that tree. Both from_toml and from_json descend recursively and stop at the
 * first fault. For flattened records, keys and values go into BufferedEntries, where a
 * BufferedRecord claims the slots it knows and leaves the others for another reader. Faults found
 * after buffering are BufferedErrors, which the caller turns into the error form of its own input.
 */
#include "zuv_circuit/buffered.hpp"

#include <algorithm>
#include <limits>

namespace zuv_circuit {
namespace {

// The largest signed 64-bit value, held unsigned so that it can be compared with unsigned_value
// without a sign conversion.
constexpr std::uint64_t i64_max =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

std::unexpected<BufferedError> invalid_type(const BufferedValue& found, std::string_view expected) {
    // The key stays empty here because a field reader does not know it; BufferedRecord::read fills
    // it in when the fault comes from one of its fields.
    return std::unexpected(
        BufferedError{zuv_toml::message::invalid_type(describe(found), expected), {}});
}

// Rust-like quoting of a text, as the TOML reader's messages show it.
std::string quoted_text(std::string_view text) {
    return describe(zuv_toml::Value::of_string(std::string(text)));
}

}  // namespace

BufferedValue BufferedValue::of_text(std::string text) {
    BufferedValue value;
    value.kind = Kind::Text;
    value.text = std::move(text);
    return value;
}

zuv_toml::TomlResult<BufferedValue> BufferedValue::from_toml(const zuv_toml::Value& value) {
    BufferedValue out;
    switch (value.kind()) {
        case zuv_toml::Kind::String:
            return of_text(*value.string_if());
        case zuv_toml::Kind::Integer: {
            // The conversion can fail, and such an integer is reported as an overflow at the
            // value's own span.
            auto n = value.integer_if()->convert();
            if (!n) {
                return zuv_toml::fault(std::string(zuv_toml::message::integer_overflow),
                                       value.span);
            }
            if (n->width() == zuv_toml::IntegerWidth::I64) {
                out.kind = Kind::Signed;
                out.signed_value = n->i64();
            } else if (n->width() == zuv_toml::IntegerWidth::U64) {
                out.kind = Kind::Unsigned;
                out.unsigned_value = n->u64();
            } else {
                // Any other width has no member in BufferedValue, so it is refused instead of
                // being narrowed.
                return zuv_toml::Fault(
                    zuv_toml::invalid_type(value, "a 64-bit integer").at_if_unplaced(value.span));
            }
            return out;
        }
        case zuv_toml::Kind::Float:
            out.kind = Kind::Float;
            out.float_value = value.float_if()->value;
            return out;
        case zuv_toml::Kind::Boolean:
            out.kind = Kind::Flag;
            out.flag = *value.bool_if();
            return out;
        case zuv_toml::Kind::Datetime:
            out.kind = Kind::Map;
            // The pair lets a date-time pass through a tree that has no kind for it; to_toml_value
            // recognises the marker and parses the text back.
            out.map.emplace_back(std::string(date_marker),
                                 of_text(value.datetime_if()->to_string()));
            return out;
        case zuv_toml::Kind::Array:
            out.kind = Kind::List;
            for (const zuv_toml::Value& item : value.array_if()->items) {
                auto buffered = from_toml(item);
                // An element's fault is passed up as it is, without the element's index, whereas
                // the table branch below adds its key.
                if (!buffered) return buffered;
                out.list.push_back(std::move(*buffered));
            }
            return out;
        case zuv_toml::Kind::Table: {
            out.kind = Kind::Map;
            std::vector<const zuv_toml::Entry*> order;
            for (const zuv_toml::Entry& entry : value.table_if()->entries())
                order.push_back(&entry);
            // Pointers are sorted so that no entry is copied and the source table stays untouched.
            // The comparison is by bytes, so upper case comes before lower case: b, a, B become B,
            // a, b.
            std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
                return std::string_view(a->key.text) < std::string_view(b->key.text);
            });
            for (const zuv_toml::Entry* entry : order) {
                auto buffered = from_toml(entry->value);
                if (!buffered) {
                    // Each enclosing table adds its own key while the fault travels up, the
                    // innermost key first.
                    buffered.error().in_key(entry->key.text);
                    return buffered;
                }
                out.map.emplace_back(entry->key.text, std::move(*buffered));
            }
            return out;
        }
    }
    return out;
}

zuv_base::Result<BufferedValue> BufferedValue::from_json(zuv_json::Reader& in) {
    auto token = in.peek();
    if (!token) return std::unexpected(std::move(token.error()));
    BufferedValue out;
    // The peeked token just selects the branch; the read calls inside the branch take the value
    // from the reader.
    switch (*token) {
        case zuv_json::Token::Null:
            if (auto r = in.read_null(); !r) return std::unexpected(std::move(r.error()));
            // A new BufferedValue already has the kind Unit, which stands for null, so nothing has
            // to be set.
            return out;
        case zuv_json::Token::Bool: {
            auto b = in.read_bool();
            if (!b) return std::unexpected(std::move(b.error()));
            out.kind = Kind::Flag;
            out.flag = *b;
            return out;
        }
        case zuv_json::Token::Number: {
            auto n = in.read_number();
            if (!n) return std::unexpected(std::move(n.error()));
            // The reader's choice between signed and unsigned is kept, so read_i64,
            // read_optional_number and to_toml_value each accept both kinds.
            switch (n->kind) {
                case zuv_json::Number::Kind::U64:
                    out.kind = Kind::Unsigned;
                    out.unsigned_value = n->u;
                    break;
                case zuv_json::Number::Kind::I64:
                    out.kind = Kind::Signed;
                    out.signed_value = n->i;
                    break;
                case zuv_json::Number::Kind::F64:
                    out.kind = Kind::Float;
                    out.float_value = n->f;
                    break;
            }
            return out;
        }
        case zuv_json::Token::String: {
            auto s = in.read_string();
            if (!s) return std::unexpected(std::move(s.error()));
            return of_text(std::string(*s));
        }
        case zuv_json::Token::Array: {
            if (auto r = in.begin_array(); !r) return std::unexpected(std::move(r.error()));
            out.kind = Kind::List;
            for (;;) {
                auto more = in.next_element();
                // The result has two layers: a missing one is a reading error, while a false one
                // means that the list has no further element.
                if (!more) return std::unexpected(std::move(more.error()));
                if (!*more) break;
                auto item = from_json(in);
                if (!item) return item;
                out.list.push_back(std::move(*item));
            }
            if (auto r = in.end_array(); !r) return std::unexpected(std::move(r.error()));
            return out;
        }
        case zuv_json::Token::Object: {
            if (auto r = in.begin_object(); !r) return std::unexpected(std::move(r.error()));
            out.kind = Kind::Map;
            for (;;) {
                auto key = in.next_key();
                if (!key) return std::unexpected(std::move(key.error()));
                if (!*key) break;
                // The key gets its own string before the reader moves on to the member, which may
                // itself be an object with keys.
                std::string k(**key);
                auto member = from_json(in);
                if (!member) return member;
                // Repeated keys are not looked for here. They come to light later, as "duplicate
                // field" in BufferedRecord::read or "duplicate key" in to_toml_value.
                out.map.emplace_back(std::move(k), std::move(*member));
            }
            if (auto r = in.end_object(); !r) return std::unexpected(std::move(r.error()));
            return out;
        }
        case zuv_json::Token::End:
            // Input that ends where a value should start gets its own message, apart from the one
            // for an unsuitable token.
            return in.peek_error(zuv_json::syntax::eof_value);
        default:
            return in.peek_error(zuv_json::syntax::expected_value);
    }
}

// Signed and unsigned integers are worded alike, so a message does not reveal which kind the input
// was stored as. Lists and maps are named without their contents.
std::string describe(const BufferedValue& value) {
    switch (value.kind) {
        case BufferedValue::Kind::Flag:
            return fmt::format("boolean `{}`", value.flag);
        case BufferedValue::Kind::Unsigned:
            return fmt::format("integer `{}`", value.unsigned_value);
        case BufferedValue::Kind::Signed:
            return fmt::format("integer `{}`", value.signed_value);
        case BufferedValue::Kind::Float:
            return fmt::format("floating point `{}`", zuv_toml::display_float(value.float_value));
        case BufferedValue::Kind::Text:
            return quoted_text(value.text);
        case BufferedValue::Kind::Unit:
            return "unit value";
        case BufferedValue::Kind::List:
            return "sequence";
        case BufferedValue::Kind::Map:
            return "map";
    }
    return "map";
}

BufferedResult<std::string> read_text(const BufferedValue& value) {
    // Nothing is converted to text: the integer 5 fails with "invalid type: integer `5`, expected
    // a string".
    if (value.kind != BufferedValue::Kind::Text) return invalid_type(value, "a string");
    return value.text;
}

BufferedResult<std::vector<std::string>> read_text_list(const BufferedValue& value) {
    if (value.kind != BufferedValue::Kind::List) return invalid_type(value, "a sequence");
    std::vector<std::string> out;
    for (const BufferedValue& item : value.list) {
        auto text = read_text(item);
        // The first item that is not a text ends the reading, and its fault describes the item,
        // not the list: for ["a", 5] it names integer `5`.
        if (!text) return std::unexpected(std::move(text.error()));
        out.push_back(std::move(*text));
    }
    return out;
}

BufferedResult<std::int64_t> read_i64(const BufferedValue& value) {
    if (value.kind == BufferedValue::Kind::Signed) return value.signed_value;
    if (value.kind == BufferedValue::Kind::Unsigned) {
        // 9223372036854775807 still fits and is returned as signed. One more is an integer of the
        // right type but out of range, so it is reported as an invalid value and not as an invalid
        // type.
        if (value.unsigned_value <= i64_max) return static_cast<std::int64_t>(value.unsigned_value);
        return std::unexpected(
            BufferedError{zuv_toml::message::invalid_value(describe(value), "i64"), {}});
    }
    return invalid_type(value, "i64");
}

BufferedResult<bool> read_flag(const BufferedValue& value) {
    if (value.kind != BufferedValue::Kind::Flag) return invalid_type(value, "a boolean");
    return value.flag;
}

BufferedResult<std::optional<double>> read_optional_number(const BufferedValue& value) {
    switch (value.kind) {
        case BufferedValue::Kind::Unit:
            return std::optional<double>();
        case BufferedValue::Kind::Unsigned:
            // A double holds integers exactly up to 2^53; larger ones may be rounded, as
            // 9007199254740993 becomes 9007199254740992.
            return static_cast<double>(value.unsigned_value);
        case BufferedValue::Kind::Signed:
            return static_cast<double>(value.signed_value);
        case BufferedValue::Kind::Float:
            return value.float_value;
        default:
            return invalid_type(value, "f64");
    }
}

BufferedResult<std::optional<TomlValue>> read_optional_toml_value(const BufferedValue& value) {
    // Unit has to be taken out first because to_toml_value refuses it. That holds for the
    // outermost value alone: a unit inside a list or map still fails.
    if (value.kind == BufferedValue::Kind::Unit) return std::optional<TomlValue>();
    auto converted = to_toml_value(value);
    if (!converted) return std::unexpected(std::move(converted.error()));
    return std::optional<TomlValue>(std::move(*converted));
}

BufferedResult<TomlValue> to_toml_value(const BufferedValue& value) {
    auto fail = [](std::string message) {
        return std::unexpected(BufferedError{std::move(message), {}});
    };
    switch (value.kind) {
        case BufferedValue::Kind::Flag:
            return TomlValue::of_bool(value.flag);
        case BufferedValue::Kind::Unsigned:
            // TOML integers are signed 64-bit here, so the upper half of the unsigned range is
            // refused before of_integer sees it.
            if (value.unsigned_value > i64_max) return fail(std::string(message::u64_too_large));
            return TomlValue::of_integer(value.unsigned_value);
        case BufferedValue::Kind::Signed:
            return TomlValue::of_integer(value.signed_value);
        case BufferedValue::Kind::Float:
            return TomlValue::of_float(value.float_value);
        case BufferedValue::Kind::Text:
            return TomlValue::of_string(value.text);
        case BufferedValue::Kind::Unit:
            return invalid_type(value, message::any_toml_value);
        case BufferedValue::Kind::List: {
            zuv_toml::Array array;
            for (const BufferedValue& item : value.list) {
                auto converted = to_toml_value(item);
                // One element that cannot be converted fails the whole list, and no partial array
                // is returned.
                if (!converted) return converted;
                array.push_back(std::move(*converted));
            }
            return TomlValue(std::move(array));
        }
        case BufferedValue::Kind::Map:
            break;
    }
    // This has to come before the marker test, since calling front() on an empty map is undefined.
    if (value.map.empty()) return TomlValue(zuv_toml::Table{});
    // Just the first key decides: a marker further back is treated as an ordinary table key.
    if (value.map.front().first == date_marker) {
        const BufferedValue& text = value.map.front().second;
        if (text.kind != BufferedValue::Kind::Text)
            return invalid_type(text, message::datetime_string);
        auto datetime = zuv_toml::Datetime::parse(text.text);
        if (!datetime) return fail(std::string(message::invalid_datetime));
        // The size is tested last, so a marker with an unparsable text and a second member reports
        // the text. With a valid text, two members fail with a length of 2.
        if (value.map.size() != 1) {
            return fail(zuv_toml::message::invalid_length(value.map.size(), "1 element in map"));
        }
        return TomlValue::of_datetime(*datetime);
    }
    zuv_toml::Table table;
    for (const auto& [key, member] : value.map) {
        // The buffered map may hold a key twice, so each key is checked against the table before
        // it is set; otherwise the repetition would go unreported.
        if (table.contains(key)) return fail(fmt::format("duplicate key: `{}`", key));
        auto converted = to_toml_value(member);
        if (!converted) return converted;
        table.set_sorted(key, std::move(*converted));
    }
    return TomlValue(std::move(table));
}

void BufferedEntries::push(std::string key, BufferedValue value, std::optional<zuv_toml::Span> span,
                           std::optional<zuv_toml::Span> key_span) {
    slots_.push_back(Slot{std::pair{std::move(key), std::move(value)}, span, key_span});
}

// A claimed slot stays in the list with its pair emptied, so a call made after the records have
// been read finds a key that none of them took. The pointer refers into slots_ and may become
// invalid at the next push.
const BufferedEntries::Slot* BufferedEntries::first_unclaimed() const {
    for (const Slot& slot : slots_) {
        if (slot.pair) return &slot;
    }
    return nullptr;
}

namespace {

// Builds the key table shared by both summary types, once per type S. The static record is made at
// the first call for S, so channel_required has no effect on later calls; each S therefore has to
// be used with one fixed value, as the two callers below do.
template <typename S>
const BufferedRecord<S>& summary_record(bool channel_required) {
    auto make = [channel_required] {
        BufferedRecord<S> record;
        // The order of the fields decides which missing key is reported: with no entries at all it
        // is `version`. A missing `yanked` is accepted and leaves the default false.
        record.field("version", &S::version, read_text, true)
            .field("channel", &S::channel, read_text, channel_required)
            .field("zuv", &S::zuv, read_text, true)
            .field("platforms", &S::platforms, read_text_list, true)
            .field("published_at", &S::published_at, read_i64, true)
            .field("yanked", &S::yanked, read_flag);
        return record;
    };
    static const BufferedRecord<S> record = make();
    return record;
}

}  // namespace

BufferedResult<ReleaseSummary> read_release_summary(BufferedEntries& entries) {
    // Keys outside the summary stay unclaimed in entries for the enclosing record. Without
    // `channel` this fails with "missing field `channel`", while the Hook form below leaves it
    // empty.
    return summary_record<ReleaseSummary>(true).read(entries);
}

BufferedResult<HookReleaseSummary> read_hook_release_summary(BufferedEntries& entries) {
    return summary_record<HookReleaseSummary>(false).read(entries);
}

BufferedResult<zuv_hook::Permission::Detailed> read_permission_detailed(
    const BufferedValue& value) {
    if (value.kind != BufferedValue::Kind::Map) {
        return invalid_type(value, "struct variant Permission::Detailed");
    }
    BufferedEntries entries;
    // All pairs are handed over, repeated ones included, so that the record can report a
    // duplicate. Keys it does not know are ignored, since the leftover slots are not examined
    // here.
    for (const auto& [key, member] : value.map) entries.push(key, member);
    // The table is built at the first call and reused afterwards; just `id` is required.
    static const BufferedRecord<zuv_hook::Permission::Detailed> record = [] {
        BufferedRecord<zuv_hook::Permission::Detailed> r;
        r.field("id", &zuv_hook::Permission::Detailed::id, read_text, true)
            .field("reason", &zuv_hook::Permission::Detailed::reason, read_text)
            .field("sensitive", &zuv_hook::Permission::Detailed::sensitive, read_flag);
        return r;
    }();
    return record.read(entries);
}

BufferedResult<zuv_hook::Permission> read_permission(const BufferedValue& value) {
    // A text is accepted at once, so the detailed form is tried for other kinds alone.
    if (auto plain = read_text(value)) return zuv_hook::Permission{std::move(*plain)};
    if (auto detailed = read_permission_detailed(value)) {
        return zuv_hook::Permission{std::move(*detailed)};
    }
    // The faults of both attempts are dropped: a map without `id` gives the general mismatch text
    // and not "missing field `id`".
    return std::unexpected(BufferedError{std::string(zuv_hook::permission_mismatch), {}});
}

zuv_base::Result<zuv_hook::Permission> read_permission(zuv_json::Reader& in) {
    // The whole value is taken from the reader before either form is tried, so both attempts work
    // on the same copy and nothing has to be read twice.
    auto buffered = BufferedValue::from_json(in);
    if (!buffered) return std::unexpected(std::move(buffered.error()));
    auto permission = read_permission(*buffered);
    // The reader has already passed the value, so the error is raised from where reading stopped.
    // Dropping the key loses nothing, as the mismatch error leaves it empty.
    if (!permission) return in.error(permission.error().message);
    return std::move(*permission);
}

}  // namespace zuv_circuit
