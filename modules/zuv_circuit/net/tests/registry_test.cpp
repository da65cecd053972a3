/*
 * Checks how the registry client picks its base address, escapes text, builds listing queries,
 * signs requests and turns failures into a `RegistryError`. The first tests need no server; the
 * `ListingTest` ones route a reply on the fake registry, call the client and compare the result or
 * the recorded request. Routes include the query string, so a wrongly built query also misses its
 * reply.
 */
#include "zuv_circuit/net/registry.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "common/fake_registry.hpp"

namespace zuv_circuit {
namespace {

using testing::FakeRegistry;
using testing::ok_json;
using testing::RegistryFixture;
using testing::Reply;

// Exactly 48 characters long; the error columns expected further down are counted from this text.
constexpr std::string_view empty_page = R"({"circuits":[],"total":0,"page":1,"per_page":50})";
constexpr std::string_view empty_hook_page = R"({"hooks":[],"total":0,"page":1,"per_page":50})";

// The target of the last request, below the base address.
std::string last_target(const FakeRegistry& registry) {
    // With no request recorded the result is "(none)", so a comparison fails with readable text
    // instead of reading the back of an empty list.
    const auto log = registry.requests();
    if (log.empty()) return "(none)";
    std::string t = log.back().target;
    return t.starts_with("/api/v1") ? t.substr(7) : t;
}

// An override that is empty, only white space or not valid UTF-8 falls back to the built-in
// address. A usable one is returned untouched, with its outer spaces and trailing slashes;
// dropping slashes is left to `RegistryClient`.
TEST(ApiBaseUrl, UsesAUsableOverrideExactlyAsSet) {
    struct Case {
        const char* set;  // nullptr: unset
        std::string want;
    };
    const std::string builtin(builtin_api_base);
    const Case cases[] = {
        {nullptr, builtin},
        {"", builtin},
        {"   \t", builtin},
        {"\xC2\xA0", builtin},  // a no-break space is white space too
        {"http://x/\xFF", builtin},
        {" http://127.0.0.1:9/api ", " http://127.0.0.1:9/api "},
        {"http://127.0.0.1:9/api//", "http://127.0.0.1:9/api//"},
    };
    for (const Case& c : cases) {
        // The last argument of `setenv` makes it overwrite; without that, the value of the
        // preceding case would stay in force.
        if (c.set) {
            setenv("ZUV_CIRCUIT_API", c.set, 1);
        } else {
            unsetenv("ZUV_CIRCUIT_API");
        }
        EXPECT_EQ(api_base_url(), c.want) << (c.set ? c.set : "unset");
    }
    // The environment belongs to the whole process, so the variable is cleared to keep the last
    // case out of later tests.
    unsetenv("ZUV_CIRCUIT_API");
}

// Escaping works on bytes, not characters, with uppercase hexadecimal digits: the two bytes of é
// become %C3%A9. A space becomes %20, and a plus sign is escaped as %2B.
TEST(UrlEncode, KeepsOnlyTheUnreservedBytes) {
    EXPECT_EQ(url_encode(""), "");
    EXPECT_EQ(url_encode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(url_encode("a/b c"), "a%2Fb%20c");
    EXPECT_EQ(url_encode("\xC3\xA9&?=%+"), "%C3%A9%26%3F%3D%25%2B");
    // The length is given explicitly because a view made from the literal alone would end at its
    // zero byte.
    EXPECT_EQ(url_encode(std::string_view("\0\x7f", 2)), "%00%7F");
}

TEST(RegistryClient, DropsTrailingSlashesAndBuildsPackageAddresses) {
    const RegistryClient slashed("http://r/api//", std::nullopt);
    const RegistryClient plain("http://r/api", std::nullopt);
    EXPECT_EQ(slashed.base(), "http://r/api");
    // A base of nothing but slashes shrinks to the empty string.
    EXPECT_EQ(RegistryClient("///", std::nullopt).base(), "");
    // The slash inside the version becomes %2F, so it cannot split the path into another segment.
    EXPECT_EQ(slashed.circuit_download_url("acme.sky", "1.0.0+b/2"),
              "http://r/api/circuits/acme.sky/releases/1.0.0%2Bb%2F2/download");
    EXPECT_EQ(plain.circuit_download_url("acme.sky", "1.0.0+b/2"),
              slashed.circuit_download_url("acme.sky", "1.0.0+b/2"));
    EXPECT_EQ(plain.hook_download_url("a b", "2"), "http://r/api/hook/a%20b/versions/2/download");
}

using ListingTest = RegistryFixture;

// The order is page, per_page, q, official, platform. The search text is trimmed at its ends but
// keeps inner spaces, so "  sky  box " gives sky%20%20box, and it is left out when nothing
// remains. The platform is sent as given, even when empty. The Hook listing takes no `official`,
// so the same query gives two different addresses.
TEST_F(ListingTest, BuildsTheQueryInItsFixedOrder) {
    registry.route("/circuits?page=1&per_page=50", ok_json(std::string(empty_page)));
    struct Case {
        RegistryQuery query;
        std::string circuits;
        std::string hooks;  // the same query on the Hook listing
    };
    const Case cases[] = {
        {RegistryQuery{}, "/circuits?page=1&per_page=50", "/hook?page=1&per_page=50"},
        {RegistryQuery{.page = 7}, "/circuits?page=7&per_page=50", "/hook?page=7&per_page=50"},
        {RegistryQuery{.search = "  sky  box "}, "/circuits?page=1&per_page=50&q=sky%20%20box",
         "/hook?page=1&per_page=50&q=sky%20%20box"},
        {RegistryQuery{.search = "caf\xC3\xA9"}, "/circuits?page=1&per_page=50&q=caf%C3%A9",
         "/hook?page=1&per_page=50&q=caf%C3%A9"},
        {RegistryQuery{.search = " \t "}, "/circuits?page=1&per_page=50",
         "/hook?page=1&per_page=50"},
        {RegistryQuery{.search = "x", .platform = "windows", .page = 2, .official = true},
         "/circuits?page=2&per_page=50&q=x&official=1&platform=windows",
         "/hook?page=2&per_page=50&q=x&platform=windows"},
        {RegistryQuery{.platform = " a/b"}, "/circuits?page=1&per_page=50&platform=%20a%2Fb",
         "/hook?page=1&per_page=50&platform=%20a%2Fb"},
        {RegistryQuery{.platform = ""},
         "/circuits?page=1&per_page=50&platform=", "/hook?page=1&per_page=50&platform="},
    };
    // The extra slash must vanish, or the targets would hold a double slash and match no route.
    const RegistryClient client(registry.base() + "/", std::nullopt);
    for (const Case& c : cases) {
        registry.route(c.circuits, ok_json(std::string(empty_page)));
        registry.route(c.hooks, ok_json(std::string(empty_hook_page)));
        auto page = client.list_circuits(c.query);
        EXPECT_TRUE(page) << c.circuits << ": " << page.error().message;
        EXPECT_EQ(last_target(registry), c.circuits);
        auto hooks = client.list_hooks(c.query);
        EXPECT_TRUE(hooks) << c.hooks << ": " << hooks.error().message;
        EXPECT_EQ(last_target(registry), c.hooks);
    }
}

// Also pins the escaping of ids in paths: the slash in "a/b" is encoded, while the tilde in "h~1"
// stays.
TEST_F(ListingTest, SignsRequestsOnlyWithAToken) {
    registry.route("/circuits/a%2Fb/releases", ok_json(R"({"releases":[]})"));
    registry.route("/hook/h~1/versions", ok_json(R"({"releases":[]})"));
    ASSERT_TRUE(RegistryClient(registry.base(), "tok").circuit_releases("a/b"));
    ASSERT_TRUE(RegistryClient(registry.base(), std::nullopt).hook_versions("h~1"));
    const auto log = registry.requests();
    // Exactly one request per call; the indexes below rely on it.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].target, "/api/v1/circuits/a%2Fb/releases");
    EXPECT_EQ(log[0].header("authorization"), "Bearer tok");
    EXPECT_EQ(log[0].header("user-agent"), "Zuv/0.1.5 zuv_circuit");
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_FALSE(log[0].has("content-type"));
    EXPECT_EQ(log[1].target, "/api/v1/hook/h~1/versions");
    EXPECT_FALSE(log[1].has("authorization"));
}

TEST_F(ListingTest, DecodesSmallRepliesWholeAndOthersAsTheyStream) {
    const std::string page = R"({"circuits":[],"total":3,"page":2,"per_page":50})"
                             "\n\t ";
    // The same page is sent once plainly and once chunked, and both must decode alike. The line
    // break, tab and spaces after the object are allowed, unlike a second JSON value.
    for (const bool chunked : {false, true}) {
        Reply reply = ok_json(page);
        reply.chunked = chunked;
        registry.route("/circuits?page=2&per_page=50", reply);
        auto got = RegistryClient(registry.base(), std::nullopt).list_circuits({.page = 2});
        ASSERT_TRUE(got) << got.error().message;
        EXPECT_EQ(got->total, 3u);
        EXPECT_EQ(got->page, 2u);
    }
}

// Every failure is one RegistryError; the status is 0 unless a real error
// status came back.
TEST_F(ListingTest, MapsEveryFailureToOneError) {
    struct Case {
        const char* what;
        Reply reply;
        RegistryError want;
    };
    // Column 50 is the opening brace of the extra object: 48 characters of page, one space, then
    // the brace. The streamed reply must report the same position as the plain one.
    Reply trailing_streamed = ok_json(std::string(empty_page) + " {}");
    trailing_streamed.chunked = true;
    Reply truncated = ok_json(std::string(empty_page));
    // Promises 58 bytes but sends 48, so the connection ends while the client still waits for the
    // rest.
    truncated.declared_length = empty_page.size() + 10;
    // An error status keeps its number, and code and message come from the body if it decodes;
    // otherwise they are made from the status. A 200 that cannot be decoded becomes "network" with
    // status 0. The limit for error bodies is 10 MiB here: a body of exactly that size is read,
    // one byte more is not. The missing field is reported at column 34, the closing brace.
    const Case cases[] = {
        {"404 HTML", testing::not_found_html(), {"http_404", "The Circuit API answered 404.", 404}},
        {"403 error body", testing::forbidden(), {"forbidden", "This Circuit is private.", 403}},
        {"401 error body", testing::unauthorized(), {"unauthorized", "Sign in again.", 401}},
        {"500 empty", Reply{.status = 500}, {"http_500", "The Circuit API answered 500.", 500}},
        {"error body of 10 MiB",
         testing::padded_error(502, 10 * 1024 * 1024),
         {"padded", "Padded.", 502}},
        {"error body over 10 MiB",
         testing::padded_error(502, 10 * 1024 * 1024 + 1),
         {"http_502", "The Circuit API answered 502.", 502}},
        {"error body without a message",
         ok_json(R"({"error":{"code":"c"}})", 409),
         {"http_409", "The Circuit API answered 409.", 409}},
        {"trailing JSON",
         ok_json(std::string(empty_page) + " {}"),
         {"network",
          "Couldn't reach the Circuit API: json: trailing characters at line 1 column 50", 0}},
        {"trailing JSON, streamed",
         trailing_streamed,
         {"network",
          "Couldn't reach the Circuit API: json: trailing characters at line 1 column 50", 0}},
        {"empty 200",
         ok_json(""),
         {"network",
          "Couldn't reach the Circuit API: json: EOF while parsing a value at line 1 column 0", 0}},
        {"missing field",
         ok_json(R"({"circuits":[],"total":0,"page":1})"),
         {"network",
          "Couldn't reach the Circuit API: json: missing field `per_page` at line 1 column 34", 0}},
    };
    const RegistryClient client(registry.base(), std::nullopt);
    for (const Case& c : cases) {
        // Each case replaces the reply on the one address that a default query asks for.
        registry.route("/circuits?page=1&per_page=50", c.reply);
        auto got = client.list_circuits({});
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error(), c.want) << c.what << ": " << got.error().message;
    }
    // A body cut short is a read failure, whose wording is the transport's.
    registry.route("/circuits?page=1&per_page=50", truncated);
    auto cut = client.list_circuits({});
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().code, "network");
    EXPECT_EQ(cut.error().status, 0);
    EXPECT_TRUE(cut.error().message.starts_with("Couldn't reach the Circuit API: "));
}

TEST_F(ListingTest, FailsWithoutSendingWhenNothingCanBeSent) {
    // Counted before the call to prove that a refused token sends nothing at all.
    const std::size_t before = registry.requests().size();
    // A control character cannot stand in a header value. The literal is split because "\x01b"
    // would read the b as a further hexadecimal digit and give one byte, 0x1B.
    auto bad_token = RegistryClient(registry.base(),
                                    "a\x01"
                                    "b")
                         .list_circuits({});
    ASSERT_FALSE(bad_token);
    EXPECT_EQ(bad_token.error().code, "network");
    EXPECT_EQ(bad_token.error().status, 0);
    EXPECT_EQ(registry.requests().size(), before);

    // The address is kept before the server stops, so the next call goes to a port that no longer
    // answers. Only the start of the message is checked, as the rest depends on the transport.
    const std::string gone = registry.base();
    registry.stop();
    auto unreachable = RegistryClient(gone, std::nullopt).circuit_releases("a");
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error().code, "network");
    EXPECT_EQ(unreachable.error().status, 0);
    EXPECT_TRUE(unreachable.error().message.starts_with("Couldn't reach the Circuit API: "))
        << unreachable.error().message;
}

}  // namespace
}  // namespace zuv_circuit
