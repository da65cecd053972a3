#include "zuv_base/contained_file.hpp"

#include <system_error>

#include "zuv_base/file_read.hpp"

namespace zuv_base {

namespace fs = std::filesystem;

Result<std::string> read_contained_file(const fs::path& folder, std::string_view name,
                                        std::uint64_t max_bytes) {
    std::error_code ec;
    const fs::path inside = fs::canonical(folder, ec);
    if (ec) return fail("{}", ec.message());
    const fs::path resolved = fs::canonical(inside / name, ec);
    if (ec) return fail("{}", ec.message());
    const fs::path relative = resolved.lexically_relative(inside);
    if (relative.empty() || *relative.begin() == "..") {
        return fail("{} links to {}, outside {}", name, resolved.string(), inside.string());
    }
    // The resolved path names the file itself: refusing a link there keeps
    // one swapped in after the check from leading outside.
    auto bytes = read_regular_file(resolved, max_bytes, FollowLinks::No);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    std::string text(bytes->begin(), bytes->end());
    return text;
}

}  // namespace zuv_base
