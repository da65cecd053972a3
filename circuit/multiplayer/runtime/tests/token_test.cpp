/*
 * Checks how a play token is asked for and read: the request body, the choice between token and
 * error in a reply, and whole fetches against a fake endpoint. The first two need no service. The
 * fetch test scripts one reply after another, so the order of its steps matters.
 */
#include "zuv_multiplayer/token.hpp"

#include <gtest/gtest.h>

#include "fake_service.hpp"

namespace zuv_multiplayer {
namespace {

using zuv_realtime::testing::FakeService;
using zuv_realtime::testing::TokenReply;

TEST(TokenSource, WritesTheBodyByHandAndMakesFreshSids) {
    // The quote, the tab and the control byte must be escaped, while the two UTF-8 bytes of the
    // accented letter pass through unchanged. Layout and key order count too, as the whole text is
    // compared.
    EXPECT_EQ(token_request_body("e\"1\t\x01\xC3\xA9", "p-1"),
              "{\n  \"environment\": \"e\\\"1\\t\\u0001\xC3\xA9\",\n  \"sid\": \"p-1\"\n}");
    const std::string a = new_sid();
    EXPECT_TRUE(a.starts_with("p-")) << a;
    // The bounds include the "p-" prefix, so they allow 24 to 32 hex digits; the search below
    // starts at 2 to skip it.
    EXPECT_GE(a.size(), 26u);
    EXPECT_LE(a.size(), 34u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef", 2), std::string::npos) << a;
    EXPECT_NE(a, new_sid());
}

TEST(TokenSource, PicksTheTokenOrTheReplysError) {
    struct Case {
        const char* body;
        std::optional<std::string> token;
        std::string error;
    };
    // A string token wins even when it is empty or an error stands beside it. The reply's message
    // is used next, even an empty one, and the general text covers everything else.
    const Case cases[] = {
        {R"({"token":"abc"})", "abc", ""},
        {R"({"token":""})", "", ""},
        {R"({"token":"t","error":{"message":"m"}})", "t", ""},
        {R"({"token":3,"error":{"message":"m"}})", std::nullopt, "m"},
        {R"({"error":{"message":""}})", std::nullopt, ""},
        {R"({"error":"m"})", std::nullopt, "no token in the reply"},
        {"[1]", std::nullopt, "no token in the reply"},
        {"null", std::nullopt, "no token in the reply"},
        {R"("t")", std::nullopt, "no token in the reply"},
    };
    for (const Case& c : cases) {
        auto got = token_from_reply(c.body);
        if (c.token) {
            ASSERT_TRUE(got) << c.body;
            EXPECT_EQ(*got, *c.token);
        } else {
            ASSERT_FALSE(got) << c.body;
            EXPECT_EQ(got.error().text(), c.error);
        }
    }
    EXPECT_FALSE(token_from_reply(""));
    // Text after a complete object makes the reply invalid, even though it holds a token.
    EXPECT_FALSE(token_from_reply(R"({"token":"a"} x)"));
}

TEST(TokenSource, FetchesFromTheEndpoint) {
    FakeService service;
    auto tokens = TokenSource::make(service.token_url(), "env \"1\"");
    auto token = tokens->fetch();
    ASSERT_TRUE(token) << token.error().text();
    EXPECT_EQ(*token, "tok-1");
    auto again = tokens->fetch();
    const auto requests = service.token_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, token_request_body("env \"1\"", tokens->sid()));
    // One source keeps its sid, so repeated fetches send the same body.
    EXPECT_EQ(requests[0].body, requests[1].body);
    EXPECT_EQ(requests[0].user_agent, "Zuv/0.1.5 zuv_multiplayer");
    EXPECT_EQ(requests[0].content_type, "application/json; charset=utf-8");

    service.script_token(TokenReply{401, R"({"error":{"message":"m"}})"});
    auto refused = tokens->fetch();
    ASSERT_FALSE(refused);
    // With a refusing status the code must appear in the error; with status 200 the reply's
    // message is the entire text.
    EXPECT_NE(refused.error().text().find("401"), std::string::npos) << refused.error().text();
    service.script_token(TokenReply{200, R"({"error":{"message":"m"}})"});
    EXPECT_EQ(tokens->fetch().error().text(), "m");
    service.script_token(TokenReply{200, ""});
    EXPECT_FALSE(tokens->fetch());

    auto empty = TokenSource::make("", "e");
    // An empty address gives a hint for the user instead of a token.
    EXPECT_EQ(empty->fetch().error().text(), "set the backend token URL in Project → Multiplayer");
    EXPECT_NE(empty->sid(), tokens->sid());
    service.stop();
}

}  // namespace
}  // namespace zuv_multiplayer
