#pragma once
// The event stream of a running Hook program: one JSON object per line on
// its standard output, the member "type" naming the event. A line that is
// no well-formed event is a log line of itself. And the masking of secrets
// in the log lines of a Hook job.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "zuv_hook/status.hpp"

namespace zuv_hook {

struct Event {
    struct Progress {
        std::string message;
        std::optional<float> fraction;  // none
        bool operator==(const Progress&) const = default;
    };
    struct Log {
        std::string line;
        bool operator==(const Log&) const = default;
    };
    struct Check {
        std::string id;
        std::string section;
        std::string label;
        CheckStatus status = CheckStatus::Ready;
        std::string detail;                         // empty
        Fulfilment fulfilment = Fulfilment::Local;  // local
        std::optional<std::string> field;           // none
        std::optional<std::string> url;             // none
        bool operator==(const Check&) const = default;
    };
    struct Artifact {
        std::string label;
        std::filesystem::path path;
        bool operator==(const Artifact&) const = default;
    };
    struct Need {
        NeedKind need = NeedKind::SignIn;
        std::string message;
        std::optional<std::string> url;  // none
        bool operator==(const Need&) const = default;
    };
    struct Result {
        bool ok = false;
        std::string message;
        std::string details;                        // empty
        std::optional<std::string> platform_build;  // none
        std::optional<std::string> url;             // none
        bool operator==(const Result&) const = default;
    };

    std::variant<Progress, Log, Check, Artifact, Need, Result> value;
    bool operator==(const Event&) const = default;
};

// One line of a Hook program's standard output (without its line end) as an
// event. Never fails: a line that is not exactly one event object, then only
// white space, is an Event::Log of the line less its trailing white space.
Event parse_event_line(std::string_view line);

// `line` with the job's secret values (those of 4 bytes or more) replaced by
// "***", and everything after the first ":" or "=" that follows a key word
// ("password", "passwd", "token", "secret", "authcode", "auth_code",
// "guard code"; ASCII case ignored) replaced by " ***".
std::string redact_secrets(std::string_view line, std::span<const std::string> secrets);

}  // namespace zuv_hook
