/*
 * Reads 3D model files into a list of parts with positions, indices, normals, texture coordinates,
 * a colour and perhaps a texture. import_model() picks the importer by file extension, then fills
 * in what the file lacked and drops parts without triangles. The OBJ importer lets tinyobj parse
 * the text but checks the corner references and cuts faces into triangles itself. Material
 * libraries come in through the caller's read function. The base64, percent and normal helpers at
 * the top hold no state.
 */
#include "zuv_resource/editor/model.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_set>

#include <tiny_obj_loader.h>

#include "zuv_base/utf8.hpp"
#include "zuv_resource/editor/model_formats.hpp"
#include "zuv_resource/model_asset.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_resource/text.hpp"

namespace zuv_resource {

using zuv_base::Error;
using zuv_base::Result;

// Accepts the standard and the URL-safe alphabet. Each character adds 6 bits and a byte leaves as
// soon as 8 are waiting: "TWFu" starts with 19 and 22, making 1238 in 12 bits, and 1238 >> 4 is
// 77, 'M'. Padding and line breaks are skipped wherever they stand, and fewer than 8 bits left at
// the end are dropped, so "TQ==" gives one byte.
Result<Bytes> decode_base64(std::string_view text) {
    Bytes out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int pending = 0;
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+' || c == '-')
            value = 62;
        else if (c == '/' || c == '_')
            value = 63;
        else if (c == '=' || c == ' ' || c == '\r' || c == '\n')
            continue;
        else
            return zuv_base::fail("invalid base64 in data URI");
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> pending));
            // Keeps just the bits not yet written. At most 6 wait between characters, so the
            // 32-bit buffer never overflows.
            bits &= (1u << pending) - 1;
        }
    }
    return out;
}

std::string percent_decode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Escapes are collected as raw bytes and treated as UTF-8 at the end, because one letter can
    // span several: "%C3%A9" is two bytes but one character.
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it, as in "%zz" or a final "%4", is kept as it
        // stands.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return zuv_base::utf8_lossy(bytes);
}

// Returns one normal per position. Triangles are averaged by shared index, so two vertices at the
// same place with different indices keep separate normals.
std::vector<std::array<float, 3>> compute_smooth_normals(
    std::span<const std::array<float, 3>> positions, std::span<const std::uint32_t> indices) {
    std::vector<std::array<float, 3>> sums(positions.size(), {0.0f, 0.0f, 0.0f});
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // A triangle with an index beyond the positions is skipped whole, before any of its
        // corners is read.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        const auto& pa = positions[a];
        const auto& pb = positions[b];
        const auto& pc = positions[c];
        std::array<float, 3> u{pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        std::array<float, 3> v{pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        // The cross product is left unscaled on purpose: its length is twice the triangle's area,
        // so large triangles weigh more in the sum. The corners (0,0,0), (1,0,0), (0,1,0) give
        // (0,0,1).
        std::array<float, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                               u[0] * v[1] - u[1] * v[0]};
        for (std::uint32_t corner : {a, b, c}) {
            for (int k = 0; k < 3; ++k) sums[corner][k] += n[k];
        }
    }
    for (auto& n : sums) {
        float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A vertex used by no triangle, or whose triangles cancel out, has no direction to scale.
        // It gets straight up, which avoids a division by zero.
        if (length <= 1e-12f) {
            n = {0.0f, 1.0f, 0.0f};
        } else {
            for (float& x : n) x /= length;
        }
    }
    return sums;
}

namespace model_formats {

namespace {

// The MTL reader keeps no trace of whether "Kd" was written; this scan of the
// library text tells, so a material without one gets the import's grey.
std::unordered_set<std::string> materials_with_diffuse(const std::string& mtl) {
    std::unordered_set<std::string> names;
    std::istringstream lines(mtl);
    std::string line;
    std::string current;
    while (std::getline(lines, line)) {
        // Strips the carriage return of Windows line ends too; otherwise the names would not match
        // those tinyobj reports.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        std::string_view token = std::string_view(line).substr(start);
        auto is_space = [](char c) { return c == ' ' || c == '\t'; };
        // The size test comes first so that token[6] exists, and the blank after the word keeps
        // longer keywords from matching. "map_Kd" does not count as "Kd", since the comparison
        // starts at the token's first character.
        if (token.size() > 6 && token.substr(0, 6) == "newmtl" && is_space(token[6])) {
            current = std::string(token.substr(7));
        } else if (token.size() > 2 && token.substr(0, 2) == "Kd" && is_space(token[2])) {
            names.insert(current);
        }
    }
    return names;
}

// Passed to tinyobj, which calls it for the material libraries an OBJ names. It keeps two results
// for import_obj() to look at afterwards: whether a read failed, and which materials gave a
// diffuse colour.
class LibraryReader : public tinyobj::MaterialReader {
  public:
    LibraryReader(std::string_view model_path, const ReadFile& read_file)
        : model_path_(model_path), read_file_(read_file) {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warn,
                    std::string* err) override {
        // Library names are resolved relative to the model's own path.
        auto bytes = read_file_(join_model_path(model_path_, name));
        if (!bytes) {
            failed = true;
            if (err) *err += bytes.error().text() + "\n";
            return false;
        }
        std::string text(bytes->begin(), bytes->end());
        auto diffuse = materials_with_diffuse(text);
        std::istringstream stream(text);
        // An OBJ may name several libraries that add to one list. Starting at the old size adds
        // one flag per new material, so has_diffuse stays in step with the materials.
        std::size_t first = materials->size();
        tinyobj::LoadMtl(names, materials, &stream, warn, err);
        for (std::size_t i = first; i < materials->size(); ++i) {
            has_diffuse.push_back(diffuse.contains((*materials)[i].name));
        }
        return true;
    }

    bool failed = false;
    std::vector<bool> has_diffuse;  // per material read

  private:
    std::string model_path_;
    // A reference, not a copy: the function passed in must live as long as the reader.
    const ReadFile& read_file_;
};

// OBJ corners index position, texture coordinate and normal separately, while a part has one index
// for all three. Each distinct triple therefore becomes one vertex: a cube with 8 positions and 6
// face normals ends up with 24. A missing index is negative.
struct CornerKey {
    int v, vt, vn;
    bool operator==(const CornerKey&) const = default;
};
struct CornerHash {
    std::size_t operator()(const CornerKey& k) const {
        // The step through 32 bits keeps a missing index of -1 from extending its sign over the
        // upper half. The fields overlap, which can cause collisions, but the equality test
        // settles those.
        return std::hash<std::uint64_t>()(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.v)) << 32) ^
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.vt)) << 16) ^
            static_cast<std::uint32_t>(k.vn));
    }
};

}  // namespace

// Works in three steps: parse, split each shape by material, then build one part per split.
// Normals and texture coordinates may come back empty, which import_model() makes up for.
Result<std::vector<ModelPart>> import_obj(std::string_view path,
                                          std::span<const std::uint8_t> bytes,
                                          const ReadFile& read_file) {
    auto invalid = [&](std::string cause) {
        return std::unexpected(Error(std::move(cause)).with_context("{}: invalid OBJ", path));
    };
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::string err;
    LibraryReader libraries(path, read_file);
    // Triangulation is done here, after the corner references are checked:
    // the reader's own triangulation indexes the positions unchecked.
    bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, &libraries,
                               /*triangulate=*/false, /*default_vcols_fallback=*/false);
    if (!ok) {
        while (!err.empty() && err.back() == '\n') err.pop_back();
        return invalid(err.empty() ? "the OBJ reader refused the file" : err);
    }
    // A single unreadable library drops all materials but not the model: every part then gets the
    // default grey and no texture. The size test guarantees that has_diffuse can be indexed like
    // materials further down.
    if (libraries.failed || libraries.has_diffuse.size() != materials.size()) materials.clear();

    const std::size_t position_count = attrib.vertices.size() / 3;
    const std::size_t normal_count = attrib.normals.size() / 3;
    const std::size_t uv_count = attrib.texcoords.size() / 2;

    // A shape whose faces change material becomes one model per material,
    // in the order the materials first appear.
    struct ObjModel {
        // Points into the shapes vector, which must not change while the models are in use.
        const tinyobj::shape_t* shape;
        int material;
    };
    std::vector<ObjModel> models;
    for (const auto& shape : shapes) {
        std::vector<int> seen;
        for (std::size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
            int id = f < shape.mesh.material_ids.size() ? shape.mesh.material_ids[f] : -1;
            if (std::find(seen.begin(), seen.end(), id) == seen.end()) seen.push_back(id);
        }
        // A shape without faces still gets an entry and so uses up a number in the "Part N" names;
        // its part has no indices and import_model() drops it.
        if (seen.empty()) seen.push_back(-1);
        for (int id : seen) models.push_back({&shape, id});
    }

    std::vector<ModelPart> parts;
    for (std::size_t s = 0; s < models.size(); ++s) {
        const tinyobj::mesh_t& mesh = models[s].shape->mesh;
        ModelPart part;
        std::unordered_map<CornerKey, std::uint32_t, CornerHash> vertex_of;
        // These stay true only while every new vertex has a normal or texture coordinate. One gap
        // would shift the list against the positions, so the whole list is then left out of the
        // part.
        bool all_normals = true;
        bool all_uvs = true;
        std::vector<std::array<float, 3>> normals;
        std::vector<std::array<float, 2>> uvs;
        // Gives the part's vertex number for a corner, adding the vertex the first time its triple
        // appears. The range checks come first, since the raw pointers below read the arrays
        // unchecked. A negative normal or texture index means none and is allowed; a negative
        // position index is an error.
        auto vertex = [&](const tinyobj::index_t& corner) -> Result<std::uint32_t> {
            if (corner.vertex_index < 0 ||
                static_cast<std::size_t>(corner.vertex_index) >= position_count ||
                (corner.normal_index >= 0 &&
                 static_cast<std::size_t>(corner.normal_index) >= normal_count) ||
                (corner.texcoord_index >= 0 &&
                 static_cast<std::size_t>(corner.texcoord_index) >= uv_count)) {
                return zuv_base::fail("face index out of range");
            }
            CornerKey key{corner.vertex_index, corner.texcoord_index, corner.normal_index};
            // The size before the push is the new vertex's number, so the position must be added
            // exactly once for each fresh key.
            auto [it, fresh] =
                vertex_of.try_emplace(key, static_cast<std::uint32_t>(part.positions.size()));
            if (!fresh) return it->second;
            const float* p = &attrib.vertices[3 * static_cast<std::size_t>(corner.vertex_index)];
            part.positions.push_back({p[0], p[1], p[2]});
            if (corner.normal_index >= 0) {
                const float* n = &attrib.normals[3 * static_cast<std::size_t>(corner.normal_index)];
                normals.push_back({n[0], n[1], n[2]});
            } else {
                all_normals = false;
            }
            if (corner.texcoord_index >= 0) {
                const float* t =
                    &attrib.texcoords[2 * static_cast<std::size_t>(corner.texcoord_index)];
                // Flips v so that it counts from the other edge of the texture: 0.25 becomes 0.75.
                uvs.push_back({t[0], 1.0f - t[1]});
            } else {
                all_uvs = false;
            }
            return it->second;
        };
        std::size_t offset = 0;
        for (std::size_t f = 0; f < mesh.num_face_vertices.size(); ++f) {
            std::size_t corners = mesh.num_face_vertices[f];
            // The index list is flat, so the running offset says where a face begins. It is
            // checked against the list before any corner of the face is read.
            if (offset + corners > mesh.indices.size()) return invalid("face index out of range");
            int id = f < mesh.material_ids.size() ? mesh.material_ids[f] : -1;
            if (id != models[s].material) {
                // Faces of another material belong to another part but still take up indices here;
                // without this step the following faces would read the wrong corners.
                offset += corners;
                continue;
            }
            std::vector<std::uint32_t> face;
            for (std::size_t c = 0; c < corners; ++c) {
                auto v = vertex(mesh.indices[offset + c]);
                if (!v) return invalid(v.error().text());
                face.push_back(*v);
            }
            offset += corners;
            // Cuts the face into a fan around its first corner: a quad 0, 1, 2, 3 gives 0, 1, 2
            // and 0, 2, 3. A face with fewer than three corners gives nothing.
            for (std::size_t c = 1; c + 1 < face.size(); ++c) {
                part.indices.insert(part.indices.end(), {face[0], face[c], face[c + 1]});
            }
        }
        if (all_normals) part.normals = std::move(normals);
        if (all_uvs) part.uvs = std::move(uvs);

        // Stands for faces without a material and for materials that could not be read.
        part.color = {0.8f, 0.8f, 0.8f, 1.0f};
        int material = models[s].material;
        if (material >= 0 && static_cast<std::size_t>(material) < materials.size()) {
            const tinyobj::material_t& m = materials[static_cast<std::size_t>(material)];
            if (libraries.has_diffuse[static_cast<std::size_t>(material)]) {
                part.color = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.dissolve};
            } else {
                // Without a diffuse colour in the library the grey stays and just the opacity is
                // taken over.
                part.color[3] = m.dissolve;
            }
            if (!m.diffuse_texname.empty()) {
                std::string name = m.diffuse_texname;
                // Libraries may write texture paths with backslashes; they become '/' before the
                // path is joined to the model's folder.
                for (char& c : name) {
                    if (c == '\\') c = '/';
                }
                part.texture = PartTexture{PartTexture::File{join_model_path(path, name)}};
            }
        }
        const std::string& name = models[s].shape->name;
        part.name = name.empty() ? fmt::format("Part {}", s + 1) : name;
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace model_formats

// After success each part has at least one triangle, and its normals and texture coordinates are
// as many as its positions, whatever the file contained.
Result<std::vector<ModelPart>> import_model(std::string_view path,
                                            std::span<const std::uint8_t> bytes,
                                            const ReadFile& read_file) {
    // Lowered just for the comparison, so "Scene.GLB" works; messages and lookups use the path as
    // given.
    std::string lower = ascii_lower(path);
    auto ends_with = [&](std::string_view suffix) { return lower.ends_with(suffix); };
    Result<std::vector<ModelPart>> parts;
    if (ends_with(".glb") || ends_with(".gltf")) {
        parts = model_formats::import_gltf(path, bytes, read_file);
    } else if (ends_with(".obj")) {
        parts = model_formats::import_obj(path, bytes, read_file);
    } else {
        return zuv_base::fail("{}: unsupported model format (use .glb, .gltf or .obj)", path);
    }
    if (!parts) return parts;

    std::vector<ModelPart> finished;
    for (ModelPart& part : *parts) {
        if (part.indices.empty()) continue;
        // A count that differs from the positions, including none at all, replaces the whole list.
        // Texture coordinates below are handled the same way, with zeros.
        if (part.normals.size() != part.positions.size()) {
            part.normals = compute_smooth_normals(part.positions, part.indices);
        }
        if (part.uvs.size() != part.positions.size()) {
            part.uvs.assign(part.positions.size(), {0.0f, 0.0f});
        }
        finished.push_back(std::move(part));
    }
    // Parts without indices were skipped above, so a file holding nothing but points or empty
    // shapes ends here as an error rather than an empty list.
    if (finished.empty()) return zuv_base::fail("{}: the model has no triangles", path);
    return finished;
}

Result<std::vector<ModelPart>> ProjectResources::import_model(std::string_view path) const {
    auto bytes = read_bytes(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // Side files such as material libraries are read through the same read_bytes() as the model
    // itself.
    ReadFile read_file = [this](std::string_view name) { return read_bytes(name); };
    return zuv_resource::import_model(path, *bytes, read_file);
}

}  // namespace zuv_resource
