#pragma once
// Components that attach documents to an entity: a script with the saved
// values of its editable fields, and a game interface document.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "zuv_base/type_name.hpp"
#include "zuv_gamesys/record_io.hpp"

namespace zuv_gamesys {

// A saved value of a script's editable field. The alternatives are, in
// order, Bool, Int, Float, Vector and Text; a scene file stores them without
// a tag, and reading tries them in that order.
struct FieldValue {
    using Vector = std::array<double, 3>;
    enum class Kind : std::uint8_t { Bool, Int, Float, Vector, Text };

    std::variant<bool, std::int64_t, double, Vector, std::string> value;

    Kind kind() const { return static_cast<Kind>(value.index()); }
    bool operator==(const FieldValue&) const = default;
};

struct Script {
    // Project-relative path of the script file; empty means none.
    std::string path;
    // Saved values keyed by field name, in byte order of the names.
    std::map<std::string, FieldValue> values;
    bool operator==(const Script&) const = default;
};
ZUV_TYPE_NAME(Script, "zuv_gamesys::Script")

struct InterfaceAttachment {
    // Project-relative path of the game interface document; empty means none.
    std::string asset;
    bool operator==(const InterfaceAttachment&) const = default;
};
ZUV_TYPE_NAME(InterfaceAttachment, "zuv_gamesys::InterfaceAttachment")

// Scene-file forms (see record_io.hpp).
zuv_base::Result<void> read_json(zuv_json::Reader& in, FieldValue& out);
void write_json(zuv_json::Writer& out, const FieldValue& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, Script& out);
void write_json(zuv_json::Writer& out, const Script& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, InterfaceAttachment& out);
void write_json(zuv_json::Writer& out, const InterfaceAttachment& value);

}  // namespace zuv_gamesys
