// The assistant as the program wires it: one client signed in with the
// saved token, the Console's hand-off through `ask_assistant`, the Circuit
// Manager's "Sign in to Zuv" through `sign_in`, and --mabo-ask waiting for
// the sign-in before it goes in "buddy".

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "fake_assistant.hpp"
#include "zuv_editor_app/frame.hpp"
#include "zuv_mabo/token.hpp"

namespace zuv_editor {
namespace {

using zuv_mabo::testing::kFakeToken;

// Runs a real EditorApp without a window or an open project against a fake assistant service.
// Tests drive it by calling the assistant's update themselves, as the frames would.
class AssistantLinkTest : public testing::TempProjectTest {
  protected:
    void TearDown() override {
        // The app goes before the base class's tear-down runs, while its settings folder and the
        // service are still there.
        app.reset();
        TempProjectTest::TearDown();
    }
    void start(LaunchOptions options = {}) {
        // A test that wants a saved token must write it under this settings folder before calling
        // start().
        app = std::make_unique<EditorApp>(std::move(options), std::nullopt, root_ / "settings");
        ASSERT_NE(app->assistant, nullptr);
    }
    // The frames' updates until `done`, at most 5 s.
    void updates_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            app->assistant->update(app->state, app->ui);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A fatal failure here returns from this helper only; the calling test runs on.
        ASSERT_TRUE(done());
    }
    // The "mode" field of chat request `i`, counted from 0, or "" when the body doesn't parse or
    // has no such field. `at` throws when fewer requests came, so wait for the request first.
    std::string sent_mode(std::size_t i) {
        auto body = zuv_json::Value::parse(service.requests_to("/chat").at(i).body);
        return body && body->find("mode") ? *body->find("mode")->if_string() : std::string();
    }

    // Declared before `app`, so it is destroyed after it.
    zuv_mabo::testing::FakeAssistant service;
    std::unique_ptr<EditorApp> app;
};

TEST_F(AssistantLinkTest, TheConsolesHandOffOpensTheAssistantInSniffAndSends) {
    ASSERT_TRUE(zuv_mabo::save_token(root_ / "settings" / "mabo_token", kFakeToken));
    start();
    EXPECT_TRUE(app->mabo_client->signed_in()) << "the saved token signs the client in";
    ASSERT_TRUE(app->links.ask_assistant);
    const std::string prompt = "Help me fix this error from the console:\n[script] bad call";
    app->links.ask_assistant(app->state, app->ui, "sniff", prompt);
    EXPECT_TRUE(app->state.mabo_panel);
    updates_until([this] { return !service.requests_to("/chat").empty(); });
    EXPECT_EQ(app->ui.mabo_mode, "sniff");
    EXPECT_EQ(sent_mode(0), "sniff");
    // Searches for a piece without the line break, which JSON writes as an escape.
    EXPECT_NE(service.requests_to("/chat")[0].body.find("bad call"), std::string::npos);
    EXPECT_EQ(service.requests_to("/chat")[0].header("authorization"), "Bearer " + kFakeToken);
}

TEST_F(AssistantLinkTest, ALaunchQuestionWaitsForTheSignInAndGoesInBuddy) {
    LaunchOptions options;
    options.mabo_ask = "How do I jump?";
    start(std::move(options));
    // Sets a different mode, so the "buddy" checked below can't simply be the mode the UI was in.
    app->ui.mabo_mode = "sniff";
    for (int i = 0; i < 5; ++i) app->assistant->update(app->state, app->ui);
    EXPECT_TRUE(service.requests_to("/chat").empty()) << "kept unsent while signed out";
    EXPECT_EQ(app->assistant->prompt, "How do I jump?");

    ASSERT_TRUE(app->links.sign_in);
    app->links.sign_in(app->state, app->ui, "Zuv Editor (linux)");
    updates_until([this] { return !service.requests_to("/chat").empty(); });
    EXPECT_EQ(sent_mode(0), "buddy");
    // Signing in also saves the token.
    EXPECT_EQ(zuv_mabo::read_saved_token(root_ / "settings" / "mabo_token"), kFakeToken);
}

}  // namespace
}  // namespace zuv_editor
