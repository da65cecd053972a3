/*
 * Checks package downloads against the fake registry: a signed request for the link, then an
 * unsigned one for the file the link names. Each test fills the fake's routes through link_to()
 * and route(), runs download() and compares the result, the request log or the recorded progress.
 * The announced size and the served body are set separately, so a test can make them disagree. The
 * request log and `progress` last for a whole test, so a later download in the same test starts
 * from what the earlier ones left.
 */
#include <vector>

#include <gtest/gtest.h>

#include "common/fake_registry.hpp"
#include "zuv_circuit/net/registry.hpp"

namespace zuv_circuit {
namespace {

using testing::ok_json;
using testing::Reply;

// Written below the base, as route() expects; the fake strips "/api/v1" from a request before
// looking it up.
constexpr const char* link_path = "/circuits/acme.sky/releases/1.0.0/download?format=json";

struct Sent {
    std::string text;
    float value;
};

struct DownloadTest : testing::RegistryFixture {
    std::vector<Sent> sent;
    // The callback appends to this fixture's `sent`, so reports gather across downloads until a
    // test clears them.
    DownloadProgress progress{.send =
                                  [this](std::string text, float value) {
                                      sent.push_back({text, value});
                                  },
                              .name = "Sky",
                              .version = "1.0.0"};

    // `size` is only what the link announces; the body served for `file` is routed separately.
    void link_to(std::string_view file, std::uint64_t size) {
        registry.route(link_path, ok_json(fmt::format(R"({{"url":"{}","size":{}}})",
                                                      registry.file_url(file), size)));
    }
    // Builds a new client each time, but passes the same `progress`, so `progress.last` carries
    // over from one call to the next.
    RegistryResult<std::string> download() {
        return RegistryClient(registry.base(), "tok")
            .download_release("acme.sky", "1.0.0", progress);
    }
    // Counts over the whole test so far, adding 1 for each target under /files/, so link requests
    // are left out.
    std::size_t package_requests() const {
        std::size_t n = 0;
        for (const auto& r : registry.requests()) n += r.target.starts_with("/files/");
        return n;
    }
};

TEST_F(DownloadTest, FetchesThePackageWithoutTheAccountToken) {
    const std::string package(300'000, 'p');
    link_to("sky.zuvcircuit", package.size());
    registry.route("/files/sky.zuvcircuit", Reply{.body = package});
    auto got = download();
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(*got, package);
    const auto log = registry.requests();
    ASSERT_EQ(log.size(), 2u);
    // The log keeps the target as it arrived, with "/api/v1", because the fake strips the prefix
    // from its own copy.
    EXPECT_EQ(log[0].target, std::string("/api/v1") + link_path);
    EXPECT_EQ(log[0].header("authorization"), "Bearer tok");
    EXPECT_EQ(log[1].target, "/files/sky.zuvcircuit");
    EXPECT_FALSE(log[1].has("authorization"));
    EXPECT_EQ(log[1].header("user-agent"), "Zuv/0.1.5 zuv_circuit");
}

TEST_F(DownloadTest, HoldsTheAnnouncedSizeToTheBoundBeforeAsking) {
    registry.route("/files/p", Reply{.body = "abc"});
    // One byte over the bound of 256 * 1024 * 1024 = 268435456. The file is routed, so a request
    // for it would have succeeded and been counted.
    link_to("p", 268'435'457);
    auto refused = download();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              (RegistryError{"too_large", "The package is larger than Zuv allows.", 0}));
    EXPECT_EQ(package_requests(), 0u);

    // The bound itself is fetched; the body's length is the integrity
    // checks' to compare.
    link_to("p", 268'435'456);
    auto fetched = download();
    ASSERT_TRUE(fetched) << fetched.error().message;
    EXPECT_EQ(*fetched, "abc");
    EXPECT_EQ(package_requests(), 1u);
}

// The link may be an object, with fields in any order and unknown ones ignored, or an array
// holding url and then size.
TEST_F(DownloadTest, ReadsTheLinkInBothFormsAndRefusesABrokenOne) {
    const std::string url = registry.file_url("p");
    registry.route("/files/p", Reply{.body = "abc"});
    struct Case {
        std::string body;
        std::string error;  // empty: the download succeeds
    };
    const Case cases[] = {
        {fmt::format(R"({{"size":3,"extra":[1],"url":"{}"}})", url), ""},
        {fmt::format(R"(["{}",3])", url), ""},
        {fmt::format(R"({{"url":"{}"}})", url), "missing field `size`"},
        {R"({"size":3})", "missing field `url`"},
        {fmt::format(R"({{"url":"{}","url":"x","size":3}})", url), "duplicate field `url`"},
        {fmt::format(R"({{"url":"{}","size":-3}})", url), "invalid value"},
        {fmt::format(R"({{"url":"{}","size":1.5}})", url), "invalid"},
        {fmt::format(R"({{"url":"{}","size":3}} x)", url), "trailing characters"},
    };
    for (const Case& c : cases) {
        registry.route(link_path, ok_json(c.body));
        auto got = download();
        if (c.error.empty()) {
            EXPECT_TRUE(got) << c.body << ": " << got.error().message;
            continue;
        }
        ASSERT_FALSE(got) << c.body;
        EXPECT_EQ(got.error().code, "network") << c.body;
        EXPECT_EQ(got.error().status, 0);
        // The expected text must follow the colon directly, so a "json: " prefix would fail here;
        // whatever the reader adds after it is left open.
        EXPECT_TRUE(got.error().message.starts_with("Couldn't reach the Circuit API: " + c.error))
            << got.error().message;
    }
}

TEST_F(DownloadTest, MapsEveryPackageFailure) {
    // The link's own failures are the registry's.
    registry.route(link_path, testing::forbidden());
    EXPECT_EQ(download().error(), (RegistryError{"forbidden", "This Circuit is private.", 403}));

    // Nothing is routed at /files/gone, so the fake's HTML 404 answers. A package error status is
    // reported as "download", not "http_404".
    link_to("gone", 10);
    auto missing = download();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              (RegistryError{"download", "The download failed (404 Not Found).", 404}));
    registry.route("/files/odd", Reply{.status = 599});
    link_to("odd", 10);
    EXPECT_EQ(download().error().message, "The download failed (599 <unknown status code>).");

    registry.route("/files/short", testing::short_package("abc", 100));
    // The announced 103 equals the declared length, 3 bytes sent plus 100 missing, so the cut
    // itself is the only thing that can fail.
    link_to("short", 103);
    auto cut = download();
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().code, "network");
    EXPECT_EQ(cut.error().status, 0);

    // A body past the read limit fails however small the announced size.
    registry.route("/files/huge", Reply{.filler = 268'435'458});
    link_to("huge", 10);
    auto huge = download();
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().code, "network");
    EXPECT_EQ(huge.error().status, 0);
}

TEST_F(DownloadTest, ReportsProgressOnStepsOfMoreThanTwoHundredths) {
    link_to("p", 1'000'000);
    registry.route("/files/p", Reply{.body = std::string(1'000'000, 'p')});
    ASSERT_TRUE(download());
    ASSERT_GE(sent.size(), 10u);
    float before = 0;
    for (const Sent& s : sent) {
        EXPECT_EQ(s.text, "Downloading Sky 1.0.0");
        // Sent values run to 0.8, so dividing by 0.8 gives back the fraction. `before` starts at
        // 0, which holds the first report to the same minimum step.
        EXPECT_GT(s.value / 0.8f - before, 0.02f);
        before = s.value / 0.8f;
    }
    EXPECT_FLOAT_EQ(progress.last, before);
    EXPECT_LE(sent.back().value, 0.8f);
    // The end itself need not be reported: a final step of 0.02 or less is dropped, so the last
    // value only has to be above 0.784.
    EXPECT_GT(sent.back().value, 0.8f - 0.02f * 0.8f);

    // Nothing is reported against an announced size of 0, and a receiver
    // that is gone stops nothing.
    sent.clear();
    // A fraction left near 1 by the first run could itself explain silence, so it is cleared to
    // leave the announced 0 as the cause.
    progress.last = 0;
    link_to("p", 0);
    auto unannounced = download();
    ASSERT_TRUE(unannounced);
    EXPECT_EQ(unannounced->size(), 1'000'000u);
    EXPECT_TRUE(sent.empty());
    // Calling an empty std::function throws, so this passes only if the download copes with having
    // no receiver.
    progress.send = nullptr;
    link_to("p", 1'000'000);
    EXPECT_TRUE(download());
}

TEST_F(DownloadTest, HookReleasesUseTheirOwnPathAndText) {
    // The route is matched in encoded form, so the space in the id must arrive as %20.
    registry.route("/hook/acme%20hook/versions/2.0/download?format=json",
                   ok_json(fmt::format(R"(["{}",100000])", registry.file_url("h"))));
    // Chunked, so the body arrives without a declared length and the link's 100000 is the size to
    // measure progress against.
    registry.route("/files/h", Reply{.body = std::string(100'000, 'h'), .chunked = true});
    auto got = RegistryClient(registry.base(), std::nullopt)
                   .download_hook_release("acme hook", "2.0", progress);
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(got->size(), 100'000u);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].text, "Downloading Sky 1.0.0…");
}

}  // namespace
}  // namespace zuv_circuit
