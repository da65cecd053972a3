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

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuv_diagram/document.hpp"

namespace zuv_diagram::exec {

class RunForm {
  public:
    // The index of a pin text no wire of the document names.
    static constexpr std::uint32_t no_pin = 0xFFFF'FFFFu;

    explicit RunForm(std::shared_ptr<const Graph> graph);

    const std::shared_ptr<const Graph>& graph() const { return graph_; }

    // The interned index of `pin`, or `no_pin`.
    std::uint32_t pin_index(std::string_view pin) const;
    const Node* find_node(std::uint32_t id) const;

    // The wires leaving an output, in document order (empty when unwired).
    std::span<const Link* const> wires_from(std::uint32_t node, std::uint32_t pin) const;
    std::span<const Link* const> wires_from(std::uint32_t node, std::string_view pin) const {
        return wires_from(node, pin_index(pin));
    }
    // The first wire entering an input, or null.
    const Link* wire_into(std::uint32_t node, std::string_view pin) const;

    // The ids of the nodes of one kind, ascending (a repeated id as often as
    // it stands): the event nodes a frame fires.
    std::span<const std::uint32_t> nodes_of(NodeKind::Tag tag) const;

    // A Sequence's execution outputs that have a wire, in output order: the
    // only ones it needs to continue from.
    std::span<const std::string> wired_sequence_outputs(std::uint32_t node) const;

  private:
    static std::uint64_t key(std::uint32_t node, std::uint32_t pin) {
        return (static_cast<std::uint64_t>(node) << 32) | pin;
    }
    std::uint32_t intern(const std::string& pin);

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };

    std::shared_ptr<const Graph> graph_;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> pins_;
    std::unordered_map<std::uint32_t, const Node*> nodes_;
    std::unordered_map<std::uint64_t, std::vector<const Link*>> from_;
    std::unordered_map<std::uint64_t, const Link*> into_;
    std::unordered_map<std::uint32_t, std::vector<std::string>> sequence_outputs_;
    std::unordered_map<NodeKind::Tag, std::vector<std::uint32_t>> by_kind_;
};

}  // namespace zuv_diagram::exec
