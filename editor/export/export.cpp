#include "zuv_editor_export/export.hpp"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_buildid/build_id.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_core/text.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_export/web_export.hpp"
#include "zuv_editor_platform/process.hpp"
#include "zuv_editor_platform/settings_files.hpp"
#include "zuv_editor_platform/shell.hpp"
#include "zuv_export_security/trust_slot.hpp"
#include "zuv_export_security/writer/random.hpp"
#include "zuv_export_security/writer/seal_writer.hpp"
#include "zuv_resource/editor/game_pack_writer.hpp"
#include "zuv_xui/doc/element.hpp"

namespace zuv_editor::export_ {
namespace {

namespace fs = std::filesystem;
using zuv_base::Result;
using zuv_export_security::Protection;
using zuv_export_security::PublisherSigningKey;

constexpr std::string_view kLogTarget = "zuv_editor::export";
// Players and sealed games are tens of megabytes; a file far larger is not one.
constexpr std::uint64_t kPlayerLimit = std::uint64_t{1} << 31;

constexpr std::string_view kLicence =
    "MIT License\r\n"
    "\r\n"
    "Copyright (c) The Zuv authors\r\n"
    "\r\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy\r\n"
    "of this software and associated documentation files (the \"Software\"), to deal\r\n"
    "in the Software without restriction, including without limitation the rights\r\n"
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\r\n"
    "copies of the Software, and to permit persons to whom the Software is\r\n"
    "furnished to do so, subject to the following conditions:\r\n"
    "\r\n"
    "The above copyright notice and this permission notice shall be included in all\r\n"
    "copies or substantial portions of the Software.\r\n"
    "\r\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\r\n"
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\r\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\r\n"
    "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\r\n"
    "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,\r\n"
    "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE\r\n"
    "SOFTWARE.\r\n";

// The reverse-domain prefix of every exported application's identifier.
constexpr std::string_view kBundlePrefix = "dev.zuv.game";

// The file an export leaves in every game folder it makes; only a folder
// holding it is ever replaced by a later export.
constexpr std::string_view kExportMarker = ".zuv-export";
constexpr std::string_view kMarkerText =
    "This folder was made by a Zuv export. The next export of the game into the same folder "
    "replaces it whole: keep nothing of your own in it.\n";
// The file an export writes beside a folder of its own (the folder it
// builds in, the one the previous game waits in) before the folder is made
// or set aside, and removes only once the folder has gone or moved into
// place. Whatever instant a crash or a kill stops the export at, a folder
// it left half made or half removed is thus known as its own, and the next
// export removes it. Earlier editors wrote it inside the build folder,
// which is still taken as the export's.
constexpr std::string_view kPartialMarker = ".zuv-export-partial";
constexpr std::string_view kPartialMarkerText =
    "A Zuv export builds a game in this folder. The next export removes it: keep nothing of "
    "your own in it.\n";

zuv_base::Error os_error(const std::error_code& ec) {
    return zuv_resource::system_error(ec);
}

// Metadata read through links succeeds.
bool path_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::status(path, ec));
}

bool is_plain_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<void> write_text(const fs::path& path, std::string_view text) {
    auto written = zuv_resource::write_file_replacing(path, as_bytes(text));
    if (!written)
        return std::unexpected(
            std::move(written.error()).with_context("writing {}", path.string()));
    return {};
}

Result<void> copy_one(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        return std::unexpected(
            os_error(ec).with_context("copying {} to {}", from.string(), to.string()));
    }
    return {};
}

// The names one export uses in its output folder: the game folder, the
// folder it is built in, the one the previous game waits in while it is
// replaced, and where inside the game folder the export's marker lies.
struct OutputNames {
    fs::path final_folder;
    fs::path build;
    fs::path old;
    fs::path marker;
};

OutputNames output_names(const ExportJob& job, bool hook) {
    const std::string name = game_file_stem(job.title);
    if (hook) {
        return {job.output / name, job.output / fmt::format(".{}.zuv-hook-partial", name),
                job.output / fmt::format(".{}.zuv-hook-old", name), kExportMarker};
    }
    const bool mac = job.platform.id == "mac";
    const std::string dir = mac ? name + ".app" : name;
    // Nothing may lie beside Contents in an application, or it can't be signed.
    return {job.output / dir, job.output / fmt::format(".{}.zuv-partial", dir),
            job.output / fmt::format(".{}.zuv-old", dir),
            mac ? fs::path("Contents") / "Resources" / kExportMarker : fs::path(kExportMarker)};
}

std::string not_made_by_export(const fs::path& folder) {
    return fmt::format(
        "{} already exists and was not made by an export, so it is left as it is. Remove or "
        "rename it, or choose another export folder.",
        folder.string());
}

// A build folder without the partial marker may still be an export's: one
// that an earlier editor's export, cut short before it marked the folder,
// left behind.
std::string unmarked_build_folder(const fs::path& folder) {
    return fmt::format(
        "{} already exists and was not made by an export, so it is left as it is. It may be what "
        "an interrupted export left behind: removing it lets the export go on. Or rename it, or "
        "choose another export folder.",
        folder.string());
}

// Whether `folder` holds, as a regular file of its own, one of `markers`.
bool holds_marker(const fs::path& folder, std::initializer_list<fs::path> markers) {
    std::error_code ec;
    return std::ranges::any_of(markers, [&](const fs::path& marker) {
        return fs::is_regular_file(fs::symlink_status(folder / marker, ec));
    });
}

// Nothing, or a folder an export made, stands at `folder`, so the export
// may remove or replace it: a folder (not a link to one) holding one of
// `markers`, or one `vouched` for by a marker beside it. Anything else
// there is the user's and is refused with `refusal`'s sentence, a link by
// its own, since what it leads to says nothing of who made it.
Result<void> check_replaceable(const fs::path& folder, std::initializer_list<fs::path> markers,
                               bool vouched = false,
                               std::string (*refusal)(const fs::path&) = not_made_by_export) {
    std::error_code ec;
    const fs::file_status found = fs::symlink_status(folder, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return std::unexpected(os_error(ec).with_context("reading {}", folder.string()));
    if (!fs::exists(found)) return {};
    if (fs::is_symlink(found)) {
        return zuv_base::fail(
            "{} is a link, so it is left as it is. Remove or rename it, or choose another export "
            "folder.",
            folder.string());
    }
    if (!fs::is_directory(found) || (!vouched && !holds_marker(folder, markers)))
        return zuv_base::fail("{}", refusal(folder));
    return {};
}

fs::path partial_marker_beside(const fs::path& folder) {
    return folder.string() + std::string(kPartialMarker);
}

// A side folder of the output (the build folder, the old game folder) may
// be removed when an export made it: the partial marker beside it, or
// inside it the partial marker or the finished folder's marker.
Result<void> check_side_folder(const fs::path& folder, const OutputNames& names) {
    std::error_code ec;
    const bool vouched = fs::is_regular_file(fs::symlink_status(partial_marker_beside(folder), ec));
    return check_replaceable(folder, {fs::path(kPartialMarker), names.marker}, vouched,
                             folder == names.build ? unmarked_build_folder : not_made_by_export);
}

// Writes the partial marker beside `folder`, and the output folder first
// when there is none. Its temporary has a fixed name, so one that a kill
// left is replaced by the next export's write.
Result<void> mark_side_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    if (ec) {
        return std::unexpected(
            os_error(ec).with_context("creating {}", folder.parent_path().string()));
    }
    const fs::path marker = partial_marker_beside(folder);
    auto written = zuv_resource::write_file_through(marker, marker.string() + ".tmp",
                                                    as_bytes(kPartialMarkerText));
    if (!written)
        return std::unexpected(
            std::move(written.error()).with_context("writing {}", marker.string()));
    return {};
}

// The partial marker goes only once nothing stands at the folder's name,
// so that what is left of it stays known as the export's.
void unmark_side_folder(const fs::path& folder) {
    std::error_code ec;
    const fs::file_status found = fs::symlink_status(folder, ec);
    if (fs::exists(found) || (ec && ec != std::errc::no_such_file_or_directory)) return;
    fs::remove(partial_marker_beside(folder), ec);
}

// Removes a marked side folder, as far as it can, its marker last.
void discard_side_folder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    unmark_side_folder(folder);
}

// Makes the build folder afresh, marked before it stands, so that an empty
// or half-filled one is never left unmarked (a Hook is handed it empty);
// an earlier build folder goes only when an export made it.
Result<void> fresh_folder(const fs::path& folder, const OutputNames& names) {
    if (auto checked = check_side_folder(folder, names); !checked) return checked;
    if (auto marked = mark_side_folder(folder); !marked) return marked;
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) return std::unexpected(os_error(ec).with_context("removing {}", folder.string()));
    fs::create_directories(folder, ec);
    if (ec) {
        unmark_side_folder(folder);
        return std::unexpected(os_error(ec).with_context("creating {}", folder.string()));
    }
    return {};
}

// True when `path` is `folder` or lies inside it, both in canonical form.
bool within(const fs::path& path, const fs::path& folder) {
    auto part = path.begin();
    for (const fs::path& wanted : folder) {
        if (part == path.end() || *part != wanted) return false;
        ++part;
    }
    return true;
}

// The path with every link and "." or ".." resolved as far as it exists,
// without a trailing separator.
Result<fs::path> resolved(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return std::unexpected(os_error(ec).with_context("reading {}", path.string()));
    if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
    return full;
}

// The copy of the project leaves these out at any depth, so an export made
// inside one of them never reaches the game it makes.
bool left_out_by_name(const fs::path& relative) {
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (name.starts_with('.') || name == "build" || name == "export" || name == "target")
            return true;
    }
    return false;
}

// An export writes only beside the project, or inside a part of it that it
// never copies, and replaces only what an earlier export made: the user's
// project, or any folder of theirs, is never moved aside or removed.
Result<void> check_output(const ExportJob& job, const OutputNames& names) {
    std::error_code ec;
    const fs::path project = fs::canonical(job.project, ec);
    if (ec) return std::unexpected(os_error(ec).with_context("reading {}", job.project.string()));
    auto output = resolved(job.output);
    if (!output) return std::unexpected(std::move(output.error()));
    if (*output == project) {
        return zuv_base::fail(
            "The export folder {} is the project itself; an export never writes into its project. "
            "Choose a folder outside it.",
            job.output.string());
    }
    if (within(*output, project) && !left_out_by_name(output->lexically_relative(project))) {
        return zuv_base::fail(
            "The export folder {} lies inside the project {}; an export never writes into its "
            "project. Choose a folder outside it, or one inside its build, export or target "
            "folder.",
            job.output.string(), job.project.string());
    }
    for (const fs::path& path : {names.final_folder, names.build, names.old}) {
        auto place = resolved(path);
        if (!place) return std::unexpected(std::move(place.error()));
        if (within(project, *place)) {
            return zuv_base::fail(
                "Exporting into {} would replace {}, which holds the project {}. Choose another "
                "export folder.",
                job.output.string(), path.string(), job.project.string());
        }
    }
    // Only a finished export's folder is replaced; the folders beside it
    // are removed on the way, so they too must be an export's.
    if (auto checked = check_replaceable(names.final_folder, {names.marker}); !checked)
        return checked;
    for (const fs::path& side : {names.build, names.old}) {
        if (auto checked = check_side_folder(side, names); !checked) return checked;
    }
    return {};
}

// Written last into a finished folder, so a half-built one never carries
// it.
Result<void> write_marker(const fs::path& folder, const OutputNames& names) {
    return write_text(folder / names.marker, kMarkerText);
}

// Moves `build` into place as `final_folder`, the previous one kept aside
// as `old` until the new one stands. The old folder is marked beside it
// before it is set aside: its own marker may be the first file its removal
// takes. The build folder's marker goes once it has moved into place.
Result<void> swap_in(const fs::path& build, const OutputNames& names) {
    const fs::path& final_folder = names.final_folder;
    const fs::path& old = names.old;
    if (auto checked = check_side_folder(old, names); !checked) return checked;
    if (auto marked = mark_side_folder(old); !marked) return marked;
    std::error_code ec;
    fs::remove_all(old, ec);
    if (ec) return std::unexpected(os_error(ec).with_context("removing {}", old.string()));
    if (path_exists(final_folder)) {
        fs::rename(final_folder, old, ec);
        if (ec) {
            unmark_side_folder(old);
            return std::unexpected(
                os_error(ec).with_context("replacing {}", final_folder.string()));
        }
    }
    fs::rename(build, final_folder, ec);
    if (ec) {
        std::error_code ignored;
        if (path_exists(old)) fs::rename(old, final_folder, ignored);
        unmark_side_folder(old);
        return std::unexpected(os_error(ec).with_context("writing {}", final_folder.string()));
    }
    unmark_side_folder(build);
    discard_side_folder(old);
    return {};
}

std::string last_non_blank_line(std::string_view text) {
    std::string last;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t\r\v\f") != std::string_view::npos) last = line;
        start = end + 1;
    }
    return zuv_base::utf8_lossy(last);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

Result<void> build_player(const ExportJob& job) {
    const std::string label = job.platform.id == "web" ? "the web player" : "zuv-player";
    const std::optional<SourceBuild> build =
        job.status.build ? job.status.build : source_build_command(job.editor_folder);
    if (!build) return zuv_base::fail("not running from a Zuv source build");
    auto run = run_process(
        ProcessOptions{.arguments = build->arguments, .working_folder = build->working_folder});
    if (!run) {
        return std::unexpected(
            std::move(run.error())
                .with_context("running {} to build {}", build->arguments[0], label));
    }
    if (!run->status.success())
        return zuv_base::fail("Building {} failed: {}", label, last_non_blank_line(run->errors));
    if (!player_matches_editor(job.status.player))
        return zuv_base::fail("the player still doesn't match the editor after rebuilding it");
    return {};
}

Result<void> reject_link(const fs::path& path, std::string_view context, std::string_view refusal) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec) return std::unexpected(os_error(ec).with_context("{}", context));
    if (fs::is_symlink(status)) return zuv_base::fail("{}", refusal);
    return {};
}

Result<fs::path> hook_export(const ExportJob& job, const zuv_circuit::HookExporter& hook) {
    const std::string& platform = job.platform.name;
    const OutputNames names = output_names(job, true);
    const fs::path& final_folder = names.final_folder;
    const fs::path& work = names.build;
    if (auto made = fresh_folder(work, names); !made)
        return std::unexpected(std::move(made.error()));

    std::error_code ec;
    if (auto checked =
            reject_link(hook.folder, fmt::format("reading the {} hook directory", platform),
                        "the Hook directory is not trusted");
        !checked)
        return std::unexpected(std::move(checked.error()));
    if (!fs::is_directory(fs::symlink_status(hook.folder, ec)))
        return zuv_base::fail("the Hook directory is not trusted");
    const fs::path program = hook.folder / hook.program;
    const std::string not_regular =
        fmt::format("the {} Hook executable is not a regular file", platform);
    if (auto checked = reject_link(program, fmt::format("reading the {} Hook executable", platform),
                                   not_regular);
        !checked)
        return std::unexpected(std::move(checked.error()));
    if (fs::is_directory(fs::symlink_status(program, ec))) return zuv_base::fail("{}", not_regular);

    std::vector<std::string> arguments{program.string()};
    for (std::string arg : hook.args) {
        replace_all(arg, "{project}", zuv_base::utf8_lossy(job.project.string()));
        replace_all(arg, "{out}", zuv_base::utf8_lossy(work.string()));
        replace_all(arg, "{title}", job.title);
        replace_all(arg, "{build_id}", zuv_buildid::build_id());
        replace_all(arg, "{zuv_dir}", zuv_base::utf8_lossy(job.editor_folder.string()));
        arguments.push_back(std::move(arg));
    }
    auto run = run_process(ProcessOptions{.arguments = arguments, .working_folder = hook.folder});
    if (!run) {
        return std::unexpected(
            std::move(run.error())
                .with_context("starting the {} hook ({})", platform, program.string()));
    }
    if (!run->status.success()) {
        std::string reason = last_non_blank_line(run->errors);
        if (reason.empty()) reason = last_non_blank_line(run->output);
        if (reason.empty()) {
            reason = run->status.signal != 0 ? fmt::format("signal: {}", run->status.signal)
                                             : fmt::format("exit code: {}", run->status.code);
        }
        discard_side_folder(work);
        return zuv_base::fail("The {} hook failed: {}", platform, reason);
    }
    if (!fs::is_directory(work, ec)) {
        discard_side_folder(work);
        return zuv_base::fail("the {} Hook completed without creating its output", platform);
    }
    // The exporter ran for a while: what stands at the final name now counts.
    // The marker goes in first, so that the folder stays known as the
    // export's once the partial marker beside it has gone.
    auto marked = write_marker(work, names);
    if (marked) marked = check_output(job, names);
    if (!marked) {
        discard_side_folder(work);
        return std::unexpected(std::move(marked.error()));
    }
    if (auto swapped = swap_in(work, names); !swapped)
        return std::unexpected(std::move(swapped.error()));
    if (std::string last = last_non_blank_line(run->output); !last.empty())
        zuv_base::log_info(kLogTarget, "{} hook: {}", platform, last);
    return final_folder;
}

Result<void> desktop_folder(const ExportJob& job, const fs::path& player, const fs::path& build,
                            const std::vector<fs::path>& skip, const PublisherSigningKey* key) {
    if (auto written = write_text(build / "ZUV-LICENSE.txt", licence_text()); !written)
        return written;
    for (const fs::path& library : library_files(job.platform.id, player)) {
        if (auto copied = copy_one(library, build / library.filename()); !copied) return copied;
    }
    std::optional<zuv_export_security::ContentKey> content_key;
    if (key) {
        auto sealed = seal_project(job, skip, *key);
        if (!sealed) return std::unexpected(std::move(sealed.error()));
        content_key = sealed->content_key;
        if (sealed->content_key) zuv_export_security::wipe(*sealed->content_key);
        const fs::path file = build / "game.zuvseal";
        if (auto written = zuv_resource::write_file_replacing(file, sealed->bytes); !written) {
            if (content_key) zuv_export_security::wipe(*content_key);
            return std::unexpected(
                std::move(written.error()).with_context("writing {}", file.string()));
        }
    } else if (auto copied = copy_project(job.project, build / "game", skip); !copied) {
        return copied;
    }
    auto bytes = protected_player(job.protection, player, key, content_key);
    if (content_key) zuv_export_security::wipe(*content_key);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    const fs::path program = build / player_name(job.platform.id, game_file_stem(job.title));
    // A player written without its execute bits would not start.
    if (auto written = write_file_with_mode(program, *bytes, fs::perms(0755)); !written) {
        return std::unexpected(
            std::move(written.error()).with_context("writing {}", program.string()));
    }
    return {};
}

Result<fs::path> game_folder(const ExportJob& job, const fs::path& player,
                             const PublisherSigningKey* key) {
    const OutputNames names = output_names(job, false);
    const fs::path& final_folder = names.final_folder;
    const fs::path& build = names.build;
    if (auto made = fresh_folder(build, names); !made)
        return std::unexpected(std::move(made.error()));

    auto filled = [&]() -> Result<void> {
        auto skip = skip_list(job);
        if (!skip) return std::unexpected(std::move(skip.error()));
        auto made = job.platform.id == "mac"   ? mac_bundle(job, player, build, *skip, key)
                    : job.platform.id == "web" ? web_index_html(job, player, build, *skip, key)
                                               : desktop_folder(job, player, build, *skip, key);
        if (!made) return made;
        // The build took a while: what stands at the final name now counts.
        if (auto safe = check_output(job, names); !safe) return safe;
        return write_marker(build, names);
    }();
    if (!filled) {
        discard_side_folder(build);
        return std::unexpected(std::move(filled.error()));
    }
    if (auto swapped = swap_in(build, names); !swapped)
        return std::unexpected(std::move(swapped.error()));
    if (key && job.platform.id == "mac") log_resign_warning(final_folder);
    return final_folder;
}

}  // namespace

std::string_view licence_text() {
    return kLicence;
}

std::optional<fs::path> publisher_key_path(const std::optional<fs::path>& settings) {
    if (!settings) return std::nullopt;
    return *settings / "keys" / "publisher.key";
}

std::optional<fs::path> publisher_key_path() {
    return publisher_key_path(settings_folder());
}

Result<PublisherSigningKey> load_publisher_key(const std::optional<fs::path>& file) {
    const std::optional<fs::path> path = file ? file : publisher_key_path();
    if (!path) return zuv_base::fail("no settings folder for the publisher key");
    if (is_plain_file(*path)) return PublisherSigningKey::read(*path);
    return zuv_base::fail(
        "No publisher key yet. Create one in Export \u2192 Protection (Generate key), or pass "
        "--key <file>. Expected it at {}",
        path->string());
}

fs::path default_output_folder(std::string_view title) {
    std::string cleaned = zuv_core::export_safe_name(title);
    const auto trim = [&](std::string_view chars) {
        const std::size_t first = cleaned.find_first_not_of(chars);
        if (first == std::string::npos) {
            cleaned.clear();
            return;
        }
        cleaned = cleaned.substr(first, cleaned.find_last_not_of(chars) - first + 1);
    };
    trim(" \t\r\n\v\f");
    trim(".");
    if (cleaned.empty()) cleaned = "Game";
    return home_folder() / "ZuvBuilds" / cleaned;
}

std::string game_file_stem(std::string_view title) {
    std::string stem = zuv_core::safe_file_stem(title);
    const std::size_t first = stem.find_first_not_of('_');
    if (first == std::string::npos) return "Game";
    return stem.substr(first, stem.find_last_not_of('_') - first + 1);
}

std::string player_name(std::string_view platform, std::string_view stem) {
    if (platform == "windows") return fmt::format("{}.exe", stem);
    // The standard layout has a "game" folder beside the program.
    if (stem == "game") return "game-player";
    return std::string(stem);
}

bool is_library_file(std::string_view platform, std::string_view name) {
    if (platform == "windows") return name.ends_with(".dll");
    if (platform == "mac") return name.ends_with(".dylib") || name.ends_with("_icd.json");
    return name.ends_with(".so");
}

std::vector<fs::path> library_files(std::string_view platform, const fs::path& player) {
    std::vector<fs::path> found;
    const fs::path folder = player.parent_path();
    for (const fs::path& search : {folder, folder / "../Frameworks"}) {
        std::error_code ec;
        fs::directory_iterator it(search.empty() ? fs::path(".") : search, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            if (is_plain_file(it->path()) && is_library_file(platform, it->path().string()))
                found.push_back(it->path());
        }
    }
    return found;
}

Result<std::vector<fs::path>> skip_list(const ExportJob& job) {
    const std::string name = game_file_stem(job.title);
    const std::string dir = job.platform.id == "mac" ? name + ".app" : name;
    std::vector<fs::path> skip{job.output / dir, job.output / fmt::format(".{}.zuv-partial", dir)};
    auto circuits = zuv_circuit::installed_circuits(job.project);
    if (!circuits) return std::unexpected(std::move(circuits.error()));
    for (const zuv_circuit::InstalledCircuit& circuit : *circuits) {
        if (!circuit.manifest) continue;
        auto folder = zuv_circuit::circuit_folder(job.project, circuit.entry.id);
        if (!folder) continue;
        for (const std::string& file : circuit.manifest->entry.editor)
            skip.push_back(*folder / file);
    }
    return skip;
}

Result<void> copy_project(const fs::path& project, const fs::path& destination,
                          const std::vector<fs::path>& skip) {
    std::vector<fs::path> leave_out;
    for (const fs::path& path : skip) {
        std::error_code ec;
        fs::path canonical = fs::canonical(path, ec);
        if (!ec) leave_out.push_back(std::move(canonical));
    }
    std::vector<std::pair<std::string, fs::path>> files;
    if (auto collected = zuv_resource::GamePack::collect_files(project, project, leave_out, files);
        !collected)
        return collected;
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec) return std::unexpected(os_error(ec).with_context("creating {}", destination.string()));
    for (const auto& [name, source] : files) {
        const fs::path target = destination / fs::path(name);
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            return std::unexpected(
                os_error(ec).with_context("creating {}", target.parent_path().string()));
        }
        if (auto copied = copy_one(source, target); !copied) return copied;
    }
    return {};
}

Result<SealedProject> seal_project(const ExportJob& job, const std::vector<fs::path>& skip,
                                   const PublisherSigningKey& key) {
    auto pack = zuv_resource::GamePack::write(job.project, skip);
    if (!pack) return std::unexpected(std::move(pack.error()));
    SealedProject sealed;
    if (job.protection == Protection::Encrypted) {
        zuv_export_security::ContentKey content{};
        if (auto filled =
                zuv_export_security::fill_random(zuv_export_security::system_random, content);
            !filled)
            return std::unexpected(std::move(filled.error()));
        sealed.content_key = content;
        zuv_export_security::wipe(content);
    }
    std::string title = job.title;
    std::ranges::replace(title, '\n', ' ');
    const std::string metadata =
        fmt::format("title={}\nplatform={}\nzuv={}\nbuild={}\n", title, job.platform.id,
                    zuv_buildid::kEngineVersion, zuv_buildid::build_id());
    auto bytes =
        zuv_export_security::seal_game(*pack, key, job.protection, sealed.content_key, metadata);
    if (!bytes) {
        if (sealed.content_key) zuv_export_security::wipe(*sealed.content_key);
        return std::unexpected(std::move(bytes.error()));
    }
    sealed.bytes = std::move(*bytes);
    return sealed;
}

Result<zuv_resource::Bytes> protected_player(
    Protection protection, const fs::path& player, const PublisherSigningKey* key,
    const std::optional<zuv_export_security::ContentKey>& content_key) {
    auto bytes = zuv_resource::read_file(player, kPlayerLimit);
    if (!bytes)
        return std::unexpected(
            std::move(bytes.error()).with_context("reading {}", player.string()));
    if (!key) return bytes;
    const zuv_export_security::TrustSlot slot(
        protection.byte(), key->public_key(),
        protection == Protection::Encrypted ? content_key : std::nullopt);
    if (auto patched = zuv_export_security::TrustSlot::patch(*bytes, slot); !patched)
        return std::unexpected(std::move(patched.error()));
    return bytes;
}

Result<void> write_file_with_mode(const fs::path& path, std::span<const std::uint8_t> bytes,
                                  fs::perms mode) {
    if (auto written = zuv_resource::write_file_replacing(path, bytes); !written) return written;
    std::error_code ec;
    fs::permissions(path, mode, fs::perm_options::replace, ec);
    if (ec) return std::unexpected(os_error(ec));
    return {};
}

void open_in_explorer(const fs::path& folder) {
    if (auto opened = open_in_shell(folder.string()); !opened)
        zuv_base::log_warn(kLogTarget, "{}", opened.error().text());
}

Result<void> mac_bundle(const ExportJob& job, const fs::path& player, const fs::path& build,
                        const std::vector<fs::path>& skip, const PublisherSigningKey* key) {
    const std::string name = game_file_stem(job.title);
    const fs::path contents = build / "Contents";
    for (const char* part : {"MacOS", "Resources", "Frameworks"}) {
        std::error_code ec;
        fs::create_directories(contents / part, ec);
        if (ec)
            return std::unexpected(
                os_error(ec).with_context("creating {}", (contents / part).string()));
    }
    if (auto written = write_text(contents / "Resources" / "ZUV-LICENSE.txt", licence_text());
        !written)
        return written;
    std::optional<zuv_export_security::ContentKey> content_key;
    if (key) {
        auto sealed = seal_project(job, skip, *key);
        if (!sealed) return std::unexpected(std::move(sealed.error()));
        content_key = sealed->content_key;
        if (sealed->content_key) zuv_export_security::wipe(*sealed->content_key);
        const fs::path file = contents / "Resources" / "game.zuvseal";
        if (auto written = zuv_resource::write_file_replacing(file, sealed->bytes); !written) {
            if (content_key) zuv_export_security::wipe(*content_key);
            return std::unexpected(
                std::move(written.error()).with_context("writing {}", file.string()));
        }
    } else if (auto copied = copy_project(job.project, contents / "Resources" / "game", skip);
               !copied) {
        return copied;
    }
    auto bytes = protected_player(job.protection, player, key, content_key);
    if (content_key) zuv_export_security::wipe(*content_key);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    const fs::path program = contents / "MacOS" / name;
    if (auto written = write_file_with_mode(program, *bytes, fs::perms(0755)); !written)
        return std::unexpected(
            std::move(written.error()).with_context("writing {}", program.string()));
    for (const fs::path& library : library_files("mac", player)) {
        if (auto copied = copy_one(library, contents / "Frameworks" / library.filename()); !copied)
            return copied;
    }
    return write_text(contents / "Info.plist", info_plist(job.title, name));
}

std::string info_plist(std::string_view title, std::string_view name) {
    const std::string escaped = zuv_xui::escape_text(title);
    std::string identifier = zuv_core::ascii_alphanumerics(name);
    std::ranges::transform(identifier, identifier.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "    <key>CFBundleName</key><string>{0}</string>\n"
        "    <key>CFBundleDisplayName</key><string>{0}</string>\n"
        "    <key>CFBundleExecutable</key><string>{1}</string>\n"
        "    <key>CFBundleIdentifier</key><string>{2}.{3}</string>\n"
        "    <key>CFBundlePackageType</key><string>APPL</string>\n"
        "    <key>CFBundleShortVersionString</key><string>1.0</string>\n"
        "    <key>NSHighResolutionCapable</key><true/>\n"
        "</dict>\n"
        "</plist>\n",
        escaped, name, kBundlePrefix, identifier);
}

void log_resign_warning(const fs::path& app) {
    zuv_base::log_warn(kLogTarget,
                       "{} must be re-signed on a Mac before it runs on Apple Silicon: codesign "
                       "--force --deep --sign - {}",
                       app.string(), app.string());
}

Result<ExportJob> prepare_export(const EditorState& state, const HookEntry& platform,
                                 const fs::path& output, const fs::path& folder) {
    if (!state.project) return zuv_base::fail("no project open");
    if (folder.empty()) return zuv_base::fail("editor has no folder");
    const fs::path& project = state.project->resources.root();
    return ExportJob{
        .status = platform_status(platform, folder, project),
        .editor_folder = folder,
        .project = project,
        .title = state.project->config.project.title,
        .output = output,
        .key_path = std::nullopt,
        .platform = platform,
        .protection = {},
    };
}

Result<fs::path> run_export_job(const ExportJob& job) {
    if (auto note = protection_note(job.platform, job.protection))
        return zuv_base::fail("{}", *note);
    std::optional<PublisherSigningKey> key;
    if (job.protection != Protection::Standard) {
        if (job.platform.exporter)
            return zuv_base::fail("Installed hooks only support Standard exports");
        auto loaded = load_publisher_key(job.key_path);
        if (!loaded) return std::unexpected(std::move(loaded.error()));
        key = std::move(*loaded);
    }
    using Kind = PlatformStatus::Kind;
    if (job.status.kind == Kind::HookExport || job.status.kind == Kind::BuildFromSource ||
        job.status.kind == Kind::Ready) {
        if (auto safe = check_output(job, output_names(job, job.status.kind == Kind::HookExport));
            !safe)
            return std::unexpected(std::move(safe.error()));
    }
    switch (job.status.kind) {
        case Kind::NeedsAccess:
            return zuv_base::fail(
                "{} needs access from the platform holder. Apply at {}, then install the {} Hook "
                "from Project \u2192 Hook Manager.",
                job.platform.name, job.platform.request_url.value_or("their developer portal"),
                job.platform.name);
        case Kind::Missing:
        case Kind::Unavailable:
            return zuv_base::fail("{}", job.status.message);
        case Kind::HookExport:
            if (!job.status.exporter)
                return zuv_base::fail("the {} Hook has no exporter", job.platform.name);
            return hook_export(job, *job.status.exporter);
        case Kind::BuildFromSource:
            if (auto built = build_player(job); !built)
                return std::unexpected(std::move(built.error()));
            [[fallthrough]];
        case Kind::Ready:
            return game_folder(job, job.status.player, key ? &*key : nullptr);
    }
    return zuv_base::fail("unknown platform status");
}

}  // namespace zuv_editor::export_
