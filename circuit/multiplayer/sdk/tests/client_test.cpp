/*
 * Runs realtime links against a scripted fake service and checks what they report and what reaches
 * the other end. Most tests open a link, read its statuses in strict order and then act on the
 * matching session through the service. Back-off runs on a fake clock, so long retry sequences
 * finish at once, while waits for the link's thread and the sockets take real time. Links work on
 * threads of their own, so results are polled for with a wait rather than read directly.
 */
#include "zuv_realtime/client.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_service.hpp"
#include "zuv_realtime/realtime_client.hpp"

namespace zuv_realtime {
namespace {

using testing::FakeService;
using testing::Upgrade;
using testing::wait_until;

// `fetch` is const and may be called from a link's thread, hence the mutable atomic counter.
// `token` and `fail` are plain members, so set them before opening a link.
struct TestTokens : TokenProvider {
    std::string token = "tok-1";
    bool fail = false;
    mutable std::atomic<int> calls{0};
    zuv_base::Result<std::string> fetch() const override {
        ++calls;
        if (fail) return zuv_base::fail("no service");
        return token;
    }
};

// A clock that moves only when the back-off sleeps, so waits of seconds
// pass at once.
struct FakeClock {
    // Shared with the closures made below, so the time outlives the `FakeClock` itself. Tests
    // depend on this when they call `FakeClock{}.options()` on a temporary.
    std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(0);
    LinkOptions options(std::string roots = {}) const {
        LinkOptions o;
        o.extra_roots_pem = std::move(roots);
        auto t = ms;
        o.now = [t] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(*t));
        };
        // Advances the time instead of waiting; the yield gives other threads a turn while a link
        // retries in a tight loop.
        o.sleep = [t](std::chrono::milliseconds d) {
            *t += d.count();
            std::this_thread::yield();
        };
        return o;
    }
};

RealtimeEvent next_event(RealtimeLink& link) {
    std::optional<RealtimeEvent> e;
    EXPECT_TRUE(wait_until([&] { return (e = link.try_event()).has_value(); }));
    return e.value_or(event::Status{status::Closed{"(no event)"}});
}

// Events that are not statuses are thrown away, so read expected messages with `next_event` before
// calling this. A time-out still ends the loop, since the fallback of `next_event` is itself a
// status.
LinkStatus next_status(RealtimeLink& link) {
    while (true) {
        RealtimeEvent e = next_event(link);
        if (auto* s = std::get_if<event::Status>(&e)) return s->status;
    }
}

LinkSettings settings_for(std::string url, std::string scope = "world/w") {
    return LinkSettings{std::move(url), "env1", std::move(scope), std::nullopt, false};
}

TEST(RealtimeLinkAddress, BuildsTheConnectAddressAndThreadName) {
    LinkSettings s = settings_for("wss://h/api/v1/realtime/connect");
    // The slash in the scope goes into the query unescaped.
    EXPECT_EQ(build_connect_url(s),
              "wss://h/api/v1/realtime/connect?environment=env1&scope=world/w");
    s.instance_auto = true;
    s.party = "p9";
    EXPECT_EQ(
        build_connect_url(s),
        "wss://h/api/v1/realtime/connect?environment=env1&scope=world/w&instance=auto&party=p9");
    s.instance_auto = false;
    // An empty party is still sent, unlike a party that is not set.
    s.party = "";
    EXPECT_TRUE(build_connect_url(s).ends_with("&party="));

    // Linux allows 15 bytes for a thread name. The prefix with its space takes 13, which leaves
    // two bytes of the scope.
    EXPECT_EQ(link_thread_name("world/main"), "zuv-realtime wo");
    EXPECT_EQ(link_thread_name("w"), "zuv-realtime w");
    // The two bytes left hold exactly one two-byte character here, so the cut does not split it.
    EXPECT_EQ(link_thread_name("\xC3\xA9t\xC3\xA9"), "zuv-realtime \xC3\xA9");

    // The delay doubles from 500 ms. The sixth would be 16000 and is held at 15000.
    const std::uint64_t delays[] = {500, 1000, 2000, 4000, 8000, 15000, 15000, 15000};
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(backoff_delay_ms(i + 1), delays[i]) << i;
    // A huge attempt number must meet the cap too, not overflow the doubling.
    EXPECT_EQ(backoff_delay_ms(4000000000u), 15000u);
}

TEST(RealtimeLinkAddress, TakesAnAddressApartAndFollowsARedirectFromIt) {
    // An empty `location` tests parsing alone, and an empty `target` means the target is not
    // compared.
    struct Row {
        std::string_view from, location;
        std::string_view host, port, target;  // empty host: refused
    };
    // The accepted rows cover default ports (80 for ws, 443 for wss), brackets taken off an IPv6
    // host, a fragment dropped, and a bare query given the path "/". The refused ones are a step
    // from wss to ws, user info, a port with a letter, and blanks or control characters in any
    // part.
    const Row rows[] = {
        {.from = "wss://h:8443/a?x", .location = "", .host = "h", .port = "8443", .target = ""},
        {.from = "ws://[::1]/", .location = "/b#f", .host = "::1", .port = "80", .target = "/b"},
        {.from = "wss://h", .location = "wss://k?q", .host = "k", .port = "443", .target = "/?q"},
        {.from = "wss://h", .location = "ws://k/", .host = "", .port = "", .target = ""},
        {.from = "ws://h", .location = "ws://u@k/", .host = "", .port = "", .target = ""},
        {.from = "ws://h", .location = "ws://k:8x/", .host = "", .port = "", .target = ""},
        // Each part goes into the upgrade request's head as it stands.
        {.from = "ws://h", .location = "/a\r\nX-Injected: 1", .host = "", .port = "", .target = ""},
        {.from = "ws://h", .location = "/a b", .host = "", .port = "", .target = ""},
        {.from = "ws://h", .location = "ws://k\x7f/", .host = "", .port = "", .target = ""},
        {.from = "ws://h", .location = "ws://k\t:1/", .host = "", .port = "", .target = ""},
    };
    for (const Row& row : rows) {
        const auto from = parse_connect_address(row.from);
        // Each starting address must parse, so a refusal further down can come only from the
        // redirect.
        ASSERT_TRUE(from) << row.from;
        const auto next = row.location.empty() ? from : follow_redirect(*from, row.location);
        if (row.host.empty()) {
            EXPECT_FALSE(next) << row.location;
            continue;
        }
        ASSERT_TRUE(next) << row.location << ": " << next.error();
        EXPECT_EQ(next->host, row.host) << row.location;
        EXPECT_EQ(next->port, row.port) << row.location;
        if (!row.target.empty()) {
            EXPECT_EQ(next->target, row.target) << row.location;
        }
    }
    // The table checks only that a redirect is refused; this pins the wording that the link also
    // reports as its reason.
    EXPECT_EQ(follow_redirect(*parse_connect_address("wss://h"), "ws://k/").error(),
              "refused a redirect from wss to ws");
    // Line breaks are refused in the first address as well, not just in a redirect.
    EXPECT_FALSE(parse_connect_address("ws://h\r\nX-Injected: 1/"));
}

TEST(RealtimeLink, ExchangesFramesAndClosesWithoutACodeOnStop) {
    FakeService service;
    auto tokens = std::make_shared<TestTokens>();
    std::optional<RealtimeLink> link =
        RealtimeLink::open(settings_for(service.ws_url()), tokens, FakeClock{}.options());
    EXPECT_EQ(next_status(*link), LinkStatus(status::Connecting{}));
    EXPECT_EQ(next_status(*link), LinkStatus(status::Connected{}));
    auto session = service.wait_session(0);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->target, "/connect?environment=env1&scope=world/w");
    // The token travels as a second entry in the list of subprotocols, not in the address.
    EXPECT_EQ(session->protocols, "zuv-realtime.v1, tok-1");

    // The thread carries its scope in its (cut) name.
    bool named = false;
    // On Linux each thread of the process has a directory here whose `comm` file holds its name.
    // The link must still be open, or its thread would be gone from the list.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        named = named || name == "zuv-realtime wo";
    }
    EXPECT_TRUE(named);

    // Three messages, the third malformed: two events, and the link stays.
    session->push({FakeService::Out::Kind::Frame, Bytes{0x8f, 0x83, 5, 0, 0, 0, 0x80}, {}});
    // One frame carries several messages back to back: 0x8f has no body, 0x83 is followed by the
    // object number 5 in little-endian order, and the closing 0x80 is cut short and yields no
    // event.
    EXPECT_TRUE(std::holds_alternative<event::SectorReady>(next_event(*link)));
    EXPECT_EQ(std::get<event::ObjectRemoved>(next_event(*link)).object, 5u);
    // That this frame arrives shows the broken message before it did not end the connection.
    session->push({FakeService::Out::Kind::Frame, Bytes{0x89, 1, 0, 0, 0}, {}});
    EXPECT_EQ(std::get<event::Message89>(next_event(*link)).first, 1u);

    EXPECT_TRUE(link->offer(Bytes{0x06, 1, 2}));
    EXPECT_TRUE(wait_until([&] { return session->frames().size() == 1; }));
    EXPECT_EQ(session->frames()[0], (Bytes{0x06, 1, 2}));

    // Destroying the link is what stops it; the service should then see a close frame.
    link.reset();
    ASSERT_TRUE(wait_until([&] {
        // The session is filled in by the service's side, so the field is read under its lock.
        std::lock_guard lock(session->mutex);
        return session->close_received.has_value();
    }));
    // Two optionals are nested: the outer one says that a close arrived, the inner one holds its
    // code. Here the close came without a code.
    EXPECT_EQ(*session->close_received, std::nullopt);
    service.stop();
}

TEST(RealtimeLink, RetriesWithBackOffAndEndsOnARefusalAfterAFailure) {
    FakeService service;
    FakeClock clock;
    auto failing = std::make_shared<TestTokens>();
    failing->fail = true;
    {
        // The inner scope ends this link before the next ones start using the same clock and
        // service.
        RealtimeLink link =
            RealtimeLink::open(settings_for(service.ws_url()), failing, clock.options());
        const std::uint64_t delays[] = {500, 1000, 2000, 4000, 8000, 15000, 15000};
        // No attempt succeeds, so both the attempt number and the delay keep climbing. The seven
        // waits add up to 45.5 s of fake time.
        for (std::uint32_t i = 0; i < 7; ++i) {
            EXPECT_EQ(next_status(link), LinkStatus(status::Connecting{}));
            EXPECT_EQ(next_status(link),
                      LinkStatus(status::Reconnecting{"couldn't get a token: no service", delays[i],
                                                      i + 1}));
        }
    }

    auto tokens = std::make_shared<TestTokens>();
    // A refusal on a first attempt is retried once; a second one is final.
    service.script_upgrades({{Upgrade::Kind::Refuse, 401, "who are you", {}},
                             {Upgrade::Kind::Refuse, 401, "still no \xFF", {}}});
    // Uses up the two scripted refusals, one for each upgrade request.
    RealtimeLink refused =
        RealtimeLink::open(settings_for(service.ws_url()), tokens, clock.options());
    EXPECT_EQ(next_status(refused), LinkStatus(status::Connecting{}));
    EXPECT_EQ(next_status(refused),
              LinkStatus(status::Reconnecting{"refused (401 Unauthorized): who are you", 500, 1}));
    EXPECT_EQ(next_status(refused), LinkStatus(status::Connecting{}));
    // The body's invalid byte 0xFF comes back as the UTF-8 replacement character, so the reason is
    // valid text.
    EXPECT_EQ(next_status(refused),
              LinkStatus(status::Closed{"refused (401 Unauthorized): still no \xEF\xBF\xBD"}));

    // A wrong subprotocol counts as a failure, so the 403 after it ends the link.
    service.script_upgrades(
        {{Upgrade::Kind::WrongProtocol, 0, "", {}}, {Upgrade::Kind::Refuse, 403, "", {}}});
    // Any earlier failure uses up the one retry, not just an earlier refusal: the first 403 this
    // link meets is final.
    RealtimeLink forbidden =
        RealtimeLink::open(settings_for(service.ws_url()), tokens, clock.options());
    EXPECT_EQ(next_status(forbidden), LinkStatus(status::Connecting{}));
    const LinkStatus wrong = next_status(forbidden);
    ASSERT_TRUE(std::holds_alternative<status::Reconnecting>(wrong));
    EXPECT_NE(std::get<status::Reconnecting>(wrong).reason.find("subprotocol"), std::string::npos);
    EXPECT_EQ(next_status(forbidden), LinkStatus(status::Connecting{}));
    EXPECT_EQ(next_status(forbidden), LinkStatus(status::Closed{"refused (403 Forbidden): "}));

    // An address that cannot be used closes the link at once, since trying it again would give the
    // same result.
    RealtimeLink bad = RealtimeLink::open(settings_for("http://nowhere"), tokens, clock.options());
    EXPECT_EQ(next_status(bad), LinkStatus(status::Connecting{}));
    const LinkStatus closed = next_status(bad);
    ASSERT_TRUE(std::holds_alternative<status::Closed>(closed));
    EXPECT_TRUE(std::get<status::Closed>(closed).reason.starts_with("bad address: "));
    service.stop();
}

TEST(RealtimeLink, FollowsRedirectsButNeverFromSecureToPlain) {
    FakeService service;
    FakeClock clock;
    auto tokens = std::make_shared<TestTokens>();
    service.script_upgrades({{Upgrade::Kind::Redirect, 302, "", std::nullopt},
                             {Upgrade::Kind::Redirect, 307, "", service.ws_url("/elsewhere")}});
    RealtimeLink link = RealtimeLink::open(settings_for(service.ws_url()), tokens, clock.options());
    EXPECT_EQ(next_status(link), LinkStatus(status::Connecting{}));
    // A redirect without a location is an ordinary failure with back-off, not a final refusal.
    EXPECT_EQ(next_status(link),
              LinkStatus(status::Reconnecting{"redirect 302 without a location", 500, 1}));
    EXPECT_EQ(next_status(link), LinkStatus(status::Connecting{}));
    // The 307 is followed within the same attempt, so no second Connecting status appears between.
    EXPECT_EQ(next_status(link), LinkStatus(status::Connected{}));
    auto session = service.wait_session(0);
    // Only the redirected connection becomes a session, and it asks for the path given in the
    // redirect.
    EXPECT_EQ(session->target, "/elsewhere");

    service.script_upgrades({{Upgrade::Kind::Redirect, 307, "", service.ws_url()}});
    // The service's own root is passed in so that the TLS handshake succeeds and the redirect is
    // actually reached.
    RealtimeLink secure = RealtimeLink::open(settings_for(service.wss_url("localhost")), tokens,
                                             clock.options(service.ca_pem()));
    EXPECT_EQ(next_status(secure), LinkStatus(status::Connecting{}));
    EXPECT_EQ(next_status(secure),
              LinkStatus(status::Reconnecting{"refused a redirect from wss to ws", 500, 1}));
    // The refused redirect is retried, and with the script used up the service accepts the secure
    // connection.
    EXPECT_EQ(next_status(secure), LinkStatus(status::Connecting{}));
    EXPECT_EQ(next_status(secure), LinkStatus(status::Connected{}));
    // Three requests for the first link (302, 307 and the one followed) and two for the second. A
    // sixth would mean that the plain address had been contacted after all.
    EXPECT_EQ(service.upgrade_count(), 5u);
    service.stop();
}

TEST(RealtimeLink, ChecksCertificatesAgainstTheTrustedRoots) {
    FakeService service;
    FakeClock clock;
    auto tokens = std::make_shared<TestTokens>();
    // The certificate has to match both a host name and an IP address.
    for (const char* host : {"localhost", "127.0.0.1"}) {
        RealtimeLink trusted = RealtimeLink::open(settings_for(service.wss_url(host)), tokens,
                                                  clock.options(service.ca_pem()));
        EXPECT_EQ(next_status(trusted), LinkStatus(status::Connecting{}));
        EXPECT_EQ(next_status(trusted), LinkStatus(status::Connected{})) << host;
    }
    // No extra root is given here, so the issuer of the service's certificate is unknown.
    RealtimeLink unknown =
        RealtimeLink::open(settings_for(service.wss_url()), tokens, clock.options());
    EXPECT_EQ(next_status(unknown), LinkStatus(status::Connecting{}));
    const LinkStatus failed = next_status(unknown);
    // A certificate failure is retried like a network failure and does not close the link.
    ASSERT_TRUE(std::holds_alternative<status::Reconnecting>(failed));
    EXPECT_TRUE(std::get<status::Reconnecting>(failed).reason.starts_with("TLS: "));
    service.stop();
}

TEST(RealtimeLink, ReconnectsAfterTheServiceClosesOrDrops) {
    FakeService service;
    FakeClock clock;
    auto tokens = std::make_shared<TestTokens>();
    RealtimeLink link = RealtimeLink::open(settings_for(service.ws_url()), tokens, clock.options());
    EXPECT_EQ(next_status(link), LinkStatus(status::Connecting{}));
    EXPECT_EQ(next_status(link), LinkStatus(status::Connected{}));
    // A close without a code, which the link reports with a reason of its own.
    service.wait_session(0)->push({FakeService::Out::Kind::Close, {}, std::nullopt});
    EXPECT_EQ(next_status(link), LinkStatus(status::Reconnecting{"closed by scope", 500, 1}));
    EXPECT_EQ(next_status(link), LinkStatus(status::Connecting{}));
    EXPECT_EQ(next_status(link), LinkStatus(status::Connected{}));
    service.wait_session(1)->push({FakeService::Out::Kind::Close, {}, std::uint16_t{1000}});
    // A close with code 1000 and no text gives an empty reason. The attempt number is 1 again
    // because the connection in between succeeded.
    EXPECT_EQ(next_status(link), LinkStatus(status::Reconnecting{"", 500, 1}));
    EXPECT_EQ(next_status(link), LinkStatus(status::Connecting{}));
    EXPECT_EQ(next_status(link), LinkStatus(status::Connected{}));
    service.wait_session(2)->push({FakeService::Out::Kind::Drop, {}, std::nullopt});
    const LinkStatus dropped = next_status(link);
    ASSERT_TRUE(std::holds_alternative<status::Reconnecting>(dropped));
    // The text for a dropped connection may come from the system, so it is only required not to be
    // empty.
    EXPECT_FALSE(std::get<status::Reconnecting>(dropped).reason.empty());
    service.stop();
}

// A service that stops taking data: the write waiting on it fails the link
// after its time-out, the link reconnects, and dropping the link ends its
// thread instead of leaving it stuck in the write.
TEST(RealtimeLink, AServiceThatStopsReadingFailsTheWriteAndTheLinkReconnects) {
    FakeService service;
    auto tokens = std::make_shared<TestTokens>();
    LinkOptions options = FakeClock{}.options();
    // A short limit keeps the test quick; the value appears again in the expected reason.
    options.write_timeout = std::chrono::milliseconds(300);
    std::optional<RealtimeLink> link =
        RealtimeLink::open(settings_for(service.ws_url()), tokens, options);
    EXPECT_EQ(next_status(*link), LinkStatus(status::Connecting{}));
    EXPECT_EQ(next_status(*link), LinkStatus(status::Connected{}));
    auto session = service.wait_session(0);
    ASSERT_TRUE(session);
    // Set before anything is offered, so that the service does not drain the first messages.
    session->stalled = true;
    // Far more than the socket buffers of both ends hold.
    const Bytes big(1 << 20, 0x06);
    // 64 messages of 1 MiB each. The result of `offer` is ignored because only the blocked write
    // matters, not how many messages are accepted.
    for (int i = 0; i < 64; ++i) link->offer(big);
    EXPECT_EQ(next_status(*link),
              LinkStatus(status::Reconnecting{"the service took no data for 300 ms", 500, 1}));
    // The stalled session is given up, and the next attempt gets a new one that is not stalled
    // yet.
    EXPECT_EQ(next_status(*link), LinkStatus(status::Connecting{}));
    EXPECT_EQ(next_status(*link), LinkStatus(status::Connected{}));
    EXPECT_TRUE(service.wait_session(1));

    // The new connection is stalled too; dropping the link still ends it.
    service.wait_session(1)->stalled = true;
    for (int i = 0; i < 64; ++i) link->offer(big);
    // Gives the link's thread time to get stuck in the write before the link is dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link.reset();
    // Expects no link thread at all, so a link still open elsewhere in the process would fail this
    // too.
    EXPECT_TRUE(wait_until([] { return testing::link_threads() == 0; }));
    service.stop();
}

TEST(RealtimeLink, AFullEventQueueStallsTheLinkWithoutLosingEvents) {
    FakeService service;
    auto tokens = std::make_shared<TestTokens>();
    RealtimeLink link =
        RealtimeLink::open(settings_for(service.ws_url()), tokens, FakeClock{}.options());
    // No events are read from here on, so that the queue can fill up.
    auto session = service.wait_session(0);
    ASSERT_TRUE(session);
    ASSERT_TRUE(wait_until([&] { return session->accepted.load(); }));
    // One frame with 5000 one-byte messages, each of which becomes a SectorReady event.
    session->push({FakeService::Out::Kind::Frame, Bytes(5000, 0x8f), {}});
    // Stalled on the full queue, the link writes nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Offered while the link is stalled. It has to wait, neither being sent now nor getting lost.
    link.offer(Bytes{0x06});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(session->frames().empty());
    std::size_t ready = 0;
    // Reading makes room and the link goes on filling the queue, so the draining is repeated until
    // the whole count has come through.
    EXPECT_TRUE(wait_until([&] {
        while (auto e = link.try_event()) ready += std::holds_alternative<event::SectorReady>(*e);
        // An exact match: a lost or a doubled event would keep this from holding.
        return ready == 5000;
    }));
    // With the queue drained the link writes again, and the message offered during the stall
    // arrives.
    EXPECT_TRUE(wait_until([&] { return session->frames().size() == 1; }));
    service.stop();
}

}  // namespace
}  // namespace zuv_realtime
