/*
 * Checks which passes build_pass_list chooses, how they are wired together and what sizes their
 * uniforms carry. Most expectations are compared as short strings: describe turns a pass into its
 * entry, inputs and output, with name spelling the targets, so a wrong order or a wrong target
 * shows up as readable text. Tables of settings and flags cover chosen cases, a loop covers the
 * combinations of the optional groups, and the last test checks target sizes directly through
 * target_size.
 */
#include "zuv_post/passes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zuv_post;
using resolve::Settings;

// An unset input prints as a dash, which keeps a pass without a source distinct from one that
// reads the scene.
std::string name(const std::optional<PassTarget>& t) {
    if (!t) return "-";
    switch (t->kind) {
        case PassTarget::Kind::Scene:
            return "scene";
        case PassTarget::Kind::Output:
            return "output";
        case PassTarget::Kind::Target:
            return std::string(target_name(t->index));
    }
    return "?";
}

// "entry(a,b)>out" per pass.
std::vector<std::string> describe(const std::vector<PostPass>& passes) {
    std::vector<std::string> out;
    for (const PostPass& p : passes) {
        out.push_back(std::string(p.entry) + "(" + name(p.input_a) + "," + name(p.input_b) + ")>" +
                      name(p.output));
    }
    return out;
}

// Starts from the defaults, where the optional groups are off, so a case enables just what its
// lambda sets.
Settings with(auto change) {
    Settings s;
    change(s);
    return s;
}

// The part of the glow chain between prefilter and final pass. Five steps go down to level 6 and
// five come back up, each upward step combining the smaller result with the down level of its own
// size.
const std::vector<std::string> BLOOM = {
    "fs_bloom_down(bloom_down_1,-)>bloom_down_2",
    "fs_bloom_down(bloom_down_2,-)>bloom_down_3",
    "fs_bloom_down(bloom_down_3,-)>bloom_down_4",
    "fs_bloom_down(bloom_down_4,-)>bloom_down_5",
    "fs_bloom_down(bloom_down_5,-)>bloom_down_6",
    "fs_bloom_up(bloom_down_6,bloom_down_5)>bloom_up_5",
    "fs_bloom_up(bloom_up_5,bloom_down_4)>bloom_up_4",
    "fs_bloom_up(bloom_up_4,bloom_down_3)>bloom_up_3",
    "fs_bloom_up(bloom_up_3,bloom_down_2)>bloom_up_2",
    "fs_bloom_up(bloom_up_2,bloom_down_1)>bloom_up_1",
};

// The first list is taken by value because it is extended and returned; the two others are only
// read.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b,
                              const std::vector<std::string>& c = {}) {
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

TEST(PostPassList, ChosenByEnabledGroups) {
    struct Case {
        const char* name;
        Settings settings;
        std::uint32_t flags;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"grading only",
         with([](Settings& s) { s.saturation = 0.5f; }),
         0,
         {"fs_final(scene,-)>output"}},
        {"focus only",
         with([](Settings& s) { s.focus_strength = 1; }),
         0,
         {"fs_dof(scene,-)>color_a", "fs_final(color_a,-)>output"}},
        {"focus and fog ping-pong",
         with([](Settings& s) {
             // Two effects in a row need two colour targets, since the second cannot write the one
             // it reads.
             s.focus_strength = 1;
             s.fog_density = 0.1f;
         }),
         0,
         {"fs_dof(scene,-)>color_a", "fs_fog(color_a,-)>color_b", "fs_final(color_b,-)>output"}},
        {"image filter follows the final pass",
         with([](Settings& s) { s.sharpen = 0.5f; }),
         0,
         {"fs_final(scene,-)>color_a", "fs_image(color_a,-)>output"}},
        {"ambient occlusion",
         with([](Settings& s) { s.ambient_strength = 1; }),
         0,
         {"fs_ao(-,-)>ao", "fs_ao_blur(ao,-)>ao_blur", "fs_ao_apply(scene,ao_blur)>color_a",
          "fs_final(color_a,-)>output"}},
        {"glow", with([](Settings& s) { s.glow_intensity = 1; }), 0,
         join({"fs_bloom_prefilter(scene,-)>bloom_down_1"}, BLOOM,
              {"fs_final(scene,bloom_up_1)>output"})},
        {"values at the threshold stay off",
         with([](Settings& s) {
             // Exactly 0.001 must count as off, so the comparison has to be strictly greater.
             s.focus_strength = 0.001f;
             s.fxaa = 0.001f;
             s.glow_intensity = 0.001f;
         }),
         0,
         {"fs_final(scene,-)>output"}},
        {"object flags enable a group the camera leaves off",
         Settings{},
         GROUP_FOCUS | GROUP_IMAGE,
         {"fs_dof(scene,-)>color_a", "fs_final(color_a,-)>color_b", "fs_image(color_b,-)>output"}},
        {"object colour and exposure flags add no pass",
         Settings{},
         GROUP_COLOR | GROUP_EXPOSURE,
         {"fs_final(scene,-)>output"}},
        {"everything", with([](Settings& s) {
             // Three colour passes run before the glow, so fog lands back in color_a. Both the
             // prefilter and the final pass read that target, and the final pass must then write
             // color_b for the image filter.
             s.ambient_strength = 1;
             s.focus_strength = 1;
             s.fog_density = 1;
             s.glow_intensity = 1;
             s.fxaa = 1;
         }),
         0,
         join({"fs_ao(-,-)>ao", "fs_ao_blur(ao,-)>ao_blur", "fs_ao_apply(scene,ao_blur)>color_a",
               "fs_dof(color_a,-)>color_b", "fs_fog(color_b,-)>color_a",
               "fs_bloom_prefilter(color_a,-)>bloom_down_1"},
              BLOOM, {"fs_final(color_a,bloom_up_1)>color_b", "fs_image(color_b,-)>output"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(build_pass_list(c.settings, c.flags, 1920, 1080)), c.expected) << c.name;
    }
}

TEST(PostPassList, NoPassReadsWhatItWritesOrWritesTheScene) {
    const std::uint32_t groups[] = {GROUP_AMBIENT, GROUP_FOCUS, GROUP_FOG, GROUP_GLOW, GROUP_IMAGE};
    // Five groups give 2^5 = 32 combinations, with bit g standing for groups[g]: combo 5 sets bits
    // 0 and 2, which are ambient and fog.
    for (std::uint32_t combo = 0; combo < 32; ++combo) {
        std::uint32_t flags = 0;
        for (int g = 0; g < 5; ++g) {
            if (combo & (1u << g)) flags |= groups[g];
        }
        const std::vector<PostPass> passes = build_pass_list(Settings{}, flags, 640, 360);
        // The longest list has 3 ambient passes, 1 focus, 1 fog, 11 glow, 1 final and 1 image
        // pass, 18 in all.
        ASSERT_LE(passes.size(), 18u);
        EXPECT_EQ(passes.back().output, PassTarget::output()) << combo;
        for (const PostPass& p : passes) {
            EXPECT_NE(p.output, PassTarget::scene()) << combo << " " << p.entry;
            // The output is wrapped in an optional for the comparison, so a missing input differs
            // from any target and passes.
            EXPECT_NE(p.input_a, std::optional(p.output)) << combo << " " << p.entry;
            EXPECT_NE(p.input_b, std::optional(p.output)) << combo << " " << p.entry;
        }
    }
}

TEST(PostPassList, UniformsCarryDestinationAndSourceTexelSizes) {
    Settings s;
    s.ambient_strength = 1;
    s.glow_intensity = 1;
    s.fxaa = 1;
    const std::vector<PostPass> passes = build_pass_list(s, 0, 1920, 1080);
    // Returns the nth pass with this entry. The countdown runs only on a matching entry because &&
    // stops earlier otherwise. The result refers into passes, which must outlive the cases below
    // and stay unchanged.
    auto find = [&](std::string_view entry, std::size_t nth = 0) -> const PostPass& {
        for (const PostPass& p : passes) {
            if (p.entry == entry && nth-- == 0) return p;
        }
        // Static, so the returned reference stays valid after a failed search and the test can go
        // on to report its other cases.
        static PostPass none;
        ADD_FAILURE() << "no pass " << entry;
        return none;
    };
    struct Case {
        const char* name;
        const PostPass& pass;
        Vec4 dst;
        Vec4 a;
    };
    // Sizes round down per level: the first upward pass writes 1080 / 32 = 33 rows and reads a
    // level of 1080 / 64 = 16 rows. Its source texel is therefore 1/16 high, not half of 1/33 or
    // twice it.
    const std::vector<Case> cases = {
        {"ao has no source", find("fs_ao"), {1920, 1080, 1 / 1920.0f, 1 / 1080.0f}, {0, 0, 0, 0}},
        {"ao blur reads ao",
         find("fs_ao_blur"),
         {1920, 1080, 1 / 1920.0f, 1 / 1080.0f},
         {1 / 1920.0f, 1 / 1080.0f, 0, 0}},
        {"prefilter writes half size",
         find("fs_bloom_prefilter"),
         {960, 540, 1 / 960.0f, 1 / 540.0f},
         {1 / 1920.0f, 1 / 1080.0f, 0, 0}},
        {"second down level",
         find("fs_bloom_down"),
         {480, 270, 1 / 480.0f, 1 / 270.0f},
         {1 / 960.0f, 1 / 540.0f, 0, 0}},
        {"first up reads the smallest level",
         find("fs_bloom_up"),
         {60, 33, 1 / 60.0f, 1 / 33.0f},
         {1 / 30.0f, 1 / 16.0f, 0, 0}},
        {"final with glow",
         find("fs_final"),
         {1920, 1080, 1 / 1920.0f, 1 / 1080.0f},
         {1 / 1920.0f, 1 / 1080.0f, 1, 1}},
        {"image writes the view size",
         find("fs_image"),
         {1920, 1080, 1 / 1920.0f, 1 / 1080.0f},
         {1 / 1920.0f, 1 / 1080.0f, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pass.uniform.dst, c.dst) << c.name;
        EXPECT_EQ(c.pass.uniform.a, c.a) << c.name;
    }
    for (const PostPass& p : passes) {
        for (float f : p.uniform.padding) ASSERT_EQ(f, 0.0f) << p.entry;
    }

    const std::vector<PostPass> plain = build_pass_list(Settings{}, 0, 1920, 1080);
    // Without glow the switch in z is 0, while the factor in w stays 1.
    EXPECT_EQ(plain[0].uniform.a, (Vec4{1 / 1920.0f, 1 / 1080.0f, 0, 1})) << "final without glow";
}

TEST(PostTargets, SizesFollowTheDivisorAndNeverVanish) {
    struct Case {
        PassTarget target;
        std::uint32_t width, height;
        TargetSize expected;
    };
    // The sixth down level divides by 64 and the fifth up level by 32, so 1000 by 50 becomes 31 by
    // 1. A side that would round to 0 is raised to 1, as 5 / 64 shows, and so is an empty output.
    const std::vector<Case> cases = {
        {PassTarget::target(kTargetAo), 1920, 1080, {1920, 1080}},
        {PassTarget::target(kTargetBloomDown1 + 5), 1920, 1080, {30, 16}},
        {PassTarget::target(kTargetBloomUp1 + 4), 1000, 50, {31, 1}},
        {PassTarget::target(kTargetBloomDown1 + 5), 5, 3, {1, 1}},
        {PassTarget::output(), 0, 0, {1, 1}},
        {PassTarget::scene(), 800, 600, {800, 600}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(target_size(c.target, c.width, c.height), c.expected) << name(c.target);
    }
}

}  // namespace
