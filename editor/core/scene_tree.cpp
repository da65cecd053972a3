/*
 * Turns a scene document into a JSON tree by writing it as text and parsing that, and reads such a
 * tree back through the same field table, so both directions agree on keys.
 */
#include "zuv_editor_core/scene_tree.hpp"

namespace zuv_editor {

namespace {

using zuv_json::Record;

// The document as a tree source reads it: unlike the file, no version check
// and no wrapping message.
const Record<SceneFile>& document_record() {
    static const auto record = Record<SceneFile>("a scene document")
                                   .field("version", &SceneFile::version)
                                   .required()
                                   .field("entities", &SceneFile::entities)
                                   .required();
    return record;
}

}  // namespace

zuv_base::Result<zuv_json::Value> to_tree(const SceneFile& document) {
    zuv_json::Writer out;
    out.widen_f32(true);
    // Being no template, this overload wins over the header's generic one for a SceneFile.
    document_record().write(out, document);
    return zuv_json::Value::parse(out.text());
}

zuv_base::Result<SceneFile> scene_from_tree(const zuv_json::Value& tree) {
    auto in = zuv_json::TreeReader::document(tree);
    SceneFile document;
    // Whatever entities a default document starts with, the result holds those of the tree.
    document.entities.clear();
    if (auto r = document_record().read(in, document); !r)
        return std::unexpected(std::move(r.error()));
    return document;
}

zuv_base::Result<zuv_json::Value> tree_from_text(std::string_view text) {
    return zuv_json::Value::parse(text);
}

}  // namespace zuv_editor
