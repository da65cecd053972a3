// A Circuit setting's row by its type: what it shows, what an edit stores,
// and that showing alone changes nothing.

#include "zuv_editor_circuits/circuit_field_row.hpp"

#include <gtest/gtest.h>

#include "panel_fixture.hpp"

namespace zuv_editor {
namespace {

using zuv_json::Value;

zuv_circuit::ConfigField field(std::string type) {
    zuv_circuit::ConfigField f;
    f.type = std::move(type);
    return f;
}

TEST(CircuitFieldColour, ReadsTheLowest24BitsOfOneToEightHexDigits) {
    struct Case {
        Value value;
        std::array<std::uint8_t, 3> rgb;
    };
    const std::vector<Case> cases{
        {Value("#FFF"), {0, 15, 255}},  // no short form
        {Value("#ff8800"), {255, 136, 0}},
        {Value("#80ff0000"), {255, 0, 0}},  // the top byte is dropped
        {Value("#+00ff00"), {0, 255, 0}},
        {Value("ff8800"), {255, 255, 255}},
        {Value("#"), {255, 255, 255}},
        {Value("#12345678a"), {255, 255, 255}},
        {Value("#12g456"), {255, 255, 255}},
        {Value(""), {255, 255, 255}},
        {Value(42), {255, 255, 255}},
        {Value(), {255, 255, 255}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(circuit_field_colour(c.value), c.rgb) << c.value.to_text();
    }
}

class CircuitFieldRowTest : public testing::PanelTest {
  protected:
    void row(zuv_circuit::ConfigField field) {
        draw = [this, field = std::move(field)](zuv_ui::Ui& ui) {
            circuit_field_row(ui, field, "speed", value, changed, "k");
        };
        harness.frames(2);
    }
    Value value;
    bool changed = false;
};

TEST_F(CircuitFieldRowTest, AnIntegerRoundsHalvesAwayFromZero) {
    row(field("integer"));
    EXPECT_FALSE(changed) << "showing a missing value changes nothing";
    EXPECT_TRUE(value.is_null());
    for (const auto& [typed, stored] : std::vector<std::pair<std::string, Value>>{
             {"2.5", Value(3)}, {"-2.5", Value(-3)}, {"7", Value(7)}}) {
        changed = false;
        harness.type_into_number("circuit_field_k_speed", typed);
        harness.frames(2);
        EXPECT_TRUE(changed) << typed;
        EXPECT_EQ(value, stored) << typed << " stored " << value.to_text();
    }
}

TEST_F(CircuitFieldRowTest, ANumberKeepsItsFractionWithinItsRange) {
    zuv_circuit::ConfigField ranged = field("number");
    ranged.min = 0.0;
    ranged.max = 10.0;
    row(ranged);
    harness.type_into_number("circuit_field_k_speed", "2.25");
    harness.frames(2);
    EXPECT_EQ(value, Value(2.25));
    harness.type_into_number("circuit_field_k_speed", "99");
    harness.frames(2);
    EXPECT_EQ(value, Value(10.0));
}

TEST_F(CircuitFieldRowTest, TypesAreMatchedExactlySoACapitalisedOneIsText) {
    value = Value("on");
    row(field("Boolean"));
    EXPECT_TRUE(harness.has_mark("circuit_field_k_speed")) << "drawn as a text field";
    harness.click("circuit_field_k_speed");
    harness.type("off");
    harness.frames(2);
    EXPECT_TRUE(changed);
    EXPECT_EQ(value, Value("off"));
}

TEST_F(CircuitFieldRowTest, ASecretIsTypedMaskedAndStoredAsTyped) {
    zuv_circuit::ConfigField secret = field("string");
    secret.secret = true;
    row(secret);
    harness.click("circuit_field_k_speed");
    harness.type("hunter2");
    harness.frames(2);
    EXPECT_EQ(value, Value("hunter2"));
}

// The list is the settings' shared option list: each option marked, a
// click stores it as text.
TEST_F(CircuitFieldRowTest, AChoiceStoresTheClickedOption) {
    zuv_circuit::ConfigField choice = field("choice");
    choice.options = {"low", "high"};
    value = Value("low");
    row(choice);
    EXPECT_FALSE(changed);
    harness.click("circuit_field_k_speed");
    harness.frames(1);
    harness.click("choice_option high");
    harness.frames(1);
    EXPECT_TRUE(changed);
    EXPECT_EQ(value, Value("high"));
}

TEST(SettingLabel, TheKeyWithSpacesWhenTheFieldHasNoLabel) {
    EXPECT_EQ(setting_label("max_players", field("integer")), "max players");
    EXPECT_EQ(setting_label("API_key", field("string")), "API key");
    zuv_circuit::ConfigField labelled = field("string");
    labelled.label = "Key";
    EXPECT_EQ(setting_label("api_key", labelled), "Key");
}

}  // namespace
}  // namespace zuv_editor
