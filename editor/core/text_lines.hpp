#pragma once
// Summaries of a tool's output for the messages that report its failure.

#include <optional>
#include <string>
#include <string_view>

namespace zuv_editor {

// The last line of `bytes` that holds more than white space, as UTF-8 with
// every invalid sequence replaced by U+FFFD, without its line ending ("\n"
// or "\r\n") but otherwise untrimmed; none when every line is blank.
std::optional<std::string> last_nonempty_line(std::string_view bytes);

}  // namespace zuv_editor
