#pragma once
// The two byte sources of the record readers (source_reader.hpp).
//
// StreamSource takes bytes one at a time from a ByteStream as they arrive,
// with one byte of look-ahead. The position is counted when a byte is first
// looked at, so an error about a byte names that byte's own column, and an
// error raised after a byte was only looked at counts it too.
//
// BytesSource reads a complete input in memory. It keeps only an offset;
// line and column are worked out from it when an error is built: the
// current position is the offset itself (the column of the last byte
// consumed), the peek position the offset plus one (the looked-at byte's own
// column), capped at the input's length.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zuv_base/utf8.hpp"
#include "zuv_json/json_error.hpp"
#include "zuv_json/reader.hpp"

namespace zuv_json {

using zuv_base::append_utf8;

// A readable byte stream, such as the body of an HTTP answer.
class ByteStream {
  public:
    struct Outcome {
        enum class Status : std::uint8_t {
            Read,         // `count` bytes were read; 0 means the end of the stream
            Interrupted,  // nothing happened; the read may simply be repeated
            Failed,       // the stream is broken; `failure` says why
        };
        Status status = Status::Read;
        std::size_t count = 0;
        std::string failure;
    };

    virtual ~ByteStream() = default;
    // Reads at most `into.size()` bytes.
    virtual Outcome read(std::span<char> into) = 0;
};

// A byte from peek(), or end_of_input.
inline constexpr int end_of_input = -1;

class StreamSource {
  public:
    static constexpr bool in_memory = false;
    bool checks_utf8() const { return true; }

    explicit StreamSource(ByteStream& stream) : stream_(&stream) {}

    // The next byte without consuming it. Interrupted reads are repeated; a
    // failed read is an I/O error without position.
    JsonResult<int> peek() {
        if (has_ahead_) return ahead_;
        return fetch();
    }
    // Consumes the byte that peek() returned.
    void discard() { has_ahead_ = ahead_ == end_of_input; }

    Position position() const { return {line_, column_}; }
    Position peek_position() const { return position(); }

  private:
    JsonResult<int> fetch();

    ByteStream* stream_;
    int ahead_ = end_of_input;
    bool has_ahead_ = false;
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 0;
};

class BytesSource {
  public:
    static constexpr bool in_memory = true;

    enum class Flavour : std::uint8_t {
        Text,   // already valid UTF-8: strings are not tested again
        Bytes,  // any bytes: every string is tested as UTF-8
    };

    // The input must outlive the source.
    BytesSource(std::string_view input, Flavour flavour) : input_(input), flavour_(flavour) {}

    bool checks_utf8() const { return flavour_ == Flavour::Bytes; }

    JsonResult<int> peek() const {
        if (offset_ == input_.size()) return end_of_input;
        return static_cast<unsigned char>(input_[offset_]);
    }
    void discard() {
        if (offset_ < input_.size()) ++offset_;
    }

    Position position() const { return position_of(offset_); }
    Position peek_position() const { return position_of(std::min(offset_ + 1, input_.size())); }

    // For the string fast path: the unread input, and moving past part of it.
    std::string_view rest() const { return input_.substr(offset_); }
    void advance(std::size_t count) { offset_ = std::min(offset_ + count, input_.size()); }
    std::size_t offset() const { return offset_; }

  private:
    Position position_of(std::size_t index) const;

    std::string_view input_;
    Flavour flavour_;
    std::size_t offset_ = 0;
};

}  // namespace zuv_json
