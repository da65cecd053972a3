#pragma once
// The run form of a Diagram document: what the runtime looks up while nodes
// run, made once when a loaded and validated Graph starts running, so that a
// frame's cost follows the nodes it runs and not the document's wire count.
//
// Pin texts are interned to small per-document indices; wires are indexed by
// (node, output pin) -> targets and by (node, input pin) -> source. The form
// holds the Graph it was made from, and answers exactly as the Graph's own
// scans do: the targets of an output in document order, the first wire into
// an input, the first node of a repeated id.
//
// Every pin whose value the trace may keep (each input of each node, each
// output a wire leaves) has a slot: a small index into an instance's flat
// array of last values, so recording a value while nodes run hashes no text.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "zuv_diagram/catalogue.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_diagram/kinds.hpp"
#include "zuv_diagram/value_program.hpp"

namespace zuv_diagram::exec {

class RunForm {
  public:
    // The index of a pin text no wire of the document names.
    static constexpr std::uint32_t no_pin = 0xFFFF'FFFFu;

    // The slot of a pin that has none.
    static constexpr std::uint32_t no_slot = 0xFFFF'FFFFu;

    struct NodeForm;

    // One input of a node, resolved once: where its value comes from and
    // where it is kept.
    struct Input {
        // What every pull reads comes first, together.
        const Link* wire = nullptr;             // the first wire into it, if any
        const Node* source = nullptr;           // the node that wire leaves, if it exists
        const NodeForm* source_form = nullptr;  // the form of `source`
        // The wired value chain feeding it as typed operations, when every
        // node of the chain has one; null for the general pull. Only a
        // pullable input wired to a value node has one.
        std::shared_ptr<const ValueProgram> program;
        std::uint32_t slot = no_slot;
        std::uint32_t source_slot = no_slot;  // the slot of the output that wire leaves
        // `info` names a value input: one a pull may read.
        bool pullable = false;
        // The node that wire leaves has no execution pin: its value is
        // pulled, not read from what it produced.
        bool source_is_value = false;
        // The pin as the node's kind declares it (variable pins resolved
        // from the graph); null for a pin the kind does not have. Input pins
        // never depend on the game data, so the form can resolve them once.
        const PinInfo* info = nullptr;
        std::string pin;
        std::string_view source_pin;   // the output that wire leaves
        const Value* typed = nullptr;  // the value typed into it, if any
        // What an unwired pull reads: the typed-in value when it has the
        // pin's type, else the pin's default, else its type's default.
        Value fixed;
        // `fixed` as the trace keeps it, when it fits a slot (index 0xFF
        // when it does not).
        TraceSlot fixed_kept;
    };

    // A wire leaving an output, with where its time is kept.
    struct Wire {
        const Link* link = nullptr;
        std::uint32_t slot = 0;        // equal wires of a document share one
        std::uint32_t to_node = 0;     // link->to.node, kept here for the walk
        const NodeForm* to = nullptr;  // the node it enters; null for a missing node
    };

    // One of a node's outputs that has wires.
    struct Output {
        std::string pin;
        std::uint32_t index = no_pin;  // the interned index of `pin`
        std::span<const Wire> wires;   // in document order, never empty
    };

    // What a walk and a pull need of one node, found once so that running
    // it looks nothing up: its kind's evaluation and action, its inputs by
    // place and its wired outputs.
    struct NodeForm {
        const Node* node = nullptr;
        NodePins pins;  // from the kind and the graph's variables, without game data
        // The kind's declared inputs first, in their order, then any other
        // pin typed in or wired.
        std::vector<Input> inputs;
        std::uint32_t declared = 0;      // how many of `inputs` the kind declares
        std::uint32_t target = no_slot;  // the place in `inputs` of "target", if any
        std::vector<Output> outputs;     // wired only, in the order of their first wire
        std::uint32_t place = 0;         // this form's index among the node places
        bool targets_self = false;       // no target wired and none picked: the object itself
        KindRow::Evaluate evaluate = nullptr;
        KindRow::Act act = nullptr;
        // How a walk runs the node. A Branch, or a world Set Position of the
        // object itself, whose one value input has a typed program is run
        // by the walk as its action would run it, without the call's
        // layers: the two nodes a scripted chain is mostly made of.
        enum class Step : std::uint8_t { Act, Branch, SetWorldPosition };
        Step step = Step::Act;
        const Input* step_input = nullptr;  // the typed input a direct step reads
        // A Sequence's execution outputs that have a wire, in output order,
        // and the wires leaving each, in the same order: a wide Sequence
        // continues from every output without looking its wires up by name.
        std::vector<std::string> sequence_outputs;
        std::vector<std::span<const Wire>> sequence_wires;
        // wires_of("then"), wires_of("true") and wires_of("false"): the
        // outputs most actions continue from.
        std::span<const Wire> then_wires, true_wires, false_wires;

        // The wires leaving one of its outputs; empty when it has none.
        // Only for nodes of a few outputs: it compares their names.
        std::span<const Wire> wires_of(std::string_view pin) const {
            for (const Output& out : outputs)
                if (same_text(out.pin, pin)) return out.wires;
            return {};
        }
        const Input* input_at(std::uint32_t index) const {
            return index < declared ? &inputs[index] : nullptr;
        }
        const Input* target_input() const { return target != no_slot ? &inputs[target] : nullptr; }
    };

    explicit RunForm(std::shared_ptr<const Graph> graph);
    // Forms point into themselves: one stays where it was made.
    RunForm(const RunForm&) = delete;
    RunForm& operator=(const RunForm&) = delete;

    const std::shared_ptr<const Graph>& graph() const { return graph_; }

    // The interned index of `pin`, or `no_pin`.
    std::uint32_t pin_index(std::string_view pin) const;
    const Node* find_node(std::uint32_t id) const {
        const NodeForm* form = form_of(id);
        return form ? form->node : nullptr;
    }
    // The form of a node id (the first node of a repeated id), or null.
    const NodeForm* node_form(std::uint32_t id) const { return form_of(id); }
    // An input of the node (the first of a repeated id) by its pin text,
    // found among that node's own few inputs; null for a pin the node's kind,
    // typed-in values and wires never name.
    const Input* input_of(std::uint32_t node, std::string_view pin) const {
        const NodeForm* form = form_of(node);
        if (!form) return nullptr;
        for (const Input& in : form->inputs)
            if (same_text(in.pin, pin)) return &in;
        return nullptr;
    }

    // An input of the node by its place among its kind's declared inputs
    // (the order of the kind row's `pins`), which is where the form keeps
    // them; null past them or for a missing node.
    const Input* input_at(std::uint32_t node, std::uint32_t index) const {
        const NodeForm* form = form_of(node);
        return form ? form->input_at(index) : nullptr;
    }
    // The node's "target" input, found once; null when neither its kind,
    // typed-in values nor wires name one.
    const Input* target_input(std::uint32_t node) const {
        const NodeForm* form = form_of(node);
        return form ? form->target_input() : nullptr;
    }

    // Node places run from 0 to node_count() - 1, one per distinct id.
    std::size_t node_count() const { return nodes_.size(); }
    // The place of a node id, or `no_slot`.
    std::uint32_t node_place(std::uint32_t node) const {
        const NodeForm* form = form_of(node);
        return form ? static_cast<std::uint32_t>(form - nodes_.data()) : no_slot;
    }
    std::uint32_t node_at(std::uint32_t place) const { return nodes_[place].node->id; }

    // Slots run from 0 to slot_count() - 1.
    std::size_t slot_count() const { return slot_pins_.size(); }
    std::uint32_t slot_of(const PinRef& pin) const;
    const PinRef& pin_of(std::uint32_t slot) const { return slot_pins_[slot]; }

    // Wire slots run from 0 to wire_count() - 1, one per distinct wire.
    std::size_t wire_count() const { return wire_links_.size(); }
    std::uint32_t wire_slot_of(const Link& link) const;
    const Link& link_of(std::uint32_t wire_slot) const { return *wire_links_[wire_slot]; }

    // The wires leaving an output, in document order (empty when unwired).
    std::span<const Wire> wires_from(std::uint32_t node, std::uint32_t pin) const;
    std::span<const Wire> wires_from(std::uint32_t node, std::string_view pin) const {
        return wires_from(node, pin_index(pin));
    }
    // The index of one of the node's wired outputs, found among that node's
    // own outputs without hashing the text; `no_pin` when it has no wire.
    std::uint32_t wired_output(std::uint32_t node, std::string_view pin) const;
    // The first wire entering an input, or null.
    const Link* wire_into(std::uint32_t node, std::string_view pin) const;

    // The ids of the nodes of one kind, ascending (a repeated id as often as
    // it stands): the event nodes a frame fires.
    std::span<const std::uint32_t> nodes_of(NodeKind::Tag tag) const;

    // A Sequence's execution outputs that have a wire, in output order: the
    // only ones it needs to continue from.
    std::span<const std::string> wired_sequence_outputs(std::uint32_t node) const;

  private:
    // Pin texts are short and mostly differ in length or first letter.
    static bool same_text(const std::string& a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < b.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    static std::uint64_t key(std::uint32_t node, std::uint32_t pin) {
        return (static_cast<std::uint64_t>(node) << 32) | pin;
    }
    std::uint32_t intern(const std::string& pin);
    std::uint32_t make_slot(std::uint32_t node, const std::string& pin);

    const NodeForm* form_of(std::uint32_t node) const {
        if (sparse_.empty() && node < dense_.size()) {
            const std::uint32_t index = dense_[node];
            return index == 0 ? nullptr : &nodes_[index - 1];
        }
        return form_of_sparse(node);
    }
    const NodeForm* form_of_sparse(std::uint32_t node) const;

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };

    std::shared_ptr<const Graph> graph_;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> pins_;
    // One form per distinct node id, in document order; ids up to a few
    // times the node count index `dense_` directly, others go through `sparse_`.
    std::vector<NodeForm> nodes_;
    std::vector<std::uint32_t> dense_;  // id -> index into nodes_ + 1, 0 for none
    std::unordered_map<std::uint32_t, std::uint32_t> sparse_;
    std::unordered_map<std::uint64_t, std::uint32_t> slots_;  // key(node, pin) -> slot
    std::vector<PinRef> slot_pins_;                           // slot -> pin
    std::unordered_map<std::uint64_t, std::vector<Wire>> from_;
    std::unordered_map<Link, std::uint32_t, LinkHash> wire_slots_;
    std::vector<const Link*> wire_links_;  // wire slot -> its first wire
    std::unordered_map<std::uint64_t, const Link*> into_;
    std::array<std::vector<std::uint32_t>, NodeKind::count> by_kind_;  // indexed by tag
};

// The typed program of the value chain feeding a wired input, once every
// form of the document is in place; null when a node or a value on the way
// has no typed operation (the general pull then runs it).
std::shared_ptr<const ValueProgram> compile_value_chain(const RunForm::Input& in);

// The last value of each pin, as the trace shows it: a flat array indexed by
// the slots of one run form, so the hot path records by index. A value small
// and plain enough (a number, a vector, a colour, an object) is kept inline
// in its slot, so recording one allocates nothing and touches one slot;
// texts, transforms and rows stand beside the array. Pins the form has no
// slot for, and values kept before the form was remade, stand in a map;
// readers see one set keyed by pins either way.
class PinValues {
  public:
    bool contains(const PinRef& pin) const;
    // Throws std::out_of_range for a pin without a value, as a map does.
    Value at(const PinRef& pin) const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }

    // Records by slot of `form`, moving what was kept under another form
    // over first.
    void set(const std::shared_ptr<const RunForm>& form, std::uint32_t slot, const Value& value) {
        if (form != form_) bind(form);
        if (!image(value, slots_[slot])) store(slot, value);
    }
    // The same for a value whose image() was made beforehand into `kept`.
    void set(const std::shared_ptr<const RunForm>& form, std::uint32_t slot, const Value& value,
             const TraceSlot& kept) {
        if (form != form_) bind(form);
        if (kept.index != empty_slot)
            slots_[slot] = kept;
        else
            store(slot, value);
    }
    // Writes `value` into `kept` when it is one of the plain kinds a chain
    // of nodes mostly carries, kept inline; false, writing nothing, for the
    // others.
    static bool image(const Value& value, TraceSlot& kept) {
        const Value::Data& data = value.data();
        switch (data.index()) {
            case 0:
                return put<0>(kept, data), true;
            case 1:
                return put<1>(kept, data), true;
            case 2:
                return put<2>(kept, data), true;
            case 5:
                return put<5>(kept, data), true;
            case 6:
                return put<6>(kept, data), true;
            case 8:
                return put<8>(kept, data), true;
            default:
                return false;
        }
    }
    void set(const std::shared_ptr<const RunForm>& form, const PinRef& pin, Value value);

  private:
    static constexpr std::uint8_t empty_slot = 0xFF;
    static constexpr std::uint8_t large_slot = 0xFE;

  public:
    // The largest value a slot keeps inline.
    static constexpr std::size_t inline_bytes = 12;

    // One slot, as TraceSlot says; empty_slot for none, large_slot for a
    // value kept in `large_`.
    using Slot = TraceSlot;
    static_assert(sizeof(Slot::bytes) == inline_bytes);

    // Makes `form` the one slots are numbered by, as set() does first; then
    // put() records a plain value of alternative `index` into slots()[slot],
    // which stay where they are until another form is used.
    void use(const std::shared_ptr<const RunForm>& form) {
        if (form != form_) bind(form);
    }
    Slot* slots() { return slots_.data(); }
    template <typename T>
    static void put(Slot& kept, std::uint8_t index, const T& value) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(Slot::bytes));
        std::memcpy(kept.bytes, &value, sizeof(T));
        kept.index = index;
    }

  private:
    template <std::size_t I>
    static void put(Slot& kept, const Value::Data& data) {
        using T = std::variant_alternative_t<I, Value::Data>;
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof kept.bytes);
        std::memcpy(kept.bytes, std::get_if<I>(&data), sizeof(T));
        kept.index = static_cast<std::uint8_t>(I);
    }
    void bind(const std::shared_ptr<const RunForm>& form);
    void store(std::uint32_t slot, const Value& value);
    Value load(std::uint32_t slot) const;
    std::optional<Value> find(const PinRef& pin) const;

    std::shared_ptr<const RunForm> form_;
    // Recording only writes its slot, never reads it first: the slots of a
    // thousand instances stay out of the cache, and a write does not wait
    // for its line. So nothing counts the filled slots; size() does.
    std::vector<Slot> slots_;
    std::unordered_map<std::uint32_t, Value> large_;  // slot -> a value too big for it
    std::unordered_map<PinRef, Value, PinRefHash> others_;
};

// A time of the trace, or none: one double, none being a signalling NaN
// whose bits no clock or arithmetic makes, so the times of many instances
// take half the cache a flag beside each would.
struct KeptTime {
    static constexpr std::uint64_t none = 0x7FF4'0000'DEAD'0000;
    double time = std::bit_cast<double>(none);
    bool kept() const { return std::bit_cast<std::uint64_t>(time) != none; }
};

// When each node last ran, as the trace shows it: a flat array indexed by
// the node places of one run form. Times kept under an earlier form move to
// a map keyed by node ids, as WireTimes does with wires.
class NodeTimes {
  public:
    bool contains(std::uint32_t node) const;
    // Throws std::out_of_range for a node that never ran, as a map does.
    double at(std::uint32_t node) const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }

    void set(const std::shared_ptr<const RunForm>& form, std::uint32_t node, double time) {
        if (form != form_) bind(form);
        const std::uint32_t place = form_ ? form_->node_place(node) : RunForm::no_slot;
        if (place == RunForm::no_slot) {
            others_.insert_or_assign(node, time);
            return;
        }
        times_[place].time = time;
    }
    // The same by the node's place in `form`, as a walk holds it.
    void set_at(const std::shared_ptr<const RunForm>& form, std::uint32_t place, double time) {
        if (form != form_) bind(form);
        times_[place].time = time;
    }
    // The times by node place in `form`, to write many: they stay where
    // they are until another form is used.
    KeptTime* bound(const std::shared_ptr<const RunForm>& form) {
        if (form != form_) bind(form);
        return times_.data();
    }

  private:
    void bind(const std::shared_ptr<const RunForm>& form);
    const double* find(std::uint32_t node) const;

    std::shared_ptr<const RunForm> form_;
    // Written, never read, while nodes run (as PinValues' slots are).
    std::vector<KeptTime> times_;
    std::unordered_map<std::uint32_t, double> others_;
};

// When each wire last carried execution, as the trace shows it: a flat array
// indexed by the wire slots of one run form. Times kept under an earlier
// form move to a map keyed by wires, as PinValues does with values.
class WireTimes {
  public:
    bool contains(const Link& link) const;
    // Throws std::out_of_range for a wire that never ran, as a map does.
    double at(const Link& link) const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }

    void set(const std::shared_ptr<const RunForm>& form, std::uint32_t wire_slot, double time) {
        if (form != form_) bind(form);
        times_[wire_slot].time = time;
    }
    // The times by wire slot of `form`, as NodeTimes::bound gives them.
    KeptTime* bound(const std::shared_ptr<const RunForm>& form) {
        if (form != form_) bind(form);
        return times_.data();
    }

  private:
    void bind(const std::shared_ptr<const RunForm>& form);
    const double* find(const Link& link) const;

    std::shared_ptr<const RunForm> form_;
    // Written, never read, while nodes run (as PinValues' slots are).
    std::vector<KeptTime> times_;
    std::unordered_map<Link, double, LinkHash> others_;
};

}  // namespace zuv_diagram::exec
