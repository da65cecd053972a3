#pragma once
// The words a failed registry request is shown in, one rule for every
// area that lists, installs or downloads from the registry (the Circuit
// Manager, the Hook Manager).

#include <string_view>

#include "zuv_circuit/net/registry.hpp"

namespace zuv_editor {

// A failure with no usable reply (the registry's "network" failures: no
// network, the host not resolved, the service down) is the plain sentence
// the assistant says too, since the transport's own words ("Could not
// resolve host …") tell a user nothing they can act on; any other failure
// keeps the registry's own message.
std::string_view registry_failure_text(const zuv_circuit::RegistryError& error);

}  // namespace zuv_editor
