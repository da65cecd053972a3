#pragma once
// Hash tables keyed by type identity. Each table hashes with SipHash-1-3
// under its own random keys, drawn when the table is made, so the order in
// which a table is walked differs between runs: nothing may depend on it.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "zuv_base/siphash.hpp"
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
    zuv_base::SipHasher<C, D> hasher(keys.k0, keys.k1);
    hasher.u64(word);
    return hasher.finish();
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
