#pragma once
// The in-game console: a bounded list of lines that runtime modules push
// and the editor shows. Every push is also written to the program's log
// once, text "[source] text", under the target of the module behind the
// source (console_log_target) unless the pusher names its own.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "zuv_base/type_name.hpp"

namespace zuv_core {

enum class ConsoleLevel : std::uint8_t { Info = 0, Warning = 1, Error = 2 };

struct ConsoleLine {
    std::string source;  // "debug", "x", "audio", ...
    std::string text;    // may hold line breaks
    ConsoleLevel level = ConsoleLevel::Info;
    bool operator==(const ConsoleLine&) const = default;
};

// The log target of a Console source: "render" is logged under
// "zuv_render", "audio" under "zuv_audio", "x" under "zuv_script", and so
// on, so that ZUV_LOG can pick one module's lines; a source the table does
// not know is logged under "zuv_core".
std::string_view console_log_target(std::string_view source);

class Console {
  public:
    static constexpr std::size_t kMaxLines = 1000;

    void push(ConsoleLevel level, std::string_view source, std::string_view text);
    // The same, logged under `log_target`: the script host logs the lines of
    // scripts under "zuv_script", so that ZUV_LOG can filter them apart.
    void push(ConsoleLevel level, std::string_view source, std::string_view text,
              std::string_view log_target);
    // Removes every line; error_count keeps its value.
    void clear();

    // Oldest first, never more than kMaxLines.
    const std::deque<ConsoleLine>& lines() const { return lines_; }
    // Raised by every push and clear; readers compare it to notice changes.
    std::uint64_t revision() const { return revision_; }
    // Error lines ever pushed; not reset by clear.
    std::uint64_t error_count() const { return error_count_; }

  private:
    std::deque<ConsoleLine> lines_;
    std::uint64_t revision_ = 0;
    std::uint64_t error_count_ = 0;
};
ZUV_TYPE_NAME(Console, "zuv_core::Console")

}  // namespace zuv_core
