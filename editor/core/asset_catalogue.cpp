/*
 * Sorts project files into categories by extension, copies outside files into a project under a
 * free name, and finds the user's settings folder with the account token in it. The category table
 * is fixed data, and lookups return pointers into it. The settings functions build on one another:
 * the folder comes from the environment, and the cache path and token file are derived from it.
 * AccountTokenWatch puts a cheap attribute check in front of the token read, so that it can be
 * asked often.
 */
#include "zuv_editor_core/asset_catalogue.hpp"

#include <array>
#include <cstdlib>
#include <system_error>

#include <sys/stat.h>

#include "zuv_base/utf8.hpp"
#include "zuv_editor_core/rename.hpp"
#include "zuv_mabo/token.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_resource/text.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;

namespace {

// The extensions must be lower case, because asset_category lowers only the path's side before
// comparing. The table below keeps spans into these arrays, so they need static storage.
constexpr std::array<std::string_view, 1> kScenes{"zscene"};
constexpr std::array<std::string_view, 1> kFabs{"zfab"};
constexpr std::array<std::string_view, 1> kScripts{"x"};
constexpr std::array<std::string_view, 1> kDiagrams{"zdiagram"};
constexpr std::array<std::string_view, 1> kInterface{"xui"};
// The count has to match the list. A larger one would compile and leave empty entries at the end,
// which would match a name ending in a dot.
constexpr std::array<std::string_view, 18> kSprites{"png", "jpg", "jpeg", "webp", "gif", "bmp",
                                                    "ico", "tif", "tiff", "tga",  "dds", "hdr",
                                                    "pnm", "pbm", "pgm",  "ppm",  "qoi", "svg"};
constexpr std::array<std::string_view, 7> kModels{"obj",  "glb", "gltf",  "fbx",
                                                  "usdz", "stl", "zmodel"};
constexpr std::array<std::string_view, 7> kSounds{"wav", "mp3", "ogg", "oga", "flac", "aac", "m4a"};
constexpr std::array<std::string_view, 10> kVideos{"mp4", "m4v",  "webm", "mov", "avi",
                                                   "mkv", "mpeg", "mpg",  "ogv", "wmv"};
constexpr std::array<std::string_view, 2> kFonts{"ttf", "otf"};
constexpr std::array<std::string_view, 11> kData{"txt", "md",   "json", "toml", "csv", "tsv",
                                                 "xml", "yaml", "yml",  "ini",  "log"};

// Callers receive pointers and a span into this array, so it must stay in place for the whole run.
// No extension occurs in two categories; if one did, the earlier row would win.
const std::array<AssetCategory, 11> kCategories{{
    {"Scenes", "◈", kScenes, true},
    {"Fabs", "⬢", kFabs, true},
    {"Scripts", "✏", kScripts, true},
    {"Diagrams", "◫", kDiagrams, true},
    {"Interface", "▤", kInterface, true},
    {"Sprites", "🖼", kSprites, true},
    {"Models", "◆", kModels, false},
    {"Sounds", "♪", kSounds, true},
    {"Videos", "▶", kVideos, true},
    {"Fonts", "🔤", kFonts, false},
    {"Data", "📄", kData, true},
}};

// The grass shader Circuit's wind and field scripts are engine plumbing the
// user never edits, so the Assets view leaves them out.
constexpr std::array<std::string_view, 2> kHiddenScripts{"circuits/zuv.shader/grass/GrassWind.x",
                                                         "circuits/zuv.shader/grass/GrassField.x"};

}  // namespace

std::span<const AssetCategory> asset_categories() {
    return kCategories;
}

const AssetCategory* asset_category(std::string_view path) {
    // Compared as a whole and with case, so a script of the same name in another folder is still
    // listed.
    for (std::string_view hidden : kHiddenScripts) {
        if (path == hidden) return nullptr;
    }
    // The last dot in the whole path counts: "data/a.b.JSON" gives "json" and so Data, while
    // "my.dir/readme" gives "dir/readme", which matches no entry.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    const std::string extension = zuv_resource::ascii_lower(path.substr(dot + 1));
    for (const AssetCategory& category : kCategories) {
        for (std::string_view known : category.extensions) {
            if (known == extension) return &category;
        }
    }
    return nullptr;
}

std::vector<zuv_ecs::Entity> entities_in_hierarchy_order(const zuv_ecs::World& world) {
    std::vector<zuv_ecs::Entity> order;
    for (zuv_ecs::Entity root : zuv_scene::roots(world)) {
        for (zuv_ecs::Entity e : zuv_scene::collect_subtree(world, root)) order.push_back(e);
    }
    return order;
}

std::size_t replace_path_in_json(zuv_json::Value& value, std::string_view from,
                                 std::string_view to) {
    return replace_texts(value, from, to);
}

zuv_base::Result<std::string> copy_into_project_unique(const fs::path& project,
                                                       std::string_view folder,
                                                       std::string_view file_name,
                                                       const fs::path& source) {
    const zuv_resource::ProjectResources resources(project);
    // The folder is resolved before anything is created, so a folder the project rejects leaves
    // nothing on disk.
    auto native_folder = resources.resolve_path(folder);
    if (!native_folder) return std::unexpected(std::move(native_folder.error()));
    std::error_code ec;
    fs::create_directories(*native_folder, ec);
    if (ec) return std::unexpected(zuv_resource::system_error(ec));

    const std::size_t dot = file_name.rfind('.');
    // Without a dot the position is npos, and substr then yields the whole name as the stem.
    const std::string_view stem = file_name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : file_name.substr(dot + 1);
    for (std::uint64_t n = 1;; ++n) {
        const std::string candidate = n == 1
                                          ? fmt::format("{}/{}", folder, file_name)
                                          : fmt::format("{}/{}-{}.{}", folder, stem, n, extension);
        const fs::path target = project / candidate;
        // symlink_status does not follow links, so a link whose target is gone still counts as a
        // taken name and is not written through.
        const auto status = fs::symlink_status(target, ec);
        // A failed lookup also ends the search here. Moving on to the next number could repeat the
        // same failure forever, whereas the write below either works or returns its error.
        if (ec || !fs::exists(status)) {
            auto bytes = zuv_resource::read_file(source, zuv_resource::resource_file_limit);
            if (!bytes) {
                return std::unexpected(
                    std::move(bytes.error()).with_context("reading {}", source.string()));
            }
            auto written = resources.write_bytes(candidate, *bytes);
            if (!written) return std::unexpected(std::move(written.error()));
            return candidate;
        }
        // Only the target is made canonical; the source is compared as given. A caller must
        // therefore pass a canonical path for its own file to be recognised, or the search goes on
        // to the next name.
        const fs::path canonical = fs::canonical(target, ec);
        if (!ec && canonical.native() == source.native()) return candidate;
    }
}

std::string file_name_text(const fs::path& path) {
    // filename() is empty for "/games/Orchard/", so the parent path supplies "Orchard". The root
    // "/" has no relative part, stays empty and is returned whole.
    fs::path name = path.filename();
    // A folder written with its final separator still has a name.
    if (name.empty() && path.has_relative_path()) name = path.parent_path().filename();
    if (name.empty() || name == "." || name == "..") return zuv_base::utf8_lossy(path.string());
    return zuv_base::utf8_lossy(name.string());
}

std::optional<fs::path> settings_folder() {
    // A variable that is set but empty counts as unset; joining "Zuv" to an empty path would give
    // a folder relative to the working directory.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return fs::path(config) / "Zuv";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "Zuv";
    return std::nullopt;
}

std::optional<fs::path> circuit_cache_folder() {
    auto settings = settings_folder();
    if (!settings) return std::nullopt;
    return *settings / "circuits" / "cache";
}

std::optional<std::string> load_account_token(const std::optional<fs::path>& settings_folder) {
    if (!settings_folder) return std::nullopt;
    return zuv_mabo::read_saved_token(*settings_folder / "mabo_token");
}

std::optional<std::string> load_account_token() {
    return load_account_token(settings_folder());
}

// Builds a stamp of the token file and reads the token only if the stamp differs from the last
// one. Without a folder the stamp stays at its defaults, which count as signed out.
bool AccountTokenWatch::signed_in(const std::optional<fs::path>& settings_folder) {
    Stamp now;
    if (settings_folder) {
        now.file = *settings_folder / "mabo_token";
        struct stat info {};
        // Any stat failure is treated as an absent file, so an unreachable token reads as signed
        // out.
        if (::stat(now.file.c_str(), &info) == 0) {
            now.present = true;
            // The seconds are widened to 64 bits before multiplying: 2 s and 5 ns become
            // 2000000005.
            now.modified_ns =
                std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
            now.size = static_cast<std::uintmax_t>(info.st_size);
            // Catches a file replaced by another of the same size and time.
            now.inode = static_cast<std::uintmax_t>(info.st_ino);
        }
    }
    // seen_ is empty before the first call and so equals no stamp, which forces the first read.
    if (seen_ == now) return signed_in_;
    // The stamp was taken before this read. If the file changes in between, the next call sees a
    // different stamp and reads again, so an outdated answer does not stick.
    signed_in_ = now.present && load_account_token(settings_folder).has_value();
    seen_ = std::move(now);
    return signed_in_;
}

bool AccountTokenWatch::signed_in() {
    return signed_in(settings_folder());
}

}  // namespace zuv_editor
