/*
 * Runs a RealtimeClient against the in-process service and checks which link its messages leave
 * on, how they are batched, and how scene paths turn into scopes. The main test follows a sector
 * change: entering a scene makes a pending link, the sector's ready event makes it the current
 * one, and messages queued after that leave together at a flush. The links work on their own
 * threads, so the tests wait for what the service received instead of reading it at once.
 */
#include "zuv_realtime/realtime_client.hpp"

#include <gtest/gtest.h>

#include "fake_service.hpp"

namespace zuv_realtime {
namespace {

using testing::FakeService;
using testing::wait_until;

// Waits for an accepted session with this scope and returns the earliest one, or null once
// wait_until gives up. When a scope is entered twice, the result is therefore the older link.
std::shared_ptr<FakeService::Session> session_of(FakeService& service, std::string_view scope) {
    std::shared_ptr<FakeService::Session> found;
    wait_until([&] {
        for (auto& s : service.sessions()) {
            if (s->scope == scope) {
                found = s;
                return true;
            }
        }
        return false;
    });
    return found;
}

struct FixedTokens : TokenProvider {
    zuv_base::Result<std::string> fetch() const override { return std::string("tok"); }
};

TEST(RealtimeClient, MapsScenePathsToSectorScopes) {
    struct Case {
        const char* path;
        const char* scope;
    };
    // The first path shows the steps together: the leading "./" and the suffix go, the backslash
    // becomes a slash, letters turn to lower case and the space becomes a dash. Repeated prefixes
    // and suffixes all go, and the two bytes of the accented letter give one dash.
    const Case cases[] = {
        {"./Levels\\Main Level.zscene", "world/w1/sector/levels/main-level"},
        {"././a.zscene.zscene", "world/w1/sector/a"},
        {"\xC3\x84.zscene", "world/w1/sector/-"},
        {"main.zscene", "world/w1/sector/main"},
        {"x_y-9/Z.v2", "world/w1/sector/x_y-9/z-v2"},
    };
    for (const Case& c : cases) EXPECT_EQ(sector_scope("w1", c.path), c.scope) << c.path;
}

TEST(RealtimeClient, PromotesTheSectorLinkOnItsReadyAndBatchesPerLink) {
    FakeService service(true);
    RealtimeClient client =
        RealtimeClient::connect(RealtimeConfig{service.ws_url(), "env1", "w", std::nullopt},
                                std::make_shared<FixedTokens>());
    client.enter_sector("Level 2b.zscene");
    EXPECT_EQ(client.pending_scope_text(), "world/w/sector/level-2b");

    // Before a sector link exists, sector messages are dropped; world ones go.
    client.queue_viewer(1, 2, 3, 0);
    client.queue_update(LinkKind::World, 9, TransformUpdate{});
    client.flush();
    auto world = session_of(service, "world/w");
    ASSERT_TRUE(world);
    ASSERT_TRUE(wait_until([&] { return world->frames().size() == 1; }));
    // Kind 0x03, object 9 as four little-endian bytes, then a zero flag byte for a transform
    // without parts. The viewer message queued earlier must not appear here.
    EXPECT_EQ(world->frames()[0], (Bytes{0x03, 9, 0, 0, 0, 0}));

    bool ready = false;
    ASSERT_TRUE(wait_until([&] {
        for (const ClientEvent& e : client.poll_events()) {
            if (std::holds_alternative<event::SectorReady>(e.event)) {
                EXPECT_EQ(e.link, LinkKind::Sector);
                ready = true;
            }
        }
        return ready;
    }));
    EXPECT_EQ(client.sector_scope_text(), "world/w/sector/level-2b");
    EXPECT_FALSE(client.pending_scope_text());

    // Only the same scope is served by the current link.
    client.enter_sector("./Level 2b.zscene");
    EXPECT_FALSE(client.pending_scope_text());
    client.enter_sector("Level 2.zscene");
    EXPECT_EQ(client.pending_scope_text(), "world/w/sector/level-2");
    // The second argument asks for a new link even though the current one already serves this
    // scope.
    client.enter_sector("Level 2b.zscene", true);
    EXPECT_EQ(client.pending_scope_text(), "world/w/sector/level-2b");

    // Two messages of one frame leave as one WebSocket message.
    TransformUpdate at;
    at.position = Vec3f{1, 2, 3};
    client.queue_create(LinkKind::Sector, std::string(300, 'n'), 4, at);
    client.queue_viewer(1, 2, 3, 0);
    client.flush();
    auto sector = session_of(service, "world/w/sector/level-2b");
    ASSERT_TRUE(sector);
    ASSERT_TRUE(wait_until([&] { return sector->frames().size() == 1; }));
    const Bytes frame = sector->frames()[0];
    // The create message has a kind byte, a two-byte id, flags, a length byte, the name cut from
    // 300 to 255 bytes and a 13-byte transform, 273 in all. The 17-byte viewer message starts
    // right behind it, at index 273.
    EXPECT_EQ(frame.size(), 1u + 2 + 1 + 1 + 255 + 13 + 17);
    EXPECT_EQ(frame[5 + 255 + 13], 0x06);
    service.stop();
}

TEST(RealtimeClient, CountsCreateIdsFromOneAndSkipsZero) {
    RealtimeClient client =
        RealtimeClient::connect(RealtimeConfig{"ws://127.0.0.1:1/none", "e", "w", std::nullopt},
                                std::make_shared<FixedTokens>());
    EXPECT_EQ(client.queue_create(LinkKind::World, "a", 0, {}), 1);
    // The loop uses up ids 2 to 65534. The next call gets 65535, the largest 16-bit id, and the
    // one after it wraps to 1 rather than 0.
    for (int i = 2; i < 65535; ++i) client.queue_create(LinkKind::World, "", 0, {});
    EXPECT_EQ(client.queue_create(LinkKind::World, "", 0, {}), 65535);
    EXPECT_EQ(client.queue_create(LinkKind::World, "", 0, {}), 1);
}

}  // namespace
}  // namespace zuv_realtime
