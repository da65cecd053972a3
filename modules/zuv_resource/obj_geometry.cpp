// The engine's own OBJ reader: vertices, texture coordinates, normals and
// faces, nothing else of the format.

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "zuv_base/utf8.hpp"
#include "zuv_resource/model_asset.hpp"
#include "zuv_resource/text.hpp"

namespace zuv_resource {

using zuv_base::Error;
using zuv_base::Result;

namespace {

using Vec3 = std::array<float, 3>;

// Splits a line at runs of Unicode white space.
std::vector<std::string_view> tokens_of(std::string_view line) {
    // The tokens are views into the line, so they are valid only while the caller's text lives.
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    // npos means that no token is open; otherwise this is the byte where the current one began.
    std::size_t start = std::string_view::npos;
    while (pos < line.size()) {
        const zuv_base::Utf8Char c = zuv_base::decode_utf8(line, pos);
        if (zuv_base::is_white_space(c.code)) {
            if (start != std::string_view::npos) tokens.push_back(line.substr(start, pos - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = pos;
        }
        // Advances by whole characters, so a multi-byte space is skipped as one and never split.
        pos += c.length;
    }
    if (start != std::string_view::npos) tokens.push_back(line.substr(start));
    return tokens;
}

// The whole token must be a number: "1.5x" is refused, not read as 1.5.
Result<float> parse_coordinate(std::string_view token) {
    std::string_view digits = token;
    // from_chars takes no leading '+', so one is dropped. "+-1" and "++1" keep theirs and are
    // refused by the parse below.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+') {
        digits.remove_prefix(1);
    }
    float value = 0.0f;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                     std::chars_format::general);
    if (end != digits.data() + digits.size() ||
        (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        return zuv_base::fail("invalid float literal");
    }
    // On a range error from_chars leaves `value` untouched, so the number is read again. strtod
    // needs a terminating null, which a view lacks, hence the copy. "1e-50" becomes 0 and is kept.
    if (ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as the nearest tiny value,
        // as strtod rounds them.
        std::string copy(digits);
        value = static_cast<float>(std::strtod(copy.c_str(), nullptr));
    }
    // Also catches the words "inf" and "nan", which from_chars accepts as numbers.
    if (!std::isfinite(value)) return zuv_base::fail("non-finite coordinate");
    return value;
}

// A signed 64-bit decimal with an optional sign, worded like the integer
// parser errors users see elsewhere in the engine.
Result<std::int64_t> parse_index(std::string_view text) {
    if (text.empty()) return zuv_base::fail("cannot parse integer from empty string");
    bool negative = false;
    std::size_t pos = 0;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        pos = 1;
        if (text.size() == 1) return zuv_base::fail("invalid digit found in string");
    }
    std::int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c < '0' || c > '9') return zuv_base::fail("invalid digit found in string");
        int digit = c - '0';
        // Negative numbers are built downwards from zero, because the smallest int64 has no
        // positive counterpart to negate.
        if (negative) {
            // Tested before the multiplication, since signed overflow is undefined. The division
            // rounds towards zero, which makes the limit exact: the last digit may be 8 but not 9
            // when the value is already -922337203685477580.
            if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) {
                return zuv_base::fail("number too small to fit in target type");
            }
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
                return zuv_base::fail("number too large to fit in target type");
            }
            value = value * 10 + digit;
        }
    }
    return value;
}

// A corner reference resolved against the entries defined so far.
Result<std::size_t> resolve_index(std::string_view text, std::size_t length) {
    // OBJ counts from 1, and negative references count back from the newest entry. With 4 entries,
    // "1" gives 0, "4" and "-1" give 3, and "-4" gives 0.
    auto index = parse_index(text);
    if (!index) return std::unexpected(std::move(index.error()).with_context("invalid face index"));
    std::uint64_t resolved;
    if (*index < 0) {
        // length + index, wrapping like an unsigned sum so that a reference
        // before the first entry lands out of range.
        resolved = static_cast<std::uint64_t>(length) + static_cast<std::uint64_t>(*index);
    } else {
        resolved = static_cast<std::uint64_t>(*index) - 1;  // 0 wraps out of range
    }
    // One comparison covers every bad case: "5", "0" and "-5" with 4 entries all end up at or
    // above the length. An entry defined further down the file is out of range too.
    if (resolved >= length) return zuv_base::fail("face index out of range");
    return static_cast<std::size_t>(resolved);
}

// Zero-based indices into the reader's lists, already range-checked. An absent uv or normal means
// that the face did not name one.
struct Corner {
    std::size_t position = 0;
    std::optional<std::size_t> uv;
    std::optional<std::size_t> normal;
};

Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Scaled to unit length, or none when the scale is not a usable number.
std::optional<Vec3> unit(const Vec3& v) {
    // A zero vector makes the scale infinite, and a squared length that overflows makes it 0. Both
    // give none, as does NaN.
    float s = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!std::isfinite(s) || !(s > 0.0f)) return std::nullopt;
    return Vec3{v[0] * s, v[1] * s, v[2] * s};
}

// The lists grow as lines are read, and corners resolve against what they hold at that moment, so
// lines must be fed in file order. Entries are never removed, which keeps resolved indices valid.
struct ObjReader {
    std::vector<Vec3> positions;
    std::vector<std::array<float, 2>> uvs;
    std::vector<Vec3> normals;
    ModelMesh mesh;

    // tokens[0] is the keyword, so values start at 1. Tokens beyond `count` are ignored, as with
    // the fourth number in "v 1 2 3 1". `out` must have room for `count` floats and may be partly
    // filled on failure.
    Result<void> read_vector(const std::vector<std::string_view>& tokens, std::size_t count,
                             float* out) {
        for (std::size_t i = 0; i < count; ++i) {
            if (i + 1 >= tokens.size()) return zuv_base::fail("missing coordinate");
            auto value = parse_coordinate(tokens[i + 1]);
            if (!value) return std::unexpected(std::move(value.error()));
            out[i] = *value;
        }
        return {};
    }

    // Accepts "7", "7/2", "7//3" and "7/2/3". Empty parts are kept, so "7//3" splits into "7", ""
    // and "3" and the normal stays in third place.
    Result<Corner> read_corner(std::string_view text) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (;;) {
            std::size_t slash = text.find('/', start);
            parts.push_back(text.substr(
                start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
        if (parts.size() > 3) return zuv_base::fail("invalid face corner");
        Corner corner;
        // The position is mandatory: an empty first part, as in "/2", fails in the integer parser.
        auto position = resolve_index(parts[0], positions.size());
        if (!position) return std::unexpected(std::move(position.error()));
        corner.position = *position;
        if (parts.size() > 1 && !parts[1].empty()) {
            auto uv = resolve_index(parts[1], uvs.size());
            if (!uv) return std::unexpected(std::move(uv.error()));
            corner.uv = *uv;
        }
        if (parts.size() > 2 && !parts[2].empty()) {
            auto normal = resolve_index(parts[2], normals.size());
            if (!normal) return std::unexpected(std::move(normal.error()));
            corner.normal = *normal;
        }
        return corner;
    }

    // Adds three fresh vertices, or none for a triangle without area. Skipping happens before
    // anything is stored, so the index count stays a multiple of 3.
    Result<void> add_triangle(const Corner& a, const Corner& b, const Corner& c) {
        const Vec3& p0 = positions[a.position];
        // The corner order sets the side the normal points to: (0,0,0), (1,0,0), (0,1,0) give
        // (0,0,1). Zero stands for no usable normal, which a unit vector can never be.
        Vec3 face = unit(cross(sub(positions[b.position], p0), sub(positions[c.position], p0)))
                        .value_or(Vec3{0.0f, 0.0f, 0.0f});
        if (face[0] == 0.0f && face[1] == 0.0f && face[2] == 0.0f) return {};  // degenerate
        for (const Corner* corner : {&a, &b, &c}) {
            // The current size becomes the index of the new vertex, so it must still fit in 32
            // bits.
            if (mesh.vertices.size() > std::numeric_limits<std::uint32_t>::max()) {
                return zuv_base::fail("number too large to fit in target type");
            }
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
            ModelVertex vertex;
            vertex.position = positions[corner->position];
            // The face normal stays when the corner names none, or names one that cannot be scaled
            // to unit length.
            vertex.normal = face;
            if (corner->normal) {
                if (auto own = unit(normals[*corner->normal])) vertex.normal = *own;
            }
            if (corner->uv) {
                const auto& uv = uvs[*corner->uv];
                // Flips v, as OBJ measures it from the bottom and the vertices from the top: 0.25
                // becomes 0.75. A corner without uv keeps (0, 0).
                vertex.uv = {uv[0], 1.0f - uv[1]};
            }
            mesh.vertices.push_back(vertex);
        }
        return {};
    }

    // Lines of any other kind, such as "o" or "usemtl", are accepted and ignored.
    Result<void> read_line(std::string_view line) {
        // Cut before splitting, so a comment may also follow data on the same line.
        std::size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        auto tokens = tokens_of(line);
        if (tokens.empty()) return {};
        std::string_view kind = tokens[0];
        if (kind == "v" || kind == "vn") {
            Vec3 v{};
            auto read = read_vector(tokens, 3, v.data());
            if (!read) return read;
            (kind == "v" ? positions : normals).push_back(v);
        } else if (kind == "vt") {
            std::array<float, 2> uv{};
            auto read = read_vector(tokens, 2, uv.data());
            if (!read) return read;
            uvs.push_back(uv);
        } else if (kind == "f") {
            // All corners are resolved before the first triangle is added, so a bad reference
            // stops the face before it stores anything.
            std::vector<Corner> corners;
            for (std::size_t i = 1; i < tokens.size(); ++i) {
                auto corner = read_corner(tokens[i]);
                if (!corner) return std::unexpected(std::move(corner.error()));
                corners.push_back(*corner);
            }
            if (corners.size() < 3) return zuv_base::fail("face needs at least three corners");
            // Splits the polygon into a fan around its first corner: five corners give (0,1,2),
            // (0,2,3) and (0,3,4).
            for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
                auto added = add_triangle(corners[0], corners[i], corners[i + 1]);
                if (!added) return added;
            }
        }
        return {};
    }
};

}  // namespace

// Feeds the lines to one reader in order and stops at the first error, which is given its line
// number counted from 1.
Result<ModelMesh> parse_obj_geometry(std::string_view text) {
    ObjReader reader;
    std::size_t line_number = 0;
    std::size_t start = 0;
    // Equality is allowed so that empty text, or the empty piece after a final newline, still
    // counts as a last line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++line_number;
        auto read = reader.read_line(line);
        if (!read)
            return std::unexpected(
                std::move(read.error()).with_context("OBJ line {}", line_number));
        if (last) break;
        start = end + 1;
    }
    // Faces may have been present and all dropped for having no area, which is refused just like a
    // file with no faces.
    if (reader.mesh.indices.empty()) return zuv_base::fail("OBJ contains no non-degenerate faces");
    // The explicit move is needed: a member of a local object is not moved implicitly on return
    // and would be copied.
    return std::move(reader.mesh);
}

Result<ModelMesh> load_obj_model_file(const std::filesystem::path& path) {
    auto bytes = read_file(path, resource_file_limit);
    if (!bytes)
        return std::unexpected(std::move(bytes.error()).with_context("reading {}", path.string()));
    std::string text(bytes->begin(), bytes->end());
    // Checked before parsing, since the tokenizer decodes the text as UTF-8. Faults up to this
    // point are reported as "reading", and faults in the OBJ content as "loading".
    if (auto bad = utf8_error(text)) {
        return std::unexpected(Error(*bad).with_context("reading {}", path.string()));
    }
    auto mesh = parse_obj_geometry(text);
    if (!mesh)
        return std::unexpected(std::move(mesh.error()).with_context("loading {}", path.string()));
    return mesh;
}

}  // namespace zuv_resource
