#pragma once
// The editor's Markdown display: short texts (the assistant's answers,
// Markdown files, descriptions) in the editor's own look. A small subset:
// headings, bullet and numbered lists, quotes, rules, fenced code blocks and
// inline bold, italics, code and links. The parse is pure and runs on every
// frame the text is shown; nothing is cached.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zuv_ui/types.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::markdown {

struct Heading {
    std::string text;
    int level = 1;  // 1 to 4
    bool operator==(const Heading&) const = default;
};
struct Bullet {
    std::string text;
    std::size_t indent = 0;
    bool operator==(const Bullet&) const = default;
};
struct Numbered {
    std::string number;  // the digits as written
    std::string text;
    std::size_t indent = 0;
    bool operator==(const Numbered&) const = default;
};
struct Quote {
    std::string text;
    bool operator==(const Quote&) const = default;
};
struct Paragraph {
    std::string text;  // its lines joined with single spaces
    bool operator==(const Paragraph&) const = default;
};
struct Rule {
    bool operator==(const Rule&) const = default;
};
struct Gap {
    bool operator==(const Gap&) const = default;
};
// A fenced block: a line starting (after white space) with ``` or ~~~
// opens it, the first line starting with the same three characters closes
// it, and the end of the text closes one left open. `info` is the opening
// line after its first three characters, trimmed; each code line keeps its
// indentation and ends with "\n".
struct CodeBlock {
    std::string info;
    std::string code;
    bool operator==(const CodeBlock&) const = default;
};
using Block = std::variant<Heading, Bullet, Numbered, Quote, Paragraph, Rule, Gap, CodeBlock>;

// The blocks of a text, in order; no Gap at the end.
std::vector<Block> parse(std::string_view text);

// One block's inline runs.
struct Span {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool code = false;  // written with a thin space on each side
    bool link = false;
    bool operator==(const Span&) const = default;
};
struct Inline {
    std::vector<Span> spans;
    // (text, target) of each link, in order.
    std::vector<std::pair<std::string, std::string>> links;
};
Inline parse_inline(std::string_view text);

// The work of a display's parse of the text (its blocks, then each block's
// inline runs) in steps: a turn of a parse's loop, a byte of a line it
// looks at or a byte one of its searches passes over. The parse runs on
// every frame, so this grows with the text's length and never faster,
// whatever the text holds; being a count, it says so on any machine.
std::size_t parse_steps(std::string_view text);

// Draws the text; the http(s) address of a link clicked this frame, which
// the caller opens.
std::optional<std::string> show(zuv_ui::Ui& ui, std::string_view text);
// One block's inline runs as one wrapped label, then its web links.
std::optional<std::string> show_inline(zuv_ui::Ui& ui, std::string_view text,
                                       zuv_ui::Color32 colour, bool strong, float size);

// The list and code block shapes, each one block.
std::optional<std::string> bullet_item(zuv_ui::Ui& ui, std::size_t depth, std::string_view text);
std::optional<std::string> numbered_item(zuv_ui::Ui& ui, std::size_t depth, std::string_view number,
                                         std::string_view text);
void code_block(zuv_ui::Ui& ui, std::string_view info, std::string_view code);
// The item text at 13.5 in the body colour, and a numbered item's number.
std::optional<std::string> list_item_text(zuv_ui::Ui& ui, std::string_view text);
void list_item_number(zuv_ui::Ui& ui, std::string_view number);

// The colours, by the current theme.
zuv_ui::Color32 body_color();
zuv_ui::Color32 strong_color();
zuv_ui::Color32 code_color();
zuv_ui::Color32 code_background();
// The number badge's fill: the accent at 18 %.
zuv_ui::Color32 badge_fill();
// A list item's indent: 16 points a level plus `base`, to 1/32 point.
float item_indent(std::size_t depth, float base);

}  // namespace zuv_editor::markdown
