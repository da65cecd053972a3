/*
 * Draws the note for an installed Circuit in a headless window and looks at the vertices to see
 * which lines appeared. The draw callback captures the test's locals by reference, so each change
 * to them shows in the next frame. The test builds on itself: first nothing is installed, then the
 * Circuit is, then its release has notes.
 */
#include "zuv_editor_circuits/circuit_manager.hpp"

#include <gtest/gtest.h>

#include "ui_harness.hpp"

namespace zuv_editor {
namespace {

// Whether any vertex of the last frame has the colour: the note lines are
// told apart by their colours alone.
bool drew_colour(const zuv_ui::DrawData& data, zuv_ui::Color32 colour) {
    for (const auto& list : data.lists) {
        for (const auto& vertex : list.vertices) {
            // All four channels must match, so a faded form of the colour doesn't count.
            if (vertex.color ==
                std::array<std::uint8_t, 4>{colour.r, colour.g, colour.b, colour.a}) {
                return true;
            }
        }
    }
    return false;
}

TEST(CircuitManagerNote, OnlyForInstalledCircuits) {
    zuv_circuit::Circuit entry;
    entry.id = "acme.rain";
    std::vector<zuv_circuit::InstalledCircuit> installed;
    // The release is present from the start but has no notes, so the note colour must stay away
    // until they are filled in.
    std::optional<zuv_circuit::ReleaseManifest> release = zuv_circuit::ReleaseManifest{};
    int rows = 0;
    bool shown = false;
    zuv_ui::testing::UiHarness h([&](zuv_ui::Ui& ui) {
        ui.window("manager", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{600, 400}},
                  [&](zuv_ui::Ui& ui) {
                      shown = CircuitManager::installed_note(ui, entry, installed, release,
                                                             [&](zuv_ui::Ui& row) {
                                                                 ++rows;
                                                                 row.button("Remove");
                                                             });
                  });
    });
    h.frame();
    EXPECT_FALSE(shown);
    // The row callback must not run at all when there is no note to put its buttons in.
    EXPECT_EQ(rows, 0);
    EXPECT_FALSE(drew_colour(h.painter().last, CircuitManager::installed_colour));

    installed.push_back({{"acme.rain", "1.2.0", "0", "s", true}, std::nullopt, std::nullopt});
    h.frame();
    EXPECT_TRUE(shown);
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(drew_colour(h.painter().last, CircuitManager::installed_colour));
    EXPECT_FALSE(drew_colour(h.painter().last, CircuitManager::note_colour));

    release->notes = "Rain now falls upwards.";
    h.frame();
    EXPECT_TRUE(drew_colour(h.painter().last, CircuitManager::note_colour));
}

}  // namespace
}  // namespace zuv_editor
