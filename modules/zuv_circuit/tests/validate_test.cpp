/*
 * Checks the rules a circuit manifest must meet, mostly through tables of cases that pair an input
 * with its exact message. The manifest cases start from valid_manifest, which passes as it stands,
 * break one thing and read the result through error_text; cases that break several things pin
 * which rule reports first. The smaller rules for config fields, package paths and component ids
 * are also called directly, to reach their edges. The rest covers whether a release fits the
 * running engine and platform, and when two manifests or JSON values count as equal. Nothing here
 * touches the disk.
 */
#include <functional>

#include <gtest/gtest.h>

#include "zuv_circuit/manifest.hpp"

namespace zuv_circuit {
namespace {

using namespace std::string_view_literals;

// The base of the other manifests here, so it has to stay valid: a rule it broke would show up in
// nearly all the table cases. Channel and architectures keep their defaults, which must pass too.
Manifest valid_manifest() {
    Manifest m;
    m.schema = 1;
    m.circuit.id = "acme.weather";
    m.circuit.name = "Weather";
    // Has to equal the part of the id before the dot; a case that changes one without the other
    // gets the publisher error.
    m.circuit.publisher = "acme";
    m.circuit.description = "Rain and snow.";
    m.circuit.version = "1.2.0";
    m.circuit.license = "MIT";
    m.circuit.zuv = ">=0.1.0";
    m.circuit.platforms = {"linux", "windows"};
    return m;
}

// With a type alone, the field has no default value and no options, which is what the cases about
// unknown types and missing options need.
ConfigField field_of(std::string type, std::optional<TomlValue> default_value = std::nullopt,
                     std::vector<std::string> options = {}) {
    ConfigField field;
    field.type = std::move(type);
    field.default_ = std::move(default_value);
    field.options = std::move(options);
    return field;
}

// Turns success into the word "valid", so accepted and refused manifests fit in one table and are
// compared the same way.
std::string error_text(const Manifest& m) {
    auto valid = validate_manifest(m);
    return valid ? std::string("valid") : valid.error().text();
}

// Shared by the circuit's own id and the ids of its dependencies, which follow one rule and give
// one message.
constexpr std::string_view id_message =
    "must be an official zuv_* ID or look like publisher.name (lowercase letters, digits and -)";

// The messages are compared in full, since they are what a circuit's author gets to read. Several
// cases also fix the order of the checks, so moving a check in validate_manifest can change the
// results here.
TEST(ValidateManifest, RulesAndTheirMessages) {
    struct Case {
        std::string_view what;
        // Edits a valid manifest in place, so a case shows just what it breaks.
        std::function<void(Manifest&)> change;
        std::string message;
    };
    const Case cases[] = {
        {"valid", [](Manifest&) {}, "valid"},
        {"schema first, even when all else is wrong",
         [](Manifest& m) {
             // An empty manifest lacks its id, name and the rest as well, yet the schema is the
             // one reported: a manifest of another schema can't be judged by these rules.
             m = Manifest{};
             m.schema = 2;
         },
         "circuit.toml schema 2 isn't supported by this Zuv (it reads schema 1)"},
        {"id", [](Manifest& m) { m.circuit.id = "Acme.weather"; },
         fmt::format("id \"Acme.weather\" {}", id_message)},
        {"publisher", [](Manifest& m) { m.circuit.publisher = "other"; },
         "publisher \"other\" must match the start of the id \"acme.weather\""},
        {"official id with its publisher",
         [](Manifest& m) {
             // An official id has no dot to split at. Its publisher may be zuv, as here, or the
             // whole id, as in the next case.
             m.circuit.id = "zuv_sky";
             m.circuit.publisher = "zuv";
         },
         "valid"},
        {"official id as its own publisher",
         [](Manifest& m) {
             m.circuit.id = "zuv_sky";
             m.circuit.publisher = "zuv_sky";
         },
         "valid"},
        {"official id with another publisher",
         [](Manifest& m) {
             // The official form doesn't lift the publisher rule: acme is neither zuv nor zuv_sky.
             m.circuit.id = "zuv_sky";
             m.circuit.publisher = "acme";
         },
         "publisher \"acme\" must match the start of the id \"zuv_sky\""},
        {"60-byte name", [](Manifest& m) { m.circuit.name = std::string(60, 'n'); }, "valid"},
        {"63-byte name of 21 characters",
         [](Manifest& m) {
             // The euro sign takes 3 bytes in UTF-8, so 21 of them make 63. The length is counted
             // in bytes, and 21 characters are refused where 60 ASCII letters pass.
             m.circuit.name.clear();
             for (int i = 0; i < 21; ++i) m.circuit.name += "€";
         },
         "name must be 1–60 characters"},
        {"blank name", [](Manifest& m) { m.circuit.name = " \u3000 "; },
         "name must be 1–60 characters"},
        {"description", [](Manifest& m) { m.circuit.description = std::string(401, 'd'); },
         "description must be 1–400 characters"},
        {"version", [](Manifest& m) { m.circuit.version = "1.2"; },
         "version \"1.2\" is not semantic (e.g. 1.2.0): expected major.minor.patch, found "
         "\"1.2\""},
        {"engine requirement", [](Manifest& m) { m.circuit.zuv = ""; },
         "zuv \"\" is not a version requirement (e.g. \">=0.0.4\"): empty comparator"},
        {"channel", [](Manifest& m) { m.circuit.channel = "nightly"; },
         "channel must be one of stable, beta, alpha"},
        {"license", [](Manifest& m) { m.circuit.license = "  "; },
         "license is required (an SPDX id such as MIT)"},
        {"no platform", [](Manifest& m) { m.circuit.platforms.clear(); },
         "platforms must list at least one of linux, macos, windows, web, android, ios"},
        {"platform case",
         [](Manifest& m) {
             // Names are compared with their case, and a good first entry doesn't end the check.
             // An empty platform list is an error, while an empty architecture list, tested below,
             // is accepted.
             m.circuit.platforms = {"linux", "Windows"};
         },
         "unknown platform \"Windows\" (use linux, macos, windows, web, android, ios)"},
        {"no architecture", [](Manifest& m) { m.circuit.architectures.clear(); }, "valid"},
        {"architecture",
         [](Manifest& m) {
             m.circuit.architectures = {"x86_64", "arm"};
         },
         "unknown architecture \"arm\" (use any, x86_64, aarch64, wasm32)"},
        {"permission",
         [](Manifest& m) {
             // "native" is a known permission, so the message has to name the second entry.
             m.circuit.permissions = {"native", "disk"};
         },
         "unknown permission \"disk\""},
        {"native without permission, paths bad too",
         [](Manifest& m) {
             // Both the library path and the runtime path are bad as well, but the missing
             // permission is reported before any path is looked at.
             m.entry.native["linux-x86_64"] = "../lib.so";
             m.entry.runtime = {"/main.x"};
         },
         "native entry points need the \"native\" permission"},
        {"plain http", [](Manifest& m) { m.circuit.homepage = "http://acme.example"; },
         "links must use https:// (http://acme.example)"},
        {"short link", [](Manifest& m) { m.circuit.dashboard = "https:"; },
         "links must use https:// (https:)"},
        {"dependency id before self", [](Manifest& m) { m.dependencies["Acme.x"] = "1"; },
         fmt::format("id \"Acme.x\" {}", id_message)},
        {"self dependency", [](Manifest& m) { m.dependencies["acme.weather"] = "1"; },
         "a Circuit can't depend on itself"},
        {"dependency requirement", [](Manifest& m) { m.dependencies["acme.rain"] = "1.x.3"; },
         "dependency acme.rain = \"1.x.3\" is not a version requirement: unexpected version "
         "number after a wildcard"},
        {"entry path",
         [](Manifest& m) {
             // The first path is fine, so this passes only if the whole list is checked. The icon,
             // in the next case, goes through the same path rule and gets the same "entry path"
             // wording.
             m.entry.editor = {"ok.x", "a\\b"};
         },
         "entry path \"a\\b\": must be a relative path with / separators"},
        {"icon path", [](Manifest& m) { m.circuit.icon = "img/../icon.png"; },
         "entry path \"img/../icon.png\": must not use . or .. or a drive"},
        {"control bytes in a path, shown escaped",
         [](Manifest& m) { m.entry.runtime = {std::string("..\0/x\n", 6)}; },
         "entry path \"..\\x00/x\\x0a\": must be a relative path with / separators"},
        {"config key", [](Manifest& m) { m.config["Volume"] = field_of("number"); },
         "config Volume: keys are lowercase letters, digits and _"},
        {"config type", [](Manifest& m) { m.config["volume"] = field_of("float"); },
         "config volume: unknown type \"float\""},
        {"choice without options", [](Manifest& m) { m.config["mode"] = field_of("choice"); },
         "config mode: a choice needs options"},
        {"component built-in name",
         [](Manifest& m) {
             // The id is well formed; it is refused because a built-in component already has that
             // name.
             m.component.push_back({"camera", "Camera", "", {}});
         },
         "component id \"camera\" must be lowercase letters, digits and _, and not a built-in "
         "component"},
        {"component twice",
         [](Manifest& m) {
             // The entries are identical, and the repeated id alone is the error.
             m.component.push_back({"rain", "Rain", "", {}});
             m.component.push_back({"rain", "Rain", "", {}});
         },
         "component \"rain\" is declared twice"},
        {"component name",
         [](Manifest& m) {
             // One byte over the limit of 40, which is lower than the 60 allowed for the circuit's
             // own name.
             m.component.push_back({"rain", std::string(41, 'r'), "", {}});
         },
         "component rain: name must be 1–40 characters"},
        {"component field rule",
         [](Manifest& m) {
             // Component fields follow the same rules as the circuit's config; just the front of
             // the message differs, naming component and field.
             m.component.push_back({"rain", "Rain", "", {{"speed", field_of("vector")}}});
         },
         "component rain field speed: unknown type \"vector\""},
        {"component field twice",
         [](Manifest& m) {
             // A component's fields are a list, not a map, so a key can occur twice and needs a
             // check of its own. Config keys can't repeat, being keys of a map.
             m.component.push_back(
                 {"rain",
                  "Rain",
                  "",
                  {{"speed", field_of("number")}, {"speed", field_of("number")}}});
         },
         "component rain: field speed is declared twice"},
        {"same field key in two components",
         [](Manifest& m) {
             // Field keys have to be unique within one component, not across components.
             m.component.push_back({"rain", "Rain", "", {{"speed", field_of("number")}}});
             m.component.push_back({"snow", "Snow", "", {{"speed", field_of("number")}}});
         },
         "valid"},
    };
    for (const Case& c : cases) {
        // A fresh manifest for each case keeps one case's change from reaching the next.
        Manifest m = valid_manifest();
        c.change(m);
        EXPECT_EQ(error_text(m), c.message) << c.what;
    }
}

TEST(ValidateManifest, DefaultsMustMatchTheirType) {
    // valid tells whether the default fits the type. The types are all known and the choices have
    // options, so a failure can only come from the default.
    struct Case {
        ConfigField field;
        bool valid;
    };
    // A color is # and six hex digits in either case; a0b1c2f has the right length but no #. A
    // number takes integers and floats, while an integer refuses even 3.0. A url default can be
    // any string here, and a choice default must be one of its options.
    const Case cases[] = {
        {field_of("color", TomlValue::of_string("#A0b1C2")), true},
        {field_of("color", TomlValue::of_string("#abc")), false},
        {field_of("color", TomlValue::of_string("a0b1c2f")), false},
        {field_of("color", TomlValue::of_string("#a0b1cg")), false},
        {field_of("number", TomlValue::of_integer(3)), true},
        {field_of("number", TomlValue::of_float(3.5)), true},
        {field_of("integer", TomlValue::of_float(3.0)), false},
        {field_of("integer", TomlValue::of_integer(-3)), true},
        {field_of("boolean", TomlValue::of_string("true")), false},
        {field_of("url", TomlValue::of_string("x")), true},
        {field_of("choice", TomlValue::of_string("b"), {"a", "b"}), true},
        {field_of("choice", TomlValue::of_string("c"), {"a", "b"}), false},
        {field_of("string", TomlValue(zuv_toml::Array{})), false},
    };
    for (const Case& c : cases) {
        // The first argument is the label put in front of the message, the second the key that is
        // checked.
        auto checked = check_config_field("config x", "x", c.field);
        EXPECT_EQ(bool(checked), c.valid) << c.field.type;
        if (!checked) {
            EXPECT_EQ(checked.error().text(), "config x: default doesn't match its type");
        }
    }
    // A key may have 40 characters and no more. The label stays short, so the key's length is what
    // decides.
    EXPECT_TRUE(check_config_field("config k", std::string(40, 'k'), field_of("string")));
    EXPECT_FALSE(check_config_field("config k", std::string(41, 'k'), field_of("string")));
}

TEST(PackagePath, Rule) {
    // Reported for an empty path, a backslash, a control byte, a leading // and a drive followed
    // by a slash. The other message covers the rest, so C:/x and C:x get different ones.
    constexpr std::string_view separators = "must be a relative path with / separators";
    constexpr std::string_view dots = "must not use . or .. or a drive";
    // The system would read "..\0/x" as "..": NUL and control bytes are no names.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"scripts/main.x", ""},
        {"a", ""},
        {"", separators},
        {"scripts\\main.x", separators},
        {"C:/x", separators},
        {"//server/x", separators},
        {"/main.x", dots},
        {"main.x/", dots},
        {"a//b", dots},
        {"./a", dots},
        {"a/../b", dots},
        {"C:x", dots},
        {"a:b", dots},
        {"..", dots},
        {"..\0/x"sv, separators},
        {"a\0"sv, separators},
        {"a\nb", separators},
        {"\x01", separators},
        {"a/\x1f", separators},
        {"a\x7f", separators},
    };
    // An empty message marks a path that must pass. The cases with a NUL carry the sv suffix:
    // without it the view would end at the NUL, and "a\0" would be tested as the valid path a.
    for (auto [path, message] : cases) {
        auto checked = check_relative_path(path);
        if (message.empty()) {
            EXPECT_TRUE(checked) << path;
        } else {
            // Stops the test here, because error() may be read only from a failed result.
            ASSERT_FALSE(checked) << path;
            EXPECT_EQ(checked.error().text(), message) << path;
        }
    }
}

// The limit is 40 characters. An underscore is allowed and a hyphen is not, the reverse of the
// part after the dot in a circuit id.
TEST(ComponentId, Rule) {
    EXPECT_TRUE(is_component_id("rain_2"));
    EXPECT_TRUE(is_component_id(std::string(40, 'a')));
    EXPECT_FALSE(is_component_id(std::string(41, 'a')));
    EXPECT_FALSE(is_component_id(""));
    EXPECT_FALSE(is_component_id("Rain"));
    EXPECT_FALSE(is_component_id("rain-2"));
}

TEST(RequirementCheck, EngineThenPlatform) {
    Info info = valid_manifest().circuit;
    info.zuv = ">=0.2";
    // The platform is supported here, so the engine requirement alone is the reason: 0.1.5 is
    // below 0.2.
    EXPECT_EQ(requirement_check(info, engine_version(), "linux"),
              "needs Zuv >=0.2 (this is 0.1.5)");
    info.zuv = ">=0.1";
    info.platforms = {"macos", "windows"};
    // The engine now fits, so the platform list decides, and the message repeats it in its own
    // order.
    EXPECT_EQ(requirement_check(info, engine_version(), "linux"),
              "doesn't support linux (supports macos, windows)");
    info.platforms.push_back("linux");
    // No value means there is no objection to this release.
    EXPECT_EQ(requirement_check(info, engine_version(), "linux"), std::nullopt);
    // An unvalidated registry release: a refusal, not a stop.
    info.zuv = "garbage";
    EXPECT_EQ(requirement_check(info, engine_version(), "linux"),
              "zuv \"garbage\" is not a version requirement (e.g. \">=0.0.4\"): unexpected "
              "character in major version number \"garbage\"");
}

TEST(RequirementCheck, RunningBuildWords) {
    // The joined form, such as linux-x86_64, is also what the keys of entry.native look like, so
    // both sides have to use the same words.
    EXPECT_EQ(this_platform() + "-" + this_architecture(), zuv_hook::this_computer_target());
    // Pins the engine version. When it changes, this line and the "this is 0.1.5" text above have
    // to change with it.
    EXPECT_EQ(engine_version().text(), "0.1.5");
}

TEST(ManifestEquality, FieldByField) {
    const Manifest base = valid_manifest();
    EXPECT_TRUE(manifests_equal(base, base));
    Manifest other = base;
    other.circuit.tags = {"weather"};
    EXPECT_FALSE(manifests_equal(base, other));
    other = base;
    // A change inside a nested map counts as well, not just one in the plain fields.
    other.entry.native["linux-x86_64"] = "lib.so";
    EXPECT_FALSE(manifests_equal(base, other));

    Manifest a = base;
    Manifest b = base;
    // For a number field 2 and 2.0 are the same default, although TOML keeps them as different
    // kinds.
    a.config["speed"] = field_of("number", TomlValue::of_integer(2));
    b.config["speed"] = field_of("number", TomlValue::of_float(2.0));
    EXPECT_TRUE(manifests_equal(a, b));
    // The defaults are still 2 and 2.0, but an integer field doesn't accept a float, so they no
    // longer count as equal.
    a.config["speed"].type = b.config["speed"].type = "integer";
    EXPECT_FALSE(manifests_equal(a, b));
    // A missing default differs from a present one.
    b.config["speed"] = field_of("integer");
    EXPECT_FALSE(manifests_equal(a, b));

    a = base;
    b = base;
    // Preset values are JSON and are compared by number value too, without a field type to
    // consult.
    a.presets.push_back({"wet", "Wet", {{"rain", JsonValue(2)}}});
    b.presets.push_back({"wet", "Wet", {{"rain", JsonValue(2.0)}}});
    EXPECT_TRUE(manifests_equal(a, b));
}

TEST(JsonValuesEqual, NumbersByValue) {
    EXPECT_TRUE(json_values_equal(JsonValue(2), JsonValue(2.0)));
    EXPECT_TRUE(json_values_equal(JsonValue(-1), JsonValue(-1.0)));
    // Arrays are compared in order, so the same members in another order differ.
    EXPECT_FALSE(
        json_values_equal(JsonValue(JsonValue::Array{1, 2}), JsonValue(JsonValue::Array{2, 1})));
    // Comparing by value reaches into arrays: both sides read 1, 2 with the float in a different
    // place.
    EXPECT_TRUE(json_values_equal(JsonValue(JsonValue::Array{1, 2.0}),
                                  JsonValue(JsonValue::Array{1.0, 2})));
    // Different kinds don't convert into each other: text is no number, and null is not false.
    EXPECT_FALSE(json_values_equal(JsonValue("1"), JsonValue(1)));
    EXPECT_FALSE(json_values_equal(JsonValue(nullptr), JsonValue(false)));
    // Wraps a value as the single member k, to show that members are compared by value as well.
    auto object = [](JsonValue v) {
        return JsonValue(zuv_json::Object::from_members({{"k", std::move(v)}}));
    };
    EXPECT_TRUE(json_values_equal(object(1), object(1.0)));
    // A member present on one side only makes the objects differ.
    EXPECT_FALSE(json_values_equal(object(1), JsonValue(zuv_json::Object{})));
}

}  // namespace
}  // namespace zuv_circuit
