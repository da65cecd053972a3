/*
 * Builds and compares short texts for messages, name suggestions and generated document sections.
 * The functions work on bytes and keep no state between calls; closest_name ranks its candidates
 * with edit_distance. The functions that return views point into the caller's text, which must
 * outlive the result.
 */
#include "zuv_base/text.hpp"

#include <algorithm>
#include <vector>

namespace zuv_base {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // An empty pattern is found at every position and would never move `start` on, so the loop
    // would not end.
    if (from.empty()) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out.append(to);
        start = at + from.size();
    }
    out.append(text, start, std::string::npos);
    return out;
}

std::string escape_control(std::string_view text) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and be taken for a
        // control byte.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

std::string then_sentence(std::string_view first, std::string_view next) {
    const bool ended = first.ends_with('.') || first.ends_with('!') || first.ends_with('?') ||
                       first.ends_with("\u2026");
    std::string out(first);
    if (!ended) out += '.';
    out += ' ';
    out += next;
    return out;
}

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Three rows of the distance table: two back for the swap of neighbours.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    // Turning an empty prefix of `a` into j bytes of `b` takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
            // A swap costs one edit on top of the cell two rows and two columns back: for "modle"
            // and "model" the last cell is before[3] + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying: the finished row becomes `previous`, and the oldest
        // one is reused as `row`.
        std::swap(before, previous);
        std::swap(previous, row);
    }
    return previous[b.size()];
}

std::optional<std::string_view> closest_name(std::string_view key,
                                             std::span<const std::string_view> candidates) {
    // A full pass comes first, so an exact match late in the list still rules out a suggestion.
    for (std::string_view candidate : candidates) {
        if (candidate == key) return std::nullopt;
    }
    std::optional<std::string_view> best;
    // Starting at 3 with a strict comparison admits at most two edits and keeps the first of
    // equals.
    std::size_t best_distance = 3;
    for (std::string_view candidate : candidates) {
        const std::size_t distance = edit_distance(key, candidate);
        // Two edits need a candidate of at least six bytes.
        if (distance < best_distance && distance * 3 <= candidate.size()) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

std::optional<std::string_view> marked_section(std::string_view text, std::string_view name) {
    const std::string begin = "<!-- begin " + std::string(name) + " -->\n";
    // The leading line break ties the end marker to the start of a line.
    const std::string end = "\n<!-- end " + std::string(name) + " -->";
    const std::size_t start = text.find(begin);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t body = start + begin.size();
    // An empty section: the end marker follows the begin marker at once.
    if (text.substr(body).starts_with(end.substr(1))) return text.substr(body, 0);
    const std::size_t stop = text.find(end, body);
    if (stop == std::string_view::npos) return std::nullopt;
    // `stop` is at the line break before the end marker; the + 1 keeps it in the result.
    return text.substr(body, stop + 1 - body);
}

}  // namespace zuv_base
