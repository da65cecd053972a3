// What a game maker writes a Diagram from: the node kind and settings tables
// of docs/diagrams.md are the catalogue's, the bundled games' Diagrams are
// valid, and a finding names the node and pin it is about.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <stdlib.h>

#include "diagram_world.hpp"
#include "zuv_base/log.hpp"
#include "zuv_base/text.hpp"
#include "zuv_diagram/validate.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_json/json.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_diagram {
namespace {

// Reads in binary mode, so the text holds the file's exact bytes and a later comparison also
// catches a changed line ending. A file that can't be opened gives an empty string instead of an
// error; the callers' own checks have to catch that.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string lower(std::string_view text) {
    std::string out(text);
    // `std::tolower` is undefined for negative values, which a plain `char` can hold, so each
    // character goes through `unsigned char` first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// `marked_section` cuts out the part of the page between the markers and the comparison is exact,
// so a change to the catalogue's kinds fails here until the table is pasted in again.
TEST(DiagramDocs, TheKindTableIsTheCatalogues) {
    const std::string page = read_file(ZUV_DOCS_DIR "/diagrams.md");
    const auto documented = zuv_base::marked_section(page, "node kinds");
    ASSERT_TRUE(documented) << "docs/diagrams.md has no <!-- begin node kinds --> part";
    EXPECT_EQ(*documented, node_kind_reference())
        << "docs/diagrams.md: the node kind table differs from the catalogue; replace it with "
           "the text above";
}

TEST(DiagramDocs, TheSettingTableIsTheCatalogues) {
    const std::string page = read_file(ZUV_DOCS_DIR "/diagrams.md");
    const auto documented = zuv_base::marked_section(page, "node settings");
    ASSERT_TRUE(documented) << "docs/diagrams.md has no <!-- begin node settings --> part";
    EXPECT_EQ(*documented, node_setting_reference())
        << "docs/diagrams.md: the node settings table differs from the catalogue; replace it "
           "with the text above";
}

// What the settings table says, held to the reader: each listed name of an
// enumeration reads and is written back as given, the same name in another
// case is refused, and a kind without a setting is refused exactly when the
// table calls the setting required.
TEST(DiagramDocs, EachSettingReadsAsTheTableSays) {
    // The object is turned into text and read back, so the settings meet the same reader a saved
    // Diagram does. `text` is a named local because the reader works on it until the kind is
    // returned.
    const auto read = [](const zuv_json::Object& object) {
        const std::string text = zuv_json::Value(object).to_text();
        zuv_json::TextReader in(text);
        return NodeKind::read_json(in);
    };
    // Gives an empty string when the output doesn't parse, the key is absent or its value isn't a
    // string, so each of these shows up as a mismatch with the expected name.
    const auto written_name = [](const NodeKind& kind, std::string_view key) {
        zuv_json::Writer out;
        kind.write_json(out);
        auto value = zuv_json::Value::parse(std::move(out).take());
        const zuv_json::Value* member = value ? value->find(key) : nullptr;
        return member && member->if_string() ? *member->if_string() : std::string();
    };
    const std::vector<SettingReference> settings = node_setting_references();
    // With no settings listed the loop below would run zero times and the test would pass without
    // checking anything.
    ASSERT_FALSE(settings.empty());
    for (const SettingReference& s : settings) {
        // Built from the tag alone, so its other settings hold their defaults and only the setting
        // under test changes from here on.
        const NodeKind plain(s.tag);
        SCOPED_TRACE(fmt::format("{} `{}`", plain.name(), s.key));
        zuv_json::Writer out;
        plain.write_json(out);
        auto whole = zuv_json::Value::parse(std::move(out).take());
        ASSERT_TRUE(whole && whole->if_object());
        // The unchanged object has to read first. Otherwise the refusals expected below could come
        // from something other than the setting that was altered.
        ASSERT_TRUE(read(*whole->if_object())) << "the kind as written reads";

        for (std::string_view name : s.choices) {
            // Each name starts from a fresh copy of the whole object, so the refused lower-case
            // spelling of one round doesn't leak into the next.
            zuv_json::Object object = *whole->if_object();
            object.insert(std::string(s.key), zuv_json::Value(name));
            auto kind = read(object);
            ASSERT_TRUE(kind) << name << ": " << kind.error().text();
            EXPECT_EQ(written_name(*kind, s.key), name);
            // Relies on `insert` replacing the value just stored under the key; if it kept the old
            // one, the object would still read. It also needs each listed name to hold a capital
            // letter, as `World` does, since otherwise the lowered name is the valid one.
            object.insert(std::string(s.key), zuv_json::Value(lower(name)));
            EXPECT_FALSE(read(object)) << lower(name) << " is not one of the names";
        }
        zuv_json::Object without = *whole->if_object();
        without.erase(s.key);
        // Checks both directions at once: a required setting that is left out must be refused, and
        // an optional one that is left out must still read.
        EXPECT_EQ(!read(without), s.required) << "left out";
    }
}

// Every .zdiagram of examples/ reads, validates without a finding, and is
// laid out as the editor would save it.
TEST(DiagramDocs, TheBundledDiagramsAreValid) {
    // Counts the files seen, so that a wrong folder or a renamed extension fails at the end
    // instead of passing with nothing checked.
    int found = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZUV_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".zdiagram") continue;
        ++found;
        const std::string text = read_file(entry.path());
        auto graph = Graph::read_json(text);
        // Stops the whole test at the first file that doesn't read, because there is no graph to
        // go on with. Findings and layout differences only add failures, so the remaining files
        // are still looked at.
        ASSERT_TRUE(graph) << entry.path() << ": " << graph.error().text();
        // Validation gets a default `GameData`, so the bundled Diagrams have to be free of
        // findings, warnings included, without anything known about their game.
        for (const Diagnostic& d : validate(*graph, GameData{}))
            ADD_FAILURE() << entry.path() << ": " << d.text();
        // The comparison is byte for byte: a file edited by hand with other spacing or member
        // order fails even though it means the same.
        EXPECT_EQ(graph->write_json(), text) << entry.path();
    }
    EXPECT_GT(found, 0) << "the starter ships a Diagram";
}

TEST(DiagramDocs, AFindingNamesItsNodeAndPin) {
    struct Case {
        Diagnostic diagnostic;
        const char* text;
    };
    // The cases go from the most to the least precise place: node and input, node and output, node
    // alone, and a finding about the whole file, which gets no prefix.
    const Case cases[] = {
        {Diagnostic::pin_error(3, "destination", "This input no longer exists."),
         "node 3, input `destination`: This input no longer exists."},
        {Diagnostic::output_error(2, "value",
                                  "This output no longer exists; Add is no longer fed."),
         "node 2, output `value`: This output no longer exists; Add is no longer fed."},
        {Diagnostic::node_error(4, "Name the event."), "node 4: Name the event."},
        {Diagnostic::file_error("invalid type: null"), "invalid type: null"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.diagnostic.text(), c.text);
}

// A typed-in value under a key the node has no input for is never read.
TEST(DiagramDocs, AMisspeltInputKeyWarns) {
    Graph g;
    g.nodes.push_back({1, NodeKind(NodeKind::Tag::OnInteract), {}, {}, {}});
    g.nodes.push_back({2, NodeKind(NodeKind::Tag::MoveOverTime), {}, {}, {}});
    // One letter short of `destination`, which is near enough for a suggestion. `speed` below
    // resembles none of the inputs, so its warning lists them instead, and `duration` is a real
    // input and gives no finding.
    g.nodes[1].inputs.emplace("destinaton", Value::vector3({0, 2, 0}));
    g.nodes[1].inputs.emplace("speed", Value::floating(2));
    g.nodes[1].inputs.emplace("duration", Value::floating(2));
    g.links = {{{1, "then"}, {2, "exec"}}};
    g.next_id = 2;
    // The listed inputs leave out `exec`, although the link above goes into it: it takes a wire,
    // not a typed-in value.
    const std::vector<Diagnostic> expected = {
        Diagnostic::pin_warning(2, "destinaton",
                                "This node has no input `destinaton`; did you mean `destination`?"),
        Diagnostic::pin_warning(2, "speed",
                                "This node has no input `speed`; its inputs are `target`, "
                                "`destination`, `duration`."),
    };
    // Compares the whole list, so an extra finding or another order fails as well.
    EXPECT_EQ(validate(g, GameData{}), expected);
}

// At run time: an error keeps the Diagram from running and says where it
// is; a warning is logged and the Diagram runs.
TEST(DiagramDocs, TheRuntimeSaysWhereAFindingIs) {
    testing::DiagramWorld w;
    testing::GraphBuilder broken;
    const auto start = broken.add(NodeKind::Tag::OnStart);
    const auto move = broken.add(NodeKind::Tag::MoveOverTime);
    // The first link is valid; the second goes into `dest`, which Move Over Time doesn't have, and
    // that is the error that keeps this Diagram from running.
    broken.graph.links = {{{start, "then"}, {move, "exec"}}, {{start, "then"}, {move, "dest"}}};
    testing::GraphBuilder misspelt;
    const auto on = misspelt.add(NodeKind::Tag::OnStart);
    // A typed-in value under an unknown key is only a warning, so this Diagram still runs.
    const auto wait = misspelt.add_with(NodeKind::Tag::Delay, "secnds", Value::floating(2));
    misspelt.graph.links = {{{on, "then"}, {wait, "exec"}}};
    std::vector<std::string> logged;
    zuv_base::set_log_sink(
        [&](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
            // Keeps only this module's warnings, so that log lines from other parts of the world
            // don't disturb the exact comparison at the end.
            if (level == zuv_base::LogLevel::Warn && target == "zuv_diagram")
                logged.emplace_back(text);
        });
    // `mkdtemp` overwrites the six X characters in place, so the name has to sit in a writable
    // string. The path is made from it only after the call, when it holds the real name.
    std::string folder = (std::filesystem::temp_directory_path() / "zuv_diagram_docs_XXXXXX");
    ASSERT_TRUE(mkdtemp(folder.data()));
    const std::filesystem::path dir = folder;
    std::filesystem::create_directories(dir / "diagrams");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the frame below loads it.
    std::ofstream(dir / "diagrams/lift.zdiagram") << broken.graph.write_json();
    std::ofstream(dir / "diagrams/door.zdiagram") << misspelt.graph.write_json();
    // The resources are rooted at the temporary folder, which is what makes the relative
    // `diagrams/...` paths of both components resolve.
    w.world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir)});
    w.world.insert(w.object("Lift"), zuv_gamesys::bridge::Diagram{"diagrams/lift.zdiagram"});
    w.world.insert(w.object("Door"), zuv_gamesys::bridge::Diagram{"diagrams/door.zdiagram"});
    w.frame();
    zuv_base::reset_log_sink();
    std::filesystem::remove_all(dir);
    // The error goes to the world's lines and the warning to the log. As both lists are compared
    // whole, neither finding may turn up in the other's place.
    EXPECT_EQ(w.lines(), (std::vector<std::string>{
                             "diagrams/lift.zdiagram has errors and won't run: node 2, input "
                             "`dest`: This input no longer exists."}));
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "diagrams/door.zdiagram: node 2, input `secnds`: This node has no "
                          "input `secnds`; did you mean `seconds`?"}));
}

}  // namespace
}  // namespace zuv_diagram
