// NodeKind: constructors and the JSON form.

#include "zuv_diagram/node_kind.hpp"

#include <functional>

#include "zuv_json/json.hpp"

namespace zuv_diagram {

// Builds Diagram node kinds and carries them to and from JSON. The factories pair a tag with the
// fields that tag uses. A table of records, one per tag, says which of those fields go under which
// keys, and reading, writing and the list of setting keys are driven by it, so they agree on names
// and order. The tag is the index into both that table and the name list here, so the names must
// stay in the order of the enum: a name out of place would give files the wrong kind.
const std::array<std::string_view, NodeKind::count> node_kind_names{
    "OnStart",         "OnInteract",      "OnTriggerEnter", "OnTriggerExit",  "OnTimer",
    "OnCustomEvent",   "GetSelf",         "GetPosition",    "SetPosition",    "MoveOverTime",
    "SetRotation",     "SetScale",        "SetTransform",   "SetVisible",     "SetTint",
    "SetGravityScale", "SetSceneGravity", "ApplyImpulse",   "SetVelocity",    "GetVelocity",
    "DatasetRow",      "Constant",        "GetVariable",    "SetVariable",    "Compare",
    "Branch",          "Sequence",        "Delay",          "Math",           "Logic",
    "Convert",         "MakeVector3",     "BreakVector3",   "GetScriptField", "SetScriptField",
    "PlaySound",       "StopSound",       "EmitEvent",      "RunScript",
};

using Tag = NodeKind::Tag;

// A payload left as nullopt is still part of the kind and is written as null.
NodeKind NodeKind::custom_event(std::string event, std::optional<ValueType> payload) {
    NodeKind k(Tag::OnCustomEvent);
    k.text = std::move(event);
    k.payload = std::move(payload);
    return k;
}
NodeKind NodeKind::emit_event(std::string event, std::optional<ValueType> payload) {
    NodeKind k(Tag::EmitEvent);
    k.text = std::move(event);
    k.payload = std::move(payload);
    return k;
}
// Accepts a tag as given, but just GetPosition, SetPosition, SetRotation and SetTransform have a
// "space" in their records. On another tag a non-default space would count in == and yet be left
// out of the JSON.
NodeKind NodeKind::with_space(Tag tag, Space space) {
    NodeKind k(tag);
    k.space = space;
    return k;
}
NodeKind NodeKind::dataset_row(std::string dataset, std::optional<std::string> row) {
    NodeKind k(Tag::DatasetRow);
    k.text = std::move(dataset);
    k.row = std::move(row);
    return k;
}
NodeKind NodeKind::constant(std::string id) {
    NodeKind k(Tag::Constant);
    k.text = std::move(id);
    return k;
}
NodeKind NodeKind::get_variable(std::string name) {
    NodeKind k(Tag::GetVariable);
    k.text = std::move(name);
    return k;
}
NodeKind NodeKind::set_variable(std::string name) {
    NodeKind k(Tag::SetVariable);
    k.text = std::move(name);
    return k;
}
NodeKind NodeKind::compare_of(CompareOp op, NumberType number) {
    NodeKind k(Tag::Compare);
    k.compare = op;
    k.number = number;
    return k;
}
NodeKind NodeKind::math_of(MathOp op, NumberType number) {
    NodeKind k(Tag::Math);
    k.math = op;
    k.number = number;
    return k;
}
NodeKind NodeKind::logic_of(LogicOp op) {
    NodeKind k(Tag::Logic);
    k.logic = op;
    return k;
}
NodeKind NodeKind::convert(Conversion conversion) {
    NodeKind k(Tag::Convert);
    k.conversion = conversion;
    return k;
}
// The count is stored unchecked, so 0 and 255 both pass through here.
NodeKind NodeKind::sequence(std::uint8_t outputs) {
    NodeKind k(Tag::Sequence);
    k.outputs = outputs;
    return k;
}
NodeKind NodeKind::get_script_field(std::string field, ValueType type) {
    NodeKind k(Tag::GetScriptField);
    k.text = std::move(field);
    k.value_type = std::move(type);
    return k;
}
NodeKind NodeKind::set_script_field(std::string field, ValueType type) {
    NodeKind k(Tag::SetScriptField);
    k.text = std::move(field);
    k.value_type = std::move(type);
    return k;
}
// The order of args is kept, in memory and in the list written under "args".
NodeKind NodeKind::run_script(std::string function, std::vector<ValueType> args) {
    NodeKind k(Tag::RunScript);
    k.text = std::move(function);
    k.args = std::move(args);
    return k;
}

// The view points into the static name table, so it outlives the kind. The tag must be one of the
// enumerators, since the lookup has no bounds check.
std::string_view NodeKind::name() const {
    return node_kind_names[index()];
}

// ---- JSON --------------------------------------------------------------------

namespace {

using zuv_base::Result;
using zuv_json::Fail;
using zuv_json::Reader;
using zuv_json::Token;
using zuv_json::Unexpected;
using zuv_json::Writer;
using KindRecord = zuv_json::Record<NodeKind>;

// An enumeration field from the kind's held-back members: a name, or a
// one-key object whose value is null or empty.
template <zuv_json::NamedEnum E>
Result<void> read_choice(Reader& in, E& out) {
    // The size of the name table doubles as the "not found" index below, as real positions run
    // from 0 to size - 1.
    const std::span<const std::string_view> names = enum_value_names(out);
    const auto find = [&](std::string_view name) -> std::size_t {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i;
        return names.size();
    };
    // The whole value is taken from the input before it is judged, because either a string or an
    // object may hold the name.
    auto held = in.read_value();
    if (!held) return Fail(std::move(held.error()));
    std::size_t index = names.size();
    if (const std::string* s = held->if_string()) {
        index = find(*s);
        if (index == names.size()) return in.unknown_variant(*s, names);
    } else if (const zuv_json::Object* object = held->if_object()) {
        if (object->size() != 1)
            return in.invalid_value(Unexpected::map(), "map with a single key");
        // Taking the first member is valid because the check above has refused objects with no key
        // or with several.
        const auto& [name, payload] = *object->begin();
        index = find(name);
        if (index == names.size()) return in.unknown_variant(name, names);
        // With a known name N, {"N": null} and {"N": {}} read the same as "N", while {"N": 1} is
        // refused as a wrong type.
        const zuv_json::Object* inner = payload.if_object();
        if (!payload.is_null() && !(inner && inner->empty()))
            return in.invalid_type(Unexpected::of(payload), "unit");
    } else {
        return in.invalid_type(Unexpected::of(*held), "string or map");
    }
    // The position in the name table becomes the enumerator, so the name at index 2 gives value 2.
    // The enum must therefore count up from zero in the order of its names.
    out = static_cast<E>(index);
    return {};
}

// Adds nothing to the ordinary read. It supplies a reader to pass beside a custom writer when a
// field is registered.
template <typename T>
Result<void> read_plain(Reader& in, T& out) {
    return zuv_json::read(in, out);
}

// Optional fields are always written, null when absent.
void write_optional_type(Writer& out, const std::optional<ValueType>& v) {
    zuv_json::write(out, v);
}
void write_optional_text(Writer& out, const std::optional<std::string>& v) {
    zuv_json::write(out, v);
}
// Passed to write_if so that an empty optional still appears as a key with null.
bool always(const NodeKind&) {
    return true;
}

// Shared by the two event kinds so that their keys and order match. Only "event" is required, so a
// document may omit "payload".
KindRecord& event_fields(KindRecord& r) {
    return r.field("event", &NodeKind::text)
        .required()
        .field("payload", &NodeKind::payload, read_plain<std::optional<ValueType>>,
               write_optional_type)
        .write_if(always);
}

// The type of the member pointer selects which enumeration's names read_choice accepts, so the
// caller gives just the key and the member.
template <typename E>
KindRecord& choice(KindRecord& r, std::string_view key, E NodeKind::*member) {
    return r.field(key, member, read_choice<E>).required();
}

// Kinds not named below keep a record without fields and have only their "type" in JSON. The order
// of the field calls matters: it is the order of the keys and of the elements in the array form,
// so swapping two calls changes how existing arrays are read.
std::array<KindRecord, NodeKind::count> make_records() {
    std::array<KindRecord, NodeKind::count> records;
    for (std::size_t i = 0; i < NodeKind::count; ++i)
        records[i].set_expecting("struct variant NodeKind::" + std::string(node_kind_names[i]));
    auto at = [&](Tag t) -> KindRecord& { return records[static_cast<std::size_t>(t)]; };

    event_fields(at(Tag::OnCustomEvent));
    event_fields(at(Tag::EmitEvent));
    for (Tag t : {Tag::GetPosition, Tag::SetPosition, Tag::SetRotation, Tag::SetTransform})
        choice(at(t), "space", &NodeKind::space);
    at(Tag::DatasetRow)
        .field("dataset", &NodeKind::text)
        .required()
        .field("row", &NodeKind::row, read_plain<std::optional<std::string>>, write_optional_text)
        .write_if(always);
    at(Tag::Constant).field("constant", &NodeKind::text).required();
    at(Tag::GetVariable).field("name", &NodeKind::text).required();
    at(Tag::SetVariable).field("name", &NodeKind::text).required();
    // Compare and Math both use the key "op" but fill different members. They don't clash because
    // each tag has its own record.
    choice(at(Tag::Compare), "op", &NodeKind::compare);
    choice(at(Tag::Compare), "number", &NodeKind::number);
    at(Tag::Sequence).field("outputs", &NodeKind::outputs).required();
    choice(at(Tag::Math), "op", &NodeKind::math);
    choice(at(Tag::Math), "number", &NodeKind::number);
    choice(at(Tag::Logic), "op", &NodeKind::logic);
    choice(at(Tag::Convert), "conversion", &NodeKind::conversion);
    for (Tag t : {Tag::GetScriptField, Tag::SetScriptField}) {
        at(t).field("field", &NodeKind::text).required();
        at(t).field("value_type", &NodeKind::value_type).required();
    }
    at(Tag::RunScript)
        .field("function", &NodeKind::text)
        .required()
        .field("args", &NodeKind::args)
        .required();
    return records;
}

// Built on the first call and shared from then on. Initialisation of a local static is
// thread-safe, and the table is const afterwards.
const std::array<KindRecord, NodeKind::count>& records() {
    static const auto table = make_records();
    return table;
}

constexpr std::string_view kind_expecting = "internally tagged enum NodeKind";

}  // namespace

// "type" is absent because it is handled outside the records. A kind without settings gives an
// empty list.
std::vector<std::string_view> NodeKind::setting_keys(Tag tag) {
    return records()[static_cast<std::size_t>(tag)].keys();
}

// The first token picks the form, object or array. In both, the values are held back until the tag
// is known, then replayed through that tag's record.
Result<NodeKind> NodeKind::read_json(Reader& in) {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t == Token::End) return in.peek_error(zuv_json::syntax::eof_value);
    NodeKind kind;
    if (*t == Token::Object) {
        if (auto r = in.begin_object(); !r) return Fail(std::move(r.error()));
        std::optional<std::size_t> tag;
        // Members wait here because "type" may come last. For {"name": "hp", "type":
        // "GetVariable"}, "name" is held, the tag becomes 22, and that record then puts "hp" into
        // text.
        std::vector<zuv_json::Member> held;
        for (;;) {
            auto key = in.next_key();
            if (!key) return Fail(std::move(key.error()));
            if (!*key) break;
            if (**key == "type") {
                // A second "type" is refused at once, before its value is read. Other repeated
                // keys are held as they come and left to the record.
                if (tag) return in.duplicate_field("type");
                auto index = zuv_json::read_variant_identifier(in, node_kind_names);
                if (!index) return Fail(std::move(index.error()));
                tag = *index;
            } else {
                // Copying the key first means nothing depends on it staying valid while the reader
                // moves past the value.
                std::string k(**key);
                auto v = in.read_value();
                if (!v) return Fail(std::move(v.error()));
                held.emplace_back(std::move(k), std::move(*v));
            }
        }
        if (auto r = in.end_object(); !r) return Fail(std::move(r.error()));
        if (!tag) return in.missing_field("type");
        kind.tag = static_cast<Tag>(*tag);
        // The tree reader works on a span over held, so held must stay alive and unchanged until
        // the record has been read. The position passed is the one after the closing brace.
        zuv_json::TreeReader tree(std::span<const zuv_json::Member>(held), in.position());
        if (auto r = records()[*tag].read(tree, kind); !r) return Fail(std::move(r.error()));
        return kind;
    }
    if (*t == Token::Array) {
        if (auto r = in.begin_array(); !r) return Fail(std::move(r.error()));
        auto more = in.next_element();
        if (!more) return Fail(std::move(more.error()));
        // An empty array is closed first and then reported like an object without "type".
        if (!*more) {
            if (auto r = in.end_array(); !r) return Fail(std::move(r.error()));
            return in.missing_field("type");
        }
        auto index = zuv_json::read_variant_identifier(in, node_kind_names);
        if (!index) return Fail(std::move(index.error()));
        std::vector<zuv_json::Value> held;
        for (;;) {
            auto next = in.next_element();
            if (!next) return Fail(std::move(next.error()));
            if (!*next) break;
            auto v = in.read_value();
            if (!v) return Fail(std::move(v.error()));
            held.push_back(std::move(*v));
        }
        if (auto r = in.end_array(); !r) return Fail(std::move(r.error()));
        // The name is not in held, so the sizes compare settings only. ["DatasetRow", "items"]
        // holds one value against two fields and is refused; ["DatasetRow", "items", null] passes.
        // Surplus values get past this check and reach the record.
        const KindRecord& record = records()[*index];
        // Every field is required in this form, the optional ones too.
        if (held.size() < record.size()) {
            return in.invalid_length(
                held.size(), zuv_json::message::with_elements(record.expecting(), record.size()));
        }
        kind.tag = static_cast<Tag>(*index);
        zuv_json::TreeReader tree(std::span<const zuv_json::Value>(held), in.position());
        if (auto r = record.read(tree, kind); !r) return Fail(std::move(r.error()));
        return kind;
    }
    return in.invalid_type_here(kind_expecting);
}

// Members outside the tag's record are not written. A Constant with text "x" gives {"type":
// "Constant", "constant": "x"}.
void NodeKind::write_json(Writer& out) const {
    out.begin_object();
    out.key("type");
    out.string(name());
    records()[index()].write_members(out, *this);
    out.end_object();
}

}  // namespace zuv_diagram
