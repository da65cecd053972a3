/*
 * Exercises the path from model text and files to geometry that can be drawn: OBJ text, the JSON
 * manifest with its raw mesh files, and load_model_asset, which picks between the two by file
 * name. The parser tests work on strings, while the loading tests write a small project into a
 * TempDir and read it back through ProjectResources. Failures are compared as full texts or as
 * context lists, so the wording of an error and the order of its contexts are part of what is
 * tested.
 */
#include "zuv_resource/model_asset.hpp"

#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "zuv_resource/loaded_model.hpp"

namespace zuv_resource {
namespace {

using testing::TempDir;

// Yields "ok" for a mesh that parsed, so a case that wrongly succeeds shows up as a text mismatch
// and error() is not called on a success.
std::string error_of(const zuv_base::Result<ModelMesh>& mesh) {
    return mesh ? "ok" : mesh.error().text();
}

TEST(ObjGeometry, FacesBecomeUnsharedTriangles) {
    // The quad is split as a fan around its first corner, into 1 2 3 and 1 3 4. Nothing is shared
    // between the triangles, hence six vertices, and vertices 3, 4 and 5 are corners 1, 3 and 4.
    auto quad = parse_obj_geometry("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    ASSERT_TRUE(quad) << quad.error().text();
    ASSERT_EQ(quad->vertices.size(), 6u);
    EXPECT_EQ(quad->indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(quad->vertices[3].position, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(quad->vertices[4].position, (std::array<float, 3>{1, 1, 0}));
    EXPECT_EQ(quad->vertices[5].position, (std::array<float, 3>{0, 1, 0}));
    for (const auto& v : quad->vertices) EXPECT_EQ(v.normal, (std::array<float, 3>{0, 0, 1}));

    // Negative indices count back from the latest entry: with three positions read, -1 is (1, 0,
    // 0) and -3 is (0, 0, 0). The text also mixes CRLF with LF, gives a fourth coordinate and a
    // trailing comment, and leaves corner parts empty.
    auto relative = parse_obj_geometry(
        "v 0 0 0\r\nv 0 1 0\r\nv 1 0 0 1 # w and a comment\r\n"
        "vt 0.25 0.25\nvn 0 0 0\nvn 0 0 -2\nf -1/1/1 -2//2 -3/\n");
    ASSERT_TRUE(relative) << relative.error().text();
    EXPECT_EQ(relative->vertices[0].position, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(relative->vertices[2].position, (std::array<float, 3>{0, 0, 0}));
    // The second texture coordinate is flipped, 1 - 0.25 = 0.75, and a corner that names none gets
    // zeros.
    EXPECT_EQ(relative->vertices[0].uv, (std::array<float, 2>{0.25f, 0.75f}));
    EXPECT_EQ(relative->vertices[1].uv, (std::array<float, 2>{0, 0}));
    // A zero normal falls back to the face normal; an own normal is made unit.
    EXPECT_EQ(relative->vertices[0].normal, relative->vertices[2].normal);
    EXPECT_EQ(relative->vertices[1].normal, (std::array<float, 3>{0, 0, -1}));

    // The first face lies on one line and is dropped without an error, so the three vertices left
    // belong to the second face.
    auto degenerate = parse_obj_geometry("v 0 0 0\nv 1 1 1\nv 2 2 2\nv 0 1 0\nf 1 2 3\nf 1 4 2\n");
    ASSERT_TRUE(degenerate);
    EXPECT_EQ(degenerate->vertices.size(), 3u);
}

TEST(ObjGeometry, Errors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Line numbers count comments and blank lines, as the second case shows. A face may use just
    // the positions above it: index 4 fails although a fourth position follows. With three
    // positions -4 reaches before the first, and 0 is out of range because counting starts at 1.
    // 1e60 is a valid number that overflows a float, so it is reported as non-finite.
    const Case cases[] = {
        {"v 1 2\n", "OBJ line 1: missing coordinate"},
        {"# c\n\nv 1 x 2\n", "OBJ line 3: invalid float literal"},
        {"v 1 inf 2\n", "OBJ line 1: non-finite coordinate"},
        {"v 1 1e60 2\n", "OBJ line 1: non-finite coordinate"},
        {"vt nan 0\n", "OBJ line 1: non-finite coordinate"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "OBJ line 4: face index out of range"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\nv 0 0 1\n", "OBJ line 4: face index out of range"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n", "OBJ line 4: face index out of range"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2 3\n", "OBJ line 4: face index out of range"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/2/3/4 2 3\n", "OBJ line 4: invalid face corner"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "OBJ line 3: face needs at least three corners"},
        {"v 0 0 0\nf a 1 1\n", "OBJ line 2: invalid face index: invalid digit found in string"},
        {"v 0 0 0\nf /1 1 1\n",
         "OBJ line 2: invalid face index: cannot parse integer from empty string"},
        {"v 0 0 0\nf 99999999999999999999 1 1\n",
         "OBJ line 2: invalid face index: number too large to fit in target type"},
        {"v 0 0 0\nf -99999999999999999999 1 1\n",
         "OBJ line 2: invalid face index: number too small to fit in target type"},
        {"v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", "OBJ contains no non-degenerate faces"},
        {"", "OBJ contains no non-degenerate faces"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of(parse_obj_geometry(c.text)), c.message);
    }
}

TEST(ObjGeometry, DiskFilesNameTheirPath) {
    TempDir dir;
    auto good = dir.write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_TRUE(load_obj_model_file(good));
    auto bad = dir.write("bad.obj", "v 0 0\n");
    EXPECT_EQ(error_of(load_obj_model_file(bad)),
              "loading " + bad.string() + ": OBJ line 1: missing coordinate");
    // A file that cannot be read carries the single context "reading", without the "loading" that
    // parse errors get.
    EXPECT_EQ(load_obj_model_file(dir / "none.obj").error().contexts(),
              std::vector<std::string>{"reading " + (dir / "none.obj").string()});
}

constexpr std::string_view kMaterial =
    R"({"color": [1, 1, 1, 1], "roughness": 0.5, "metallic": 0, "emission": [0, 0, 0]})";

// Builds a manifest from JSON fragments that are pasted in as they stand. The extra text follows
// the bounds directly, so it has to bring its own leading comma.
std::string manifest(std::string_view materials, std::string_view frames,
                     std::string_view clips = "[]",
                     std::string_view bounds = "[[0, 0, 0], [1, 1, 1]]",
                     std::string_view extra = "") {
    return fmt::format(R"({{"materials": {}, "frames": {}, "clips": {}, "bounds": {}{}}})",
                       materials, frames, clips, bounds, extra);
}

TEST(ModelManifest, ReadsDefaultsAndChecks) {
    // The first material leaves out texture, blended and cutoff to show their defaults. The keys
    // "unknown" and "future" are ignored without a warning.
    auto asset = ModelAsset::parse(
        manifest(fmt::format("[{}, {}]", kMaterial,
                             R"({"color": [0.5, 0.5, 0.5, 1], "texture": "texture-0.ztex",
                                                        "blended": true, "cutoff": 0.25, "roughness": 1,
                                                        "metallic": 1, "emission": [1, 2, 3], "unknown": {}})"),
                 R"([["frame-0-0.mesh", null], [null, "frame-1-1.mesh"]])",
                 R"([{"name": "Walk", "fps": 12, "first": 0, "count": 2}])",
                 "[[0, 0, 0], [1, 1, 1]]", R"(, "rest": 1, "future": [1])"));
    ASSERT_TRUE(asset) << asset.error().text();
    EXPECT_TRUE(asset->warnings.empty());
    EXPECT_EQ(asset->rest, 1u);
    EXPECT_EQ(asset->materials[0].cutoff, 0.0f);
    EXPECT_FALSE(asset->materials[0].texture);
    EXPECT_EQ(asset->materials[1].texture, "texture-0.ztex");
    EXPECT_TRUE(asset->materials[1].blended);
    EXPECT_EQ(asset->clips[0], (ModelClip{"Walk", 12.0, 0, 2}));

    struct Case {
        std::string text;
        std::string message;
    };
    std::string one = fmt::format("[{}]", kMaterial);
    std::string two = fmt::format("[{}, {}]", kMaterial, kMaterial);
    auto clip = [](std::string_view first, std::string_view count, std::string_view fps = "24") {
        return fmt::format(R"([{{"name": "c", "fps": {}, "first": {}, "count": {}}}])", fps, first,
                           count);
    };
    auto texture = [](std::string_view name) {
        return fmt::format(
            R"([{{"color": [1, 1, 1, 1], "texture": {}, "roughness": 0.5, "metallic": 0,
                           "emission": [0, 0, 0]}}])",
            name);
    };
    // Five frames let a clip that starts at 2 and counts 3 end exactly at the last frame. The same
    // clip over four frames is refused.
    const std::string frames5 = R"([["a"], ["a"], ["a"], ["a"], ["a"]])";
    // 1e39 is beyond the largest float, about 3.4e38. The clip that starts at 18446744073709551615
    // would wrap round to an end of 1 if first and count were added in 64 bits, so it must be
    // refused without trusting that sum. File names have to be plain: separators of both kinds,
    // "..", a drive colon and the empty name are all refused.
    const Case cases[] = {
        {manifest(one, "[[null], [null]]"), "empty imported model"},
        {manifest(one, "[]"), "empty imported model"},
        {manifest("[]", R"([["a"]])"), "empty imported model"},
        {manifest(two, R"([["a", "b", "c"]])"), "invalid material slots"},
        {manifest(one, R"([["a"]])", "[]", "[[0, 2, 0], [1, 1, 1]]"),
         "invalid imported model bounds"},
        {manifest(one, R"([["a"]])", "[]", "[[0, 0, 0], [1e39, 1, 1]]"),
         "invalid imported model bounds"},
        {manifest(one, R"([["a"], ["a"], ["a"], ["a"]])", clip("2", "3")),
         "invalid animation clip"},
        {manifest(one, frames5, clip("2", "0")), "invalid animation clip"},
        {manifest(one, frames5, clip("2", "2", "0")), "invalid animation clip"},
        {manifest(one, frames5, clip("18446744073709551615", "2")), "invalid animation clip"},
        {manifest(texture(R"("a/b.ztex")"), R"([["a"]])"), "invalid imported model file name"},
        {manifest(texture(R"("..")"), R"([["a"]])"), "invalid imported model file name"},
        {manifest(texture(R"("")"), R"([["a"]])"), "invalid imported model file name"},
        {manifest(texture(R"("C:x.png")"), R"([["a"]])"), "invalid imported model file name"},
        {manifest(one, R"([["..\\x"]])"), "invalid imported model file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = ModelAsset::parse(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text(), c.message);
    }
    EXPECT_TRUE(ModelAsset::parse(manifest(one, frames5, clip("2", "3"))));

    auto no_roughness = ModelAsset::parse(manifest(
        R"([{"color": [1, 1, 1, 1], "metallic": 0, "emission": [0, 0, 0]}])", R"([["a"]])"));
    ASSERT_FALSE(no_roughness);
    EXPECT_EQ(no_roughness.error().contexts(),
              std::vector<std::string>{"reading imported model manifest"});
    // Just the telling part of the message is searched for, so other text around it does not
    // matter.
    EXPECT_NE(no_roughness.error().message().find("missing field `roughness`"), std::string::npos);
    auto twice = ModelAsset::parse(R"({"clips": [], "clips": []})");
    ASSERT_FALSE(twice);
    EXPECT_NE(twice.error().message().find("duplicate field `clips`"), std::string::npos);
}

// Writes vertices of eight little-endian floats: position, normal, then texture coordinates. That
// makes 32 bytes a vertex and 96 a triangle. Corner v sits at (x, v, 0), so the corners lie on one
// line, which the mesh reader accepts, unlike the OBJ parser. Further triangles repeat the first.
Bytes triangle_file(float x, std::size_t triangles = 1) {
    Bytes out;
    for (std::size_t t = 0; t < triangles; ++t) {
        for (int v = 0; v < 3; ++v) {
            float values[8] = {x, static_cast<float>(v), 0, 0, 0, 1, 0.5f, 0.5f};
            for (float f : values) {
                std::uint32_t bits;
                // The float's bits are copied into an integer so that the shifts below fix the
                // byte order whatever the host's is.
                std::memcpy(&bits, &f, 4);
                for (int i = 0; i < 4; ++i)
                    out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
            }
        }
    }
    return out;
}

TEST(ModelManifest, FrameMeshFiles) {
    TempDir dir;
    dir.write("models/car/frame-0-0.mesh", triangle_file(2.0f));
    dir.write("models/car/empty.mesh", "");
    // 100 bytes are one whole triangle of 96 and 4 left over, so the size is refused. An empty
    // file gets the same error although zero divides evenly.
    dir.write("models/car/short.mesh", std::string(100, '\0'));
    Bytes nan_file = triangle_file(std::numeric_limits<float>::quiet_NaN());
    dir.write("models/car/nan.mesh", nan_file);
    ProjectResources resources(dir.path());

    auto vertices = ModelAsset::load_geometry(resources, "models/car/car.zmodel", "frame-0-0.mesh");
    ASSERT_TRUE(vertices) << vertices.error().text();
    ASSERT_EQ(vertices->size(), 3u);
    EXPECT_EQ((*vertices)[2], (ModelVertex{{2, 2, 0}, {0, 0, 1}, {0.5f, 0.5f}}));
    EXPECT_EQ(
        ModelAsset::load_geometry(resources, "models/car/car.zmodel", "empty.mesh").error().text(),
        "invalid triangle data in empty.mesh");
    EXPECT_EQ(
        ModelAsset::load_geometry(resources, "models/car/car.zmodel", "short.mesh").error().text(),
        "invalid triangle data in short.mesh");
    EXPECT_EQ(
        ModelAsset::load_geometry(resources, "models/car/car.zmodel", "nan.mesh").error().text(),
        "invalid vertex in nan.mesh");
    // The mesh name replaces everything after the last forward slash. A backslash does not count
    // as a separator here, so the third path has no folder to keep.
    EXPECT_EQ(join_model_path("models/car/car.zmodel", "x"), "models/car/x");
    EXPECT_EQ(join_model_path("car.zmodel", "x"), "x");
    EXPECT_EQ(join_model_path("a\\b.zmodel", "x"), "x");
}

TEST(LoadedModels, ManifestFramesShareFileRanges) {
    TempDir dir;
    dir.write("m/a.mesh", triangle_file(1.0f, 2));
    dir.write("m/b.mesh", triangle_file(2.0f));
    // The upper-case name shows that the manifest extension is matched without regard to case.
    // Frames 0 and 2 both name a.mesh, which must be loaded into the vertices once.
    dir.write("m/ROBOT.ZMODEL",
              manifest(fmt::format("[{}, {}]", kMaterial, kMaterial),
                       R"([["a.mesh", null], [null, "b.mesh"], ["a.mesh", "b.mesh"]])"));
    dir.write("m/missing.zmodel", manifest(fmt::format("[{}]", kMaterial), R"([["gone.mesh"]])"));
    dir.write("m/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    dir.write("m/.zmodel", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    dir.write("m/bad.obj", "v 0 0 0\nf 1 1\n");
    ProjectResources resources(dir.path());

    auto model = load_model_asset(resources, "m/ROBOT.ZMODEL");
    ASSERT_TRUE(model) << model.error().text();
    // Six vertices from the two triangles of a.mesh and three from b.mesh make nine. Loading a
    // file again for a later frame would give eighteen.
    EXPECT_EQ(model->vertices.size(), 9u);
    EXPECT_EQ(model->indices.size(), 9u);
    EXPECT_EQ(model->indices[8], 8u);
    ASSERT_EQ(model->frames.size(), 3u);
    // A part is its material slot, its first index and its index count. Null slots make no part,
    // so b.mesh in slot 1 starts at index 6 in both frames that use it.
    EXPECT_EQ(model->frames[0], (std::vector<MeshPart>{{0, 0, 6}}));
    EXPECT_EQ(model->frames[1], (std::vector<MeshPart>{{1, 6, 3}}));
    EXPECT_EQ(model->frames[2], (std::vector<MeshPart>{{0, 0, 6}, {1, 6, 3}}));
    ASSERT_TRUE(model->asset);

    auto obj = load_model_asset(resources, "m/tri.obj");
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(obj->frames, (std::vector<std::vector<MeshPart>>{{{0, 0, 3}}}));
    EXPECT_FALSE(obj->asset);
    // A name that is nothing but the extension is not a manifest, so this file is read as the OBJ
    // text it holds.
    EXPECT_TRUE(load_model_asset(resources, "m/.zmodel"));

    // The error names the mesh file that could not be read, not the manifest that refers to it.
    EXPECT_EQ(load_model_asset(resources, "m/missing.zmodel").error().text(),
              "reading m/gone.mesh: No such file or directory");
    EXPECT_EQ(load_model_asset(resources, "m/bad.obj").error().text(),
              "loading m/bad.obj: OBJ line 2: face needs at least three corners");
    // Other model files are the editor's to import, not misread as OBJ.
    dir.write("m/hero.gltf", "{\"asset\": {\"version\": \"2.0\"}}");
    // hero.GLB and hero.fbx are never written, so getting this message instead of a missing-file
    // error shows that the name is judged before anything is read.
    for (const char* other : {"m/hero.gltf", "m/hero.GLB", "m/hero.fbx"}) {
        EXPECT_EQ(load_model_asset(resources, other).error().text(),
                  fmt::format("loading {}: the player reads only .zmodel and .obj models; glTF "
                              "files are imported by the editor",
                              other));
    }
    // No file has this spelling. On a case-sensitive file system, reaching the missing-file error
    // proves that the extension itself was accepted.
    EXPECT_TRUE(load_model_asset(resources, "m/tri.OBJ").error().text().find("No such file") !=
                std::string::npos)
        << "the extension is matched in any case";
    // Unlike join_model_path, this test copes with a backslash before the name. The last case
    // shows that an extension on a folder does not count.
    EXPECT_TRUE(is_model_manifest_path("a\\b.zModel"));
    EXPECT_FALSE(is_model_manifest_path("a/.zmodel"));
    EXPECT_FALSE(is_model_manifest_path("a.zmodel/x.obj"));
}

}  // namespace
}  // namespace zuv_resource
