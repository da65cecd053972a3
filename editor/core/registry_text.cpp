/*
 * Replaces the message of a "network" registry error with the shared no-connection text.
 */
#include "zuv_editor_core/registry_text.hpp"

#include "zuv_mabo/client.hpp"

namespace zuv_editor {

std::string_view registry_failure_text(const zuv_circuit::RegistryError& error) {
    if (error.code == "network") return zuv_mabo::kNoConnection;
    return error.message;
}

}  // namespace zuv_editor
