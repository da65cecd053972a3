// The editor's Markdown parser, which the Preview runs over a project's
// `.md` files and the assistant's replies over what the service sends, on
// every frame the text is shown. By the first byte:
// - first byte 1: the time is linear in the text: the rest repeated to
//   32 KiB and to 128 KiB, the longer parse takes at most eight times as
//   long as the shorter (four times would be exact), by the thread's CPU
//   time.
// - any other first byte: the blocks of the rest as the display parses
//   them, then each block's inline runs. No gap opens or ends the blocks
//   or follows another; headings are of level 1 to 4 and numbers of 1 to
//   3 digits; code lines end with "\n". The links are the link runs, in
//   order, with the same labels; a plain run is never empty; and a text of
//   valid UTF-8 gives runs of valid UTF-8.

#include <algorithm>
#include <ctime>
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

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::string repeated(std::string_view unit, std::size_t size) {
    std::string text;
    text.reserve(size + unit.size());
    while (text.size() < size) text += unit;
    text.resize(size);
    return text;
}

// The seconds a display's parse of the text takes: its blocks and their runs.
double parse_seconds(const std::string& text) {
    const double start = thread_seconds();
    std::size_t runs = 0;
    for (const md::Block& block : md::parse(text)) {
        std::visit(
            [&](const auto& b) {
                if constexpr (requires { b.text; }) runs += md::parse_inline(b.text).spans.size();
            },
            block);
    }
    const double seconds = thread_seconds() - start;
    ZUV_FUZZ_CHECK(runs <= text.size());
    return seconds;
}

void linear_time(std::string_view unit) {
    if (unit.empty()) return;
    const std::string small = repeated(unit, 32 << 10);
    const std::string large = repeated(unit, 128 << 10);
    // The quickest of each over a few tries: other work on the machine only
    // ever adds time. Five milliseconds of slack keep a parse that takes no
    // time at all from failing on noise; the parses a fault makes slow take
    // far longer at this size.
    double short_parse = 1e9;
    double long_parse = 1e9;
    for (int attempt = 0; attempt < 5; ++attempt) {
        short_parse = std::min(short_parse, parse_seconds(small));
        long_parse = std::min(long_parse, parse_seconds(large));
        if (long_parse <= 8 * short_parse + 5e-3) return;
    }
    ZUV_FUZZ_CHECK(false, "four times the text took {:.1f} times as long ({:.1f} ms): {}",
                   long_parse / short_parse, long_parse * 1e3,
                   zuv_fuzz::quoted(unit.substr(0, 64)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = zuv_fuzz::as_text(data + 1, size - 1);
    if (data[0] == 1) {
        linear_time(text);
    } else {
        blocks(text);
    }
    return 0;
}
