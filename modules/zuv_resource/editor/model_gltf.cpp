// glTF 2.0 import. The document's structure comes from the glTF reader; the
// buffers and images are taken out before it sees the document, because it
// would otherwise load and check them its own way. Every index the import
// follows is checked here first, and every accessor is read with its range
// checked against the loaded bytes, so no file can make the import read
// outside what it loaded.

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include <tiny_gltf.h>
#include <nlohmann/json.hpp>

#include "zuv_json/text_reader.hpp"
#include "zuv_resource/editor/model_formats.hpp"
#include "zuv_resource/model_asset.hpp"

namespace zuv_resource::model_formats {

using zuv_base::Error;
using zuv_base::Result;

namespace {

using Mat4 = std::array<float, 16>;  // column-major, column vectors
using Vec3 = std::array<float, 3>;

// The ones sit at 0, 5, 10 and 15, the diagonal in either storage order. Each starting node of the
// walk gets this as its parent transform.
constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Computes a × b, so b acts on a point first. The walk relies on that order: multiply(parent,
// local) takes a point from the node's space to its parent's and on to the scene's. Element (row,
// c) lives at c * 4 + row.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = sum;
        }
    }
    return r;
}

// A node's transform relative to its parent. A full matrix wins over translation, rotation and
// scale. validate has already refused lists of a wrong length, so the size tests here only tell a
// given property from an absent one.
Mat4 local_matrix(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        Mat4 m{};
        for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(node.matrix[i]);
        return m;
    }
    // The neutral values: a property the node leaves out moves, turns and scales nothing.
    float tx = 0, ty = 0, tz = 0, qx = 0, qy = 0, qz = 0, qw = 1, sx = 1, sy = 1, sz = 1;
    if (node.translation.size() == 3) {
        tx = static_cast<float>(node.translation[0]);
        ty = static_cast<float>(node.translation[1]);
        tz = static_cast<float>(node.translation[2]);
    }
    if (node.rotation.size() == 4) {
        qx = static_cast<float>(node.rotation[0]);
        qy = static_cast<float>(node.rotation[1]);
        qz = static_cast<float>(node.rotation[2]);
        qw = static_cast<float>(node.rotation[3]);
    }
    if (node.scale.size() == 3) {
        sx = static_cast<float>(node.scale[0]);
        sy = static_cast<float>(node.scale[1]);
        sz = static_cast<float>(node.scale[2]);
    }
    // translation × rotation × scale
    Mat4 m{};
    // Each column is one axis of the rotation times that axis's scale. The formula gives a pure
    // rotation only for a unit quaternion. For a quarter turn about z, (0, 0, 0.7071, 0.7071),
    // m[0] is 1 - 2 × 0.5 = 0 and m[1] is 2 × 0.5 = 1, so the x axis lands on y. Elements 3, 7 and
    // 11 keep their zero from the initialiser.
    m[0] = (1 - 2 * (qy * qy + qz * qz)) * sx;
    m[1] = (2 * (qx * qy + qz * qw)) * sx;
    m[2] = (2 * (qx * qz - qy * qw)) * sx;
    m[4] = (2 * (qx * qy - qz * qw)) * sy;
    m[5] = (1 - 2 * (qx * qx + qz * qz)) * sy;
    m[6] = (2 * (qy * qz + qx * qw)) * sy;
    m[8] = (2 * (qx * qz + qy * qw)) * sz;
    m[9] = (2 * (qy * qz - qx * qw)) * sz;
    m[10] = (1 - 2 * (qx * qx + qy * qy)) * sz;
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
    m[15] = 1;
    return m;
}

// Expands the 3 × 3 block along its first row. The sign matters as much as the size: a scale of
// (-1, 1, 1) gives -1, which is how the import notices a transform that mirrors its mesh.
float upper_determinant(const Mat4& m) {
    auto a = [&](int row, int col) { return m[col * 4 + row]; };
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
           a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

// Inverse-transpose of the upper 3 × 3: its cofactor matrix over its
// determinant (the division left out for a near-singular block). Row-major.
std::array<float, 9> normal_matrix(const Mat4& m) {
    // The input is read column by column while the result is written row by row, so the two must
    // not be indexed alike. For a scale of (2, 1, 1) the result is the diagonal (0.5, 1, 1), which
    // leans a slanted normal away from the stretched axis, as the surface itself does.
    auto a = [&](int row, int col) { return m[col * 4 + row]; };
    std::array<float, 9> c{};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Taking the next two rows and columns cyclically builds the cofactor's sign in. For
            // row 0, column 1 it gives a(1, 2) × a(2, 0) - a(1, 0) × a(2, 2), already the negated
            // minor, so no separate sign factor is needed.
            int r0 = (row + 1) % 3, r1 = (row + 2) % 3, c0 = (col + 1) % 3, c1 = (col + 2) % 3;
            c[row * 3 + col] = a(r0, c0) * a(r1, c1) - a(r0, c1) * a(r1, c0);
        }
    }
    float det = upper_determinant(m);
    // Flattening transforms still give a usable direction: a scale of (1, 1, 0) has determinant 0
    // but cofactors (0, 0, 1) on the diagonal, so a normal along z survives. The import brings
    // normals to unit length afterwards, so the missing division does not change their size.
    if (std::fabs(det) > 1e-12f) {
        for (float& x : c) x /= det;
    }
    return c;
}

// ---- The document as the import sees it -------------------------------------

struct Image {
    // When set, it takes precedence over `uri` in base_color_texture.
    std::optional<int> buffer_view;
    // Needed only beside a buffer view, where it alone decides the format label; validate refuses
    // such an image without it.
    std::string mime_type;
    std::optional<std::string> uri;
};

// `model` is parsed from the JSON after its buffers and images were removed, so buffer and image
// indices found in it refer to `buffer_uris` and `images` here, never to the model's own lists.
struct Document {
    tinygltf::Model model;
    // One entry per buffer, in document order. An empty entry is a buffer without a uri, whose
    // bytes are the GLB's binary chunk.
    std::vector<std::optional<std::string>> buffer_uris;
    std::vector<Image> images;
    // A view into the bytes given to the import, not a copy: they must outlive the document.
    std::optional<std::span<const std::uint8_t>> bin_chunk;
};

// Reads four bytes, least significant first, whatever the host's byte order: 10 01 00 00 in hex is
// 272. The caller must have made sure that at + 4 does not pass the end.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Splits a GLB container into its JSON text and its BIN chunk.
Result<std::string_view> read_container(std::span<const std::uint8_t> bytes,
                                        std::optional<std::span<const std::uint8_t>>& bin) {
    if (bytes.size() < 12) return zuv_base::fail("GLB header is truncated");
    std::size_t length = u32_at(bytes, 8);
    // The stated length becomes the bound for all reads below, so it must not exceed the real
    // size. Bytes beyond it are ignored.
    if (length > bytes.size() || length < 12)
        return zuv_base::fail("GLB length does not match the file");
    std::size_t at = 12;
    std::optional<std::string_view> json;
    bool first = true;
    while (at < length) {
        // The loop condition keeps `at` below `length`, so this subtraction cannot wrap.
        if (length - at < 8) return zuv_base::fail("GLB chunk header is truncated");
        std::size_t chunk_length = u32_at(bytes, at);
        std::uint32_t type = u32_at(bytes, at + 4);
        at += 8;
        // Compared with the room left instead of adding to `at`, so a huge chunk length cannot
        // overflow its way past the test.
        if (chunk_length > length - at)
            return zuv_base::fail("GLB chunk runs past the end of the file");
        auto data = bytes.subspan(at, chunk_length);
        if (first) {
            if (type != 0x4E4F534A) return zuv_base::fail("GLB does not start with a JSON chunk");
            json = std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
        } else if (type == 0x004E4942 && !bin) {
            // Only the first binary chunk counts. Later ones, and chunks of other types, are
            // stepped over without an error.
            bin = data;
        }
        first = false;
        // Steps by exactly the stated length, so a chunk's padding has to be included in it.
        at += chunk_length;
    }
    // Reached without JSON only when the container ends right after its 12-byte header, since a
    // first chunk of another type has already been refused.
    if (!json) return zuv_base::fail("GLB has no JSON chunk");
    return *json;
}

bool is_index(int index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < count;
}
// The glTF reader uses -1 for an index the document leaves out. Other negative values are refused.
bool optional_index(int index, std::size_t count) {
    return index == -1 || is_index(index, count);
}

// The facts the walk relies on: every index in range, every image with a
// source, every mode valid, the nodes a forest.
Result<void> validate(const Document& doc) {
    // Once this passes, the import indexes nodes, meshes, materials, textures and images without
    // further tests. It does not look at byte ranges: those depend on the loaded buffers and are
    // left to locate and base_color_texture.
    const tinygltf::Model& m = doc.model;
    auto fail = [](std::string text) { return std::unexpected(Error(std::move(text))); };
    if (m.defaultScene != -1 && !is_index(m.defaultScene, m.scenes.size()))
        return fail("scene index out of range");
    for (const auto& scene : m.scenes) {
        for (int n : scene.nodes) {
            if (!is_index(n, m.nodes.size())) return fail("scene node index out of range");
        }
    }
    std::vector<int> parents(m.nodes.size(), 0);
    for (const auto& node : m.nodes) {
        if (!optional_index(node.mesh, m.meshes.size()))
            return fail("node mesh index out of range");
        for (int child : node.children) {
            if (!is_index(child, m.nodes.size())) return fail("node child index out of range");
            // Counts mentions, not distinct parents, so a child listed twice by the same node is
            // refused as well.
            if (++parents[static_cast<std::size_t>(child)] > 1)
                return fail("node has more than one parent");
        }
        if (!node.matrix.empty() && node.matrix.size() != 16)
            return fail("node matrix needs 16 numbers");
        if (!node.translation.empty() && node.translation.size() != 3)
            return fail("node translation needs 3 numbers");
        if (!node.rotation.empty() && node.rotation.size() != 4)
            return fail("node rotation needs 4 numbers");
        if (!node.scale.empty() && node.scale.size() != 3)
            return fail("node scale needs 3 numbers");
    }
    // With one parent each, a cycle is a loop of nodes no root reaches.
    std::vector<char> reached(m.nodes.size(), 0);
    // Visits everything below the parentless nodes. It ends because a node with at most one parent
    // is pushed at most once. With 0 → 1 and 2 → 3 → 2, only node 0 has no parent, nodes 0 and 1
    // are reached, and 2 and 3 give the cycle away. A node that is its own child is caught the
    // same way.
    std::vector<int> stack;
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        if (parents[i] == 0) stack.push_back(static_cast<int>(i));
    }
    while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        reached[static_cast<std::size_t>(n)] = 1;
        for (int child : m.nodes[static_cast<std::size_t>(n)].children) stack.push_back(child);
    }
    for (char r : reached) {
        // The import's own walk keeps no record of visited nodes, so a cycle would have it circle
        // until the visit limit.
        if (!r) return fail("node hierarchy has a cycle");
    }
    for (const auto& mesh : m.meshes) {
        for (const auto& primitive : mesh.primitives) {
            // All seven modes are valid here, though only plain triangles become parts later.
            if (primitive.mode < 0 || primitive.mode > 6)
                return fail("primitive mode is not a glTF mode");
            if (!optional_index(primitive.material, m.materials.size()))
                return fail("primitive material index out of range");
            if (!optional_index(primitive.indices, m.accessors.size()))
                return fail("primitive indices accessor out of range");
            for (const auto& [name, accessor] : primitive.attributes) {
                if (!is_index(accessor, m.accessors.size()))
                    return fail("primitive attribute accessor out of range");
            }
        }
    }
    for (const auto& material : m.materials) {
        if (!optional_index(material.pbrMetallicRoughness.baseColorTexture.index,
                            m.textures.size())) {
            return fail("material texture index out of range");
        }
        // The import reads elements 0 to 3 of the factor without asking for its size.
        if (material.pbrMetallicRoughness.baseColorFactor.size() != 4)
            return fail("base colour factor needs 4 numbers");
    }
    for (const auto& texture : m.textures) {
        // Measured against the import's own image list, because the reader's copy of the document
        // has none.
        if (!optional_index(texture.source, doc.images.size()))
            return fail("texture image index out of range");
    }
    for (const auto& image : doc.images) {
        if (image.buffer_view) {
            if (!is_index(*image.buffer_view, m.bufferViews.size()))
                return fail("image buffer view index out of range");
            if (image.mime_type.empty()) return fail("image in a buffer view has no media type");
        } else if (!image.uri) {
            // base_color_texture dereferences the uri whenever there is no buffer view, and this
            // is what makes that possible.
            return fail("image has neither a buffer view nor a uri");
        }
    }
    for (const auto& view : m.bufferViews) {
        // load_buffers makes exactly one buffer per uri entry, so an index in range here is in
        // range there too.
        if (!is_index(view.buffer, doc.buffer_uris.size()))
            return fail("buffer view buffer index out of range");
    }
    for (const auto& accessor : m.accessors) {
        // An accessor without a buffer view is let through; locate reports it as having no data,
        // and its user goes without.
        if (!optional_index(accessor.bufferView, m.bufferViews.size()))
            return fail("accessor buffer view index out of range");
    }
    return {};
}

// Splits off the GLB container if there is one, refuses deep nesting, parses the JSON, takes
// buffers and images out, hands the rest to the glTF reader and validates the result. The returned
// document still points into `bytes` through its binary chunk.
Result<Document> parse_document(std::span<const std::uint8_t> bytes) {
    Document doc;
    std::string_view json_text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The content decides between GLB and plain JSON, not the path's suffix. The size test has to
    // come first, as memcmp reads four bytes.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
        auto json = read_container(bytes, doc.bin_chunk);
        if (!json) return std::unexpected(std::move(json.error()));
        json_text = *json;
    }
    // The rewrite below and the glTF reader follow the document's nesting
    // by recursion, which a few kilobytes of brackets would run off the
    // stack: past the engine's own JSON limit it is refused first.
    static_assert(zuv_json::max_depth == 127, "the refusal states the limit");
    if (zuv_json::nests_past_max_depth(json_text))
        return zuv_base::fail(
            "the document nests arrays and objects more than 127 levels deep, past the reader's "
            "limit");
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // tested next.
    nlohmann::json root = nlohmann::json::parse(json_text, nullptr, false);
    if (root.is_discarded()) return zuv_base::fail("the document is not valid JSON");
    if (!root.is_object()) return zuv_base::fail("the document is not a JSON object");

    // Buffers and images stay with the import; the reader gets the rest.
    if (auto it = root.find("buffers"); it != root.end()) {
        if (!it->is_array()) return zuv_base::fail("`buffers` is not an array");
        for (const auto& buffer : *it) {
            if (!buffer.is_object()) return zuv_base::fail("a buffer is not an object");
            auto uri = buffer.find("uri");
            if (uri == buffer.end()) {
                // The empty entry keeps later buffers at their document index; leaving it out
                // would shift all of them.
                doc.buffer_uris.emplace_back();
            } else if (uri->is_string()) {
                doc.buffer_uris.emplace_back(uri->get<std::string>());
            } else {
                return zuv_base::fail("a buffer uri is not a string");
            }
        }
        // Without this list the reader has no buffer to fetch or decode. The erase waits until the
        // loop over the list is done, because it destroys what `it` points to.
        root.erase(it);
    }
    if (auto it = root.find("images"); it != root.end()) {
        if (!it->is_array()) return zuv_base::fail("`images` is not an array");
        for (const auto& entry : *it) {
            if (!entry.is_object()) return zuv_base::fail("an image is not an object");
            Image image;
            if (auto view = entry.find("bufferView"); view != entry.end()) {
                // The type test comes first because get<long long> throws for a string. An
                // unsigned number too large for long long turns negative in the conversion and so
                // is refused as well.
                if (!view->is_number_integer() || view->get<long long>() < 0 ||
                    view->get<long long>() > std::numeric_limits<int>::max()) {
                    return zuv_base::fail("an image buffer view is not an index");
                }
                image.buffer_view = static_cast<int>(view->get<long long>());
            }
            // A media type that is not a string counts as missing, which matters only if the image
            // also has a buffer view.
            if (auto mime = entry.find("mimeType"); mime != entry.end() && mime->is_string()) {
                image.mime_type = mime->get<std::string>();
            }
            // Unlike a buffer's, an image uri of the wrong type is not refused at once: it is
            // treated as absent, and validate then refuses the image unless it has a buffer view.
            if (auto uri = entry.find("uri"); uri != entry.end() && uri->is_string()) {
                image.uri = uri->get<std::string>();
            }
            doc.images.push_back(std::move(image));
        }
        root.erase(it);
    }
    // Parts the import does not carry over; leaving them out also spares
    // them the reader's checks.
    for (const char* key : {"animations", "skins", "cameras", "samplers"}) root.erase(key);

    // The reader takes text, so the trimmed document is written out again for it.
    std::string rest = root.dump();
    tinygltf::TinyGLTF reader;
    // Reports success without touching its arguments, so the reader never decodes a picture
    // itself.
    reader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int,
                             const unsigned char*, int, void*) { return true; },
                          nullptr);
    std::string err;
    std::string warn;
    if (!reader.LoadASCIIFromString(&doc.model, &err, &warn, rest.data(),
                                    static_cast<unsigned>(rest.size()), "")) {
        while (!err.empty() && err.back() == '\n') err.pop_back();
        // The reader may refuse without leaving a text; the fixed sentence keeps the error from
        // being empty.
        return std::unexpected(
            Error(err.empty() ? std::string("the glTF reader refused the document") : err));
    }
    // Has to follow both the removal of the images and the reader's run, since it compares indices
    // across the two.
    if (auto valid = validate(doc); !valid) return std::unexpected(std::move(valid.error()));
    return doc;
}

// ---- Buffers and accessors -----------------------------------------------------

std::optional<std::string_view> base64_payload(std::string_view uri) {
    // The caller must have seen the "data:" prefix: substr throws when the text is shorter than
    // five characters. The returned view points into `uri` and lives no longer than it does.
    std::string_view after = uri.substr(5);  // past "data:"
    // The marker is 8 characters long. For "data:image/png;base64,QUJD" it is found at 9 of the
    // remaining text, and the payload starts at 17 with "QUJD". A data URI in another encoding
    // yields none.
    std::size_t marker = after.find(";base64,");
    if (marker == std::string_view::npos) return std::nullopt;
    return after.substr(marker + 8);
}

// Returns the bytes of buffer i at position i, whether they come from the binary chunk, a data URI
// or `read_file`. One buffer that cannot be had fails the whole import, while an unreadable
// accessor later costs only what depended on it.
Result<std::vector<Bytes>> load_buffers(const Document& doc, std::string_view path,
                                        const ReadFile& read_file) {
    std::vector<Bytes> buffers;
    for (const auto& uri : doc.buffer_uris) {
        if (!uri) {
            // A plain .gltf never has a binary chunk, so a buffer without a uri ends the import
            // here too.
            if (!doc.bin_chunk) return zuv_base::fail("GLB has no binary chunk");
            buffers.emplace_back(doc.bin_chunk->begin(), doc.bin_chunk->end());
        } else if (uri->starts_with("data:")) {
            auto payload = base64_payload(*uri);
            if (!payload) return zuv_base::fail("unsupported data URI");
            auto decoded = decode_base64(*payload);
            if (!decoded) return std::unexpected(std::move(decoded.error()));
            buffers.push_back(std::move(*decoded));
        } else {
            // Escapes are decoded before joining, so the reader callback is given the plain file
            // path. Its error is passed on as it came.
            auto read = read_file(join_model_path(path, percent_decode(*uri)));
            if (!read) return std::unexpected(std::move(read.error()));
            buffers.push_back(std::move(*read));
        }
    }
    return buffers;
}

// Bytes per component, or 0 for a type that is not known, which locate turns into "no data".
// Signed 32-bit integers have a size here, yet none of the three readers below accepts them.
std::size_t component_size(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            return 0;
    }
}

// The byte position of every element of an accessor, or none when its data
// is missing or does not fit the loaded buffer.
struct Elements {
    // Points into one of the loaded buffers, so it is valid only while they stay unchanged. at()
    // does not test its argument: i must be below `count`.
    const std::uint8_t* base = nullptr;
    std::size_t stride = 0;
    std::size_t count = 0;
    const std::uint8_t* at(std::size_t i) const { return base + i * stride; }
};

// The accessor index must already be in range. `type` and `components` are what the caller
// expects; an accessor of another shape gives none instead of being converted.
std::optional<Elements> locate(const tinygltf::Model& m, const std::vector<Bytes>& buffers,
                               int accessor_index, int type, std::size_t components) {
    const tinygltf::Accessor& accessor = m.accessors[static_cast<std::size_t>(accessor_index)];
    if (accessor.type != type || accessor.bufferView < 0) return std::nullopt;
    std::size_t size = component_size(accessor.componentType);
    if (size == 0) return std::nullopt;
    const tinygltf::BufferView& view = m.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    if (!is_index(view.buffer, buffers.size())) return std::nullopt;
    const Bytes& buffer = buffers[static_cast<std::size_t>(view.buffer)];
    // The offset is tested first, so the subtraction in the second half cannot wrap; adding the
    // two could.
    if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset)
        return std::nullopt;
    std::size_t element = size * components;
    // A stride of 0 means tightly packed elements. Anything larger than the element is interleaved
    // data, such as 12-byte positions set 32 bytes apart.
    std::size_t stride = view.byteStride != 0 ? view.byteStride : element;
    // Rules out overlapping elements, and since an element has at least one byte, also keeps the
    // division below from dividing by zero.
    if (stride < element) return std::nullopt;
    Elements e{buffer.data() + view.byteOffset + accessor.byteOffset, stride, accessor.count};
    // An empty accessor is handled apart because count - 1 would wrap round to a huge number.
    if (accessor.count == 0)
        return accessor.byteOffset <= view.byteLength ? std::optional(e) : std::nullopt;
    // byteOffset + stride × (count − 1) + element ≤ byteLength, without wrapping.
    std::size_t room = view.byteLength;
    if (accessor.byteOffset > room || element > room - accessor.byteOffset) return std::nullopt;
    // The last element needs only its own bytes, not a full stride. In a view of 48 bytes with
    // 12-byte elements 16 apart, (48 - 0 - 12) / 16 is 2, so three elements fit: the last one
    // starts at 32 and ends at 44.
    if ((accessor.count - 1) > (room - accessor.byteOffset - element) / stride) return std::nullopt;
    return e;
}

std::optional<std::vector<Vec3>> read_vec3(const tinygltf::Model& m,
                                           const std::vector<Bytes>& buffers, int index) {
    // Reads positions and normals, which are taken as floats only; the 12 bytes copied per element
    // below depend on it.
    if (m.accessors[static_cast<std::size_t>(index)].componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
        return std::nullopt;
    auto e = locate(m, buffers, index, TINYGLTF_TYPE_VEC3, 3);
    if (!e) return std::nullopt;
    // The count has been checked against the loaded bytes, so a small file cannot ask for a huge
    // allocation here.
    std::vector<Vec3> out(e->count);
    // Copied with memcpy because offsets and strides from the file need not suit a float's
    // alignment.
    for (std::size_t i = 0; i < e->count; ++i) std::memcpy(out[i].data(), e->at(i), 12);
    return out;
}

std::optional<std::vector<std::array<float, 2>>> read_uvs(const tinygltf::Model& m,
                                                          const std::vector<Bytes>& buffers,
                                                          int index) {
    // Accepts floats as they are, and unsigned bytes or shorts if marked as normalized, which are
    // scaled to the range 0 to 1. The whole list is dropped at the first component of another
    // kind.
    const tinygltf::Accessor& accessor = m.accessors[static_cast<std::size_t>(index)];
    auto e = locate(m, buffers, index, TINYGLTF_TYPE_VEC2, 2);
    if (!e) return std::nullopt;
    std::vector<std::array<float, 2>> out(e->count);
    for (std::size_t i = 0; i < e->count; ++i) {
        for (int k = 0; k < 2; ++k) {
            const std::uint8_t* p = e->at(i);
            switch (accessor.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    std::memcpy(&out[i][k], p + 4 * k, 4);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    if (!accessor.normalized) return std::nullopt;
                    // 255 becomes 1.0 and 51 becomes 0.2.
                    out[i][k] = static_cast<float>(p[k]) / 255.0f;
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    if (!accessor.normalized) return std::nullopt;
                    std::uint16_t v;
                    std::memcpy(&v, p + 2 * k, 2);
                    out[i][k] = static_cast<float>(v) / 65535.0f;
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
    }
    return out;
}

std::optional<std::vector<std::uint32_t>> read_indices(const tinygltf::Model& m,
                                                       const std::vector<Bytes>& buffers,
                                                       int index) {
    // Widens 8-, 16- and 32-bit unsigned indices to 32 bits; signed and float types give none. The
    // values are not compared with the number of positions here: import_gltf does that once it has
    // both.
    const tinygltf::Accessor& accessor = m.accessors[static_cast<std::size_t>(index)];
    auto e = locate(m, buffers, index, TINYGLTF_TYPE_SCALAR, 1);
    if (!e) return std::nullopt;
    std::vector<std::uint32_t> out(e->count);
    for (std::size_t i = 0; i < e->count; ++i) {
        const std::uint8_t* p = e->at(i);
        switch (accessor.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                out[i] = p[0];
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                out[i] = v;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                std::memcpy(&out[i], p, 4);
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

// ---- Materials ---------------------------------------------------------------------

float srgb_encode(double factor) {
    float c = static_cast<float>(factor);
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(c > 0.0f)) c = 0.0f;
    if (c > 1.0f) c = 1.0f;
    // The sRGB curve is a straight line near black and a power above it: 0.002 becomes about
    // 0.026, 0.5 about 0.735, and 1 stays 1.
    if (c <= 0.0031308f) return 12.92f * c;
    return 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

std::optional<PartTexture> base_color_texture(const Document& doc,
                                              const std::vector<Bytes>& buffers,
                                              const tinygltf::Material& material,
                                              std::string_view path) {
    // Finds the picture behind a material's base colour. Every way of not getting it returns none,
    // so the part keeps its plain colour and the import goes on.
    int texture = material.pbrMetallicRoughness.baseColorTexture.index;
    if (texture < 0) return std::nullopt;
    int source = doc.model.textures[static_cast<std::size_t>(texture)].source;
    if (source < 0) return std::nullopt;
    const Image& image = doc.images[static_cast<std::size_t>(source)];
    if (image.buffer_view) {
        const auto& view = doc.model.bufferViews[static_cast<std::size_t>(*image.buffer_view)];
        if (!is_index(view.buffer, buffers.size())) return std::nullopt;
        const Bytes& buffer = buffers[static_cast<std::size_t>(view.buffer)];
        // The first half makes sure the sum in the second cannot wrap.
        if (view.byteOffset > SIZE_MAX - view.byteLength ||
            view.byteOffset + view.byteLength > buffer.size()) {
            return std::nullopt;
        }
        auto first = buffer.begin() + static_cast<std::ptrdiff_t>(view.byteOffset);
        // The label rests on the media type alone, and whatever does not mention jpeg is called
        // png. The bytes are not examined.
        std::string format = image.mime_type.find("jpeg") != std::string::npos ? "jpg" : "png";
        return PartTexture{PartTexture::Embedded{
            Bytes(first, first + static_cast<std::ptrdiff_t>(view.byteLength)), format}};
    }
    // Present for certain: validate refuses an image that has neither a buffer view nor a uri.
    const std::string& uri = *image.uri;
    if (uri.starts_with("data:")) {
        std::string format =
            std::string_view(uri).substr(5).starts_with("image/jpeg") ? "jpg" : "png";
        auto payload = base64_payload(uri);
        if (!payload) return std::nullopt;
        auto decoded = decode_base64(*payload);
        if (!decoded) return std::nullopt;
        return PartTexture{PartTexture::Embedded{std::move(*decoded), format}};
    }
    // Only the path is recorded. The file is not opened here, so a missing picture does not fail
    // this step, and its size does not count towards the byte limit.
    return PartTexture{PartTexture::File{join_model_path(path, percent_decode(uri))}};
}

}  // namespace

// Walks the chosen scene and makes one part for each readable triangle primitive, each time a node
// naming it is visited. Node transforms are applied to the vertices at once, so parts need no
// hierarchy afterwards.
Result<std::vector<ModelPart>> import_gltf(std::string_view path,
                                           std::span<const std::uint8_t> bytes,
                                           const ReadFile& read_file) {
    auto doc = parse_document(bytes);
    if (!doc) return std::unexpected(std::move(doc.error()).with_context("{}: invalid glTF", path));
    auto buffers = load_buffers(*doc, path, read_file);
    if (!buffers) return std::unexpected(std::move(buffers.error()));
    const tinygltf::Model& m = doc->model;

    std::vector<int> start;
    // The document's default scene wins, then the first in the list. Only a document without
    // scenes starts from its node list.
    if (m.defaultScene >= 0) {
        start = m.scenes[static_cast<std::size_t>(m.defaultScene)].nodes;
    } else if (!m.scenes.empty()) {
        start = m.scenes.front().nodes;
    } else {
        for (std::size_t i = 0; i < m.nodes.size(); ++i) start.push_back(static_cast<int>(i));
    }

    // Used for primitives that name no material: white and untextured. Its factor is filled in
    // here because validate covers only the document's own materials.
    tinygltf::Material default_material;
    default_material.pbrMetallicRoughness.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
    default_material.pbrMetallicRoughness.baseColorTexture.index = -1;

    std::vector<ModelPart> parts;
    std::uint64_t part_bytes = 0;
    std::uint64_t node_visits = 0;
    std::uint64_t primitive_visits = 0;
    // Holds a node and the finished world transform of its parent. An explicit stack keeps deep
    // hierarchies off the call stack. The last node pushed is taken first, so siblings come out in
    // reverse order.
    std::vector<std::pair<int, Mat4>> stack;
    for (int node : start) stack.emplace_back(node, kIdentity);
    while (!stack.empty()) {
        // Copies the entry, so `parent` stays valid after the pop and while children are pushed.
        auto [index, parent] = stack.back();
        stack.pop_back();
        static_assert(kModelNodeVisitLimit == 1'000'000, "the refusal states the limit");
        // The visit numbered 1,000,000 still passes; the next one is refused.
        if (++node_visits > kModelNodeVisitLimit)
            return zuv_base::fail(
                "{}: the model's scenes visit more than 1,000,000 nodes, past the importer's "
                "limit",
                path);
        const tinygltf::Node& node = m.nodes[static_cast<std::size_t>(index)];
        Mat4 world = multiply(parent, local_matrix(node));
        // Done before the mesh test, because a node without a mesh may still group and place
        // others that have one.
        for (int child : node.children) stack.emplace_back(child, world);
        if (node.mesh < 0) continue;

        const tinygltf::Mesh& mesh = m.meshes[static_cast<std::size_t>(node.mesh)];
        // A primitive that makes no part (points, say) adds no bytes, yet
        // each visit of the node looks at it again.
        static_assert(kModelPrimitiveVisitLimit == 1'000'000, "the refusal states the limit");
        // Counted for the whole mesh before any of its primitives is touched, so a model past the
        // limit is refused without doing their work.
        primitive_visits += mesh.primitives.size();
        if (primitive_visits > kModelPrimitiveVisitLimit)
            return zuv_base::fail(
                "{}: the model's scenes visit more than 1,000,000 mesh primitives, past the "
                "importer's limit",
                path);
        // Both values depend only on the node's world transform, so all primitives of its mesh
        // share them.
        auto normal_m = normal_matrix(world);
        bool mirrored = upper_determinant(world) < 0.0f;
        for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
            const tinygltf::Primitive& primitive = mesh.primitives[p];
            // Strips, fans, lines and points are valid but make no part.
            if (primitive.mode != TINYGLTF_MODE_TRIANGLES) continue;
            auto position_attr = primitive.attributes.find("POSITION");
            if (position_attr == primitive.attributes.end()) continue;
            auto positions = read_vec3(m, *buffers, position_attr->second);
            // A primitive whose positions cannot be read is passed over without an error.
            if (!positions) continue;
            static_assert(kModelPartLimit == 100'000, "the refusal states the limit");
            // Tested only once positions are at hand, so skipped primitives do not use up the
            // limit. Equality is enough, as the list grows by one part at a time.
            if (parts.size() == kModelPartLimit)
                return zuv_base::fail(
                    "{}: the model's scenes make more than 100,000 parts, past the importer's "
                    "limit",
                    path);

            ModelPart part;
            // Positions are points, so the translation in elements 12 to 14 is added; the normals
            // below are directions and go without it.
            for (const Vec3& v : *positions) {
                part.positions.push_back(
                    {world[0] * v[0] + world[4] * v[1] + world[8] * v[2] + world[12],
                     world[1] * v[0] + world[5] * v[1] + world[9] * v[2] + world[13],
                     world[2] * v[0] + world[6] * v[1] + world[10] * v[2] + world[14]});
            }
            if (auto attr = primitive.attributes.find("NORMAL");
                attr != primitive.attributes.end()) {
                if (auto normals = read_vec3(m, *buffers, attr->second)) {
                    for (const Vec3& n : *normals) {
                        Vec3 r{normal_m[0] * n[0] + normal_m[1] * n[1] + normal_m[2] * n[2],
                               normal_m[3] * n[0] + normal_m[4] * n[1] + normal_m[5] * n[2],
                               normal_m[6] * n[0] + normal_m[7] * n[1] + normal_m[8] * n[2]};
                        float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
                        // Keeps a zero normal from being divided by zero: it stays (0, 0, 0)
                        // instead of turning into NaN.
                        float divisor = length > 1e-12f ? length : 1e-12f;
                        part.normals.push_back({r[0] / divisor, r[1] / divisor, r[2] / divisor});
                    }
                }
            }
            if (auto attr = primitive.attributes.find("TEXCOORD_0");
                attr != primitive.attributes.end()) {
                if (auto uvs = read_uvs(m, *buffers, attr->second)) part.uvs = std::move(*uvs);
            }
            // Without an index list the positions are taken in order, three to a triangle: six
            // positions give indices 0 to 5 and two triangles.
            if (primitive.indices >= 0) {
                if (auto indices = read_indices(m, *buffers, primitive.indices))
                    part.indices = std::move(*indices);
            } else {
                for (std::size_t i = 0; i < part.positions.size(); ++i)
                    part.indices.push_back(static_cast<std::uint32_t>(i));
            }
            // Every reader of a part indexes its positions unchecked, and
            // draws whole triangles only.
            for (std::uint32_t i : part.indices) {
                // Fails the whole import, not just the part. Every index is tested, including any
                // leftover ones cut off next.
                if (i >= part.positions.size()) {
                    return zuv_base::fail(
                        "{}: mesh {} primitive {}: index {} is past its {} positions", path,
                        node.mesh, p, i, part.positions.size());
                }
            }
            // Drops an unfinished last triangle: of 8 indices, 8 % 3 = 2 are cut and 6 remain.
            part.indices.resize(part.indices.size() - part.indices.size() % 3);
            if (mirrored) {
                // Mirroring turns a triangle's winding round, which would make front faces look
                // like back faces. Swapping two corners, (0, 1, 2) to (0, 2, 1), turns it back.
                for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3)
                    std::swap(part.indices[t + 1], part.indices[t + 2]);
            }

            const tinygltf::Material& material =
                primitive.material >= 0 ? m.materials[static_cast<std::size_t>(primitive.material)]
                                        : default_material;
            const auto& factor = material.pbrMetallicRoughness.baseColorFactor;
            // Colour factors are linear in glTF, so the three channels are encoded as sRGB. Alpha
            // is not a colour and is passed through as it is.
            part.color = {srgb_encode(factor[0]), srgb_encode(factor[1]), srgb_encode(factor[2]),
                          static_cast<float>(factor[3])};
            part.texture = base_color_texture(*doc, *buffers, material, path);
            // Added up after the part is built, so the total can pass the limit by one part before
            // the import is refused.
            part_bytes += part.positions.size() * sizeof(part.positions[0]) +
                          part.normals.size() * sizeof(part.normals[0]) +
                          part.uvs.size() * sizeof(part.uvs[0]) +
                          part.indices.size() * sizeof(part.indices[0]);
            if (part.texture) {
                // Each part holds its own copy of an embedded picture, so one shared by ten parts
                // counts ten times.
                if (const auto* embedded = std::get_if<PartTexture::Embedded>(&part.texture->value))
                    part_bytes += embedded->bytes.size();
            }
            static_assert(kModelPartsByteLimit == std::uint64_t{256} << 20,
                          "the refusal states the limit");
            if (part_bytes > kModelPartsByteLimit)
                return zuv_base::fail(
                    "{}: the model's meshes and textures take more than 256 MiB, past the "
                    "importer's limit",
                    path);

            // The node's name is preferred, with a number added when its mesh has several
            // primitives. The number is the primitive's place in the mesh, skipped ones included:
            // if the first of three is made of points, the parts of "Chair" are "Chair 2" and
            // "Chair 3". Names need not be unique, as a node visited twice gives the same ones
            // again.
            if (!node.name.empty()) {
                part.name = mesh.primitives.size() == 1 ? node.name
                                                        : fmt::format("{} {}", node.name, p + 1);
            } else if (!mesh.name.empty()) {
                part.name = mesh.name;
            } else {
                // The list does not hold this part yet, hence the + 1: an unnamed first part
                // becomes "Part 1".
                part.name = fmt::format("Part {}", parts.size() + 1);
            }
            parts.push_back(std::move(part));
        }
    }
    // May be empty: a model without readable triangles is not an error at this point.
    return parts;
}

}  // namespace zuv_resource::model_formats
