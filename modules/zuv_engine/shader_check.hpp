#pragma once
// Whether the project may use the shader Circuit "zuv.shader": listed and
// enabled in the project's Circuit lock and installed, under
// "circuits/zuv.shader/", in exactly the version the lock names. The grass
// and water modules ask once per start of play and keep the answer.

#include <cstdint>

#include "zuv_resource/resources.hpp"

namespace zuv_engine {

// The cached answer of the shader Circuit check, kept by the grass and water
// modules until their next reset.
enum class Readiness : std::uint8_t { Unchecked, NotReady, Ready };

inline constexpr const char* kShaderCircuitId = "zuv.shader";
inline constexpr const char* kCircuitLockPath = "circuits.lock";
inline constexpr const char* kShaderCircuitManifestPath = "circuits/zuv.shader/circuit.toml";

// True when the lock's first enabled "zuv.shader" entry has a text
// "version" byte-equal to the installed manifest's. Every failure (missing
// or unreadable file, TOML syntax error, missing key, wrong type) gives
// false, silently.
bool shader_circuit_ready(const zuv_resource::ProjectResources& resources);

}  // namespace zuv_engine
