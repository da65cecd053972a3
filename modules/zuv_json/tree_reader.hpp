#pragma once
// The reader over a Value tree: lets every typed reader and record helper
// read from a parsed tree (an editor tree, a value held back while looking
// for a union's tag) with the same messages as from text. Errors carry the
// anchor position given at construction (normally the place in the text
// right after the held value), or no position when the tree has no text.
//
// Where a tree differs from text, it follows the buffered-content wording:
// an array with elements left unread fails with "invalid length {}, expected
// {} elements in sequence" (the count held, then the count read), an
// enumeration value that is neither a string nor a one-key object fails with
// the type error expecting "string or map", an object of several keys with
// "invalid value: map, expected map with a single key".

#include <cstddef>
#include <span>
#include <vector>

#include "zuv_json/reader.hpp"

namespace zuv_json {

class TreeReader final : public Reader {
  public:
    // The tree must outlive the reader.
    explicit TreeReader(const Value& root, Position anchor = {});
    // A reader of a whole in-memory document rather than of held-back
    // content: elements left unread in an array fail with "invalid length
    // {}, expected fewer elements in array" (the array's length), members
    // left unread in an object with "... fewer elements in map". Values held
    // back below it keep the buffered wording.
    static TreeReader document(const Value& root);
    // Reads held-back object members (document order, repeated keys kept) as
    // one object.
    TreeReader(std::span<const Member> held_object, Position anchor);
    // Reads held-back array elements as one array.
    TreeReader(std::span<const Value> held_array, Position anchor);

    Result<Token> peek() override;
    Position position() const override { return anchor_; }
    Position peek_position() const override { return anchor_; }

    Result<void> read_null() override;
    Result<bool> read_bool() override;
    Result<Number> read_number() override;
    Result<std::string_view> read_string() override;

    Result<void> begin_array() override;
    Result<bool> next_element() override;
    Result<void> end_array() override;

    Result<void> begin_object() override;
    Result<std::optional<std::string_view>> next_key() override;
    Result<void> end_object() override;

    Result<Value> read_value() override;
    Result<void> skip_value() override;
    Result<std::size_t> read_variant(std::span<const std::string_view> names) override;

  private:
    // The value ahead: a node of the tree, or one of the held-back spans.
    struct Node {
        enum class Kind : std::uint8_t { None, Value, HeldObject, HeldArray } kind = Kind::None;
        const Value* value = nullptr;
        std::span<const Member> members;
        std::span<const Value> elements;
    };
    struct Frame {
        bool is_object = false;
        std::span<const Member> members;
        std::span<const Value> elements;
        std::size_t index = 0;
    };
    Token token_of(const Node& node) const;
    Fail misuse() const;

    Node next_;
    std::vector<Frame> stack_;
    Position anchor_;
    bool document_ = false;
};

}  // namespace zuv_json
