#pragma once
// The full-screen passes of a view's post-processing: which run, in what
// order, reading and writing which images, with each pass's small uniform
// block.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_post/resolve.hpp"

namespace zuv_post {

using zuv_base::Vec4;

// Indices into the post target table.
inline constexpr std::uint32_t kTargetAo = 0;
inline constexpr std::uint32_t kTargetAoBlur = 1;
inline constexpr std::uint32_t kTargetColorA = 2;
inline constexpr std::uint32_t kTargetColorB = 3;
inline constexpr std::uint32_t kTargetBloomDown1 = 4;  // .. 9 for bloom_down_6
inline constexpr std::uint32_t kTargetBloomUp1 = 10;   // .. 14 for bloom_up_5
inline constexpr std::uint32_t kTargetCount = 15;

// Image name of a target slot ("ao", "color_a", "bloom_down_3", ...).
std::string_view target_name(std::uint32_t index);
// Each side of a target is the view's side divided by this (at least 1 pixel).
std::uint32_t target_divisor(std::uint32_t index);

struct PassTarget {
    enum class Kind : std::uint8_t {
        Scene,   // the scene colour the scene pass wrote
        Output,  // the view's own colour target
        Target,  // a post target of the table, by `index`
    };
    Kind kind = Kind::Scene;
    std::uint32_t index = 0;

    static PassTarget scene() { return {Kind::Scene, 0}; }
    static PassTarget output() { return {Kind::Output, 0}; }
    static PassTarget target(std::uint32_t i) { return {Kind::Target, i}; }
    bool operator==(const PassTarget&) const = default;
};

struct TargetSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const TargetSize&) const = default;
};

// Pixel size of a pass target in a view of width x height. Scene and Output
// have the view's size, never less than 1 x 1.
TargetSize target_size(PassTarget target, std::uint32_t width, std::uint32_t height);

// The 256-byte uniform slot of one pass: the shader's `Pass` record
// (destination size and inverse, then the source texel size and two
// pass-specific values), followed by zeros.
struct PassUniform {
    Vec4 dst{};
    Vec4 a{};
    std::array<float, 56> padding{};
    bool operator==(const PassUniform&) const = default;
};
static_assert(sizeof(PassUniform) == 256);

struct PostPass {
    PassTarget output;
    std::optional<PassTarget> input_a;  // bound as tex_a
    std::optional<PassTarget> input_b;  // bound as tex_b
    std::string_view entry;             // fragment entry point of the post program
    PassUniform uniform;
};

// One bit per effect group: some objects volume turns the group on.
enum GroupFlag : std::uint32_t {
    GROUP_COLOR = 1u << 0,
    GROUP_EXPOSURE = 1u << 1,
    GROUP_GLOW = 1u << 2,
    GROUP_FOCUS = 1u << 3,
    GROUP_AMBIENT = 1u << 4,
    GROUP_IMAGE = 1u << 5,
    GROUP_FOG = 1u << 6,
};

// At most 18 passes: ambient occlusion (3), depth of field, fog, bloom (11),
// the final tonemap-and-grade pass, which always runs, and the image filter.
// A group runs when its camera value exceeds 0.001 or its object flag is
// set. Colour passes ping-pong between color_a and color_b, so no pass reads
// the image it writes, and no pass writes the scene colour.
std::vector<PostPass> build_pass_list(const resolve::Settings& settings, std::uint32_t flags,
                                      std::uint32_t width, std::uint32_t height);

}  // namespace zuv_post
