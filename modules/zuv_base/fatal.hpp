#pragma once
// Fatal stops: broken invariants such as a storage borrowed twice, a missing
// resource or a module installed before its prerequisites. They throw Fatal;
// the frame schedule catches it around each system, and outside a running
// system it ends the program with the message.

#include <stdexcept>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace zuv_base {

class Fatal : public std::runtime_error {
  public:
    explicit Fatal(const std::string& message) : std::runtime_error(message) {}
};

template <typename... Args>
[[noreturn]] void fatal(fmt::format_string<Args...> format, Args&&... args) {
    throw Fatal(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace zuv_base
