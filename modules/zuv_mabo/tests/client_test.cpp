// The assistant's client against the fake assistant service: the device
// sign-in to a saved token, the account, a streamed chat and its cancel,
// and a sign-out that is never answered.

#include "zuv_mabo/client.hpp"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "fake_assistant.hpp"
#include "zuv_mabo/token.hpp"

namespace zuv_mabo {
namespace {

using testing::FakeAssistant;
using testing::kFakeToken;

// Runs the client over real HTTP against a fake service and checks both the events it reports and
// the requests the fake logged. A test starts a call, then pump() polls the client into `events`,
// which all<T>() filters by type and seen<T>() turns into a condition to wait for. `events` keeps
// growing through a test, so waiting for a second event of the same type needs a clear() first.
// The fake sets ZUV_MABO_API when it is built, so service_address() names it in every test body.
class ClientTest : public ::testing::Test {
  protected:
    ClientTest() {
        // The process id keeps test programs running at the same time apart. The folder is removed
        // but not created, so saving a token has to cope with a missing one.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("mabo_client_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
    }
    ~ClientTest() override { std::filesystem::remove_all(folder); }

    // Polls until `until` holds of the events so far, at most 5 s.
    void pump(MaboClient& client, const std::function<bool()>& until) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the first poll, so one that already holds returns at once
        // without taking any new reports.
        while (!until() && std::chrono::steady_clock::now() < deadline) {
            for (Event& e : client.poll()) events.push_back(std::move(e));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(until()) << "the client never reported what was awaited";
    }
    template <typename T>
    std::vector<T> all() const {
        std::vector<T> found;
        for (const Event& e : events)
            if (auto* t = std::get_if<T>(&e)) found.push_back(*t);
        return found;
    }
    template <typename T>
    std::function<bool()> seen() {
        // Searches `events` again at each call, so it notices what pump() has added since the
        // condition was made.
        return [this] { return !all<T>().empty(); };
    }

    // Outlives the clients, which are locals of the test bodies and so are gone before the
    // fixture's members are destroyed.
    FakeAssistant service;
    std::filesystem::path folder;
    std::vector<Event> events;
};

TEST_F(ClientTest, DeviceSignInSavesTheTokenPrivatelyAndSignsLaterRequests) {
    const auto token_file = folder / "Zuv" / "mabo_token";
    // Takes the address through service_address() rather than from the fake, so the environment
    // variable is tested too.
    MaboClient client(service_address(), std::nullopt, token_file);
    EXPECT_EQ(client.address(), service.address()) << "ZUV_MABO_API names the service";
    client.begin_sign_in("Zuv Editor (linux)");
    // The polling inside pump() also does the saving: the worker only hands the token over, and
    // poll() stores it on this thread.
    pump(client, seen<SignedIn>());

    const auto codes = all<SignInCode>();
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].code.user_code, "WDJB-MJHT");
    EXPECT_EQ(codes[0].code.verification_url, "https://example.com/activate");
    EXPECT_EQ(service.requests_to("/device/token").size(), 3u) << "pending twice, then the token";
    EXPECT_NE(service.requests_to("/device/code")[0].body.find("Zuv Editor (linux)"),
              std::string::npos);

    EXPECT_TRUE(client.signed_in());
    EXPECT_EQ(read_saved_token(token_file), kFakeToken);
    struct stat file {};
    struct stat dir {};
    ASSERT_EQ(::stat(token_file.c_str(), &file), 0);
    ASSERT_EQ(::stat(token_file.parent_path().c_str(), &dir), 0);
    // The mask drops the file type bits and leaves the permissions: 0600 lets only the owner read
    // and write, and 0700 below lets only the owner enter the folder.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    // Has to run before fetch_account(), whose request does carry the token and would fail this
    // check.
    for (const auto& r : service.requests())
        EXPECT_FALSE(r.has("authorization")) << "nothing of the sign-in is signed: " << r.target;

    client.fetch_account();
    pump(client, seen<AccountRead>());
    const Account account = all<AccountRead>()[0].account;
    EXPECT_EQ(account.credits, 100u);
    EXPECT_EQ(account.top_up_url, "https://example.com/top-up");
    EXPECT_EQ(service.requests_to("/account")[0].header("authorization"), "Bearer " + kFakeToken);
}

TEST_F(ClientTest, ACodeOfAnyLifeTheServiceGivesIsWaitedFor) {
    // The longest life a reply can state, in seconds.
    zuv_http::testing::HttpFake lasting([](const zuv_http::testing::Request& r) {
        if (r.target == "/device/code") {
            // 18446744073709551615 is 2^64 - 1. Read as a signed 64-bit number it would be -1, and
            // added to a clock it would overflow; either could make the code look expired at once
            // and end in SignInFailed.
            return zuv_http::testing::json_reply(
                R"({"device_code":"d-1","user_code":"U-1","verification_url":"v",)"
                R"("interval":0,"expires_in":18446744073709551615})");
        }
        return zuv_http::testing::json_reply(R"({"token":")" + kFakeToken + R"("})");
    });
    MaboClient client(lasting.url(), std::nullopt, std::nullopt);
    client.begin_sign_in("Zuv Editor (linux)");
    pump(client, seen<SignedIn>());
    EXPECT_TRUE(all<SignInFailed>().empty());
    EXPECT_TRUE(client.signed_in());
}

TEST_F(ClientTest, ACancelledSignInStopsPollingAndKeepsNoToken) {
    const auto token_file = folder / "mabo_token";
    MaboClient client(service.address(), std::nullopt, token_file);
    client.begin_sign_in("Zuv Editor (linux)");
    pump(client, seen<SignInCode>());
    client.cancel_sign_in();
    const std::size_t polls = service.requests_to("/device/token").size();
    // Gives a worker that was still polling time to show it. The poll() that follows matters as
    // well, since a token that had arrived would only be taken there.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (Event& e : client.poll()) events.push_back(std::move(e));
    // One request may already have been on its way when the cancel came, hence the extra one.
    EXPECT_LE(service.requests_to("/device/token").size(), polls + 1);
    EXPECT_TRUE(all<SignedIn>().empty());
    EXPECT_FALSE(client.signed_in());
    EXPECT_FALSE(std::filesystem::exists(token_file));
}

TEST_F(ClientTest, SavedTokensHaveTheTokensFormOnly) {
    const auto token_file = folder / "mabo_token";
    // A token is "zmt_" and 40 more characters, 44 in all, so these lengths are one short and one
    // over.
    for (const std::size_t length : {43u, 45u}) {
        SCOPED_TRACE(length);
        const std::string wrong = "zmt_" + std::string(length - 4, 'a');
        EXPECT_FALSE(save_token(token_file, wrong));
        std::filesystem::create_directories(folder);
        // Written past save_token(), which refuses this text, so that reading is shown to check
        // the form by itself. The temporary stream closes at the end of the statement, so the text
        // is in the file before it is read.
        std::ofstream(token_file) << wrong;
        EXPECT_EQ(read_saved_token(token_file), std::nullopt);
    }
    ASSERT_TRUE(save_token(token_file, kFakeToken));
    EXPECT_EQ(read_saved_token(token_file), kFakeToken);
    ASSERT_TRUE(forget_token(token_file));
    EXPECT_FALSE(std::filesystem::exists(token_file));
    EXPECT_TRUE(forget_token(token_file)) << "a missing file is already forgotten";
}

TEST_F(ClientTest, AChatStreamsItsLinesAsEventsInOrder) {
    MaboClient client(service.address(), kFakeToken, std::nullopt);
    const ChatRequest asked{.mode = "buddy",
                            .messages = {{Role::user, "Make a door"}},
                            .context = zuv_json::Value("scene")};
    const std::uint64_t id = client.chat(asked, nullptr);
    // The fake sends its "done" line last and events keep their order, so the text, proposal and
    // credits are all in `events` by now.
    pump(client, seen<ChatDone>());

    std::string text;
    for (const ChatText& t : all<ChatText>()) {
        EXPECT_EQ(t.chat, id);
        text += t.text;
    }
    // Only the joined text is compared, not how many events it came in.
    EXPECT_EQ(text, "Here is a Diagram for you.");
    ASSERT_EQ(all<ChatProposal>().size(), 1u);
    EXPECT_EQ(all<ChatProposal>()[0].proposal.text, testing::kProposedDiagram);
    EXPECT_EQ(all<ChatProposal>()[0].proposal.kind, "diagram");
    ASSERT_EQ(all<ChatCredits>().size(), 1u);
    EXPECT_EQ(all<ChatCredits>()[0].used, 3u);
    EXPECT_EQ(all<ChatCredits>()[0].balance, 97u);

    const auto sent = service.requests_to("/chat");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("authorization"), "Bearer " + kFakeToken);
    auto body = zuv_json::Value::parse(sent[0].body);
    ASSERT_TRUE(body);
    // chat_body() makes both sides, so this shows only that its result is what gets sent; the next
    // line checks a field against a literal.
    EXPECT_EQ(*body, *zuv_json::Value::parse(chat_body(asked)));
    EXPECT_EQ(body->find("mode")->if_string() ? *body->find("mode")->if_string() : "", "buddy");
}

TEST_F(ClientTest, ServiceErrorsAndCancelEndTheChat) {
    MaboClient client(service.address(), kFakeToken, std::nullopt);
    service.set_chat(testing::ChatReply::out_of_credits);
    client.chat({.mode = "buddy", .messages = {{Role::user, "hi"}}}, nullptr);
    pump(client, seen<ChatDone>());
    ASSERT_EQ(all<ChatError>().size(), 1u);
    EXPECT_EQ(all<ChatError>()[0].code, "out_of_credits");
    EXPECT_EQ(all<ChatError>()[0].message, "You have no credits left.");

    // Without this the first chat's ChatDone would satisfy the last wait at once, and its
    // ChatError would fail the final check.
    events.clear();
    service.set_chat(testing::ChatReply::slow);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    client.chat({.mode = "buddy", .messages = {{Role::user, "hi"}}}, cancel);
    // Text having arrived shows that the reply is under way. The fake then holds it open, so the
    // ChatDone awaited below comes from the cancel and not from the reply's end.
    pump(client, seen<ChatText>());
    cancel->store(true);
    pump(client, seen<ChatDone>());
    EXPECT_TRUE(all<ChatError>().empty()) << "a cancel is no error";
}

TEST_F(ClientTest, AnErrorWithoutAMessageStillSaysSomething) {
    zuv_http::testing::HttpFake terse([](const zuv_http::testing::Request&) {
        // The event has no "message" key, only a near miss. The body also has neither a closing
        // newline nor a "done" line, so the last line must still be read and ChatDone must follow
        // from the reply ending.
        return zuv_http::testing::Reply{
            .status = 200, .body = R"({"type":"error","code":"busy","messaga":"Try later."})"};
    });
    MaboClient client(terse.url(), kFakeToken, std::nullopt);
    client.chat({.mode = "chat", .messages = {{.role = Role::user, .text = "hi"}}}, nullptr);
    pump(client, seen<ChatDone>());
    const auto errors = all<ChatError>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, "busy");
    EXPECT_EQ(errors[0].message, "The assistant sent an error without a message.");
}

TEST_F(ClientTest, NoReplyAtAllSaysZuvCouldNotConnect) {
    // A port nothing listens on: the transport fails before any reply, as
    // it does offline; its own words ("Couldn't connect to server", "Could
    // not resolve host") stay in the log.
    MaboClient client("http://127.0.0.1:1", kFakeToken, std::nullopt);
    client.begin_sign_in("Zuv Editor (linux)");
    pump(client, seen<SignInFailed>());
    // The sign-in puts its own words before the shared text, while the chat below reports that
    // text alone.
    EXPECT_EQ(all<SignInFailed>()[0].message,
              "Couldn't start the sign-in: " + std::string(kNoConnection));
    client.chat({.mode = "buddy", .messages = {{Role::user, "hi"}}}, nullptr);
    pump(client, seen<ChatDone>());
    ASSERT_EQ(all<ChatError>().size(), 1u);
    EXPECT_EQ(all<ChatError>()[0].message, kNoConnection);
}

TEST_F(ClientTest, SignOutIsNotAwaitedAndLaterRequestsGoUnsigned) {
    {
        MaboClient client(service.address(), kFakeToken, std::nullopt);
        const auto before = std::chrono::steady_clock::now();
        client.sign_out();
        // Follows sign_out() directly, while that request may not have gone out yet; the check
        // after the scope shows it was still signed with the token.
        client.forget_token();
        // The fake never answers /sign_out, so a client that waited for the reply would overrun
        // this limit.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
        EXPECT_FALSE(client.signed_in());
        client.fetch_account();
        pump(client, seen<AccountFailed>());
        // The client's own prefix, then the message from the body of the fake's 401 reply.
        EXPECT_EQ(all<AccountFailed>()[0].message, "Couldn't read the account: Sign in first");
        // Waits on the fake's log because a sign-out reports no event. Leaving the scope sooner
        // could cancel the request before it arrived.
        pump(client, [&] { return !service.requests_to("/sign_out").empty(); });
        // Leaving the scope cancels the sign-out still waiting for its answer.
    }
    const auto out = service.requests_to("/sign_out");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].header("authorization"), "Bearer " + kFakeToken);
    EXPECT_FALSE(service.requests_to("/account")[0].has("authorization"));
}

}  // namespace
}  // namespace zuv_mabo
