#pragma once
// The game data tables of "game.zdata": typed datasets (fields as columns,
// rows of values keyed by field id) and named constants. The engine only
// reads the file; whatever writes it lies outside the engine.
//
// Every record has an `id` (what lookups compare, byte for byte) and a
// `name` (for display). Ids are not checked for form or uniqueness; lookups
// find the first match in document order.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_gamedata/value.hpp"

namespace zuv_resource {
class ProjectResources;
}

namespace zuv_gamedata {

// The tables' fixed project-relative path.
inline constexpr std::string_view game_data_path = "game.zdata";

struct Field {
    std::string id;
    std::string name;
    ValueType value_type;
};

struct Row {
    std::string id;
    std::string name;
    // Field id to value, ordered by key bytes. Keys naming no field and
    // values of another type than their field are kept as read.
    std::map<std::string, Value> values;
};

struct Dataset {
    std::string id;
    std::string name;
    std::vector<Field> fields;
    std::vector<Row> rows;

    const Field* find_field(std::string_view id) const;
    // The cell of (row, field): none when the field or the row does not
    // exist; the field type's default value when the cell is missing or
    // holds a value of another type; otherwise a copy of the cell.
    std::optional<Value> row_value(std::string_view row_id, std::string_view field_id) const;
};

struct Constant {
    std::string id;
    std::string name;
    Value value;
};

// The document root, and the World resource the "gamedata" module keeps.
// A default-constructed GameData is the module's empty tables (version 0).
struct GameData {
    std::uint32_t version = 0;
    std::vector<Dataset> datasets;
    std::vector<Constant> constants;
    // Carried along as read; nothing here uses it.
    std::uint64_t next_id = 0;

    const Dataset* find_dataset(std::string_view id) const;
    const Constant* find_constant(std::string_view id) const;

    // Reads the text of a "game.zdata" document; the error is the JSON
    // reader's, with its line and column. A version of 0 becomes 1.
    static zuv_base::Result<GameData> parse(std::string_view text);
    // Reads "game.zdata" through the project's resources. No such file (or a
    // folder of that name) gives empty tables of version 1; a failed read is
    // returned unchanged; a malformed document fails with "reading
    // game.zdata" around the reader's error.
    static zuv_base::Result<GameData> load(const zuv_resource::ProjectResources& resources);
};
ZUV_TYPE_NAME(GameData, "zuv_gamedata::GameData")

// The document records' readers (objects, or arrays of the members in table
// order), found by argument-dependent lookup.
zuv_base::Result<void> read_json(zuv_json::Reader& in, Field& out);
zuv_base::Result<void> read_json(zuv_json::Reader& in, Row& out);
zuv_base::Result<void> read_json(zuv_json::Reader& in, Dataset& out);
zuv_base::Result<void> read_json(zuv_json::Reader& in, Constant& out);
zuv_base::Result<void> read_json(zuv_json::Reader& in, GameData& out);

}  // namespace zuv_gamedata
