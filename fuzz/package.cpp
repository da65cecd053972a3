// Circuit and Hook packages: gzip-compressed tar archives from the
// registry. The first byte says what the rest is: 0, the package bytes as
// downloaded; otherwise a tar archive that the target compresses itself, so
// that the fuzzer works on the tar layer's headers directly.
// - The archive unpacks into a new folder inside a temporary folder, or
//   gives one error; either way nothing appears in the temporary folder
//   but the destination, and what the destination holds is only plain
//   files and folders within the unpacking limits.

#include <zlib.h>

#include <filesystem>
#include <vector>

#include "check.hpp"
#include "zuv_circuit/native.hpp"
#include "zuv_circuit/unpack.hpp"

namespace {

namespace fs = std::filesystem;

// The bytes as one gzip member, as a package holds them.
std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> raw) {
    z_stream z{};
    ZUV_FUZZ_CHECK(deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK);
    std::vector<std::uint8_t> out(deflateBound(&z, raw.size()) + 32);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    ZUV_FUZZ_CHECK(deflate(&z, Z_FINISH) == Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void check_unpacked(const fs::path& destination) {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(destination)) {
        const fs::file_status status = entry.symlink_status();
        ZUV_FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status), "{}",
                       entry.path().string());
        if (fs::is_regular_file(status)) {
            ++files;
            bytes += entry.file_size();
        }
    }
    ZUV_FUZZ_CHECK(files <= zuv_circuit::package_limits::entries, "{} files", files);
    ZUV_FUZZ_CHECK(bytes <= zuv_circuit::package_limits::unpacked_bytes, "{} bytes", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto rest = zuv_fuzz::as_bytes(data + 1, size - 1);
    const std::vector<std::uint8_t> archive =
        data[0] == 0 ? std::vector<std::uint8_t>(rest.begin(), rest.end()) : gzip(rest);

    // One temporary folder for the run, which holds nothing but the
    // destination of the input at hand.
    static auto folder = zuv_circuit::TemporaryFolder::make("zuv-fuzz-package-");
    ZUV_FUZZ_CHECK(folder.has_value(), "no temporary folder: {}", folder.error().text());
    const fs::path destination = folder->path() / "package";
    auto unpacked = zuv_circuit::unpack_package(archive, destination);
    if (!unpacked) ZUV_FUZZ_CHECK(!unpacked.error().text().empty());

    for (const fs::directory_entry& entry : fs::directory_iterator(folder->path())) {
        ZUV_FUZZ_CHECK(entry.path() == destination, "{} appeared beside the destination",
                       entry.path().string());
    }
    if (fs::exists(destination)) check_unpacked(destination);
    fs::remove_all(destination);
    return 0;
}
