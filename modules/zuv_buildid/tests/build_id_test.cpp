/*
 * Checks the id's form, its presence in the running test program, and the search on short made-up
 * byte runs. The second test reads its own executable through /proc, so it needs Linux.
 */
#include "zuv_buildid/build_id.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuv_buildid {
namespace {

std::vector<unsigned char> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(BuildId, IsSixteenHexDigits) {
    std::string_view id = build_id();
    ASSERT_EQ(id.size(), 16u);
    for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
}

TEST(BuildId, OwnProgramCarriesMarkerAndId) {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::vector<unsigned char> program{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(carries_build_id(program, build_id()));
    // The literal is stored in this program too, but not directly behind the marker, so the search
    // has to fail.
    EXPECT_FALSE(carries_build_id(program, "zzzzzzzzzzzzzzzz"));
}

TEST(BuildId, FindSkipsMarkersWithoutAnId) {
    struct Case {
        std::string_view bytes;
        std::optional<std::string_view> id;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"zuv-build-id:", std::nullopt},
        {"zuv-build-id:0123", std::nullopt},
        {"..zuv-build-id:0123456789abcdef..", "0123456789abcdef"},
        {"zuv-build-id:XYZ zuv-build-id:00000000000000ff", "00000000000000ff"},
    };
    for (const Case& c : cases) {
        // The bytes need a name of their own because the returned view points into them during the
        // comparison.
        auto bytes = bytes_of(c.bytes);
        EXPECT_EQ(find_build_id(bytes), c.id) << c.bytes;
    }
}

}  // namespace
}  // namespace zuv_buildid
