// The run form's indexes, built in one pass over the document.

#include "zuv_diagram/run_form.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

namespace zuv_diagram::exec {

// The stages build on each other: node forms, then wires, then the spans into the wire lists, then
// inputs, their sources, the compiled programs and last the typed steps. The form holds pointers
// into the graph's nodes and links, which stay valid because graph_ shares ownership of it.
RunForm::RunForm(std::shared_ptr<const Graph> graph) : graph_(std::move(graph)) {
    const GameData no_data;
    std::uint32_t max_id = 0;
    for (const Node& n : graph_->nodes) max_id = std::max(max_id, n.id);
    // Ids index an array directly when they are not too scattered for the number of nodes: 10
    // nodes allow ids up to 4 * 10 + 64 = 104, and a highest id of 105 makes the form use the map
    // instead. This keeps one huge id from claiming a huge array.
    const bool dense = max_id <= 4 * graph_->nodes.size() + 64;
    // Zero means that no node has the id, so the places are stored one higher than they are.
    if (dense) dense_.assign(static_cast<std::size_t>(max_id) + 1, 0);
    nodes_.reserve(graph_->nodes.size());
    for (const Node& n : graph_->nodes) {
        // This runs before the check for repeated ids, so nodes_of can list an id twice, or list
        // it under the kind of a later node while its form is that of the first.
        by_kind_[static_cast<std::size_t>(n.kind.tag)].push_back(n.id);
        // The lookup sees the nodes of earlier rounds because dense_ or sparse_ is filled at the
        // end of each round.
        if (find_node(n.id)) continue;  // a repeated id: the first node answers
        const auto index = static_cast<std::uint32_t>(nodes_.size());
        const KindRow& row = kind_row(n.kind.tag);
        nodes_.push_back(NodeForm{.node = &n,
                                  .pins = graph_->node_pins(n.kind, no_data),
                                  .inputs = {},
                                  .outputs = {},
                                  .place = index,
                                  .targets_self = false,
                                  .evaluate = row.evaluate,
                                  .act = row.act,
                                  .sequence_outputs = {},
                                  .sequence_wires = {},
                                  .then_wires = {},
                                  .true_wires = {},
                                  .false_wires = {}});
        if (dense)
            dense_[n.id] = index + 1;
        else
            sparse_.emplace(n.id, index);
    }
    // Nodes of one kind are handed out by ascending id, not in document order: OnStart nodes
    // stored as 9 and 3 fire as 3, then 9.
    for (auto& ids : by_kind_) std::sort(ids.begin(), ids.end());
    for (const Link& l : graph_->links) {
        // Equal links share one slot, and so one kept time. wire_links_ grows exactly when a slot
        // is given out, so a slot number is also the link's position there.
        const auto [slot, added] =
            wire_slots_.try_emplace(l, static_cast<std::uint32_t>(wire_links_.size()));
        if (added) wire_links_.push_back(&l);
        auto& targets = from_[key(l.from.node, intern(l.from.pin))];
        // The first wire leaving a pin also enters the pin among its node's outputs. The span
        // stays empty for now, since later links can still make `targets` grow and move its
        // elements.
        if (targets.empty()) {
            // Casting const away is allowed here because the elements of nodes_ are not const
            // themselves. Wires from an id without a node are still indexed, but get no Output
            // entry.
            if (const NodeForm* n = form_of(l.from.node))
                const_cast<NodeForm*>(n)->outputs.push_back(
                    {.pin = l.from.pin, .index = pin_index(l.from.pin), .wires = {}});
        }
        // `to` is null when the link leads to an id without a node; the walk reports that as a
        // missing node. The pointers last because nodes_ no longer grows after the first loop.
        targets.push_back(
            {.link = &l, .slot = slot->second, .to_node = l.to.node, .to = form_of(l.to.node)});
        // try_emplace keeps the first link into an input, so a second link into the same pin does
        // not change where its value is pulled from.
        into_.try_emplace(key(l.to.node, intern(l.to.pin)), &l);
    }
    // The wire lists are complete: outputs may point into them.
    for (NodeForm& entry : nodes_) {
        for (Output& out : entry.outputs) out.wires = wires_from(entry.node->id, out.index);
        // The walk takes these three spans directly for the shared then, true and false pin lists,
        // without a search by name. An unwired output gives an empty span.
        entry.then_wires = entry.wires_of("then");
        entry.true_wires = entry.wires_of("true");
        entry.false_wires = entry.wires_of("false");
    }
    // The inputs a node may be asked for: those of its kind (pin ids do not
    // depend on the game data, only their types do), those typed in and
    // those wired.
    std::unordered_map<std::uint32_t, std::vector<const std::string*>> wired;
    // Grouping the wired pins by target node once saves a pass over all links for each node below.
    for (const Link& l : graph_->links) wired[l.to.node].push_back(&l.to.pin);
    for (NodeForm& entry : nodes_) {
        const Node& n = *entry.node;
        const std::uint32_t id = n.id;
        std::vector<std::string> names;
        // The declared pins must come first and in their order: an input's place then equals the
        // pin's index in its kind, which is what input_at(pin.index) relies on. Typed and wired
        // names that the kind does not declare follow after them.
        for (const PinInfo& p : entry.pins.inputs) names.push_back(p.id);
        for (const auto& [pin, value] : n.inputs) names.push_back(pin);
        if (const auto it = wired.find(id); it != wired.end())
            for (const std::string* pin : it->second) names.push_back(*pin);
        for (const std::string& pin : names) {
            if (std::any_of(entry.inputs.begin(), entry.inputs.end(),
                            [&](const Input& in) { return in.pin == pin; }))
                continue;
            Input in;
            in.pin = pin;
            // Slots are handed out while the form is built, so slot_count is final by the time a
            // PinValues binds to it.
            in.slot = make_slot(id, pin);
            // Null for a pin the kind does not declare. Such an input is kept but is not pullable.
            in.info = entry.pins.input(pin);
            // A wired input also reserves a slot for the output it reads, so that output's value
            // can be kept by number as well.
            if (const auto wire = into_.find(key(id, intern(pin))); wire != into_.end()) {
                in.wire = wire->second;
                in.source_slot = make_slot(in.wire->from.node, in.wire->from.pin);
            }
            if (const auto typed = n.inputs.find(pin); typed != n.inputs.end())
                in.typed = &typed->second;
            in.pullable = in.info && !in.info->is_exec();
            if (in.pullable) {
                // A typed value counts only when its type matches the pin. A Text typed into a
                // Float pin whose default is 1.0 is passed over, and the pin reads 1.0.
                in.fixed = in.typed && in.typed->has_type(*in.info->value_type) ? *in.typed
                           : in.info->default_value ? *in.info->default_value
                                                    : in.info->value_type->default_value();
                // The stored image is prepared once here, so recording an unwired setting, as the
                // timers do each frame, need not convert the value again.
                PinValues::image(in.fixed, in.fixed_kept);
            }
            entry.inputs.push_back(std::move(in));
        }
        // A kind declaring one id twice would break the places kind
        // functions pull by; the form then offers none of them.
        entry.declared =
            entry.inputs.size() >= entry.pins.inputs.size() &&
                    std::equal(entry.pins.inputs.begin(), entry.pins.inputs.end(),
                               entry.inputs.begin(),
                               [](const PinInfo& p, const Input& in) { return p.id == in.pin; })
                ? static_cast<std::uint32_t>(entry.pins.inputs.size())
                : 0;
        for (std::size_t i = 0; i < entry.inputs.size(); ++i)
            if (entry.inputs[i].pin == "target") entry.target = static_cast<std::uint32_t>(i);
        const Input* target = entry.target_input();
        // A wire into `target` decides the object at run time, so the node counts as aiming at its
        // own object only when that pin is unwired and its setting is self.
        entry.targets_self = !(target && target->wire) && n.target.is_self();
    }
    // Sources are looked up once every node is in place. Resolving variable
    // pins changes their types, never which pins carry execution, so the
    // kind's own pins tell value nodes apart.
    for (NodeForm& entry : nodes_) {
        for (Input& in : entry.inputs) {
            if (!in.wire) continue;
            const NodeForm* source = form_of(in.wire->from.node);
            // Stays null when the wire comes from an id without a node. source_is_value is then
            // false too, and no program is compiled for the input.
            in.source = source ? source->node : nullptr;
            in.source_form = source;
            in.source_pin = in.wire->from.pin;
            in.source_is_value = source && source->pins.is_value_node();
        }
    }
    // Every source is in place, so each chain can be followed to its ends.
    for (NodeForm& entry : nodes_)
        for (Input& in : entry.inputs)
            if (in.pullable && in.source_is_value) in.program = compile_value_chain(in);
    // Picks the nodes that DiagramRuntime::step can run without calling their action. A node that
    // does not qualify keeps its initial step, and the walk performs its action.
    for (NodeForm& entry : nodes_) {
        // The input the action reads by place, and only when the place
        // holds it, as NodeCall::input_vector and input_truth find it.
        const auto typed = [&](InputPin pin) -> const Input* {
            // The id is compared as well as the place, since a place may hold another pin than the
            // one asked for. Without a compiled program there is nothing for the typed step to
            // run.
            const Input* in = entry.input_at(pin.index);
            return in && in->pin == pin.id && in->program ? in : nullptr;
        };
        const NodeKind& kind = entry.node->kind;
        if (!entry.act) continue;
        if (kind.tag == NodeKind::Tag::Branch) {
            entry.step_input = typed(kind_input::condition);
            // The step is switched only once an input was found, because DiagramRuntime::step
            // dereferences step_input without a check.
            if (entry.step_input) entry.step = NodeForm::Step::Branch;
        } else if (kind.tag == NodeKind::Tag::SetPosition && kind.space == Space::World &&
                   entry.targets_self) {
            // The typed step writes a world position to the instance's own object, so a node with
            // another space or another target has to stay with the action.
            entry.step_input = typed(kind_input::position);
            if (entry.step_input) entry.step = NodeForm::Step::SetWorldPosition;
        }
    }

    for (NodeForm& entry : nodes_) {
        const Node* n = entry.node;
        if (n->kind.tag != NodeKind::Tag::Sequence) continue;
        // The action's own rule: fewer than two outputs count as two.
        const unsigned count = n->kind.outputs < 2 ? 2u : n->kind.outputs;
        // Both lists grow together: the wires at a place belong to the output name at that place,
        // and the walk uses the one's position to index the other.
        std::vector<std::string> outs;
        std::vector<std::span<const Wire>> wires;
        for (unsigned i = 0; i < count; ++i) {
            std::string pin = fmt::format("then{}", i);
            const std::span<const Wire> leaving = wires_from(n->id, pin);
            // Unwired outputs are left out, so three outputs with only the first and last wired
            // give `then0` and `then2` at places 0 and 1.
            if (leaving.empty()) continue;
            outs.push_back(std::move(pin));
            wires.push_back(leaving);
        }
        // The walk recognises a Sequence's answer by the address of this list's data, so the list
        // must not be changed or reallocated once the form is in use.
        entry.sequence_outputs = std::move(outs);
        entry.sequence_wires = std::move(wires);
    }
}

// The lookup for scattered ids. The map holds the plain place, not the place plus one that dense_
// holds.
const RunForm::NodeForm* RunForm::form_of_sparse(std::uint32_t node) const {
    const auto it = sparse_.find(node);
    return it == sparse_.end() ? nullptr : &nodes_[it->second];
}

// no_slot tells that the link is not in this document; WireTimes then keeps its time under the
// link itself.
std::uint32_t RunForm::wire_slot_of(const Link& link) const {
    const auto it = wire_slots_.find(link);
    return it == wire_slots_.end() ? no_slot : it->second;
}

// A new text gets the current size as its number, so numbers run 0, 1, 2 without gaps. Runtimes
// share the form as const and can only look texts up through pin_index.
std::uint32_t RunForm::intern(const std::string& pin) {
    return pins_.try_emplace(pin, static_cast<std::uint32_t>(pins_.size())).first->second;
}

std::uint32_t RunForm::pin_index(std::string_view pin) const {
    const auto it = pins_.find(pin);
    return it == pins_.end() ? no_pin : it->second;
}

// Asking again for the same node and pin returns the same slot, so two inputs that read one output
// share its slot. slot_pins_ is the way back from slot to pin, which PinValues::bind needs when
// the form changes.
std::uint32_t RunForm::make_slot(std::uint32_t node, const std::string& pin) {
    const auto [it, added] =
        slots_.try_emplace(key(node, intern(pin)), static_cast<std::uint32_t>(slot_pins_.size()));
    if (added) slot_pins_.emplace_back(node, pin);
    return it->second;
}

// Compares texts along the node's few wired outputs instead of hashing. An unwired output and an
// unknown node both give no_pin.
std::uint32_t RunForm::wired_output(std::uint32_t node, std::string_view pin) const {
    const NodeForm* form = form_of(node);
    if (!form) return no_pin;
    for (const Output& out : form->outputs)
        if (same_text(out.pin, pin)) return out.index;
    return no_pin;
}

std::uint32_t RunForm::slot_of(const PinRef& pin) const {
    // A text unknown to the whole form ends the search early. A known text can still lack a slot
    // at this particular node.
    const std::uint32_t index = pin_index(pin.pin);
    if (index == no_pin) return no_slot;
    const auto it = slots_.find(key(pin.node, index));
    return it == slots_.end() ? no_slot : it->second;
}

std::span<const RunForm::Wire> RunForm::wires_from(std::uint32_t node, std::uint32_t pin) const {
    // no_pin is a marker and not a pin number, so it must not be made part of a key.
    if (pin == no_pin) return {};
    const auto it = from_.find(key(node, pin));
    if (it == from_.end()) return {};
    // The span views the list inside from_ and is valid only as long as the form lives.
    return it->second;
}

const Link* RunForm::wire_into(std::uint32_t node, std::string_view pin) const {
    const std::uint32_t index = pin_index(pin);
    if (index == no_pin) return nullptr;
    const auto it = into_.find(key(node, index));
    return it == into_.end() ? nullptr : it->second;
}

std::span<const std::uint32_t> RunForm::nodes_of(NodeKind::Tag tag) const {
    return by_kind_[static_cast<std::size_t>(tag)];
}

std::span<const std::string> RunForm::wired_sequence_outputs(std::uint32_t node) const {
    const NodeForm* form = form_of(node);
    if (!form) return {};
    return form->sequence_outputs;
}

// ---- PinValues ---------------------------------------------------------------

namespace {

using Data = Value::Data;
template <std::size_t I>
using Alternative = std::variant_alternative_t<I, Data>;
// Whether the alternative's bytes fit a slot and may be copied as bytes.
template <std::size_t I>
constexpr bool inline_alternative = std::is_trivially_copyable_v<Alternative<I>> &&
                                    sizeof(Alternative<I>) <= PinValues::inline_bytes;

// Turns the run-time index into a compile-time one: the fold tries each alternative in turn, and
// `||` stops at the one whose number matches.
template <std::size_t... I>
Value load_inline(std::size_t index, const unsigned char* bytes, std::index_sequence<I...>) {
    Value out;
    (void)((index == I &&
            ([&] {
                // The lambda is compiled for every alternative, so this check has to be made at
                // compile time: copying raw bytes into a type that is not trivially copyable would
                // be undefined.
                if constexpr (inline_alternative<I>) {
                    Alternative<I> v;
                    std::memcpy(&v, bytes, sizeof v);
                    // Building by index and not by type brings back exactly the alternative that
                    // was stored, with no conversion to a neighbouring one.
                    out = Value(Data(std::in_place_index<I>, v));
                }
            }(),
             true)) ||
           ...);
    return out;
}

}  // namespace

void PinValues::store(std::uint32_t slot, const Value& value) {
    Slot& kept = slots_[slot];
    const bool small = std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The same test as inline_alternative, so whatever is written as bytes here can be
            // read back by load_inline.
            if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) <= inline_bytes) {
                std::memcpy(kept.bytes, &v, sizeof v);
                return true;
            } else {
                return false;
            }
        },
        value.data());
    if (small) {
        kept.index = static_cast<std::uint8_t>(value.data().index());
    } else {
        // The slot's index decides where load looks. An entry left in large_ from before is
        // ignored once a small value has taken the slot.
        kept.index = large_slot;
        large_.insert_or_assign(slot, value);
    }
}

// The slot must be filled: find and bind check for empty_slot before they call this.
Value PinValues::load(std::uint32_t slot) const {
    const Slot& kept = slots_[slot];
    if (kept.index == large_slot) return large_.at(slot);
    return load_inline(kept.index, kept.bytes,
                       std::make_index_sequence<std::variant_size_v<Data>>{});
}

void PinValues::bind(const std::shared_ptr<const RunForm>& form) {
    // Slot numbers mean nothing in another form, so kept values are first filed under their pins.
    // This must happen before form_, slots_ and large_ are replaced, as pin_of and load still read
    // the old ones.
    if (form_) {
        for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
            if (slots_[slot].index != empty_slot)
                others_.insert_or_assign(form_->pin_of(static_cast<std::uint32_t>(slot)),
                                         load(static_cast<std::uint32_t>(slot)));
        }
    }
    form_ = form;
    slots_.assign(form_ ? form_->slot_count() : 0, Slot{});
    large_.clear();
    if (!form_) return;
    // Values whose pin has a slot in the new form move into it. The rest wait in others_, so a pin
    // that disappears and comes back in a later form finds its value again.
    for (auto it = others_.begin(); it != others_.end();) {
        const std::uint32_t slot = form_->slot_of(it->first);
        if (slot == RunForm::no_slot) {
            ++it;
            continue;
        }
        store(slot, it->second);
        it = others_.erase(it);
    }
}

void PinValues::set(const std::shared_ptr<const RunForm>& form, const PinRef& pin, Value value) {
    // Forms are compared by address, so a rebuilt form causes a new bind even when its document is
    // equal.
    if (form != form_) bind(form);
    // An output that no input reads has no slot, so its value goes to others_.
    const std::uint32_t slot = form_ ? form_->slot_of(pin) : RunForm::no_slot;
    if (slot != RunForm::no_slot)
        store(slot, value);
    else
        others_.insert_or_assign(pin, std::move(value));
}

std::optional<Value> PinValues::find(const PinRef& pin) const {
    if (form_) {
        const std::uint32_t slot = form_->slot_of(pin);
        if (slot != RunForm::no_slot) {
            // An empty slot settles the answer without a look in others_, since bind moves a pin's
            // entry out of there as soon as the pin has a slot.
            if (slots_[slot].index == empty_slot) return std::nullopt;
            return load(slot);
        }
    }
    const auto it = others_.find(pin);
    if (it == others_.end()) return std::nullopt;
    return it->second;
}

std::size_t PinValues::size() const {
    const auto filled = std::count_if(slots_.begin(), slots_.end(),
                                      [](const Slot& slot) { return slot.index != empty_slot; });
    // Adding the two counts is right because no pin is kept in both places.
    return static_cast<std::size_t>(filled) + others_.size();
}

bool PinValues::contains(const PinRef& pin) const {
    return find(pin).has_value();
}

Value PinValues::at(const PinRef& pin) const {
    auto value = find(pin);
    if (!value) throw std::out_of_range("no value kept for this pin");
    return std::move(*value);
}

// ---- NodeTimes ---------------------------------------------------------------

void NodeTimes::bind(const std::shared_ptr<const RunForm>& form) {
    // Works as PinValues::bind does, with a node's place as the index: kept times are filed under
    // node ids while the old form can still translate them, then moved to their new places.
    if (form_) {
        for (std::size_t place = 0; place < times_.size(); ++place) {
            if (times_[place].kept())
                others_.insert_or_assign(form_->node_at(static_cast<std::uint32_t>(place)),
                                         times_[place].time);
        }
    }
    form_ = form;
    times_.assign(form_ ? form_->node_count() : 0, KeptTime{});
    if (!form_) return;
    for (auto it = others_.begin(); it != others_.end();) {
        const std::uint32_t place = form_->node_place(it->first);
        if (place == RunForm::no_slot) {
            ++it;
            continue;
        }
        times_[place].time = it->second;
        it = others_.erase(it);
    }
}

// The result points into the storage itself and holds only until the next bind. Null means that no
// time is kept for the node.
const double* NodeTimes::find(std::uint32_t node) const {
    if (form_) {
        const std::uint32_t place = form_->node_place(node);
        if (place != RunForm::no_slot) return times_[place].kept() ? &times_[place].time : nullptr;
    }
    const auto it = others_.find(node);
    return it == others_.end() ? nullptr : &it->second;
}

namespace {
std::size_t kept_count(const std::vector<KeptTime>& times) {
    return static_cast<std::size_t>(
        std::count_if(times.begin(), times.end(), [](const KeptTime& t) { return t.kept(); }));
}
}  // namespace

std::size_t NodeTimes::size() const {
    return kept_count(times_) + others_.size();
}

bool NodeTimes::contains(std::uint32_t node) const {
    return find(node) != nullptr;
}

double NodeTimes::at(std::uint32_t node) const {
    const double* time = find(node);
    if (!time) throw std::out_of_range("no time kept for this node");
    return *time;
}

// ---- WireTimes ---------------------------------------------------------------

void WireTimes::bind(const std::shared_ptr<const RunForm>& form) {
    // Times follow the link itself, so a wire keeps its time when its slot number changes, as long
    // as an equal link is in the new form.
    if (form_) {
        for (std::size_t slot = 0; slot < times_.size(); ++slot) {
            if (times_[slot].kept())
                others_.insert_or_assign(form_->link_of(static_cast<std::uint32_t>(slot)),
                                         times_[slot].time);
        }
    }
    form_ = form;
    times_.assign(form_ ? form_->wire_count() : 0, KeptTime{});
    if (!form_) return;
    for (auto it = others_.begin(); it != others_.end();) {
        const std::uint32_t slot = form_->wire_slot_of(it->first);
        if (slot == RunForm::no_slot) {
            ++it;
            continue;
        }
        times_[slot].time = it->second;
        it = others_.erase(it);
    }
}

const double* WireTimes::find(const Link& link) const {
    if (form_) {
        const std::uint32_t slot = form_->wire_slot_of(link);
        // A slot without a kept time gives null at once; others_ is searched only for links this
        // form does not have.
        if (slot != RunForm::no_slot) return times_[slot].kept() ? &times_[slot].time : nullptr;
    }
    const auto it = others_.find(link);
    return it == others_.end() ? nullptr : &it->second;
}

std::size_t WireTimes::size() const {
    return kept_count(times_) + others_.size();
}

bool WireTimes::contains(const Link& link) const {
    return find(link) != nullptr;
}

double WireTimes::at(const Link& link) const {
    const double* time = find(link);
    if (!time) throw std::out_of_range("no time kept for this wire");
    return *time;
}

}  // namespace zuv_diagram::exec
