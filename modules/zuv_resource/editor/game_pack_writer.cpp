/*
 * Turns a project folder into the bytes of one game pack. A recursive walk gathers pairs of pack
 * name and native path; write() then sorts them, refuses bad or repeated names and appends each
 * file's contents. Paths are compared in canonical form, with links resolved, to decide what
 * belongs in the pack, but pack names come from the path as it was walked. The first error ends
 * the export, and no partial pack is returned.
 */
#include "zuv_resource/editor/game_pack_writer.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include "zuv_base/utf8.hpp"
#include "zuv_resource/game_pack.hpp"
#include "zuv_resource/text.hpp"

namespace zuv_resource {

namespace fs = std::filesystem;
using zuv_base::Error;
using zuv_base::Result;

namespace {

using FileList = std::vector<std::pair<std::string, fs::path>>;

// Compares whole components, so "/p/game" is a prefix of "/p/game/a" but not of "/p/game2/a",
// which a plain string comparison would accept.
bool starts_with_components(const fs::path& path, const fs::path& prefix) {
    auto it = path.begin();
    for (const auto& part : prefix) {
        if (part.empty()) continue;  // a trailing separator
        if (it == path.end() || *it != part) return false;
        ++it;
    }
    return true;
}

// Applied to each entry before its type is known, so a plain file called "build" is left out as
// well as a folder.
bool left_out_by_name(std::string_view name) {
    return (!name.empty() && name.front() == '.') || name == "build" || name == "target" ||
           name == "export";
}

// State shared by all levels of one recursive walk. The reference members belong to the caller and
// must outlive it.
struct Walk {
    const fs::path& project;
    fs::path canonical_project;
    const std::vector<fs::path>& leave_out;
    FileList& files;
    // Holds just the folders between the start and the current one, not all those visited. Two
    // links to the same folder are therefore both walked, while a link to a folder still open is
    // skipped.
    std::vector<fs::path> open_folders;  // canonical folders on the current path down

    // Calls itself for each folder and appends to the shared list. After a failure the list keeps
    // what was found so far, so the caller must check the result before using it.
    Result<void> collect(const fs::path& folder) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec)
            return std::unexpected(system_error(ec).with_context("reading {}", folder.string()));
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const fs::path& path = it->path();
            std::string name = zuv_base::utf8_lossy(path.filename().string());
            if (left_out_by_name(name)) continue;

            std::error_code canon_ec;
            fs::path canonical = fs::canonical(path, canon_ec);
            std::error_code link_ec;
            if (canon_ec && fs::is_symlink(fs::symlink_status(path, link_ec)))
                continue;  // dangling
            if (!canon_ec) {
                // A link that leads out of the project would carry a file of
                // the user's (a key, a document) into the exported game.
                if (!starts_with_components(canonical, canonical_project)) continue;
                // Both sides are canonical, so a link that leads into an excluded folder is left
                // out too.
                bool excluded = std::any_of(
                    leave_out.begin(), leave_out.end(),
                    [&](const fs::path& e) { return starts_with_components(canonical, e); });
                if (excluded) continue;
            }

            std::error_code status_ec;
            // status() follows links, so a link to a folder is walked like a folder.
            if (fs::is_directory(fs::status(path, status_ec))) {
                if (canon_ec) continue;
                if (std::find(open_folders.begin(), open_folders.end(), canonical) !=
                    open_folders.end()) {
                    continue;  // a link cycle
                }
                open_folders.push_back(canonical);
                // Goes on with the path as walked, not the canonical one, so that files below a
                // link are named after the link's place in the project.
                auto inner = collect(path);
                open_folders.pop_back();
                if (!inner) return inner;
                continue;
            }

            if (!starts_with_components(path, project)) return zuv_base::fail("prefix not found");
            // Steps over as many components as the project path has; what is left is the pack
            // name. With project "/p/game/" the file "/p/game/a/b.png" becomes "a/b.png". The
            // empty component after a trailing separator is not counted, as the file's path has no
            // match for it.
            auto part = path.begin();
            for (const auto& head : project) {
                if (!head.empty()) ++part;
            }
            std::string pack_name;
            for (; part != path.end(); ++part) {
                std::string component = zuv_base::utf8_lossy(part->string());
                // '/' separates the components of a pack name, so a component containing one would
                // read as two.
                if (component.find('/') != std::string::npos) {
                    return zuv_base::fail("bad file name {}", path.string());
                }
                if (!pack_name.empty()) pack_name += '/';
                pack_name += component;
            }
            files.emplace_back(std::move(pack_name), path);
        }
        return {};
    }
};

// Writes the lowest byte first whatever the machine's byte order: 258 becomes 2, 1, 0, 0.
void append_u32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// The folder must be spelled with the project path in front, as given, because the pack names are
// cut by counting the project's components.
Result<void> GamePack::collect_files(const fs::path& project, const fs::path& folder,
                                     const std::vector<fs::path>& leave_out, FileList& files) {
    std::error_code ec;
    fs::path canonical_project = fs::canonical(project, ec);
    if (ec) return std::unexpected(system_error(ec).with_context("reading {}", project.string()));
    Walk walk{project, canonical_project, leave_out, files, {}};
    fs::path canonical_folder = fs::canonical(folder, ec);
    // The start folder counts as open, so a link back to it is not entered.
    if (!ec) walk.open_folders.push_back(canonical_folder);
    return walk.collect(folder);
}

Result<Bytes> GamePack::write(const fs::path& project, const std::vector<fs::path>& leave_out) {
    std::vector<fs::path> canonical_leave_out;
    for (const auto& path : leave_out) {
        std::error_code ec;
        fs::path canonical = fs::canonical(path, ec);
        // A path that cannot be resolved, such as one that does not exist, is dropped from the
        // exclusions and is no error.
        if (!ec) canonical_leave_out.push_back(std::move(canonical));
    }

    FileList files;
    auto collected = collect_files(project, project, canonical_leave_out, files);
    if (!collected) return std::unexpected(std::move(collected.error()));
    // Directory order is unspecified, so sorting gives the same pack order for the same files. It
    // also puts equal names side by side, which the check for repeats below relies on.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second < b.second;
    });

    // The player refuses a pack with an unsafe or repeated name; refusing it
    // here makes the export fail instead of shipping a game that never starts.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (auto refused = pack_name_error(files[i].first)) {
            return std::unexpected(std::move(*refused));
        }
        if (i > 0 && files[i].first == files[i - 1].first) {
            return zuv_base::fail("game pack lists {} twice", files[i].first);
        }
    }

    // The layout is the magic, the file count, then per file the name length, name, data length
    // and data, with all numbers in 32 bits. A file "a.txt" holding "hi" takes 4 + 5 + 4 + 2 = 15
    // bytes.
    Bytes out(kGamePackMagic.begin(), kGamePackMagic.end());
    if (files.size() > kU32Max) return zuv_base::fail("number too large to fit in target type");
    append_u32(out, static_cast<std::uint32_t>(files.size()));
    for (const auto& [name, path] : files) {
        // A file of 4 GiB or more cannot be described; find out before reading it.
        std::error_code ec;
        std::uintmax_t size = fs::file_size(path, ec);
        // A failed size query is passed over here; reading the file comes next and reports its own
        // error with the path.
        if (!ec && size > kU32Max) return zuv_base::fail("file too big for a game pack");
        auto data = read_file(path, kU32Max);
        if (!data)
            return std::unexpected(
                std::move(data.error()).with_context("reading {}", path.string()));
        if (name.size() > kU32Max) return zuv_base::fail("number too large to fit in target type");
        append_u32(out, static_cast<std::uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        // Checks the bytes actually read, since the file may have changed after its size was
        // asked.
        if (data->size() > kU32Max) return zuv_base::fail("file too big for a game pack");
        append_u32(out, static_cast<std::uint32_t>(data->size()));
        out.insert(out.end(), data->begin(), data->end());
    }
    return out;
}

}  // namespace zuv_resource
