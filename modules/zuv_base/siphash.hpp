/*
 * Collects input bytes into 64-bit blocks, mixes each full block into four state words, and
 * derives the hash from a copy of that state. The typed methods feed the same byte stream, so only
 * the bytes and their order count, not how calls split them.
 */
#pragma once
// SipHash-c-d over a stream of little-endian bytes. Hash tables key it with
// random keys per table (c = 1, d = 3); cache fingerprints that must stay
// equal from frame to frame use both keys zero.

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

namespace zuv_base {

template <int C, int D>
class SipHasher {
  public:
    // Starts in the same state as the two-key constructor given 0 and 0.
    constexpr SipHasher() = default;
    constexpr SipHasher(std::uint64_t k0, std::uint64_t k1)
        : v0_(k0 ^ 0x736f6d6570736575ULL),
          v1_(k1 ^ 0x646f72616e646f6dULL),
          v2_(k0 ^ 0x6c7967656e657261ULL),
          v3_(k1 ^ 0x7465646279746573ULL) {}

    constexpr void u8(std::uint8_t byte) {
        // The first byte lands lowest: 0x01 then 0x02 leave 0x0201 in tail_.
        tail_ |= std::uint64_t{byte} << (8 * fill_);
        ++length_;
        if (++fill_ == 8) {
            compress(tail_);
            tail_ = 0;
            fill_ = 0;
        }
    }
    constexpr void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    constexpr void u64(std::uint64_t v) {
        // With fill_ at 0, tail_ is 0 too, so compressing v directly equals eight u8 calls.
        // length_ must still grow by 8, because finish() mixes it in.
        if (fill_ == 0) {  // aligned: one block at once
            compress(v);
            length_ += 8;
            return;
        }
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Hashes the bit pattern, so 0.0 and -0.0 differ here although they compare equal.
    constexpr void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    constexpr void bytes(std::span<const std::uint8_t> data) {
        for (std::uint8_t b : data) u8(b);
    }
    // Adds no length or terminator: "ab" then "c" hashes like "a" then "bc".
    constexpr void text(std::string_view s) {
        for (char c : s) u8(static_cast<std::uint8_t>(c));
    }

    constexpr std::uint64_t finish() const {
        SipHasher last = *this;
        // At most seven bytes are pending, so the top byte is free for the length modulo 256.
        // Working on a copy lets the caller add more input afterwards.
        last.compress((length_ << 56) | tail_);
        last.v2_ ^= 0xff;
        for (int i = 0; i < D; ++i) last.round();
        return last.v0_ ^ last.v1_ ^ last.v2_ ^ last.v3_;
    }

  private:
    // b must be 1 to 63, since a shift by 64 is undefined.
    static constexpr std::uint64_t rotl(std::uint64_t x, int b) {
        return (x << b) | (x >> (64 - b));
    }
    constexpr void round() {
        v0_ += v1_;
        v1_ = rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = rotl(v0_, 32);
        v2_ += v3_;
        v3_ = rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = rotl(v2_, 32);
    }
    constexpr void compress(std::uint64_t m) {
        v3_ ^= m;
        for (int i = 0; i < C; ++i) round();
        v0_ ^= m;
    }

    std::uint64_t v0_ = 0x736f6d6570736575ULL;
    std::uint64_t v1_ = 0x646f72616e646f6dULL;
    std::uint64_t v2_ = 0x6c7967656e657261ULL;
    std::uint64_t v3_ = 0x7465646279746573ULL;
    std::uint64_t tail_ = 0;
    std::uint64_t length_ = 0;
    int fill_ = 0;
};

using SipHasher13 = SipHasher<1, 3>;

}  // namespace zuv_base
