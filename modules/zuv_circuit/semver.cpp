/*
 * Turns version and requirement text into numbers and identifiers, orders versions, and decides
 * which of them a requirement accepts. parse_version and parse_requirement are the ways in; both
 * build on parse_number and parse_identifiers. Matching runs in two steps: each comparator tests a
 * plain range using the version order, then Requirement::matches applies the pre-release rule,
 * which a comparator alone doesn't enforce. Parsing stops at the first error and hands it back as
 * a failed Result.
 */
#include "zuv_circuit/semver.hpp"

#include <charconv>
#include <optional>

#include <fmt/format.h>

namespace zuv_circuit {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
// An empty text counts as all digits, so parse_number and parse_identifiers turn empty text away
// before they ask.
bool all_digits(std::string_view text) {
    for (char c : text) {
        if (!is_digit(c)) return false;
    }
    return true;
}

// A number of a version: digits only, no leading zero, within 64 bits.
zuv_base::Result<std::uint64_t> parse_number(std::string_view text, std::string_view what) {
    if (text.empty()) return zuv_base::fail("empty {} version number", what);
    if (!all_digits(text)) {
        return zuv_base::fail("unexpected character in {} version number \"{}\"", what, text);
    }
    // A lone "0" passes and "01" fails, so a number has just one spelling.
    if (text.size() > 1 && text.front() == '0') {
        return zuv_base::fail("invalid leading zero in {} version number", what);
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // With only digits left, the failure here is overflow: 18446744073709551615 still fits, one
    // more does not.
    if (error != std::errc() || end != text.data() + text.size()) {
        return zuv_base::fail("value of {} version number exceeds 64 bits", what);
    }
    return value;
}

// Dot-separated identifiers; numeric ones of a pre-release have no leading zero.
zuv_base::Result<std::vector<std::string>> parse_identifiers(std::string_view text,
                                                             bool pre_release) {
    std::string_view what = pre_release ? "pre-release" : "build metadata";
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = text.find('.', start);
        // On the last segment `dot` is npos, and substr cuts the huge length at the end of the
        // text. "rc.1" gives "rc" and then "1".
        std::string_view part = text.substr(start, dot - start);
        // This catches an empty text, a doubled dot and a dot at either end.
        if (part.empty()) return zuv_base::fail("empty identifier segment in {}", what);
        for (char c : part) {
            if (!is_identifier_char(c)) {
                return zuv_base::fail("unexpected character '{}' in {} identifier", c, what);
            }
        }
        // "rc.01" fails, while "0", "0a" and a build segment such as "001" pass. compare_pre
        // relies on this when it ranks numbers by their length.
        if (pre_release && part.size() > 1 && part.front() == '0' && all_digits(part)) {
            return zuv_base::fail("invalid leading zero in pre-release identifier");
        }
        out.emplace_back(part);
        if (dot == std::string_view::npos) return out;
        start = dot + 1;
    }
}

// The first identifier that differs decides. If all the shared ones are equal the longer list is
// greater, so "rc" comes before "rc.1".
std::strong_ordering compare_pre(const std::vector<std::string>& a,
                                 const std::vector<std::string>& b) {
    // The sizes are compared in swapped order so that the empty list wins: with `a` empty and two
    // identifiers in `b`, 2 <=> 0 is greater. Two empty lists are equal.
    if (a.empty() || b.empty()) return b.size() <=> a.size();  // the release comes after
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        bool a_number = all_digits(a[i]);
        bool b_number = all_digits(b[i]);
        if (a_number != b_number) {
            return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
        }
        if (a_number) {
            // Numbers are compared as text and not converted, so they may exceed 64 bits. Length
            // decides first, else "10" would sort before "9"; at equal length the text order below
            // is also the numeric order.
            auto by_length = a[i].size() <=> b[i].size();  // no leading zeros
            if (by_length != 0) return by_length;
        }
        auto by_text = a[i] <=> b[i];
        if (by_text != 0) return by_text;
    }
    return a.size() <=> b.size();
}

Version make(std::uint64_t major, std::uint64_t minor, std::uint64_t patch,
             std::vector<std::string> pre = {}) {
    return Version{major, minor, patch, std::move(pre), {}};
}

bool is_star(std::string_view part) {
    return part == "*" || part == "x" || part == "X";
}

// Text with no operator keeps the default Op::Caret, so "1.2" means "^1.2", unless a star turns it
// into Op::Exact or Op::Any.
zuv_base::Result<Comparator> parse_comparator(std::string_view text) {
    using Op = Comparator::Op;
    Comparator out;
    auto trim = [](std::string_view t) {
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        return t;
    };
    text = trim(text);
    if (text.empty()) return zuv_base::fail("empty comparator");
    bool has_op = true;
    // The two-character operators are tried first; otherwise ">=1" would be taken as ">" and leave
    // "=1" to fail as a number.
    if (text.starts_with(">=")) {
        out.op = Op::GreaterEq, text.remove_prefix(2);
    } else if (text.starts_with("<=")) {
        out.op = Op::LessEq, text.remove_prefix(2);
    } else if (text.starts_with('>')) {
        out.op = Op::Greater, text.remove_prefix(1);
    } else if (text.starts_with('<')) {
        out.op = Op::Less, text.remove_prefix(1);
    } else if (text.starts_with('=')) {
        out.op = Op::Exact, text.remove_prefix(1);
    } else if (text.starts_with('~')) {
        out.op = Op::Tilde, text.remove_prefix(1);
    } else if (text.starts_with('^')) {
        out.op = Op::Caret, text.remove_prefix(1);
    } else {
        has_op = false;
    }
    // A second trim allows spaces between the operator and the version, as in ">= 1.2".
    text = trim(text);
    if (text.empty()) return zuv_base::fail("expected a version after the operator");
    if (is_star(text)) {
        if (has_op) return zuv_base::fail("unexpected wildcard after operator");
        out.op = Op::Any;
        out.parts = 0;
        return out;
    }
    std::string_view numbers = text;
    std::optional<std::string_view> pre;
    if (std::size_t plus = numbers.find('+'); plus != std::string_view::npos) {
        return zuv_base::fail("unexpected build metadata in a requirement");
    }
    // The pre-release is cut off before the split at dots, because it may hold dots of its own:
    // "1.2.3-rc.1" becomes "1.2.3" and "rc.1".
    if (std::size_t dash = numbers.find('-'); dash != std::string_view::npos) {
        pre = numbers.substr(dash + 1);
        numbers = numbers.substr(0, dash);
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = numbers.find('.', start);
        parts.push_back(numbers.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // This has to come before the loop below, which indexes `names` and `fields`, three entries
    // each, by position.
    if (parts.size() > 3) return zuv_base::fail("unexpected more than three version numbers");
    static constexpr std::string_view names[] = {"major", "minor", "patch"};
    std::uint64_t* fields[] = {&out.major, &out.minor, &out.patch};
    // The field's default is 3, so the count restarts at 0 and grows with each number read.
    // "1.2.*" ends with 2.
    out.parts = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (is_star(parts[i])) {
            if (i == 0) return zuv_base::fail("unexpected wildcard in major version number");
            // A star ends the version: nothing may follow it.
            if (i + 1 != parts.size()) {
                return zuv_base::fail("unexpected version number after a wildcard");
            }
            // A bare "1.2.*" means the 1.2 versions alone; left at Op::Caret it would reach up to
            // 2.0.0. A written operator stays, so ">=1.*" is still a lower bound.
            if (!has_op) out.op = Op::Exact;
            out.wildcard = true;
            break;
        }
        auto number = parse_number(parts[i], names[i]);
        if (!number) return std::unexpected(number.error());
        *fields[i] = *number;
        out.parts = static_cast<int>(i) + 1;
    }
    if (pre) {
        // This turns away "1.2-rc" and also "1.2.*-rc", where the star left `parts` at 2.
        if (out.parts != 3) {
            return zuv_base::fail("a pre-release needs all three version numbers");
        }
        auto identifiers = parse_identifiers(*pre, true);
        if (!identifiers) return std::unexpected(identifiers.error());
        out.pre = std::move(*identifiers);
    }
    return out;
}

}  // namespace

// `build` isn't looked at, so "1.0.0+a" and "1.0.0+b" compare equal, also under operator==, which
// is built on this.
std::strong_ordering Version::operator<=>(const Version& other) const {
    if (auto c = major <=> other.major; c != 0) return c;
    if (auto c = minor <=> other.minor; c != 0) return c;
    if (auto c = patch <=> other.patch; c != 0) return c;
    return compare_pre(pre, other.pre);
}

std::string Version::text() const {
    std::string out = fmt::format("{}.{}.{}", major, minor, patch);
    for (std::size_t i = 0; i < pre.size(); ++i) {
        out += i == 0 ? '-' : '.';
        out += pre[i];
    }
    if (!build.empty()) out += '+' + build;
    return out;
}

zuv_base::Result<Version> parse_version(std::string_view text) {
    if (text.empty()) return zuv_base::fail("empty string, expected a semver version");
    Version out;
    std::string_view rest = text;
    // Build metadata comes off first because it may contain dashes: in "1.0.0+a-b" the dash
    // doesn't start a pre-release.
    if (std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        auto build = parse_identifiers(rest.substr(plus + 1), false);
        if (!build) return std::unexpected(build.error());
        // The split identifiers serve only as a check; the metadata is kept as one string.
        out.build = std::string(rest.substr(plus + 1));
        rest = rest.substr(0, plus);
    }
    if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        auto pre = parse_identifiers(rest.substr(dash + 1), true);
        if (!pre) return std::unexpected(pre.error());
        out.pre = std::move(*pre);
        rest = rest.substr(0, dash);
    }
    std::size_t first = rest.find('.');
    // With no first dot `second` is npos as well, so one test covers both "1" and "1.2".
    std::size_t second = first == std::string_view::npos ? first : rest.find('.', first + 1);
    if (second == std::string_view::npos) {
        return zuv_base::fail("expected major.minor.patch, found \"{}\"", rest);
    }
    auto major = parse_number(rest.substr(0, first), "major");
    if (!major) return std::unexpected(major.error());
    auto minor = parse_number(rest.substr(first + 1, second - first - 1), "minor");
    if (!minor) return std::unexpected(minor.error());
    auto patch = parse_number(rest.substr(second + 1), "patch");
    if (!patch) return std::unexpected(patch.error());
    out.major = *major;
    out.minor = *minor;
    out.patch = *patch;
    return out;
}

// Tests the range of this one comparator only; a pre-release that passes here may still be refused
// by Requirement::matches.
bool Comparator::matches(const Version& v) const {
    // Every operator is a half-open range [low, high) or a single bound;
    // a partial version is widened to all the versions its numbers cover.
    const Version at = make(major, minor, patch, pre);
    // The identifier "0" is the lowest pre-release, so a bound of 2.0.0-0 shuts out 2.0.0-alpha as
    // well as 2.0.0.
    auto next_major = [&] { return make(major + 1, 0, 0, {"0"}); };
    auto next_minor = [&] { return make(major, minor + 1, 0, {"0"}); };
    // The bounds "below X.Y.0" exclude X.Y.0's pre-releases as well; the
    // pre-release rule of Requirement keeps them out in any case.
    auto below = [&](const Version& high) { return v < high; };
    switch (op) {
        case Op::Any:
            return true;
        case Op::Exact:
            if (parts == 3) return v == at;
            if (parts == 2) return v >= make(major, minor, 0) && below(next_minor());
            return v >= make(major, 0, 0) && below(next_major());
        // A partial version stands for its whole range, so ">1.2" starts at 1.3.0 and refuses
        // 1.2.9.
        case Op::Greater:
            if (parts == 3) return v > at;
            if (parts == 2) return v >= make(major, minor + 1, 0);
            return v >= make(major + 1, 0, 0);
        case Op::GreaterEq:
            return v >= at;
        case Op::Less:
            // One formula serves both partial forms, as an unwritten minor is 0: "<2" ends below
            // 2.0.0-0 and "<1.2" below 1.2.0-0.
            return v < (parts == 3 ? at : make(major, minor, 0, {"0"}));
        case Op::LessEq:
            if (parts == 3) return v <= at;
            // "<=1.2" still accepts 1.2.9, since the bound is 1.3.0-0.
            if (parts == 2) return below(next_minor());
            return below(next_major());
        case Op::Tilde:
            if (v < at) return false;
            return parts == 1 ? below(next_major()) : below(next_minor());
        // The leftmost nonzero number must stay the same: "^1.2.3" ends below 2.0.0, "^0.2.3"
        // below 0.3.0 and "^0.0.3" below 0.0.4. The tests on `parts` handle zeros with nothing
        // written after them, so "^0" covers all of 0.x and "^0.0" all of 0.0.x.
        case Op::Caret:
            if (v < at) return false;
            if (parts == 1 || major > 0) return below(next_major());
            if (parts == 2 || minor > 0) return below(next_minor());
            return below(make(0, 0, patch + 1, {"0"}));
    }
    return false;
}

std::string Comparator::text() const {
    if (op == Op::Any) return "*";
    std::string out;
    switch (op) {
        case Op::Exact:
            // The star already implies Op::Exact, so "=1.*" and "1.*" share the normal form "1.*".
            out = wildcard ? "" : "=";
            break;
        case Op::Greater:
            out = ">";
            break;
        case Op::GreaterEq:
            out = ">=";
            break;
        case Op::Less:
            out = "<";
            break;
        case Op::LessEq:
            out = "<=";
            break;
        case Op::Tilde:
            out = "~";
            break;
        case Op::Caret:
        case Op::Any:
            out = "^";
            break;
    }
    const std::uint64_t numbers[] = {major, minor, patch};
    // Numbers that weren't written are left out, so "^1.2" doesn't turn into "^1.2.0", which would
    // matter for forms such as "=1.2".
    for (int i = 0; i < parts; ++i) out += fmt::format("{}{}", i == 0 ? "" : ".", numbers[i]);
    if (wildcard) out += ".*";
    for (std::size_t i = 0; i < pre.size(); ++i) out += (i == 0 ? "-" : ".") + pre[i];
    return out;
}

std::string Requirement::text() const {
    std::string out;
    for (const Comparator& c : comparators) {
        if (!out.empty()) out += ", ";
        out += c.text();
    }
    return out;
}

bool Requirement::matches(const Version& version) const {
    for (const Comparator& c : comparators) {
        if (!c.matches(version)) return false;
    }
    if (version.pre.empty()) return true;
    // The range alone isn't enough for a pre-release. ">=1.2.0-rc.1" accepts 1.2.0-rc.2, but
    // 1.3.0-rc.1 fails here although it lies in the range. Op::Any has `parts` 0, so "*" accepts
    // no pre-release either.
    for (const Comparator& c : comparators) {
        if (c.parts == 3 && !c.pre.empty() && c.major == version.major &&
            c.minor == version.minor && c.patch == version.patch) {
            return true;
        }
    }
    return false;
}

// Empty text and a trailing comma both leave an empty comparator, which fails, so a parsed
// requirement holds at least one.
zuv_base::Result<Requirement> parse_requirement(std::string_view text) {
    Requirement out;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        auto comparator = parse_comparator(text.substr(start, comma - start));
        if (!comparator) return std::unexpected(comparator.error());
        out.comparators.push_back(std::move(*comparator));
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

}  // namespace zuv_circuit
