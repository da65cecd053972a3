#pragma once
// The engine's error value: an English sentence plus the contexts it gathered
// on its way up ("reading {}", "loading scene `{}`"). Fallible operations
// return std::expected<T, Error>; broken invariants throw Fatal instead.

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace zuv_base {

class Error {
  public:
    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}

    template <typename... Args>
    static Error msg(fmt::format_string<Args...> format, Args&&... args) {
        return Error(fmt::format(format, std::forward<Args>(args)...));
    }

    // Wraps this error in one more layer of context; the original sentence
    // stays reachable as the cause.
    template <typename... Args>
    Error with_context(fmt::format_string<Args...> format, Args&&... args) && {
        contexts_.push_back(fmt::format(format, std::forward<Args>(args)...));
        return std::move(*this);
    }
    template <typename... Args>
    Error with_context(fmt::format_string<Args...> format, Args&&... args) const& {
        Error copy = *this;
        copy.contexts_.push_back(fmt::format(format, std::forward<Args>(args)...));
        return copy;
    }

    // The innermost sentence, without any context.
    const std::string& message() const { return message_; }
    // Contexts, outermost first.
    std::vector<std::string> contexts() const { return {contexts_.rbegin(), contexts_.rend()}; }
    // Outermost context first, each layer joined by ": ", ending with the cause.
    std::string text() const;

    bool operator==(const Error&) const = default;

  private:
    std::string message_;
    std::vector<std::string> contexts_;  // innermost first
};

template <typename T>
using Result = std::expected<T, Error>;

// Shorthand for `return fail("...", args)` in functions returning Result<T>.
template <typename... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> format, Args&&... args) {
    return std::unexpected(Error::msg(format, std::forward<Args>(args)...));
}

}  // namespace zuv_base

template <>
struct fmt::formatter<zuv_base::Error> : fmt::formatter<std::string_view> {
    auto format(const zuv_base::Error& error, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(error.text(), ctx);
    }
};
