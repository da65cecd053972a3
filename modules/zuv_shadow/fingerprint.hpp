#pragma once
// Fingerprints that must stay equal from frame to frame (volume sets, caster
// cache keys): SipHash-1-3 with both keys zero over little-endian fields.

#include <cstdint>

#include "zuv_base/math.hpp"
#include "zuv_base/siphash.hpp"

namespace zuv_shadow {

class Fingerprint : public zuv_base::SipHasher13 {
  public:
    void vec3(zuv_base::Vec3 v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
};

}  // namespace zuv_shadow
