/*
 * Reads and writes the JSON forms of a script component, its field values and the interface
 * component. A field value carries no tag, so the reader works out its alternative by trying one
 * JSON shape after another, while the writer picks the shape from the alternative held. The two
 * component types instead go through a field table that serves both directions, so a key added to
 * a table is read and written alike. Values inside a script reach the field value functions
 * through that table.
 */
#include "zuv_gamesys/script.hpp"

#include "zuv_json/json.hpp"

namespace zuv_gamesys {

namespace {

using zuv_json::Number;
using zuv_json::Reader;

// Each try reads the held value through a tree reader; the first that
// succeeds wins, so the order below is the order of the alternatives.
zuv_base::Result<void> try_bool(Reader& in, FieldValue& out) {
    bool b = false;
    if (auto r = zuv_json::read_bool(in, b); !r) return r;
    out.value = b;
    return {};
}

// Has to run before try_float, since an integer also reads as a double: 3 is kept as Int 3, while
// 3.5 fails here and becomes Float 3.5.
zuv_base::Result<void> try_int(Reader& in, FieldValue& out) {
    std::int64_t i = 0;
    if (auto r = zuv_json::read_integer(in, i); !r) return r;
    out.value = i;
    return {};
}

zuv_base::Result<void> try_float(Reader& in, FieldValue& out) {
    double d = 0.0;
    if (auto r = zuv_json::read_f64(in, d); !r) return r;
    out.value = d;
    return {};
}

zuv_base::Result<void> try_vector(Reader& in, FieldValue& out) {
    FieldValue::Vector v{};
    // Elements land in the local v by index, so [1, 2.5, 3] gives v[0] = 1, v[1] = 2.5, v[2] = 3.
    // A failure at any element returns before out.value is assigned, so no half-read vector gets
    // out.
    auto r = zuv_json::read_fixed(in, 3, "tuple of 3 elements", [&](Reader& e, std::size_t i) {
        return zuv_json::read_f64(e, v[i]);
    });
    if (!r) return r;
    out.value = v;
    return {};
}

zuv_base::Result<void> try_text(Reader& in, FieldValue& out) {
    std::string s;
    if (auto r = zuv_json::read_string(in, s); !r) return r;
    out.value = std::move(s);
    return {};
}

const zuv_json::Record<Script>& script_record() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later reads and writes skip the construction.
    static const auto record = zuv_json::Record<Script>("the `script` component")
                                   .field("path", &Script::path)
                                   .field("values", &Script::values)
                                   .omit_empty();
    return record;
}

const zuv_json::Record<InterfaceAttachment>& interface_record() {
    static const auto record = zuv_json::Record<InterfaceAttachment>("the `interface` component")
                                   .field("asset", &InterfaceAttachment::asset);
    return record;
}

}  // namespace

zuv_base::Result<void> read_json(zuv_json::Reader& in, FieldValue& out) {
    return zuv_json::read_untagged<FieldValue>(
        in, out, "FieldValue", {try_bool, try_int, try_float, try_vector, try_text});
}

void write_json(zuv_json::Writer& out, const FieldValue& value) {
    // kind() is the variant's index cast to Kind, so each std::get here matches only while the
    // enumerators and the variant's alternatives stand in the same order.
    switch (value.kind()) {
        case FieldValue::Kind::Bool:
            out.boolean(std::get<bool>(value.value));
            break;
        case FieldValue::Kind::Int:
            out.integer(std::get<std::int64_t>(value.value));
            break;
        case FieldValue::Kind::Float:
            out.f64(std::get<double>(value.value));
            break;
        case FieldValue::Kind::Vector:
            out.begin_array();
            for (double d : std::get<FieldValue::Vector>(value.value)) out.f64(d);
            out.end_array();
            break;
        case FieldValue::Kind::Text:
            out.string(std::get<std::string>(value.value));
            break;
    }
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, Script& out) {
    return script_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const Script& value) {
    script_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, InterfaceAttachment& out) {
    return interface_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const InterfaceAttachment& value) {
    interface_record().write(out, value);
}

}  // namespace zuv_gamesys
