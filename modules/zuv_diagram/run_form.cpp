// The run form's indexes, built in one pass over the document.

#include "zuv_diagram/run_form.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace zuv_diagram::exec {

RunForm::RunForm(std::shared_ptr<const Graph> graph) : graph_(std::move(graph)) {
    for (const Node& n : graph_->nodes) {
        nodes_.try_emplace(n.id, &n);
        by_kind_[n.kind.tag].push_back(n.id);
    }
    for (auto& [tag, ids] : by_kind_) std::sort(ids.begin(), ids.end());
    for (const Link& l : graph_->links) {
        from_[key(l.from.node, intern(l.from.pin))].push_back(&l);
        into_.try_emplace(key(l.to.node, intern(l.to.pin)), &l);
    }
    for (const auto& [id, n] : nodes_) {
        if (n->kind.tag != NodeKind::Tag::Sequence) continue;
        // The action's own rule: fewer than two outputs count as two.
        const unsigned count = n->kind.outputs < 2 ? 2u : n->kind.outputs;
        std::vector<std::string> wired;
        for (unsigned i = 0; i < count; ++i) {
            std::string pin = fmt::format("then{}", i);
            if (!wires_from(id, pin).empty()) wired.push_back(std::move(pin));
        }
        sequence_outputs_.emplace(id, std::move(wired));
    }
}

std::uint32_t RunForm::intern(const std::string& pin) {
    return pins_.try_emplace(pin, static_cast<std::uint32_t>(pins_.size())).first->second;
}

std::uint32_t RunForm::pin_index(std::string_view pin) const {
    const auto it = pins_.find(pin);
    return it == pins_.end() ? no_pin : it->second;
}

const Node* RunForm::find_node(std::uint32_t id) const {
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second;
}

std::span<const Link* const> RunForm::wires_from(std::uint32_t node, std::uint32_t pin) const {
    if (pin == no_pin) return {};
    const auto it = from_.find(key(node, pin));
    if (it == from_.end()) return {};
    return it->second;
}

const Link* RunForm::wire_into(std::uint32_t node, std::string_view pin) const {
    const std::uint32_t index = pin_index(pin);
    if (index == no_pin) return nullptr;
    const auto it = into_.find(key(node, index));
    return it == into_.end() ? nullptr : it->second;
}

std::span<const std::uint32_t> RunForm::nodes_of(NodeKind::Tag tag) const {
    const auto it = by_kind_.find(tag);
    if (it == by_kind_.end()) return {};
    return it->second;
}

std::span<const std::string> RunForm::wired_sequence_outputs(std::uint32_t node) const {
    const auto it = sequence_outputs_.find(node);
    if (it == sequence_outputs_.end()) return {};
    return it->second;
}

}  // namespace zuv_diagram::exec
