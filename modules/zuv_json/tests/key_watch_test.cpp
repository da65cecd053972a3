// What a watched reading reports: each key a record skipped, with where it
// stood (through lists and tagged unions, whose held-back content is read
// from a tree), and, when asked, every record and union it read.

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_json/json.hpp"

namespace {

using zuv_json::KeyWatch;

// Box and Ball share no key, so a list of known keys shows which alternative was read.
struct Box {
    float size = 1;
};
struct Ball {
    float radius = 1;
};
struct Part {
    std::string name;
    std::variant<Box, Ball> shape;
};
struct Doc {
    std::vector<Part> parts;
};

// Built on first use and kept for the rest of the run, so the returned reference stays valid. The
// value of `kind` picks the alternative.
const zuv_json::Tagged<Box, Ball>& shape_union() {
    static const zuv_json::Tagged<Box, Ball> shape(
        "kind", zuv_json::UnionPlace{"`shape`"},
        zuv_json::Alternative{"Box", zuv_json::Record<Box>().field("size", &Box::size)},
        zuv_json::Alternative{"Ball", zuv_json::Record<Ball>().field("radius", &Ball::radius)});
    return shape;
}
zuv_base::Result<void> read_shape(zuv_json::Reader& in, std::variant<Box, Ball>& out) {
    return shape_union().read(in, out);
}
// Argument-dependent lookup finds this overload through Part when the elements of `parts` are
// read.
zuv_base::Result<void> read_json(zuv_json::Reader& in, Part& out) {
    static const auto record =
        zuv_json::Record<Part>("a part")
            .field("name", &Part::name)
            .field("shape", &Part::shape, read_shape, [](zuv_json::Writer& out, const auto& shape) {
                shape_union().write(out, shape);
            });
    return record.read(in, out);
}
void write_json(zuv_json::Writer& out, const Part& part) {
    out.begin_object();
    out.key("name");
    out.string(part.name);
    out.end_object();
}
const zuv_json::Record<Doc>& doc_record() {
    static const auto record = zuv_json::Record<Doc>("a document").field("parts", &Doc::parts);
    return record;
}

// EXPECT is used because a failing ASSERT cannot leave a function that returns a value. The reader
// is handed the watch's address, so the watch must live through the read.
KeyWatch read_watched(std::string_view text, bool list_records = false) {
    KeyWatch watch;
    watch.list_records = list_records;
    zuv_json::TextReader in(text);
    in.set_key_watch(&watch);
    Doc doc;
    EXPECT_TRUE(doc_record().read(in, doc)) << text;
    // A step entered and not left again would put a wrong prefix on the paths reported after it.
    EXPECT_TRUE(watch.path.segments.empty()) << "the path is back at the top";
    return watch;
}

TEST(KeyWatch, ASkippedKeyIsListedWhereItStood) {
    const KeyWatch watch = read_watched(
        R"({"parts": [{"name": "a", "nmae": "b"},
                      {"shape": {"kind": "Ball", "radus": 2}},
                      {"shape": ["Box", 3], "extra": 1}], "note": 0})");
    ASSERT_EQ(watch.skipped.size(), 4u);
    // Entries come in reading order. `radus` stands one step deeper than its part, while `note`
    // lies in the document itself, whose path is empty.
    const std::string texts[] = {"parts[0]", "parts[1].shape", "parts[2]", ""};
    const std::string keys[] = {"nmae", "radus", "extra", "note"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(watch.skipped[i].path.text(), texts[i]) << i;
        EXPECT_EQ(watch.skipped[i].key, keys[i]) << i;
    }
    // The tag is not among the known keys: for a Ball they are `radius` alone, without `kind`.
    EXPECT_EQ(watch.skipped[1].known, (std::vector<std::string_view>{"radius"}));
    EXPECT_EQ(watch.skipped[0].known, (std::vector<std::string_view>{"name", "shape"}));
    EXPECT_TRUE(read_watched(R"({"parts": [{"name": "a"}]})").skipped.empty());
}

TEST(KeyWatch, ListsTheRecordsAndUnionsRead) {
    // Four entries, outer before inner: document, part, union, then the Box record. That record
    // lists `size` though the text has none, so these are the keys it accepts, not the keys found.
    const KeyWatch watch = read_watched(R"({"parts": [{"shape": {"kind": "Box"}}]})", true);
    ASSERT_EQ(watch.seen.size(), 4u);
    EXPECT_EQ(watch.seen[0].path.text(), "");
    EXPECT_EQ(watch.seen[1].path.text(), "parts[0]");
    EXPECT_EQ(watch.seen[2].path.text(), "parts[0].shape");
    EXPECT_EQ(watch.seen[2].tag, "kind");
    ASSERT_EQ(watch.seen[2].alternatives.size(), 2u);
    EXPECT_EQ(watch.seen[2].alternatives[1].first, "Ball");
    EXPECT_EQ(watch.seen[2].alternatives[1].second, (std::vector<std::string_view>{"radius"}));
    EXPECT_EQ(watch.seen[3].keys, (std::vector<std::string_view>{"size"}));
}

// A union named by its place says so in its messages.
TEST(KeyWatch, AUnionPlaceNamesTheUnionInMessages) {
    // The first part reads, since `radius` may be left out of the array form. The error points at
    // the `5` of the second part, byte 43 of the text.
    zuv_json::TextReader in(R"({"parts": [{"shape": ["Ball"]}, {"shape": 5}]})");
    Doc doc;
    auto read = doc_record().read(in, doc);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(),
              "invalid type: integer `5`, expected `shape` at line 1 column 43");
}

}  // namespace
