#pragma once
// The Diagram document: a `Graph` of nodes joined by wires, with named
// variables, stored as a ".zdiagram" JSON file.
//
// Reading checks form only: repeated node ids, ids above next_id, wires to
// missing nodes or pins and typed-in values of the wrong type are all read
// as they stand and left to validation and the runtime. Reading errors are
// the JSON reader's messages followed by " at line {} column {}".
//
// Writing is infallible and gives the fixed layout (two-space indent, one
// member per line, one final line feed). A float that is not finite has no
// form that reads back, so the savers (`Graph::save_text`) refuse such a
// document instead of writing one that no longer reads.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_diagram/catalogue.hpp"
#include "zuv_diagram/node_kind.hpp"

namespace zuv_diagram {

// The object a node acts on.
struct NodeTarget {
    // Empty: the object that runs the Diagram (`SelfObject`); otherwise
    // `Picked` with the path of another object ("Door/Hinge" or a name).
    std::optional<std::string> picked;

    static NodeTarget self_object() { return {}; }
    static NodeTarget picked_path(std::string path) { return {std::move(path)}; }
    bool is_self() const { return !picked.has_value(); }
    bool operator==(const NodeTarget&) const = default;
};

struct PinRef {
    std::uint32_t node = 0;
    std::string pin;

    PinRef() = default;
    PinRef(std::uint32_t n, std::string p) : node(n), pin(std::move(p)) {}
    bool operator==(const PinRef&) const = default;
};

// One wire: `from` is the output it leaves, `to` the input it enters.
struct Link {
    PinRef from;
    PinRef to;
    bool operator==(const Link&) const = default;
};

struct PinRefHash {
    std::size_t operator()(const PinRef& p) const noexcept;
};
struct LinkHash {
    std::size_t operator()(const Link& l) const noexcept;
};

enum class VariableScope : std::uint8_t { Object, Scene };
inline constexpr std::array<std::string_view, 2> variable_scope_names{"Object", "Scene"};
constexpr std::span<const std::string_view> enum_value_names(VariableScope) {
    return variable_scope_names;
}

struct Variable {
    std::string name;
    VariableScope scope = VariableScope::Object;
    // The start value; its type is the variable's type.
    Value default_value;
    bool operator==(const Variable&) const = default;
};

struct Node {
    std::uint32_t id = 0;
    NodeKind kind;
    zuv_base::Vec2 pos{};
    // Values typed into unwired inputs, by pin id in byte order.
    std::map<std::string, Value> inputs;
    NodeTarget target;
    bool operator==(const Node&) const = default;
};

struct Graph {
    std::uint32_t version = 1;  // carried, never interpreted
    std::vector<Node> nodes;
    std::vector<Link> links;
    std::vector<Variable> variables;
    std::uint32_t next_id = 0;  // the highest node id handed out so far

    bool operator==(const Graph&) const = default;

    // ---- Files ------------------------------------------------------------------
    static zuv_base::Result<Graph> read_json(std::string_view text);
    std::string write_json() const;
    // The file text, refused when a float of the document is not finite.
    zuv_base::Result<std::string> save_text() const;

    // ---- Editing --------------------------------------------------------------
    // Adds the wire after making room: an execution wire replaces every wire
    // leaving `from`, a value wire every wire entering `to`.
    void connect(PinRef from, PinRef to, bool execution);
    // Gives the node a fresh id, appends it and returns the id.
    std::uint32_t add_node(Node node);
    void remove_node(std::uint32_t id);
    void disconnect_node(std::uint32_t id);
    void disconnect_pin(const PinRef& pin);
    void remove_links_from(const PinRef& pin);
    void remove_links_to(const PinRef& pin);

    // ---- Lookup ----------------------------------------------------------------
    const Link* link_into(const PinRef& pin) const;
    const Node* find_node(std::uint32_t id) const;
    const Variable* find_variable(std::string_view name) const;

    // The node's pins with variable pins typed by this graph's variables.
    NodePins node_pins(const NodeKind& kind, const GameData& data) const;
    // Node id -> pins, a later node of a repeated id replacing the earlier.
    std::unordered_map<std::uint32_t, NodePins> pins_by_node(const GameData& data) const;

    // Puts a copy of every Object-scope variable's default into `table`
    // under its name (a later variable of a name winning); Scene variables
    // and other entries of the table are left alone.
    void seed_object_variables(std::unordered_map<std::string, Value>& table) const;
};

// Where a float of the document is not finite: the node id (none for a
// variable) and the member ("pos", "inputs.speed", "variables.hp").
struct NonFinite {
    std::optional<std::uint32_t> node;
    std::string member;
    bool operator==(const NonFinite&) const = default;
};
std::optional<NonFinite> find_non_finite(const Graph& graph);

// Per-record JSON, found by argument-dependent lookup.
zuv_base::Result<void> read_json(zuv_json::Reader& in, Graph& out);
void write_json(zuv_json::Writer& out, const Graph& graph);
zuv_base::Result<void> read_json(zuv_json::Reader& in, Node& out);
void write_json(zuv_json::Writer& out, const Node& node);
zuv_base::Result<void> read_json(zuv_json::Reader& in, NodeTarget& out);
void write_json(zuv_json::Writer& out, const NodeTarget& target);
zuv_base::Result<void> read_json(zuv_json::Reader& in, Link& out);
void write_json(zuv_json::Writer& out, const Link& link);
zuv_base::Result<void> read_json(zuv_json::Reader& in, PinRef& out);
void write_json(zuv_json::Writer& out, const PinRef& pin);
zuv_base::Result<void> read_json(zuv_json::Reader& in, Variable& out);
void write_json(zuv_json::Writer& out, const Variable& variable);

}  // namespace zuv_diagram
