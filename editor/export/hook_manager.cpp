#include "zuv_editor_export/hook_manager.hpp"

namespace zuv_editor {

std::string_view registry_error_text(const zuv_circuit::RegistryError& error) {
    switch (error.status) {
        case 0:
            return "Zuv couldn't connect. Check your internet connection and try again.";
        case 401:
            return "Your Zuv sign-in is missing or expired. Sign in and try again.";
        case 404:
            return "That Hook isn't available right now.";
        default:
            return "Something went wrong on Zuv's side. Try again in a moment.";
    }
}

}  // namespace zuv_editor
