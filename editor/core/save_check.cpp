#include "zuv_editor_core/save_check.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "zuv_base/file_read.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;
using zuv_base::Result;

namespace {

// The file at `path` now, read no further than `limit` bytes; none for a
// game served from its pack, which is never written, and for a path that
// holds something other than a file.
Result<std::optional<DiskVersion>> look_at(const zuv_resource::ProjectResources& resources,
                                           std::string_view path, std::uint64_t limit) {
    if (resources.is_packed()) return std::optional<DiskVersion>{};
    auto native = resources.resolve_path(path);
    if (!native) return std::unexpected(std::move(native.error()));
    std::error_code code;
    const fs::file_status status = fs::symlink_status(*native, code);
    if (status.type() == fs::file_type::not_found) return std::optional<DiskVersion>{DiskVersion{}};
    // A folder or a device holds no text to compare: the write says what
    // it makes of it.
    if (!fs::is_regular_file(fs::status(*native, code))) return std::optional<DiskVersion>{};
    auto read = zuv_base::read_regular_text_start(*native, limit);
    if (!read) return std::unexpected(read.error().with_context("reading {}", path));
    DiskVersion version{.exists = true, .start = std::move(read->text), .cut = read->cut};
    version.size = version.start.size();
    if (version.cut) {
        const std::uintmax_t size = fs::file_size(*native, code);
        version.size = code ? version.size + 1 : size;
    }
    return std::optional<DiskVersion>{std::move(version)};
}

bool holds(const DiskVersion& disk, std::string_view text) {
    return disk.exists && !disk.cut && disk.start == text;
}

// Whether the disk holds the known text (none: no file) or the one to be
// written; the version seen, none when nothing was looked at.
struct Verdict {
    bool unchanged = true;
    std::optional<DiskVersion> seen;
};

Result<Verdict> compare(const zuv_resource::ProjectResources& resources, std::string_view path,
                        const std::optional<std::string_view>& known, std::string_view writing) {
    const std::uint64_t limit = std::max(known ? known->size() : 0, writing.size());
    auto disk = look_at(resources, path, limit);
    if (!disk) return std::unexpected(std::move(disk.error()));
    if (!*disk) return Verdict{};
    const bool as_known = known ? holds(**disk, *known) : !(*disk)->exists;
    return Verdict{as_known || holds(**disk, writing), std::move(*disk)};
}

}  // namespace

std::string changed_elsewhere_message(std::string_view path) {
    return fmt::format("Another program changed {}; saving again replaces that version.", path);
}

Result<void> check_before_save(const zuv_resource::ProjectResources& resources,
                               std::string_view path, const std::optional<std::string_view>& known,
                               std::string_view writing, std::optional<OutsideChange>& refused) {
    auto verdict = compare(resources, path, known, writing);
    if (!verdict) return std::unexpected(std::move(verdict.error()));
    if (verdict->unchanged || (refused && refused->seen == verdict->seen)) {
        refused.reset();
        return {};
    }
    refused = OutsideChange{std::move(*verdict->seen)};
    return zuv_base::fail("{}", changed_elsewhere_message(path));
}

Result<void> check_before_interface_save(const zuv_resource::ProjectResources& resources,
                                         std::string_view path, std::string_view known,
                                         std::string_view writing) {
    auto verdict = compare(resources, path, known, writing);
    if (!verdict) return std::unexpected(std::move(verdict.error()));
    if (verdict->unchanged) return {};
    return zuv_base::fail("{} changed on disk. Copy your edits before reopening it.", path);
}

}  // namespace zuv_editor
