/*
 * Seals small packs with seal_game, opens them with open_seal and pins the byte layout between the
 * two. A seal is a 44-byte head (magic, version, mode, reserved byte, key id at 12, nonce at 20),
 * a 4-byte metadata length, the metadata, an 8-byte payload length, the payload and a 64-byte
 * signature: 120 bytes plus metadata and payload. The refusal tests change single fields of a good
 * seal at those offsets, so a layout change has to be carried into them by hand.
 */
#include "zuv_export_security/seal.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "zuv_export_security/writer/seal_writer.hpp"

namespace zuv_export_security {
namespace {

using Kind = SealError::Kind;

// Different fills give different publishers; 7 is the usual one here and 8 stands for another.
PublisherSigningKey key_of(std::uint8_t fill) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(fill);
    return PublisherSigningKey::from_seed(seed);
}

const PublisherSigningKey kKey = key_of(7);
const ContentKey kContent = [] {
    ContentKey k{};
    // For 32 bytes the values run from 1 to 94, so no two are alike and a swapped or shifted byte
    // would show.
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 3 + 1);
    return k;
}();

Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Passes a content key in encrypted mode only. A failed seal is recorded and comes back as an
// empty file, so the calling test goes on and fails at its own checks.
Bytes seal(Protection mode, std::string_view payload = "PACK", std::string_view metadata = "m=1\n",
           const PublisherSigningKey& key = kKey) {
    auto sealed =
        seal_game(bytes_of(payload), key, mode,
                  mode == Protection::Encrypted ? std::optional(kContent) : std::nullopt, metadata);
    EXPECT_TRUE(sealed) << sealed.error().text();
    return sealed.value_or(Bytes{});
}

// Drops the content key unless the slot mode is 2, as a signed slot holds none. The refusal table
// calls open_seal directly instead, to control both parts.
std::expected<Bytes, SealError> open(const Bytes& file, std::uint8_t slot_mode,
                                     const std::optional<ContentKey>& content = kContent,
                                     const PublicKey& public_key = kKey.public_key()) {
    return open_seal(file, public_key, slot_mode, slot_mode == 2 ? content : std::nullopt);
}

TEST(Seal, LayoutOfAnEmptySignedSeal) {
    Bytes file = seal(Protection::Signed, "", "");
    ASSERT_EQ(file.size(), 120u);
    const std::uint8_t head[] = {'Z', 'U', 'V', 'S', 'E', 'A', 'L', '1', 1, 0, 1, 0};
    EXPECT_EQ(std::memcmp(file.data(), head, sizeof head), 0);
    KeyId id = key_id(kKey.public_key());
    EXPECT_EQ(std::memcmp(file.data() + 12, id.data(), 8), 0);
    // These 36 bytes are the 24-byte nonce, unused in mode 1, and the two lengths, 4 and 8 bytes,
    // both zero here.
    EXPECT_TRUE(std::all_of(file.begin() + 20, file.begin() + 56, [](auto b) { return b == 0; }));
    auto opened = open(file, 1);
    ASSERT_TRUE(opened) << opened.error().message();
    EXPECT_TRUE(opened->empty());
}

TEST(Seal, RoundTripsInBothModes) {
    Bytes signed_file = seal(Protection::Signed, "the pack", "title=A\n");
    // With 8 bytes of metadata the payload length sits at 48 + 8 = 56 and the payload starts at
    // 64.
    ASSERT_EQ(signed_file.size(), 120u + 8 + 8);
    // Mode 1 carries the pack as it is.
    EXPECT_EQ(std::memcmp(signed_file.data() + 64, "the pack", 8), 0);
    EXPECT_EQ(open(signed_file, 1), bytes_of("the pack"));

    Bytes encrypted = seal(Protection::Encrypted, "the pack", "title=A\n");
    // Encryption adds a 16-byte authentication tag to the payload. The nonce at 20 to 43 is now
    // filled in.
    ASSERT_EQ(encrypted.size(), 120u + 8 + 8 + 16);
    EXPECT_EQ(encrypted[10], 2);
    EXPECT_FALSE(
        std::all_of(encrypted.begin() + 20, encrypted.begin() + 44, [](auto b) { return b == 0; }));
    EXPECT_EQ(open(encrypted, 2), bytes_of("the pack"));

    Bytes empty = seal(Protection::Encrypted, "", "");
    ASSERT_EQ(empty.size(), 136u);
    std::uint64_t length = 0;
    // The payload length follows the metadata, so it is at 48 only because there is none. It
    // counts the tag too: 0 + 16.
    std::memcpy(&length, empty.data() + 48, 8);
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(open(empty, 2), Bytes{});
}

TEST(Seal, WriterFailures) {
    // The content key is given on purpose, so the mode alone is the cause of the refusal.
    auto standard = seal_game(bytes_of("x"), kKey, Protection::Standard, kContent, "");
    ASSERT_FALSE(standard);
    EXPECT_EQ(standard.error().text(), "Standard exports aren't sealed");

    auto keyless = seal_game(bytes_of("x"), kKey, Protection::Encrypted, std::nullopt, "");
    ASSERT_FALSE(keyless);
    EXPECT_EQ(keyless.error().text(), "encrypted exports need a content key");

    bool asked = false;
    RandomSource broken = [&](std::span<std::uint8_t>) -> zuv_base::Result<void> {
        asked = true;
        return zuv_base::fail("the entropy pool is gone");
    };
    auto no_nonce = seal_game(bytes_of("x"), kKey, Protection::Encrypted, kContent, "", broken);
    ASSERT_FALSE(no_nonce);
    EXPECT_EQ(no_nonce.error().text(), "no secure randomness: the entropy pool is gone");
    asked = false;
    // The same broken source must not matter here. The flag shows it wasn't even called, which
    // success alone would not prove.
    EXPECT_TRUE(seal_game(bytes_of("x"), kKey, Protection::Signed, std::nullopt, "", broken));
    EXPECT_FALSE(asked);  // mode 1 needs no nonce
}

TEST(Seal, ReaderRefusals) {
    const Bytes good = seal(Protection::Signed, "PACK", "m=1\n");
    const Bytes good_encrypted = seal(Protection::Encrypted, "PACK", "m=1\n");
    // Takes the seal by value, so each change works on a copy and the good seal stays intact for
    // the next row.
    auto changed = [](Bytes b, auto change) {
        change(b);
        return b;
    };
    PublicKey small_order{};
    small_order[0] = 1;  // the neutral point
    // The reader compares key ids first, so the id in the seal is rewritten to match the odd key;
    // otherwise the row would end at that comparison and not reach the key itself.
    Bytes for_small_order = changed(good, [&](Bytes& b) {
        KeyId id = key_id(small_order);
        std::memcpy(b.data() + 12, id.data(), 8);
    });
    PublicKey not_a_point{};
    not_a_point[0] = 2;  // y = 2 has no x on the curve
    Bytes for_not_a_point = changed(good, [&](Bytes& b) {
        KeyId id = key_id(not_a_point);
        std::memcpy(b.data() + 12, id.data(), 8);
    });
    ContentKey other_content = kContent;
    other_content[0] ^= 1;

    struct Case {
        const char* what;
        Bytes file;
        std::uint8_t slot_mode;
        SealError error;
        PublicKey public_key = kKey.public_key();
        std::optional<ContentKey> content = kContent;
    };
    // The good seal is 128 bytes: metadata at 48, payload length at 52, payload at 60. Each row
    // also pins which check answers first. A changed version, mode or length breaks the signature
    // too, yet must be reported as itself. Filling 52 to 59 with 0xff gives a length of 2^64 - 1,
    // where adding the other sizes wraps round to a small number, so the sum can't be compared
    // blindly. Mode byte 0 is damage even when the slot's mode is also 0.
    const Case cases[] = {
        {"seven bytes", Bytes(good.begin(), good.begin() + 7), 1, SealError::of(Kind::NotSealed)},
        {"other magic", changed(good, [](Bytes& b) { b[7] = '2'; }), 1,
         SealError::of(Kind::NotSealed)},
        {"119 bytes", Bytes(good.begin(), good.begin() + 119), 1, SealError::of(Kind::Damaged)},
        {"version 2", changed(good, [](Bytes& b) { b[8] = 2; }), 1,
         SealError::unsupported_version(2)},
        {"mode byte 0", changed(good, [](Bytes& b) { b[10] = 0; }), 0,
         SealError::of(Kind::Damaged)},
        {"mode byte 3", changed(good, [](Bytes& b) { b[10] = 3; }), 1,
         SealError::of(Kind::Damaged)},
        {"one byte more", changed(good, [](Bytes& b) { b.push_back(0); }), 1,
         SealError::of(Kind::Damaged)},
        {"one byte less", changed(good, [](Bytes& b) { b.pop_back(); }), 1,
         SealError::of(Kind::Damaged)},
        {"metadata past the end", changed(good, [](Bytes& b) { b[47] = 0xff; }), 1,
         SealError::of(Kind::Damaged)},
        {"payload length wraps",
         changed(good, [](Bytes& b) { std::memset(b.data() + 52, 0xff, 8); }), 1,
         SealError::of(Kind::Damaged)},
        {"encrypted seal, signed slot", good_encrypted, 1,
         SealError::wrong_mode(Protection::Signed, Protection::Encrypted)},
        {"signed seal, encrypted slot", good, 2,
         SealError::wrong_mode(Protection::Encrypted, Protection::Signed)},
        {"another publisher", seal(Protection::Signed, "PACK", "m=1\n", key_of(8)), 1,
         SealError::of(Kind::WrongPublisher)},
        {"slot key no point", for_not_a_point, 1, SealError::of(Kind::WrongPublisher), not_a_point},
        {"slot key of small order", for_small_order, 1, SealError::of(Kind::BadSignature),
         small_order},
        {"metadata byte changed", changed(good, [](Bytes& b) { b[49] ^= 1; }), 1,
         SealError::of(Kind::BadSignature)},
        {"payload byte changed", changed(good, [](Bytes& b) { b[60] ^= 1; }), 1,
         SealError::of(Kind::BadSignature)},
        {"reserved byte changed", changed(good, [](Bytes& b) { b[11] = 9; }), 1,
         SealError::of(Kind::BadSignature)},
        {"signature changed", changed(good, [](Bytes& b) { b.back() ^= 1; }), 1,
         SealError::of(Kind::BadSignature)},
        {"no content key", good_encrypted, 2, SealError::of(Kind::CannotDecrypt), kKey.public_key(),
         std::nullopt},
        {"other content key", good_encrypted, 2, SealError::of(Kind::CannotDecrypt),
         kKey.public_key(), other_content},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto opened = open_seal(c.file, c.public_key, c.slot_mode, c.content);
        ASSERT_FALSE(opened);
        // Comparing whole errors also covers the version or the modes they carry, not just the
        // kind.
        EXPECT_EQ(opened.error(), c.error) << opened.error().message();
    }
}

}  // namespace
}  // namespace zuv_export_security
