#include "zuv_editor_core/rename.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

namespace zuv_editor {

namespace {

// A rename's two paths in the normal form, the old one to compare stored
// references with and the new one to write in their place.
struct PathSwap {
    std::string from;
    std::string to;
};

// None when the old path is no path inside the project, which no stored
// reference can name.
std::optional<PathSwap> swap_of(std::string_view from, std::string_view to) {
    auto old_name = zuv_resource::normal_path(from);
    if (!old_name) return std::nullopt;
    auto new_name = zuv_resource::normal_path(to);
    return PathSwap{std::move(*old_name), new_name ? std::move(*new_name) : std::string(to)};
}

bool names(std::string_view reference, const PathSwap& swap) {
    auto name = zuv_resource::normal_path(reference);
    return name && *name == swap.from;
}

std::size_t replace_named(zuv_json::Value& tree, const PathSwap& swap) {
    if (const std::string* text = tree.if_string()) {
        if (!names(*text, swap)) return 0;
        tree = zuv_json::Value(swap.to);
        return 1;
    }
    std::size_t count = 0;
    if (auto* array = tree.if_array()) {
        for (auto& element : *array) count += replace_named(element, swap);
    } else if (auto* object = tree.if_object()) {
        // Keys stay; the members are reached by key because the object keeps
        // its order itself.
        std::vector<std::string> keys;
        keys.reserve(object->size());
        for (const auto& member : *object) keys.push_back(member.first);
        for (const auto& key : keys) count += replace_named(*object->find(key), swap);
    }
    return count;
}

}  // namespace

bool names_path(std::string_view reference, std::string_view path) {
    auto reference_name = zuv_resource::normal_path(reference);
    auto name = zuv_resource::normal_path(path);
    return reference_name && name && *reference_name == *name;
}

std::size_t replace_texts(zuv_json::Value& tree, std::string_view from, std::string_view to) {
    const auto swap = swap_of(from, to);
    return swap ? replace_named(tree, *swap) : 0;
}

std::size_t rename_in_document(SceneFile& document, std::string_view from, std::string_view to) {
    auto tree = to_tree(document);
    if (!tree) return 0;
    const std::size_t count = replace_texts(*tree, from, to);
    if (count == 0) return 0;
    auto read = scene_from_tree(*tree);
    if (!read) return 0;
    document = std::move(*read);
    return count;
}

std::size_t replace_quoted_path(std::string& text, std::string_view from, std::string_view to) {
    const auto swap = swap_of(from, to);
    if (!swap) return 0;
    const std::string quoted_to = fmt::format("\"{}\"", swap->to);
    std::size_t count = 0;
    std::string out;
    std::size_t start = 0;  // the first byte not copied yet
    // Every quote may open a mention that its line's next quote closes; a
    // closing quote of what named another thing may open the next mention.
    std::size_t open = text.find('"');
    while (open != std::string::npos) {
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string::npos) break;
        const std::string_view inside = std::string_view(text).substr(open + 1, close - open - 1);
        if (inside.find('\n') != std::string_view::npos || !names(inside, *swap)) {
            open = close;
            continue;
        }
        out.append(text, start, open - start);
        out += quoted_to;
        start = close + 1;
        ++count;
        open = text.find('"', start);
    }
    if (count == 0) return 0;
    out.append(text, start);
    text = std::move(out);
    return count;
}

std::string renamed_path(std::string_view old_path, std::string_view name) {
    // The type of a file stays: its extension is kept as it was and a typed
    // one is part of the name.
    std::string file_name(name);
    if (auto extension = zuv_resource::file_extension(old_path))
        file_name += fmt::format(".{}", *extension);
    const std::size_t slash = old_path.rfind('/');
    if (slash == std::string_view::npos) return file_name;
    return fmt::format("{}/{}", old_path.substr(0, slash), file_name);
}

std::size_t rename_in_graph(zuv_diagram::Graph& graph, std::string_view from, std::string_view to) {
    auto tree = tree_from_text(graph.write_json());
    if (!tree) return 0;
    const std::size_t count = replace_texts(*tree, from, to);
    if (count == 0) return 0;
    auto read = zuv_diagram::Graph::read_json(tree->to_text());
    if (!read) return 0;
    graph = std::move(*read);
    return count;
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

// A file's new text with the number of references replaced in it, or none
// when it is to stay as it is.
struct Rewritten {
    std::string before;
    std::string text;
    std::size_t references = 0;
};

std::optional<Rewritten> rewritten_tree(const zuv_resource::ProjectResources& resources,
                                        const std::string& name, std::string_view from,
                                        std::string_view to) {
    auto text = resources.read_text(name);
    if (!text) return std::nullopt;
    auto tree = tree_from_text(*text);
    if (!tree) return std::nullopt;
    const std::size_t count = replace_texts(*tree, from, to);
    if (count == 0) return std::nullopt;
    if (ends_with(name, ".zscene")) {
        auto document = scene_from_tree(*tree);
        if (!document) return std::nullopt;
        auto written = document->to_text();
        if (!written) return std::nullopt;
        return Rewritten{std::move(*text), std::move(*written), count};
    }
    std::string after = tree->to_text() + "\n";
    return Rewritten{std::move(*text), std::move(after), count};
}

std::optional<Rewritten> rewritten_script(const zuv_resource::ProjectResources& resources,
                                          const std::string& name, std::string_view from,
                                          std::string_view to) {
    auto text = resources.read_text(name);
    if (!text) return std::nullopt;
    std::string after = *text;
    const std::size_t count = replace_quoted_path(after, from, to);
    if (count == 0) return std::nullopt;
    return Rewritten{std::move(*text), std::move(after), count};
}

}  // namespace

ProjectRewrite rename_in_project_files(const zuv_resource::ProjectResources& resources,
                                       std::string_view from, std::string_view to) {
    ProjectRewrite rewrite;
    for (const std::string_view extension : {"zscene", "zdiagram", "x"}) {
        for (const std::string& name : resources.list_files(extension)) {
            auto rewritten = extension == "x" ? rewritten_script(resources, name, from, to)
                                              : rewritten_tree(resources, name, from, to);
            if (!rewritten) continue;
            if (auto written = resources.write_bytes(name, rewritten->text); !written) {
                rewrite.error = std::move(written.error());
                return rewrite;
            }
            rewrite.files.push_back({name, rewritten->references, std::move(rewritten->before),
                                     std::move(rewritten->text)});
        }
    }
    return rewrite;
}

}  // namespace zuv_editor
