#pragma once
// Semantic versions (SemVer 2.0.0) and the version requirements Circuits
// state for the engine and for each other. The editor matches registry
// releases with the same code, so a version means one thing everywhere.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_circuit {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;  // pre-release identifiers; empty: a release
    std::string build;             // metadata after "+"; takes no part in order

    // Precedence as SemVer defines it: a pre-release sorts before its
    // release, numeric identifiers below alphanumeric ones.
    std::strong_ordering operator<=>(const Version& other) const;
    bool operator==(const Version& other) const {
        return (*this <=> other) == std::strong_ordering::equal;
    }
    std::string text() const;
};

// "major.minor.patch[-pre][+build]" with no leading zeros in numbers.
zuv_base::Result<Version> parse_version(std::string_view text);

// One comparator of a requirement, already turned into the range it allows.
struct Comparator {
    enum class Op : std::uint8_t { Exact, Greater, GreaterEq, Less, LessEq, Tilde, Caret, Any };
    Op op = Op::Caret;
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    int parts = 3;  // how many numbers were written (0 for a lone star)
    std::vector<std::string> pre;
    bool wildcard = false;  // written with a star in place of the missing numbers

    bool matches(const Version& version) const;
    // The normal form: the operator, then the numbers as written ("^1.2",
    // ">=0.1.0-rc.1", "1.*", "*").
    std::string text() const;
};

// Comma-separated comparators, every one of which must match. A version
// with a pre-release matches only when some comparator names the same
// major.minor.patch with a pre-release, so "^1.0" never picks "1.1.0-rc.1".
struct Requirement {
    std::vector<Comparator> comparators;

    bool matches(const Version& version) const;
    // The comparators' normal forms joined with ", ".
    std::string text() const;
};

zuv_base::Result<Requirement> parse_requirement(std::string_view text);

}  // namespace zuv_circuit
