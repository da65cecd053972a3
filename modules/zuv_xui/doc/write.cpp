/*
 * Turns an element tree into indented markup by a depth-first walk, appending to one string.
 * Opening an element also writes its text and reports whether an end tag is still owed; just those
 * elements go on the stack, and each is closed once its children are done.
 */
#include "zuv_xui/doc/write.hpp"

#include <vector>

namespace zuv_xui {

namespace {

// The text is kept as the attribute `_text`; the first one counts, and the pointer lasts only as
// long as the element's attributes stay unchanged.
const std::string* text_of(const InterfaceElement& element) {
    for (const auto& [key, value] : element.attributes) {
        if (key == "_text") return &value;
    }
    return nullptr;
}

// Writes the start tag (and the text line); false when the element was
// complete in one self-closing tag.
bool open(const InterfaceElement& element, std::size_t depth, std::string& out) {
    const std::string indent(2 * depth, ' ');
    out += indent;
    out += '<';
    out += element.name;
    for (const auto& [key, value] : element.attributes) {
        if (key == "_text") continue;
        out += ' ';
        out += key;
        out += "=\"";
        out += escape_attribute(value);
        out += '"';
    }
    const std::string* text = text_of(element);
    // The test is for null, not for emptiness, so an element with an empty `_text` still gets
    // separate start and end tags.
    if (element.children.empty() && text == nullptr) {
        out += " />\n";
        return false;
    }
    out += ">\n";
    if (text != nullptr) {
        out += indent;
        out += "  ";
        out += escape_text(*text);
        out += '\n';
    }
    return true;
}

void close(const InterfaceElement& element, std::size_t depth, std::string& out) {
    out += std::string(2 * depth, ' ');
    out += "</";
    out += element.name;
    out += ">\n";
}

}  // namespace

void write_element(const InterfaceElement& element, std::size_t depth, std::string& out) {
    // An explicit stack rather than recursion, so a deep tree cannot
    // exhaust the call stack.
    struct Open {
        const InterfaceElement* element;
        std::size_t depth;
        std::size_t next_child;
    };
    if (!open(element, depth, out)) return;
    std::vector<Open> stack{{&element, depth, 0}};
    while (!stack.empty()) {
        Open& top = stack.back();
        if (top.next_child == top.element->children.size()) {
            close(*top.element, top.depth, out);
            stack.pop_back();
            continue;
        }
        // The index moves on before the push below, which may reallocate the stack and leave `top`
        // dangling. `child` refers into the tree, so it stays valid.
        const InterfaceElement& child = top.element->children[top.next_child++];
        const std::size_t child_depth = top.depth + 1;
        if (open(child, child_depth, out)) stack.push_back({&child, child_depth, 0});
    }
}

std::string to_markup(const InterfaceElement& element) {
    std::string out;
    write_element(element, 0, out);
    return out;
}

}  // namespace zuv_xui
