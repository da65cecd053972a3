// The editor's Markdown parser, which the Preview runs over a project's
// `.md` files and the assistant's replies over what the service sends, on
// every frame the text is shown. By the first byte:
// - first byte 1: the parse's work is linear in the text: the rest
//   repeated whole at least eight times and to at least 32 KiB, then four
//   times as often, the longer parse takes at most eight times the steps
//   of the shorter (about four times for a linear parse; a parse that
//   rescans the text per opener takes about sixteen). Steps are counted,
//   so the bound holds on any machine, however busy.
// - any other first byte: the blocks of the rest as the display parses
//   them, then each block's inline runs. No gap opens or ends the blocks
//   or follows another; headings are of level 1 to 4 and numbers of 1 to
//   3 digits; code lines end with "\n". The links are the link runs, in
//   order, with the same labels; a plain run is never empty; and a text of
//   valid UTF-8 gives runs of valid UTF-8.

#include <algorithm>
#include <string>
#include <variant>

#include "check.hpp"
#include "zuv_editor_ui/font_registry.hpp"
#include "zuv_editor_ui/markdown.hpp"

namespace {

namespace md = zuv_editor::markdown;

void check_inline(std::string_view text, bool valid) {
    const md::Inline parsed = md::parse_inline(text);
    std::size_t link = 0;
    for (const md::Span& span : parsed.spans) {
        if (valid) ZUV_FUZZ_CHECK(zuv_base::is_valid_utf8(span.text), "{}", zuv_fuzz::quoted(text));
        if (span.link) {
            ZUV_FUZZ_CHECK(link < parsed.links.size() && parsed.links[link].first == span.text,
                           "{}", zuv_fuzz::quoted(text));
            ++link;
        } else if (!span.code) {
            ZUV_FUZZ_CHECK(!span.text.empty(), "{}", zuv_fuzz::quoted(text));
        }
    }
    ZUV_FUZZ_CHECK(link == parsed.links.size(), "{} link runs, {} links", link,
                   parsed.links.size());
}

void blocks(std::string_view input) {
    const std::string text = zuv_editor::emoji_for_ui_font(input);
    const bool valid = zuv_base::is_valid_utf8(text);
    const std::vector<md::Block> parsed = md::parse(text);
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const md::Block& block = parsed[i];
        if (std::holds_alternative<md::Gap>(block)) {
            ZUV_FUZZ_CHECK(
                i > 0 && i + 1 < parsed.size() && !std::holds_alternative<md::Gap>(parsed[i - 1]),
                "a gap at {} of {}", i, parsed.size());
        }
        if (const auto* heading = std::get_if<md::Heading>(&block))
            ZUV_FUZZ_CHECK(heading->level >= 1 && heading->level <= 4, "{}", heading->level);
        if (const auto* numbered = std::get_if<md::Numbered>(&block)) {
            ZUV_FUZZ_CHECK(
                !numbered->number.empty() && numbered->number.size() <= 3 &&
                    numbered->number.find_first_not_of("0123456789") == std::string::npos,
                "{}", zuv_fuzz::quoted(numbered->number));
        }
        if (const auto* code = std::get_if<md::CodeBlock>(&block))
            ZUV_FUZZ_CHECK(code->code.empty() || code->code.back() == '\n');
        std::visit(
            [&](const auto& b) {
                if constexpr (requires { b.text; }) check_inline(b.text, valid);
            },
            block);
    }
}

std::string repeated(std::string_view unit, std::size_t copies) {
    std::string text;
    text.reserve(unit.size() * copies);
    for (std::size_t i = 0; i < copies; ++i) text += unit;
    return text;
}

// The runs a display's parse of the text gives: never more than its bytes.
void check_runs(const std::string& text) {
    std::size_t runs = 0;
    for (const md::Block& block : md::parse(text)) {
        std::visit(
            [&](const auto& b) {
                if constexpr (requires { b.text; }) runs += md::parse_inline(b.text).spans.size();
            },
            block);
    }
    ZUV_FUZZ_CHECK(runs <= text.size());
}

void linear_work(std::string_view unit) {
    if (unit.empty()) return;
    // Whole copies, so that the longer text is the shorter four times
    // over; eight of them at least, so that what one copy leaves open for
    // the next (a fence, a bracket) weighs little against the whole.
    const std::size_t copies =
        std::max<std::size_t>(8, ((32 << 10) + unit.size() - 1) / unit.size());
    const std::string small = repeated(unit, copies);
    const std::string large = repeated(unit, 4 * copies);
    check_runs(large);
    const std::size_t short_parse = md::parse_steps(small);
    const std::size_t long_parse = md::parse_steps(large);
    ZUV_FUZZ_CHECK(long_parse <= 8 * short_parse,
                   "four times the text took {:.1f} times the steps ({} against {}): {}",
                   static_cast<double>(long_parse) / static_cast<double>(short_parse), long_parse,
                   short_parse, zuv_fuzz::quoted(unit.substr(0, 64)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = zuv_fuzz::as_text(data + 1, size - 1);
    if (data[0] == 1) {
        linear_work(text);
    } else {
        blocks(text);
    }
    return 0;
}
