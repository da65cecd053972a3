// The Circuit settings panel and the inspector's Circuit components, drawn
// headless over a temporary project and settings folder.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "circuits_fixture.hpp"
#include "common/circuit_manifests.hpp"
#include "zuv_circuit/settings_files.hpp"
#include "zuv_editor_circuits/circuit_components.hpp"
#include "zuv_editor_circuits/circuit_settings_panel.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/scene_file.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;

// A manifest that doesn't parse marks the test as failed but still returns an empty one, so the
// caller can go on without touching a missing value.
zuv_circuit::Manifest parsed(std::string_view id, std::string_view extra) {
    auto m = zuv_circuit::parse_manifest(zuv_circuit::testing::manifest_text(id, "1.0.0", extra));
    EXPECT_TRUE(m) << (m ? "" : m.error().text());
    return m.value_or(zuv_circuit::Manifest{});
}

// A file that can't be opened reads as empty text. A check that something is absent would then
// pass by itself, so the tests pair it with a check for text that must be there.
std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One secret field without a default and one plain field with a default: the two kinds that saving
// has to send to different files.
constexpr std::string_view kSettings = R"(
[config.api_key]
type = "string"
secret = true
[config.max_players]
type = "integer"
default = 4
)";

TEST(CircuitsWithSettings, OnlyThoseWithFieldsOrAHostedServiceAndNeverPublish) {
    std::vector<zuv_circuit::Manifest> circuits{
        parsed("acme.sky", kSettings), testing::circuit_manifest("acme.bare"),
        parsed("zuv.publish", kSettings), testing::circuit_manifest("acme.hosted")};
    circuits[3].circuit.dashboard = "https://example.invalid/dash";
    circuits_with_settings(circuits);
    ASSERT_EQ(circuits.size(), 2u);
    EXPECT_EQ(circuits[0].circuit.id, "acme.sky");
    EXPECT_EQ(circuits[1].circuit.id, "acme.hosted");
}

class CircuitSettingsTest : public testing::CircuitsTest {
  protected:
    void SetUp() override {
        CircuitsTest::SetUp();
        // The folder is made up front so that the secrets file has a place to be saved in.
        fs::create_directories(zuv_settings());
        draw = [this](zuv_ui::Ui& ui) { panel.show(ui, state, ui_state); };
    }
    CircuitSettingsPanel panel;
};

// The secret is typed and saved, then looked for in both files: it must be in neither as plain
// text, yet come back whole when the panel is opened again.
TEST_F(CircuitSettingsTest, ASecretIsSavedOnlyInTheProtectedSecretsFile) {
    open_project();
    const zuv_circuit::Manifest sky = parsed("acme.sky", kSettings);
    ASSERT_TRUE(panel.open_for(state, ui_state, sky)) << status();
    EXPECT_TRUE(ui_state.circuit_settings_open);
    harness.frames(2);
    harness.click("circuit_field_api_key_api key");
    harness.type("hunter2");
    harness.frames(2);
    harness.click("circuit_settings_save");
    harness.frames(1);
    EXPECT_EQ(status(), "Test Circuit settings saved");
    EXPECT_FALSE(ui_state.circuit_settings_open);
    EXPECT_FALSE(panel.open);

    const std::string project_file = text_of(project_folder() / "circuits.settings.toml");
    // This field was never touched, so saving writes out its default of 4 and not just what the
    // user edited.
    EXPECT_NE(project_file.find("max_players = 4"), std::string::npos) << project_file;
    EXPECT_EQ(project_file.find("hunter2"), std::string::npos) << project_file;
    const auto secrets = CircuitSettingsPanel::secrets_file(state);
    ASSERT_TRUE(secrets);
    const std::string secret_file = text_of(*secrets);
    EXPECT_NE(secret_file.find("api_key"), std::string::npos);
    EXPECT_EQ(secret_file.find("hunter2"), std::string::npos) << "protected, never plain";

    // Read again, the secret comes back.
    ASSERT_TRUE(panel.open_for(state, ui_state, sky));
    EXPECT_EQ(panel.open->values.at("api_key"), zuv_json::Value("hunter2"));
}

TEST_F(CircuitSettingsTest, ADamagedSettingsFileKeepsThePanelOpenWithItsError) {
    open_project();
    const zuv_circuit::Manifest sky = parsed("acme.sky", kSettings);
    // Filled in by hand, because open_for refuses to open over a damaged file, as the end of this
    // test shows. The value 8 differs from the default of 4, so edits lost to a reset would be
    // noticed.
    panel.open = CircuitSettingsPanel::Open{sky, {{"max_players", zuv_json::Value(8)}}, {}};
    ui_state.circuit_settings_open = true;
    // The table header is never closed, so the file can't be parsed as TOML.
    std::ofstream(project_folder() / "circuits.settings.toml") << "[acme.sky\nbroken = ";
    harness.frames(2);
    harness.click("circuit_settings_save");
    harness.frames(1);
    // Asserted step by step, as the lines below dereference the panel and then its error.
    ASSERT_TRUE(panel.open);
    ASSERT_TRUE(panel.open->error);
    EXPECT_NE(panel.open->error->find("circuits.settings.toml is damaged"), std::string::npos)
        << *panel.open->error;
    EXPECT_EQ(panel.open->values.at("max_players"), zuv_json::Value(8)) << "the edits stay";

    // Opening it from the menu reports the same on the status line.
    panel.open.reset();
    ui_state.circuit_settings_open = false;
    EXPECT_FALSE(panel.open_for(state, ui_state, sky));
    EXPECT_NE(status().find("is damaged"), std::string::npos) << status();
    EXPECT_FALSE(ui_state.circuit_settings_open);
}

// The preset sets a key that is no field, "gust", and leaves out the field "tint", so merging can
// be told apart from both replacing and filtering.
constexpr std::string_view kComponent = R"(
[[component]]
id = "acme_wind"
name = "Wind"
description = "Blows."
fields = [
  { key = "tint", type = "color" },
  { key = "mode", type = "choice", options = ["a", "b"] },
]
[[presets]]
id = "gale"
name = "Gale"
values = { mode = "b", gust = 3 }
)";

class CircuitComponentsTest : public testing::CircuitsTest {
  protected:
    void SetUp() override {
        CircuitsTest::SetUp();
        // The Circuits are put straight into the cache, so these tests need no project or lock on
        // disk.
        circuits.circuits = {parsed("acme.sky", kComponent)};
        entity = state.app.world.spawn();
        draw = [this](zuv_ui::Ui& ui) {
            circuit_component_menu(ui, circuits, state.app.world, entity);
            circuit_component_sections(ui, circuits, state.app.world, entity);
        };
    }
    // Gives a copy of the entity's data, so it has to be called again after each change. An entity
    // without ExtraData reads as an empty object.
    zuv_json::Object data() const {
        auto extra = state.app.world.get_cloned<zuv_gamesys::ExtraData>(entity);
        return extra ? extra->values : zuv_json::Object{};
    }
    EditorCircuits circuits;
    zuv_ecs::Entity entity{};
};

// A new component takes white for a colour and the first option for a choice. The preset then
// changes mode from "a" to "b", adds gust as 3 and leaves tint as it was.
TEST_F(CircuitComponentsTest, AddingGivesTheDefaultsAndThePresetMergesIntoThem) {
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("remove_component circuit_acme_wind"));
    harness.click("add_circuit_component acme_wind");
    harness.frames(2);
    // The copy needs a name of its own, because find returns a pointer into it. After stored is
    // assigned again the old pointer is no good, so wind is looked up anew.
    zuv_json::Object stored = data();
    const zuv_json::Value* wind = stored.find("acme_wind");
    ASSERT_TRUE(wind);
    EXPECT_EQ(*wind->find("tint"), zuv_json::Value("#ffffff"));
    EXPECT_EQ(*wind->find("mode"), zuv_json::Value("a"));

    harness.click("add_circuit_component acme_wind");  // disabled now
    harness.frames(1);
    harness.click("circuit_preset acme_wind gale");
    harness.frames(2);
    stored = data();
    wind = stored.find("acme_wind");
    ASSERT_TRUE(wind);
    EXPECT_EQ(*wind->find("mode"), zuv_json::Value("b"));
    EXPECT_EQ(*wind->find("gust"), zuv_json::Value(3)) << "a key outside the fields is kept";
    EXPECT_EQ(*wind->find("tint"), zuv_json::Value("#ffffff"));
}

TEST_F(CircuitComponentsTest, SwitchingOffKeepsTheDataAndRemovingTakesBoth) {
    zuv_gamesys::ExtraData extra;
    extra.values.insert("acme_wind", zuv_json::Object{});
    // A key that no Circuit here describes, there to show that removing one component leaves the
    // rest of the data alone.
    extra.values.insert("other", zuv_json::Value(1));
    state.app.world.insert(entity, extra);
    harness.frames(2);
    harness.click("disable_component circuit_acme_wind");
    harness.frames(2);
    // The switch is kept apart from the component's values, which is why the data can stay
    // complete while the feature is off.
    EXPECT_TRUE(zuv_gamesys::feature_disabled(state.app.world, entity, "acme_wind"));
    EXPECT_TRUE(data().contains("acme_wind"));

    // A Circuit no longer in the cache hides its sections; the data stays.
    circuits.circuits.clear();
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("remove_component circuit_acme_wind"));
    EXPECT_TRUE(data().contains("acme_wind"));

    // The component is still switched off from the steps above, so removing it now has to clear
    // the switch as well as the data.
    circuits.circuits = {parsed("acme.sky", kComponent)};
    harness.frames(2);
    harness.click("remove_component circuit_acme_wind");
    harness.frames(2);
    EXPECT_FALSE(data().contains("acme_wind"));
    EXPECT_TRUE(data().contains("other"));
    EXPECT_FALSE(zuv_gamesys::feature_disabled(state.app.world, entity, "acme_wind"));
}

}  // namespace
}  // namespace zuv_editor
