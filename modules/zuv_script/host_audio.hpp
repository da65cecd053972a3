#pragma once
// The Audio host module: the current object's sound source and one-shot
// sounds, queued for the audio systems.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule audio_module;

}  // namespace zuv_script
