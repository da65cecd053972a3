/*
 * Checks how a protection mode is read from a word or a stored byte and turned back into words,
 * and pins the exact sentences that seal errors show. Text and bytes fail differently: an unknown
 * word gives no value, so the caller has to deal with it, while an unknown byte reads as Standard.
 * The tests share no state and can run in any order.
 */
#include "zuv_export_security/protection.hpp"

#include <gtest/gtest.h>

namespace zuv_export_security {
namespace {

TEST(Protection, ParseWords) {
    struct Case {
        const char* text;
        std::optional<Protection> expected;
    };
    // Blanks around the word are dropped, including the non-ASCII U+00A0 and U+3000, and case is
    // folded. Inside the word the two halves may be joined by + or -, but a space there gives
    // nullopt.
    const Case cases[] = {
        {"none", Protection::Standard},
        {"plain", Protection::Standard},
        {"standard", Protection::Standard},
        {"signed", Protection::Signed},
        {"Signed", Protection::Signed},
        {"  SIGNED\t", Protection::Signed},
        {"encrypted", Protection::Encrypted},
        {"Signed+Encrypted", Protection::Encrypted},
        {"\u00a0signed-encrypted\u3000", Protection::Encrypted},
        {"signed encrypted", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"sealed", std::nullopt},
        {"signed\u0130", std::nullopt},  // only A to Z are lower-cased
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Protection::parse(c.text), c.expected);
    }
}

TEST(Protection, NamesAndBytes) {
    EXPECT_EQ(Protection(Protection::Standard).shown(), "Standard");
    EXPECT_EQ(Protection(Protection::Signed).shown(), "Signed");
    EXPECT_EQ(Protection(Protection::Encrypted).shown(), "Signed + Encrypted");
    EXPECT_EQ(Protection(Protection::Standard).word(), "standard");
    EXPECT_EQ(Protection(Protection::Signed).word(), "signed");
    EXPECT_EQ(Protection(Protection::Encrypted).word(), "encrypted");
    EXPECT_EQ(Protection::from_byte(1), Protection::Signed);
    EXPECT_EQ(Protection::from_byte(2), Protection::Encrypted);
    // 0 is the mode byte of an empty trust slot, so it has to mean Standard; 3 is the first value
    // past the known modes.
    for (int byte : {0, 3, 255}) EXPECT_EQ(Protection::from_byte(byte), Protection::Standard);
}

TEST(SealError, Messages) {
    using Kind = SealError::Kind;
    struct Case {
        SealError error;
        const char* message;
    };
    // wrong_mode takes the required mode first and the found one second, while its sentence names
    // the found one first.
    const Case cases[] = {
        {SealError::of(Kind::Missing), "the game data (game.zuvseal) is missing"},
        {SealError::of(Kind::NotSealed), "the game data isn't a signed Zuv pack"},
        {SealError::unsupported_version(2),
         "the game data uses protection version 2, which this player doesn't know"},
        {SealError::wrong_mode(Protection::Signed, Protection::Encrypted),
         "the game data is Signed + Encrypted but this game requires Signed"},
        {SealError::of(Kind::WrongPublisher), "the game data was signed by a different publisher"},
        {SealError::of(Kind::BadSignature),
         "the game data's signature is invalid (the files were changed)"},
        {SealError::of(Kind::Damaged), "the game data is damaged"},
        {SealError::of(Kind::CannotDecrypt), "the game data can't be decrypted"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.message);
}

}  // namespace
}  // namespace zuv_export_security
