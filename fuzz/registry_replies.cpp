// The registry's replies that this round's clients read: a download's
// `Link` (first byte 0) and a Hook job's reply with its `RemoteJob`
// (otherwise). Either gives the record or one error, placed inside the
// reply when it has a place.

#include <algorithm>

#include "check.hpp"
#include "zuv_circuit/json_read.hpp"
#include "zuv_circuit/net/registry_internal.hpp"

namespace {

template <typename T>
void read(std::string_view text) {
    auto record = zuv_circuit::read_json_bytes<T>(text);
    if (record) return;
    const auto& error = record.error();
    ZUV_FUZZ_CHECK(!error.message.empty());
    const auto lines = static_cast<std::uint32_t>(std::ranges::count(text, '\n')) + 1;
    ZUV_FUZZ_CHECK(error.line <= lines, "line {} of {}", error.line, lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = zuv_fuzz::as_text(data + 1, size - 1);
    if (data[0] == 0)
        read<zuv_circuit::Link>(text);
    else
        read<zuv_circuit::JobReply>(text);
    return 0;
}
