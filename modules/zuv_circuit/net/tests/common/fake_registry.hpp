#pragma once
// The Circuit registry as the package manager's tests see it: the shared
// HTTP fake answering each request target from a table the test fills
// (listings, releases, Hook versions, download links, package files, the
// job calls), with an HTML 404 for anything else, and the usual failures as
// ready-made replies. The fixture binds a fresh registry to 127.0.0.1 for
// every test and stops it when the test ends.

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zuv_circuit/net/registry.hpp"
#include "zuv_http/testing/http_fake.hpp"

namespace zuv_circuit {
// Failed comparisons show the error's fields, not its bytes.
inline void PrintTo(const RegistryError& e, std::ostream* out) {
    *out << "{" << e.code << ", \"" << e.message << "\", " << e.status << "}";
}
}  // namespace zuv_circuit

namespace zuv_circuit::testing {

using zuv_http::testing::Reply;
using zuv_http::testing::Request;

inline Reply ok_json(std::string body, unsigned status = 200) {
    return zuv_http::testing::json_reply(std::move(body), status);
}
inline Reply error_body(unsigned status, std::string_view code, std::string_view message) {
    return ok_json(fmt::format(R"({{"error":{{"code":"{}","message":"{}"}}}})", code, message),
                   status);
}
inline Reply unauthorized() {
    return error_body(401, "unauthorized", "Sign in again.");
}
inline Reply forbidden() {
    return error_body(403, "forbidden", "This Circuit is private.");
}
inline Reply not_found_html() {
    return Reply{.status = 404,
                 .body = "<html><body>Not here</body></html>",
                 .headers = {{"Content-Type", "text/html"}}};
}
// A complete error body padded with white space to `size` bytes: read
// whole it decodes, so only a reading limit below `size` makes it fail.
inline Reply padded_error(unsigned status, std::size_t size) {
    Reply r = error_body(status, "padded", "Padded.");
    r.body.resize(std::max(size, r.body.size()), ' ');
    return r;
}
// A package reply that stops `missing` bytes short of its declared length.
inline Reply short_package(std::string bytes, std::uint64_t missing) {
    const std::uint64_t declared = bytes.size() + missing;
    return Reply{.status = 200, .body = std::move(bytes), .declared_length = declared};
}

class FakeRegistry {
  public:
    FakeRegistry() : http_([this](const Request& r) { return answer(r); }) {}

    // The base address, as ZUV_CIRCUIT_API or a client would hold it.
    std::string base() const { return http_.url("/api/v1"); }
    // An address outside the API, for package files.
    std::string file_url(std::string_view name) const {
        return http_.url("/files/" + std::string(name));
    }

    // Answers `target` (path below the base, with its query, or a whole
    // "/files/..." path) with `reply` from now on.
    void route(std::string target, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[std::move(target)] = std::move(reply);
    }

    // Requests as they arrived, targets below the base address.
    std::vector<Request> requests() const { return http_.requests(); }
    void stop() { http_.stop(); }

  private:
    Reply answer(const Request& r) {
        std::lock_guard lock(mutex_);
        std::string target = r.target;
        if (target.starts_with("/api/v1")) target.erase(0, 7);
        const auto it = routes_.find(target);
        return it == routes_.end() ? not_found_html() : it->second;
    }

    mutable std::mutex mutex_;
    std::map<std::string, Reply> routes_;
    zuv_http::testing::HttpFake http_;  // last: it answers from the table above
};

struct RegistryFixture : ::testing::Test {
    FakeRegistry registry;
    void TearDown() override { registry.stop(); }
};

}  // namespace zuv_circuit::testing
