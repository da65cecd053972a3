// The sealed game reader, then the game pack reader behind it. The input is
//   byte 0       mode: odd Signed, even Encrypted
//   bytes 1-4    u32 position of a byte to change in the sealed file
//   byte 5       the change (XOR); 0 leaves the file as sealed
//   the rest     the payload
// The payload is sealed with a fixed key: unchanged, it opens to exactly the
// payload, and its pack reads as the payload's own would; changed in any one
// byte, it is refused. The raw input is opened too, as a reader would meet it.

#include <array>

#include "check.hpp"
#include "zuv_export_security/seal.hpp"
#include "zuv_export_security/writer/seal_writer.hpp"
#include "zuv_resource/game_pack.hpp"

namespace {

namespace sec = zuv_export_security;

const sec::PublisherSigningKey& fuzz_key() {
    static const sec::PublisherSigningKey key = [] {
        std::array<std::uint8_t, 32> seed{};
        seed.fill(0x5A);
        return sec::PublisherSigningKey::from_seed(seed);
    }();
    return key;
}

const sec::ContentKey kContent = [] {
    sec::ContentKey key{};
    key.fill(0xC3);
    return key;
}();

// Fixed bytes in place of a random nonce, so a run can be repeated.
zuv_base::Result<void> counting_random(std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i);
    return {};
}

void same_reading(std::span<const std::uint8_t> opened, std::span<const std::uint8_t> payload) {
    auto a = zuv_resource::read_game_pack(opened);
    auto b = zuv_resource::read_game_pack(payload);
    ZUV_FUZZ_CHECK(a.has_value() == b.has_value());
    if (!a) {
        ZUV_FUZZ_CHECK(a.error().text() == b.error().text());
        return;
    }
    ZUV_FUZZ_CHECK((*a)->files == (*b)->files);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto input = zuv_fuzz::as_bytes(data, size);
    const sec::PublicKey& public_key = fuzz_key().public_key();

    // As a reader meets it: whatever it accepts goes on to the pack reader.
    for (std::uint8_t mode : {1, 2}) {
        auto opened = sec::open_seal(input, public_key, mode, kContent);
        if (opened) (void)zuv_resource::read_game_pack(*opened);
    }

    if (size < 6) return 0;
    const sec::Protection mode = data[0] % 2 ? sec::Protection::Signed : sec::Protection::Encrypted;
    const std::size_t position =
        data[1] | data[2] << 8 | data[3] << 16 | std::size_t{data[4]} << 24;
    const std::uint8_t change = data[5];
    auto payload = input.subspan(6);
    std::optional<sec::ContentKey> content;
    if (mode == sec::Protection::Encrypted) content = kContent;

    auto sealed =
        sec::seal_game(payload, fuzz_key(), mode, content, "title=fuzz\n", counting_random);
    ZUV_FUZZ_CHECK(sealed.has_value(), "{}", sealed ? "" : sealed.error().text());
    if (change == 0) {
        auto opened = sec::open_seal(*sealed, public_key, mode.byte(), content);
        ZUV_FUZZ_CHECK(opened.has_value(), "{}", opened ? "" : opened.error().message());
        ZUV_FUZZ_CHECK(std::equal(opened->begin(), opened->end(), payload.begin(), payload.end()));
        same_reading(*opened, payload);
        return 0;
    }
    (*sealed)[position % sealed->size()] ^= change;
    auto opened = sec::open_seal(*sealed, public_key, mode.byte(), content);
    ZUV_FUZZ_CHECK(!opened.has_value(), "byte {} changed and still opened",
                   position % sealed->size());
    return 0;
}
