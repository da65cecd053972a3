// The assistant panel against the fake assistant service, drawn frame by
// frame: sign-in, the header, a streamed reply and Stop, "Share scene",
// proposals, errors and sign-out; and the pieces' own rules.

#include "zuv_editor_assistant/mabo_panel.hpp"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fake_assistant.hpp"
#include "panel_fixture.hpp"
#include "zuv_mabo/token.hpp"

namespace zuv_editor {
namespace {

using zuv_mabo::testing::ChatReply;
using zuv_mabo::testing::FakeAssistant;
using zuv_mabo::testing::kFakeToken;

// Runs one panel and its client against a fake service, with the harness drawing frames through
// the draw callback. A test changes the service, the project state or the panel, advances frames,
// then checks the marks drawn and the requests received. Tests that replace draw no longer run the
// panel's update.
class MaboPanelTest : public testing::PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The token lives in a "user" folder beside the project folder, not inside it.
        token_file = project_folder().parent_path() / "user" / "mabo_token";
        start(std::nullopt);
    }
    void TearDown() override {
        // The panel was given a raw pointer to the client, so it has to go before the client does.
        panel.reset();
        client.reset();
        PanelTest::TearDown();
    }

    // A fresh client and panel, signed in when given a token.
    void start(std::optional<std::string> token) {
        // Same order as in TearDown: the old panel must not outlast the client it points to.
        panel.reset();
        client = std::make_unique<zuv_mabo::MaboClient>(zuv_mabo::service_address(),
                                                        std::move(token), token_file);
        panel = std::make_unique<MaboPanel>(client.get(), links);
        // Addresses are recorded instead of opened, so tests can count and compare them.
        panel->open_address = [this](std::string_view a) { opened.emplace_back(a); };
        // The callback looks up the panel member on each frame, so it follows the panel when
        // start() replaces it. The update comes first, so each frame draws the state it has just
        // brought up to date.
        draw = [this](zuv_ui::Ui& ui) {
            panel->update(state, ui_state);
            panel->draw(state, ui_state, ui);
        };
    }
    void signed_in() {
        start(kFakeToken);
        // Having a token is not enough: the account arrives from the service later, and the tests
        // rely on it being there.
        frames_until([this] { return panel->account.has_value(); });
    }
    // Frames until `done` holds, at most 5 s.
    void frames_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            harness.frame();
            // The pause gives the service's answer time to arrive between frames, instead of
            // spinning until the deadline.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A fatal failure returns from this helper only, so the calling test goes on with its next
        // line.
        ASSERT_TRUE(done()) << "never happened";
        // The condition may have become true after the last drawing, so one more frame brings the
        // marks into line with it.
        harness.frame();
    }
    void type_prompt(std::string_view text) { panel->prompt = std::string(text); }
    // The click, then the frame that draws what it did.
    void click_send() {
        harness.click("mabo_send");
        harness.frame();
    }
    const std::vector<MaboMessage>& messages() { return panel->messages(ui_state); }

    // Declared before the client and the panel, so it is destroyed after them and they have a
    // service to talk to for as long as they live.
    FakeAssistant service;
    AreaLinks links;
    std::filesystem::path token_file;
    std::unique_ptr<zuv_mabo::MaboClient> client;
    std::unique_ptr<MaboPanel> panel;
    std::vector<std::string> opened;
};

TEST_F(MaboPanelTest, DeviceSignInShowsTheCodeCancelsAndSavesTheToken) {
    harness.frames(2);
    ASSERT_TRUE(harness.has_mark("mabo_sign_in"));
    EXPECT_FALSE(harness.has_mark("mabo_credits 100 credits"));

    // With approval held back the sign-in stays at the code step, which leaves time to check the
    // code, the page and the cancel button.
    service.hold_approval(true);
    harness.click("mabo_sign_in");
    frames_until([this] { return harness.has_mark("mabo_code"); });
    EXPECT_GE(harness.rect_of("mabo_code").height(), 26.0f) << "the code is 26 points high";
    EXPECT_NE(service.requests_to("/device/code")[0].body.find("Zuv Editor (linux)"),
              std::string::npos);
    // Comparing the whole list also proves that the page was opened exactly once; the click on
    // "mabo_open_again" then makes it two.
    ASSERT_EQ(opened, std::vector<std::string>{"https://example.com/activate"})
        << "the page opens once by itself";
    harness.click("mabo_open_again");
    EXPECT_EQ(opened.size(), 2u);

    harness.click("mabo_cancel_sign_in");
    harness.frame();
    EXPECT_FALSE(harness.has_mark("mabo_code"));
    EXPECT_FALSE(harness.has_mark("mabo_open_again"));
    EXPECT_TRUE(harness.has_mark("mabo_sign_in"));

    // A cancelled sign-in must leave the panel able to start another, which this time is approved
    // and runs to its end.
    service.hold_approval(false);
    harness.click("mabo_sign_in");
    frames_until([this] { return harness.has_mark("mabo_credits 100 credits"); });
    EXPECT_EQ(panel->sign_in_state(), MaboSignInState::signed_in);
    EXPECT_EQ(zuv_mabo::read_saved_token(token_file), kFakeToken);
    struct stat file {};
    ASSERT_EQ(::stat(token_file.c_str(), &file), 0);
    // The mask keeps only the permission bits of st_mode, which also holds the file type. 0600
    // lets the owner read and write and gives nobody else access.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_TRUE(harness.has_mark("mabo_prompt"));
}

TEST_F(MaboPanelTest, HeaderTitleFaceAndSubtitleFollowTheProjectAndTheRequest) {
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("mabo_title Mabo")) << "no project";
    EXPECT_TRUE(harness.has_mark("mabo_face happy")) << "signed out shows the happy face";
    EXPECT_TRUE(harness.has_mark("mabo_subtitle Buddy"));

    open_project();
    // The setting is changed on the open project without rebuilding the panel, so the header has
    // to pick it up on a later frame.
    state.project->config.mabo.friendly = false;
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("mabo_title Editor Assistant"));
    EXPECT_FALSE(harness.has_mark("mabo_face happy"));
    EXPECT_TRUE(harness.has_mark("mabo_subtitle Assistant"));

    state.project->config.mabo.friendly = true;
    signed_in();
    // A slow reply keeps the request running while the busy marks are checked; a quick one could
    // be over by then.
    service.set_chat(ChatReply::slow);
    type_prompt("hello");
    click_send();
    EXPECT_TRUE(harness.has_mark("mabo_subtitle Working…"));
    EXPECT_TRUE(harness.has_mark("mabo_stop"));
    EXPECT_FALSE(harness.has_mark("mabo_send"));
}

TEST_F(MaboPanelTest, FaceBobsFasterAndHigherWhileBusy) {
    struct Case {
        double t;
        bool busy;
        float bob;
    };
    const double quarter = std::numbers::pi / 12.0;  // 6t = pi/2
    const Case cases[] = {
        {quarter, true, 4.0f}, {-quarter, true, -4.0f}, {std::numbers::pi / 3.0, false, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(face_bob(c.t, c.busy), c.bob, 1e-4);
    }
    // In these cases an upward bob is added to the first space and a downward one is taken from
    // the second, both starting at 4. For 0.51, 0.51 * 32 = 16.32 rounds to 16, so the bob counts
    // as 16/32 = 0.5 and the first space is 4.5.
    EXPECT_EQ(face_spaces(4.0f), (std::pair{8.0f, 4.0f}));
    EXPECT_EQ(face_spaces(-4.0f), (std::pair{4.0f, 0.0f}));
    EXPECT_EQ(face_spaces(0.51f), (std::pair{4.5f, 4.0f})) << "to the nearest 1/32 point";
}

TEST_F(MaboPanelTest, AStreamedReplyBecomesOneMessageWithItsProposalAndCredits) {
    open_project();
    signed_in();
    type_prompt("Make a jump pad");
    click_send();
    frames_until([this] { return !panel->busy(); });
    // Fatal, because the lines below index both messages.
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_TRUE(messages()[0].from_user);
    EXPECT_EQ(messages()[0].text, "Make a jump pad");
    EXPECT_EQ(messages()[1].text, "Here is a Diagram for you.");
    EXPECT_EQ(messages()[1].credits_used, 3u);
    // The account began with 100 credits and the reply used 3.
    EXPECT_EQ(panel->account->credits, 97u) << "the balance the stream reported";
    harness.frames(3);
    EXPECT_TRUE(harness.has_mark("mabo_credits_used 3 credits"));
    EXPECT_TRUE(harness.has_mark("mabo_credits 97 credits"));
    EXPECT_TRUE(panel->prompt.empty());

    // The proposal: its card, saved under a plain name, then opened.
    EXPECT_TRUE(harness.has_mark("mabo_proposal_title Diagram · 2 nodes"));
    // Either spelling of the first node's title is accepted, so the check is on the arrow and the
    // order of the nodes.
    bool summary = false;
    for (const std::string_view line : {"On Start  →  Delay", "OnStart  →  Delay"})
        summary |= harness.has_mark(fmt::format("mabo_proposal_summary {}", line));
    EXPECT_TRUE(summary) << "the node titles joined by an arrow";
    // The number in these marks is the message's index: 0 is the user's prompt and 1 the reply
    // that carries the proposal.
    harness.click("mabo_proposal_save 1");
    // The file must match the proposed text exactly, since saving writes the raw text and not a
    // Diagram written out again.
    EXPECT_EQ(read("diagrams/jump_pad.zdiagram"), zuv_mabo::testing::kProposedDiagram);
    std::vector<std::string> shown;
    harness.click("mabo_proposal_open 1");
    EXPECT_TRUE(shown.empty()) << "Open does nothing while the Diagram view is missing";
    // Set after the panel was built from links, so the panel has to see later changes to that
    // object instead of keeping its own early copy.
    links.open_diagram = [&](EditorState&, UiState&, std::string_view path) {
        shown.emplace_back(path);
    };
    harness.click("mabo_proposal_open 1");
    EXPECT_EQ(shown, std::vector<std::string>{"diagrams/jump_pad.zdiagram"});

    harness.click("mabo_proposal_copy 1");
    EXPECT_EQ(harness.context().clipboard_text(), zuv_mabo::testing::kProposedDiagram);
}

TEST_F(MaboPanelTest, StopEndsASlowReplyAndKeepsWhatCame) {
    signed_in();
    service.set_chat(ChatReply::slow);
    type_prompt("think hard");
    click_send();
    // Waits until the reply exists and has some text, so that the click lands in the middle of the
    // stream and there is something to keep.
    frames_until([this] { return messages().size() == 2 && !messages()[1].text.empty(); });
    harness.click("mabo_stop");
    harness.frame();
    EXPECT_FALSE(panel->busy());
    EXPECT_TRUE(harness.has_mark("mabo_send"));
    // An exact match: the text that had arrived stays, and no notice or later text is added to it.
    EXPECT_EQ(messages()[1].text, "Thinking");
}

TEST_F(MaboPanelTest, ShareSceneAddsTheContextToTheRequest) {
    open_project();
    signed_in();
    // Sharing starts switched off and one click turns it on, so the unshared case has to run
    // first.
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share);
        if (share) harness.click("mabo_share_scene");
        EXPECT_EQ(panel->share_scene, share);
        type_prompt("hi");
        click_send();
        frames_until([this] { return !panel->busy(); });
        // Requests pile up over both rounds, so the newest one is the one this round sent.
        const auto sent = service.requests_to("/chat");
        auto body = zuv_json::Value::parse(sent.back().body);
        ASSERT_TRUE(body);
        // Without sharing the key must be missing altogether; a null "context" would still be
        // found and fail here.
        EXPECT_EQ(body->find("context") != nullptr, share);
        if (share) {
            EXPECT_NE(body->find("context")->find("scene"), nullptr);
        }
    }
    type_prompt("   ");
    click_send();
    // The two requests are those from the loop above.
    EXPECT_EQ(service.requests_to("/chat").size(), 2u) << "a blank prompt is not sent";
}

TEST_F(MaboPanelTest, OutOfCreditsOffersTheTopUpOnlyWhenSignedIn) {
    signed_in();
    service.set_chat(ChatReply::out_of_credits);
    type_prompt("hi");
    click_send();
    frames_until([this] { return !panel->busy(); });
    // Fatal, because the next line reads through the optional error.
    ASSERT_TRUE(messages().back().error);
    EXPECT_EQ(messages().back().error->code, "out_of_credits");
    ASSERT_TRUE(harness.has_mark("mabo_top_up"));
    harness.click("mabo_top_up");
    EXPECT_EQ(opened.back(), "https://example.com/top-up");

    // The same message drawn for a panel that is signed out.
    const MaboMessage message = messages().back();
    // The message was copied beforehand, so the check does not depend on what signing out does to
    // the panel's conversations.
    panel->sign_out();
    draw = [&](zuv_ui::Ui& ui) {
        MaboConversation::message(ui, *panel, state, ui_state, message, true, 0);
    };
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("mabo_error 0"));
    EXPECT_FALSE(harness.has_mark("mabo_top_up"));
}

TEST_F(MaboPanelTest, AnInvalidProposalShowsWhyAndCopiesItsRawText) {
    open_project();
    std::string raw = zuv_mabo::testing::kProposedDiagram;
    // The 5 is the length of "Delay". Only letters change, so the text stays well-formed JSON and
    // it is the Diagram's content that gets refused.
    raw.replace(raw.find("Delay"), 5, "Teleport");
    const MaboMessage message{.text = "", .attachment = zuv_mabo::Proposal{"diagram", "x", raw}};
    for (const bool friendly : {true, false}) {
        SCOPED_TRACE(friendly);
        // The panel's own flag and the argument passed to show() are kept equal, so both sources
        // of the style agree.
        panel->friendly = friendly;
        draw = [&](zuv_ui::Ui& ui) {
            DiagramProposal::show(ui, *panel, state, ui_state, false, friendly, message, 0);
        };
        harness.frames(2);
        EXPECT_TRUE(
            harness.has_mark(fmt::format("mabo_proposal_invalid {}", friendly ? "face" : "plain")));
        harness.click("mabo_proposal_copy 0");
        EXPECT_EQ(harness.context().clipboard_text(), raw);
        // Copying stays possible for a refused proposal, but there must be no button that would
        // save it to the project.
        EXPECT_FALSE(harness.has_mark("mabo_proposal_save 0"));
    }
}

TEST_F(MaboPanelTest, SignOutForgetsTheTokenEvenWhenTheServiceNeverAnswers) {
    // The file is put there first; otherwise the check that it is gone would pass without anything
    // having been deleted.
    ASSERT_TRUE(zuv_mabo::save_token(token_file, kFakeToken));
    signed_in();
    harness.click("mabo_sign_out");
    // Checked right after the click with no waiting, because the local sign-out must not depend on
    // an answer from the service.
    EXPECT_FALSE(std::filesystem::exists(token_file));
    EXPECT_EQ(panel->sign_in_state(), MaboSignInState::signed_out);
    EXPECT_FALSE(panel->account);
    harness.frame();
    EXPECT_TRUE(harness.has_mark("mabo_sign_in"));
    frames_until([this] { return !service.requests_to("/sign_out").empty(); });
    // The request still has to carry the old token, although the panel has already forgotten it.
    EXPECT_EQ(service.requests_to("/sign_out")[0].header("authorization"), "Bearer " + kFakeToken);

    // Goes straight to the client, past the panel, to show that the client itself has dropped the
    // token from later requests.
    client->chat({.mode = "buddy", .messages = {{zuv_mabo::Role::user, "hi"}}}, nullptr);
    frames_until([this] { return !service.requests_to("/chat").empty(); });
    EXPECT_FALSE(service.requests_to("/chat")[0].has("authorization"));
}

TEST_F(MaboPanelTest, OpenWithSendsInItsModeOnceSignedIn) {
    // The Console's hand-off while signed in: sent at once, in "sniff".
    signed_in();
    const std::string asked = "Help me fix this error from the console:\n[script] bad call";
    panel->open_with("sniff", asked);
    // Both conditions are needed: the panel is also not busy before the question has been sent.
    frames_until([this] { return !service.requests_to("/chat").empty() && !panel->busy(); });
    EXPECT_EQ(ui_state.mabo_mode, "sniff");
    EXPECT_TRUE(state.mabo_panel);
    auto body = zuv_json::Value::parse(service.requests_to("/chat")[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body->find("mode")->if_string(), "sniff");
    EXPECT_NE(body->to_text().find("bad call"), std::string::npos);

    // A launch question while signed out waits for the sign-in.
    start(std::nullopt);
    // Set to the other mode first, so that the change to "buddy" below can only come from
    // open_with.
    ui_state.mabo_mode = "sniff";
    panel->open_with("buddy", "How do I jump?");
    harness.frames(3);
    EXPECT_EQ(ui_state.mabo_mode, "buddy");
    // The one request is from the first half; the service and its record outlive the panel that
    // start() replaced.
    EXPECT_EQ(service.requests_to("/chat").size(), 1u) << "nothing sent while signed out";
    harness.click("mabo_sign_in");
    // Nothing asks again after the click, so the second request has to be the question kept from
    // before the sign-in.
    frames_until([this] { return service.requests_to("/chat").size() == 2; });
    auto later = zuv_json::Value::parse(service.requests_to("/chat")[1].body);
    ASSERT_TRUE(later);
    EXPECT_EQ(*later->find("mode")->if_string(), "buddy");
    EXPECT_NE(later->to_text().find("How do I jump?"), std::string::npos);
}

TEST_F(MaboPanelTest, TheEmptyConversationShowsTheIntroAndSuggestionsSend) {
    signed_in();
    EXPECT_TRUE(harness.has_mark("mabo_chat_intro")) << "no conversation yet";
    // Indexing creates the entry, which gives a conversation that exists but holds no messages.
    panel->conversations["buddy"];
    harness.frame();
    EXPECT_TRUE(harness.has_mark("mabo_chat_intro")) << "an empty one looks the same";
    // A different text in the prompt box shows that the suggestion sends its own words and not
    // what was typed.
    type_prompt("something else");
    harness.click("mabo_suggestion 1");
    frames_until([this] { return !service.requests_to("/chat").empty() && !panel->busy(); });
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].text, "Why does my object fall through the floor?");
    EXPECT_FALSE(harness.has_mark("mabo_chat_intro"));
    EXPECT_TRUE(harness.has_mark("mabo_bubble buddy 0"));
}

TEST_F(MaboPanelTest, ThePlainStyleSendsSuggestionsWithoutPictographs) {
    open_project();
    state.project->config.mabo.friendly = false;
    signed_in();
    harness.click("mabo_suggestion 0");
    frames_until([this] { return !service.requests_to("/chat").empty() && !panel->busy(); });
    ASSERT_FALSE(messages().empty());
    // The whole text is compared, so a pictograph left at either end would fail the test.
    EXPECT_EQ(messages()[0].text, "Make a door that opens when the player walks up");
}

TEST_F(MaboPanelTest, TheProgressLineHasTheWordingOfItsStyle) {
    // Style 0 gets the plain wording. 1 and 7 expect the same friendly line, so a style above 1 is
    // covered too.
    for (const auto& [style, text] :
         {std::pair<std::uint64_t, std::string_view>{0, "Generating diagram…"},
          {1, "Mabo is digging up a Diagram…"},
          {7, "Mabo is digging up a Diagram…"}}) {
        draw = [style](zuv_ui::Ui& ui) { DiagramProgress::show(ui, style); };
        harness.frames(2);
        EXPECT_TRUE(harness.has_mark(fmt::format("mabo_generating {}", text))) << style;
    }
}

TEST_F(MaboPanelTest, BubblesAndCountsFollowTheirRules) {
    struct Case {
        float available;
        bool from_user;
        float width;
    };
    // The expected widths fit 78% of the space for the user and 92% for the assistant, but not
    // less than 200. For 200 available, 78% would be 156, so 200 is used; for 100 the bubble is
    // wider than its space.
    const Case cases[] = {
        {1000, true, 780}, {1000, false, 920}, {200, true, 200}, {100, false, 200}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(bubble_width(c.available, c.from_user), c.width) << c.available;
    EXPECT_EQ(credits_used_text(1), "1 credit");
    EXPECT_EQ(credits_used_text(3), "3 credits");
    // The pill keeps the plural even for 1, unlike credits_used_text above.
    EXPECT_EQ(credits_pill_text(1), "1 credits");

    // The user's bubble never shows the picture; the assistant's does.
    const MaboFace face = MaboPanel::face_texture(panel->faces, harness.context(), "happy");
    draw = [&](zuv_ui::Ui& ui) {
        MaboPieces::message_bubble(ui, "user", true, face, [](zuv_ui::Ui& ui) { ui.label("a"); });
        MaboPieces::message_bubble(ui, "mabo", false, face, [](zuv_ui::Ui& ui) { ui.label("b"); });
    };
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("mabo_bubble_picture user"));
    EXPECT_TRUE(harness.has_mark("mabo_bubble_picture mabo"));

    // A message's own picture keeps its size, however wide, in a narrow frame.
    const MaboFace wide{face.texture, {1200, 40}};
    zuv_ui::Rect shown{};
    draw = [&](zuv_ui::Ui& ui) {
        ui.child("narrow", {300, 100}, true, [&](zuv_ui::Ui& ui) {
            ChatImage::show(ui, wide);
            // Read straight after the picture, before another widget can become the last one.
            // Scaled to fit the 300-wide child, the picture would measure 300 by 10 instead.
            shown = ui.last_rect();
        });
    };
    harness.frames(2);
    EXPECT_FLOAT_EQ(shown.width(), 1200);
    EXPECT_FLOAT_EQ(shown.height(), 40);
}

TEST_F(MaboPanelTest, FacesAreDecodedOnceAndUnknownMoodsAreHappy) {
    MaboFaceCache cache;
    const MaboFace dig = MaboPanel::face_texture(cache, harness.context(), "dig");
    // An equal texture on the second call shows that it came from the cache and was not made
    // again.
    EXPECT_EQ(MaboPanel::face_texture(cache, harness.context(), "dig").texture, dig.texture);
    EXPECT_EQ(dig.size.x, 128.0f);
    EXPECT_EQ(cache.size(), 1u);
    const MaboFace unknown = MaboPanel::face_texture(cache, harness.context(), "");
    EXPECT_EQ(unknown.texture, MaboPanel::face_texture(cache, harness.context(), "happy").texture);
    // Only "dig" and "happy" are stored: an unknown mood is kept under the name it falls back to,
    // so odd names do not make the cache grow.
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_TRUE(cache.contains("happy"));
    for (const std::string_view mood : kMaboMoods)
        EXPECT_EQ(MaboPanel::face_texture(cache, harness.context(), mood).size.y, 128.0f);
    // Going through all the moods adds four entries to the two already there.
    EXPECT_EQ(cache.size(), 6u);
}

}  // namespace
}  // namespace zuv_editor
