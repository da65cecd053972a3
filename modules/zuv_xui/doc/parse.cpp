#include "zuv_xui/doc/parse.hpp"

#include <vector>

#include "zuv_xui/doc/text.hpp"

namespace zuv_xui {

namespace {

using ParseResult = std::expected<InterfaceElement, InterfaceParseError>;

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    ParseResult run() {
        std::size_t pos = 0;
        while (true) {
            const std::size_t lt = text_.find('<', pos);
            if (lt == std::string_view::npos) return finish(pos);
            if (auto failed = take_text(pos, lt)) return std::unexpected(*failed);
            auto next = tag(lt);
            if (!next) return std::unexpected(next.error());
            pos = *next;
        }
    }

  private:
    InterfaceParseError error(std::string message, std::size_t offset) const {
        const auto [line, column] = line_and_column(text_, offset);
        return {std::move(message), offset, line, column};
    }

    ParseResult finish(std::size_t pos) {
        if (!trim(text_.substr(pos)).empty())
            return std::unexpected(error("text outside an element", pos));
        if (!open_.empty()) {
            const InterfaceElement& innermost = open_.back();
            return std::unexpected(
                error(fmt::format("unclosed tag <{}>", innermost.name), innermost.start));
        }
        if (!root_) return std::unexpected(error("interface is empty", 0));
        return std::move(*root_);
    }

    // The text between two tags joins the innermost open element's "_text".
    std::optional<InterfaceParseError> take_text(std::size_t from, std::size_t to) {
        const std::string_view run = text_.substr(from, to - from);
        const std::size_t first = skip_white_space(run, 0);
        if (first == run.size()) return std::nullopt;
        if (open_.empty()) return error("text outside an element", from + first);
        std::string value = unescape_entities(trim_end(run.substr(first)));
        InterfaceElement& element = open_.back();
        for (auto& [key, existing] : element.attributes) {
            if (key == "_text") {
                existing += ' ';
                existing += value;
                return std::nullopt;
            }
        }
        element.attributes.emplace_back("_text", std::move(value));
        element.attribute_spans.emplace_back(std::nullopt);
        return std::nullopt;
    }

    // Reads the markup at `lt`; gives the position to go on from.
    std::expected<std::size_t, InterfaceParseError> tag(std::size_t lt) {
        if (text_.substr(lt).starts_with("<!--")) {
            const std::size_t close = text_.find("-->", lt + 4);
            if (close == std::string_view::npos)
                return std::unexpected(error("unterminated comment", lt));
            return close + 3;
        }
        const auto gt = tag_end(lt);
        if (!gt) return std::unexpected(gt.error());
        const std::string_view content = text_.substr(lt + 1, *gt - lt - 1);
        if (content.starts_with('!') || content.starts_with('?')) return *gt + 1;
        if (content.starts_with('/')) {
            if (auto failed = closing_tag(lt, *gt, content.substr(1)))
                return std::unexpected(*failed);
        } else if (auto failed = start_tag(lt, *gt, content)) {
            return std::unexpected(*failed);
        }
        return *gt + 1;
    }

    // The `>` that ends the tag at `lt`; quotes hide `<` and `>`.
    std::expected<std::size_t, InterfaceParseError> tag_end(std::size_t lt) const {
        char quote = 0;
        for (std::size_t i = lt + 1; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                break;
            } else if (c == '>') {
                return i;
            }
        }
        return std::unexpected(error("unterminated tag (missing `>`)", lt));
    }

    std::optional<InterfaceParseError> closing_tag(std::size_t lt, std::size_t gt,
                                                   std::string_view written) {
        const std::string name = ascii_lower(trim(written));
        if (open_.empty()) return error(fmt::format("unexpected closing tag </{}>", name), lt);
        InterfaceElement element = std::move(open_.back());
        open_.pop_back();
        if (element.name != name) {
            // Where the open tag stood is what finds the fault in a long file.
            const auto [line, column] = line_and_column(text_, element.start);
            return error(fmt::format("closing tag </{}> does not match <{}> (opened at line {}, "
                                     "column {})",
                                     name, element.name, line, column),
                         lt);
        }
        element.close_start = lt;
        element.end = gt + 1;
        element.close_end = gt + 1;
        return close(std::move(element), lt);
    }

    std::optional<InterfaceParseError> start_tag(std::size_t lt, std::size_t gt,
                                                 std::string_view content) {
        if (open_.size() >= max_element_depth) {
            return error(fmt::format("elements are nested more than {} deep", max_element_depth),
                         lt);
        }
        const std::size_t base = lt + 1;  // offset of content[0]
        std::string_view region = content;
        const std::string_view trimmed = trim_end(content);
        const bool self_closing = trimmed.ends_with('/');
        if (self_closing) region = trimmed.substr(0, trimmed.size() - 1);

        InterfaceElement element;
        std::size_t at = skip_white_space(region, 0);
        const std::size_t name_end = find_white_space(region, at);
        if (name_end == at) return error("empty tag", base);
        element.name = ascii_lower(region.substr(at, name_end - at));
        element.attributes_end = base + name_end;

        at = name_end;
        while (true) {
            at = skip_white_space(region, at);
            if (at >= region.size()) break;
            const std::size_t name_start = at;
            while (at < region.size() && region[at] != '=') {
                const zuv_base::Utf8Char c = decode_utf8(region, at);
                if (is_white_space(c.code)) break;
                at += c.length;
            }
            if (at == name_start) return error("invalid attribute", base + name_start);
            const std::string_view name = region.substr(name_start, at - name_start);
            // A quote inside a name would be written back as the start of a
            // value, and the written document would no longer read.
            if (name.find_first_of("\"'") != std::string_view::npos) {
                return error(fmt::format("attribute name `{}` holds a quote", name),
                             base + name_start);
            }
            const std::size_t after_name = at;
            AttributeSpan span{base + name_start, base + after_name, base + after_name,
                               base + after_name};
            std::string_view raw;
            const std::size_t eq = skip_white_space(region, after_name);
            if (eq < region.size() && region[eq] == '=') {
                at = skip_white_space(region, eq + 1);
                if (at < region.size() && (region[at] == '"' || region[at] == '\'')) {
                    const std::size_t close = region.find(region[at], at + 1);
                    if (close == std::string_view::npos) {
                        return error(
                            fmt::format("attribute `{}` is missing its closing quote", name),
                            base + name_start);
                    }
                    raw = region.substr(at + 1, close - at - 1);
                    span.value_start = base + at + 1;
                    span.value_end = base + close;
                    at = close + 1;
                    span.end = base + at;
                } else if (at >= region.size()) {
                    span.end = span.value_start = span.value_end = base + at;
                } else {
                    const std::size_t value_end = find_white_space(region, at);
                    raw = region.substr(at, value_end - at);
                    span.value_start = base + at;
                    span.value_end = base + value_end;
                    at = value_end;
                    span.end = base + at;
                }
            } else {
                at = after_name;
            }
            element.attributes.emplace_back(std::string(name), unescape_entities(raw));
            element.attribute_spans.emplace_back(span);
            element.attributes_end = span.end;
        }

        element.start = lt;
        element.end = gt + 1;
        if (!self_closing) {
            open_.push_back(std::move(element));
            return std::nullopt;
        }
        element.close_start = base + region.size();
        element.close_end = gt + 1;
        element.self_closing = true;
        return close(std::move(element), lt);
    }

    // A finished element joins its parent, or becomes the root.
    std::optional<InterfaceParseError> close(InterfaceElement element, std::size_t lt) {
        if (!open_.empty()) {
            open_.back().children.push_back(std::move(element));
            return std::nullopt;
        }
        if (root_) return error("an interface can only have one root element", lt);
        root_ = std::move(element);
        return std::nullopt;
    }

    std::string_view text_;
    std::vector<InterfaceElement> open_;
    std::optional<InterfaceElement> root_;
};

}  // namespace

std::string InterfaceParseError::text() const {
    return fmt::format("line {}, column {}: {}", line, column, message);
}

std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    // Characters, not bytes: every byte that is not a continuation byte
    // starts one.
    std::size_t column = 1;
    for (std::size_t i = line_start; i < offset; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    }
    return {line, column};
}

std::expected<InterfaceElement, InterfaceParseError> parse_document(std::string_view text) {
    return Parser(text).run();
}

zuv_base::Error error_from_interface_parse_error(const InterfaceParseError& error) {
    return zuv_base::Error(error.text());
}

zuv_base::Result<std::string> parse_interface(std::string_view text) {
    auto root = parse_document(text);
    if (!root) return std::unexpected(error_from_interface_parse_error(root.error()));
    if (root->name != "interface") return zuv_base::fail("the root element must be <interface>");
    return std::string(text);
}

}  // namespace zuv_xui
