/*
 * Checks version parsing, precedence and requirement matching with tables of cases. Texts that
 * must parse as versions go through one helper, while texts that must be refused go straight to
 * the parser and have their exact error message compared. Rewording an error in the parser
 * therefore means changing the tables here.
 */
#include <gtest/gtest.h>

#include "zuv_circuit/semver.hpp"

namespace zuv_circuit {
namespace {

// A text that does not parse is recorded as a failure and yields a default Version, so the calling
// test runs on. ASSERT macros cannot be used here because the function returns a value.
Version v(std::string_view text) {
    auto parsed = parse_version(text);
    if (!parsed) ADD_FAILURE() << text << ": " << parsed.error().text();
    return parsed.value_or(Version{});
}

TEST(Semver, ParsesAndRefuses) {
    EXPECT_EQ(v("1.2.3-rc.1+build.5").text(), "1.2.3-rc.1+build.5");
    // A leading zero is refused in numeric pre-release identifiers as well as in the three
    // numbers. The last case has 20 digits and lies above 18446744073709551615, the largest 64-bit
    // value.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {"1.2", "expected major.minor.patch, found \"1.2\""},
        {"01.2.3", "invalid leading zero in major version number"},
        {"1.2.3-01", "invalid leading zero in pre-release identifier"},
        {"1.2.3-", "empty identifier segment in pre-release"},
        {"1.2.3+", "empty identifier segment in build metadata"},
        {"1.2.x", "unexpected character in patch version number \"x\""},
        {"", "empty string, expected a semver version"},
        {"99999999999999999999.0.0", "value of major version number exceeds 64 bits"},
    };
    for (auto [text, message] : refused) {
        auto parsed = parse_version(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().text(), message) << text;
    }
}

TEST(Semver, Precedence) {
    // Each entry must rank below the next. Numeric identifiers rank below words (alpha.1 before
    // alpha.beta), a shorter list below its extension, and a release above its own pre-releases.
    // beta.2 before beta.11 shows that numbers compare by value; as text, "11" would come first.
    const char* ascending[] = {"1.0.0-0",    "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                               "1.0.0",      "1.0.1",        "1.1.0",         "2.0.0"};
    for (std::size_t i = 1; i < std::size(ascending); ++i) {
        EXPECT_LT(v(ascending[i - 1]), v(ascending[i])) << ascending[i - 1] << " " << ascending[i];
    }
    // Build metadata survives in text() but takes no part in comparison.
    EXPECT_EQ(v("1.0.0+a"), v("1.0.0+b"));
}

TEST(Semver, RequirementsMatch) {
    struct Case {
        std::string_view requirement;
        std::string_view version;
        bool matches;
    };
    // A caret holds the leftmost non-zero number: ^0.2.3 stops before 0.3.0, and ^0.0.3 admits
    // 0.0.3 but not 0.0.4. A missing number covers the whole range below it, so >1.2 refuses 1.2.9
    // and starts at 1.3.0. A pre-release matches only if a comparator names a pre-release of the
    // same three numbers: >=1.0.0-rc.0 refuses 1.1.0-rc.1 although it ranks higher, and even *
    // refuses 1.0.0-alpha.
    const Case cases[] = {
        {"^1.2.3", "1.2.3", true},
        {"^1.2.3", "1.9.0", true},
        {"^1.2.3", "2.0.0", false},
        {"^1.2.3", "1.2.2", false},
        {"^0.2.3", "0.2.9", true},
        {"^0.2.3", "0.3.0", false},
        {"^0.0.3", "0.0.3", true},
        {"^0.0.3", "0.0.4", false},
        {"^1.2", "1.9.9", true},
        {"^0", "0.9.0", true},
        {"^0", "1.0.0", false},
        {"1.2", "1.3.0", true},
        {"~1.2.3", "1.2.9", true},
        {"~1.2.3", "1.3.0", false},
        {"~1.2", "1.2.0", true},
        {"~1", "1.9.0", true},
        {"~1", "2.0.0", false},
        {"=1.2", "1.2.7", true},
        {"=1.2", "1.3.0", false},
        {"=1.2.3", "1.2.3", true},
        {">1.2", "1.2.9", false},
        {">1.2", "1.3.0", true},
        {">1.2.3", "1.2.4", true},
        {"<=1.2", "1.2.9", true},
        {"<=1.2", "1.3.0", false},
        {"<1.2", "1.1.9", true},
        {"<1.2", "1.2.0", false},
        {">=0.1", "0.1.5", true},
        {">=0.2", "0.1.5", false},
        {"*", "7.0.0", true},
        {"1.*", "1.4.0", true},
        {"1.*", "2.0.0", false},
        {"1.2.*", "1.2.8", true},
        {"1.2.*", "1.3.0", false},
        {">=1.0, <2.0", "1.5.0", true},
        {">=1.0, <2.0", "2.0.0", false},
        {"^1.0", "1.1.0-rc.1", false},
        {">=1.1.0-rc.0", "1.1.0-rc.1", true},
        {">=1.0.0-rc.0", "1.1.0-rc.1", false},
        {"*", "1.0.0-alpha", false},
    };
    for (const Case& c : cases) {
        auto requirement = parse_requirement(c.requirement);
        ASSERT_TRUE(requirement) << c.requirement << ": " << requirement.error().text();
        EXPECT_EQ(requirement->matches(v(c.version)), c.matches)
            << c.requirement << " " << c.version;
    }
}

TEST(Semver, RequirementsInNormalForm) {
    // A bare version gains its implied caret, spacing becomes ", " between comparators, and x
    // turns into *. Omitted numbers stay omitted: "1.2" gives "^1.2", not "^1.2.0".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {">=0.2", ">=0.2"},
        {"1.2", "^1.2"},
        {" >= 1.0 ,<2", ">=1.0, <2"},
        {"=1.2.3-rc.1", "=1.2.3-rc.1"},
        {"1.*", "1.*"},
        {"1.2.x", "1.2.*"},
        {"*", "*"},
        {"~0", "~0"},
    };
    for (auto [text, normal] : cases) {
        auto parsed = parse_requirement(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->text(), normal) << text;
    }
}

TEST(Semver, RequirementsRefused) {
    // A trailing comma leaves an empty comparator behind it, which fails just as an empty text
    // does. A wildcard is refused after an operator or with a number following it, and a
    // pre-release is refused unless all three numbers are there.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {"", "empty comparator"},
        {">=1.0,", "empty comparator"},
        {">=", "expected a version after the operator"},
        {"1.2-rc", "a pre-release needs all three version numbers"},
        {"1.2.3.4", "unexpected more than three version numbers"},
        {">=*", "unexpected wildcard after operator"},
        {"*.1", "unexpected wildcard in major version number"},
        {"garbage", "unexpected character in major version number \"garbage\""},
        {"1.2.3+b", "unexpected build metadata in a requirement"},
    };
    for (auto [text, message] : refused) {
        auto parsed = parse_requirement(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().text(), message) << text;
    }
}

}  // namespace
}  // namespace zuv_circuit
