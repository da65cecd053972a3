// The export window drawn headless: opening it, its output folder by the
// platform word, the protection section's fallback and key rows, card
// clicks, an export started from the wizard and followed to its outcome,
// and a close that waits for a running export.

#include "zuv_editor_export/export_window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "wizard_fixture.hpp"

namespace zuv_editor::testing {
namespace {

namespace fs = std::filesystem;
using zuv_export_security::Protection;

// A faded card's text fades toward its fill only as far as it stays
// legible, at 7 : 1, and one that reads weaker than that unfaded keeps its
// colour: a faded card never reads stronger than a ready one.
TEST(FadedCardText, FadesTowardTheFillButStaysLegible) {
    using zuv_ui::rgb;
    const zuv_ui::Color32 white = rgb(255, 255, 255), dark = rgb(41, 39, 47);
    // Each row gives a colour, its fill and the opacity asked for, with the exact colour expected
    // back. A plain 0.55 mix of the light theme's text toward white would take its red from 36 to
    // about 135. The row expects 86, because the contrast floor stops the fade well before that.
    const struct {
        const char* rule;
        zuv_ui::Color32 colour, fill;
        float opacity;
        zuv_ui::Color32 faded;
    } cases[] = {
        {"unfaded stays", rgb(36, 33, 45), white, 1.0f, rgb(36, 33, 45)},
        {"room to fade: as far as asked", rgb(255, 255, 255), rgb(0, 0, 0), 0.55f,
         rgb(150, 150, 150)},
        {"the light theme's text on white: only as far as legible", rgb(36, 33, 45), white, 0.55f,
         rgb(86, 84, 93)},
        {"the light theme's warning: kept, never deepened", rgb(160, 98, 0), white, 0.55f,
         rgb(160, 98, 0)},
        {"the light theme's accent: as on a ready card", rgb(118, 81, 213), white, 0.55f,
         rgb(118, 81, 213)},
        {"the dark theme's warning: only as far as legible", rgb(255, 208, 138), dark, 0.55f,
         rgb(210, 173, 119)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const zuv_ui::Color32 faded = export_::faded_card_text(c.colour, c.fill, c.opacity);
        EXPECT_EQ(faded, c.faded);
        const double unfaded = export_::contrast_ratio(c.colour, c.fill);
        // The lower bound is the smaller of 7 and the unfaded contrast, so a colour that starts
        // below 7 : 1 isn't asked to gain any. For the light theme's warning on white, about 4.95
        // : 1, both bounds are that same value and the colour can't move at all.
        EXPECT_GE(export_::contrast_ratio(faded, c.fill), std::min(7.0, unfaded));
        EXPECT_LE(export_::contrast_ratio(faded, c.fill), unfaded);
    }
}

// Adds to the wizard fixture what these tests share: a count of hook settings saves, a window
// opened on a project, and an export that stays running for as long as a test wants.
class ExportWindowTest : public WizardTest {
  protected:
    void SetUp() override {
        WizardTest::SetUp();
        links.save_hook_settings = [this](EditorState&, UiState&) -> zuv_base::Result<void> {
            ++saves;
            return {};
        };
    }
    // The project has to come first, since opening the window without one is refused. The single
    // poll afterwards lets a test check the rows and the key status without drawing a frame.
    void open_window() {
        open_project();
        export_::open(panel, state, ui_state);
        export_::poll_window(panel, state, ui_state, links);
    }
    // A running export whose result the test sends.
    export_::ExportSlot::Channel::Sender fake_running() {
        // The receiver goes into the running slot and the sender to the caller. Callers hold the
        // sender while the export should count as running, and either send a result or reset the
        // slot before it goes out of scope.
        auto [sender, receiver] = export_::ExportSlot::Channel::make();
        panel.exports.running =
            export_::ExportSlot::Running{.result = std::move(receiver), .platform = "Linux"};
        // A structured binding isn't moved implicitly on return, so the move is spelled out.
        return std::move(sender);
    }

    // GoogleTest builds a new fixture for each test, so the count starts at zero every time.
    int saves = 0;
};

TEST_F(ExportWindowTest, OpensOnlyWithAProjectAndChoosesThisComputersPlatformTheFirstTime) {
    // No project is open yet: the window must stay shut and the status line must say why.
    export_::open(panel, state, ui_state);
    EXPECT_FALSE(ui_state.export_wizard_open);
    EXPECT_EQ(status(), kOpenProjectFirst);

    open_window();
    EXPECT_TRUE(ui_state.export_wizard_open);
    EXPECT_EQ(panel.selected, "linux");
    EXPECT_EQ(panel.rows.size(), HookRegistry::hooks()->size());
    ASSERT_TRUE(panel.key_status);
    // A missing key counts as a problem, just as a damaged one does in the key rows test.
    EXPECT_TRUE(panel.key_status->problem);
    EXPECT_TRUE(panel.key_status->text.starts_with("No publisher key yet"))
        << panel.key_status->text;
    EXPECT_EQ(export_::status_text(nullptr), "Guide");
    // The label for this state is short and fixed, and doesn't repeat the message.
    const PlatformStatus waiting{.kind = PlatformStatus::Kind::Unavailable,
                                 .message = "The Hook is installed",
                                 .needs_hook_manager = true};
    EXPECT_EQ(export_::status_text(&waiting), "Needs Hook Manager");
    const std::map<std::string, std::string_view> labels{{"linux", "Ready"},
                                                         {"windows", "Needs player"},
                                                         {"steam", "Request access"},
                                                         {"android", "Coming later"}};
    for (const export_::PlatformRow& row : panel.rows) {
        // Rows whose id isn't in the table are passed over, so another platform can be registered
        // without touching this test.
        if (const auto label = labels.find(row.id); label != labels.end()) {
            EXPECT_EQ(export_::status_text(&row.status), label->second) << row.id;
        }
    }

    // The choice survives closing; a reopening forgets the last outcome.
    panel.selected = "linux";
    // The outcome is planted directly, with no export behind it, so that the reopening has
    // something to forget.
    panel.exports.outcome =
        export_::ExportOutcome{.platform = "Linux", .done = root_, .failure = {}};
    export_::open(panel, state, ui_state);
    EXPECT_EQ(panel.selected, "linux");
    EXPECT_FALSE(panel.exports.outcome);
}

TEST_F(ExportWindowTest, TheOutputFolderFollowsThePlatformWord) {
    open_window();
    const fs::path base = export_::default_output_folder(state.project->config.project.title);
    struct Case {
        const char* word;
        std::optional<fs::path> folder;
    };
    // The folder name needn't be the word itself: "macos" writes to "mac" and "html5" to "web". A
    // word that matches no platform gives no folder at all, not one under the base.
    for (const Case& c : {Case{"macos", base / "mac"}, Case{"html5", base / "web"},
                          Case{"linux", base / "linux"}, Case{"nowhere", std::nullopt}}) {
        panel.selected = c.word;
        EXPECT_EQ(export_::output_folder(panel, state), c.folder) << c.word;
    }
    // A folder the user picked is used as it stands, with no platform folder added: "mine", not
    // "mine/linux".
    panel.chosen_folder = root_ / "mine";
    panel.selected = "linux";
    EXPECT_EQ(export_::output_folder(panel, state), root_ / "mine");
    // Without a platform there is no output folder, even though a chosen one is still set.
    panel.selected.reset();
    EXPECT_EQ(export_::output_folder(panel, state), std::nullopt);
}

TEST_F(ExportWindowTest, WhatAReadyPlatformWrites) {
    const std::string copy = " Copy it to a computer running this system to play.";
    EXPECT_EQ(export_::writes_line("linux"),
              "Writes a folder with the game and its executable." + copy);
    EXPECT_EQ(export_::writes_line("windows"), "Writes a folder with the game and its executable.");
    EXPECT_EQ(export_::writes_line("mac"), "Writes a .app bundle." + copy);
    // Just the start and the end of the web line are pinned, so the hosts named in between can
    // change freely.
    EXPECT_TRUE(export_::writes_line("web").starts_with(
        "Writes a web page (index.html + game files) for any web host or "));
    EXPECT_TRUE(export_::writes_line("web").ends_with(". Players need a browser with WebGPU."));
}

TEST_F(ExportWindowTest, AModeThePlatformCantHaveFallsBackToStandard) {
    open_window();
    const HookList hooks = HookRegistry::hooks();
    bool import_key = false;
    struct Case {
        const char* platform;
        Protection chosen;
        Protection shown;
    };
    // Web refuses Encrypted but takes Signed, Linux keeps Encrypted, and Steam refuses even
    // Signed.
    for (const Case& c : {Case{"web", Protection::Encrypted, Protection::Standard},
                          Case{"web", Protection::Signed, Protection::Signed},
                          Case{"linux", Protection::Encrypted, Protection::Encrypted},
                          Case{"steam", Protection::Signed, Protection::Standard}}) {
        SCOPED_TRACE(c.platform);
        const HookEntry& entry = *find_hook(*hooks, c.platform);
        panel.protection = c.chosen;
        // Draws the protection section alone. The lambda refers to this round's entry, so each
        // round sets it again before drawing its frame.
        draw = [&](zuv_ui::Ui& ui) {
            export_::protection_section(ui, panel, state, entry, import_key);
        };
        // One frame has to be enough: the fallback is applied while the section is drawn, not a
        // frame later.
        tall.frame();
        EXPECT_EQ(panel.protection, c.shown) << "in the same frame";
        if (c.shown == Protection::Standard) {
            tall.click("protect_encrypted");
            // Web can be signed, so its Signed button would rightly act and is left out here.
            if (entry.id != "web") tall.click("protect_signed");
            EXPECT_EQ(panel.protection, Protection::Standard) << "a refused mode's button acts";
        }
    }
}

TEST_F(ExportWindowTest, TheKeyRowsGenerateAKeyAndThenShowIt) {
    open_window();
    panel.selected = "linux";
    tall.frames(2);
    EXPECT_TRUE(tall.has_mark("protect_standard"));
    EXPECT_FALSE(tall.has_mark("generate_key")) << "Standard ends after its description";

    tall.click("protect_signed");
    tall.frames(1);
    EXPECT_EQ(panel.protection, Protection::Signed);
    ASSERT_TRUE(tall.has_mark("generate_key"));
    EXPECT_TRUE(tall.has_mark("import_key"));
    EXPECT_FALSE(tall.has_mark("show_key_file"));

    // While an export runs neither key button acts.
    {
        auto sender = fake_running();
        tall.click("generate_key");
        tall.click("import_key");
        EXPECT_FALSE(requests.import_key);
        // The path is optional, so it is tested before it is used. Either no path or no file there
        // shows that nothing was generated.
        EXPECT_FALSE(export_::publisher_key_path() && fs::exists(*export_::publisher_key_path()));
        panel.exports.running.reset();
    }
    // The same click acts once the export is gone, which shows that the running export was what
    // held it back.
    tall.click("import_key");
    EXPECT_TRUE(requests.import_key);

    tall.click("generate_key");
    tall.frames(1);
    ASSERT_TRUE(panel.key_status);
    EXPECT_FALSE(panel.key_status->problem) << panel.key_status->text;
    // With a good key the status text is the key's own 23 characters, and the status line quotes
    // the same text after the bracket.
    EXPECT_EQ(panel.key_status->text.size(), 23u);
    EXPECT_TRUE(status().starts_with("Created your publisher key (" + panel.key_status->text))
        << status();
    EXPECT_FALSE(tall.has_mark("generate_key"));
    EXPECT_TRUE(tall.has_mark("show_key_file"));

    // A damaged key: the problem shows, and Generate refuses to replace it.
    std::ofstream(*export_::publisher_key_path()) << "damaged";
    // The file was changed behind the panel's back, and the panel keeps its last key status until
    // it is told to read again.
    export_::refresh_key_status(panel);
    ASSERT_TRUE(panel.key_status->problem);
    tall.frames(1);
    tall.click("generate_key");
    EXPECT_TRUE(panel.key_status->problem);
    // The first byte is still the "d" of "damaged", so the click wrote nothing over it.
    EXPECT_EQ(std::ifstream(*export_::publisher_key_path()).get(), 'd') << "the file stays";
}

TEST_F(ExportWindowTest, ACardClickChangesThePlatformOnlyWhileNoExportRuns) {
    open_window();
    panel.selected = "linux";
    panel.chosen_folder = root_ / "mine";
    panel.exports.outcome =
        export_::ExportOutcome{.platform = "Linux", .done = root_, .failure = {}};
    tall.frames(2);
    {
        auto sender = fake_running();
        tall.click("export_card_windows");
        EXPECT_EQ(panel.selected, "linux");
        EXPECT_TRUE(panel.chosen_folder);
        panel.exports.running.reset();
    }
    tall.click("export_card_linux");
    EXPECT_TRUE(panel.exports.outcome) << "the selected card keeps its outcome";
    tall.click("export_card_windows");
    EXPECT_EQ(panel.selected, "windows");
    // The chosen folder was picked for the previous platform, so it goes along with the outcome.
    EXPECT_FALSE(panel.chosen_folder);
    EXPECT_FALSE(panel.exports.outcome) << "cleared, not hidden";
    // Going back to Linux would bring the old outcome into view again if it had merely been hidden
    // for Windows.
    tall.click("export_card_linux");
    EXPECT_FALSE(panel.exports.outcome);
}

TEST_F(ExportWindowTest, AnExportStartedInTheWizardReachesItsOutcome) {
    open_window();
    panel.selected = "windows";
    tall.frames(2);
    tall.click("export_go");
    EXPECT_FALSE(panel.exports.running) << "Windows has no player here";

    panel.selected = "linux";
    panel.chosen_folder = root_ / "out";
    tall.frames(2);
    tall.click("export_go");
    ASSERT_TRUE(panel.exports.running) << status();
    // The running slot empties when a poll picks up the result, so the loop must poll and not just
    // wait. It stops as soon as that happens and sleeps at most 500 times 10 ms, about five
    // seconds.
    for (int i = 0; i < 500 && panel.exports.running; ++i) {
        export_::poll_window(panel, state, ui_state, links);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(panel.exports.outcome);
    ASSERT_TRUE(panel.exports.outcome->done) << panel.exports.outcome->failure;
    // The export makes its own folder directly inside the chosen one and reports that folder as
    // done.
    EXPECT_EQ(panel.exports.outcome->done->parent_path(), root_ / "out");
    EXPECT_TRUE(fs::exists(*panel.exports.outcome->done / "game" / "zuv.project"));
}

TEST_F(ExportWindowTest, ClosingWaitsForARunningExportThenSavesTheHookSettings) {
    open_window();
    {
        auto sender = fake_running();
        ui_state.export_wizard_open = false;  // the window's close control
        export_::poll_window(panel, state, ui_state, links);
        // The poll turns the flag back on, so the close is refused and nothing is saved yet.
        EXPECT_TRUE(ui_state.export_wizard_open) << "kept open while the export runs";
        EXPECT_EQ(saves, 0);
        sender.send(root_ / "done");
    }
    // This poll takes the sent result and empties the running slot, after which a close can go
    // through.
    export_::poll_window(panel, state, ui_state, links);
    EXPECT_FALSE(panel.exports.running);
    ui_state.export_wizard_open = false;
    export_::poll_window(panel, state, ui_state, links);
    EXPECT_FALSE(ui_state.export_wizard_open);
    EXPECT_EQ(saves, 1);
    // The flag is still false here, so the save must hang on the moment of closing and not on the
    // window being closed.
    export_::poll_window(panel, state, ui_state, links);
    EXPECT_EQ(saves, 1) << "once per close";
}

}  // namespace
}  // namespace zuv_editor::testing
