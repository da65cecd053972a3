#pragma once
// The Hook Manager's pieces that need no window: what a failed registry
// request tells the user.

#include <string_view>

#include "zuv_circuit/net/registry.hpp"

namespace zuv_editor {

// The user's sentence for a failed registry request, by its HTTP status.
std::string_view registry_error_text(const zuv_circuit::RegistryError& error);

}  // namespace zuv_editor
