/*
 * Writes different contents to a temporary file and checks which of them read_saved_token accepts,
 * then checks that a missing file yields no token.
 */
#include "zuv_mabo/token.hpp"

#include <fstream>

#include <gtest/gtest.h>

namespace zuv_mabo {
namespace {

TEST(SavedToken, OnlyTheTokensForm) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "mabo_token";
    const std::string token = std::string(token_prefix) + std::string(40, 'a');
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {token, token},
        {"  " + token + "\n", token},
        {token + "a", std::nullopt},
        {"xxxx" + std::string(40, 'a'), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [content, expected] : cases) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read back.
        std::ofstream(path, std::ios::binary) << content;
        EXPECT_EQ(read_saved_token(path), expected) << content;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(read_saved_token(path), std::nullopt);
}

}  // namespace
}  // namespace zuv_mabo
