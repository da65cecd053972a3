#include "zuv_preview/picture_renderer.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zuv_preview {
namespace {

using zuv_resource::Image;

// What the renderer writes comes back as it was, and an answer the
// renderer did not finish (or never gave) is refused, never taken as a
// smaller picture.
TEST(PictureAnswer, ComesBackWholeAndACutOneIsRefused) {
    const Image two{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    const std::string answer = encode_picture_answer(two);
    auto image = decode_picture_answer(answer);
    ASSERT_TRUE(image) << image.error().text();
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 1u);
    EXPECT_EQ(image->pixels, two.pixels);

    auto refusal = decode_picture_answer(
        encode_picture_answer(std::unexpected(zuv_base::Error("reading SVG: no root"))));
    ASSERT_FALSE(refusal);
    EXPECT_EQ(refusal.error().text(), "reading SVG: no root");

    const std::string cut_pixels = answer.substr(0, answer.size() - 1);
    const std::string no_pixels = answer.substr(0, 9);
    const std::string cut_size = answer.substr(0, 6);
    for (const std::string& broken : {std::string(), std::string("E"), cut_pixels, no_pixels,
                                      cut_size, std::string("X") + answer.substr(1)}) {
        SCOPED_TRACE(broken.size());
        auto decoded = decode_picture_answer(broken);
        ASSERT_FALSE(decoded);
        EXPECT_TRUE(decoded.error().text().starts_with("The renderer gave "))
            << decoded.error().text();
    }
}

// A model's answer likewise: whole triangles back as they were, a cut one
// or one without a triangle refused.
TEST(ModelAnswer, ComesBackWholeAndACutOneIsRefused) {
    ModelPreview model;
    model.source_triangles = std::uint64_t{5} << 32 | 7;
    model.triangles.push_back(
        PreviewTriangle{{1, 0.5f, 0.25f, 1}, {-1, 0, 0}, {1, 0, 0.5f}, {0, 1, -0.75f}});
    const std::string answer = encode_model_answer(model);
    auto back = decode_model_answer(answer);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->source_triangles, model.source_triangles);
    ASSERT_EQ(back->triangles.size(), 1u);
    EXPECT_EQ(back->triangles[0].colour, model.triangles[0].colour);
    EXPECT_EQ(back->triangles[0].corner_c, model.triangles[0].corner_c);
    for (const std::string& broken :
         {answer.substr(0, answer.size() - 4), answer.substr(0, 9), std::string("M")}) {
        SCOPED_TRACE(broken.size());
        auto decoded = decode_model_answer(broken);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().text(), "The renderer gave no model");
    }
}

}  // namespace
}  // namespace zuv_preview
