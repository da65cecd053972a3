/*
 * Turns the bytes of a game pack into a table of files in one forward pass, and holds the name
 * rules that pass applies. Each length is checked against the bytes left before it is used, and
 * each name before its data is stored. The first fault ends the read with an error and drops the
 * table built so far, so a caller gets a full table or none.
 */
#include "zuv_resource/game_pack.hpp"

#include <algorithm>
#include <cstring>

#include "zuv_base/utf8.hpp"
#include "zuv_resource/text.hpp"

namespace zuv_resource {

using zuv_base::Error;
using zuv_base::Result;

bool is_safe_pack_name(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find_first_of("\\:") != std::string_view::npos) return false;
    std::size_t start = 0;
    // `<=` lets a trailing slash be seen: for "a/" the last round starts at 2, the size, and finds
    // an empty part, which is refused.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<Error> pack_name_error(std::string_view name) {
    if (!is_safe_pack_name(name)) return Error::msg("game pack has an unsafe file name: {}", name);
    if (zuv_base::trim(name) != name) {
        return Error::msg("game pack has a file name with white space at an end: `{}`", name);
    }
    return std::nullopt;
}

namespace {

// Does no bounds check, so callers ask fits() first. Bytes 05 01 00 00 give 261.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Whether `count` bytes starting at `at` lie inside the input; written so
// that no sum can wrap.
bool fits(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    return at <= bytes.size() && count <= bytes.size() - at;
}

}  // namespace

Result<std::shared_ptr<PackedFiles>> read_game_pack(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kGamePackMagic.data(), 8) != 0) {
        return zuv_base::fail("not a Zuv game pack");
    }
    auto truncated = [] { return zuv_base::fail("game pack is truncated"); };
    if (bytes.size() < 12) return truncated();
    std::uint32_t count = read_u32(bytes, 8);
    auto table = std::make_shared<PackedFiles>();
    // The count is only a claim until the records are there: reserve little.
    table->files.reserve(std::min<std::uint32_t>(count, 65536));
    std::size_t p = 12;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!fits(bytes, p, 4)) return truncated();
        std::uint32_t name_length = read_u32(bytes, p);
        if (!fits(bytes, p + 4, name_length)) return truncated();
        std::string name(reinterpret_cast<const char*>(bytes.data() + p + 4), name_length);
        // Checked before pack_name_error, whose messages quote the name.
        if (auto bad = utf8_error(name)) {
            return std::unexpected(Error(*bad).with_context("game pack has a bad file name"));
        }
        if (auto refused = pack_name_error(name)) return std::unexpected(std::move(*refused));
        std::size_t q = p + 4 + name_length;
        if (!fits(bytes, q, 4)) return truncated();
        std::uint32_t data_length = read_u32(bytes, q);
        if (!fits(bytes, q + 4, data_length)) return truncated();
        const std::uint8_t* data = bytes.data() + q + 4;
        auto [it, inserted] = table->files.try_emplace(std::move(name), data, data + data_length);
        if (!inserted) return zuv_base::fail("game pack lists {} twice", it->first);
        // With p = 12, a 5-byte name and 3 data bytes, q is 21, the data starts at 25 and the next
        // record at 28.
        p = q + 4 + data_length;
    }
    return table;
}

}  // namespace zuv_resource
