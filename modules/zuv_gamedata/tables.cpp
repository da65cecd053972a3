/*
 * Turns the text of the tables document into GameData and answers lookups on the result. load
 * fetches the text and passes it to parse, which runs the root record; nested records are read
 * through their own read_json overloads, which use field tables built once on first use. Lookups
 * scan the vectors from the front and hand out pointers into them, except for row_value, which
 * returns a copy.
 */
#include "zuv_gamedata/tables.hpp"

#include "zuv_json/json.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_gamedata {

namespace {

using zuv_base::Result;
using zuv_json::Reader;
using zuv_json::Record;
using zuv_json::Writer;

// The tables are only ever read, so their records carry no writers.
template <typename R>
class ReadOnly {
  public:
    explicit ReadOnly(std::string expecting) : record_(std::move(expecting)) {}

    template <typename T>
    ReadOnly& field(std::string_view key, T R::*member) {
        // The reading callback picks the overload for the member's type, so a vector of Rows ends
        // up in Row's read_json; the writing callback does nothing and only fills the parameter.
        record_.field(
            key, member, [](Reader& in, T& v) { return zuv_json::read(in, v); },
            [](Writer&, const T&) {});
        return *this;
    }
    // Marks the field added by the call just before it, so it has to follow its own field()
    // directly; a field without it may be absent and then leaves its member untouched.
    ReadOnly& required() {
        record_.required();
        return *this;
    }
    Result<void> read(Reader& in, R& out) const { return record_.read(in, out); }

  private:
    Record<R> record_;
};

const ReadOnly<Field>& field_record() {
    // The chain yields a reference to a temporary, so the static is copied from it before the
    // temporary ends; later calls reuse that one copy.
    static const auto record = ReadOnly<Field>("struct Field")
                                   .field("id", &Field::id)
                                   .required()
                                   .field("name", &Field::name)
                                   .required()
                                   .field("value_type", &Field::value_type)
                                   .required();
    return record;
}

const ReadOnly<Row>& row_record() {
    static const auto record = ReadOnly<Row>("struct Row")
                                   .field("id", &Row::id)
                                   .required()
                                   .field("name", &Row::name)
                                   .required()
                                   .field("values", &Row::values);
    return record;
}

const ReadOnly<Dataset>& dataset_record() {
    static const auto record = ReadOnly<Dataset>("struct Dataset")
                                   .field("id", &Dataset::id)
                                   .required()
                                   .field("name", &Dataset::name)
                                   .required()
                                   .field("fields", &Dataset::fields)
                                   .field("rows", &Dataset::rows);
    return record;
}

const ReadOnly<Constant>& constant_record() {
    static const auto record = ReadOnly<Constant>("struct Constant")
                                   .field("id", &Constant::id)
                                   .required()
                                   .field("name", &Constant::name)
                                   .required()
                                   .field("value", &Constant::value)
                                   .required();
    return record;
}

const ReadOnly<GameData>& game_data_record() {
    // The order of these calls is the order of the array form: "[3]" sets version to 3 because
    // version comes first.
    static const auto record = ReadOnly<GameData>("struct GameData")
                                   .field("version", &GameData::version)
                                   .field("datasets", &GameData::datasets)
                                   .field("constants", &GameData::constants)
                                   .field("next_id", &GameData::next_id);
    return record;
}

// The pointer reaches into the list and is good only while the list lives and its elements stay
// where they are.
template <typename T>
const T* find_by_id(const std::vector<T>& list, std::string_view id) {
    for (const T& item : list) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

}  // namespace

Result<void> read_json(Reader& in, Field& out) {
    return field_record().read(in, out);
}
Result<void> read_json(Reader& in, Row& out) {
    return row_record().read(in, out);
}
Result<void> read_json(Reader& in, Dataset& out) {
    return dataset_record().read(in, out);
}
Result<void> read_json(Reader& in, Constant& out) {
    return constant_record().read(in, out);
}
Result<void> read_json(Reader& in, GameData& out) {
    return game_data_record().read(in, out);
}

const Field* Dataset::find_field(std::string_view id) const {
    return find_by_id(fields, id);
}

std::optional<Value> Dataset::row_value(std::string_view row_id, std::string_view field_id) const {
    // The field is looked up first, so a cell stored under a key that names no field gives none
    // even though the row holds it.
    const Field* field = find_field(field_id);
    if (!field) return std::nullopt;
    const Row* row = find_by_id(rows, row_id);
    if (!row) return std::nullopt;
    auto cell = row->values.find(std::string(field_id));
    if (cell != row->values.end() && cell->second.has_type(field->value_type)) return cell->second;
    return field->value_type.default_value();
}

const Dataset* GameData::find_dataset(std::string_view id) const {
    return find_by_id(datasets, id);
}

const Constant* GameData::find_constant(std::string_view id) const {
    return find_by_id(constants, id);
}

Result<GameData> GameData::parse(std::string_view text) {
    zuv_json::TextReader in(text);
    GameData data;
    // An absent "version" means 1.
    data.version = 1;
    if (auto r = read_json(in, data); !r) return std::unexpected(std::move(r.error()));
    // Reading ends with the root value; finish rejects what is left, as in "{} x".
    if (auto r = in.finish(); !r) return std::unexpected(std::move(r.error()));
    // An explicit 0 is raised too, so version 0 is left to default-constructed tables.
    if (data.version == 0) data.version = 1;
    return data;
}

Result<GameData> GameData::load(const zuv_resource::ProjectResources& resources) {
    if (!resources.is_file(game_data_path)) {
        GameData empty;
        empty.version = 1;
        return empty;
    }
    auto text = resources.read_text(game_data_path);
    if (!text) return std::unexpected(std::move(text.error()));
    auto data = parse(*text);
    // Only parse errors gain the file name here; a failed read has already returned as it came.
    if (!data)
        return std::unexpected(std::move(data.error()).with_context("reading {}", game_data_path));
    return data;
}

}  // namespace zuv_gamedata
