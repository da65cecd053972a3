// The registry's replies that the clients read, by the first byte: a
// download's `Link` (0), a Hook job's reply with its `RemoteJob` (1), a
// page of the Hook listing (2), a Hook's release list (3) and the body of
// a reply outside 200-299 (otherwise).
// - Each gives the record or one error, placed inside the reply when it
//   has a place.
// - The listing and the release list are read from memory or as they
//   stream in, by the length the reply declares: both ways take the same
//   replies, however the stream is cut.
// - An error body gives the service's own code and message when it reads
//   as one, else "http_<status>" and a sentence naming the status.

#include <algorithm>

#include "check.hpp"
#include "zuv_circuit/json_read.hpp"
#include "zuv_circuit/net/registry_internal.hpp"

namespace {

template <typename T>
zuv_circuit::JsonResult<T> read(std::string_view text) {
    auto record = zuv_circuit::read_json_bytes<T>(text);
    if (record) return record;
    const auto& error = record.error();
    ZUV_FUZZ_CHECK(!error.message.empty());
    const auto lines = static_cast<std::uint32_t>(std::ranges::count(text, '\n')) + 1;
    ZUV_FUZZ_CHECK(error.line <= lines, "line {} of {}", error.line, lines);
    return record;
}

// The body handed out in pieces of a length the reply's own bytes pick, as
// a network read cuts it.
struct PiecesStream final : zuv_json::ByteStream {
    std::string_view rest;
    std::size_t turn = 0;
    explicit PiecesStream(std::string_view text) : rest(text) {}
    Outcome read(std::span<char> into) override {
        const std::size_t want =
            rest.empty() ? 0 : 1 + static_cast<unsigned char>(rest[turn++ % rest.size()]) % 7;
        const std::size_t count = std::min({want, into.size(), rest.size()});
        std::copy_n(rest.data(), count, into.data());
        rest.remove_prefix(count);
        return {.status = Outcome::Status::Read, .count = count, .failure = {}};
    }
};

template <typename T>
void read_both_ways(std::string_view text) {
    const auto buffered = read<T>(text);
    const auto streamed = zuv_circuit::read_json_stream<T>(PiecesStream(text));
    ZUV_FUZZ_CHECK(buffered.has_value() == streamed.has_value(), "from memory: {}; streamed: {}",
                   buffered ? "read" : buffered.error().text(),
                   streamed ? "read" : streamed.error().text());
    if (!streamed) ZUV_FUZZ_CHECK(!streamed.error().message.empty());
}

void read_error_body(std::string_view text) {
    for (const unsigned status : {400u, 404u, 500u}) {
        const zuv_circuit::RegistryError error = zuv_circuit::detail::status_error(status, text);
        ZUV_FUZZ_CHECK(error.status == status);
        const auto body = zuv_circuit::read_json_bytes<zuv_circuit::ErrorBody>(text);
        if (body) {
            ZUV_FUZZ_CHECK(error.code == body->error.code && error.message == body->error.message);
        } else {
            ZUV_FUZZ_CHECK(error.code == fmt::format("http_{}", status), "{}", error.code);
            ZUV_FUZZ_CHECK(error.message == fmt::format("The Circuit API answered {}.", status),
                           "{}", error.message);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = zuv_fuzz::as_text(data + 1, size - 1);
    switch (data[0]) {
        case 0:
            read<zuv_circuit::Link>(text);
            break;
        case 1:
            read<zuv_circuit::JobReply>(text);
            break;
        case 2:
            read_both_ways<zuv_circuit::HookPage>(text);
            break;
        case 3:
            read_both_ways<zuv_circuit::HookReleaseList>(text);
            break;
        default:
            read_error_body(text);
            break;
    }
    return 0;
}
