#pragma once
// The one error record of the X language: a sentence plus where it happened.
// Lexer and parser errors carry line and column; an interpreter error carries
// the line and column of the expression or statement that met it; the file is
// filled in by whoever knows which script ran. Its text is the one form every
// X error is shown in.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace zuv_x {

struct XError {
    std::string message;
    std::string file;
    uint32_t line = 0;
    uint32_t column = 0;

    XError() = default;
    XError(std::string msg, uint32_t ln = 0, uint32_t col = 0, std::string path = {})
        : message(std::move(msg)), file(std::move(path)), line(ln), column(col) {}

    template <typename... Args>
    static XError at(uint32_t line, fmt::format_string<Args...> format, Args&&... args) {
        return XError(fmt::format(format, std::forward<Args>(args)...), line, 0);
    }

    // "file:line:column: msg"; "file:line: msg" while the column is unknown,
    // "file: msg" while the line is; each without "file:" while no file is
    // known, and a bare "msg" with neither.
    void write_text(std::string& out) const;
    std::string text() const;

    // Keeps a file that is already set; otherwise sets it to `path`.
    XError with_file(std::string_view path) &&;
    XError with_file(std::string_view path) const&;

    bool operator==(const XError&) const = default;
};

}  // namespace zuv_x

template <>
struct fmt::formatter<zuv_x::XError> : fmt::formatter<std::string_view> {
    auto format(const zuv_x::XError& error, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(error.text(), ctx);
    }
};
