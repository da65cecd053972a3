/*
 * Drives import_model over glTF, GLB and OBJ input built in memory and checks the parts it
 * returns. Most glTF tests start from the one-triangle document of Gltf, change its JSON or its
 * buffer, turn it into bytes with text() or glb(), and pass these to import. Files that a model
 * refers to come through a ReadFile callback, which lets a test record, serve or refuse each
 * request. The later tests cover hostile input: indices and ranges that do not fit, documents that
 * unfold into far more than their size, and deep nesting.
 */
#include "zuv_resource/editor/model.hpp"

#include <cmath>
#include <cstring>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_resource {
namespace {

using nlohmann::json;
using testing::bytes_of;

// Encodes three bytes as four letters and pads the rest: "ABC" gives QUJD, "AB" gives QUI= and "A"
// gives QQ==.
std::string base64(const Bytes& bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Adding to i instead of subtracting from size() keeps the test right for fewer than two
    // bytes, where the unsigned subtraction would wrap.
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int k = 3; k >= 0; --k) out += alphabet[(n >> (6 * k)) & 63];
    }
    if (i < bytes.size()) {
        std::uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Copies values in the host's byte order, which has to be little-endian to match glTF. Callers
// name T explicitly, because a plain list such as {0, 1, 2} would be deduced as int and take four
// bytes a value.
template <typename T>
void append(Bytes& out, std::initializer_list<T> values) {
    for (T v : values) {
        std::uint8_t raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        out.insert(out.end(), raw, raw + sizeof(T));
    }
}

// One buffer: a triangle's positions (view 0), its u16 indices (view 1) and
// three more bytes of free data (view 2); accessors 0 (POSITION) and 1.
struct Gltf {
    Bytes buffer;
    json doc;
    // JSON text of the document's "extras", spliced into its text as it
    // stands, so a nesting that the test's own JSON library would follow
    // by recursion never passes through it.
    std::string extras;

    Gltf() {
        append<float>(buffer, {0, 0, 0, 1, 0, 0, 0, 1, 0});
        // The fourth index belongs to no view at first. It pads the indices from 6 to 8 bytes, so
        // the free data starts at 36 + 8 = 44, the offset that view 2 gives.
        append<std::uint16_t>(buffer, {0, 1, 2, 0});
        buffer.insert(buffer.end(), {0xFF, 0xD8, 0xFF});
        doc = json{
            {"asset", {{"version", "2.0"}}},
            {"bufferViews", json::array({{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
                                         {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 6}},
                                         {{"buffer", 0}, {"byteOffset", 44}, {"byteLength", 3}}})},
            {"accessors",
             json::array(
                 {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
                  {{"bufferView", 1}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}}})},
            {"meshes", json::array({{{"primitives", json::array({triangle()})}}})},
            {"nodes", json::array({{{"mesh", 0}}})},
            {"scenes", json::array({{{"nodes", {0}}}})}};
        // This has to come last, since it encodes the buffer as it is at the time of the call.
        embed();
    }
    // Mode 4 is a triangle list in glTF. Other modes, such as 0 for points and 1 for lines, are
    // passed in to get primitives that should make no part.
    static json triangle(int mode = 4) {
        return {{"attributes", {{"POSITION", 0}}}, {"indices", 1}, {"mode", mode}};
    }
    // Replaces the whole "buffers" array, so a test that edits the buffer and then uses text()
    // must call this again. glb() takes the buffer directly and does not need it.
    void embed(std::string uri_prefix = "data:application/octet-stream;base64,") {
        doc["buffers"] =
            json::array({{{"byteLength", buffer.size()}, {"uri", uri_prefix + base64(buffer)}}});
    }
    Bytes text() const { return bytes_of(dump(doc)); }
    // The same document as a GLB container, the buffer in its BIN chunk.
    Bytes glb(bool with_bin = true) const {
        json d = doc;
        // Dropping the uri is what sends the reader to the BIN chunk. The byteLength stays the
        // unpadded 47 although the chunk is padded to 48.
        d["buffers"] = json::array({{{"byteLength", buffer.size()}}});
        // Chunks are aligned to four bytes, so the JSON is filled up with spaces, which a parser
        // skips, and the binary data with zeros.
        std::string j = dump(d);
        while (j.size() % 4) j += ' ';
        Bytes bin = buffer;
        while (bin.size() % 4) bin.push_back(0);
        Bytes out;
        // The third header word is the total length. It is written as 0 here and patched at byte 8
        // once the chunks are in place.
        append<std::uint32_t>(out, {0x46546C67, 2, 0});
        append<std::uint32_t>(out, {static_cast<std::uint32_t>(j.size()), 0x4E4F534A});
        out.insert(out.end(), j.begin(), j.end());
        if (with_bin) {
            append<std::uint32_t>(out, {static_cast<std::uint32_t>(bin.size()), 0x004E4942});
            out.insert(out.end(), bin.begin(), bin.end());
        }
        std::uint32_t total = static_cast<std::uint32_t>(out.size());
        std::memcpy(out.data() + 8, &total, 4);
        return out;
    }
    std::string dump(const json& d) const {
        if (extras.empty()) return d.dump();
        std::string text = d.dump();
        // The text goes in just before the closing brace. The leading comma is valid because the
        // document already has members.
        text.insert(text.size() - 1, ",\"extras\":" + extras);
        return text;
    }
};

// The reader for models that should need no other file. Its error repeats the path asked for, so a
// test can see how a reference was resolved.
ReadFile no_files = [](std::string_view path) -> zuv_base::Result<Bytes> {
    return zuv_base::fail("no file {}", path);
};

zuv_base::Result<std::vector<ModelPart>> import(std::string_view path, const Bytes& bytes,
                                                const ReadFile& read = no_files) {
    return import_model(path, bytes, read);
}

TEST(ModelImport, FormatChoiceAndContainers) {
    Gltf gltf;
    // A container imports under all three names, and plain JSON imports as ship.glb below: the
    // content decides how the bytes are read, while the extension, in any case, just has to be a
    // supported one.
    for (const char* path : {"Ship.GLB", "ship.glb", "ship.gltf"}) {
        SCOPED_TRACE(path);
        auto parts = import(path, gltf.glb());
        ASSERT_TRUE(parts) << parts.error().text();
        ASSERT_EQ(parts->size(), 1u);
        EXPECT_EQ((*parts)[0].positions[1], (std::array<float, 3>{1, 0, 0}));
    }
    auto json_in_glb = import("ship.glb", gltf.text());
    ASSERT_TRUE(json_in_glb) << json_in_glb.error().text();
    const ModelPart& part = (*json_in_glb)[0];
    // Neither the node nor the mesh has a name, so the part is numbered. Missing normals are
    // computed from the triangle, and missing texture coordinates become zeros.
    EXPECT_EQ(part.name, "Part 1");
    EXPECT_EQ(part.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(part.normals, (std::vector<std::array<float, 3>>(3, {0, 0, 1})));
    EXPECT_EQ(part.uvs, (std::vector<std::array<float, 2>>(3, {0, 0})));
    for (float c : part.color) EXPECT_NEAR(c, 1.0f, 1e-6f);
    EXPECT_FALSE(part.texture);

    for (const char* path : {"ship.gltf.bak", "ab", "Ship.fbx"}) {
        EXPECT_EQ(import(path, gltf.text()).error().text(),
                  fmt::format("{}: unsupported model format (use .glb, .gltf or .obj)", path));
    }
    EXPECT_EQ(import("ship.glb", gltf.glb(false)).error().text(), "GLB has no binary chunk");
    auto truncated = gltf.glb();
    // The 12-byte header and the 8-byte chunk head leave 10 bytes of JSON, far less than the
    // chunk's stated length.
    truncated.resize(30);
    EXPECT_EQ(import("ship.glb", truncated).error().contexts(),
              std::vector<std::string>{"ship.glb: invalid glTF"});
    EXPECT_EQ(import("ship.gltf", bytes_of("{ not json")).error().contexts(),
              std::vector<std::string>{"ship.gltf: invalid glTF"});
}

TEST(ModelImport, BufferSources) {
    Gltf gltf;
    // A line break inside the data, blanks and surplus padding at the end are all tolerated.
    gltf.doc["buffers"][0]["uri"] =
        "data:application/octet-stream;base64,\n" + base64(gltf.buffer) + " ==\r\n";
    EXPECT_TRUE(import("a.gltf", gltf.text()));
    // Without the base64 marker the URI is refused as unsupported, before its payload matters.
    gltf.embed("data:application/octet-stream,");
    EXPECT_EQ(import("a.gltf", gltf.text()).error().text(), "unsupported data URI");
    gltf.doc["buffers"][0]["uri"] = "data:;base64,AA*A";
    EXPECT_EQ(import("a.gltf", gltf.text()).error().text(), "invalid base64 in data URI");

    // The name is percent-decoded and then joined to the model's own folder, so the same document
    // asks for a different path when the model lies at the top.
    gltf.doc["buffers"][0]["uri"] = "my%20mesh.bin";
    std::vector<std::string> asked;
    ReadFile read = [&](std::string_view path) -> zuv_base::Result<Bytes> {
        asked.emplace_back(path);
        return gltf.buffer;
    };
    EXPECT_TRUE(import("models/car.gltf", gltf.text(), read));
    EXPECT_TRUE(import("car.gltf", gltf.text(), read));
    EXPECT_EQ(asked, (std::vector<std::string>{"models/my mesh.bin", "my mesh.bin"}));
    EXPECT_EQ(import("models/car.gltf", gltf.text()).error().text(), "no file models/my mesh.bin");

    // Through project resources, the buffer beside the model on disk.
    testing::TempDir dir;
    dir.write("models/car.gltf", gltf.text());
    dir.write("models/my mesh.bin", gltf.buffer);
    auto parts = ProjectResources(dir.path()).import_model("models/car.gltf");
    ASSERT_TRUE(parts) << parts.error().text();
    EXPECT_EQ(parts->size(), 1u);
}

TEST(ModelImport, NamesWalkOrderAndTransforms) {
    Gltf gltf;
    // The middle primitive is lines and makes no part, yet it keeps its place in the count: the
    // parts are Body 1 and Body 3, not Body 2.
    gltf.doc["meshes"][0]["primitives"] =
        json::array({Gltf::triangle(), Gltf::triangle(1), Gltf::triangle()});
    gltf.doc["nodes"][0]["name"] = "Body";
    auto body = import("a.gltf", gltf.text());
    ASSERT_TRUE(body);
    ASSERT_EQ(body->size(), 2u);
    EXPECT_EQ((*body)[0].name, "Body 1");
    EXPECT_EQ((*body)[1].name, "Body 3");

    // No scene: every node is a start node, so the child comes twice.
    Gltf tree;
    tree.doc.erase("scenes");
    tree.doc["meshes"].push_back(
        {{"name", "Wheel"}, {"primitives", json::array({Gltf::triangle()})}});
    tree.doc["nodes"] =
        json::array({{{"mesh", 0}, {"children", {1}}, {"translation", {0, 0, 5}}}, {{"mesh", 1}}});
    auto parts = import("a.gltf", tree.text());
    ASSERT_TRUE(parts) << parts.error().text();
    ASSERT_EQ(parts->size(), 3u);
    // The last start node is walked first, so the child appears at the origin before its parent
    // does. Then node 0 gives its own part, numbered 2 by its place in the result, and after it
    // the child again, moved by the parent's translation.
    EXPECT_EQ((*parts)[0].name, "Wheel");
    EXPECT_EQ((*parts)[0].positions[0], (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ((*parts)[1].name, "Part 2");
    EXPECT_EQ((*parts)[2].name, "Wheel");
    EXPECT_EQ((*parts)[2].positions[0], (std::array<float, 3>{0, 0, 5}));

    Gltf mirrored;
    // A negative determinant turns triangles inside out, so the winding is swapped from 0 1 2 to 0
    // 2 1 to keep them facing the same way.
    mirrored.doc["nodes"][0]["scale"] = {-1, 1, 1};
    auto mirror = import("a.gltf", mirrored.text());
    ASSERT_TRUE(mirror);
    EXPECT_EQ((*mirror)[0].indices, (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_EQ((*mirror)[0].positions[1], (std::array<float, 3>{-1, 0, 0}));

    Gltf points;
    points.doc["meshes"][0]["primitives"] = json::array({Gltf::triangle(0)});
    EXPECT_EQ(import("p.gltf", points.text()).error().text(), "p.gltf: the model has no triangles");
}

TEST(ModelImport, ColoursAndTextures) {
    Gltf gltf;
    // The base colour is clamped to 0..1 and its first three values go from linear to sRGB: 0.5
    // becomes 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354, 1.5 becomes 1 and -0.2 becomes 0. Alpha is not
    // converted and stays 0.5.
    gltf.doc["materials"] = json::array({
        {{"pbrMetallicRoughness",
          {{"baseColorFactor", {0.5, 1.5, -0.2, 0.5}}, {"baseColorTexture", {{"index", 0}}}}}},
        {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 1}}}}}},
        {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 2}}}}}},
    });
    gltf.doc["textures"] = json::array({{{"source", 0}}, {{"source", 1}}, {{"source", 2}}});
    // The three images cover the three outcomes: bytes from a view are embedded in the part, an
    // undecodable data URI costs the part its texture but not the import, and a file name is kept
    // as a path even though no_files can serve nothing.
    gltf.doc["images"] = json::array({{{"bufferView", 2}, {"mimeType", "image/jpeg"}},
                                      {{"uri", "data:image/png;base64,%%%"}},
                                      {{"uri", "tex%20a.png"}}});
    json primitive = Gltf::triangle();
    json primitives = json::array();
    for (int m = 0; m < 3; ++m) {
        primitive["material"] = m;
        primitives.push_back(primitive);
    }
    gltf.doc["meshes"][0]["primitives"] = primitives;
    auto parts = import("models/car.gltf", gltf.text());
    ASSERT_TRUE(parts) << parts.error().text();
    ASSERT_EQ(parts->size(), 3u);
    const auto& color = (*parts)[0].color;
    EXPECT_NEAR(color[0], 0.7354f, 1e-4f);
    EXPECT_NEAR(color[1], 1.0f, 1e-6f);
    EXPECT_EQ(color[2], 0.0f);
    EXPECT_EQ(color[3], 0.5f);
    EXPECT_EQ((*parts)[0].texture,
              (PartTexture{PartTexture::Embedded{Bytes{0xFF, 0xD8, 0xFF}, "jpg"}}));
    EXPECT_FALSE((*parts)[1].texture);
    EXPECT_EQ((*parts)[2].texture, (PartTexture{PartTexture::File{"models/tex a.png"}}));
}

TEST(ModelImport, HostileDocumentsNeverReadOutOfRange) {
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        bool imports;
    };
    // Each change breaks one thing in an otherwise valid document. An offset of 6 leaves nothing
    // of the 6-byte index view. A stride of 200 puts the end of the third position at 2 * 200 + 12
    // = 412, past the view's 36 bytes. In the two-parents case nodes 0 and 1 both claim node 2.
    const Case cases[] = {
        {"node mesh out of range", [](json& d) { d["nodes"][0]["mesh"] = 9; }, false},
        {"scene node out of range", [](json& d) { d["scenes"][0]["nodes"] = {7}; }, false},
        {"child cycle", [](json& d) { d["nodes"][0]["children"] = {0}; }, false},
        {"two parents",
         [](json& d) {
             d["nodes"] = json::array({{{"children", {2}}}, {{"children", {2}}}, {{"mesh", 0}}});
         },
         false},
        {"accessor view out of range", [](json& d) { d["accessors"][0]["bufferView"] = 5; }, false},
        {"view buffer out of range", [](json& d) { d["bufferViews"][0]["buffer"] = 3; }, false},
        {"bad mode", [](json& d) { d["meshes"][0]["primitives"][0]["mode"] = 9; }, false},
        {"huge count", [](json& d) { d["accessors"][0]["count"] = 4000000000u; }, false},
        {"view past buffer", [](json& d) { d["bufferViews"][0]["byteLength"] = 4000; }, false},
        {"offset past view", [](json& d) { d["accessors"][1]["byteOffset"] = 6; }, false},
        {"huge stride",
         [](json& d) {
             d["bufferViews"][0]["byteStride"] = 200;
             d["bufferViews"][0]["byteLength"] = 36;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gltf gltf;
        c.change(gltf.doc);
        auto parts = import("h.gltf", gltf.text());
        EXPECT_EQ(parts.has_value(), c.imports) << (parts ? "" : parts.error().text());
    }
    // The second triangle names vertex 99 of three and the final 5 starts no whole triangle. Both
    // are skipped, so the normals come from the first triangle alone.
    EXPECT_EQ(
        compute_smooth_normals(std::vector<std::array<float, 3>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                               std::vector<std::uint32_t>{0, 1, 2, 0, 1, 99, 5}),
        (std::vector<std::array<float, 3>>(3, {0, 0, 1})));
}

TEST(ModelImport, IndicesStayInsideThePositionsAndFormWholeTriangles) {
    Gltf bad;  // three positions, u16 indices 0, 1, 7
    // The indices start at byte 36 and take two bytes each, so byte 40 is the low byte of the
    // third one.
    bad.buffer[40] = 7;
    bad.embed();
    for (const Bytes& bytes : {bad.text(), bad.glb()}) {
        auto parts = import("m/h.gltf", bytes);
        ASSERT_FALSE(parts);
        EXPECT_EQ(parts.error().text(),
                  "m/h.gltf: mesh 0 primitive 0: index 7 is past its 3 positions");
    }

    struct Case {
        std::uint32_t count;
        std::vector<std::uint32_t> indices;  // empty: "the model has no triangles"
    };
    // Indices beyond the last whole triangle are dropped: four leave one triangle, two or one
    // leave none.
    const Case cases[] = {{4, {0, 1, 2}}, {2, {}}, {1, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Gltf gltf;
        gltf.doc["accessors"][1]["count"] = c.count;
        // Widening the view to 8 bytes takes in the padding index, so a count of 4 is in range and
        // fails no bounds check.
        gltf.doc["bufferViews"][1]["byteLength"] = 8;
        auto parts = import("h.gltf", gltf.text());
        if (c.indices.empty()) {
            ASSERT_FALSE(parts);
            EXPECT_EQ(parts.error().text(), "h.gltf: the model has no triangles");
        } else {
            ASSERT_TRUE(parts) << parts.error().text();
            EXPECT_EQ((*parts)[0].indices, c.indices);
        }
    }
}

// Nodes name their meshes by index, so a small document can name one
// buffer many times over: the parts it unfolds into are bounded by their
// bytes, not by the file's.
TEST(ModelImport, OneBufferNamedManyTimesIsBoundedByThePartsItMakes) {
    constexpr int kVertices = 65535;  // about 1 MiB of parts each time it is named
    Gltf gltf;
    gltf.buffer.clear();
    // The count is 3 * 21845, so the vertices form whole triangles without an index list.
    for (int v = 0; v < kVertices; ++v)
        append<float>(gltf.buffer, {static_cast<float>(v % 256), static_cast<float>(v / 256), 0});
    gltf.doc["bufferViews"] =
        json::array({{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", gltf.buffer.size()}}});
    gltf.doc["accessors"] = json::array(
        {{{"bufferView", 0}, {"componentType", 5126}, {"count", kVertices}, {"type", "VEC3"}}});
    // The accessor list now has a single entry, so the old reference to accessor 1 would be out of
    // range. Without it the vertices are taken in order.
    gltf.doc["meshes"][0]["primitives"][0].erase("indices");
    // Naming a file instead of embedding the data keeps the document small. The reader hands out
    // the same bytes whatever path it is asked for.
    gltf.doc["buffers"] = json::array({{{"byteLength", gltf.buffer.size()}, {"uri", "m.bin"}}});
    const ReadFile read = [&](std::string_view) -> zuv_base::Result<Bytes> { return gltf.buffer; };
    for (const auto& [instances, accepted] : {std::pair{4, true}, std::pair{300, false}}) {
        SCOPED_TRACE(instances);
        // Four instances stay far below 256 MiB, while 300 at about 1 MiB each go past it.
        gltf.doc["scenes"][0]["nodes"] = std::vector<int>(static_cast<std::size_t>(instances), 0);
        auto parts = import("m.gltf", gltf.text(), read);
        if (accepted) {
            ASSERT_TRUE(parts) << parts.error().text();
            EXPECT_EQ(parts->size(), static_cast<std::size_t>(instances));
            continue;
        }
        ASSERT_FALSE(parts);
        EXPECT_EQ(parts.error().text(),
                  "m.gltf: the model's meshes and textures take more than 256 MiB, past the "
                  "importer's limit");
    }
}

// A node has one parent, but a scene may name it again and again and its
// children and its mesh's primitives are walked each time: a few kilobytes
// with no mesh bytes ask for millions of visits, which are bounded by their
// count. Node 0 holds the triangle and points that make no part, with
// children of no mesh; each lone root holds one more point primitive.
TEST(ModelImport, TheVisitsOfTheScenesAreBounded) {
    struct Case {
        const char* name;
        int children;
        int primitives;  // of node 0's mesh, the first a triangle
        int repeats;     // of node 0 in the scene
        int lone_roots;
        std::string_view refusal;  // empty: it imports
    };
    const std::string_view nodes =
        "m.gltf: the model's scenes visit more than 1,000,000 nodes, past the importer's limit";
    const std::string_view primitives =
        "m.gltf: the model's scenes visit more than 1,000,000 mesh primitives, past the "
        "importer's limit";
    // The case table and the two messages spell out one million. If a limit changes, this stops
    // the build instead of letting the cases miss the boundary.
    static_assert(kModelNodeVisitLimit == 1000 * 1000 && kModelPrimitiveVisitLimit == 1000 * 1000);
    // Node 0 with 999 children makes 1000 visits, and 1000 repeats reach the limit of 1,000,000
    // exactly. One lone root is the visit too many. The primitive cases do the same with 1000
    // primitives and no children, which keeps their node visits near 1000, so one limit is tested
    // at a time.
    const Case cases[] = {
        // name, children, primitives, repeats, lone roots, refusal
        {"the limit's node visits", 999, 1, 1000, 0, {}},
        {"a node visit past the limit", 999, 1, 1000, 1, nodes},
        {"the limit's primitive visits", 0, 1000, 1000, 0, {}},
        {"a primitive visit past the limit", 0, 1000, 1000, 1, primitives},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gltf gltf;
        json mesh = json::array({Gltf::triangle()});
        // Points count as visits but make no part, so an accepted case yields one part for each
        // repeat and stays clear of the limit on parts.
        for (int n = 1; n < c.primitives; ++n) mesh.push_back(Gltf::triangle(0));
        gltf.doc["meshes"] = json::array(
            {{{"primitives", mesh}}, {{"primitives", json::array({Gltf::triangle(0)})}}});
        json children = json::array();
        // The children follow node 0 in the array, so their indices run from 1 to c.children.
        for (int n = 1; n <= c.children; ++n) children.push_back(n);
        gltf.doc["nodes"] = json::array({{{"mesh", 0}, {"children", children}}});
        for (int n = 0; n < c.children; ++n) gltf.doc["nodes"].push_back(json::object());
        std::vector<int> roots(static_cast<std::size_t>(c.repeats), 0);
        for (int n = 0; n < c.lone_roots; ++n) {
            // The index is taken before the push, when the array's size equals the position the
            // new node is about to get.
            roots.push_back(static_cast<int>(gltf.doc["nodes"].size()));
            gltf.doc["nodes"].push_back({{"mesh", 1}});
        }
        gltf.doc["scenes"][0]["nodes"] = roots;
        auto parts = import("m.gltf", gltf.text());
        if (c.refusal.empty()) {
            ASSERT_TRUE(parts) << parts.error().text();
            EXPECT_EQ(parts->size(), static_cast<std::size_t>(c.repeats));
            continue;
        }
        ASSERT_FALSE(parts);
        EXPECT_EQ(parts.error().text(), c.refusal);
    }
}

// Within the visit limits a scene can still name a node of many small
// meshes over and over, each time making a part of each: node 0 has
// one-triangle mesh children, and each lone root one more.
TEST(ModelImport, ThePartsTheScenesMakeAreBounded) {
    struct Case {
        const char* name;
        int children;  // of node 0, each with the triangle's mesh
        int repeats;   // of node 0 in the scene
        int lone_roots;
        bool refused;
    };
    static_assert(kModelPartLimit == 100'000);
    // 1000 children repeated 100 times make exactly 100,000 parts, and a lone root adds one more.
    // In the last case 999 * 1000 = 999,000 parts come from 1000 * 1000 = 1,000,000 node visits,
    // which is still allowed, so the limit on parts has to be what refuses it.
    const Case cases[] = {
        {"the limit's parts", 1000, 100, 0, false},
        {"a part past the limit", 1000, 100, 1, true},
        {"a 17 KB file of 999,000 parts within the visit limits", 999, 1000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gltf gltf;
        json children = json::array();
        for (int n = 1; n <= c.children; ++n) children.push_back(n);
        gltf.doc["nodes"] = json::array({{{"children", children}}});
        // Children and lone roots are the same kind of node, appended in one run. The lone roots
        // therefore start at index c.children + 1.
        for (int n = 0; n < c.children + c.lone_roots; ++n)
            gltf.doc["nodes"].push_back({{"mesh", 0}});
        std::vector<int> roots(static_cast<std::size_t>(c.repeats), 0);
        for (int n = 0; n < c.lone_roots; ++n) roots.push_back(c.children + 1 + n);
        gltf.doc["scenes"][0]["nodes"] = roots;
        auto parts = import("m.gltf", gltf.text());
        if (!c.refused) {
            ASSERT_TRUE(parts) << parts.error().text();
            EXPECT_EQ(parts->size(), kModelPartLimit);
            continue;
        }
        ASSERT_FALSE(parts);
        EXPECT_EQ(parts.error().text(),
                  "m.gltf: the model's scenes make more than 100,000 parts, past the importer's "
                  "limit");
    }
}

// The document is the first level of its nesting and its "extras" hold the
// rest. Past the engine's JSON limit of 127 levels it is refused before
// anything follows the nesting by recursion, in a text file and in a
// container alike; brackets inside a string are no nesting.
TEST(ModelImport, NestingPastTheJsonLimitIsRefusedBeforeItIsFollowed) {
    // Builds n arrays one inside the other. The document's own object adds a level, so arrays(126)
    // makes 127.
    const auto arrays = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    struct Case {
        const char* what;
        std::string extras;
        bool refused;
    };
    // The string case also holds an escaped quote followed by a bracket. A scan that took that
    // quote for the end of the string would go on to count the bracket.
    const Case cases[] = {
        {"127 levels", arrays(126), false},
        {"128 levels", arrays(127), true},
        {"20,001 levels", arrays(20000), true},
        {"brackets in a string", "\"" + std::string(20000, '[') + "\\\"[\"", false},
    };
    for (const Case& c : cases) {
        Gltf gltf;
        gltf.extras = c.extras;
        // Both forms are imported under a .gltf name, as the content tells them apart.
        for (const auto& [container, bytes] :
             {std::pair{"gltf", gltf.text()}, std::pair{"glb", gltf.glb()}}) {
            SCOPED_TRACE(fmt::format("{} as {}", c.what, container));
            auto parts = import("deep.gltf", bytes);
            if (!c.refused) {
                EXPECT_TRUE(parts) << parts.error().text();
                continue;
            }
            ASSERT_FALSE(parts);
            EXPECT_EQ(parts.error().text(),
                      "deep.gltf: invalid glTF: the document nests arrays and objects more than "
                      "127 levels deep, past the reader's limit");
        }
    }
}

TEST(ModelImport, Base64AndPercentDecoding) {
    EXPECT_EQ(*decode_base64("AAAA"), (Bytes{0, 0, 0}));
    // Blanks and line breaks are skipped, padding may be missing, and the URL alphabet's - and _
    // stand for 62 and 63.
    EXPECT_EQ(*decode_base64(" QU\r\nJD=="), bytes_of("ABC"));
    EXPECT_EQ(*decode_base64("QUI"), bytes_of("AB"));
    EXPECT_EQ(*decode_base64("-_-_"), (Bytes{0xFB, 0xFF, 0xBF}));
    EXPECT_EQ(decode_base64("QU?=").error().text(), "invalid base64 in data URI");
    // A percent sign without two hex digits after it stays as it is. A decoded byte that is not
    // valid UTF-8 becomes the replacement character.
    EXPECT_EQ(percent_decode("my%20mesh%2Ebin%"), "my mesh.bin%");
    EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
    EXPECT_EQ(percent_decode("%FF"), "\uFFFD");
}

TEST(ModelImport, ObjWithMaterials) {
    std::map<std::string, std::string> files = {
        {"models/box.mtl",
         "newmtl wood\nKd 0.5 0.25 1\nd 0.5\nmap_Kd textures\\wood.png\nnewmtl plain\nd 1\n"},
    };
    ReadFile read = [&](std::string_view path) -> zuv_base::Result<Bytes> {
        auto it = files.find(std::string(path));
        if (it == files.end()) return zuv_base::fail("no file {}", path);
        return bytes_of(it->second);
    };
    // A new part begins when the object or the material changes. The first face comes before any o
    // or usemtl line, so it gets a number for a name and the default grey of 0.8. Lid is split in
    // two by its materials, and Floor goes on with the material last set.
    std::string obj =
        "mtllib box.mtl\n"
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
        "vt 0.25 0.25\nvt 1 0\nvt 0 1\n"
        "f 1 2 4\n"
        "o Lid\nusemtl wood\nf 1/1 2/2 3/3\nf 1/1 3/3 2/2\n"
        "usemtl plain\nf 1 3 4\n"
        "o Floor\nf 1 2 3 4\n";
    auto parts = import_model("models/box.obj", bytes_of(obj), read);
    ASSERT_TRUE(parts) << parts.error().text();
    ASSERT_EQ(parts->size(), 4u);
    EXPECT_EQ((*parts)[0].name, "Part 1");
    EXPECT_EQ((*parts)[0].color, (std::array<float, 4>{0.8f, 0.8f, 0.8f, 1.0f}));
    const ModelPart& lid = (*parts)[1];
    EXPECT_EQ(lid.name, "Lid");
    EXPECT_EQ(lid.positions.size(), 3u);  // repeated corners share vertices
    EXPECT_EQ(lid.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 1}));
    // The second texture coordinate is flipped as in the player's OBJ parser, 1 - 0.25 = 0.75.
    EXPECT_EQ(lid.uvs[0], (std::array<float, 2>{0.25f, 0.75f}));
    EXPECT_EQ(lid.color, (std::array<float, 4>{0.5f, 0.25f, 1.0f, 0.5f}));
    // The backslash in the library's path is turned into a slash and the path is joined to the
    // models folder.
    EXPECT_EQ(lid.texture, (PartTexture{PartTexture::File{"models/textures/wood.png"}}));
    // The two triangles face opposite ways, so their sum is no direction.
    EXPECT_EQ(lid.normals[0], (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ((*parts)[2].name, "Lid");
    EXPECT_EQ((*parts)[2].color, (std::array<float, 4>{0.8f, 0.8f, 0.8f, 1.0f}));  // no Kd
    EXPECT_FALSE((*parts)[2].texture);
    EXPECT_EQ((*parts)[3].name, "Floor");
    // Four corners become two triangles, hence six indices.
    EXPECT_EQ((*parts)[3].indices.size(), 6u);

    // A material library that cannot be read does not fail the import. The parts keep their shape
    // and fall back to the default colour with no texture.
    auto without_library = import_model("models/box.obj", bytes_of(obj), no_files);
    ASSERT_TRUE(without_library);
    EXPECT_EQ((*without_library)[1].color, (std::array<float, 4>{0.8f, 0.8f, 0.8f, 1.0f}));
    EXPECT_FALSE((*without_library)[1].texture);

    // The texts name a position that does not exist, a fourth corner that is out of range, a
    // second normal where one is given, and the index 0.
    for (const char* bad :
         {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 9\n",
          "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//2 3//1\n", "v 0 0 0\nf 0 1 1\n"}) {
        SCOPED_TRACE(bad);
        auto refused = import_model("m.obj", bytes_of(bad), no_files);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().contexts(), std::vector<std::string>{"m.obj: invalid OBJ"});
    }
    // Text that is valid but has no faces fails with a different error, without the "invalid OBJ"
    // context.
    EXPECT_EQ(import_model("m.obj", bytes_of("v 0 0 0\n"), no_files).error().text(),
              "m.obj: the model has no triangles");
}

}  // namespace
}  // namespace zuv_resource
