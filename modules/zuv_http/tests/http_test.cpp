/*
 * Runs the client over real loopback connections against an in-process server whose handler each
 * test supplies. The tests cover what is sent, how the body is streamed and limited, and how
 * failures and cancellation surface, either from open() or later from a read. The last test checks
 * the reason phrases without a server. Each fake is declared before the replies that use it, so
 * the replies close their connections before it stops.
 */
#include "zuv_http/http.hpp"

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "zuv_http/testing/http_fake.hpp"

namespace zuv_http {
namespace {

using testing::HttpFake;
using Fake = testing::Reply;

// Leaves the method at Get, with no body and no cancel flag; tests adjust the returned copy.
Request get(std::string url) {
    return Request{.url = std::move(url), .user_agent = "Zuv/test"};
}

TEST(Reply, SendsTheRequestAsGivenAndReadsAnyStatusAsAReply) {
    HttpFake fake([](const testing::Request& r) {
        // Echoing the method in the body shows which verb reached the server.
        return Fake{.status = r.target == "/missing" ? 404u : 201u, .body = "<html>" + r.method};
    });
    Request patch{.method = Method::Patch,
                  .url = fake.url("/jobs/1"),
                  .headers = {{"content-type", "application/json"}},
                  .body = R"({"a":1})",
                  .user_agent = "Zuv/test"};
    auto sent = Reply::open(patch, 100);
    ASSERT_TRUE(sent) << sent.error().text();
    EXPECT_EQ((*sent)->status(), 201u);
    // "<html>" is 6 bytes and "PATCH" 5, hence 11.
    EXPECT_EQ((*sent)->content_length(), 11u);
    EXPECT_EQ(*(*sent)->read_all(), "<html>PATCH");

    auto missing = Reply::open(get(fake.url("/missing")), 100);
    // A 404 still makes open() succeed; only a missing reply is an error.
    ASSERT_TRUE(missing);
    EXPECT_EQ((*missing)->status(), 404u);
    EXPECT_EQ(*(*missing)->read_all(), "<html>GET");

    const auto log = fake.requests();
    // The fake logs a request before answering it, so both entries are present once both replies
    // have been read.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "PATCH");
    EXPECT_EQ(log[0].target, "/jobs/1");
    EXPECT_EQ(log[0].body, R"({"a":1})");
    EXPECT_EQ(log[0].header("content-type"), "application/json");
    EXPECT_EQ(log[0].header("user-agent"), "Zuv/test");
    EXPECT_EQ(log[1].method, "GET");
    EXPECT_FALSE(log[1].has("content-type"));
}

// The body is pulled in pieces as the caller asks, declared or chunked, and
// the limit is inclusive.
TEST(Reply, StreamsTheBodyUnderItsLimit) {
    // Larger than the fake's 65536-byte writes, so the body goes out in four sends (three full
    // ones and 3392 bytes) and has to be read in many pieces.
    const std::string body(200'000, 'b');
    struct Case {
        Fake reply;
        std::uint64_t limit;
        bool whole;
    };
    // Each framing is tried at exactly the body's size and at one byte less, which pins the limit
    // as inclusive.
    const Case cases[] = {
        {Fake{.body = body}, 200'000, true},
        {Fake{.body = body, .chunked = true}, 200'000, true},
        {Fake{.body = body}, 199'999, false},
        {Fake{.body = body, .chunked = true}, 199'999, false},
    };
    for (const Case& c : cases) {
        HttpFake fake([&](const testing::Request&) { return c.reply; });
        auto reply = Reply::open(get(fake.url("/")), c.limit);
        ASSERT_TRUE(reply) << reply.error().text();
        // A chunked reply declares no length, so the optional must be empty there.
        EXPECT_EQ((*reply)->content_length().has_value(), !c.reply.chunked);
        std::string got;
        char piece[1000];
        zuv_json::ByteStream::Outcome outcome;
        // Stops at a count of 0, the normal end, or at Failed, whose count is also 0 so that the
        // append adds nothing.
        do {
            outcome = (*reply)->read(piece);
            EXPECT_LE(outcome.count, sizeof piece);
            got.append(piece, outcome.count);
        } while (outcome.status == zuv_json::ByteStream::Outcome::Status::Read &&
                 outcome.count > 0);
        if (c.whole) {
            EXPECT_EQ(got, body);
            EXPECT_FALSE((*reply)->over_limit());
        } else {
            EXPECT_EQ(outcome.status, zuv_json::ByteStream::Outcome::Status::Failed);
            EXPECT_EQ(outcome.failure, "the body is longer than 199999 bytes");
            EXPECT_TRUE((*reply)->over_limit());
            // Only an upper bound can be checked: the arriving block that crosses the limit is
            // refused whole, and its size depends on how the bytes came in.
            EXPECT_LE(got.size(), 199'999u);
        }
    }
}

TEST(Reply, AShortBodyIsAReadFailure) {
    // Declares 1000 bytes, sends 9 and closes, which libcurl reports as an incomplete transfer.
    HttpFake fake(
        [](const testing::Request&) { return Fake{.body = "only this", .declared_length = 1000}; });
    auto reply = Reply::open(get(fake.url("/")), 10'000);
    ASSERT_TRUE(reply);
    auto body = (*reply)->read_all(1000);
    ASSERT_FALSE(body);
    // Tells a cut connection apart from a body that was too long.
    EXPECT_FALSE((*reply)->over_limit());
    EXPECT_FALSE(body.error().text().empty());
}

// No connection is made for a request that cannot be sent.
TEST(Reply, FailsWithoutAReply) {
    HttpFake fake([](const testing::Request&) { return Fake{}; });
    Request bad_header = get(fake.url("/"));
    bad_header.headers = {{"authorization", "Bearer a\nb"}};
    auto refused = Reply::open(bad_header, 10);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "the value of the header `authorization` holds a control character");
    Request tab = get(fake.url("/"));
    tab.headers = {{"authorization", "Bearer a\tb"}};
    EXPECT_TRUE(Reply::open(tab, 10));
    // Only the request with the tab was logged, so the one with the line break never reached the
    // server.
    EXPECT_EQ(fake.request_count(), 1u);

    // The ftp scheme is refused by the protocol list set in open(), with no server needed.
    EXPECT_FALSE(Reply::open(get("ftp://127.0.0.1/x"), 10));
    EXPECT_FALSE(Reply::open(get("not an address"), 10));
    const std::string closed = fake.url("/");
    // stop() closes the listening socket, so the next connection to that port is refused.
    fake.stop();
    auto unreachable = Reply::open(get(closed), 10);
    ASSERT_FALSE(unreachable);
    // Finding the host in the text shows that libcurl's detailed message was passed on, not just
    // the generic one for the error code.
    EXPECT_NE(unreachable.error().text().find("127.0.0.1"), std::string::npos)
        << unreachable.error().text();
}

// Pieces written over time arrive as they are written; a cancel flag ends
// a call that would otherwise wait on a reply held open, before its head
// or in its body.
TEST(Reply, PiecesArriveOverTimeAndACancelEndsAHeldReply) {
    HttpFake fake([](const testing::Request& r) {
        if (r.target == "/silent") return Fake{.silent = true};
        // The pieces make the reply chunked. Only "/held" omits the closing chunk, so its body
        // never ends by itself.
        return Fake{.body = "a",
                    .pieces = {"b", "c"},
                    .piece_gap = std::chrono::milliseconds(20),
                    .hold_open = r.target == "/held"};
    });
    auto streamed = Reply::open(get(fake.url("/stream")), 100);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(*(*streamed)->read_all(), "abc");

    // "/held" gets its head, so the cancel ends read_all(); "/silent" sends nothing, so it ends
    // open().
    for (const std::string_view path : {"/held", "/silent"}) {
        SCOPED_TRACE(path);
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        Request held = get(fake.url(path));
        held.cancel = cancel;
        std::thread stopper([cancel] {
            // Longer than the two 20 ms gaps between pieces, so "/held" should have sent
            // everything and be idle when the flag is set.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            cancel->store(true);
        });
        auto reply = Reply::open(held, 100);
        // Folds both outcomes into one result, so the same checks serve a failure of open() and
        // one of read_all().
        zuv_base::Result<std::string> body =
            reply ? (*reply)->read_all() : std::unexpected(reply.error());
        // Joined before the ASSERT, which returns from the test on failure; destroying a joinable
        // std::thread would terminate the process.
        stopper.join();
        ASSERT_FALSE(body);
        EXPECT_EQ(body.error().text(), "the request was cancelled");
    }
}

TEST(ReasonPhrase, NamesStandardStatusesOnly) {
    EXPECT_EQ(reason_phrase(404), "Not Found");
    EXPECT_EQ(reason_phrase(403), "Forbidden");
    EXPECT_EQ(reason_phrase(500), "Internal Server Error");
    // 299 lies in the success range but has no phrase: there is no fallback by class of status.
    EXPECT_EQ(reason_phrase(299), "<unknown status code>");
    EXPECT_EQ(reason_phrase(0), "<unknown status code>");
}

}  // namespace
}  // namespace zuv_http
