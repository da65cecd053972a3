// The receipts installs leave: a native Circuit's ".zuv-native/receipt.json"
// (first byte 0) and a Hook's ".zuv-hook.json" (otherwise), each read from
// a file as the installed Circuit or Hook is looked at.
// - A native receipt that reads holds a release whose manifest equals
//   itself: the native check compares it with the installed one.
// - A Hook receipt that reads writes as a receipt that reads back the same.

#include <fstream>

#include "check.hpp"
#include "zuv_circuit/hook_install.hpp"
#include "zuv_circuit/json_read.hpp"
#include "zuv_circuit/manifest.hpp"
#include "zuv_circuit/native.hpp"

namespace {

namespace fs = std::filesystem;

bool same_receipt(const zuv_circuit::Receipt& a, const zuv_circuit::Receipt& b) {
    return a.id == b.id && a.version == b.version && a.sha256 == b.sha256 && a.source == b.source &&
           a.installed_at == b.installed_at;
}

const fs::path& hook_folder() {
    static auto folder = zuv_circuit::TemporaryFolder::make("zuv-fuzz-receipt-");
    ZUV_FUZZ_CHECK(folder.has_value());
    return folder->path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = zuv_fuzz::as_text(data + 1, size - 1);
    if (data[0] == 0) {
        auto receipt = zuv_circuit::read_json_bytes<zuv_circuit::NativeReceipt>(text);
        if (!receipt) {
            ZUV_FUZZ_CHECK(!receipt.error().message.empty());
            return 0;
        }
        const zuv_circuit::Manifest& manifest = receipt->release.manifest;
        ZUV_FUZZ_CHECK(zuv_circuit::manifests_equal(manifest, manifest), "{}", text);
        return 0;
    }
    std::ofstream(hook_folder() / ".zuv-hook.json", std::ios::binary | std::ios::trunc) << text;
    auto receipt = zuv_circuit::read_hook_receipt(hook_folder());
    if (!receipt) return 0;
    const std::string written = zuv_circuit::write_hook_receipt(*receipt);
    auto again = zuv_circuit::read_json_text<zuv_circuit::Receipt>(written);
    ZUV_FUZZ_CHECK(again.has_value(), "{}", written);
    ZUV_FUZZ_CHECK(same_receipt(*again, *receipt), "{}", written);
    return 0;
}
