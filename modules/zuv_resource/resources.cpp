/*
 * Turns project-relative resource paths into reads, writes, renames and removals of a game's
 * files, held either in a folder on disk or in a pack in memory. Which of the two applies hangs on
 * `packed_` alone: when it is set, reads go through `pack_lookup` to the shared table and changes
 * are refused before a path is resolved. Otherwise a path first passes `resolve_path`, which
 * checks its text and then where its links lead, and the native path it returns is what reaches
 * the file system. `relative_name` goes the other way, from a native path to a resource name.
 */
#include "zuv_resource/resources.hpp"

#include <system_error>

#include "zuv_base/utf8.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_resource/text.hpp"

namespace zuv_resource {

namespace fs = std::filesystem;
using zuv_base::Error;
using zuv_base::Result;

namespace {

constexpr const char* kPackRoot = "/game";

// Steps shared by resolution and pack lookup: surrounding white space and
// every leading '/' go.
std::string_view strip_path(std::string_view text) {
    // Trimming has to come first, because white space in front would hide a leading '/': "
    // //a.png" becomes "//a.png" and then "a.png". The result is a view into the caller's text and
    // lasts no longer than it.
    text = zuv_base::trim(text);
    while (!text.empty() && text.front() == '/') text.remove_prefix(1);
    return text;
}

// Components are compared whole, so "a..b" passes, while "a/../b" is refused even though it would
// lead back inside. Callers strip leading '/' first, so only a leading '\' is looked for here.
bool leaves_project_by_text(std::string_view rest) {
    if (!rest.empty() && rest.front() == '\\') return true;
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z'))) {
        return true;
    }
    std::size_t start = 0;
    // A start equal to size() is still valid for substr and gives one empty component, as after a
    // trailing '/'. The next step moves start to size() + 1, which ends the loop.
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = rest.size();
        if (rest.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

Error outside_error(std::string_view rest) {
    return Error::msg("resource path `{}` must stay inside the project", rest);
}

// An absolute, normalised form of a path with every link that exists
// followed, including a dangling link at the end (whose target need not
// exist yet).
fs::path follow_links(fs::path path) {
    std::error_code ec;
    if (path.empty()) path = ".";
    path = fs::absolute(path, ec);
    // The count bounds a chain that never ends: with two links naming each other no target ever
    // exists, so the other exits are not taken.
    for (int hops = 0; hops < 40; ++hops) {
        auto status = fs::symlink_status(path, ec);
        if (ec || !fs::is_symlink(status)) break;
        fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        // A relative target counts from the folder that holds the link: /p/a/l pointing at ../b
        // becomes /p/a/../b, and the ".." is settled further down.
        path = target.is_absolute() ? target : path.parent_path() / target;
        if (fs::exists(path, ec)) break;  // weakly_canonical follows the rest
    }
    // Resolves the part of the path that exists and normalises the remainder by text, so a file
    // that is yet to be created gets a location too. If that fails, the whole path is normalised
    // by text alone.
    fs::path canonical = fs::weakly_canonical(path, ec);
    if (ec) canonical = path.lexically_normal();
    return canonical;
}

// Components of a path without the empty trailing one a separator leaves.
std::vector<fs::path> components(const fs::path& path) {
    std::vector<fs::path> parts;
    for (const auto& part : path) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

// Comparing whole components keeps "/p/game2" from counting as inside "/p/game", which a plain
// text prefix would allow. A path equal to the prefix counts as inside.
bool starts_with_components(const fs::path& path, const fs::path& prefix) {
    auto whole = components(path);
    auto head = components(prefix);
    if (head.size() > whole.size()) return false;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (whole[i] != head[i]) return false;
    }
    return true;
}

// Root paths compared as the user wrote them: '\' and '/' alike, repeated and
// trailing separators ignored, letter case kept.
std::vector<std::string> root_components(const fs::path& root) {
    std::string text = root.string();
    std::vector<std::string> parts;
    // The lone "/" part keeps a rooted path apart from a relative one: "/a//b/" gives "/", "a",
    // "b", while "a/b" gives "a", "b".
    if (!text.empty() && (text.front() == '/' || text.front() == '\\')) parts.emplace_back("/");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

// The root is kept as given, neither checked nor made absolute, so a relative root is read against
// the current folder at the time of each access.
ProjectResources::ProjectResources(fs::path root) : root_(std::move(root)) {}

ProjectResources ProjectResources::from_pack(std::shared_ptr<const PackedFiles> files) {
    ProjectResources resources;
    resources.root_ = kPackRoot;
    resources.packed_ = std::move(files);
    // A null table becomes an empty one, since a null `packed_` means folder-backed and would send
    // reads to a real /game folder on disk.
    if (!resources.packed_) resources.packed_ = std::make_shared<PackedFiles>();
    return resources;
}

Result<fs::path> ProjectResources::resolve_path(std::string_view path) const {
    std::string_view rest = strip_path(path);
    if (leaves_project_by_text(rest)) return std::unexpected(outside_error(rest));
    // Joining relies on the leading '/' being gone: an absolute right-hand side would replace
    // `root_` instead of extending it. An empty path yields the root itself.
    fs::path joined = root_ / fs::path(std::string(rest));
    if (packed_) return joined;  // the pack root is a name, never a place on disk
    // The text rules cannot see links: a link inside the project may point
    // anywhere, so the location it leads to must also lie in the project.
    if (!starts_with_components(follow_links(joined), follow_links(root_))) {
        return std::unexpected(outside_error(rest));
    }
    return joined;
}

Result<std::string> normal_path(std::string_view path) {
    const std::string_view rest = strip_path(path);
    if (leaves_project_by_text(rest)) return std::unexpected(outside_error(rest));
    std::string name;
    name.reserve(rest.size());
    std::size_t start = 0;
    // Splits at '/' only and puts a separator in front of each kept component but the first:
    // "/a//./b/" is stripped to "a//./b/" and comes out as "a/b". Text with no real component
    // gives an empty name, not an error.
    while (start <= rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        const std::string_view part = rest.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!name.empty()) name += '/';
            name += part;
        }
        start = end + 1;
    }
    return name;
}

// Call only when `packed_` is set. The pointer leads into the shared table, so it is good only
// while some owner keeps that table alive.
Result<const Bytes*> ProjectResources::pack_lookup(std::string_view path) const {
    std::string name(strip_path(path));
    // Table names use '/', so "a\b" has to become "a/b" to match. The text then serves purely as a
    // key, which is why no check for ".." is made here.
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    auto it = packed_->files.find(name);
    if (it == packed_->files.end()) {
        return std::unexpected(Error("not in the game files").with_context("reading {}", path));
    }
    return &it->second;
}

Result<Bytes> ProjectResources::read_bytes(std::string_view path, std::uint64_t max_bytes) const {
    if (packed_) {
        auto found = pack_lookup(path);
        if (!found) return std::unexpected(std::move(found.error()));
        // Copies the contents out, so the caller's bytes do not depend on the table. `max_bytes`
        // applies to disk reads only.
        return **found;
    }
    auto native = resolve_path(path);
    if (!native) return std::unexpected(std::move(native.error()));
    Result<Bytes> bytes = read_file(*native, max_bytes);
    if (!bytes) bytes.error() = std::move(bytes.error()).with_context("reading {}", path);
    return bytes;
}

Result<std::string> ProjectResources::read_text(std::string_view path,
                                                std::uint64_t max_bytes) const {
    if (packed_) {
        auto found = pack_lookup(path);
        if (!found) return std::unexpected(std::move(found.error()));
        std::string_view text(reinterpret_cast<const char*>((*found)->data()), (*found)->size());
        // The check runs on a view of the packed bytes, and the string is built only once they
        // have passed.
        if (auto bad = utf8_error(text)) {
            return std::unexpected(Error(*bad).with_context("{} is not UTF-8 text", path));
        }
        return std::string(text);
    }
    auto native = resolve_path(path);
    if (!native) return std::unexpected(std::move(native.error()));
    auto bytes = read_file(*native, max_bytes);
    if (!bytes) return std::unexpected(std::move(bytes.error()).with_context("reading {}", path));
    std::string text(bytes->begin(), bytes->end());
    if (auto bad = utf8_error(text)) {
        return std::unexpected(Error(*bad).with_context("reading {}", path));
    }
    return text;
}

bool ProjectResources::is_file(std::string_view path) const {
    if (packed_) return pack_lookup(path).has_value();
    auto native = resolve_path(path);
    if (!native) return false;
    std::error_code ec;
    // status follows links, so a link is judged by what it points at, and a dangling one is no
    // file.
    auto status = fs::status(*native, ec);
    if (ec || !fs::exists(status)) return false;
    return !fs::is_directory(status) && !fs::is_symlink(status);
}

std::optional<fs::file_time_type> ProjectResources::modified_time(std::string_view path) const {
    // Packed files have no time of their own; callers get the same empty answer as for a refused
    // or missing path.
    if (packed_) return std::nullopt;
    auto native = resolve_path(path);
    if (!native) return std::nullopt;
    std::error_code ec;
    auto time = fs::last_write_time(*native, ec);
    if (ec) return std::nullopt;
    return time;
}

Result<void> ProjectResources::write_bytes(std::string_view path,
                                           std::span<const std::uint8_t> bytes) const {
    if (packed_) return zuv_base::fail("can't write {}: the game's files are read-only", path);
    auto native = resolve_path(path);
    if (!native) return std::unexpected(std::move(native.error()));
    std::error_code ec;
    // A link inside the project is written through to its target, which the
    // resolution has already placed inside the project.
    fs::path target = *native;
    if (fs::is_symlink(fs::symlink_status(target, ec))) target = follow_links(target);
    if (target.has_parent_path()) {
        // Missing parent folders are made on the way: writing "a/b/c.txt" creates a and a/b when
        // needed.
        fs::create_directories(target.parent_path(), ec);
        if (ec) return std::unexpected(system_error(ec));
    }
    auto written = write_file_replacing(target, bytes);
    if (!written)
        return std::unexpected(std::move(written.error()).with_context("writing {}", path));
    return {};
}

Result<void> ProjectResources::write_bytes(std::string_view path, std::string_view text) const {
    // The span covers the text's own memory, without a copy, and its type selects the overload
    // above.
    return write_bytes(path,
                       std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<void> ProjectResources::rename(std::string_view from, std::string_view to) const {
    if (packed_) return zuv_base::fail("can't rename {}: the game's files are read-only", from);
    auto source = resolve_path(from);
    if (!source) return std::unexpected(std::move(source.error()));
    auto target = resolve_path(to);
    if (!target) return std::unexpected(std::move(target.error()));
    std::error_code ec;
    // symlink_status does not follow the target, so even a dangling link there counts as taken.
    // When equivalent fails it returns false, and the rename is refused as well.
    if (fs::exists(fs::symlink_status(*target, ec)) && !fs::equivalent(*source, *target, ec)) {
        return zuv_base::fail("{} already exists", strip_path(to));
    }
    fs::rename(*source, *target, ec);
    if (ec) return std::unexpected(system_error(ec));
    return {};
}

Result<void> ProjectResources::remove(std::string_view path) const {
    if (packed_) return zuv_base::fail("can't remove {}: the game's files are read-only", path);
    auto native = resolve_path(path);
    if (!native) return std::unexpected(std::move(native.error()));
    std::error_code ec;
    const auto status = fs::symlink_status(*native, ec);
    // Both checks are needed because fs::remove would delete an empty folder and would report a
    // missing file without an error. The status is that of a link itself, so a link to a folder
    // can still be removed.
    if (!ec && fs::is_directory(status)) ec = std::make_error_code(std::errc::is_a_directory);
    if (!ec && !fs::exists(status)) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    if (!ec) fs::remove(*native, ec);
    if (ec) return std::unexpected(system_error(ec));
    return {};
}

// Works on the text of the components and follows no links, so the path must be spelled as the
// root is. With root /p, /p/a/b.png gives "a/b.png", and /p itself gives an empty name.
std::optional<std::string> ProjectResources::relative_name(const fs::path& path) const {
    auto whole = components(path);
    auto head = components(root_);
    if (head.size() > whole.size()) return std::nullopt;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (whole[i] != head[i]) return std::nullopt;
    }
    std::string name;
    for (std::size_t i = head.size(); i < whole.size(); ++i) {
        if (!name.empty()) name += '/';
        name += zuv_base::utf8_lossy(whole[i].string());
    }
    return name;
}

// Nothing is looked up on disk, so a folder and a link to it are unequal. Pack tables compare by
// pointer: two tables with the same contents, loaded separately, are unequal too.
bool operator==(const ProjectResources& a, const ProjectResources& b) {
    return root_components(a.root_) == root_components(b.root_) && a.packed_ == b.packed_;
}

Result<ProjectResources> project_resources(const zuv_ecs::World& world) {
    auto held = world.get_resource<Resources>();
    if (!held) return zuv_base::fail("no project resources");
    return (*held).resources;
}

std::optional<std::string_view> file_extension(std::string_view name) {
    std::size_t slash = name.rfind('/');
    // Cutting to the last component first keeps a dot in a folder name from counting:
    // "v1.2/readme" has no extension. "a.tar.gz" gives "gz", ".env" gives none, and "a." gives an
    // empty extension, which is not the same as none.
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last == "..") return std::nullopt;
    std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return last.substr(dot + 1);
}

}  // namespace zuv_resource
