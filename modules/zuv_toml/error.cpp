/*
 * Turns byte offsets into positions a person can read and builds the text of a parse error from
 * them. TomlError::text() passes its source and span to render_error, which takes line and column
 * from line_column and draws the source line with a marker below it. An error lacking either falls
 * back to its message and key path.
 */
#include "zuv_toml/error.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace zuv_toml {
namespace {

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

LineColumn line_column(std::string_view source, std::size_t offset) {
    offset = std::min(offset, source.size());
    LineColumn at;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (source[i] == '\n') {
            ++at.line;
            line_start = i + 1;
        }
    }
    // UTF-8 continuation bytes are skipped, so a two-byte letter moves the column by one.
    for (std::size_t i = line_start; i < offset; ++i) {
        if (!is_continuation(static_cast<unsigned char>(source[i]))) ++at.column;
    }
    return at;
}

std::string render_error(std::string_view source, Span span, std::string_view message) {
    std::size_t begin = std::min(span.begin, source.size());
    std::size_t end = std::clamp(span.end, begin, source.size());
    LineColumn at = line_column(source, begin);

    std::size_t line_start = 0;
    if (begin > 0) {
        std::size_t newline = source.rfind('\n', begin - 1);
        if (newline != std::string_view::npos) line_start = newline + 1;
    }
    std::size_t line_end = source.find('\n', begin);
    if (line_end == std::string_view::npos) line_end = source.size();
    std::string_view line = source.substr(line_start, line_end - line_start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // The markers stop at the end of the first line when the span runs over several; an empty span
    // still gets one.
    std::size_t carets = std::min(end, line_start + line.size());
    carets = carets > begin ? carets - begin : 0;
    carets = std::max<std::size_t>(carets, 1);

    std::string number = std::to_string(at.line);
    std::string gutter(number.size() + 1, ' ');
    return fmt::format("TOML parse error at line {}, column {}\n{}|\n{} | {}\n{}|{}{}\n{}\n",
                       at.line, at.column, gutter, number, line, gutter,
                       std::string(at.column, ' '), std::string(carets, '^'), message);
}

std::string TomlError::text() const {
    if (source && span) return render_error(*source, *span, message);
    std::string out = message + "\n";
    if (!key_path.empty()) out += fmt::format("in `{}`\n", fmt::join(key_path, "."));
    return out;
}

TomlError& TomlError::in_key(std::string key) {
    key_path.insert(key_path.begin(), std::move(key));
    return *this;
}

TomlError& TomlError::at_if_unplaced(const std::optional<Span>& at) {
    if (!span) span = at;
    return *this;
}

bool TomlError::operator==(const TomlError& other) const {
    // Sources are compared by content, so errors from two separate parses of the same text can be
    // equal.
    bool same_source =
        (source == nullptr) == (other.source == nullptr) && (!source || *source == *other.source);
    return message == other.message && same_source && key_path == other.key_path &&
           span == other.span;
}

}  // namespace zuv_toml
