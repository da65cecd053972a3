#pragma once
// Hash tables keyed by type identity. Each table hashes with SipHash-1-3
// under its own random keys, drawn when the table is made, so the order in
// which a table is walked differs between runs: nothing may depend on it.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "zuv_base/type_name.hpp"

namespace zuv_ecs {

struct SipKeys {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
    static SipKeys random();
};

// SipHash-c-d of one 64-bit word taken as eight little-endian bytes; the
// tables use c = 1, d = 3.
template <int C, int D>
constexpr std::uint64_t siphash(SipKeys keys, std::uint64_t word) {
    std::uint64_t v0 = keys.k0 ^ 0x736f6d6570736575ULL;
    std::uint64_t v1 = keys.k1 ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = keys.k0 ^ 0x6c7967656e657261ULL;
    std::uint64_t v3 = keys.k1 ^ 0x7465646279746573ULL;
    auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    auto round = [&] {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    };
    // The message block, then the final block holding the length (8) in
    // its top byte.
    const std::uint64_t blocks[2] = {word, std::uint64_t{8} << 56};
    for (std::uint64_t m : blocks) {
        v3 ^= m;
        for (int i = 0; i < C; ++i) round();
        v0 ^= m;
    }
    v2 ^= 0xff;
    for (int i = 0; i < D; ++i) round();
    return v0 ^ v1 ^ v2 ^ v3;
}

inline std::uint64_t siphash13(SipKeys keys, std::uint64_t word) {
    return siphash<1, 3>(keys, word);
}

class TypeIdHasher {
  public:
    TypeIdHasher() : keys_(SipKeys::random()) {}
    explicit TypeIdHasher(SipKeys keys) : keys_(keys) {}
    std::size_t operator()(zuv_base::TypeId id) const {
        return static_cast<std::size_t>(siphash13(keys_, reinterpret_cast<std::uintptr_t>(id)));
    }

  private:
    SipKeys keys_;
};

template <typename V>
using TypeTable = std::unordered_map<zuv_base::TypeId, std::unique_ptr<V>, TypeIdHasher>;

}  // namespace zuv_ecs
