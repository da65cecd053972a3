/*
 * Covers the 128-byte trust slot that a player binary carries: patch finds empty slots in an image
 * and fills them, and read turns a slot back into a mode and keys. The layout is the 16-byte
 * marker, the mode at 16, the public key at 17, the content key at 49 and zeros from 81. Patching
 * is strict about what counts as empty, while reading falls back to Standard for anything it
 * doesn't recognize. Images are built in memory, except for the last test, which looks at the slot
 * in the running program.
 */
#include "zuv_export_security/trust_slot.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace zuv_export_security {
namespace {

constexpr std::string_view kMarker = "ZUV-TRUST-SLOT:1";

// An image of `size` filler bytes with an empty slot at each offset.
Bytes image_with_slots(std::size_t size, std::initializer_list<std::size_t> at) {
    // The filler isn't zero, so a write outside a slot shows up. Each offset needs 128 bytes after
    // it within the image.
    Bytes image(size, 0xCC);
    for (std::size_t offset : at) {
        std::fill(image.begin() + offset, image.begin() + offset + 128, 0);
        std::memcpy(image.data() + offset, kMarker.data(), kMarker.size());
    }
    return image;
}

PublicKey public_key() {
    PublicKey key{};
    // Runs from 0x40 to 0x5f, while the content key starts at 0x80, so the two share no byte and a
    // mix-up would be seen.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x40 + i);
    return key;
}

ContentKey content_key() {
    ContentKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x80 + i);
    return key;
}

// A view into the image, not a copy: the image must outlive it and reach at least 128 bytes past
// the offset.
std::span<const std::uint8_t, 128> slot_at(const Bytes& image, std::size_t offset) {
    return std::span<const std::uint8_t, 128>(image.data() + offset, 128);
}

TEST(TrustSlot, PatchWritesEveryEmptySlot) {
    Bytes image = image_with_slots(1000, {100, 500});
    auto count = TrustSlot::patch(image, TrustSlot(2, public_key(), content_key()));
    ASSERT_TRUE(count) << count.error().text();
    EXPECT_EQ(*count, 2u);
    for (std::size_t offset : {100u, 500u}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(std::memcmp(image.data() + offset, kMarker.data(), 16), 0);
        EXPECT_EQ(image[offset + 16], 2);
        EXPECT_EQ(std::memcmp(image.data() + offset + 17, public_key().data(), 32), 0);
        EXPECT_EQ(std::memcmp(image.data() + offset + 49, content_key().data(), 32), 0);
        EXPECT_TRUE(std::all_of(image.begin() + offset + 81, image.begin() + offset + 128,
                                [](auto b) { return b == 0; }));
        TrustSlot read = TrustSlot::read(slot_at(image, offset));
        EXPECT_EQ(read.protection(), Protection::Encrypted);
        EXPECT_EQ(read.public_key, public_key());
        EXPECT_EQ(read.content_key, content_key());
    }
    // Nothing outside the slots changed.
    Bytes before = image_with_slots(1000, {100, 500});
    for (std::size_t i = 0; i < image.size(); ++i) {
        // A slot is 128 bytes, so the two end at 100 + 128 = 228 and 500 + 128 = 628.
        bool in_slot = (i >= 100 && i < 228) || (i >= 500 && i < 628);
        if (!in_slot) {
            ASSERT_EQ(image[i], before[i]) << i;
        }
    }
}

TEST(TrustSlot, PatchSkipsWhatIsNotAnEmptySlot) {
    const std::string no_slot =
        "this game player has no empty trust slot (it's from an older Zuv, or already "
        "protected), so it can't run protected exports";
    TrustSlot signed_slot(1, public_key(), std::nullopt);

    Bytes written = image_with_slots(400, {10});
    ASSERT_TRUE(TrustSlot::patch(written, signed_slot));
    // The first patch set the mode byte to 1, so the slot no longer counts as empty. A second
    // patch must fail and not replace the keys.
    auto again = TrustSlot::patch(written, signed_slot);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text(), no_slot);

    // A marker in the last 127 bytes has no room for a slot.
    Bytes tail(300, 0);
    // The marker starts at 173 and zeros follow, so only the missing last byte rules this slot
    // out.
    std::memcpy(tail.data() + 300 - 127, kMarker.data(), 16);
    auto none = TrustSlot::patch(tail, signed_slot);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), no_slot);

    // A marker followed by a non-zero byte, then a real slot right after it.
    Bytes dirty = image_with_slots(600, {0, 200});
    // 127 is the last byte of the first slot, so the emptiness check has to run to the very end.
    // The slot at 200 is still patched, with its mode at 216 and content key at 249 to 280.
    dirty[127] = 1;
    auto one = TrustSlot::patch(dirty, signed_slot);
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, 1u);
    EXPECT_EQ(dirty[16], 0);
    EXPECT_EQ(dirty[216], 1);
    // Mode 1 writes zeros where a content key would go.
    EXPECT_TRUE(
        std::all_of(dirty.begin() + 249, dirty.begin() + 281, [](auto b) { return b == 0; }));
    EXPECT_FALSE(TrustSlot::read(slot_at(dirty, 200)).content_key);

    Bytes empty_image;
    // A size of zero is the edge for a search limit of size minus 128, which would wrap in
    // unsigned arithmetic.
    EXPECT_FALSE(TrustSlot::patch(empty_image, signed_slot));
}

TEST(TrustSlot, ReadingRule) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        bool marker_intact;
        Protection expected;
    };
    const Case cases[] = {
        {"empty", 0, true, Protection::Standard},
        {"signed", 1, true, Protection::Signed},
        {"encrypted", 2, true, Protection::Encrypted},
        {"unknown mode", 3, true, Protection::Standard},
        {"marker changed", 1, false, Protection::Standard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = image_with_slots(128, {0});
        image[16] = c.mode;
        // Both keys are filled in for each row, whatever the mode. The reader must therefore
        // decide by marker and mode: a Standard result gives a zeroed public key, and a signed
        // slot gives no content key although those bytes are set.
        std::memcpy(image.data() + 17, public_key().data(), 32);
        std::memcpy(image.data() + 49, content_key().data(), 32);
        if (!c.marker_intact) image[3] = '_';
        TrustSlot slot = TrustSlot::read(slot_at(image, 0));
        EXPECT_EQ(slot.protection(), c.expected);
        EXPECT_EQ(slot.public_key, c.expected == Protection::Standard ? PublicKey{} : public_key());
        EXPECT_EQ(slot.content_key.has_value(), c.expected == Protection::Encrypted);
    }
}

TEST(TrustSlot, ThisProgramHasOneEmptySlot) {
    // own() reads the slot built into this test program, so the test holds only while the binary
    // itself hasn't been patched.
    EXPECT_EQ(TrustSlot::own().protection(), Protection::Standard);
    EXPECT_EQ(std::memcmp(zuv_trust_slot, kMarker.data(), 16), 0);
    EXPECT_TRUE(
        std::all_of(zuv_trust_slot + 16, zuv_trust_slot + 128, [](auto b) { return b == 0; }));
}

}  // namespace
}  // namespace zuv_export_security
