#pragma once
// zuv_core::Error is the engine-wide error value; it lives in zuv_base so
// that modules below the world (JSON, TOML, the X language) can use it too.

#include "zuv_base/error.hpp"
#include "zuv_base/fatal.hpp"

namespace zuv_core {
using zuv_base::Error;
using zuv_base::fail;
using zuv_base::Fatal;
using zuv_base::fatal;
using zuv_base::Result;
}  // namespace zuv_core
