#pragma once
// One element of an interface document (.xui): its lower-cased tag name,
// its attributes in source order (the text content is the pseudo-attribute
// "_text"), its children, and where it stood in the text it was parsed
// from. A tree is a plain value; the runtime shares parsed trees as
// `SharedElement` so laid-out boxes can point into them.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuv_xui {

// Where one attribute stands in the source, as byte offsets.
struct AttributeSpan {
    std::size_t start = 0;        // the name's first byte
    std::size_t end = 0;          // just past the attribute
    std::size_t value_start = 0;  // the raw value's first byte (inside quotes); `end` without one
    std::size_t value_end = 0;    // just past the raw value
    bool operator==(const AttributeSpan&) const = default;
};

struct InterfaceElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<InterfaceElement> children;
    // Parallel to `attributes`; none for "_text" and for attributes added
    // by `set_attribute`.
    std::vector<std::optional<AttributeSpan>> attribute_spans;
    std::size_t start = 0;           // the start tag's `<`
    std::size_t end = 0;             // just past the element's last `>`
    std::size_t attributes_end = 0;  // where a new attribute could be inserted
    std::size_t close_start = 0;     // the closing tag's `<`, or the `/` of "/>"
    std::size_t close_end = 0;       // just past the closing tag's `>`
    bool self_closing = false;

    InterfaceElement() = default;
    InterfaceElement(const InterfaceElement&) = default;
    InterfaceElement(InterfaceElement&&) noexcept = default;
    InterfaceElement& operator=(const InterfaceElement&) = default;
    InterfaceElement& operator=(InterfaceElement&&) noexcept = default;
    // Releases the subtree without recursing, so even a tree nested far
    // deeper than a parsed one can be is freed without running out of stack.
    ~InterfaceElement();

    // The first "id" attribute's value when it is not empty.
    std::optional<std::string_view> id() const;
    // The first attribute of exactly that name, even when its value is empty.
    std::optional<std::string_view> attribute(std::string_view attribute_name) const;
    // Replaces the first attribute of that name (its span stays), or appends
    // the pair with no span.
    void set_attribute(std::string_view attribute_name, std::string_view value);

    // This element or the first of its subtree, in document order, whose
    // `id()` equals `wanted`.
    const InterfaceElement* find_by_id(std::string_view wanted) const;
    InterfaceElement* find_by_id(std::string_view wanted);
    // Removes the first matching element below this one: the direct children
    // first, then each child's subtree in turn. This element itself is never
    // removed.
    bool remove_by_id(std::string_view wanted);

    // The words of the first "class" attribute, or without one of the first
    // "name" attribute.
    std::vector<std::string_view> classes() const;
};

// A parsed tree shared by the document cache, its users and the boxes laid
// out from it; a box's element aliases this ownership.
using SharedElement = std::shared_ptr<const InterfaceElement>;

// Entity rules of the format. Unescaping replaces "&quot;", "&apos;",
// "&lt;", "&gt;" and last "&amp;", each over the whole text, so "&amp;lt;"
// reads as "&lt;"; other `&` runs stay as written.
std::string unescape_entities(std::string_view text);
// For values written in double quotes: & " < >.
std::string escape_attribute(std::string_view text);
// For text content: & < >.
std::string escape_text(std::string_view text);

}  // namespace zuv_xui
