/*
 * Pins verify_ed25519_strict against published Ed25519 vectors and against inputs that looser
 * verifiers accept. Hex text is decoded into message, signature and key, and the result is one of
 * three: Valid, Refused for a usable key whose check fails, or NotAPoint for key bytes that encode
 * no curve point. The seal reader's tests expect different errors for the last two, so the
 * distinction has to hold.
 */
#include <sodium.h>

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_export_security/keys.hpp"

namespace zuv_export_security {
namespace {

// Two digits make one byte, and an odd last digit is dropped. A character that isn't hex can make
// stoi throw, which fails the test.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
    std::vector<std::uint8_t> out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] =
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    }
    return out;
}

// The copy has no bound of its own, so the text may hold at most 32 bytes; a shorter one would
// leave zeros at the end.
PublicKey key_of(std::string_view hex) {
    PublicKey key{};
    auto bytes = from_hex(hex);
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

struct Vector {
    std::string_view secret;
    std::string_view public_key;
    std::string_view message;
    std::string_view signature;
};

// RFC 8032 section 7.1, tests 1 to 3.
constexpr Vector rfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b"
     "46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11"
     "d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc"
     "6594a7c15e9716ed28dc027beceea1ec40a"},
};

TEST(StrictVerify, Rfc8032Vectors) {
    for (const Vector& v : rfc8032) {
        auto signature = from_hex(v.signature);
        auto message = from_hex(v.message);
        const PublicKey key = key_of(v.public_key);
        EXPECT_EQ(verify_ed25519_strict(std::span(signature).first<64>(), message, key),
                  SignatureCheck::Valid)
            << v.public_key;
        // One flipped bit anywhere in the message or the signature is refused.
        auto other = message;
        // Appending works for a message of any length, while flipping a bit needs at least one
        // byte.
        other.push_back(0);
        EXPECT_EQ(verify_ed25519_strict(std::span(signature).first<64>(), other, key),
                  SignatureCheck::Refused);
        // Byte 10 lies in R, the first half of the signature. The message is the right one again,
        // so the flip alone causes the refusal.
        signature[10] ^= 1;
        EXPECT_EQ(verify_ed25519_strict(std::span(signature).first<64>(), message, key),
                  SignatureCheck::Refused);
    }
}

// S + L verifies under the lax equation; the strict form refuses the
// non-canonical scalar, so a signature has one encoding only.
TEST(StrictVerify, ScalarOffsetByTheGroupOrderIsRefused) {
    const Vector& v = rfc8032[1];
    auto signature = from_hex(v.signature);
    auto message = from_hex(v.message);
    // L = 2^252 + 27742317777372353535851937790883648493, little-endian.
    const auto order = from_hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        // Adds byte by byte from the low end. S starts 08 5a and L starts ed d3: 0x08 + 0xed =
        // 0xf5 carries nothing, then 0x5a + 0xd3 = 0x12d stores 2d and carries 1.
        unsigned sum = signature[32 + i] + order[i] + carry;
        signature[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    // S is below L and L is below 2^253, so the sum fits in 32 bytes; a carry left over would mean
    // the test built a different number.
    ASSERT_EQ(carry, 0u);
    EXPECT_EQ(
        verify_ed25519_strict(std::span(signature).first<64>(), message, key_of(v.public_key)),
        SignatureCheck::Refused);
}

TEST(StrictVerify, SmallOrderAndNonPointKeys) {
    // The identity point: every message "verifies" with R = identity, S = 0
    // under the lax equation.
    PublicKey identity{};
    identity[0] = 1;
    std::array<std::uint8_t, 64> signature{};
    signature[0] = 1;
    const std::vector<std::uint8_t> message = {'h', 'i'};
    // The identity is a proper curve point, so the answer is Refused and not NotAPoint.
    EXPECT_EQ(verify_ed25519_strict(signature, message, identity), SignatureCheck::Refused);

    // y = 2^255 - 19 + 1 is no canonical encoding.
    PublicKey beyond{};
    beyond.fill(0xff);
    // Little-endian ee ff ... ff 7f is p + 1, which reduces to y = 1, the identity again. Only a
    // check of the encoding itself tells the two apart.
    beyond[0] = 0xee;
    beyond[31] = 0x7f;
    EXPECT_EQ(verify_ed25519_strict(signature, message, beyond), SignatureCheck::NotAPoint);
    // y = 2 has no x on the curve.
    PublicKey off_curve{};
    off_curve[0] = 2;
    EXPECT_EQ(verify_ed25519_strict(signature, message, off_curve), SignatureCheck::NotAPoint);
}

}  // namespace
}  // namespace zuv_export_security
