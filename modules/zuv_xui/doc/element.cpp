#include "zuv_xui/doc/element.hpp"

#include "zuv_base/text.hpp"
#include "zuv_xui/doc/text.hpp"

namespace zuv_xui {

InterfaceElement::~InterfaceElement() {
    if (children.empty()) return;
    // Children are moved out level by level; each one destroyed here has
    // already given its own children to `pending`.
    std::vector<InterfaceElement> pending = std::move(children);
    while (!pending.empty()) {
        InterfaceElement last = std::move(pending.back());
        pending.pop_back();
        for (InterfaceElement& child : last.children) pending.push_back(std::move(child));
        last.children.clear();
    }
}

std::optional<std::string_view> InterfaceElement::id() const {
    const auto value = attribute("id");
    if (!value || value->empty()) return std::nullopt;
    return value;
}

std::optional<std::string_view> InterfaceElement::attribute(std::string_view attribute_name) const {
    for (const auto& [key, value] : attributes) {
        if (key == attribute_name) return std::string_view(value);
    }
    return std::nullopt;
}

void InterfaceElement::set_attribute(std::string_view attribute_name, std::string_view value) {
    for (auto& [key, existing] : attributes) {
        if (key == attribute_name) {
            existing = std::string(value);
            return;
        }
    }
    attributes.emplace_back(std::string(attribute_name), std::string(value));
    attribute_spans.emplace_back(std::nullopt);
}

const InterfaceElement* InterfaceElement::find_by_id(std::string_view wanted) const {
    std::vector<const InterfaceElement*> pending{this};
    while (!pending.empty()) {
        const InterfaceElement* element = pending.back();
        pending.pop_back();
        if (element->id() == wanted) return element;
        for (auto child = element->children.rbegin(); child != element->children.rend(); ++child) {
            pending.push_back(&*child);
        }
    }
    return nullptr;
}

InterfaceElement* InterfaceElement::find_by_id(std::string_view wanted) {
    return const_cast<InterfaceElement*>(std::as_const(*this).find_by_id(wanted));
}

bool InterfaceElement::remove_by_id(std::string_view wanted) {
    // Depth first, each element's direct children tried before its subtrees.
    std::vector<InterfaceElement*> pending{this};
    while (!pending.empty()) {
        InterfaceElement* element = pending.back();
        pending.pop_back();
        auto& list = element->children;
        for (auto child = list.begin(); child != list.end(); ++child) {
            if (child->id() == wanted) {
                list.erase(child);
                return true;
            }
        }
        for (auto child = list.rbegin(); child != list.rend(); ++child) pending.push_back(&*child);
    }
    return false;
}

std::vector<std::string_view> InterfaceElement::classes() const {
    auto words = attribute("class");
    if (!words) words = attribute("name");
    if (!words) return {};
    return split_white_space(*words);
}

std::string unescape_entities(std::string_view text) {
    std::string out(text);
    if (out.find('&') == std::string::npos) return out;
    out = zuv_base::replace_all(std::move(out), "&quot;", "\"");
    out = zuv_base::replace_all(std::move(out), "&apos;", "'");
    out = zuv_base::replace_all(std::move(out), "&lt;", "<");
    out = zuv_base::replace_all(std::move(out), "&gt;", ">");
    return zuv_base::replace_all(std::move(out), "&amp;", "&");
}

namespace {

// Text content needs no quote escaped; an attribute value is written
// between double quotes.
std::string escape(std::string_view text, bool in_quotes) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                if (in_quotes) {
                    out += "&quot;";
                    break;
                }
                [[fallthrough]];
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string escape_attribute(std::string_view text) {
    return escape(text, true);
}

std::string escape_text(std::string_view text) {
    return escape(text, false);
}

}  // namespace zuv_xui
