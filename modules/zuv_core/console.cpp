#include "zuv_core/console.hpp"

#include "zuv_base/log.hpp"

namespace zuv_core {

namespace {
zuv_base::LogLevel log_level_of(ConsoleLevel level) {
    switch (level) {
        case ConsoleLevel::Warning:
            return zuv_base::LogLevel::Warn;
        case ConsoleLevel::Error:
            return zuv_base::LogLevel::Error;
        case ConsoleLevel::Info:
            break;
    }
    return zuv_base::LogLevel::Info;
}
}  // namespace

void Console::push(ConsoleLevel level, std::string_view source, std::string_view text) {
    push(level, source, text, "zuv_core");
}

void Console::push(ConsoleLevel level, std::string_view source, std::string_view text,
                   std::string_view log_target) {
    ConsoleLine line{std::string(source), std::string(text), level};
    zuv_base::log(log_level_of(level), log_target, "[{}] {}", line.source, line.text);
    if (level == ConsoleLevel::Error) ++error_count_;
    lines_.push_back(std::move(line));
    while (lines_.size() > kMaxLines) lines_.pop_front();
    ++revision_;
}

void Console::clear() {
    lines_.clear();
    ++revision_;
}

}  // namespace zuv_core
