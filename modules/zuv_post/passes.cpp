/*
 * Turns resolved settings and group flags into the ordered pass list of a view. A small builder
 * appends passes, fills in their size uniforms and tracks which image holds the current colour, so
 * that each effect reads what the one before it wrote. Optional effects come first, then the final
 * pass, then the image filter if it is wanted. The name and divisor tables are indexed by the
 * target constants of the header.
 */
#include "zuv_post/passes.hpp"

#include <algorithm>

namespace zuv_post {

namespace {

// The order has to match the target constants: bloom_down_1 sits at index 4 and bloom_up_1 at 10.
constexpr std::array<std::string_view, kTargetCount> kTargetNames{
    "ao",           "ao_blur",      "color_a",      "color_b",      "bloom_down_1",
    "bloom_down_2", "bloom_down_3", "bloom_down_4", "bloom_down_5", "bloom_down_6",
    "bloom_up_1",   "bloom_up_2",   "bloom_up_3",   "bloom_up_4",   "bloom_up_5"};
// Level n of the bloom chain is divided by 2^n, and bloom_up_n has the size of bloom_down_n, so
// the two can be combined.
constexpr std::array<std::uint32_t, kTargetCount> kTargetDivisors{1,  1,  1, 1, 2, 4,  8, 16,
                                                                  32, 64, 2, 4, 8, 16, 32};

constexpr float kEnabled = 0.001f;

// Both sides must be at least 1, which `target_size` ensures, or the inverses become infinite.
Vec4 size_and_inverse(TargetSize size) {
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    return {w, h, 1.0f / w, 1.0f / h};
}

class PassListBuilder {
  public:
    PassListBuilder(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}

    // The returned reference lasts until the next `add`, which may move the vector's storage. The
    // source texel size comes from input a alone, and without that input it stays zero.
    PostPass& add(std::string_view entry, PassTarget output, std::optional<PassTarget> a,
                  std::optional<PassTarget> b) {
        PostPass pass;
        pass.entry = entry;
        pass.output = output;
        pass.input_a = a;
        pass.input_b = b;
        pass.uniform.dst = size_and_inverse(target_size(output, width_, height_));
        if (a) {
            const Vec4 texel = size_and_inverse(target_size(*a, width_, height_));
            pass.uniform.a.x = texel.z;
            pass.uniform.a.y = texel.w;
        }
        passes_.push_back(pass);
        return passes_.back();
    }

    // The colour target a colour pass writes: never the one it reads.
    static PassTarget other_colour(PassTarget current) {
        if (current == PassTarget::target(kTargetColorA)) return PassTarget::target(kTargetColorB);
        return PassTarget::target(kTargetColorA);
    }

    // A pass that reads the current colour and writes the other colour target.
    void colour_pass(std::string_view entry) {
        const PassTarget out = other_colour(current_);
        add(entry, out, current_, std::nullopt);
        current_ = out;
    }

    // The image with the newest colour. Code that calls `add` directly for a colour effect has to
    // update it by hand.
    PassTarget current_ = PassTarget::scene();
    std::vector<PostPass> passes_;

  private:
    std::uint32_t width_;
    std::uint32_t height_;
};

}  // namespace

// An index past the table gives an empty name here and a divisor of 1 below, instead of a read out
// of bounds.
std::string_view target_name(std::uint32_t index) {
    return index < kTargetCount ? kTargetNames[index] : std::string_view{};
}

std::uint32_t target_divisor(std::uint32_t index) {
    return index < kTargetCount ? kTargetDivisors[index] : 1;
}

TargetSize target_size(PassTarget target, std::uint32_t width, std::uint32_t height) {
    const std::uint32_t divisor =
        target.kind == PassTarget::Kind::Target ? target_divisor(target.index) : 1;
    // Integer division rounds down: 1920 x 1080 at divisor 64 gives 30 x 16, and a side of 50
    // would give 0, hence the minimum of 1.
    return {std::max(width / divisor, 1u), std::max(height / divisor, 1u)};
}

std::vector<PostPass> build_pass_list(const resolve::Settings& s, std::uint32_t flags,
                                      std::uint32_t width, std::uint32_t height) {
    // An object flag alone is enough to run a group, since the camera's own value may be zero. The
    // color and exposure flags are not tested, as they add no pass.
    const bool ambient = s.ambient_strength > kEnabled || (flags & GROUP_AMBIENT) != 0;
    const bool focus = s.focus_strength > kEnabled || (flags & GROUP_FOCUS) != 0;
    const bool fog = s.fog_density > kEnabled || (flags & GROUP_FOG) != 0;
    const bool glow = s.glow_intensity > kEnabled || (flags & GROUP_GLOW) != 0;
    const bool image = std::max(s.fxaa, s.sharpen) > kEnabled || (flags & GROUP_IMAGE) != 0;

    PassListBuilder list(width, height);
    const auto target = PassTarget::target;

    if (ambient) {
        list.add("fs_ao", target(kTargetAo), std::nullopt, std::nullopt);
        list.add("fs_ao_blur", target(kTargetAoBlur), target(kTargetAo), std::nullopt);
        list.add("fs_ao_apply", target(kTargetColorA), PassTarget::scene(), target(kTargetAoBlur));
        // With ambient on, depth of field now reads color_a and writes color_b, and fog goes back
        // to color_a.
        list.current_ = target(kTargetColorA);
    }
    if (focus) list.colour_pass("fs_dof");
    if (fog) list.colour_pass("fs_fog");
    if (glow) {
        // Bloom reads the current colour but does not replace it; its result joins in the final
        // pass.
        list.add("fs_bloom_prefilter", target(kTargetBloomDown1), list.current_, std::nullopt);
        for (std::uint32_t n = 2; n <= 6; ++n) {
            const std::uint32_t down = kTargetBloomDown1 + n - 1;
            list.add("fs_bloom_down", target(down), target(down - 1), std::nullopt);
        }
        // Runs from small to large. Step 5 starts from bloom_down_6, and step 4 reads the
        // bloom_up_5 just written, so the order cannot change. The unsigned counter ends at 0
        // without wrapping.
        for (std::uint32_t n = 5; n >= 1; --n) {
            const PassTarget smaller =
                n == 5 ? target(kTargetBloomDown1 + 5) : target(kTargetBloomUp1 + n);
            list.add("fs_bloom_up", target(kTargetBloomUp1 + n - 1), smaller,
                     target(kTargetBloomDown1 + n - 1));
        }
    }

    // The final pass writes to the view directly unless the image filter follows, which needs its
    // result in a readable target.
    const PassTarget final_out =
        image ? PassListBuilder::other_colour(list.current_) : PassTarget::output();
    PostPass& final_pass = list.add("fs_final", final_out, list.current_,
                                    glow ? std::optional(target(kTargetBloomUp1)) : std::nullopt);
    // Set before the next `add`, which may invalidate the reference. The flag tells whether input
    // b is bound.
    final_pass.uniform.a.z = glow ? 1.0f : 0.0f;
    final_pass.uniform.a.w = 1.0f;

    if (image) list.add("fs_image", PassTarget::output(), final_out, std::nullopt);
    // A member of a local object is not moved implicitly on return, so without the move the whole
    // list would be copied.
    return std::move(list.passes_);
}

}  // namespace zuv_post
