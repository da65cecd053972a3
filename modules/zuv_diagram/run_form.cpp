// The run form's indexes, built in one pass over the document.

#include "zuv_diagram/run_form.hpp"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

namespace zuv_diagram::exec {

RunForm::RunForm(std::shared_ptr<const Graph> graph) : graph_(std::move(graph)) {
    for (const Node& n : graph_->nodes) {
        nodes_.try_emplace(n.id, NodeForm{.node = &n, .inputs = {}, .outputs = {}});
        by_kind_[n.kind.tag].push_back(n.id);
    }
    for (auto& [tag, ids] : by_kind_) std::sort(ids.begin(), ids.end());
    for (const Link& l : graph_->links) {
        auto& targets = from_[key(l.from.node, intern(l.from.pin))];
        if (targets.empty()) {
            if (auto n = nodes_.find(l.from.node); n != nodes_.end())
                n->second.outputs.emplace_back(l.from.pin, pin_index(l.from.pin));
        }
        targets.push_back(&l);
        into_.try_emplace(key(l.to.node, intern(l.to.pin)), &l);
    }
    // The inputs a node may be asked for: those of its kind (pin ids do not
    // depend on the game data, only their types do), those typed in and
    // those wired.
    const GameData no_data;
    std::unordered_map<std::uint32_t, std::vector<const std::string*>> wired;
    for (const Link& l : graph_->links) wired[l.to.node].push_back(&l.to.pin);
    for (auto& [id, entry] : nodes_) {
        const Node& n = *entry.node;
        std::vector<std::string> names;
        for (const PinInfo& p : n.kind.pins(no_data).inputs) names.push_back(p.id);
        for (const auto& [pin, value] : n.inputs) names.push_back(pin);
        if (const auto it = wired.find(id); it != wired.end())
            for (const std::string* pin : it->second) names.push_back(*pin);
        for (const std::string& pin : names) {
            if (std::any_of(entry.inputs.begin(), entry.inputs.end(),
                            [&](const Input& in) { return in.pin == pin; }))
                continue;
            Input in;
            in.pin = pin;
            in.slot = make_slot(id, pin);
            if (const auto wire = into_.find(key(id, intern(pin))); wire != into_.end()) {
                in.wire = wire->second;
                in.source_slot = make_slot(in.wire->from.node, in.wire->from.pin);
            }
            if (const auto typed = n.inputs.find(pin); typed != n.inputs.end())
                in.typed = &typed->second;
            entry.inputs.push_back(std::move(in));
        }
    }
    // Sources are looked up once every node is in place.
    for (auto& [id, entry] : nodes_)
        for (Input& in : entry.inputs)
            if (in.wire) in.source = find_node(in.wire->from.node);

    for (const auto& [id, entry] : nodes_) {
        const Node* n = entry.node;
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

std::uint32_t RunForm::make_slot(std::uint32_t node, const std::string& pin) {
    const auto [it, added] =
        slots_.try_emplace(key(node, intern(pin)), static_cast<std::uint32_t>(slot_pins_.size()));
    if (added) slot_pins_.emplace_back(node, pin);
    return it->second;
}

const Node* RunForm::find_node(std::uint32_t id) const {
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.node;
}

const RunForm::Input* RunForm::input_of(std::uint32_t node, std::string_view pin) const {
    const auto it = nodes_.find(node);
    if (it == nodes_.end()) return nullptr;
    for (const Input& in : it->second.inputs)
        if (in.pin == pin) return &in;
    return nullptr;
}

std::uint32_t RunForm::wired_output(std::uint32_t node, std::string_view pin) const {
    const auto it = nodes_.find(node);
    if (it == nodes_.end()) return no_pin;
    for (const auto& [text, index] : it->second.outputs)
        if (text == pin) return index;
    return no_pin;
}

std::uint32_t RunForm::slot_of(const PinRef& pin) const {
    const std::uint32_t index = pin_index(pin.pin);
    if (index == no_pin) return no_slot;
    const auto it = slots_.find(key(pin.node, index));
    return it == slots_.end() ? no_slot : it->second;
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

void PinValues::bind(const std::shared_ptr<const RunForm>& form) {
    if (form_) {
        for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
            if (slots_[slot])
                others_.insert_or_assign(form_->pin_of(static_cast<std::uint32_t>(slot)),
                                         std::move(*slots_[slot]));
        }
    }
    form_ = form;
    slots_.assign(form_ ? form_->slot_count() : 0, std::nullopt);
    filled_ = 0;
    if (!form_) return;
    for (auto it = others_.begin(); it != others_.end();) {
        const std::uint32_t slot = form_->slot_of(it->first);
        if (slot == RunForm::no_slot) {
            ++it;
            continue;
        }
        slots_[slot] = std::move(it->second);
        ++filled_;
        it = others_.erase(it);
    }
}

void PinValues::set(const std::shared_ptr<const RunForm>& form, std::uint32_t slot, Value value) {
    if (form != form_) bind(form);
    std::optional<Value>& kept = slots_[slot];
    if (!kept) ++filled_;
    kept = std::move(value);
}

void PinValues::set(const std::shared_ptr<const RunForm>& form, const PinRef& pin, Value value) {
    if (form != form_) bind(form);
    const std::uint32_t slot = form_ ? form_->slot_of(pin) : RunForm::no_slot;
    if (slot != RunForm::no_slot)
        set(form, slot, std::move(value));
    else
        others_.insert_or_assign(pin, std::move(value));
}

const Value* PinValues::find(const PinRef& pin) const {
    if (form_) {
        const std::uint32_t slot = form_->slot_of(pin);
        if (slot != RunForm::no_slot) return slots_[slot] ? &*slots_[slot] : nullptr;
    }
    const auto it = others_.find(pin);
    return it == others_.end() ? nullptr : &it->second;
}

bool PinValues::contains(const PinRef& pin) const {
    return find(pin) != nullptr;
}

const Value& PinValues::at(const PinRef& pin) const {
    const Value* value = find(pin);
    if (!value) throw std::out_of_range("no value kept for this pin");
    return *value;
}

}  // namespace zuv_diagram::exec
