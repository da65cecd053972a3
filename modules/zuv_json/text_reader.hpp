#pragma once
// The reader over UTF-8 text held in memory (a file's content, a received
// body). It checks the JSON syntax as it goes, tracks the nesting depth
// (max_depth levels, the next one failing with "recursion limit exceeded")
// and names every problem with its line and column.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_json/reader.hpp"

namespace zuv_json {

// Whether a JSON text's arrays and objects nest deeper than max_depth, by
// one pass over its brackets outside strings that never recurses. It lets
// a caller refuse, by the rule of this reader, a document that a reader
// recursing over it (another library's) would follow off its stack. A text
// that is not JSON may be counted wrongly; reading it refuses it anyway.
bool nests_past_max_depth(std::string_view text);

class TextReader final : public Reader {
  public:
    // The text must outlive the reader.
    explicit TextReader(std::string_view text);

    Result<Token> peek() override;
    Position position() const override;
    Position peek_position() const override;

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
    void skip_whitespace() override;
    Result<void> finish() override;

    // Bytes consumed so far.
    std::size_t offset() const { return pos_; }

  private:
    Position position_of(std::size_t index) const;
    Result<void> take_colon();
    Result<void> expect_ident(std::string_view rest);
    Result<Number> parse_number();
    Result<std::string_view> parse_string(std::string& scratch);
    Result<void> parse_escape(std::string& out);
    Result<std::uint16_t> hex_escape();
    Result<void> enter(char bracket);
    Result<Value> parse_value();
    Result<void> skip_any();

    std::string_view text_;
    std::size_t pos_ = 0;
    bool colon_pending_ = false;
    int remaining_depth_ = max_depth + 1;
    // Per nesting level: no element or member read yet.
    std::vector<bool> first_;
    // Key texts that needed unescaping, one per nesting level. A key stays
    // valid while its member's value is read, however deep that goes: a
    // deque grows without moving the keys of the outer levels.
    std::deque<std::string> key_scratch_;
    std::string scratch_;
    // The elements and members of the arrays and objects being read, outer
    // levels first.
    std::vector<Value> value_stack_;
    std::vector<Member> member_stack_;
    // Line of the last computed position, to find later positions quickly.
    mutable std::size_t line_cache_index_ = 0;
    mutable std::uint32_t line_cache_line_ = 1;
    mutable std::size_t line_cache_start_ = 0;
};

}  // namespace zuv_json
