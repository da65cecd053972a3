#pragma once
// The Circuit Manager's list column: the rows of the current tab as
// framed, clickable cards, the registry request's state above them and
// the tab's empty-list message.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_ui/ui.hpp"

namespace zuv_editor {

class CircuitManager;

// One card, built afresh every frame.
struct CircuitRow {
    std::string id;
    std::string name;
    std::string description;
    std::string publisher;
    std::vector<std::string> tags;
    std::optional<std::string> latest;
    std::optional<std::string> installed;
    bool official = false;
    bool builtin = false;  // part of the engine, described by its own table
};

// The rows of the manager's tab: the loaded listing (Available), the
// installed Circuits with the listing's data where it has them (Installed),
// the installed Circuits with an update (Updates). A lock entry of a
// Circuit built into the engine is described from the engine's table,
// "Official", whatever the listing or the project says of its id.
std::vector<CircuitRow> circuit_rows(const CircuitManager& manager);

// The list column; a click on a card selects its Circuit.
void circuit_list(zuv_ui::Ui& ui, CircuitManager& manager, const std::vector<CircuitRow>& rows,
                  const std::function<void(std::string_view client_name)>& sign_in);

// One card's content: the title row with its badges (each sized to its
// text and centred on the title's line, marked "circuit_badge {id}
// {text}"), the description and the meta line.
void circuit_card(zuv_ui::Ui& ui, const CircuitRow& row);

}  // namespace zuv_editor
