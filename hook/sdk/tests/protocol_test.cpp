/*
 * Checks how one line of a hook's output becomes an Event and how secrets are masked in a line.
 * parse_event_line has no error result: a line that isn't a well-formed event comes back as a log
 * event holding its own text. redact_secrets works on plain text, first with the secrets it is
 * given and also by key words such as "password" that announce a value.
 */
#include "zuv_hook/protocol.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace zuv_hook {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Event; inside the unnamed namespace below it would not be found. Log events print their text
// because a wrongly refused line ends up as one.
void PrintTo(const Event& event, std::ostream* os) {
    if (const auto* log = std::get_if<Event::Log>(&event.value)) {
        *os << "log \"" << log->line << "\"";
    } else {
        *os << "event of kind " << event.value.index();
    }
}

namespace {

Event log(std::string line) {
    return Event{Event::Log{std::move(line)}};
}

TEST(ParseEventLine, Events) {
    struct Case {
        std::string_view line;
        Event event;
    };
    // The empty detail and the two empty optionals are what a check gets when its line leaves
    // those keys out.
    Event::Check check{"steamcmd", "Builds",           "SteamCMD",   CheckStatus::Missing,
                       "",         Fulfilment::Manual, std::nullopt, std::nullopt};
    // Its line gives no fulfilment, which reads as Local.
    Event::Check plain_check{
        "c", "s", "l", CheckStatus::Ready, "", Fulfilment::Local, std::nullopt, std::nullopt};
    // Keys may come in any order, even with "type" last, and white space around the object is
    // accepted. The integer 1 reads as the fraction 1.0, null as no fraction. A status may also be
    // written as an object with one key that holds null. Unknown keys such as "extra" are skipped,
    // and white space inside a log's text is kept.
    const Case cases[] = {
        {R"({"type":"progress","message":"Building","fraction":0.5})",
         Event{Event::Progress{"Building", 0.5f}}},
        {R"( {"message":"Building","fraction":1,"type":"progress"}  )",
         Event{Event::Progress{"Building", 1.0f}}},
        {R"({"type":"progress","message":"m","fraction":null})", Event{Event::Progress{"m", {}}}},
        {R"({"type":"log","line":"  Copying your game…  "})", log("  Copying your game…  ")},
        {R"({"type":"check","id":"steamcmd","section":"Builds","label":"SteamCMD",)"
         R"("status":"missing","fulfilment":"manual"})",
         Event{check}},
        {R"({"type":"check","id":"c","section":"s","label":"l","status":{"ready":null},)"
         R"("field":null,"url":null,"extra":{"deep":[null]}})",
         Event{plain_check}},
        {R"({"type":"artifact","label":"Windows","path":"Game.exe"})",
         Event{Event::Artifact{"Windows", "Game.exe"}}},
        {R"({"type":"need","need":"sign-in","message":"Sign in"})",
         Event{Event::Need{NeedKind::SignIn, "Sign in", std::nullopt}}},
        {R"({"type":"result","ok":true,"message":"Done.","platform_build":"42"})",
         Event{Event::Result{true, "Done.", "", "42", std::nullopt}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_event_line(c.line), c.event) << c.line;
    }
}

// Lines that are no event: each is a log line of itself, less its trailing
// white space.
TEST(ParseEventLine, LogLines) {
    EXPECT_EQ(parse_event_line(" \t "), log(""));
    // A repeated key spoils the line even when the key is unknown, like "z". Null is accepted for
    // values that may be absent, such as fraction or url, but not for details, detail or
    // fulfilment, which may be left out yet not nulled. Type and status names are matched exactly,
    // including case and hyphens.
    const std::string_view lines[] = {
        "",
        "  hello",
        "[\"type\",\"log\"]",
        R"({"type":"log"})",
        R"({"type":"Progress","message":"m"})",
        R"({"type":"build","message":"m"})",
        R"({"type":0,"message":"m"})",
        R"({"message":"m"})",
        R"({"type":"log","type":"log","line":"x"})",
        R"({"type":"log","line":"x"} trailing)",
        R"({"type":"log","line":"x","line":"x"})",
        R"({"type":"log","line":"x","z":1,"z":1})",
        R"({"type":"progress","message":"m","z":[],"fraction":0.5,"z":{}})",
        R"({"type":"log","line":null})",
        R"({"type":"progress","message":"m","fraction":"0.5"})",
        R"({"type":"result","ok":1,"message":"m"})",
        R"({"type":"result","ok":"true","message":"m"})",
        R"({"type":"result","ok":true,"message":"m","details":null})",
        R"({"type":"check","id":"c","section":"s","label":"l","status":"READY"})",
        R"({"type":"check","id":"c","section":"s","label":"l","status":"needs_attention"})",
        R"({"type":"check","id":"c","section":"s","label":"l","status":0})",
        R"({"type":"check","id":"c","section":"s","label":"l","status":{"ready":1}})",
        R"({"type":"check","id":"c","section":"s","label":"l","status":"ready","detail":null})",
        R"({"type":"check","id":"c","section":"s","label":"l","status":"ready","fulfilment":null})",
        R"({"type":"need","need":"tool"})",
        R"({"type":"log","line":"x")",
    };
    for (std::string_view line : lines) {
        // The padding ends in a no-break space, so trimming has to cover Unicode white space and
        // not just ASCII. Leading spaces, as in "  hello", must survive.
        std::string padded = std::string(line) + " \t\u00a0";
        EXPECT_EQ(parse_event_line(padded), log(std::string(line))) << line;
    }
}

TEST(ParseEventLine, FractionIsTheNearestF32) {
    // The doubled braces are fmt's escape for literal ones. If the line were taken as a log,
    // std::get would throw and fail the test, and a missing fraction shows up as 0.
    auto fraction = [](std::string_view number) {
        Event e = parse_event_line(
            fmt::format(R"({{"type":"progress","message":"m","fraction":{}}})", number));
        return std::get<Event::Progress>(e.value).fraction.value_or(0.0f);
    };
    EXPECT_EQ(fraction("0.1"), 0.1f);
    EXPECT_EQ(fraction("3.4028235e38"), std::numeric_limits<float>::max());
    // A number beyond the float range becomes infinity with its sign; it is neither clamped to the
    // largest float nor a reason to treat the line as a log.
    EXPECT_EQ(fraction("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(fraction("-1e300"), -std::numeric_limits<float>::infinity());
    // This is 2^64 - 1, which a float can't hold; both sides round to 2^64.
    EXPECT_EQ(fraction("18446744073709551615"), 18446744073709551615.0f);
}

TEST(RedactSecrets, Masks) {
    struct Case {
        std::string_view line;
        std::vector<std::string> secrets;
        std::string_view redacted;
    };
    // A given secret needs at least four characters here: "abc" stays, "abcd" is masked, and case
    // matters. Matches are taken from the left without overlap, so "xxxxxx" with the secret "xxxx"
    // leaves "xx". Key words match in any case but need a ':' or '=' after them, and then the
    // whole rest of the line is replaced, with a space before the mask. In "status: token
    // refreshed" the colon comes before the word, so nothing is hidden. "guard code" needs exactly
    // one space, and "auth code" in two words is no key word.
    const Case cases[] = {
        {"nothing to hide", {}, "nothing to hide"},
        {"", {"abcd"}, ""},
        {"key abc here", {"abc"}, "key abc here"},
        {"abcd and abcd", {"abcd"}, "*** and ***"},
        {"xxxxxx", {"xxxx"}, "***xx"},
        {"ABCD abcd", {"abcd"}, "ABCD ***"},
        {"a1b2c3d4 then c3d4", {"a1b2c3d4", "c3d4"}, "*** then ***"},
        {"token=SECRETVALUE", {"SECRETVALUE"}, "token= ***"},
        {"Enter the password: hunter2", {}, "Enter the password: ***"},
        {"TOKEN=abc", {}, "TOKEN= ***"},
        {"Guard Code: 12345", {}, "Guard Code: ***"},
        {"status: token refreshed", {}, "status: token refreshed"},
        {"token expired", {}, "token expired"},
        {"auth code: 123", {}, "auth code: 123"},
        {"guard  code: 123", {}, "guard  code: 123"},
        {"2 passwords changed at 10:30", {}, "2 passwords changed at 10: ***"},
        {"the authcode \"x\" = 9", {}, "the authcode \"x\" = ***"},
        // The earliest separator behind any key word decides, so the token's
        // value does not stay in clear before a later password.
        {"token=ABC password=x", {}, "token= ***"},
        {"password is p=1 and token:2", {}, "password is p= ***"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redact_secrets(c.line, c.secrets), c.redacted) << c.line;
    }
}

}  // namespace
}  // namespace zuv_hook
