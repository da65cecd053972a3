/*
 * Exercises the job calls of `RegistryClient` (create, update, append logs) against the fixture's
 * fake registry. A test gives a path its reply with `route`, makes the call, then checks both the
 * decoded result and the request the fake recorded. Routing the same path again changes its reply,
 * which lets one test walk through several answers. Request bodies are compared as exact text, so
 * key order and number format are part of what is checked.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "common/fake_registry.hpp"
#include "zuv_circuit/net/registry.hpp"

namespace zuv_circuit {
namespace {

using testing::ok_json;
using testing::Reply;

// The id holds a space on purpose: it must decode as "j 1" and go back into an address as "j%201".
constexpr const char* job_reply =
    R"({"job":{"id":"j 1","status":"running","cancel_requested":true}})";

struct JobsTest : testing::RegistryFixture {
    RegistryClient client{registry.base(), "tok"};

    // Needs at least one recorded request, since `back()` on an empty list is undefined; call it
    // after a client call that reached the server.
    testing::Request last() const { return registry.requests().back(); }
};

TEST_F(JobsTest, CreatesTheJobWithItsFourKeysInOrder) {
    registry.route("/hook/jobs", ok_json(job_reply, 201));
    auto job = client.create_hook_job("acme.web", "My \"Game\"", "validate");
    ASSERT_TRUE(job) << job.error().message;
    EXPECT_EQ(job->id, "j 1");
    EXPECT_EQ(job->status, "running");
    EXPECT_TRUE(job->cancel_requested);
    const auto r = last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/v1/hook/jobs");
    EXPECT_EQ(r.body,
              R"({"hook":"acme.web","project":"My \"Game\"","stage":"validate","zuv":"0.1.5"})");
    EXPECT_EQ(r.header("content-type"), "application/json");
    EXPECT_EQ(r.header("authorization"), "Bearer tok");
}

TEST_F(JobsTest, SendsOnlyTheFieldsOfAnUpdate) {
    registry.route("/hook/jobs/j%201", ok_json(job_reply));
    struct Case {
        HookJobUpdate update;
        std::string body;
    };
    // A field left unset is absent from the body, not null. NaN has no JSON form and becomes null.
    // 0.1f must print as 0.1; widened to double first, it would print as 0.10000000149011612.
    const Case cases[] = {
        {HookJobUpdate{}, "{}"},
        {HookJobUpdate{.fraction = 0.5f}, R"({"fraction":0.5})"},
        {HookJobUpdate{.fraction = std::nanf("")}, R"({"fraction":null})"},
        {HookJobUpdate{.fraction = 0.1f}, R"({"fraction":0.1})"},
        {HookJobUpdate{.status = "done",
                       .stage = "upload",
                       .message = "m\n",
                       .fraction = 1.0f,
                       .platform_build = "b7"},
         R"({"status":"done","stage":"upload","message":"m\n","fraction":1.0,)"
         R"("platform_build":"b7"})"},
    };
    for (const Case& c : cases) {
        auto job = client.update_hook_job("j 1", c.update);
        ASSERT_TRUE(job) << c.body << ": " << job.error().message;
        EXPECT_EQ(job->id, "j 1");
        const auto r = last();
        EXPECT_EQ(r.method, "PATCH");
        EXPECT_EQ(r.target, "/api/v1/hook/jobs/j%201");
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.header("content-type"), "application/json");
    }
}

TEST_F(JobsTest, AppendsLogLinesAndWantsOneDocumentBack) {
    const std::vector<std::string> lines{"one", "two \"2\""};
    // The reply need not be a job: an array with white space around it passes, as it is one whole
    // JSON document.
    registry.route("/hook/jobs/j/logs", ok_json("  [1] \n"));
    ASSERT_TRUE(client.append_hook_job_logs("j", lines));
    EXPECT_EQ(last().body, R"({"lines":["one","two \"2\""]})");
    EXPECT_EQ(last().method, "POST");

    // A 204 is a success status but carries no document, so the call still fails, with status 0.
    registry.route("/hook/jobs/j/logs", Reply{.status = 204});
    auto empty = client.append_hook_job_logs("j", lines);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().code, "network");
    EXPECT_EQ(empty.error().status, 0);
    registry.route("/hook/jobs/j/logs", ok_json("{} {}"));
    EXPECT_EQ(client.append_hook_job_logs("j", lines).error().code, "network");
}

TEST_F(JobsTest, MapsFailuresWithTheReadersOwnMessage) {
    // No "json: " before the reader's message, unlike the listing calls.
    registry.route("/hook/jobs", ok_json(R"({"job":{"status":"x"}})"));
    // Column 21 is the brace closing the inner object, where `id` is known to be missing: 7
    // characters of {"job": and 14 of {"status":"x"}.
    auto undecodable = client.create_hook_job("h", "p", "package");
    ASSERT_FALSE(undecodable);
    EXPECT_EQ(undecodable.error(),
              (RegistryError{
                  "network",
                  "Couldn't reach the Circuit API: missing field `id` at line 1 column 21", 0}));

    // A reply over 1 MiB counts as empty, whatever its status.
    registry.route("/hook/jobs/j", testing::padded_error(500, 1024 * 1024 + 1));
    EXPECT_EQ(client.update_hook_job("j", {}).error(),
              (RegistryError{"http_500", "The Circuit API answered 500.", 500}));
    // Exactly 1 MiB is still read, so the code comes from the body again.
    registry.route("/hook/jobs/j", testing::padded_error(500, 1024 * 1024));
    EXPECT_EQ(client.update_hook_job("j", {}).error().code, "padded");
    // Trailing spaces are valid JSON, so only the size can make this reply fail.
    Reply big = ok_json(std::string(job_reply) + std::string(1024 * 1024, ' '));
    registry.route("/hook/jobs/j", big);
    EXPECT_EQ(client.update_hook_job("j", {}).error().code, "network");
    registry.route("/hook/jobs/j", testing::forbidden());
    EXPECT_EQ(client.update_hook_job("j", {}).error(),
              (RegistryError{"forbidden", "This Circuit is private.", 403}));
}

}  // namespace
}  // namespace zuv_circuit
