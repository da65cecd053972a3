// Ui's drag and drop on the library's own: a payload's bytes are copied
// into the library when the drag starts and handed to the target that
// takes the release.

#include <imgui.h>

#include "zuv_base/fatal.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_ui {
namespace {

// The library keeps a payload's type in 32 bytes with its terminator.
std::string payload_type(std::string_view type) {
    if (type.empty() || type.size() > 32) {
        zuv_base::fatal("a drag payload type \"{}\" has 1 to 32 bytes", type);
    }
    return std::string(type);
}

}  // namespace

bool Ui::drag_bytes(std::string_view type, std::string_view bytes,
                    const std::function<void(Ui&)>& preview) {
    const std::string name = payload_type(type);
    // Items without an id of their own (labels, images) drag too.
    ImGuiDragDropFlags flags = ImGuiDragDropFlags_SourceAllowNullID;
    if (!preview) flags |= ImGuiDragDropFlags_SourceNoPreviewTooltip;
    if (!ImGui::BeginDragDropSource(flags)) return false;
    ImGui::SetDragDropPayload(name.c_str(), bytes.data(), bytes.size(), ImGuiCond_Once);
    if (preview) preview(*this);
    ImGui::EndDragDropSource();
    return true;
}

Ui::DropBytes Ui::drop_bytes(std::string_view type, bool outline) {
    const std::string name = payload_type(type);
    DropBytes out;
    if (!ImGui::BeginDragDropTarget()) return out;
    // Accepted before the release, so the target knows it is hovered.
    ImGuiDragDropFlags flags = ImGuiDragDropFlags_AcceptBeforeDelivery;
    if (!outline) flags |= ImGuiDragDropFlags_AcceptNoDrawDefaultRect;
    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(name.c_str(), flags)) {
        out.hovered = true;
        if (payload->IsDelivery()) {
            out.dropped.emplace(static_cast<const char*>(payload->Data),
                                static_cast<std::size_t>(payload->DataSize));
        }
    }
    ImGui::EndDragDropTarget();
    return out;
}

}  // namespace zuv_ui
