// The interface document reader: a refusal names a place inside the text
// with its true line and column; an accepted tree keeps its offsets inside
// the text and nests no deeper than the limit, and when its names are
// plain, what the writer makes of it reads back as the same tree and is
// written again byte for byte.

#include <vector>

#include "check.hpp"
#include "zuv_xui/doc/parse.hpp"
#include "zuv_xui/doc/write.hpp"

namespace {

using zuv_xui::InterfaceElement;

// Names the writer puts back as they were read: no quotes, `=`, `/` or
// angle brackets, and no "_text" written as an attribute.
bool plain_name(std::string_view name) {
    return name.find_first_of("\"'=/<>") == std::string_view::npos && !name.starts_with('!') &&
           !name.starts_with('?');
}

bool plain_tree(const InterfaceElement& root) {
    std::vector<const InterfaceElement*> pending{&root};
    while (!pending.empty()) {
        const InterfaceElement* element = pending.back();
        pending.pop_back();
        if (!plain_name(element->name)) return false;
        for (std::size_t i = 0; i < element->attributes.size(); ++i) {
            const std::string& name = element->attributes[i].first;
            if (!plain_name(name)) return false;
            if (name == "_text" && element->attribute_spans[i].has_value()) return false;
        }
        for (const InterfaceElement& child : element->children) pending.push_back(&child);
    }
    return true;
}

bool same_tree(const InterfaceElement& a, const InterfaceElement& b) {
    std::vector<std::pair<const InterfaceElement*, const InterfaceElement*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->name != y->name || x->attributes != y->attributes) return false;
        if (x->children.size() != y->children.size()) return false;
        for (std::size_t i = 0; i < x->children.size(); ++i) {
            pending.emplace_back(&x->children[i], &y->children[i]);
        }
    }
    return true;
}

// Offsets lie inside the text and in order; returns the tree's depth.
std::size_t check_offsets(const InterfaceElement& root, std::size_t size) {
    std::vector<std::pair<const InterfaceElement*, std::size_t>> pending{{&root, 1}};
    std::size_t deepest = 0;
    while (!pending.empty()) {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        ZUV_FUZZ_CHECK(!element->name.empty());
        ZUV_FUZZ_CHECK(element->attributes.size() == element->attribute_spans.size());
        ZUV_FUZZ_CHECK(element->start < element->attributes_end &&
                           element->attributes_end <= element->close_start &&
                           element->close_start < element->close_end &&
                           element->close_end == element->end && element->end <= size,
                       "{} {} {} {} {} of {}", element->start, element->attributes_end,
                       element->close_start, element->close_end, element->end, size);
        for (const auto& span : element->attribute_spans) {
            if (!span) continue;
            ZUV_FUZZ_CHECK(element->start < span->start && span->start < span->end &&
                           span->value_start <= span->value_end && span->value_end <= span->end &&
                           span->end <= element->attributes_end);
        }
        for (const InterfaceElement& child : element->children) {
            ZUV_FUZZ_CHECK(element->attributes_end <= child.start &&
                           child.end <= element->close_start);
            pending.emplace_back(&child, depth + 1);
        }
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = zuv_fuzz::as_text(data, size);
    auto root = zuv_xui::parse_document(text);
    if (!root) {
        const auto& error = root.error();
        ZUV_FUZZ_CHECK(!error.message.empty());
        ZUV_FUZZ_CHECK(error.offset <= size, "{} of {}: {}", error.offset, size, error.message);
        const auto [line, column] = zuv_xui::line_and_column(text, error.offset);
        ZUV_FUZZ_CHECK(error.line == line && error.column == column, "{}", error.text());
        return 0;
    }
    ZUV_FUZZ_CHECK(check_offsets(*root, size) <= zuv_xui::max_element_depth);
    if (!plain_tree(*root)) return 0;
    const std::string written = zuv_xui::to_markup(*root);
    auto again = zuv_xui::parse_document(written);
    ZUV_FUZZ_CHECK(again.has_value(), "{}\n{}", again ? "" : again.error().text(), written);
    ZUV_FUZZ_CHECK(same_tree(*again, *root), "{}", written);
    ZUV_FUZZ_CHECK(zuv_xui::to_markup(*again) == written, "{}", written);
    return 0;
}
