/*
 * Turns a line of text into an event, and separately hides secret values in a line. A line that
 * opens with a brace is read as one JSON object in a single pass, which sets the "type" member
 * apart and holds the others until the object ends. The type then selects which members are taken,
 * and one shared flag records whether a getter has failed. Any line that does not spell an event
 * in full becomes a log event, so parsing a line has no error result.
 */
#include "zuv_hook/protocol.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "zuv_base/text.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_json/text_reader.hpp"

namespace zuv_hook {
namespace {

// The position of a name is the case number in fill(): "need" at 4 selects case 4, and "result" at
// 5 falls to the default. A new name needs its own case there, or it would be read as a result.
constexpr std::array<std::string_view, 6> event_types{"progress", "log",  "check",
                                                      "artifact", "need", "result"};

// The nearest f32 of a JSON number; beyond the f32 range, an infinity.
float nearest_f32(double d) {
    // Half an f32 ulp above the largest finite f32: from there on the
    // nearest f32 is infinite.
    constexpr double overflow = 0x1.ffffffp127;
    // Tested before the cast, because C++ leaves a conversion from outside the float range
    // undefined. 1e39 becomes infinity here and -1e39 negative infinity.
    if (std::isfinite(d) && std::fabs(d) >= overflow) {
        constexpr float infinity = std::numeric_limits<float>::infinity();
        return d > 0 ? infinity : -infinity;
    }
    return static_cast<float>(d);
}

// The members of an event object other than "type", in document order.
// A key that occurs twice, read or not, makes the whole object no event:
// which of the two a reader would take is not for the Hook to decide. Each
// getter fails (false) on a value of the wrong kind and on an absent
// required key.
class Members {
  public:
    // Sorts views of the keys so that equal ones become neighbours; the members themselves stay in
    // document order. The views point into members_, which does not change meanwhile.
    explicit Members(std::vector<zuv_json::Member> members) : members_(std::move(members)) {
        std::vector<std::string_view> keys;
        keys.reserve(members_.size());
        for (const auto& [k, v] : members_) keys.push_back(k);
        std::sort(keys.begin(), keys.end());
        if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) ok = false;
    }

    // The value of `key` (keys are unique once `ok` holds).
    const zuv_json::Value* find(std::string_view key) const {
        for (const auto& [k, v] : members_) {
            if (k == key) return &v;
        }
        return nullptr;
    }

    // Leaves the output at its default when an optional key is absent. A null value is the wrong
    // kind here, even for an optional key.
    void text(std::string_view key, std::string& out, bool required) {
        const zuv_json::Value* v = find(key);
        if (!v) return absent(required);
        if (const std::string* s = v->if_string()) {
            out = *s;
        } else {
            ok = false;
        }
    }

    // A null counts the same as an absent key, unlike in text().
    void optional_text(std::string_view key, std::optional<std::string>& out) {
        const zuv_json::Value* v = find(key);
        if (!v || v->is_null()) return;
        if (const std::string* s = v->if_string()) {
            out = *s;
        } else {
            ok = false;
        }
    }

    void optional_number(std::string_view key, std::optional<float>& out) {
        const zuv_json::Value* v = find(key);
        if (!v || v->is_null()) return;
        if (auto n = v->number()) {
            out = nearest_f32(*n);
        } else {
            ok = false;
        }
    }

    void flag(std::string_view key, bool& out) {
        const zuv_json::Value* v = find(key);
        if (!v) return absent(true);
        if (const bool* b = v->if_bool()) {
            out = *b;
        } else {
            ok = false;
        }
    }

    // The names must stand in the order of the enum they spell, as with the other text arrays. An
    // absent optional key leaves the default in place.
    template <typename E, std::size_t N>
    void enumeration(std::string_view key, E& out, const std::array<std::string_view, N>& names,
                     bool required) {
        const zuv_json::Value* v = find(key);
        if (!v) return absent(required);
        if (auto e = json_enum<E>(*v, names)) {
            out = *e;
        } else {
            ok = false;
        }
    }

    // Starts true and is only ever cleared, so one failure outlasts later successes and a single
    // test after the last getter is enough.
    bool ok = true;

  private:
    void absent(bool required) {
        if (required) ok = false;
    }

    std::vector<zuv_json::Member> members_;
};

// Expects an index into event_types. The getters go on after a failure, and the event they filled
// is then dropped as a whole, so a half-read one is not returned.
std::optional<Event> fill(std::size_t type, Members& m) {
    Event event;
    switch (type) {
        case 0: {
            Event::Progress e;
            m.text("message", e.message, true);
            m.optional_number("fraction", e.fraction);
            event.value = std::move(e);
            break;
        }
        case 1: {
            Event::Log e;
            m.text("line", e.line, true);
            event.value = std::move(e);
            break;
        }
        case 2: {
            Event::Check e;
            m.text("id", e.id, true);
            m.text("section", e.section, true);
            m.text("label", e.label, true);
            m.enumeration("status", e.status, check_status_texts, true);
            m.text("detail", e.detail, false);
            m.enumeration("fulfilment", e.fulfilment, fulfilment_texts, false);
            m.optional_text("field", e.field);
            m.optional_text("url", e.url);
            event.value = std::move(e);
            break;
        }
        case 3: {
            Event::Artifact e;
            // Read as text first, since text() fills a string and the event holds a path.
            std::string path;
            m.text("label", e.label, true);
            m.text("path", path, true);
            e.path = std::filesystem::path(path);
            event.value = std::move(e);
            break;
        }
        case 4: {
            Event::Need e;
            m.enumeration("need", e.need, need_kind_texts, true);
            m.text("message", e.message, true);
            m.optional_text("url", e.url);
            event.value = std::move(e);
            break;
        }
        default: {
            Event::Result e;
            m.flag("ok", e.ok);
            m.text("message", e.message, true);
            m.text("details", e.details, false);
            m.optional_text("platform_build", e.platform_build);
            m.optional_text("url", e.url);
            event.value = std::move(e);
            break;
        }
    }
    if (!m.ok) return std::nullopt;
    return event;
}

// The event the text spells, or none. The reader's own errors stay here.
std::optional<Event> read_event(std::string_view text) {
    zuv_json::TextReader in(text);
    if (!in.begin_object()) return std::nullopt;
    std::optional<std::size_t> type;
    std::vector<zuv_json::Member> held;
    for (;;) {
        auto key = in.next_key();
        if (!key) return std::nullopt;
        // The result has two levels: a failed one is a reading error, while a good one without a
        // key marks the end of the object.
        if (!*key) break;
        if (**key == "type") {
            // "type" is not put among the held members, so their duplicate test would not see a
            // second one; it is refused here.
            if (type) return std::nullopt;
            auto token = in.peek();
            if (!token || *token != zuv_json::Token::String) return std::nullopt;
            auto name = in.read_string();
            if (!name) return std::nullopt;
            type = index_of(event_types, *name);
            if (!type) return std::nullopt;
            continue;
        }
        // Copied before the reader moves on to the value, since the key is needed again after that
        // read.
        std::string k(**key);
        auto value = in.read_value();
        if (!value) return std::nullopt;
        // Held until the object ends, because "type" may come last: {"line":"x","type":"log"} is a
        // valid log event.
        held.emplace_back(std::move(k), std::move(*value));
    }
    if (!in.end_object() || !in.finish() || !type) return std::nullopt;
    Members members(std::move(held));
    return fill(*type, members);
}

}  // namespace

// Surrounding space is ignored when looking for an event, but a log line loses only its trailing
// space, so indentation stays: "  done  " is logged as "  done".
Event parse_event_line(std::string_view line) {
    std::string_view text = zuv_base::trim(line);
    if (!text.empty() && text.front() == '{') {
        if (auto event = read_event(text)) return std::move(*event);
    }
    return Event{Event::Log{std::string(zuv_base::trim_end(line))}};
}

// Works in two steps: the known secrets are replaced wherever they occur, then the rest of the
// line is cut behind a key word that is followed by ":" or "=".
std::string redact_secrets(std::string_view line, std::span<const std::string> secrets) {
    constexpr std::size_t shortest_secret = 4;
    constexpr std::array<std::string_view, 7> key_words{
        "password", "passwd", "token", "secret", "authcode", "auth_code", "guard code"};

    std::string text(line);
    for (const std::string& secret : secrets) {
        // Secrets under four bytes are skipped: replacing a one-letter one would break up ordinary
        // words. This also keeps an empty secret out of the replacement.
        if (secret.size() < shortest_secret) continue;
        text = zuv_base::replace_all(std::move(text), secret, "***");
    }

    // Only ASCII letters change, each in place, so a position found in the lowered copy is the
    // same position in the text. The key words must be written in lower case to match.
    std::string lowered = text;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // The earliest separator behind any key word: a value after a later key
    // word must not leave an earlier one's value in clear.
    std::size_t cut = std::string::npos;
    for (std::string_view word : key_words) {
        std::size_t at = lowered.find(word);
        if (at == std::string::npos) continue;
        std::size_t separator = lowered.find_first_of(":=", at + word.size());
        // A word with no separator behind it gives npos, the largest value, so the minimum ignores
        // it.
        cut = std::min(cut, separator);
    }
    if (cut == std::string::npos) return text;
    // Keeps the separator and drops all that follows it: in "Token: abc" the cut is at 5, which
    // gives "Token: ***".
    return text.substr(0, cut + 1) + " ***";
}

}  // namespace zuv_hook
