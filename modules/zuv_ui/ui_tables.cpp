// Ui's tables, on the library's tables: fixed columns take their width,
// stretching ones share the rest.

#include <imgui.h>

#include <algorithm>
#include <string>

#include "zuv_ui/ui.hpp"

namespace zuv_ui {

// Returns whether the body ran. Without columns, or when the library reports the table as not
// visible, nothing is drawn and EndTable must not be called.
bool Ui::table(std::string_view id, std::span<const TableColumn> columns, const TableLook& look,
               const std::function<void(Ui&)>& body) {
    if (columns.empty()) return false;
    const std::string label = "##" + std::string(id);
    ImGuiTableFlags flags = ImGuiTableFlags_NoSavedSettings;
    if (look.borders) flags |= ImGuiTableFlags_Borders;
    if (look.row_backgrounds) flags |= ImGuiTableFlags_RowBg;
    if (look.resizable) flags |= ImGuiTableFlags_Resizable;
    if (!ImGui::BeginTable(label.c_str(), static_cast<int>(columns.size()), flags)) return false;
    bool headers = false;
    std::string header;
    // Columns have to be declared before the first row, so this loop also notes whether a header
    // text exists; one is enough to show the header row.
    for (const TableColumn& c : columns) {
        header.assign(display_text(c.header));
        headers = headers || !c.header.empty();
        if (c.width > 0) {
            ImGui::TableSetupColumn(header.c_str(), ImGuiTableColumnFlags_WidthFixed, c.width);
        } else {
            // Stretch values are weights: with 400 units left over, weights 1 and 3 give 100 and
            // 300. A negative weight counts as 0.
            ImGui::TableSetupColumn(header.c_str(), ImGuiTableColumnFlags_WidthStretch,
                                    std::max(c.stretch, 0.0f));
        }
    }
    if (headers) ImGui::TableHeadersRow();
    body(*this);
    ImGui::EndTable();
    return true;
}

// The height is a lower bound; taller content still grows the row. Call this before filling the
// row's cells.
void Ui::table_row(float min_height) {
    ImGui::TableNextRow(ImGuiTableRowFlags_None, min_height);
}

// Columns count from 0, in the order they were given to the table.
void Ui::table_cell(int column) {
    ImGui::TableSetColumnIndex(column);
}

void Ui::grid(std::string_view id, int columns, Vec2 spacing,
              const std::function<void(Ui&)>& body) {
    if (columns <= 0) return;
    const std::string label = "##" + std::string(id);
    // Half the spacing pads each side of a cell, so neighbours stand the
    // whole spacing apart; the outer edge keeps none across.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(spacing.x * 0.5f, spacing.y * 0.5f));
    const ImGuiTableFlags flags = ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_SizingFixedFit |
                                  ImGuiTableFlags_NoPadOuterX;
    if (ImGui::BeginTable(label.c_str(), columns, flags)) {
        body(*this);
        ImGui::EndTable();
    }
    // Popped outside the branch, because the padding was pushed whether or not the table opened.
    ImGui::PopStyleVar();
}

}  // namespace zuv_ui
