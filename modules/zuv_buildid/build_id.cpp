/*
 * Embeds this build's id behind the marker and searches program bytes for such pairs.
 * find_build_id extracts the first well-formed id, while carries_build_id looks for one given id
 * anywhere, so a program holding several ids can satisfy the second without the first returning
 * that id.
 */
#include "zuv_buildid/build_id.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace zuv_buildid {
namespace {

// Kept in the binary even though only build_id() reads it: the export scans
// program files for this exact byte run.
[[gnu::used]] const char build_id_record[] = "zuv-build-id:" ZUV_BUILD_ID_TEXT;

bool is_hex(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string_view build_id() {
    return std::string_view(build_id_record + kBuildIdMarker.size(), 16);
}

std::optional<std::string_view> find_build_id(std::span<const unsigned char> program) {
    auto begin = program.begin();
    while (true) {
        auto hit =
            std::search(begin, program.end(), kBuildIdMarker.begin(), kBuildIdMarker.end(),
                        [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
        if (hit == program.end()) return std::nullopt;
        auto id = hit + static_cast<std::ptrdiff_t>(kBuildIdMarker.size());
        // The length is tested first, so id + 16 cannot pass the end of the bytes.
        if (program.end() - id >= 16 && std::all_of(id, id + 16, is_hex)) {
            // The view points into the caller's bytes and is valid no longer than they are.
            return std::string_view(reinterpret_cast<const char*>(&*id), 16);
        }
        // A marker without a full id is passed over by resuming one byte after its start, so a
        // later marker is still found.
        begin = hit + 1;
    }
}

bool carries_build_id(std::span<const unsigned char> program, std::string_view id) {
    std::string needle = std::string(kBuildIdMarker) + std::string(id);
    return std::search(program.begin(), program.end(), needle.begin(), needle.end(),
                       [](unsigned char a, char b) {
                           return a == static_cast<unsigned char>(b);
                       }) != program.end();
}

}  // namespace zuv_buildid
