#include "zuv_editor_core/controls.hpp"

namespace zuv_editor {

bool ShortcutBindings::contains(const Binding& candidate) const {
    return (primary && *primary == candidate) || (alternate && *alternate == candidate);
}

}  // namespace zuv_editor
