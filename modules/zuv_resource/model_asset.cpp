/*
 * Converts manifest JSON to a ModelAsset, refuses one whose parts do not fit together, and decodes
 * mesh files into vertices. Each type has one record table of its JSON fields, which its read_json
 * uses and, for materials and clips, write_json too. ModelAsset::read fetches the text and passes
 * it to parse, which converts it and then runs check, so an asset returned by either has passed
 * every test there. load_geometry is a separate step for one file and does not repeat the name
 * check, so its file names should come from a parsed asset.
 */
#include "zuv_resource/model_asset.hpp"

#include <cmath>
#include <cstring>

#include "zuv_json/json.hpp"

namespace zuv_resource {

using zuv_base::Error;
using zuv_base::Result;

// The manifest's records, found by the JSON layer through argument-dependent
// lookup; declared before any reader is instantiated.
Result<void> read_json(zuv_json::Reader& in, ModelMaterial& out);
Result<void> read_json(zuv_json::Reader& in, ModelClip& out);
Result<void> read_json(zuv_json::Reader& in, ModelAsset& out);
void write_json(zuv_json::Writer& out, const ModelMaterial& value);
void write_json(zuv_json::Writer& out, const ModelClip& value);

namespace {

// Any JSON number, narrowed to f32 the way a cast narrows: a value beyond
// the f32 range becomes an infinity, which the bounds check then refuses.
Result<void> read_narrowed(zuv_json::Reader& in, float& out) {
    double value = 0.0;
    if (auto read = zuv_json::read_f64(in, value); !read) return read;
    out = static_cast<float>(value);
    return {};
}

// The outer index picks the corner, 0 for the minimum and 1 for the maximum, and the inner one the
// axis: [[0,0,0],[1,2,3]] puts 3 in out[1][2].
Result<void> read_bounds(zuv_json::Reader& in, std::array<std::array<float, 3>, 2>& out) {
    return zuv_json::read_fixed(
        in, 2, "an array of length 2", [&](zuv_json::Reader& corner, std::size_t i) {
            return zuv_json::read_fixed(
                corner, 3, "an array of length 3",
                [&](zuv_json::Reader& r, std::size_t j) { return read_narrowed(r, out[i][j]); });
        });
}

// Built on the first call and shared afterwards; the language makes that initialization
// thread-safe. Each required() belongs to the field before it, so "color" must be present and
// "texture" may be absent. Reading and writing share the table, so a renamed field changes both.
const zuv_json::Record<ModelMaterial>& material_record() {
    static const auto record = zuv_json::Record<ModelMaterial>("struct Material")
                                   .field("color", &ModelMaterial::color)
                                   .required()
                                   .field("texture", &ModelMaterial::texture)
                                   .field("blended", &ModelMaterial::blended)
                                   .field("unlit", &ModelMaterial::unlit)
                                   .field("cutoff", &ModelMaterial::cutoff)
                                   .field("roughness", &ModelMaterial::roughness)
                                   .required()
                                   .field("metallic", &ModelMaterial::metallic)
                                   .required()
                                   .field("emission", &ModelMaterial::emission)
                                   .required()
                                   .field("double_sided", &ModelMaterial::double_sided);
    return record;
}

// All four fields are required, since a clip has no meaning without its rate and frame range.
const zuv_json::Record<ModelClip>& clip_record() {
    static const auto record = zuv_json::Record<ModelClip>("struct Clip")
                                   .field("name", &ModelClip::name)
                                   .required()
                                   .field("fps", &ModelClip::fps)
                                   .required()
                                   .field("first", &ModelClip::first)
                                   .required()
                                   .field("count", &ModelClip::count)
                                   .required();
    return record;
}

// "bounds" names its own reader so that its numbers are narrowed to float before check tests them.
// "warnings" and "rest" may be missing from a manifest.
const zuv_json::Record<ModelAsset>& asset_record() {
    static const auto record = zuv_json::Record<ModelAsset>("struct ModelAsset")
                                   .field("materials", &ModelAsset::materials)
                                   .required()
                                   .field("frames", &ModelAsset::frames)
                                   .required()
                                   .field("clips", &ModelAsset::clips)
                                   .required()
                                   .field("bounds", &ModelAsset::bounds, read_bounds)
                                   .required()
                                   .field("warnings", &ModelAsset::warnings)
                                   .field("rest", &ModelAsset::rest);
    return record;
}

// A name inside the model's folder: exactly one ordinary component, on
// every platform the pack may travel to.
bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Both separators are refused on every platform, so a name accepted on one system does not
    // become a path on another.
    if (name.find_first_of("/\\") != std::string_view::npos) return false;
    // "C:rock" has no separator, yet Windows resolves it against a drive. Only a letter before the
    // colon counts, so "1:rock" passes.
    bool drive = name.size() >= 2 && name[1] == ':' &&
                 ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
    return !drive;
}

// Code that draws or loads the model relies on these rules instead of testing again. The first
// broken rule decides the message.
Result<void> check(const ModelAsset& asset) {
    bool any_geometry = false;
    for (const auto& frame : asset.frames) {
        for (const auto& slot : frame) any_geometry = any_geometry || slot.has_value();
    }
    // One named mesh file in any frame is enough; single frames may be empty.
    if (!any_geometry || asset.materials.empty()) return zuv_base::fail("empty imported model");
    for (int axis = 0; axis < 3; ++axis) {
        float low = asset.bounds[0][axis];
        float high = asset.bounds[1][axis];
        // NaN needs the isfinite tests, because low > high is false for it. Equal values pass, so
        // a flat model is accepted.
        if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
            return zuv_base::fail("invalid imported model bounds");
        }
    }
    for (const auto& frame : asset.frames) {
        // A slot's position is its material's index, so each frame needs an entry for every
        // material, empty where nothing is drawn.
        if (frame.size() != asset.materials.size()) return zuv_base::fail("invalid material slots");
    }
    for (const auto& clip : asset.clips) {
        // The subtraction must come before the sum: first = SIZE_MAX with count = 2 would wrap to
        // 1 and look valid. With 10 frames, first 8 and count 2 end exactly at 10 and pass, while
        // count 3 fails.
        bool bad = clip.count == 0 || !std::isfinite(clip.fps) || !(clip.fps > 0.0) ||
                   clip.first > SIZE_MAX - clip.count ||
                   clip.first + clip.count > asset.frames.size();
        if (bad) return zuv_base::fail("invalid animation clip");
    }
    // load_geometry joins these names to the manifest's folder, so a separator or ".." here would
    // lead out of it.
    for (const auto& frame : asset.frames) {
        for (const auto& slot : frame) {
            if (slot && !is_plain_file_name(*slot))
                return zuv_base::fail("invalid imported model file name");
        }
    }
    // Textures follow the same name rule; a material without one passes.
    for (const auto& material : asset.materials) {
        if (material.texture && !is_plain_file_name(*material.texture)) {
            return zuv_base::fail("invalid imported model file name");
        }
    }
    return {};
}

}  // namespace

Result<void> read_json(zuv_json::Reader& in, ModelMaterial& out) {
    return material_record().read(in, out);
}
Result<void> read_json(zuv_json::Reader& in, ModelClip& out) {
    return clip_record().read(in, out);
}
Result<void> read_json(zuv_json::Reader& in, ModelAsset& out) {
    return asset_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const ModelMaterial& value) {
    material_record().write(out, value);
}
void write_json(zuv_json::Writer& out, const ModelClip& value) {
    clip_record().write(out, value);
}

// "models/rock.zmodel" and "f0.bin" give "models/f0.bin"; with the base "rock.zmodel" the result
// is just "f0.bin". The name is not examined here.
std::string join_model_path(std::string_view base, std::string_view name) {
    std::size_t slash = base.rfind('/');
    if (slash == std::string_view::npos) return std::string(name);
    std::string joined(base.substr(0, slash));
    joined += '/';
    joined += name;
    return joined;
}

// Only JSON errors get the manifest context; errors from check are passed on as they are.
Result<ModelAsset> ModelAsset::parse(std::string_view text) {
    auto asset = zuv_json::from_text<ModelAsset>(text);
    if (!asset)
        return std::unexpected(
            std::move(asset.error()).with_context("reading imported model manifest"));
    if (auto checked = check(*asset); !checked) return std::unexpected(std::move(checked.error()));
    return asset;
}

Result<ModelAsset> ModelAsset::read(const ProjectResources& resources, std::string_view path) {
    auto text = resources.read_text(path);
    if (!text) return std::unexpected(std::move(text.error()));
    return parse(*text);
}

// Any bad size or number fails the whole file, so a caller never gets part of a mesh.
Result<std::vector<ModelVertex>> ModelAsset::load_geometry(const ProjectResources& resources,
                                                           std::string_view manifest_path,
                                                           std::string_view file_name) {
    auto bytes = resources.read_bytes(join_model_path(manifest_path, file_name));
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // A triangle is three vertices of 32 bytes, 96 in all. 192 bytes give 6 vertices; 128 would
    // hold 4 and are refused, because the last triangle would be incomplete.
    if (bytes->empty() || bytes->size() % 96 != 0)
        return zuv_base::fail("invalid triangle data in {}", file_name);
    std::vector<ModelVertex> vertices(bytes->size() / 32);
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        float values[8];
        for (int i = 0; i < 8; ++i) {
            // Eight floats of 4 bytes per vertex: float 3 of vertex 2 starts at byte 2 * 32 + 3 *
            // 4 = 76.
            const std::uint8_t* at = bytes->data() + v * 32 + i * 4;
            // The file is little-endian. Building the value from bytes gives the same result on
            // any host and needs no alignment; the memcpy then reinterprets the bits without
            // breaking aliasing rules.
            std::uint32_t bits =
                static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
            std::memcpy(&values[i], &bits, 4);
            if (!std::isfinite(values[i])) return zuv_base::fail("invalid vertex in {}", file_name);
        }
        // The file order is position, normal, uv; changing it here would misread existing mesh
        // files.
        vertices[v].position = {values[0], values[1], values[2]};
        vertices[v].normal = {values[3], values[4], values[5]};
        vertices[v].uv = {values[6], values[7]};
    }
    return vertices;
}

}  // namespace zuv_resource
