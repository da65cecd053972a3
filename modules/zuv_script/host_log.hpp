#pragma once
// The Log host module: Console lines named after the writing object.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule log_module;

}  // namespace zuv_script
