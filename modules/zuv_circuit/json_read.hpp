#pragma once
// Where every reading of a registry answer or a receipt starts. Each reads
// one record T and then accepts only white space (space, tab, carriage
// return, line feed) up to the end; anything else fails with "trailing
// characters" at that byte. The result is the whole record or one reading
// error with its line and column, never part of a record.
//
// read_json_stream<T>: a body as it arrives (Page, HookPage, ReleaseList,
//   HookReleaseList); the stream is read only as far as needed on failure.
// read_json_bytes<T>: a complete byte buffer, its strings tested as UTF-8
//   (NativeReceipt and the four registry answers).
// read_json_text<T>: a complete text already known to be UTF-8 (Receipt,
//   ErrorBody, JobReply).

#include <concepts>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "zuv_circuit/json_records.hpp"
#include "zuv_json/byte_source.hpp"
#include "zuv_json/source_reader.hpp"

namespace zuv_circuit {

namespace detail {
template <typename T, typename Reader>
JsonResult<T> read_whole(Reader& in) {
    auto value = in.template read_record<T>();
    if (!value) return value;
    if (auto end = in.finish(); !end) return JsonFail(std::move(end.error()));
    return value;
}
}  // namespace detail

template <typename T, typename Stream>
requires std::derived_from<Stream, zuv_json::ByteStream> JsonResult<T> read_json_stream(
    Stream stream) {
    zuv_json::JsonStreamReader in(static_cast<zuv_json::ByteStream&>(stream));
    return detail::read_whole<T>(in);
}

template <typename T>
JsonResult<T> read_json_bytes(std::span<const std::byte> bytes) {
    zuv_json::JsonBytesReader in(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        zuv_json::BytesSource::Flavour::Bytes);
    return detail::read_whole<T>(in);
}

// The same over bytes held in a string (a body read whole).
template <typename T>
JsonResult<T> read_json_bytes(std::string_view bytes) {
    return read_json_bytes<T>(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

template <typename T>
JsonResult<T> read_json_text(std::string_view text) {
    zuv_json::JsonBytesReader in(text, zuv_json::BytesSource::Flavour::Text);
    return detail::read_whole<T>(in);
}

}  // namespace zuv_circuit
