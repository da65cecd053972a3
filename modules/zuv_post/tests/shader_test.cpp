/*
 * Checks that the post-processing shader text comes back unchanged for 2, 4 and 8 samples, and
 * that for 0 or 1 sample only its multisampled depth declaration gives way to a plain one.
 */
#include "zuv_post/shader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::size_t count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST(PostSource, DepthIsMultisampledOnlyForMultisampledScenes) {
    const std::string text(zuv_post::post_program_text());
    ASSERT_EQ(count(text, "texture2DMS depth_tex;"), 1u);
    for (std::uint32_t samples : {2u, 4u, 8u})
        EXPECT_EQ(zuv_post::post_source(samples), text) << samples;
    for (std::uint32_t samples : {0u, 1u}) {
        // Dropping "MS" from the single declaration shortens the text by exactly two characters,
        // hence the `+ 2` below.
        const std::string single = zuv_post::post_source(samples);
        EXPECT_EQ(count(single, "texture2DMS"), 0u) << samples;
        EXPECT_EQ(count(single, "texture2D depth_tex;"), 1u) << samples;
        // Nothing else changes.
        EXPECT_EQ(single.size() + 2, text.size()) << samples;
    }
}

}  // namespace
