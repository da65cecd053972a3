/*
 * Turns JSON into typed records. Most Record specialisations are data alone: a name, a closed flag
 * and a tuple that ties each JSON key to a member, from which zuv_json does the reading. Values
 * that need more than a table get a ValueReader, while NamedField, Release and HookRelease have a
 * read of their own that holds foreign keys in BufferedEntries and settles them at the closing
 * brace. The first failure is passed up as a JsonFail, so no partly filled record is returned. The
 * zuv_circuit part stands first because the specialisations below call its functions.
 */
#pragma once
// The JSON field tables of every record the package manager reads from the
// registry or from its receipts, and the readers of the kinds that are
// Circuit's own (TOML-typed values, permissions, the Hook enumerations, the
// records with a flattened part). They read over either source of
// zuv_json/source_reader.hpp; the entry points are in json_read.hpp.
//
// Closed records (Manifest, Info, Entry, ConfigField, ComponentDef, Preset)
// refuse a key they do not have; every other record skips it.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zuv_circuit/buffered.hpp"
#include "zuv_circuit/config_field.hpp"
#include "zuv_circuit/manifest.hpp"
#include "zuv_circuit/registry_records.hpp"
#include "zuv_circuit/values.hpp"
#include "zuv_hook/config.hpp"
#include "zuv_hook/schema.hpp"
#include "zuv_hook/status.hpp"
#include "zuv_json/record_table.hpp"

namespace zuv_circuit {

using zuv_json::JsonError;
using zuv_json::JsonFail;
using zuv_json::JsonResult;

// A JSON value held as read, objects in document order with repeated keys
// kept: what a record with a flattened part sets aside, and a permission
// before its form is known.
struct BufferedTree {
    using Node = BufferedValue;
    using List = std::vector<BufferedValue>;
    using Members = std::vector<std::pair<std::string, BufferedValue>>;
    // A default-made BufferedValue stands for null, so the default kind of that type must remain
    // the null one.
    static Node null() { return BufferedValue{}; }
    static Node flag(bool b) {
        BufferedValue v;
        v.kind = BufferedValue::Kind::Flag;
        v.flag = b;
        return v;
    }
    static Node number(const zuv_json::Number& n);
    // Copies the text, so the tree does not depend on the reader's view of it while more input is
    // read.
    static Node text(std::string_view s) { return BufferedValue::of_text(std::string(s)); }
    static Node list(List items) {
        BufferedValue v;
        v.kind = BufferedValue::Kind::List;
        v.list = std::move(items);
        return v;
    }
    // Members stay in a vector of pairs rather than in a map type; that is what preserves their
    // order and lets a repeated key reach the code that judges it.
    static Node map(Members members) {
        BufferedValue v;
        v.kind = BufferedValue::Kind::Map;
        v.map = std::move(members);
        return v;
    }
};

// A failure of the buffered readers as a reading error without position.
// They name a JSON null "unit value", as TOML's readers do; JSON says "null".
JsonError buffered_json_error(const BufferedError& error);

// A TOML date-time from its text; the failure has no position.
JsonResult<zuv_toml::Datetime> parse_toml_datetime(std::string_view text);

// The string after the date-time marker key, as a date-time.
template <typename R>
JsonResult<TomlValue> read_datetime_text(R& in) {
    // The caller has already taken the marker key and its colon, so the next thing that is not
    // white space has to be the string itself.
    auto c = in.peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    // The end of input is tested before the quote. In the other order a body cut off here would be
    // reported as a value of the wrong type.
    if (*c == zuv_json::end_of_input) return in.peek_error(zuv_json::syntax::eof_value);
    if (*c != '"') return JsonFail(in.peek_invalid_type(message::datetime_string));
    // Drops the opening quote, because parse_string_body starts at the first character of the
    // content.
    in.discard();
    auto text = in.parse_string_body();
    if (!text) return JsonFail(std::move(text.error()));
    auto datetime = parse_toml_datetime(*text);
    // parse_toml_datetime knows only the text, so its error goes through fail_here to be placed at
    // the reader's current position.
    if (!datetime) return in.fail_here(std::move(datetime.error()));
    return TomlValue::of_datetime(std::move(*datetime));
}

// One JSON value as a TOML-typed value: texts, flags, integers that fit a
// signed 64-bit integer (a larger unsigned one fails with "u64 value was too
// large"), other numbers as floats, arrays, tables (a repeated key failing
// with "duplicate key: `{}`"), and a table whose first key is date_marker as
// a date-time. null is "any valid TOML value" not given.
template <typename R>
JsonResult<TomlValue> read_toml_value(R& in) {
    namespace syntax = zuv_json::syntax;
    // One peeked character selects the branch. `c` keeps that character after the reader has moved
    // on, which the branch for true and false relies on.
    auto c = in.peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    switch (*c) {
        case zuv_json::end_of_input:
            return in.peek_error(syntax::eof_value);
        case 'n':
            in.discard();
            // The rest of the word is read before the refusal: "null" fails as a wrong type, while
            // "nul" fails in parse_ident as bad syntax.
            if (auto r = in.parse_ident("ull"); !r) return JsonFail(std::move(r.error()));
            return in.fail_here(zuv_json::record_error::invalid_type(zuv_json::Unexpected::null(),
                                                                     message::any_toml_value));
        case 't':
        case 'f': {
            in.discard();
            // Both words share this branch. The first letter is already gone, so only "rue" or
            // "alse" is left to match.
            const bool value = *c == 't';
            if (auto r = in.parse_ident(value ? "rue" : "alse"); !r) {
                return JsonFail(std::move(r.error()));
            }
            return TomlValue::of_bool(value);
        }
        case '"': {
            in.discard();
            auto s = in.parse_string_body();
            if (!s) return JsonFail(std::move(s.error()));
            return TomlValue::of_string(std::string(*s));
        }
        case '[': {
            // No discard here, unlike the branches above: enter deals with the bracket and counts
            // one more level of nesting. It can fail, and in that case no leave is due.
            if (auto r = in.enter(); !r) return JsonFail(std::move(r.error()));
            zuv_toml::Array array;
            bool first = true;
            // The loop runs in a lambda that is called at once, so that each of its exits, with or
            // without an error, still passes through the leave below.
            JsonResult<void> body = [&]() -> JsonResult<void> {
                for (;;) {
                    auto more = in.has_next_element(first);
                    if (!more) return JsonFail(std::move(more.error()));
                    if (!*more) return {};
                    // Elements are read by recursion, one call for each level: [[1]] goes through
                    // this function three times, twice for the arrays and once for the number.
                    auto item = read_toml_value(in);
                    if (!item) return JsonFail(std::move(item.error()));
                    array.push_back(std::move(*item));
                }
            }();
            // Must run after a failed body too, since it is the counterpart of the successful
            // enter above; returning before it would leave the level counted.
            in.leave();
            auto closed = in.end_array();
            // The body's error is looked at before that of end_array, because after a broken
            // element the missing bracket is only a consequence.
            if (!body) return in.fail_here(std::move(body.error()));
            if (!closed) return in.fail_here(std::move(closed.error()));
            return TomlValue(std::move(array));
        }
        case '{': {
            if (auto r = in.enter(); !r) return JsonFail(std::move(r.error()));
            // Set only when the marker key came first. It decides at the end whether the object
            // becomes a date-time or a table.
            std::optional<TomlValue> datetime;
            zuv_toml::Table table;
            bool first = true;
            JsonResult<void> body = [&]() -> JsonResult<void> {
                for (;;) {
                    auto key = in.next_key(first);
                    if (!key) return JsonFail(std::move(key.error()));
                    if (!*key) return {};
                    // The marker counts only while the table is empty. An object such as {"a": 1}
                    // with the marker as its second key remains a table with two entries, the
                    // marker being an ordinary key there.
                    if (table.empty() && **key == date_marker) {
                        if (auto r = in.object_colon(); !r) return r;
                        auto value = read_datetime_text(in);
                        if (!value) return JsonFail(std::move(value.error()));
                        datetime = std::move(*value);
                        // Leaves the loop without asking for another key, so the object has to
                        // close right after the date-time text; end_object fails if a further
                        // member follows.
                        return {};
                    }
                    // Tested as soon as the key is known, before its colon and value are read.
                    // {"a": 1, "a": 2} is refused rather than keeping one of the two values.
                    if (table.contains(**key)) {
                        return JsonFail(
                            JsonError::custom(fmt::format("duplicate key: `{}`", **key)));
                    }
                    // The name is copied before reading goes on, so that it does not depend on the
                    // reader's key view during the recursive call for the value.
                    std::string name(**key);
                    if (auto r = in.object_colon(); !r) return r;
                    auto value = read_toml_value(in);
                    if (!value) return JsonFail(std::move(value.error()));
                    table.set_sorted(std::move(name), std::move(*value));
                }
            }();
            in.leave();
            auto closed = in.end_object();
            // Errors made without a position, such as the duplicate key above, receive one here.
            // As with arrays, the body's error goes before the closing one.
            if (!body) return in.fail_here(std::move(body.error()));
            if (!closed) return in.fail_here(std::move(closed.error()));
            if (datetime) return std::move(*datetime);
            return TomlValue(std::move(table));
        }
        default:
            break;
    }
    // Only numbers remain at this point. Anything that is neither a minus sign nor a digit, a
    // stray '}' for instance, is refused without being consumed.
    if (*c != '-' && !zuv_json::detail::is_digit(*c)) return in.peek_error(syntax::expected_value);
    auto n = in.parse_number();
    if (!n) return JsonFail(std::move(n.error()));
    switch (n->kind) {
        case zuv_json::Number::Kind::U64:
            // TOML integers are signed 64-bit: 9223372036854775807 still fits, 9223372036854775808
            // fails. Without this test the cast below would turn the larger value into a negative
            // one.
            if (n->u > static_cast<std::uint64_t>(INT64_MAX)) {
                return in.fail_here(JsonError::custom(std::string(message::u64_too_large)));
            }
            return TomlValue::of_integer(static_cast<std::int64_t>(n->u));
        case zuv_json::Number::Kind::I64:
            return TomlValue::of_integer(n->i);
        case zuv_json::Number::Kind::F64:
            break;
    }
    // Reached only by the F64 kind, whose case leaves the switch; both integer kinds have returned
    // by then.
    return TomlValue::of_float(n->f);
}

}  // namespace zuv_circuit

namespace zuv_json {

// ---- Kinds of Circuit's own --------------------------------------------------

template <>
struct ValueReader<zuv_circuit::TomlValue> {
    // Connects the tables below with read_toml_value: a member of type TomlValue is read through
    // this specialisation.
    template <typename R>
    static JsonResult<zuv_circuit::TomlValue> read(R& in) {
        return zuv_circuit::read_toml_value(in);
    }
};

// A permission is read whole first; then a text is the plain form, an
// object the detailed one, and anything else fails without saying why.
template <>
struct ValueReader<zuv_hook::Permission> {
    template <typename R>
    static JsonResult<zuv_hook::Permission> read(R& in) {
        // The form is not known before the value has been seen, so it is held as a tree first.
        // Broken JSON inside it fails here with the reader's own error.
        auto value = in.template read_any<zuv_circuit::BufferedTree>();
        if (!value) return JsonFail(std::move(value.error()));
        auto permission = zuv_circuit::read_permission(*value);
        // The reason read_permission gives is dropped in favour of one fixed text, so a detailed
        // permission with one bad key reports the same message as a number would.
        if (!permission) {
            return JsonFail(JsonError::custom(std::string(zuv_hook::permission_mismatch)));
        }
        return std::move(*permission);
    }
};

// Shared by the enumerations below. It holds only while the enumerators are numbered from 0 in the
// order of their name array, because the position of the matched name is cast directly to the
// enumerator.
template <typename E, std::size_t N>
struct EnumReader {
    template <typename R>
    static JsonResult<E> read(R& in, const std::array<std::string_view, N>& names) {
        // A text that is not among the names fails in read_variant, so the index that comes back
        // lies between 0 and N - 1.
        auto index = in.read_variant(names);
        if (!index) return JsonFail(std::move(index.error()));
        // For example, a match with the third name gives index 2 and therefore the enumerator with
        // the value 2. Reordering either list alone would change meanings without any error.
        return static_cast<E>(*index);
    }
};

// The 5 must equal the length of publishing_mode_names, or the call does not compile. The compiler
// does not compare it with the number of enumerators, so a new mode needs its name in the array
// and a new count here.
template <>
struct ValueReader<zuv_hook::PublishingMode> {
    template <typename R>
    static JsonResult<zuv_hook::PublishingMode> read(R& in) {
        return EnumReader<zuv_hook::PublishingMode, 5>::read(in, zuv_hook::publishing_mode_names);
    }
};
// Eight names, under the same rule: a new field type changes the enumeration, its texts and this
// count together.
template <>
struct ValueReader<zuv_hook::FieldType> {
    template <typename R>
    static JsonResult<zuv_hook::FieldType> read(R& in) {
        return EnumReader<zuv_hook::FieldType, 8>::read(in, zuv_hook::field_type_texts);
    }
};
template <>
struct ValueReader<zuv_hook::Fulfilment> {
    template <typename R>
    static JsonResult<zuv_hook::Fulfilment> read(R& in) {
        return EnumReader<zuv_hook::Fulfilment, 3>::read(in, zuv_hook::fulfilment_texts);
    }
};

// ---- Listing pages --------------------------------------------------------------

template <>
struct Record<zuv_circuit::Page> {
    using T = zuv_circuit::Page;
    static constexpr std::string_view name = "struct Page";
    static constexpr bool closed = false;
    // All four keys are required, so a page without its `total` is an error and cannot pass for a
    // page with a total of zero.
    static constexpr std::tuple fields{required("circuits", &T::circuits),
                                       required("total", &T::total), required("page", &T::page),
                                       required("per_page", &T::per_page)};
};
template <>
struct Record<zuv_circuit::HookPage> {
    using T = zuv_circuit::HookPage;
    static constexpr std::string_view name = "struct HookPage";
    static constexpr bool closed = false;
    // Differs from Page only in the key of the list, `hooks` instead of `circuits`; an answer of
    // one kind therefore fails when read as the other.
    static constexpr std::tuple fields{required("hooks", &T::hooks), required("total", &T::total),
                                       required("page", &T::page),
                                       required("per_page", &T::per_page)};
};
template <>
struct Record<zuv_circuit::Circuit> {
    using T = zuv_circuit::Circuit;
    static constexpr std::string_view name = "struct Circuit";
    static constexpr bool closed = false;
    // Four keys identify an entry and have to be there. The rest can be missing without spoiling
    // the listing, and since the record is open, keys the table does not know are skipped.
    static constexpr std::tuple fields{required("id", &T::id),
                                       required("name", &T::name),
                                       required("description", &T::description),
                                       required("publisher", &T::publisher),
                                       field("official", &T::official),
                                       field("tags", &T::tags),
                                       field("license", &T::license),
                                       field("documentation", &T::documentation),
                                       field("repository", &T::repository),
                                       field("icon_url", &T::icon_url),
                                       field("latest", &T::latest),
                                       field("release_count", &T::release_count)};
};
template <>
struct Record<zuv_circuit::Hook> {
    using T = zuv_circuit::Hook;
    static constexpr std::string_view name = "struct Hook";
    static constexpr bool closed = false;
    // Requires the same four keys as Circuit but knows `category` in place of tags, license,
    // repository and icon_url. If a hook carries one of those, it is skipped.
    static constexpr std::tuple fields{required("id", &T::id),
                                       required("name", &T::name),
                                       required("description", &T::description),
                                       required("publisher", &T::publisher),
                                       field("official", &T::official),
                                       field("category", &T::category),
                                       field("documentation", &T::documentation),
                                       field("latest", &T::latest),
                                       field("release_count", &T::release_count)};
};
template <>
struct Record<zuv_circuit::Publisher> {
    using T = zuv_circuit::Publisher;
    static constexpr std::string_view name = "struct Publisher";
    static constexpr bool closed = false;
    // `keys` can be left out. verify_signature, given an empty key list, accepts an unsigned
    // package and refuses a signed one, so a publisher who signs has to have its keys listed.
    static constexpr std::tuple fields{required("id", &T::id), required("name", &T::name),
                                       field("verified", &T::verified),
                                       field("official", &T::official), field("keys", &T::keys)};
};
template <>
struct Record<zuv_circuit::PublisherKey> {
    using T = zuv_circuit::PublisherKey;
    static constexpr std::string_view name = "struct PublisherKey";
    static constexpr bool closed = false;
    // Both parts are read as given: `key_id` is later matched exactly with the one in the package,
    // and `public_key` is decoded from base64 and tested for 32 bytes only in verify_signature.
    static constexpr std::tuple fields{required("key_id", &T::key_id),
                                       required("public_key", &T::public_key)};
};
template <>
struct Record<zuv_circuit::ReleaseSummary> {
    using T = zuv_circuit::ReleaseSummary;
    static constexpr std::string_view name = "struct ReleaseSummary";
    static constexpr bool closed = false;
    // When the summary is part of a Release, this table is not used: the values then come from
    // read_release_summary. A key added here has to be added there too, or a Release drops it
    // without an error.
    static constexpr std::tuple fields{required("version", &T::version),
                                       required("channel", &T::channel),
                                       required("zuv", &T::zuv),
                                       required("platforms", &T::platforms),
                                       required("published_at", &T::published_at),
                                       field("yanked", &T::yanked)};
};
template <>
struct Record<zuv_circuit::HookReleaseSummary> {
    using T = zuv_circuit::HookReleaseSummary;
    static constexpr std::string_view name = "struct HookReleaseSummary";
    static constexpr bool closed = false;
    // `channel` can be missing here but not in ReleaseSummary, so the two tables cannot simply be
    // merged. Inside a HookRelease the summary comes from read_hook_release_summary, which has to
    // know the same keys.
    static constexpr std::tuple fields{required("version", &T::version),
                                       field("channel", &T::channel),
                                       required("zuv", &T::zuv),
                                       required("platforms", &T::platforms),
                                       required("published_at", &T::published_at),
                                       field("yanked", &T::yanked)};
};

// ---- The Circuit manifest -------------------------------------------------------

template <>
struct Record<zuv_circuit::Manifest> {
    using T = zuv_circuit::Manifest;
    static constexpr std::string_view name = "struct Manifest";
    // Closed: a misspelt key such as "dependancies" is an error instead of a part that silently
    // goes missing. The price is that a new manifest key is refused until this table has it.
    static constexpr bool closed = true;
    // Only `schema` and `circuit` have to be there; a manifest with just these two is complete for
    // the reader.
    static constexpr std::tuple fields{required("schema", &T::schema),
                                       required("circuit", &T::circuit),
                                       field("dependencies", &T::dependencies),
                                       field("entry", &T::entry),
                                       field("config", &T::config),
                                       field("component", &T::component),
                                       field("presets", &T::presets)};
};
template <>
struct Record<zuv_circuit::Info> {
    using T = zuv_circuit::Info;
    static constexpr std::string_view name = "struct Info";
    static constexpr bool closed = true;
    // The `id` and `version` read here go unchanged into circuit_signed_text, so trimming or
    // rewriting them on the way would make the signature check fail.
    static constexpr std::tuple fields{required("id", &T::id),
                                       required("name", &T::name),
                                       required("publisher", &T::publisher),
                                       required("description", &T::description),
                                       field("tags", &T::tags),
                                       required("version", &T::version),
                                       field("channel", &T::channel),
                                       required("license", &T::license),
                                       required("zuv", &T::zuv),
                                       required("platforms", &T::platforms),
                                       field("architectures", &T::architectures),
                                       field("permissions", &T::permissions),
                                       field("documentation", &T::documentation),
                                       field("repository", &T::repository),
                                       field("homepage", &T::homepage),
                                       field("icon", &T::icon),
                                       field("release_notes", &T::release_notes),
                                       field("dashboard", &T::dashboard)};
};
template <>
struct Record<zuv_circuit::Entry> {
    using T = zuv_circuit::Entry;
    static constexpr std::string_view name = "struct Entry";
    static constexpr bool closed = true;
    // A manifest may fill in any of these or none. `native` has a further effect: when it is not
    // empty, verify_download demands a signature.
    static constexpr std::tuple fields{field("runtime", &T::runtime), field("server", &T::server),
                                       field("editor", &T::editor), field("native", &T::native)};
};
template <>
struct Record<zuv_circuit::ConfigField> {
    using T = zuv_circuit::ConfigField;
    static constexpr std::string_view name = "struct ConfigField";
    static constexpr bool closed = true;
    // `default_` has its underscore because `default` is a C++ keyword; the JSON key has none.
    // read_config_field reads the same setting for NamedField and has to take the same keys: one
    // known only here would be reported as unknown there.
    static constexpr std::tuple fields{
        required("type", &T::type),    field("default", &T::default_),
        field("label", &T::label),     field("description", &T::description),
        field("options", &T::options), field("min", &T::min),
        field("max", &T::max),         field("secret", &T::secret)};
};
template <>
struct Record<zuv_circuit::ComponentDef> {
    using T = zuv_circuit::ComponentDef;
    static constexpr std::string_view name = "struct ComponentDef";
    static constexpr bool closed = true;
    // Being closed applies to the component's own keys; what stands inside `fields` follows the
    // rules of that member's reader.
    static constexpr std::tuple fields{required("id", &T::id), required("name", &T::name),
                                       field("description", &T::description),
                                       field("fields", &T::fields)};
};
template <>
struct Record<zuv_circuit::Preset> {
    using T = zuv_circuit::Preset;
    static constexpr std::string_view name = "struct Preset";
    static constexpr bool closed = true;
    // A preset without `values` is accepted, whereas one without an id or a name is not.
    static constexpr std::tuple fields{required("id", &T::id), required("name", &T::name),
                                       field("values", &T::values)};
};

// `key` and, beside it, the keys of a ConfigField: those are set aside as
// read and the setting is read from them at the closing brace; a key left
// over then fails with "unknown field `{}`". Object form only.
template <>
struct Record<zuv_circuit::NamedField> {
    // There is no `fields` tuple: this specialisation provides read itself, and the name serves
    // only as an argument to read_object_with.
    static constexpr std::string_view name = "struct NamedField";

    template <typename R>
    static JsonResult<zuv_circuit::NamedField> read(R& in) {
        zuv_circuit::NamedField out;
        // Tracks the key separately from out.key, because "" is also a text and an empty out.key
        // could not tell a missing key from an empty one.
        bool has_key = false;
        zuv_circuit::BufferedEntries entries;
        // Called with each key of the object before its colon has been read, so both paths have to
        // take the colon and the value themselves.
        auto member = [&](std::string_view key) -> JsonResult<void> {
            if (key == "key") {
                // Refused before the second value is read; out.key keeps no trace of which one
                // would have won.
                if (has_key) return JsonFail(record_error::duplicate_field("key"));
                has_key = true;
                if (auto r = in.object_colon(); !r) return r;
                auto text = in.read_text();
                if (!text) return JsonFail(std::move(text.error()));
                out.key = std::move(*text);
                return {};
            }
            // In {"key": "speed", "type": "x", "min": 1} the first member fills out.key, while
            // "type" and "min" end up in `entries`. Their order, before or after "key", makes no
            // difference.
            return set_aside(in, key, entries);
        };
        // Runs once the members are through. The setting cannot be read earlier, because any of
        // its keys may still follow.
        auto done = [&]() -> JsonResult<void> {
            // Comes first, so an object with neither a key nor a proper setting reports the
            // missing `key`.
            if (!has_key) return JsonFail(record_error::missing_field("key"));
            auto setting = zuv_circuit::read_config_field(entries);
            if (!setting) return JsonFail(zuv_circuit::buffered_json_error(setting.error()));
            out.field = std::move(*setting);
            // Has to follow read_config_field, which claims the entries it uses; asked before
            // that, entries that belong to the setting would still be unclaimed. With an extra
            // "colour" the error is "unknown field `colour`".
            if (const auto* left = entries.first_unclaimed()) {
                return JsonFail(
                    JsonError::custom(fmt::format("unknown field `{}`", left->pair->first)));
            }
            return {};
        };
        if (auto r = read_object_with(in, name, member, done); !r) return JsonFail(r.error());
        return out;
    }

    // The colon and the value after a key that is not the record's own.
    template <typename R>
    static JsonResult<void> set_aside(R& in, std::string_view key,
                                      zuv_circuit::BufferedEntries& entries) {
        // Copied before the colon is read, since `key` is only a view handed over by the reader
        // and the entry needs the name after the value has been read.
        std::string name_copy(key);
        if (auto r = in.object_colon(); !r) return r;
        // The value can be of any JSON type here. Whether it suits its key is decided later, when
        // the entries are read, and that error comes through buffered_json_error.
        auto value = in.template read_any<zuv_circuit::BufferedTree>();
        if (!value) return JsonFail(std::move(value.error()));
        entries.push(std::move(name_copy), std::move(*value));
        return {};
    }
};

// ---- Hook records ----------------------------------------------------------------

template <>
struct Record<zuv_hook::Dependency> {
    using T = zuv_hook::Dependency;
    static constexpr std::string_view name = "struct Dependency";
    static constexpr bool closed = false;
    // Only the id is needed, so {"id": "x"} is a complete dependency; a missing version is not an
    // error at this stage.
    static constexpr std::tuple fields{required("id", &T::id), field("version", &T::version),
                                       field("description", &T::description),
                                       field("url", &T::url)};
};
template <>
struct Record<zuv_hook::Capabilities> {
    using T = zuv_hook::Capabilities;
    static constexpr std::string_view name = "struct Capabilities";
    static constexpr bool closed = false;
    // `export_` is written so because `export` is a C++ keyword. Every part can be left out, which
    // makes {} a valid value; the five tables that follow are just as lenient.
    static constexpr std::tuple fields{
        field("export", &T::export_), field("authentication", &T::authentication),
        field("runtime", &T::runtime), field("publishing", &T::publishing),
        field("editor", &T::editor)};
};
template <>
struct Record<zuv_hook::ExportCapabilities> {
    using T = zuv_hook::ExportCapabilities;
    static constexpr std::string_view name = "struct ExportCapabilities";
    static constexpr bool closed = false;
    static constexpr std::tuple fields{field("targets", &T::targets),
                                       field("formats", &T::formats)};
};
template <>
struct Record<zuv_hook::AuthenticationCapabilities> {
    using T = zuv_hook::AuthenticationCapabilities;
    static constexpr std::string_view name = "struct AuthenticationCapabilities";
    static constexpr bool closed = false;
    static constexpr std::tuple fields{field("mabo", &T::mabo),
                                       field("platform_identity", &T::platform_identity),
                                       field("publishing", &T::publishing)};
};
template <>
struct Record<zuv_hook::RuntimeCapabilities> {
    using T = zuv_hook::RuntimeCapabilities;
    static constexpr std::string_view name = "struct RuntimeCapabilities";
    static constexpr bool closed = false;
    static constexpr std::tuple fields{field("services", &T::services)};
};
template <>
struct Record<zuv_hook::PublishingCapabilities> {
    using T = zuv_hook::PublishingCapabilities;
    static constexpr std::string_view name = "struct PublishingCapabilities";
    static constexpr bool closed = false;
    static constexpr std::tuple fields{field("actions", &T::actions)};
};
template <>
struct Record<zuv_hook::EditorContributions> {
    using T = zuv_hook::EditorContributions;
    static constexpr std::string_view name = "struct EditorContributions";
    static constexpr bool closed = false;
    static constexpr std::tuple fields{field("workspaces", &T::workspaces),
                                       field("panels", &T::panels),
                                       field("asset_templates", &T::asset_templates)};
};
template <>
struct Record<zuv_hook::PublishingAction> {
    using T = zuv_hook::PublishingAction;
    static constexpr std::string_view name = "struct PublishingAction";
    static constexpr bool closed = false;
    // Stricter than the capabilities around it: the list of actions may be missing, but an action
    // that is given needs all three keys, and its `mode` has to be one of the names EnumReader is
    // given for PublishingMode.
    static constexpr std::tuple fields{required("id", &T::id), required("mode", &T::mode),
                                       required("description", &T::description)};
};
template <>
struct Record<zuv_hook::ExportCommand> {
    using T = zuv_hook::ExportCommand;
    static constexpr std::string_view name = "struct ExportCommand";
    static constexpr bool closed = false;
    // Nothing is required, not even `command`, so code that runs an export has to test for it
    // instead of relying on a successful reading.
    static constexpr std::tuple fields{field("command", &T::command), field("args", &T::args),
                                       field("protocol", &T::protocol), field("builds", &T::builds),
                                       field("builds_setting", &T::builds_setting)};
};
template <>
struct Record<zuv_hook::HookManifest> {
    using T = zuv_hook::HookManifest;
    static constexpr std::string_view name = "struct HookManifest";
    static constexpr bool closed = false;
    // Unlike the Circuit manifest, this one is open and requires nothing. {} reads without an
    // error, and a misspelt key is skipped, so a successful reading does not show that even `id`
    // was given.
    static constexpr std::tuple fields{field("schema", &T::schema),
                                       field("id", &T::id),
                                       field("name", &T::name),
                                       field("icon", &T::icon),
                                       field("group", &T::group),
                                       field("access", &T::access),
                                       field("summary", &T::summary),
                                       field("request_url", &T::request_url),
                                       field("request_label", &T::request_label),
                                       field("requirements", &T::requirements),
                                       field("version", &T::version),
                                       field("zuv", &T::zuv),
                                       field("hook_manager", &T::hook_manager),
                                       field("category", &T::category),
                                       field("platforms", &T::platforms),
                                       field("architectures", &T::architectures),
                                       field("dependencies", &T::dependencies),
                                       field("optional_dependencies", &T::optional_dependencies),
                                       field("permissions", &T::permissions),
                                       field("capabilities", &T::capabilities),
                                       field("config_schema", &T::config_schema),
                                       field("export", &T::export_)};
};
template <>
struct Record<zuv_hook::ConfigSchema> {
    using T = zuv_hook::ConfigSchema;
    static constexpr std::string_view name = "struct ConfigSchema";
    static constexpr bool closed = false;
    // The JSON key is the singular `section`; a document that writes "sections" reads without an
    // error and without its content, because the record is open.
    static constexpr std::tuple fields{field("section", &T::section)};
};
template <>
struct Record<zuv_hook::Section> {
    using T = zuv_hook::Section;
    static constexpr std::string_view name = "struct Section";
    static constexpr bool closed = false;
    // Here too the key is the singular `field`, with the same effect when the plural is written.
    static constexpr std::tuple fields{field("id", &T::id), field("title", &T::title),
                                       field("description", &T::description),
                                       field("field", &T::field)};
};
template <>
struct Record<zuv_hook::Field> {
    using T = zuv_hook::Field;
    static constexpr std::string_view name = "struct Field";
    static constexpr bool closed = false;
    // No key is mandatory. The entry named "required" is an ordinary optional key that fills the
    // member of that name; it does not call the required() helper. `max_length` names its reader,
    // OptionalReader<SizeReader>, while the other entries leave the choice to the type of their
    // member.
    static constexpr std::tuple fields{
        field("id", &T::id),
        field("label", &T::label),
        field("type", &T::type),
        field("help", &T::help),
        field("placeholder", &T::placeholder),
        field("required", &T::required),
        field("format", &T::format),
        field("min", &T::min),
        field("max", &T::max),
        field<OptionalReader<SizeReader>>("max_length", &T::max_length),
        field("options", &T::options),
        field("default", &T::default_),
        field("default_from", &T::default_from),
        field("fulfilment", &T::fulfilment),
        field("url", &T::url),
        field("visible_if", &T::visible_if)};
};
template <>
struct Record<zuv_hook::FieldOption> {
    using T = zuv_hook::FieldOption;
    static constexpr std::string_view name = "struct FieldOption";
    static constexpr bool closed = false;
    static constexpr std::tuple fields{field("value", &T::value), field("label", &T::label)};
};

// ---- Releases ---------------------------------------------------------------------

template <>
struct Record<zuv_circuit::PackageInfo> {
    using T = zuv_circuit::PackageInfo;
    static constexpr std::string_view name = "struct PackageInfo";
    static constexpr bool closed = false;
    // The two optional keys steer verify_signature: without `key_id` the publisher's first key is
    // used, and without `signature` the package passes only if the publisher has no keys. File,
    // digest and size are always needed, since check_package_bytes compares the last two.
    static constexpr std::tuple fields{
        required("file", &T::file), required("sha256", &T::sha256), required("size", &T::size),
        field("signature", &T::signature), field("key_id", &T::key_id)};
};
template <>
struct Record<zuv_circuit::ReleaseManifest> {
    using T = zuv_circuit::ReleaseManifest;
    static constexpr std::string_view name = "struct ReleaseManifest";
    static constexpr bool closed = false;
    // Open around a closed part: an unknown key beside `manifest` is skipped, while one directly
    // inside the manifest makes the whole release fail.
    static constexpr std::tuple fields{required("manifest", &T::manifest),
                                       required("package", &T::package), field("notes", &T::notes)};
};
template <>
struct Record<zuv_circuit::HookReleaseManifest> {
    using T = zuv_circuit::HookReleaseManifest;
    static constexpr std::string_view name = "struct HookReleaseManifest";
    static constexpr bool closed = false;
    // Has `config_schema` beside the manifest in addition to the one HookManifest knows; they are
    // separate members, and reading one does not fill the other.
    static constexpr std::tuple fields{required("manifest", &T::manifest),
                                       required("package", &T::package), field("notes", &T::notes),
                                       field("config_schema", &T::config_schema)};
};

// `release` read at once; every other key set aside, the summary's keys
// then taken from them at the closing brace and the rest dropped. Object
// form only.
template <typename Rel, typename Manifest, typename Summary,
          zuv_circuit::BufferedResult<Summary> (*read_summary)(zuv_circuit::BufferedEntries&)>
struct ReleaseRecord {
    // In {"version": "1.2.0", "release": {...}, "channel": "x"} the release is read into its typed
    // record on the spot, while version and channel wait in `entries` until the closing brace and
    // then become the summary. The position of `release` among them does not matter.
    template <typename R>
    static JsonResult<Rel> read(R& in, std::string_view name) {
        Rel out;
        bool has_release = false;
        zuv_circuit::BufferedEntries entries;
        auto member = [&](std::string_view key) -> JsonResult<void> {
            if (key == "release") {
                if (has_release) return JsonFail(record_error::duplicate_field("release"));
                has_release = true;
                if (auto r = in.object_colon(); !r) return r;
                // Read straight into its own record, not into a tree, so the manifest's table and
                // its closed rule apply directly and nothing is held twice.
                auto release = in.template read_record<Manifest>();
                if (!release) return JsonFail(std::move(release.error()));
                out.release = std::move(*release);
                return {};
            }
            // Borrows the helper of NamedField, which therefore has to be defined above this
            // template.
            return Record<zuv_circuit::NamedField>::set_aside(in, key, entries);
        };
        auto done = [&]() -> JsonResult<void> {
            if (!has_release) return JsonFail(record_error::missing_field("release"));
            // Unlike NamedField, nothing asks for unclaimed entries afterwards. That is how keys
            // the summary does not use are dropped instead of refused.
            auto summary = read_summary(entries);
            if (!summary) return JsonFail(zuv_circuit::buffered_json_error(summary.error()));
            out.summary = std::move(*summary);
            return {};
        };
        // read_object_with drives both lambdas, which fill `out` by reference; on a failure only
        // the error leaves this function.
        if (auto r = read_object_with(in, name, member, done); !r) return JsonFail(r.error());
        return out;
    }
};

template <>
struct Record<zuv_circuit::Release> {
    static constexpr std::string_view name = "struct Release";
    template <typename R>
    static JsonResult<zuv_circuit::Release> read(R& in) {
        // The function pointer is a template argument, so the summary reader is fixed at compile
        // time and has to match the Summary type named before it.
        return ReleaseRecord<zuv_circuit::Release, zuv_circuit::ReleaseManifest,
                             zuv_circuit::ReleaseSummary,
                             &zuv_circuit::read_release_summary>::read(in, name);
    }
};
template <>
struct Record<zuv_circuit::HookRelease> {
    static constexpr std::string_view name = "struct HookRelease";
    template <typename R>
    static JsonResult<zuv_circuit::HookRelease> read(R& in) {
        // Same path as Release with the Hook types; only the manifest record and the summary
        // reader differ.
        return ReleaseRecord<zuv_circuit::HookRelease, zuv_circuit::HookReleaseManifest,
                             zuv_circuit::HookReleaseSummary,
                             &zuv_circuit::read_hook_release_summary>::read(in, name);
    }
};
template <>
struct Record<zuv_circuit::ReleaseList> {
    using T = zuv_circuit::ReleaseList;
    // "struct R" is also the name of HookReleaseList and JobReply, so a message built from it does
    // not tell which of the three was being read.
    static constexpr std::string_view name = "struct R";
    static constexpr bool closed = false;
    static constexpr std::tuple fields{required("releases", &T::releases)};
};
template <>
struct Record<zuv_circuit::HookReleaseList> {
    using T = zuv_circuit::HookReleaseList;
    static constexpr std::string_view name = "struct R";
    static constexpr bool closed = false;
    static constexpr std::tuple fields{required("releases", &T::releases)};
};

// ---- Service replies and receipts -------------------------------------------------

template <>
struct Record<zuv_circuit::ErrorDetail> {
    using T = zuv_circuit::ErrorDetail;
    static constexpr std::string_view name = "struct ErrorDetail";
    static constexpr bool closed = false;
    // Both keys are needed: an error with a code but no message is not accepted as an ErrorDetail.
    static constexpr std::tuple fields{required("code", &T::code),
                                       required("message", &T::message)};
};
template <>
struct Record<zuv_circuit::ErrorBody> {
    using T = zuv_circuit::ErrorBody;
    static constexpr std::string_view name = "struct ErrorBody";
    static constexpr bool closed = false;
    // The expected shape is {"error": {"code": "x", "message": "y"}}. A reply of another shape
    // fails to read, so callers need a way to report an error that has no such body.
    static constexpr std::tuple fields{required("error", &T::error)};
};
template <>
struct Record<zuv_circuit::RemoteJob> {
    using T = zuv_circuit::RemoteJob;
    static constexpr std::string_view name = "struct RemoteJob";
    static constexpr bool closed = false;
    // Only the id is certain. `status` and `cancel_requested` can be missing from a reply, so
    // their absence must not be taken for a failed reading.
    static constexpr std::tuple fields{required("id", &T::id), field("status", &T::status),
                                       field("cancel_requested", &T::cancel_requested)};
};
template <>
struct Record<zuv_circuit::JobReply> {
    using T = zuv_circuit::JobReply;
    static constexpr std::string_view name = "struct R";
    static constexpr bool closed = false;
    // A wrapper with one member: {"job": {"id": "x"}} is enough, while the job without its wrapper
    // lacks the required key `job`.
    static constexpr std::tuple fields{required("job", &T::job)};
};
template <>
struct Record<zuv_circuit::Receipt> {
    using T = zuv_circuit::Receipt;
    static constexpr std::string_view name = "struct Receipt";
    static constexpr bool closed = false;
    // All five keys are required, so a receipt that lacks one of them is an error as a whole and
    // yields no partial record.
    static constexpr std::tuple fields{
        required("id", &T::id), required("version", &T::version), required("sha256", &T::sha256),
        required("source", &T::source), required("installed_at", &T::installed_at)};
};
template <>
struct Record<zuv_circuit::NativeReceipt> {
    using T = zuv_circuit::NativeReceipt;
    // The same name as for the plain Receipt above, though the keys are different; the name alone
    // does not tell the two apart in a message.
    static constexpr std::string_view name = "struct Receipt";
    static constexpr bool closed = false;
    // The release and the keys are both required, so a receipt holding one without the other is
    // refused.
    static constexpr std::tuple fields{required("release", &T::release),
                                       required("keys", &T::keys)};
};

}  // namespace zuv_json
