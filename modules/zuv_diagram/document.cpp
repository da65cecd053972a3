// The Diagram document: JSON records, whole files and graph editing.

#include "zuv_diagram/document.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "zuv_json/json.hpp"

namespace zuv_diagram {

namespace {

using zuv_base::Result;
using zuv_json::Fail;
using zuv_json::Reader;
using zuv_json::Token;
using zuv_json::Unexpected;
using zuv_json::Writer;
namespace syntax = zuv_json::syntax;

// The order matters: the reader and writer of NodeTarget use index 0 for the running object and
// index 1 for a picked one. The same array is the list of accepted names in the unknown-variant
// errors.
constexpr std::array<std::string_view, 2> target_names{"SelfObject", "Picked"};

// Adapts NodeKind's own reader, which returns a new kind, to the form a record field needs, which
// fills an existing one. On failure `out` keeps its old value.
Result<void> read_kind(Reader& in, NodeKind& out) {
    auto kind = NodeKind::read_json(in);
    if (!kind) return Fail(std::move(kind.error()));
    out = std::move(*kind);
    return {};
}
void write_kind(Writer& out, const NodeKind& kind) {
    kind.write_json(out);
}

// A coordinate beyond the f32 range would read as an infinity, and a
// document holding one could never be saved again (saving refuses
// non-finite numbers), so it is refused here, where the reader stands.
Result<void> read_pos(Reader& in, zuv_base::Vec2& out) {
    std::array<float, 2> f{};
    auto read = zuv_json::read_fixed(in, 2, "an array of length 2", [&](Reader& r, std::size_t i) {
        double d = 0;
        if (auto n = zuv_json::read_f64(r, d); !n) return n;
        // From half an f32 step above the largest f32 on, the nearest f32 is
        // infinite.
        if (!(std::fabs(d) < 0x1.ffffffp127))
            return Result<void>(r.invalid_value(zuv_json::Unexpected::floating(d), "a finite f32"));
        // The negated comparison above also turns away a NaN, so only values that round to a
        // finite f32 get here: 3.4e38 is converted, 1e39 has already been refused.
        f[i] = static_cast<float>(d);
        return Result<void>{};
    });
    if (!read) return read;
    // Assigned only after both numbers were read, so a failed read leaves the position as it was.
    out = {f[0], f[1]};
    return {};
}
void write_pos(Writer& out, const zuv_base::Vec2& v) {
    out.begin_array();
    out.f32(v.x);
    out.f32(v.y);
    out.end_array();
}

// Gives the overloaded read_json a plain name that can be passed to a record field; write_value
// does the same for writing.
Result<void> read_value(Reader& in, Value& out) {
    return zuv_gamedata::read_json(in, out);
}
void write_value(Writer& out, const Value& v) {
    zuv_gamedata::write_json(out, v);
}

// Built on the first call and shared from then on. Reading and writing go through the same record,
// so the two can't disagree about member names; the other record functions work the same way.
const zuv_json::Record<PinRef>& pin_record() {
    static const auto record = zuv_json::Record<PinRef>("struct PinRef")
                                   .field("node", &PinRef::node)
                                   .required()
                                   .field("pin", &PinRef::pin)
                                   .required();
    return record;
}

const zuv_json::Record<Link>& link_record() {
    static const auto record = zuv_json::Record<Link>("struct Link")
                                   .field("from", &Link::from)
                                   .required()
                                   .field("to", &Link::to)
                                   .required();
    return record;
}

// The file calls the start value "default", which is a C++ keyword, so the member has another
// name.
const zuv_json::Record<Variable>& variable_record() {
    static const auto record =
        zuv_json::Record<Variable>("struct Variable")
            .field("name", &Variable::name)
            .required()
            .field("scope", &Variable::scope)
            .required()
            .field("default", &Variable::default_value, read_value, write_value)
            .required();
    return record;
}

// Only the id and the kind are marked required. A fresh Node already has position zero, no
// typed-in values and the running object as its target.
const zuv_json::Record<Node>& node_record() {
    static const auto record = zuv_json::Record<Node>("struct Node")
                                   .field("id", &Node::id)
                                   .required()
                                   .field("kind", &Node::kind, read_kind, write_kind)
                                   .required()
                                   .field("pos", &Node::pos, read_pos, write_pos)
                                   .field("inputs", &Node::inputs)
                                   .field("target", &Node::target);
    return record;
}

// No member is marked required. A fresh Graph has next_id 0, which is why add_node also looks at
// the ids in use instead of relying on the counter alone.
const zuv_json::Record<Graph>& graph_record() {
    static const auto record = zuv_json::Record<Graph>("struct Graph")
                                   .field("version", &Graph::version)
                                   .field("nodes", &Graph::nodes)
                                   .field("links", &Graph::links)
                                   .field("variables", &Graph::variables)
                                   .field("next_id", &Graph::next_id);
    return record;
}

// The elements that stay keep their order, so removing a node or wire doesn't reshuffle the rest
// of the saved file.
template <typename T, typename Pred>
void erase_matching(std::vector<T>& list, Pred pred) {
    list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
}

// Visitor over the alternatives of a Value. The overloads for exact types win over the template,
// which accepts everything else, so a new alternative that holds floats passes unchecked until it
// gets its own overload. A plain `float` would also pick the template rather than convert to
// double.
struct FiniteCheck {
    bool operator()(double d) const { return std::isfinite(d); }
    bool operator()(const zuv_gamedata::Color& c) const {
        return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
    }
    bool operator()(const zuv_base::Vec2& p) const {
        return std::isfinite(p.x) && std::isfinite(p.y);
    }
    bool operator()(const zuv_base::Vec3& p) const {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }
    bool operator()(const zuv_gamedata::TransformValue& t) const {
        return (*this)(t.position) && (*this)(t.rotation) && (*this)(t.scale);
    }
    template <typename T>
    bool operator()(const T&) const {
        return true;
    }
};

bool finite_value(const Value& v) {
    return std::visit(FiniteCheck{}, v.data());
}

}  // namespace

// Mixes the second hash into the first with shifts of the first, so the two parts are not
// interchangeable as they would be under a plain exclusive-or. Equal pins give equal hashes, as
// unordered containers demand.
std::size_t PinRefHash::operator()(const PinRef& p) const noexcept {
    const std::size_t a = std::hash<std::uint32_t>{}(p.node);
    const std::size_t b = std::hash<std::string>{}(p.pin);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

// The same mixing with `from` first, so a wire and its reverse normally hash differently, and a
// wire whose two ends are equal doesn't collapse to zero.
std::size_t LinkHash::operator()(const Link& l) const noexcept {
    const std::size_t a = PinRefHash{}(l.from);
    const std::size_t b = PinRefHash{}(l.to);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

// ---- Records ---------------------------------------------------------------------

Result<void> read_json(Reader& in, NodeTarget& out) {
    // Accepts three forms: "SelfObject", {"SelfObject": null} and {"Picked": "Door/Hinge"}.
    // Looking at the next token before consuming it lets each error name what was found in its
    // place.
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t == Token::End) return in.peek_error(syntax::eof_value);
    if (*t == Token::String) {
        auto s = in.read_string();
        if (!s) return Fail(std::move(s.error()));
        if (*s == target_names[0]) {
            out = NodeTarget::self_object();
            return {};
        }
        // A bare "Picked" is a known name that lacks its path, so it is reported as the wrong form
        // and not as an unknown variant.
        if (*s == target_names[1])
            return in.invalid_type(Unexpected::other("unit variant"), "newtype variant");
        return in.unknown_variant(*s, target_names);
    }
    if (*t != Token::Object) return in.invalid_type_here("enum NodeTarget");
    if (auto r = in.begin_object(); !r) return r;
    auto k = in.peek();
    if (!k) return Fail(std::move(k.error()));
    // An empty object names no variant, so it is refused before a key is asked for.
    if (*k == Token::ObjectEnd) return in.peek_error(syntax::expected_value);
    if (*k == Token::End) return in.peek_error(syntax::eof_value);
    if (*k != Token::String) return in.invalid_type_here("variant identifier");
    auto key = in.next_key();
    if (!key) return Fail(std::move(key.error()));
    if (!*key) return in.peek_error(syntax::expected_value);
    if (**key == target_names[0]) {
        auto v = in.peek();
        if (!v) return Fail(std::move(v.error()));
        if (*v == Token::End) return in.peek_error(syntax::eof_value);
        if (*v != Token::Null) return in.invalid_type_here("unit");
        if (auto r = in.read_null(); !r) return r;
        out = NodeTarget::self_object();
    } else if (**key == target_names[1]) {
        // Read into a local first, so a path that fails to read leaves `out` alone.
        std::string path;
        if (auto r = zuv_json::read_string(in, path); !r) return r;
        out = NodeTarget::picked_path(std::move(path));
    } else {
        return in.unknown_variant(**key, target_names);
    }
    // The object must close after its single member; a second member is an error. By now `out` is
    // already set, so a caller must not use it when the read fails.
    auto e = in.peek();
    if (!e) return Fail(std::move(e.error()));
    if (*e == Token::End) return in.error(syntax::eof_object);
    if (*e != Token::ObjectEnd) return in.error(syntax::expected_value);
    return in.end_object();
}

void write_json(Writer& out, const NodeTarget& target) {
    // The object form with null is read but never written, so such a file comes out with the plain
    // string once saved. Returning here also guarantees that `picked` holds a path when it is
    // dereferenced below.
    if (target.is_self()) {
        out.string(target_names[0]);
        return;
    }
    out.begin_object();
    out.key(target_names[1]);
    out.string(*target.picked);
    out.end_object();
}

Result<void> read_json(Reader& in, PinRef& out) {
    return pin_record().read(in, out);
}
void write_json(Writer& out, const PinRef& pin) {
    pin_record().write(out, pin);
}
Result<void> read_json(Reader& in, Link& out) {
    return link_record().read(in, out);
}
void write_json(Writer& out, const Link& link) {
    link_record().write(out, link);
}
Result<void> read_json(Reader& in, Variable& out) {
    return variable_record().read(in, out);
}
void write_json(Writer& out, const Variable& variable) {
    variable_record().write(out, variable);
}
Result<void> read_json(Reader& in, Node& out) {
    return node_record().read(in, out);
}
void write_json(Writer& out, const Node& node) {
    node_record().write(out, node);
}
Result<void> read_json(Reader& in, Graph& out) {
    return graph_record().read(in, out);
}
void write_json(Writer& out, const Graph& graph) {
    graph_record().write(out, graph);
}

// ---- Files ---------------------------------------------------------------------

Result<Graph> Graph::read_json(std::string_view text) {
    return zuv_json::from_text<Graph>(text);
}

std::string Graph::write_json() const {
    std::string text = zuv_json::to_text(*this);
    text.push_back('\n');
    return text;
}

Result<std::string> Graph::save_text() const {
    // Checked before any text is made, so a refused document yields no partial output. A node with
    // id 3 and an infinite typed-in speed is reported as node 3, member "inputs.speed"; a finding
    // without a node comes from a variable.
    if (auto bad = find_non_finite(*this)) {
        if (bad->node) {
            return zuv_base::fail(
                "the Diagram can't be saved: node {} holds a number that is not finite in {}",
                *bad->node, bad->member);
        }
        return zuv_base::fail("the Diagram can't be saved: {} holds a number that is not finite",
                              bad->member);
    }
    return write_json();
}

// Stops at the first finding: nodes in list order, each with its position before its typed-in
// values, and variables last. Wires hold no floats and need no check.
std::optional<NonFinite> find_non_finite(const Graph& graph) {
    for (const auto& node : graph.nodes) {
        if (!std::isfinite(node.pos.x) || !std::isfinite(node.pos.y))
            return NonFinite{node.id, "pos"};
        for (const auto& [pin, value] : node.inputs)
            if (!finite_value(value)) return NonFinite{node.id, "inputs." + pin};
    }
    for (const auto& v : graph.variables)
        if (!finite_value(v.default_value)) return NonFinite{std::nullopt, "variables." + v.name};
    return std::nullopt;
}

// ---- Editing -------------------------------------------------------------------

void Graph::connect(PinRef from, PinRef to, bool execution) {
    // An execution output leads to one place, though several wires may enter the same execution
    // input; a value input has one source, though its output may feed many. The caller decides
    // which case applies, as the pins are not looked up here. Both pins are taken by value, so
    // they stay intact even if they were copied from a wire that is erased now.
    if (execution)
        remove_links_from(from);
    else
        remove_links_to(to);
    links.push_back({std::move(from), std::move(to)});
}

std::uint32_t Graph::add_node(Node node) {
    constexpr std::uint32_t last = 0xffffffffu;
    std::uint32_t largest = 0;
    // A file may hold ids above next_id, so the counter alone isn't enough. With next_id 0 and
    // nodes 4 and 7 the new id is 8; with next_id 12 and the same nodes it is 13, so the ids of
    // removed nodes are not handed out again.
    for (const auto& n : nodes) largest = std::max(largest, n.id);
    const std::uint32_t top = std::max(next_id, largest);
    std::uint32_t id = 0;
    if (top < last) {
        id = top + 1;
    } else {
        // The counter has run out: take the lowest id not in use rather than
        // wrap around onto ids that wires already name.
        std::vector<std::uint32_t> used;
        used.reserve(nodes.size());
        for (const auto& n : nodes) used.push_back(n.id);
        std::sort(used.begin(), used.end());
        id = 1;
        // Walks the sorted ids to the first gap. With 1, 2, 4 and 0xffffffff in use, the candidate
        // goes from 1 to 2 to 3, and 4 ends the search with 3. Repeated ids and an id of 0 match
        // no candidate and are passed over.
        for (std::uint32_t u : used) {
            if (u == id) ++id;
            if (u > id) break;
        }
    }
    // The counter never moves back, even when a low free id was taken. The id the caller put in
    // the node is overwritten next.
    next_id = std::max(next_id, id);
    node.id = id;
    nodes.push_back(std::move(node));
    return id;
}

// Wires of the node stay in place; disconnect_node removes those. Every node with this id goes,
// and next_id is unchanged.
void Graph::remove_node(std::uint32_t id) {
    erase_matching(nodes, [id](const Node& n) { return n.id == id; });
}

void Graph::disconnect_node(std::uint32_t id) {
    erase_matching(links, [id](const Link& l) { return l.from.node == id || l.to.node == id; });
}

// A PinRef doesn't say whether it is an input or an output, so when a node uses one pin id on both
// sides, the wires of both are removed. The two functions below act on one side only.
void Graph::disconnect_pin(const PinRef& pin) {
    erase_matching(links, [&](const Link& l) { return l.from == pin || l.to == pin; });
}

void Graph::remove_links_from(const PinRef& pin) {
    erase_matching(links, [&](const Link& l) { return l.from == pin; });
}

void Graph::remove_links_to(const PinRef& pin) {
    erase_matching(links, [&](const Link& l) { return l.to == pin; });
}

// ---- Lookup --------------------------------------------------------------------

const Link* Graph::link_into(const PinRef& pin) const {
    for (const auto& l : links)
        if (l.to == pin) return &l;
    return nullptr;
}

const Node* Graph::find_node(std::uint32_t id) const {
    for (const auto& n : nodes)
        if (n.id == id) return &n;
    return nullptr;
}

const Variable* Graph::find_variable(std::string_view name) const {
    for (const auto& v : variables)
        if (v.name == name) return &v;
    return nullptr;
}

std::unordered_map<std::uint32_t, NodePins> Graph::pins_by_node(const GameData& data) const {
    std::unordered_map<std::uint32_t, NodePins> out;
    // Computed afresh for each node, so the map is a snapshot that no longer fits once a kind, a
    // variable or the game data changes.
    for (const auto& n : nodes) out.insert_or_assign(n.id, node_pins(n.kind, data));
    return out;
}

void Graph::seed_object_variables(std::unordered_map<std::string, Value>& table) const {
    for (const auto& v : variables) {
        if (v.scope != VariableScope::Object) continue;
        // Overwrites a value already stored under the name, so seeding a table again puts its
        // object variables back to their start values.
        table.insert_or_assign(v.name, v.default_value);
    }
}

}  // namespace zuv_diagram
