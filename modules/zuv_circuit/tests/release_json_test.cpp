/*
 * Pins the JSON text that write_json produces for a release: which members appear, in what order
 * and in what form. The release tests start from one minimal release, set further members and
 * compare either the whole text or fragments that include a neighbouring key, so that position is
 * checked too. The test with config fields also parses its text and writes the result again, which
 * holds reader and writer to the same shape.
 */
#include "zuv_circuit/release_json.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "zuv_circuit/json_read.hpp"

namespace zuv_circuit {
namespace {

// The minimal release. Whatever is not set here keeps its default, and the first test spells out
// the resulting text in full, so another member set here changes that expectation.
ReleaseManifest bare_release() {
    ReleaseManifest r;
    r.manifest.schema = 1;
    Info& info = r.manifest.circuit;
    info.id = "acme.sky";
    info.name = "Sky";
    info.publisher = "acme";
    info.version = "1.2.0";
    info.license = "MIT";
    info.zuv = ">=0.1";
    info.architectures = {};
    r.package.file = "sky.zuvcircuit";
    r.package.sha256 = "ab";
    r.package.size = 3;
    return r;
}

// write_json appends to the string it is given, so each call starts with an empty one.
std::string written(const ReleaseManifest& r) {
    std::string out;
    write_json(r, out);
    return out;
}

// What is left out, and what is written even when empty.
TEST(ReleaseJson, WritesOnlyTheMembersThatAreDue) {
    // The description, platforms, architectures and entry are written though empty, and the
    // channel shows its default. Tags, homepage, dependencies, signature, key_id and notes are
    // absent until they have a value.
    EXPECT_EQ(written(bare_release()),
              R"({"manifest":{"schema":1,"circuit":{"id":"acme.sky","name":"Sky",)"
              R"("publisher":"acme","description":"","version":"1.2.0","channel":"stable",)"
              R"("license":"MIT","zuv":">=0.1","platforms":[],"architectures":[]},"entry":{}},)"
              R"("package":{"file":"sky.zuvcircuit","sha256":"ab","size":3}})");

    ReleaseManifest r = bare_release();
    r.notes = "fixed \"it\"";
    r.package.signature = "c2ln";
    r.package.key_id = "k1";
    r.manifest.circuit.tags = {"a"};
    r.manifest.circuit.homepage = "https://h";
    r.manifest.entry.editor = {"e.x"};
    r.manifest.entry.native = {{"linux-x86_64", "lib/e.so"}};
    // Deliberately out of order: the writer sorts by byte, so "Z.one" comes before "a.one" ('Z' is
    // 0x5A, 'a' is 0x61). A sort that ignored case would put it last.
    r.manifest.dependencies = {{"b.two", "^1"}, {"Z.one", "*"}, {"a.one", "~2"}};
    const std::string text = written(r);
    EXPECT_NE(text.find(R"("tags":["a"],"version")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("architectures":[],"homepage":"https://h"})"), std::string::npos);
    EXPECT_NE(text.find(R"("dependencies":{"Z.one":"*","a.one":"~2","b.two":"^1"},"entry")"),
              std::string::npos);
    EXPECT_NE(text.find(R"("entry":{"editor":["e.x"],"native":{"linux-x86_64":"lib/e.so"}})"),
              std::string::npos);
    // Matching the end of the text proves that the notes are the last member, after the package.
    EXPECT_TRUE(text.ends_with(
        R"("package":{"file":"sky.zuvcircuit","sha256":"ab","size":3,"signature":"c2ln",)"
        R"("key_id":"k1"},"notes":"fixed \"it\""})"))
        << text;
}

TEST(ReleaseJson, WritesFieldsFlatAndNumbersShortest) {
    ReleaseManifest r = bare_release();
    ConfigField& speed = r.manifest.config["speed"];
    speed.type = "number";
    speed.default_ = TomlValue::of_float(0.5);
    // JSON has no infinity. The minimum is set, so it is written as null instead of being left
    // out.
    speed.min = -std::numeric_limits<double>::infinity();
    // Written as 10.0, not 10, so the number still reads as a float.
    speed.max = 10.0;
    ConfigField& key = r.manifest.config["key"];
    key.type = "string";
    key.label = "API key";
    key.description = "d";
    key.secret = true;
    NamedField rate;
    // The C++ type nests the field under `field`, while the JSON puts key, type and options side
    // by side in one object.
    rate.key = "rate";
    rate.field.type = "choice";
    rate.field.options = {"slow", "fast"};
    ComponentDef spin;
    spin.id = "spin";
    spin.name = "Spin";
    spin.fields = {rate};
    r.manifest.component = {spin};
    Preset preset;
    preset.id = "p";
    preset.name = "P";
    preset.values = {{"b", 1}, {"a", "x"}};
    r.manifest.presets = {preset};
    const std::string text = written(r);
    // "key" comes before "speed" although it was added second. The description is written even
    // when empty, while label and secret appear only on the field that sets them.
    EXPECT_NE(text.find(R"("config":{"key":{"type":"string","label":"API key",)"
                        R"("description":"d","secret":true},"speed":{"type":"number",)"
                        R"("default":0.5,"description":"","min":null,"max":10.0}})"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("component":[{"id":"spin","name":"Spin","description":"",)"
                        R"("fields":[{"key":"rate","type":"choice","description":"",)"
                        R"("options":["slow","fast"]}]}])"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("presets":[{"id":"p","name":"P","values":{"a":"x","b":1}}])"),
              std::string::npos)
        << text;

    // Read back, every key is known and the values are the ones written; the
    // infinite minimum comes back absent.
    auto back = read_json_bytes<ReleaseManifest>(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->manifest.config.at("speed").max, 10.0);
    EXPECT_FALSE(back->manifest.config.at("speed").min);
    EXPECT_TRUE(back->manifest.config.at("key").secret);
    ASSERT_EQ(back->manifest.component.size(), 1u);
    EXPECT_EQ(back->manifest.component[0].fields[0].field.options,
              (std::vector<std::string>{"slow", "fast"}));
    EXPECT_EQ(back->manifest.presets[0].values.at("b"), JsonValue(1));
    std::string again;
    write_json(*back, again);
    // The null minimum read back as absent, so the second writing omits it. Erasing the 11
    // characters of `"min":null,` from the first text must therefore give the second exactly.
    std::string without_min = text;
    without_min.erase(without_min.find(R"("min":null,)"), 11);
    EXPECT_EQ(again, without_min);
}

TEST(ReleaseJson, WritesPublisherKeys) {
    std::string out = "[";
    write_json(PublisherKey{"k1", "AAAA"}, out);
    out += "]";
    EXPECT_EQ(out, R"([{"key_id":"k1","public_key":"AAAA"}])");
}

}  // namespace
}  // namespace zuv_circuit
