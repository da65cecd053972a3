#pragma once
// What the registry calls, the downloads and the job calls share: the
// reading limits, the error records built from a reply or its absence, and
// the reader of the download link.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "zuv_circuit/net/registry.hpp"
#include "zuv_json/record_table.hpp"

namespace zuv_circuit::detail {

inline constexpr std::uint64_t error_body_limit = 10 * 1024 * 1024;
inline constexpr std::uint64_t reply_limit = 32 * 1024 * 1024;
// The largest declared length read into memory before decoding: a third
// of the reply limit, rounded down.
inline constexpr std::uint64_t buffered_reply_limit = reply_limit / 3;

// "network", status 0: no usable reply.
RegistryError network_error(std::string_view description);

// The error of a reply outside 200-299 whose body, read under its limit, is
// `body` (empty when it could not be read): the service's own code and
// message when the body is an ErrorBody, else "http_<status>".
RegistryError status_error(unsigned status, std::string_view body);

}  // namespace zuv_circuit::detail

template <>
struct zuv_json::Record<zuv_circuit::Link> {
    using T = zuv_circuit::Link;
    static constexpr std::string_view name = "struct Link";
    static constexpr bool closed = false;
    static constexpr std::tuple fields{required("url", &T::url), required("size", &T::size)};
};
