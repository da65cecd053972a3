#pragma once
// Scene records as in-memory JSON trees, for the asset rename, which turns
// scene documents into trees, replaces texts in them and reads them back.
//
// A tree holds exactly what the scene file holds: the same keys, left out
// under the same rules, terrain heights rounded to thousandths; a float is
// the f64 of exactly its value, a NaN or an infinity null (which no reader
// takes back). Reading uses the scene file's own record readers over the
// tree, so the rules and messages are the scene file's, without positions:
// unknown keys are skipped (an entity keeps them in its ExtraData), an
// object or an array reads a record, an array with elements left over fails
// with "invalid length {}, expected fewer elements in array". Unlike
// SceneFile::parse, the document's version is not compared with this
// build's.

#include <utility>

#include "zuv_base/error.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_json/json.hpp"

namespace zuv_editor {

using zuv_gamesys::EntityData;
using zuv_gamesys::SceneFile;

// Writes a record (or an enumeration) through its scene file writer into a
// tree. Does not fail for any record; the caller treats a failure like a
// failed reading.
template <typename R>
zuv_base::Result<zuv_json::Value> to_tree(const R& value) {
    zuv_json::Writer out;
    out.widen_f32(true);
    zuv_json::write(out, value);
    return zuv_json::Value::parse(out.text());
}

// Reads a record from a tree: the record's defaults for what is absent, or
// the reader's message.
template <typename R>
zuv_base::Result<R> from_tree(const zuv_json::Value& tree) {
    auto in = zuv_json::TreeReader::document(tree);
    R out{};
    if (auto r = zuv_json::read(in, out); !r) return std::unexpected(std::move(r.error()));
    return out;
}

// The whole document: {"version", "entities"}.
zuv_base::Result<zuv_json::Value> to_tree(const SceneFile& document);
// An object or an array of the version and the entity list, both required;
// each entity must be an object.
zuv_base::Result<SceneFile> scene_from_tree(const zuv_json::Value& tree);

// Any JSON value read into a tree the way the rename reads files: of two
// equal keys of one object the later value stays.
zuv_base::Result<zuv_json::Value> tree_from_text(std::string_view text);

}  // namespace zuv_editor
