// Keys inside components that their records do not read: each is reported
// with the entity, the component and the key it most likely misspells; the
// key table of docs/scene-format.md is the records' own.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_base/text.hpp"
#include "zuv_gamesys/scene_file.hpp"

namespace {

using zuv_gamesys::SceneFile;
using zuv_gamesys::scene_file::skipped_key_warning;
using zuv_gamesys::scene_file::SkippedKey;

// Reads the given text as the content of the entities array and returns one formatted warning per
// skipped key. The text may hold several records separated by a comma, as the case with entities A
// and B does.
std::vector<std::string> warnings_for(const std::string& entity) {
    std::vector<SkippedKey> skipped;
    auto doc = SceneFile::parse(R"({"version": 1, "entities": [)" + entity + "]}", skipped);
    EXPECT_TRUE(doc) << (doc ? "" : doc.error().text());
    std::vector<std::string> lines;
    // The failure is already recorded above, and without a document there are no entity names to
    // look up.
    if (!doc) return lines;
    for (const SkippedKey& key : skipped) {
        // A skipped key stores only the index of its entity, so the name comes from the parsed
        // document.
        lines.push_back(
            skipped_key_warning("main.zscene", doc->entities[key.entity_index].name, key));
    }
    return lines;
}

TEST(ComponentKeys, AnUnreadKeyIsReportedWithWhereItStood) {
    struct Case {
        const char* entity;
        std::vector<std::string> warnings;
    };
    // The warning gives the whole path of the key, with list positions counted from 0, but
    // suggests only the last part: shadow.soft.sampels leads to samples. A key that resembles
    // none, such as path in interface, gets the keys the component does read instead. Names under
    // a script's values are free, so Anything is not reported.
    const Case cases[] = {
        {R"({"name": "Hud", "camera": {}, "interface": {"path": "ui/hud.xui"}})",
         {"main.zscene: entity `Hud`, component `interface`: unknown key `path` is ignored (it "
          "reads `asset`)"}},
        {R"({"name": "Sun", "light": {"colour": [1, 1, 1]}})",
         {"main.zscene: entity `Sun`, component `light`: unknown key `colour` is ignored; did "
          "you mean `color`?"}},
        {R"({"name": "Sun", "light": {"shadow": {"soft": {"sampels": 8}}}})",
         {"main.zscene: entity `Sun`, component `light`: unknown key `shadow.soft.sampels` is "
          "ignored; did you mean `samples`?"}},
        {R"({"name": "Ring", "collider": {"shape": {"kind": "Sphere", "radius": 2, "radus": 3}}})",
         {"main.zscene: entity `Ring`, component `collider`: unknown key `shape.radus` is "
          "ignored; did you mean `radius`?"}},
        {R"({"name": "Arm", "rig": {"clips": [{"name": "Wave"}, {"lenght": 2}]}})",
         {"main.zscene: entity `Arm`, component `rig`: unknown key `clips[1].lenght` is "
          "ignored; did you mean `length`?"}},
        {R"({"name": "A", "model": {"colr": [1, 0, 0, 1]}}, {"name": "B", "audio": {"clips": "x.wav"}})",
         {"main.zscene: entity `A`, component `model`: unknown key `colr` is ignored; did you "
          "mean `color`?",
          "main.zscene: entity `B`, component `audio`: unknown key `clips` is ignored; did you "
          "mean `clip`?"}},
        // The correct forms, and keys the entity record keeps as extra data.
        {R"({"name": "Hud", "camera": {}, "interface": {"asset": "ui/hud.xui"}})", {}},
        {R"({"name": "Sun", "light": {"color": [1, 1, 1], "shadow": {"soft": {"samples": 8}}}})",
         {}},
        {R"({"name": "Ring", "collider": {"shape": {"kind": "Sphere", "radius": 2}}})", {}},
        {R"({"name": "P", "script": {"path": "a.x", "values": {"Anything": 1}}, "sky": {"x": 1}})",
         {}},
    };
    // Streaming the input into the message shows which row failed.
    for (const Case& c : cases) EXPECT_EQ(warnings_for(c.entity), c.warnings) << c.entity;
}

TEST(ComponentKeys, TheSceneFormatPageListsTheRecordsKeys) {
    // ZUV_DOCS_DIR has to be a string literal, since it is joined to the file name at compile
    // time. If the page cannot be opened, the text stays empty and there is no marked part to
    // find.
    std::ifstream page(ZUV_DOCS_DIR "/scene-format.md");
    std::stringstream text;
    text << page.rdbuf();
    const std::string page_text = text.str();
    const auto documented = zuv_base::marked_section(page_text, "component keys");
    ASSERT_TRUE(documented) << "docs/scene-format.md has no <!-- begin component keys --> part";
    // The comparison is exact, so a change to any component's keys also needs the table in the
    // page replaced. On failure GoogleTest prints the generated reference, which is the text the
    // message refers to.
    EXPECT_EQ(*documented, zuv_gamesys::scene_file::component_key_reference())
        << "docs/scene-format.md: the component key table differs from the records; replace it "
           "with the text above";
}

}  // namespace
