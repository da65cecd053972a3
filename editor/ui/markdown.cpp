/*
 * Turns a small Markdown dialect into blocks and draws them, parsing the text afresh on every
 * call. The block parse works line by line and copies what it needs into the blocks; the text
 * inside a block is split into styled spans only when that block is drawn. Both parsers add to a
 * step counter passed by reference, which the plain entry points discard and parse_steps returns.
 * A clicked link travels back as an optional address from the inline drawing through the item
 * functions to show, which returns it to its caller.
 */
#include "zuv_editor_ui/markdown.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_core/text.hpp"
#include "zuv_editor_ui/font_registry.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor::markdown {

using zuv_ui::Color32;
using zuv_ui::Ui;

namespace {

Color32 themed(Color32 light, Color32 dark) {
    return theme::is_light() ? light : dark;
}

zuv_ui::TextStyle sized(float size, Color32 color) {
    zuv_ui::TextStyle style;
    style.size = size;
    style.color = color;
    return style;
}

// The lines of the text; a final "\n" ends the last line rather than
// starting an empty one, and a "\r" before a "\n" is dropped.
std::vector<std::string_view> split_lines(std::string_view text, std::size_t& steps) {
    // The lines are views into `text`, which has to outlive them.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        steps += next - start;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Only a "\r" with a "\n" after it is dropped: "a\r\nb\r" gives "a" and "b\r".
        if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

std::string_view fence_of(std::string_view line) {
    const std::string_view start = zuv_base::trim_start(line);
    // Three characters are returned however long the run is, so a fence opened with five backticks
    // can be closed by three.
    if (start.starts_with("```") || start.starts_with("~~~")) return start.substr(0, 3);
    return {};
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A space stands for the outside of the text.
char32_t code_at(std::string_view text, std::size_t at) {
    return at < text.size() ? zuv_base::decode_utf8(text, at).code : U' ';
}

// The first `wanted` at or after a position, remembering the last answer.
// The inline parse only asks from positions that move forward, so each
// stretch of the text is searched once: a text of many openers and no
// closer would otherwise be scanned to its end once per opener. Each byte
// a search passes over, the one it finds included, is a step.
class NextOf {
  public:
    NextOf(std::string_view text, char wanted, std::size_t& steps)
        : text_(text), wanted_(wanted), steps_(steps) {}

    std::size_t find(std::size_t from) {
        // The last answer still holds when `from` lies between the start of that search and the
        // place it found, or when it found nothing up to the end. In "a`b`", find(0) gives 1,
        // find(1) reuses it, and find(2) searches again and gives 3.
        const bool known = searched_ != std::string_view::npos && searched_ <= from &&
                           (found_ == std::string_view::npos || from <= found_);
        if (!known) {
            searched_ = from;
            found_ = text_.find(wanted_, from);
            const std::size_t end = found_ == std::string_view::npos ? text_.size() : found_ + 1;
            // The min keeps the subtraction from wrapping below zero when `from` lies past the end
            // of the text.
            steps_ += end - std::min(from, end);
        }
        return found_;
    }

  private:
    std::string_view text_;
    char wanted_;
    std::size_t& steps_;
    std::size_t searched_ = std::string_view::npos;  // where the last search began
    std::size_t found_ = std::string_view::npos;
};

// A code block's text: monospace at the size around it.
zuv_ui::TextStyle code_style() {
    zuv_ui::TextStyle mono;
    mono.family = kMonospace;
    return mono;
}

// The height of a code block's field, under code_style().
float code_field_height(Ui& ui, std::string_view code) {
    // The block parse ends every code line with "\n", so counting those counts lines; an empty
    // block still gets one. Two lines at a font size of 14 make 2 * 14 * 1.25 + 8 = 43 points.
    const float lines = static_cast<float>(std::max<std::size_t>(
        1, static_cast<std::size_t>(std::count(code.begin(), code.end(), '\n'))));
    return lines * ui.current_font_size() * 1.25f + 8;
}

// The block parse, counting a step for each byte of a line it looks at.
std::vector<Block> parse_counted(std::string_view text, std::size_t& steps) {
    std::vector<Block> blocks;
    std::vector<std::string_view> pending;
    // Ends the open paragraph, joining its lines with single spaces. Each branch that starts
    // another block calls this first, as otherwise the paragraph would land after the block that
    // follows it.
    auto flush = [&] {
        if (pending.empty()) return;
        std::string joined;
        for (const std::string_view line : pending) {
            if (!joined.empty()) joined += ' ';
            joined += line;
        }
        blocks.emplace_back(Paragraph{std::move(joined)});
        pending.clear();
    };

    const std::vector<std::string_view> lines = split_lines(text, steps);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        steps += line.size() + 1;
        if (const std::string_view fence = fence_of(line); !fence.empty()) {
            flush();
            CodeBlock block{std::string(zuv_base::trim(zuv_base::trim_start(line).substr(3))), {}};
            // This loop advances the outer index. It stops on the closing fence, which the outer
            // ++i then steps over; without a closing fence the rest of the text becomes code.
            for (++i; i < lines.size(); ++i) {
                steps += lines[i].size() + 1;
                // Only the same kind of fence closes the block, so a "~~~" line inside a backtick
                // block stays code.
                if (zuv_base::trim_start(lines[i]).starts_with(fence)) break;
                block.code.append(lines[i]);
                block.code += '\n';
            }
            blocks.emplace_back(std::move(block));
            continue;
        }
        const std::string_view trimmed = zuv_base::trim(line);
        // Two leading spaces make one level, rounded down: four spaces give 2, three give 1.
        const std::size_t indent = (line.size() - zuv_base::trim_start(line).size()) / 2;
        if (trimmed.empty()) {
            flush();
            // A run of blank lines yields one Gap, and blank lines at the start of the text yield
            // none.
            if (!blocks.empty() && !std::holds_alternative<Gap>(blocks.back()))
                blocks.emplace_back(Gap{});
            continue;
        }
        const std::size_t hashes = trimmed.find_first_not_of('#');
        // A line of nothing but "#" makes find_first_not_of return npos, which fails the <= 4 test
        // before trimmed[hashes] is read. "#tag" and "##### x" also fall through and become
        // paragraph text.
        if (hashes >= 1 && hashes <= 4 && hashes != std::string_view::npos &&
            trimmed[hashes] == ' ') {
            flush();
            blocks.emplace_back(Heading{std::string(zuv_base::trim(trimmed.substr(hashes))),
                                        static_cast<int>(hashes)});
            continue;
        }
        if (trimmed.starts_with("- ") || trimmed.starts_with("* ") || trimmed.starts_with("• ")) {
            flush();
            // The marker's length is found through its space because "•" takes three bytes in
            // UTF-8, while "-" and "*" take one.
            const std::size_t marker = trimmed.find(' ') + 1;
            blocks.emplace_back(
                Bullet{std::string(zuv_base::trim(trimmed.substr(marker))), indent});
            continue;
        }
        std::size_t digits = 0;
        while (digits < trimmed.size() && is_digit(trimmed[digits])) ++digits;
        // The size test covers both reads after the digits. "12. Mix" gives the number "12" and
        // the text "Mix"; "2024. Mix" has four digits and stays a paragraph.
        if (digits >= 1 && digits <= 3 && trimmed.size() >= digits + 2 &&
            (trimmed[digits] == '.' || trimmed[digits] == ')') && trimmed[digits + 1] == ' ') {
            flush();
            // The number is kept as it was written, so a list that starts at 7 or skips a number
            // is shown that way.
            blocks.emplace_back(Numbered{std::string(trimmed.substr(0, digits)),
                                         std::string(zuv_base::trim(trimmed.substr(digits + 2))),
                                         indent});
            continue;
        }
        if (trimmed.starts_with('>')) {
            flush();
            // Each quoted line becomes a Quote of its own; neighbouring ones are not joined as
            // paragraph lines are.
            blocks.emplace_back(Quote{std::string(zuv_base::trim(trimmed.substr(1)))});
            continue;
        }
        // The match is exact, so "----" is paragraph text. A "---" right below a paragraph ends
        // that paragraph and becomes a Rule.
        if (trimmed == "---" || trimmed == "***") {
            flush();
            blocks.emplace_back(Rule{});
            continue;
        }
        pending.push_back(trimmed);
    }
    // A paragraph that runs to the end of the text has no later line to close it. Once it is
    // closed, trailing gaps are dropped so that the result does not end in empty space.
    flush();
    while (!blocks.empty() && std::holds_alternative<Gap>(blocks.back())) blocks.pop_back();
    return blocks;
}

// The inline parse, counting a step for each turn of its loop and each
// byte its searches pass over.
Inline parse_inline_counted(std::string_view text, std::size_t& steps) {
    Inline out;
    bool bold = false;
    bool italic = false;
    std::string current;
    // A span takes the bold and italic flags as they stand now, so the text collected so far must
    // be flushed before either flag flips.
    auto flush = [&] {
        if (current.empty()) return;
        out.spans.push_back({std::move(current), bold, italic});
        current.clear();
    };
    // Each closing character has a searcher of its own, since each one remembers a single answer.
    NextOf backtick(text, '`', steps);
    NextOf bracket(text, ']', steps);
    NextOf paren(text, ')', steps);
    char32_t before = U' ';
    std::size_t i = 0;
    while (i < text.size()) {
        ++steps;
        const char c = text[i];
        if (c == '`') {
            // Without a closing backtick this one falls through to the end of the loop and is kept
            // as an ordinary character.
            if (const std::size_t close = backtick.find(i + 1); close != std::string_view::npos) {
                flush();
                // The content is copied as it stands, so markers inside code have no effect. The
                // thin spaces leave a little room at either side of it.
                Span code{fmt::format("\u2009{}\u2009", text.substr(i + 1, close - i - 1)), bold,
                          italic};
                code.code = true;
                out.spans.push_back(std::move(code));
                before = U'`';
                i = close + 1;
                continue;
            }
        }
        // The doubled marker is tested before the single one, otherwise "**" would be read as two
        // italic markers. Both characters flip the same flag, so "**a__" closes, and a marker left
        // open holds to the end of the text.
        if ((c == '*' || c == '_') && i + 1 < text.size() && text[i + 1] == c) {
            flush();
            bold = !bold;
            before = static_cast<char32_t>(c);
            i += 2;
            continue;
        }
        if (c == '*' || c == '_') {
            const char32_t after = code_at(text, i + 1);
            // An opening marker must not follow a letter or digit nor stand before white space, so
            // snake_case and "2 * 3" stay literal. A closing one must not stand before a letter or
            // digit: "_a_b_" is one italic span "a_b". The end of the text reads as a space, so a
            // marker there can close.
            const bool toggles =
                italic ? !zuv_core::is_letter_or_digit(after)
                       : !zuv_core::is_letter_or_digit(before) && !zuv_base::is_white_space(after);
            if (toggles) {
                flush();
                italic = !italic;
                before = static_cast<char32_t>(c);
                ++i;
                continue;
            }
        }
        if (c == '[') {
            const std::size_t close = bracket.find(i + 1);
            // A "]" without "(" directly after it is no link: the "[" is then added as plain text
            // and parsing goes on from the next character.
            if (close != std::string_view::npos && close + 1 < text.size() &&
                text[close + 1] == '(') {
                if (const std::size_t end = paren.find(close + 2); end != std::string_view::npos) {
                    flush();
                    std::string label(text.substr(i + 1, close - i - 1));
                    // The label goes both to the list of links and to the span. It is copied into
                    // the list first, since the span then takes it by move.
                    out.links.emplace_back(label, text.substr(close + 2, end - close - 2));
                    Span link{std::move(label), bold, italic};
                    link.link = true;
                    out.spans.push_back(std::move(link));
                    before = U')';
                    i = end + 1;
                    continue;
                }
            }
        }
        // The whole character is taken at once, so a span never splits a multi-byte sequence and
        // `before` holds a full code point for the italic test.
        const zuv_base::Utf8Char character = zuv_base::decode_utf8(text, i);
        current.append(text.substr(i, character.length));
        before = character.code;
        i += character.length;
    }
    flush();
    return out;
}

}  // namespace

std::vector<Block> parse(std::string_view text) {
    std::size_t steps = 0;
    return parse_counted(text, steps);
}

Inline parse_inline(std::string_view text) {
    std::size_t steps = 0;
    return parse_inline_counted(text, steps);
}

// Adds up both parses over the whole text, so the total can be compared with its length. Blocks
// without a `text` member, such as code blocks, add nothing in the inline pass.
std::size_t parse_steps(std::string_view text) {
    std::size_t steps = 0;
    for (const Block& block : parse_counted(text, steps)) {
        std::visit(
            [&](const auto& b) {
                if constexpr (requires { b.text; }) parse_inline_counted(b.text, steps);
            },
            block);
    }
    return steps;
}

Color32 body_color() {
    return themed(zuv_ui::rgb(36, 33, 45), zuv_ui::rgb(240, 238, 245));
}
Color32 strong_color() {
    return themed(zuv_ui::rgb(26, 24, 34), zuv_ui::rgb(250, 249, 252));
}
Color32 code_color() {
    return themed(zuv_ui::rgb(29, 133, 72), zuv_ui::rgb(168, 240, 198));
}
Color32 code_background() {
    return themed(zuv_ui::rgb(247, 246, 250), zuv_ui::rgb(37, 36, 43));
}
Color32 badge_fill() {
    return zuv_ui::scaled(widgets::accent_color(), 0.18f);
}
float item_indent(std::size_t depth, float base) {
    // The indent is rounded to 1/32 of a point. Depth 2 with a base of 4 gives 36.
    return std::round((static_cast<float>(depth) * 16.0f + base) * 32.0f) / 32.0f;
}

std::optional<std::string> show_inline(Ui& ui, std::string_view text, Color32 colour, bool strong,
                                       float size) {
    const Inline parsed = parse_inline(text);
    const Color32 accent = widgets::accent_color();
    std::vector<zuv_ui::TextRun> runs;
    runs.reserve(parsed.spans.size());
    for (const Span& span : parsed.spans) {
        // Bold adds 0.4 points as well as the strong colour, while `strong` on its own changes
        // only the colour.
        zuv_ui::TextStyle style =
            sized(span.bold ? size + 0.4f : size, span.bold || strong ? strong_color() : colour);
        style.italic = span.italic;
        // Code replaces the size and colour chosen above but keeps the italic flag.
        if (span.code) {
            style.family = kMonospace;
            style.size = size - 1;
            style.color = code_color();
            style.code = true;
            style.code_background = code_background();
        } else if (span.link) {
            style.color = accent;
            style.underline = true;
        }
        runs.push_back({span.text, style});
    }
    if (!runs.empty()) ui.text(runs);
    if (parsed.links.empty()) return std::nullopt;
    // Links within the text are only coloured and underlined; the clicked address comes from the
    // row of links drawn after it.
    return widgets::markdown_link_row(ui, parsed.links);
}

std::optional<std::string> list_item_text(Ui& ui, std::string_view text) {
    return show_inline(ui, text, body_color(), false, 13.5f);
}

void list_item_number(Ui& ui, std::string_view number) {
    ui.label(number, sized(11, widgets::accent_color()));
}

std::optional<std::string> bullet_item(Ui& ui, std::size_t depth, std::string_view text) {
    std::optional<std::string> clicked;
    ui.horizontal([&](Ui& row) {
        row.skip(item_indent(depth, 4));
        row.label("●", sized(depth == 0 ? 8.0f : 6.0f, widgets::accent_color()));
        row.same_line(0);
        row.skip(2);
        row.group([&](Ui& item) { clicked = list_item_text(item, text); });
    });
    return clicked;
}

std::optional<std::string> numbered_item(Ui& ui, std::size_t depth, std::string_view number,
                                         std::string_view text) {
    std::optional<std::string> clicked;
    ui.horizontal([&](Ui& row) {
        row.skip(item_indent(depth, 2));
        // The badge: the number with 5 points either side on an accent tint.
        const zuv_ui::TextStyle style = sized(11, widgets::accent_color());
        const zuv_ui::Vec2 size = row.measure(number, style);
        const zuv_ui::Vec2 at = row.cursor();
        // The tint is painted before the number so that the number lies on top. Its width comes
        // from a measurement that must use the same style as list_item_number: a number 14 points
        // wide gets a badge of 24, matching the two skips of 5.
        row.fill_rect({at, {at.x + size.x + 10, at.y + size.y}}, badge_fill(), 9);
        row.group([&](Ui& badge) {
            badge.skip(5);
            list_item_number(badge, number);
            badge.same_line(0);
            badge.skip(5);
        });
        row.same_line();
        row.group([&](Ui& item) { clicked = list_item_text(item, text); });
    });
    return clicked;
}

void code_block(Ui& ui, std::string_view info, std::string_view code) {
    const std::string_view caption = zuv_base::trim(info);
    if (!caption.empty()) ui.label(caption, sized(0, widgets::muted_color()));
    // A copy the field may change: what is typed is dropped, what is
    // selected can be copied.
    std::string shown(code);
    ui.with_style(code_style(), [&](Ui& inner) {
        // The field's id is the same for every block, so a caller drawing several needs an id
        // scope around each, as show provides.
        inner.multiline_edit("code_block", shown,
                             {inner.available().x, code_field_height(inner, code)});
    });
}

namespace {

// A fenced code block in its frame: fill and a 1-point border in the
// theme's colours, corners of 8 and 12 points between frame and body. The
// frame goes down first, so its height is worked out from the body's
// pieces: the caption's line and the field, 4 points apart.
void framed_code_block(Ui& ui, std::string_view info, std::string_view code) {
    constexpr float kMargin = 12;
    constexpr float kSpacing = 4;
    const std::string_view caption = zuv_base::trim(info);
    float body = 0;
    // Measured under the same style code_block uses, because the height depends on the current
    // font size. Any change to what code_block draws must be matched here, or the frame no longer
    // fits its body.
    ui.with_style(code_style(), [&](Ui& inner) { body = code_field_height(inner, code); });
    if (!caption.empty())
        body += ui.measure(caption, sized(0, widgets::muted_color())).y + kSpacing;
    const zuv_ui::Vec2 at = ui.cursor();
    // The floor of 25 leaves the child at least 1 point wide after both margins are taken off.
    const float width = std::max(2 * kMargin + 1, ui.available().x);
    const zuv_ui::Rect frame = zuv_ui::Rect::from_min_size(at, {width, body + 2 * kMargin});
    ui.fill_rect(frame, themed(zuv_ui::rgb(255, 255, 255), zuv_ui::rgb(32, 31, 37)), 8);
    ui.stroke_rect(frame, themed(zuv_ui::rgb(221, 217, 231), zuv_ui::rgb(55, 52, 63)), 8, 1);
    ui.set_cursor({at.x + kMargin, at.y + kMargin});
    ui.child("code_block_frame", {width - 2 * kMargin, body}, false, [&](Ui& ui) {
        // Sets the 4-point gap between caption and field that the height above allowed for.
        ui.with_spacing({ui.context().style().item_spacing.x, kSpacing},
                        [&](Ui& ui) { code_block(ui, info, code); });
    });
    widgets::mark(ui, "markdown_code_block");
    // Whatever the child did to the cursor, the next block starts at the frame's left edge, just
    // below its bottom margin.
    ui.set_cursor({at.x, frame.max.y});
    ui.space(0);
}

}  // namespace

std::optional<std::string> show(Ui& ui, std::string_view text) {
    // The characters are replaced before parsing, so the parser sees the text as it will be drawn.
    // The blocks own their strings and do not depend on this temporary.
    const std::vector<Block> blocks = parse(emoji_for_ui_font(text));
    std::optional<std::string> clicked;
    auto keep = [&](std::optional<std::string> address) {
        // A block without a click leaves an earlier address in place; if two blocks report one,
        // the later wins.
        if (address) clicked = std::move(address);
    };
    const zuv_ui::Vec2 spacing = ui.context().style().item_spacing;
    ui.with_spacing({spacing.x, 4}, [&](Ui& ui) {
        for (std::size_t index = 0; index < blocks.size(); ++index) {
            // The index serves as the block's identity, which keeps equal widget ids in different
            // blocks apart.
            ui.with_id(index, [&](Ui& ui) {
                std::visit(
                    [&](const auto& block) {
                        using B = std::decay_t<decltype(block)>;
                        if constexpr (std::is_same_v<B, Heading>) {
                            ui.space(block.level == 1 ? 6.0f : 3.0f);
                            // Levels 3 and 4 share the size 14.5.
                            const float size = block.level == 1   ? 18.0f
                                               : block.level == 2 ? 16.0f
                                                                  : 14.5f;
                            keep(show_inline(ui, block.text, strong_color(), true, size));
                        } else if constexpr (std::is_same_v<B, Paragraph>) {
                            keep(show_inline(ui, block.text, body_color(), false, 13.5f));
                            widgets::mark(ui, "markdown_paragraph");
                        } else if constexpr (std::is_same_v<B, Bullet>) {
                            keep(bullet_item(ui, block.indent, block.text));
                        } else if constexpr (std::is_same_v<B, Numbered>) {
                            keep(numbered_item(ui, block.indent, block.number, block.text));
                        } else if constexpr (std::is_same_v<B, Quote>) {
                            widgets::markdown_quote_block(ui, block.text);
                        } else if constexpr (std::is_same_v<B, Rule>) {
                            ui.separator();
                        } else if constexpr (std::is_same_v<B, Gap>) {
                            ui.space(4);
                        } else {
                            // A block kind added to the variant without a branch of its own stops
                            // the build here.
                            static_assert(std::is_same_v<B, CodeBlock>);
                            framed_code_block(ui, block.info, block.code);
                        }
                    },
                    blocks[index]);
            });
        }
    });
    return clicked;
}

}  // namespace zuv_editor::markdown
