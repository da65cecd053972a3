#pragma once
// Declarative record, tagged-union and untagged-union readers and writers.
//
// Record<R>: a JSON object whose keys map to fields of R.
//   - keys in any order; a key met twice fails with "duplicate field `{}`";
//   - unknown keys are skipped (and listed in the reader's KeyWatch, if it
//     has one), or handed to on_unknown();
//   - after the closing brace a missing required() field fails with
//     "missing field `{}`" (first in declared order); other missing fields
//     keep what `out` held, so pass a default record;
//   - also read from an array of the field values in declared order
//     (unless object_only()): missing trailing elements keep their defaults,
//     a missing required one fails with "invalid length {}, expected
//     {expecting} with {n} elements", one element too many with "trailing
//     characters";
//   - anything else fails with "invalid type: {}, expected {expecting}".
//   Writing emits the fields in declared order; an optional field only when
//   set, a field marked omit_empty() only when non-empty.
//
// Tagged<A...>: an internally tagged union over std::variant<A...>: an
// object whose tag key (any position) names the alternative, the other keys
// being the alternative's fields; or an array of the name followed by the
// field values. See the class for the messages.
//
// read_untagged(): tries alternatives in order on the value read into a tree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zuv_base/fatal.hpp"
#include "zuv_json/codec.hpp"
#include "zuv_json/tree_reader.hpp"

namespace zuv_json {

template <typename R>
class Record {
  public:
    using ReadFn = std::function<Result<void>(Reader&, R&)>;
    using WriteFn = std::function<void(Writer&, const R&)>;
    using PresentFn = std::function<bool(const R&)>;
    using UnknownFn = std::function<Result<void>(R&, std::string_view key, Reader&)>;

    Record() = default;
    // `expecting` names the record in type errors: "struct Camera".
    explicit Record(std::string expecting) : expecting_(std::move(expecting)) {}

    // A field read with zuv_json::read and written with zuv_json::write.
    template <typename T>
    Record& field(std::string_view key, T R::*member) {
        return add<T>(
            key, member, [member](Reader& in, R& r) { return zuv_json::read(in, r.*member); },
            default_writer(member));
    }
    // A field with its own reader: `Result<void> read(Reader&, T&)`.
    template <typename T, typename ReadF>
    Record& field(std::string_view key, T R::*member, ReadF read) {
        return add<T>(
            key, member,
            [member, read](Reader& in, R& r) -> Result<void> { return read(in, r.*member); },
            default_writer(member));
    }
    // ... and its own writer: `void write(Writer&, const T&)` (for an optional
    // member it gets the optional, and is called only when set).
    template <typename T, typename ReadF, typename WriteF>
    Record& field(std::string_view key, T R::*member, ReadF read, WriteF write) {
        return add<T>(
            key, member,
            [member, read](Reader& in, R& r) -> Result<void> { return read(in, r.*member); },
            [member, write](Writer& out, const R& r) { write(out, r.*member); });
    }
    // A field not held in one member; `present` decides whether it is written
    // (always when empty).
    Record& custom(std::string_view key, ReadFn read, WriteFn write, PresentFn present = {}) {
        fields_.push_back(
            Field{std::string(key), std::move(read), std::move(write), std::move(present), {}});
        check_size();
        return *this;
    }

    // Modifiers of the field added last.
    Record& required() {
        last().required = true;
        return *this;
    }
    Record& omit_empty() {
        if (!last().non_empty) zuv_base::fatal("field `{}` has no emptiness", last().key);
        last().present = last().non_empty;
        return *this;
    }
    Record& write_if(PresentFn present) {
        last().present = std::move(present);
        return *this;
    }

    // Forms accepted.
    Record& object_only() {
        object_only_ = true;
        return *this;
    }
    // An array only, every field required; `expecting` ("a tuple of size 2")
    // also names the invalid length.
    Record& tuple() {
        tuple_ = true;
        for (auto& f : fields_) f.required = true;
        return *this;
    }
    // Keys the record does not define: `read(out, key, in)` must read or skip
    // the value; `write` writes the kept ones after the fields.
    Record& on_unknown(UnknownFn read, WriteFn write = {}) {
        unknown_ = std::move(read);
        write_unknown_ = std::move(write);
        return *this;
    }

    // The fields' keys in declared order.
    std::vector<std::string_view> keys() const {
        std::vector<std::string_view> out;
        for (const Field& f : fields_) out.push_back(f.key);
        return out;
    }

    const std::string& expecting() const { return expecting_; }
    void set_expecting(std::string expecting) { expecting_ = std::move(expecting); }
    std::size_t size() const { return fields_.size(); }
    // The place of a field among the declared ones; size() when there is none.
    std::size_t index_of(std::string_view key) const { return find(key); }

    Result<void> read(Reader& in, R& out) const {
        std::uint64_t given = 0;
        return read(in, out, given);
    }
    // The same, also telling which fields the value gave: bit i stands for
    // the i-th field declared (see index_of). A record whose default is dear
    // to build can start from a cheaper one and fill in only what was left out.
    Result<void> read(Reader& in, R& out, std::uint64_t& given) const {
        given = 0;
        auto t = in.peek();
        if (!t) return Fail(std::move(t.error()));
        switch (*t) {
            case Token::Object:
                if (tuple_) break;
                return read_object(in, out, given);
            case Token::Array:
                if (object_only_) break;
                return read_array(in, out, given);
            case Token::End:
                return in.peek_error(syntax::eof_value);
            default:
                break;
        }
        return in.invalid_type_here(expecting_);
    }

    void write(Writer& out, const R& value) const {
        if (tuple_) {
            out.begin_array();
            for (const auto& f : fields_) f.write(out, value);
            out.end_array();
            return;
        }
        out.begin_object();
        write_members(out, value);
        out.end_object();
    }
    // The members only, into an object the caller opened.
    void write_members(Writer& out, const R& value) const {
        for (const auto& f : fields_) {
            if (f.present && !f.present(value)) continue;
            out.key(f.key, f.key_text);
            f.write(out, value);
        }
        if (write_unknown_) write_unknown_(out, value);
    }

  private:
    struct Field {
        std::string key;
        ReadFn read;
        WriteFn write;
        PresentFn present;
        PresentFn non_empty;
        bool required = false;
        std::string key_text = zuv_json::key_text(key);  // as the writer puts it
    };

    template <typename T>
    static WriteFn default_writer(T R::*member) {
        if constexpr (detail::is_optional<T>::value) {
            return [member](Writer& out, const R& r) { zuv_json::write(out, *(r.*member)); };
        } else {
            return [member](Writer& out, const R& r) { zuv_json::write(out, r.*member); };
        }
    }

    template <typename T>
    Record& add(std::string_view key, T R::*member, ReadFn read, WriteFn write) {
        Field f{std::string(key), std::move(read), {}, {}, {}};
        if constexpr (detail::is_optional<T>::value) {
            f.present = [member](const R& r) { return (r.*member).has_value(); };
            // A custom writer of an optional gets the optional itself.
            f.write = std::move(write);
        } else {
            f.write = std::move(write);
        }
        if constexpr (requires(const T& v) { v.empty(); }) {
            f.non_empty = [member](const R& r) { return !(r.*member).empty(); };
        }
        fields_.push_back(std::move(f));
        check_size();
        return *this;
    }

    Field& last() {
        if (fields_.empty()) zuv_base::fatal("record modifier before any field");
        return fields_.back();
    }
    void check_size() const {
        if (fields_.size() > 64) zuv_base::fatal("a record holds at most 64 fields");
    }

    // Keys are short: compared in place, without a call per comparison.
    static bool same_key(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }

    std::size_t find(std::string_view key) const {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (same_key(fields_[i].key, key)) return i;
        }
        return fields_.size();
    }

    Result<void> read_object(Reader& in, R& out, std::uint64_t& seen) const {
        if (auto r = in.begin_object(); !r) return r;
        if (KeyWatch* watch = in.key_watch(); watch && watch->list_records)
            watch->seen.push_back({watch->path, keys(), {}, {}});
        // Keys mostly come in declared order (the writer's): the field after
        // the last one found is tried first.
        std::size_t next = 0;
        for (;;) {
            auto key = in.next_key();
            if (!key) return Fail(std::move(key.error()));
            if (!*key) break;
            const std::size_t i =
                next < fields_.size() && same_key(fields_[next].key, **key) ? next : find(**key);
            next = i + 1;
            if (i < fields_.size()) {
                const std::uint64_t bit = std::uint64_t{1} << i;
                if (seen & bit) return in.duplicate_field(fields_[i].key);
                seen |= bit;
                WatchStep step(in.key_watch(), fields_[i].key);
                if (auto r = fields_[i].read(in, out); !r) return r;
            } else if (unknown_) {
                if (auto r = unknown_(out, **key, in); !r) return r;
            } else {
                if (KeyWatch* watch = in.key_watch())
                    watch->skipped.push_back({watch->path, std::string(**key), keys()});
                if (auto r = in.skip_value(); !r) return r;
            }
        }
        if (auto r = in.end_object(); !r) return r;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].required && !(seen & (std::uint64_t{1} << i))) {
                return in.missing_field(fields_[i].key);
            }
        }
        return {};
    }

    Result<void> read_array(Reader& in, R& out, std::uint64_t& given) const {
        if (auto r = in.begin_array(); !r) return r;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            auto more = in.next_element();
            if (!more) return Fail(std::move(more.error()));
            if (!*more) {
                if (auto r = in.end_array(); !r) return r;
                for (std::size_t j = i; j < fields_.size(); ++j) {
                    if (fields_[j].required) {
                        return in.invalid_length(
                            j, tuple_ ? expecting_
                                      : message::with_elements(expecting_, fields_.size()));
                    }
                }
                return {};
            }
            WatchStep step(in.key_watch(), fields_[i].key);
            if (auto r = fields_[i].read(in, out); !r) return r;
            given |= std::uint64_t{1} << i;
        }
        return in.end_array();
    }

    std::string expecting_;
    std::vector<Field> fields_;
    UnknownFn unknown_;
    WriteFn write_unknown_;
    bool object_only_ = false;
    bool tuple_ = false;
};

// One alternative of a Tagged union: its name (the tag value) and its record.
template <typename A>
struct Alternative {
    std::string_view name;
    Record<A> record;
};
template <typename A>
Alternative(std::string_view, Record<A>) -> Alternative<A>;
template <typename A>
Alternative(const char*, Record<A>) -> Alternative<A>;

// Reads the name of a union alternative: a string naming one of `names`
// ("unknown variant `{}`, expected {}" otherwise); any other value fails
// with the type error expecting "variant identifier".
Result<std::size_t> read_variant_identifier(Reader& in, std::span<const std::string_view> names);

// Where a tagged union stands, naming it in messages instead of a type:
// "expected `collider.shape`", "expected `collider.shape` of kind Box with 1
// element".
struct UnionPlace {
    std::string text;
};

// An internally tagged union over std::variant<A...>, alternatives in the
// variant's order.
//   Object form: the tag key may stand anywhere; the other keys are held
//   back and then read as the alternative's record (its own keys; others
//   ignored). The tag twice: "duplicate field `{tag}`"; no tag: "missing
//   field `{tag}`"; a name not listed: "unknown variant `{}`, expected {}".
//   Array form: the name, then the field values in declared order; an empty
//   array: "missing field `{tag}`"; too few values: "invalid length {},
//   expected struct variant {Union}::{Name} with {n} elements"; too many:
//   "invalid length {held}, expected {n} elements in sequence".
//   Anything else: "invalid type: {}, expected internally tagged enum {Union}".
// The held-back values are read through a TreeReader, so their errors are
// placed right after the union's closing bracket.
template <typename... As>
class Tagged {
  public:
    using Variant = std::variant<As...>;

    Tagged(std::string tag_key, std::string union_name, Alternative<As>... alternatives)
        : tag_(std::move(tag_key)),
          expecting_("internally tagged enum " + union_name),
          owned_names_{std::string(alternatives.name)...},
          records_(std::move(alternatives.record)...) {
        for (std::size_t i = 0; i < sizeof...(As); ++i) names_[i] = owned_names_[i];
        name_records(union_name, std::index_sequence_for<As...>{});
    }
    // A union that messages name by where it stands rather than by a type.
    Tagged(std::string tag_key, UnionPlace place, Alternative<As>... alternatives)
        : tag_(std::move(tag_key)),
          expecting_(place.text),
          owned_names_{std::string(alternatives.name)...},
          records_(std::move(alternatives.record)...) {
        for (std::size_t i = 0; i < sizeof...(As); ++i) names_[i] = owned_names_[i];
        name_records_by(place.text + " of kind ", std::index_sequence_for<As...>{});
    }
    Tagged(const Tagged&) = delete;
    Tagged& operator=(const Tagged&) = delete;

    std::span<const std::string_view> names() const { return names_; }

    Result<void> read(Reader& in, Variant& out) const {
        auto t = in.peek();
        if (!t) return Fail(std::move(t.error()));
        if (*t == Token::End) return in.peek_error(syntax::eof_value);
        if (*t == Token::Object) {
            if (auto r = in.begin_object(); !r) return r;
            std::optional<std::size_t> tag;
            std::vector<Member> held;
            for (;;) {
                auto key = in.next_key();
                if (!key) return Fail(std::move(key.error()));
                if (!*key) break;
                if (**key == tag_) {
                    if (tag) return in.duplicate_field(tag_);
                    auto index = read_variant_identifier(in, names_);
                    if (!index) return Fail(std::move(index.error()));
                    tag = *index;
                } else {
                    std::string k(**key);
                    auto v = in.read_value();
                    if (!v) return Fail(std::move(v.error()));
                    held.emplace_back(std::move(k), std::move(*v));
                }
            }
            if (auto r = in.end_object(); !r) return r;
            if (!tag) return in.missing_field(tag_);
            note_union(in);
            TreeReader tree(std::span<const Member>(held), in.position());
            tree.set_key_watch(in.key_watch());
            return read_alternative(*tag, tree, out, std::index_sequence_for<As...>{});
        }
        if (*t == Token::Array) {
            if (auto r = in.begin_array(); !r) return r;
            auto more = in.next_element();
            if (!more) return Fail(std::move(more.error()));
            if (!*more) {
                if (auto r = in.end_array(); !r) return r;
                return in.missing_field(tag_);
            }
            auto index = read_variant_identifier(in, names_);
            if (!index) return Fail(std::move(index.error()));
            std::vector<Value> held;
            for (;;) {
                auto next = in.next_element();
                if (!next) return Fail(std::move(next.error()));
                if (!*next) break;
                auto v = in.read_value();
                if (!v) return Fail(std::move(v.error()));
                held.push_back(std::move(*v));
            }
            if (auto r = in.end_array(); !r) return r;
            note_union(in);
            TreeReader tree(std::span<const Value>(held), in.position());
            tree.set_key_watch(in.key_watch());
            return read_alternative(*index, tree, out, std::index_sequence_for<As...>{});
        }
        return in.invalid_type_here(expecting_);
    }

    // An object: the tag with the alternative's name first, then its fields.
    void write(Writer& out, const Variant& value) const {
        out.begin_object();
        out.key(tag_);
        out.string(names_[value.index()]);
        write_alternative(out, value, std::index_sequence_for<As...>{});
        out.end_object();
    }

  private:
    void note_union(const Reader& in) const {
        KeyWatch* watch = in.key_watch();
        if (!watch || !watch->list_records) return;
        KeyWatch::Seen seen{watch->path, {}, tag_, {}};
        std::apply(
            [&](const auto&... record) {
                std::size_t i = 0;
                (seen.alternatives.emplace_back(names_[i++], record.keys()), ...);
            },
            records_);
        watch->seen.push_back(std::move(seen));
    }

    template <std::size_t... I>
    void name_records_by(const std::string& prefix, std::index_sequence<I...>) {
        (std::get<I>(records_).set_expecting(prefix + owned_names_[I]), ...);
    }
    template <std::size_t... I>
    void name_records(const std::string& union_name, std::index_sequence<I...>) {
        (std::get<I>(records_).set_expecting("struct variant " + union_name +
                                             "::" + owned_names_[I]),
         ...);
    }

    template <std::size_t I>
    Result<void> read_one(Reader& in, Variant& out) const {
        std::variant_alternative_t<I, Variant> v{};
        if (auto r = std::get<I>(records_).read(in, v); !r) return r;
        out.template emplace<I>(std::move(v));
        return {};
    }
    template <std::size_t... I>
    Result<void> read_alternative(std::size_t index, Reader& in, Variant& out,
                                  std::index_sequence<I...>) const {
        Result<void> result;
        (void)((index == I ? (result = read_one<I>(in, out), true) : false) || ...);
        return result;
    }
    template <std::size_t... I>
    void write_alternative(Writer& out, const Variant& value, std::index_sequence<I...>) const {
        (void)((value.index() == I
                    ? (std::get<I>(records_).write_members(out, std::get<I>(value)), true)
                    : false) ||
               ...);
    }

    std::string tag_;
    std::string expecting_;
    std::array<std::string, sizeof...(As)> owned_names_;
    std::array<std::string_view, sizeof...(As)> names_{};
    std::tuple<Record<As>...> records_;
};

// An untagged union: the value is read into a tree, then each alternative
// reads it in turn (through a TreeReader); the first that succeeds wins. When
// none does: "data did not match any variant of untagged enum {union_name}",
// placed after the value. The failures of the single tries are not reported.
template <typename T>
using UntaggedAlternative = std::function<Result<void>(Reader&, T&)>;

Fail no_untagged_match(Reader& in, std::string_view union_name);

template <typename T>
Result<void> read_untagged(Reader& in, T& out, std::string_view union_name,
                           std::initializer_list<UntaggedAlternative<T>> alternatives) {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t == Token::End) return in.peek_error(syntax::eof_value);
    auto held = in.read_value();
    if (!held) return Fail(std::move(held.error()));
    const Position anchor = in.position();
    for (const auto& alternative : alternatives) {
        TreeReader tree(*held, anchor);
        T candidate{};
        if (alternative(tree, candidate)) {
            out = std::move(candidate);
            return {};
        }
    }
    return no_untagged_match(in, union_name);
}

}  // namespace zuv_json
