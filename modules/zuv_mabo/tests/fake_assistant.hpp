#pragma once
// The assistant service as the tests of its client and its panel meet it,
// on the shared HTTP fake: a device sign-in that is pending twice before
// it hands out a token, an account, a chat that streams its reply in
// several lines with a Diagram proposal, an "out_of_credits" refusal, a
// slow reply held open for Stop, and a sign-out that never answers. Every
// request is in the fake's log. ZUV_MABO_API points at it while it lives.

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "zuv_http/testing/http_fake.hpp"
#include "zuv_json/value.hpp"

namespace zuv_mabo::testing {

inline const std::string kFakeToken = "zmt_" + std::string(40, 'k');

// The Diagram the chat proposes, valid in any project: on start, wait.
inline const std::string kProposedDiagram =
    R"({"version":1,"nodes":[)"
    R"({"id":1,"kind":{"type":"OnStart"},"pos":[0,0],"inputs":{},"target":"SelfObject"},)"
    R"({"id":2,"kind":{"type":"Delay"},"pos":[240,0],"inputs":{"seconds":{"Float":1.0}},)"
    R"("target":"SelfObject"}],)"
    R"("links":[{"from":{"node":1,"pin":"then"},"to":{"node":2,"pin":"exec"}}],)"
    R"("variables":[],"next_id":2})";

enum class ChatReply {
    streamed,        // three text lines, the proposal, credits used, done
    out_of_credits,  // an error event with that code
    slow,            // one text line, then held open until the fake stops
};

class FakeAssistant {
  public:
    FakeAssistant() : http_([this](const zuv_http::testing::Request& r) { return answer(r); }) {
        ::setenv("ZUV_MABO_API", http_.url().c_str(), 1);
    }
    ~FakeAssistant() {
        http_.stop();
        ::unsetenv("ZUV_MABO_API");
    }

    zuv_http::testing::HttpFake& http() { return http_; }
    std::string address() const { return http_.url(); }
    std::vector<zuv_http::testing::Request> requests() const { return http_.requests(); }
    std::vector<zuv_http::testing::Request> requests_to(std::string_view target) const {
        std::vector<zuv_http::testing::Request> found;
        for (auto& r : http_.requests())
            if (r.target == target) found.push_back(r);
        return found;
    }

    void set_chat(ChatReply reply) {
        std::lock_guard lock(mutex_);
        chat_ = reply;
    }
    // While held, the device sign-in stays pending however often it is asked.
    void hold_approval(bool held) {
        std::lock_guard lock(mutex_);
        approval_held_ = held;
    }
    void set_credits(std::uint64_t credits) {
        std::lock_guard lock(mutex_);
        credits_ = credits;
    }

  private:
    using Reply = zuv_http::testing::Reply;
    static std::string line(const std::string& json) { return json + "\n"; }

    Reply answer(const zuv_http::testing::Request& r) {
        std::lock_guard lock(mutex_);
        if (r.target == "/device/code")
            return zuv_http::testing::json_reply(
                R"({"device_code":"dev-1","user_code":"WDJB-MJHT",)"
                R"("verification_url":"https://example.com/activate","interval":0,)"
                R"("expires_in":600})");
        if (r.target == "/device/token") {
            if (approval_held_ || ++token_polls_ <= 2) return Reply{.status = 202, .body = "{}"};
            return zuv_http::testing::json_reply(R"({"token":")" + kFakeToken + R"("})");
        }
        if (r.target == "/account") {
            if (r.header("authorization") != "Bearer " + kFakeToken)
                return zuv_http::testing::json_reply(
                    R"({"error":{"code":"signed_out","message":"Sign in first"}})", 401);
            return zuv_http::testing::json_reply(R"({"credits":)" + std::to_string(credits_) +
                                                 R"(,"display":"ada@example.com · Free plan",)"
                                                 R"("top_up_url":"https://example.com/top-up",)"
                                                 R"("account_url":"https://example.com/account"})");
        }
        if (r.target == "/sign_out") return Reply{.silent = true};
        if (r.target == "/chat") return chat_reply();
        return Reply{.status = 404};
    }

    Reply chat_reply() const {
        const auto text = [](std::string_view t) {
            return line(R"({"type":"text","text":")" + std::string(t) + R"("})");
        };
        switch (chat_) {
            case ChatReply::streamed: {
                zuv_json::Object proposal;
                proposal.insert("type", "proposal");
                proposal.insert("kind", "diagram");
                proposal.insert("name", "../../Jump Pad!");
                proposal.insert("text", kProposedDiagram);
                std::string one_line = zuv_json::Value(std::move(proposal)).to_text();
                std::erase(one_line, '\n');
                return Reply{.body = text("Here is "),
                             .pieces = {text("a Diagram "), text("for you."), line(one_line),
                                        line(R"({"type":"credits","used":3,"balance":97})"),
                                        line(R"({"type":"done"})")},
                             .piece_gap = std::chrono::milliseconds(10)};
            }
            case ChatReply::out_of_credits:
                return Reply{.body = line(R"({"type":"error","code":"out_of_credits",)"
                                          R"("message":"You have no credits left."})") +
                                     line(R"({"type":"done"})")};
            case ChatReply::slow:
                return Reply{.body = text("Thinking"), .chunked = true, .hold_open = true};
        }
        return Reply{.status = 500};
    }

    mutable std::mutex mutex_;
    ChatReply chat_ = ChatReply::streamed;
    std::uint64_t credits_ = 100;
    int token_polls_ = 0;
    bool approval_held_ = false;
    zuv_http::testing::HttpFake http_;
};

}  // namespace zuv_mabo::testing
