// The X front end and interpreter, as the player runs them: the parser reads
// tokens from the lexer as it reaches them, never the whole file's at once.
// Read on their own, the lexer's tokens stand in source order, end with one
// End token, and every position it or the parser names lies inside the text.
// A lexer error anywhere in the text is the error the parse gives, even when
// the parser met a syntax error before it; checking a text gives the parse's
// own error. A program that parses runs under small step and memory limits
// against a host that refuses every call: it may fail, but only with an
// error that names a line of the text.
//
// X does not reclaim reference cycles (an object stored in itself lives until
// the process ends), so what the interpreter allocates is kept out of the
// leak check; the lexer and parser stay under it.

#include <optional>
#include <vector>

#include <sanitizer/lsan_interface.h>

#include "check.hpp"
#include "zuv_x/host.hpp"
#include "zuv_x/interp.hpp"
#include "zuv_x/lexer.hpp"
#include "zuv_x/parser.hpp"

namespace {

using zuv_x::HostValue;
using zuv_x::XValue;

class RefusingHost : public zuv_x::ScriptHost {
  public:
    bool is_module(std::string_view) override { return false; }
    HostValue call_module(std::string_view, std::string_view, std::span<const XValue>) override {
        return refuse();
    }
    void display(std::string_view) override {}
    std::optional<std::string> resolve_import(std::string_view) override { return std::nullopt; }
    HostValue spawn(std::span<const XValue>, bool) override { return refuse(); }
    HostValue features(std::string_view, std::span<const XValue>) override { return refuse(); }
    HostValue call_other_object(zuv_x::FeatureRef, std::string_view,
                                std::span<const XValue>) override {
        return refuse();
    }
    HostValue get_field(zuv_x::FeatureRef, std::string_view) override { return refuse(); }
    std::expected<void, std::string> set_field(zuv_x::FeatureRef, std::string_view,
                                               XValue) override {
        return std::unexpected(std::string("refused"));
    }

  private:
    static HostValue refuse() { return std::unexpected(std::string("refused")); }
};

// The byte length of each line (lines split at line feeds). A column counts
// characters, never more than the line's bytes, so one past the byte length
// bounds it.
std::vector<std::size_t> line_lengths(std::string_view text) {
    std::vector<std::size_t> lengths{0};
    for (char c : text) {
        if (c == '\n') {
            lengths.push_back(0);
        } else {
            ++lengths.back();
        }
    }
    return lengths;
}

bool inside(const std::vector<std::size_t>& lines, std::uint32_t line, std::uint32_t column) {
    return line >= 1 && line <= lines.size() && column >= 1 && column <= lines[line - 1] + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = zuv_fuzz::as_text(data, size);
    const auto lines = line_lengths(text);

    // The lexer alone, one token at a time: its first error, if any.
    std::optional<zuv_x::XError> lexer_error;
    {
        zuv_x::TokenReader reader(text);
        std::optional<zuv_x::Token> previous;
        for (std::size_t i = 0;; ++i) {
            auto token = reader.next();
            if (!token) {
                const auto& e = token.error();
                ZUV_FUZZ_CHECK(inside(lines, e.line, e.column), "{}:{}: {}", e.line, e.column,
                               e.message);
                lexer_error = std::move(token.error());
                break;
            }
            const auto& t = *token;
            ZUV_FUZZ_CHECK(inside(lines, t.line, t.column), "token {} at {}:{}", i, t.line,
                           t.column);
            if (previous) {
                const auto& p = *previous;
                ZUV_FUZZ_CHECK(p.line < t.line || (p.line == t.line && p.column < t.column),
                               "token {} at {}:{} after {}:{}", i, t.line, t.column, p.line,
                               p.column);
            }
            if (t.is(zuv_x::TokenKind::End)) {
                auto again = reader.next();
                ZUV_FUZZ_CHECK(again && again->is(zuv_x::TokenKind::End), "more after End");
                break;
            }
            previous = std::move(*token);
        }
    }

    auto program = zuv_x::parse_program(text);
    // The editor's check, which keeps no tree, finds the same first error.
    const auto checked = zuv_x::check_program(text);
    ZUV_FUZZ_CHECK(checked.has_value() == !program.has_value(), "check {} the parse",
                   checked ? "refused what passed" : "passed what failed");
    if (checked) {
        const auto& e = program.error();
        ZUV_FUZZ_CHECK(
            checked->line == e.line && checked->column == e.column && checked->message == e.message,
            "check {}:{}: {} against parse {}:{}: {}", checked->line, checked->column,
            checked->message, e.line, e.column, e.message);
    }
    if (lexer_error) {
        ZUV_FUZZ_CHECK(!program.has_value(), "parsed what the lexer refused");
        const auto& e = program.error();
        ZUV_FUZZ_CHECK(e == *lexer_error, "parse {}:{}: {} against lexer {}:{}: {}", e.line,
                       e.column, e.message, lexer_error->line, lexer_error->column,
                       lexer_error->message);
    }
    if (!program) {
        const auto& e = program.error();
        ZUV_FUZZ_CHECK(e.line >= 1 && e.line <= lines.size(), "{}:{}: {}", e.line, e.column,
                       e.message);
        if (e.column != 0) {
            ZUV_FUZZ_CHECK(inside(lines, e.line, e.column), "{}:{}: {}", e.line, e.column,
                           e.message);
        }
        return 0;
    }
    RefusingHost host;
    zuv_x::Interp interp("fuzz.x");
    interp.set_step_limit(20'000);
    // Steps do not count the work of one builtin, so a few statements can
    // build a text or list as large as the memory limit; a small limit keeps
    // each input quick.
    interp.set_byte_limit(16u << 20);
    auto ran = [&] {
        struct LeaksIgnored {
            LeaksIgnored() { __lsan_disable(); }
            ~LeaksIgnored() { __lsan_enable(); }
        } ignored;
        return interp.run_program(*program, host);
    }();
    if (!ran) {
        const auto& e = ran.error();
        ZUV_FUZZ_CHECK(e.line <= lines.size(), "{}:{}: {}", e.line, e.column, e.message);
    }
    return 0;
}
