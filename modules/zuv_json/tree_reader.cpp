/*
 * Walks a tree already in memory through the Reader calls, so code written to read JSON text can
 * read it too. next_ is the value waiting to be read, and stack_ has one frame for each array or
 * object now open. next_element and next_key put a child into next_; a scalar read, a begin call,
 * read_value, read_variant or skip_value takes it by setting the kind to None. A child must be
 * taken before the next is asked for, and a frame stays on stack_ until its end call succeeds.
 * Nodes and frames point into the tree; only read_value copies values out.
 */
#include "zuv_json/tree_reader.hpp"

#include <fmt/format.h>

namespace zuv_json {

TreeReader::TreeReader(const Value& root, Position anchor) : anchor_(anchor) {
    next_.kind = Node::Kind::Value;
    next_.value = &root;
}

TreeReader TreeReader::document(const Value& root) {
    TreeReader reader(root);
    // The flag changes nothing but the wording of the length errors in end_array and end_object.
    reader.document_ = true;
    return reader;
}

TreeReader::TreeReader(std::span<const Member> held_object, Position anchor) : anchor_(anchor) {
    next_.kind = Node::Kind::HeldObject;
    next_.members = held_object;
}

TreeReader::TreeReader(std::span<const Value> held_array, Position anchor) : anchor_(anchor) {
    next_.kind = Node::Kind::HeldArray;
    next_.elements = held_array;
}

Token TreeReader::token_of(const Node& node) const {
    switch (node.kind) {
        case Node::Kind::HeldObject:
            return Token::Object;
        case Node::Kind::HeldArray:
            return Token::Array;
        case Node::Kind::Value:
            switch (node.value->kind()) {
                case Value::Kind::Null:
                    return Token::Null;
                case Value::Kind::Bool:
                    return Token::Bool;
                case Value::Kind::U64:
                case Value::Kind::I64:
                case Value::Kind::F64:
                    return Token::Number;
                case Value::Kind::String:
                    return Token::String;
                case Value::Kind::Array:
                    return Token::Array;
                case Value::Kind::Object:
                    return Token::Object;
            }
            return Token::Null;
        case Node::Kind::None:
            break;
    }
    // With no value ahead, the answer comes from the innermost open frame, or is End once the root
    // is used up. In an array of 3, an index of 2 gives Comma and an index of 3 gives ArrayEnd.
    if (stack_.empty()) return Token::End;
    const Frame& f = stack_.back();
    const std::size_t size = f.is_object ? f.members.size() : f.elements.size();
    if (f.index < size) return Token::Comma;
    return f.is_object ? Token::ObjectEnd : Token::ArrayEnd;
}

// Reports calls made in the wrong order, such as asking for an element while the previous one is
// still unread, as opposed to data of the wrong type.
Fail TreeReader::misuse() const {
    return error("JSON tree read out of step");
}

Result<Token> TreeReader::peek() {
    return token_of(next_);
}

Result<void> TreeReader::read_null() {
    // The kind has to be tested first: for a held object or array, next_.value is null.
    if (next_.kind != Node::Kind::Value || !next_.value->is_null())
        return invalid_type_here("unit");
    next_.kind = Node::Kind::None;
    return {};
}

Result<bool> TreeReader::read_bool() {
    if (next_.kind != Node::Kind::Value || !next_.value->is_bool())
        return invalid_type_here("a boolean");
    // Clearing the kind leaves next_.value pointing at the node, so the line below can still read
    // it.
    next_.kind = Node::Kind::None;
    return *next_.value->if_bool();
}

Result<Number> TreeReader::read_number() {
    if (next_.kind != Node::Kind::Value || !next_.value->is_number())
        return invalid_type_here("a number");
    next_.kind = Node::Kind::None;
    const Value& v = *next_.value;
    if (const auto* u = v.if_u64()) return Number::of_u64(*u);
    if (const auto* i = v.if_i64()) return Number::of_i64(*i);
    // is_number() held and both integer kinds are ruled out, so this is F64 and the pointer is not
    // null.
    return Number::of_f64(*v.if_f64());
}

Result<std::string_view> TreeReader::read_string() {
    if (next_.kind != Node::Kind::Value || !next_.value->is_string())
        return invalid_type_here("a string");
    next_.kind = Node::Kind::None;
    // The view points at the string inside the tree, so later reads do not disturb it.
    return std::string_view(*next_.value->if_string());
}

Result<void> TreeReader::begin_array() {
    Frame f;
    if (next_.kind == Node::Kind::HeldArray) {
        f.elements = next_.elements;
    } else if (next_.kind == Node::Kind::Value && next_.value->is_array()) {
        f.elements = *next_.value->if_array();
    } else {
        return invalid_type_here("a sequence");
    }
    // The array itself counts as taken from here on; next_element refuses to run while a value is
    // still ahead.
    next_.kind = Node::Kind::None;
    stack_.push_back(f);
    return {};
}

Result<bool> TreeReader::next_element() {
    if (stack_.empty() || stack_.back().is_object || next_.kind != Node::Kind::None)
        return misuse();
    Frame& f = stack_.back();
    // The frame stays open at the end of the array, so asking again gives false again until
    // end_array closes it.
    if (f.index == f.elements.size()) return false;
    next_.kind = Node::Kind::Value;
    // index counts the elements handed out, which end_array compares with the size and uses in its
    // message.
    next_.value = &f.elements[f.index++];
    return true;
}

Result<void> TreeReader::end_array() {
    if (stack_.empty() || stack_.back().is_object) return misuse();
    const Frame f = stack_.back();
    // Five elements with two handed out give a length of 5 and an expectation of 2 elements. The
    // frame is not popped on this path.
    if (f.index < f.elements.size()) {
        if (document_) return invalid_length(f.elements.size(), "fewer elements in array");
        return invalid_length(f.elements.size(), message::elements_in_sequence(f.index));
    }
    stack_.pop_back();
    next_.kind = Node::Kind::None;
    return {};
}

Result<void> TreeReader::begin_object() {
    Frame f;
    f.is_object = true;
    if (next_.kind == Node::Kind::HeldObject) {
        // Held members come in document order and may repeat a key, and next_key then returns each
        // occurrence. Members of an Object are sorted and unique.
        f.members = next_.members;
    } else if (next_.kind == Node::Kind::Value && next_.value->is_object()) {
        f.members = next_.value->if_object()->members();
    } else {
        return invalid_type_here("a map");
    }
    next_.kind = Node::Kind::None;
    stack_.push_back(f);
    return {};
}

Result<std::optional<std::string_view>> TreeReader::next_key() {
    if (stack_.empty() || !stack_.back().is_object || next_.kind != Node::Kind::None)
        return misuse();
    Frame& f = stack_.back();
    if (f.index == f.members.size()) return std::optional<std::string_view>();
    const Member& m = f.members[f.index++];
    // The member's value is ahead as soon as its key is returned, and must be read or skipped
    // before the next call.
    next_.kind = Node::Kind::Value;
    next_.value = &m.second;
    return std::optional<std::string_view>(m.first);
}

Result<void> TreeReader::end_object() {
    if (stack_.empty() || !stack_.back().is_object) return misuse();
    const Frame f = stack_.back();
    if (f.index < f.members.size()) {
        if (document_) return invalid_length(f.members.size(), "fewer elements in map");
        // The singular is for exactly one member read: of three members, reading 1 gives "1
        // element in map", while reading 0 or 2 gives "0 elements" or "2 elements".
        return invalid_length(f.members.size(), f.index == 1
                                                    ? std::string("1 element in map")
                                                    : fmt::format("{} elements in map", f.index));
    }
    stack_.pop_back();
    next_.kind = Node::Kind::None;
    return {};
}

Result<Value> TreeReader::read_value() {
    // The node is copied before the kind is cleared, because the switch still needs the original
    // kind.
    const Node node = next_;
    next_.kind = Node::Kind::None;
    switch (node.kind) {
        case Node::Kind::Value:
            return Value(*node.value);
        case Node::Kind::HeldObject:
            // from_members sorts the copied members and keeps the last of equal keys, so the
            // result meets Object's ordering rule even when the held span does not.
            return Value(Object::from_members(
                std::vector<Member>(node.members.begin(), node.members.end())));
        case Node::Kind::HeldArray:
            return Value(Value::Array(node.elements.begin(), node.elements.end()));
        case Node::Kind::None:
            break;
    }
    return misuse();
}

Result<void> TreeReader::skip_value() {
    if (next_.kind == Node::Kind::None) return misuse();
    // The whole subtree is passed over without being visited, whatever its size.
    next_.kind = Node::Kind::None;
    return {};
}

// Buffered content names enumeration values as a string or a map of one
// key; its messages differ from the text reader's.
Result<std::size_t> TreeReader::read_variant(std::span<const std::string_view> names) {
    // Gives the position in names, or names.size() when the name is not there; both callers below
    // test for that value.
    const auto index_of = [&](std::string_view name) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return i;
        }
        return names.size();
    };
    std::span<const Member> members;
    if (next_.kind == Node::Kind::HeldObject) {
        members = next_.members;
    } else if (next_.kind == Node::Kind::Value && next_.value->is_object()) {
        members = next_.value->if_object()->members();
    } else if (next_.kind == Node::Kind::Value && next_.value->is_string()) {
        next_.kind = Node::Kind::None;
        const std::string& s = *next_.value->if_string();
        const std::size_t i = index_of(s);
        if (i == names.size()) return unknown_variant(s, names);
        return i;
    } else if (next_.kind == Node::Kind::Value) {
        return invalid_type(Unexpected::of(*next_.value), "string or map");
    } else if (next_.kind == Node::Kind::HeldArray) {
        return invalid_type(Unexpected::sequence(), "string or map");
    } else {
        return misuse();
    }
    // For held members this counts occurrences, so the same key given twice is refused as well.
    if (members.size() != 1) return invalid_value(Unexpected::map(), "map with a single key");
    next_.kind = Node::Kind::None;
    const std::size_t i = index_of(members[0].first);
    if (i == names.size()) return unknown_variant(members[0].first, names);
    // The key alone selects the variant, so its value must be null: {"red": null} gives the same
    // index as "red", while {"red": 1} fails. An unknown key is reported before its value is
    // looked at.
    if (!members[0].second.is_null())
        return invalid_type(Unexpected::of(members[0].second), "unit");
    return i;
}

}  // namespace zuv_json
