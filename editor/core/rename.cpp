#include "zuv_editor_core/rename.hpp"

#include <optional>
#include <utility>

namespace zuv_editor {

std::size_t replace_texts(zuv_json::Value& tree, std::string_view from, std::string_view to) {
    if (const std::string* text = tree.if_string()) {
        if (*text != from) return 0;
        tree = zuv_json::Value(std::string(to));
        return 1;
    }
    std::size_t count = 0;
    if (auto* array = tree.if_array()) {
        for (auto& element : *array) count += replace_texts(element, from, to);
    } else if (auto* object = tree.if_object()) {
        // Keys stay; the members are reached by key because the object keeps
        // its order itself.
        std::vector<std::string> keys;
        keys.reserve(object->size());
        for (const auto& member : *object) keys.push_back(member.first);
        for (const auto& key : keys) count += replace_texts(*object->find(key), from, to);
    }
    return count;
}

bool rename_in_document(SceneFile& document, std::string_view from, std::string_view to) {
    auto tree = to_tree(document);
    if (!tree) return false;
    if (replace_texts(*tree, from, to) == 0) return false;
    auto read = scene_from_tree(*tree);
    if (!read) return false;
    document = std::move(*read);
    return true;
}

namespace {

// The file lists match extensions without regard to ASCII case; so does this.
bool ends_with(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    text = text.substr(text.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != tail[i]) return false;
    }
    return true;
}

// The file's new text, or none when it is to stay as it is.
std::optional<std::string> rewritten_text(const zuv_resource::ProjectResources& resources,
                                          const std::string& name, std::string_view from,
                                          std::string_view to) {
    auto text = resources.read_text(name);
    if (!text) return std::nullopt;
    auto tree = tree_from_text(*text);
    if (!tree) return std::nullopt;
    if (replace_texts(*tree, from, to) == 0) return std::nullopt;
    if (ends_with(name, ".zscene")) {
        auto document = scene_from_tree(*tree);
        if (!document) return std::nullopt;
        auto written = document->to_text();
        if (!written) return std::nullopt;
        return std::move(*written);
    }
    return tree->to_text() + "\n";
}

}  // namespace

std::vector<std::string> rename_in_project_files(const zuv_resource::ProjectResources& resources,
                                                 std::string_view from, std::string_view to) {
    std::vector<std::string> rewritten;
    for (const std::string_view extension : {"zscene", "zdiagram"}) {
        for (const std::string& name : resources.list_files(extension)) {
            auto text = rewritten_text(resources, name, from, to);
            if (!text) continue;
            if (resources.write_bytes(name, *text)) rewritten.push_back(name);
        }
    }
    return rewritten;
}

}  // namespace zuv_editor
