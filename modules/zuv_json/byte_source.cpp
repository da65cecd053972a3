/*
 * Reads a stream byte by byte into the look-ahead slot while counting lines and columns, and works
 * out the same kind of position from a plain offset for in-memory input.
 */
#include "zuv_json/byte_source.hpp"

#include <cstring>

namespace zuv_json {

JsonResult<int> StreamSource::fetch() {
    char byte = 0;
    for (;;) {
        ByteStream::Outcome outcome = stream_->read(std::span<char>(&byte, 1));
        if (outcome.status == ByteStream::Outcome::Status::Interrupted) continue;
        if (outcome.status == ByteStream::Outcome::Status::Failed) {
            return JsonFail(JsonError::io(std::move(outcome.failure)));
        }
        has_ahead_ = true;
        // Neither line nor column moves at the end of the stream, as no byte was seen.
        if (outcome.count == 0) {
            ahead_ = end_of_input;
            return ahead_;
        }
        ahead_ = static_cast<unsigned char>(byte);
        if (byte == '\n') {
            ++line_;
            column_ = 0;
        } else {
            ++column_;
        }
        return ahead_;
    }
}

Position BytesSource::position_of(std::size_t index) const {
    std::uint32_t line = 1;
    std::size_t line_start = 0;
    const char* base = input_.data();
    std::size_t i = 0;
    while (i < index) {
        const void* nl = std::memchr(base + i, '\n', index - i);
        if (!nl) break;
        i = static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1;
        ++line;
        line_start = i;
    }
    return Position{line, static_cast<std::uint32_t>(index - line_start)};
}

}  // namespace zuv_json
