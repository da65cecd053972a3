/*
 * Turns a model source into assets for the project. import_model picks the route: a plain OBJ is
 * test-loaded and then used in place or copied, while anything else goes through convert, which
 * runs Blender on it. Copies and conversions are first built under temporary names and only then
 * claim a final name in the models folder, counting upwards until one is free. Claiming relies on
 * link and mkdir failing when the name exists, so models already there are not replaced. The
 * temporaries are removed when the call ends, on success and on failure.
 */
#include "zuv_editor_assets/model_import.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "zuv_base/file_read.hpp"
#include "zuv_base/log.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_resource/model_asset.hpp"

namespace zuv_editor::script_data {
// The size is declared separately because an extern array of unknown bound can't be measured with
// sizeof here.
extern const std::uint8_t blender_import_py[];
extern const std::size_t blender_import_py_size;
}  // namespace zuv_editor::script_data

namespace zuv_editor {

namespace fs = std::filesystem;
using zuv_base::Result;

namespace {

constexpr std::string_view kLogTarget = "zuv_editor::model_import";
constexpr std::string_view kNoBlender =
    "Install Blender 4.5 or newer for this format, or set ZUV_BLENDER to its executable";
constexpr std::string_view kNoMesh =
    "Blender produced no mesh. Check that Blender 4.5 or newer is installed";

// Takes the errno value as an argument, so the caller reads it before another library call can
// change it.
zuv_base::Error errno_error(int err) {
    return zuv_resource::system_error(std::error_code(err, std::generic_category()));
}

// Removes a file or folder when the job that made it ends, whatever its
// outcome.
class RemoveOnExit {
  public:
    explicit RemoveOnExit(fs::path path) : path_(std::move(path)) {}
    // The error_code overload reports failures through its argument, and the result is ignored,
    // since a destructor has no way to pass it on. A path that is already gone counts as no error.
    ~RemoveOnExit() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the same path a second time, possibly while the other object still
    // guards it.
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

  private:
    fs::path path_;
};

// The model's name: the source's stem without leading dots, "model" when
// nothing is left.
Result<std::string> model_name(const fs::path& source) {
    const fs::path file = source.filename();
    const std::string stem = file.stem().string();
    if (file.empty() || file == "." || file == ".." || !zuv_base::is_valid_utf8(stem))
        return zuv_base::fail("Model name must be valid UTF-8");
    // "..chair.obj" has the stem "..chair" and gives "chair", while "...obj" has the stem ".." and
    // gives "model". Without this step the imported file or folder would have a hidden name.
    const std::size_t first = stem.find_first_not_of('.');
    return first == std::string::npos ? std::string("model") : stem.substr(first);
}

// True only for something strictly below `folder`: the folder itself gives "." and a path outside
// it starts with "..". The test is purely on the text, so callers resolve links in both paths
// first.
bool inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// "models" in the project, made when missing, and inside the project once
// links are followed.
Result<fs::path> prepare_models_folder(const fs::path& project) {
    const fs::path models = project / "models";
    std::error_code ec;
    // create_directory returns false without an error when the folder already exists, so false
    // alone is no failure. It becomes one with an error set, or when the name belongs to something
    // that is not a folder.
    if (!fs::create_directory(models, ec) && (ec || !fs::is_directory(models))) {
        zuv_base::Error error =
            ec ? zuv_resource::system_error(ec) : zuv_base::Error("File exists");
        return std::unexpected(std::move(error).with_context("creating {}", models.string()));
    }
    const fs::path canonical = fs::canonical(models, ec);
    if (ec) return std::unexpected(zuv_resource::system_error(ec));
    const fs::path root = fs::weakly_canonical(project, ec);
    // A "models" that is a link leading out of the project is refused here, before anything is
    // written through it.
    if (ec || !inside(canonical, root))
        return zuv_base::fail("The models folder must stay inside the project");
    return canonical;
}

// An OBJ inside the project is used where it lies, unless it sits in a
// hidden folder or a build output, which the project does not keep.
std::optional<std::string> in_place_path(const fs::path& canonical, const fs::path& project) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(project, ec);
    if (ec || !inside(canonical, root)) return std::nullopt;
    const fs::path relative = canonical.lexically_relative(root);
    // The parts include the file name, so a hidden OBJ is turned down like one in a hidden folder:
    // "art/.cache/a.obj" and "art/.a.obj" both yield nothing, and import_model copies them
    // instead.
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (name.starts_with('.') || name == "target" || name == "build") return std::nullopt;
    }
    std::string text = relative.generic_string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

Result<std::string> copy_obj(const fs::path& source, const fs::path& project,
                             const std::string& name) {
    auto models = prepare_models_folder(project);
    if (!models) return std::unexpected(std::move(models.error()));
    // The temporary file lies in the models folder itself because a hard link can't cross file
    // systems.
    std::string pattern = (*models / ".tmpXXXXXX").string();
    // mkstemp creates the file and writes the chosen name over the X's in `pattern`. The
    // descriptor is closed at once, since the streams below open the file by name.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return std::unexpected(errno_error(errno));
    ::close(fd);
    const fs::path temporary = pattern;
    // Declared as soon as the file exists, so each later return removes the temporary name. After
    // a successful link the data lives on under the target name.
    RemoveOnExit cleanup(temporary);
    {
        std::ifstream in(source, std::ios::binary);
        if (!in)
            return std::unexpected(errno_error(errno).with_context("opening {}", source.string()));
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        // Flushing first brings write errors out while they can still be checked. The block then
        // closes both streams before the file gets its final name.
        out.flush();
        if (!out || in.bad())
            return std::unexpected(
                errno_error(errno).with_context("saving {}", temporary.string()));
    }
    // For the name "chair" this tries chair.obj, chair-2.obj, chair-3.obj and so on. Only a taken
    // name moves it on; other errors end the import.
    for (std::uint64_t i = 1;; ++i) {
        const std::string file = i == 1 ? name + ".obj" : fmt::format("{}-{}.obj", name, i);
        const fs::path target = *models / file;
        // A hard link never replaces what is there; the temporary name goes
        // with the cleanup.
        if (::link(temporary.c_str(), target.c_str()) == 0) return "models/" + file;
        if (errno == EEXIST) continue;
        return std::unexpected(errno_error(errno).with_context("saving {}", target.string()));
    }
}

Result<std::string> convert(const fs::path& source, const fs::path& project,
                            const std::string& name, std::stop_token stop) {
    auto models = prepare_models_folder(project);
    if (!models) return std::unexpected(std::move(models.error()));
    // Named for this editor, so that the folder of an import the editor was
    // killed in (its Blender ended with it) goes with the next one.
    const fs::path folders = *models / "zuv-model-import";
    (void)zuv_resource::remove_stale_temporaries_of(folders);
    auto made = zuv_resource::make_temporary_folder(folders);
    if (!made)
        return std::unexpected(
            std::move(made.error()).with_context("creating temporary model conversion directory"));
    const fs::path work = *made;
    // Covers the whole folder, so a conversion that fails or is stopped leaves none of its files
    // behind. After a success it removes the emptied folder.
    RemoveOnExit cleanup(work);

    auto manifest_path = convert_with_blender(source, work, stop);
    if (!manifest_path) return std::unexpected(std::move(manifest_path.error()));
    // Rooted at the work folder, so the manifest is read as though that folder were a project of
    // its own.
    const zuv_resource::ProjectResources converted(work);
    auto manifest = zuv_resource::ModelAsset::read(converted, "geometry.zmodel");
    if (!manifest) return std::unexpected(std::move(manifest.error()));
    for (const std::string& warning : manifest->warnings)
        zuv_base::log_warn(kLogTarget, "{}: {}", source.string(), warning);

    // Collects the files the manifest refers to, leaving out frame slots and materials that name
    // none, and checks that they exist. An incomplete conversion is thus refused before a model
    // folder is created.
    std::vector<std::string> named;
    for (const auto& frame : manifest->frames) {
        for (const auto& file : frame) {
            if (file) named.push_back(*file);
        }
    }
    for (const auto& material : manifest->materials) {
        if (material.texture) named.push_back(*material.texture);
    }
    for (const std::string& file : named) {
        std::error_code ec;
        if (!fs::exists(work / file, ec))
            return zuv_base::fail("the converted model is missing {}", file);
    }
    std::error_code ec;
    // The script was written beside the converted files. It has to go before the move, which would
    // otherwise carry it into the model's folder.
    fs::remove(work / "import.py", ec);
    if (ec) return std::unexpected(zuv_resource::system_error(ec));

    for (std::uint64_t i = 1;; ++i) {
        const std::string folder_name = i == 1 ? name : fmt::format("{}-{}", name, i);
        const fs::path folder = *models / folder_name;
        // mkdir tests and claims the name in one step, so two imports can't both take the same
        // folder. With "chair" taken, the next try is "chair-2", and the manifest becomes
        // models/chair-2/chair-2.zmodel.
        if (::mkdir(folder.c_str(), 0777) != 0) {
            if (errno == EEXIST) continue;
            return std::unexpected(errno_error(errno).with_context("creating {}", folder.string()));
        }
        if (auto moved = move_folder_into(work, *manifest_path, folder, folder_name + ".zmodel");
            !moved) {
            // Some entries may have been moved already. Removing the new folder, which this call
            // made, keeps half a model from staying in the project.
            fs::remove_all(folder, ec);
            return std::unexpected(
                std::move(moved.error()).with_context("saving {}", folder.string()));
        }
        return fmt::format("models/{}/{}.zmodel", folder_name, folder_name);
    }
}

bool blank(std::string_view line) {
    return zuv_base::trim(line).empty();
}

// The last line of `text` (lines end at LF, a CR before it dropped) that
// is neither blank nor refused by `skip`.
std::optional<std::string_view> last_line(std::string_view text, bool (*skip)(std::string_view)) {
    std::optional<std::string_view> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!blank(line) && !skip(line)) found = line;
        // After a last line without LF the rest is removed whole, which ends the loop; adding one
        // to npos would wrap to zero and never advance.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return found;
}

// The installed Blender with the highest version, the greater path among
// equal versions.
std::optional<fs::path> installed_blender() {
    const char* program_files = std::getenv("ProgramFiles");
    if (!program_files) return std::nullopt;
    std::error_code ec;
    std::optional<BlenderCandidate> best;
    // An error while opening or advancing ends the search quietly, and the best candidate found so
    // far still counts.
    for (fs::directory_iterator it(fs::path(program_files) / "Blender Foundation", ec), end;
         !ec && it != end; it.increment(ec)) {
        auto candidate = blender_candidate(it->path());
        if (!candidate) continue;
        // Versions compare number by number and not as text, so 4.10 beats 4.9, and 4.5.1 beats
        // 4.5 because the shorter list is a prefix of it.
        if (!best || std::tie(candidate->version, candidate->program) >
                         std::tie(best->version, best->program))
            best = std::move(candidate);
    }
    if (!best) return std::nullopt;
    return best->program;
}

}  // namespace

std::string_view blender_import_script() {
    // The length comes from the size constant, so the data needs no terminating zero. The view
    // stays valid for the whole run because the array has static storage.
    return {reinterpret_cast<const char*>(script_data::blender_import_py),
            script_data::blender_import_py_size};
}

Result<bool> needs_blender(const fs::path& source) {
    std::string extension = source.filename().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Other formats are answered without opening the file, so a missing file of such a kind is
    // only noticed later.
    if (extension != ".obj") return true;
    std::ifstream in(source, std::ios::binary);
    if (!in) return std::unexpected(errno_error(errno));
    for (std::string line; std::getline(in, line);) {
        if (!zuv_base::is_valid_utf8(line))
            return zuv_base::fail("stream did not contain valid UTF-8");
        const std::string_view text = zuv_base::trim_start(line);
        // Only the whole first word counts: "  mtllib a.mtl" matches, "mtllibs" does not. CR is
        // among the separators because getline leaves it on lines that end in CRLF.
        const std::size_t end = text.find_first_of(" \t\r\f\v");
        if (text.substr(0, end) == "mtllib") return true;
    }
    // getline stops both at the end of the file and on a read error. Without this test a failed
    // read would pass for an OBJ without materials.
    if (in.bad()) return std::unexpected(errno_error(errno));
    return false;
}

Result<std::string> import_model(const fs::path& source, const fs::path& project,
                                 std::stop_token stop) {
    auto name = model_name(source);
    if (!name) return std::unexpected(std::move(name.error()));
    std::error_code ec;
    const fs::path absolute = fs::absolute(source, ec);
    if (ec) return std::unexpected(zuv_resource::system_error(ec));
    // start_model_import asks this too, but the worker calls import_model directly, so the route
    // has to be chosen here from the file itself.
    auto blender = needs_blender(absolute);
    if (!blender) return std::unexpected(std::move(blender.error()));
    if (*blender) return convert(absolute, project, *name, stop);

    const fs::path canonical = fs::canonical(absolute, ec);
    if (ec)
        return std::unexpected(
            zuv_resource::system_error(ec).with_context("opening {}", absolute.string()));
    // Loading is only the check, and the model is dropped. It comes before any copying, so an OBJ
    // that can't be loaded never enters the project.
    if (auto checked = zuv_resource::load_obj_model_file(canonical); !checked)
        return std::unexpected(std::move(checked.error()));
    // The two differ when the path runs through a link or contains "..". Such a source is copied,
    // even if the file it leads to lies inside the project.
    if (canonical == absolute) {
        if (auto in_place = in_place_path(canonical, project)) return *in_place;
    }
    return copy_obj(absolute, project, *name);
}

Result<fs::path> convert_with_blender(const fs::path& source, const fs::path& work,
                                      std::stop_token stop,
                                      std::optional<std::chrono::milliseconds> limit) {
    // Blender would wait on a FIFO for a writer, or read a device forever.
    if (auto regular = zuv_base::read_regular_file_start(source, 0); !regular)
        return std::unexpected(std::move(regular.error()));
    const fs::path script = work / "import.py";
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << blender_import_script();
        out.flush();
        // Checked after the flush, so that Blender is not started on a script that was only partly
        // written.
        if (!out)
            return std::unexpected(errno_error(errno).with_context("writing {}", script.string()));
    }
    const fs::path output = work / "geometry.zmodel";

    // Holds an error until one of the branches below assigns the real outcome; each branch returns
    // if Blender could not be started.
    Result<CompletedProcess> run = std::unexpected(zuv_base::Error(std::string(kNoBlender)));
    // A program named in the environment is the only one tried. If it doesn't start, the error
    // names it and there is no fall back to the search below.
    if (const char* chosen = std::getenv("ZUV_BLENDER")) {
        run = run_blender(chosen, script, source, output, stop, limit);
        if (!run)
            return std::unexpected(
                std::move(run.error()).with_context("starting Blender at {}", chosen));
    } else {
        std::optional<fs::path> program = find_program("blender");
        if (!program) program = installed_blender();
        if (!program) return zuv_base::fail("{}", kNoBlender);
        run = run_blender(*program, script, source, output, stop, limit);
        if (!run) return std::unexpected(std::move(run.error()).with_context("starting Blender"));
    }
    std::error_code ec;
    // Both conditions are needed: a run can end with success without writing the manifest, and a
    // failed run can leave a manifest behind.
    if (run->status.success() && fs::is_regular_file(output, ec)) return output;
    // timed_out is also set when the run was ended by a stop request, so the limit is blamed only
    // if there was one and no stop was asked for. The seconds are cut to a whole number: 1500 ms
    // reads as "1 second".
    if (run->timed_out && limit && !stop.stop_requested()) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*limit).count();
        return zuv_base::fail("Blender did not convert {} within {} second{}, so it was stopped.",
                              source.string(), seconds, seconds == 1 ? "" : "s");
    }
    if (run->timed_out) return zuv_base::fail("The import of {} was stopped.", source.string());
    return zuv_base::fail("Could not import {}. {}", source.string(),
                          blender_failure_reason(run->errors, run->output));
}

Result<CompletedProcess> run_blender(const fs::path& program, const fs::path& script,
                                     const fs::path& source, const fs::path& output,
                                     std::stop_token stop,
                                     std::optional<std::chrono::milliseconds> limit) {
    return run_process(
        ProcessOptions{.arguments = {program.string(), "--background", "--factory-startup",
                                     "--disable-autoexec", "--python-exit-code", "1", "--python",
                                     script.string(), "--", source.string(), output.string()},
                       .input = Stdio::null,
                       .output = Stdio::pipe,
                       .errors = Stdio::pipe,
                       .stop_grace = kBlenderStopGrace},
        limit, std::move(stop));
}

std::optional<BlenderCandidate> blender_candidate(const fs::path& entry) {
    const std::string name = entry.filename().string();
    if (!zuv_base::is_valid_utf8(name) || !name.starts_with("Blender ")) return std::nullopt;
    BlenderCandidate candidate;
    std::string_view rest = std::string_view(name).substr(8);
    while (true) {
        const std::size_t dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        // At most nine digits keeps each part at or below 999999999, which fits in 32 bits, so
        // neither stoul nor the cast can overflow. "Blender 4.5" gives {4, 5}; "Blender 4." and
        // "Blender 4.5 LTS" are refused.
        if (part.empty() || part.size() > 9 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        candidate.version.push_back(static_cast<std::uint32_t>(std::stoul(std::string(part))));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    candidate.program = entry / "blender.exe";
    std::error_code ec;
    if (!fs::exists(candidate.program, ec) || fs::is_directory(candidate.program, ec))
        return std::nullopt;
    return candidate;
}

std::string blender_failure_reason(std::string_view errors, std::string_view output) {
    const std::string err = zuv_base::utf8_lossy(errors);
    const std::string out = zuv_base::utf8_lossy(output);
    // The error stream is asked first and any line that isn't blank will do. The line is copied
    // into a string because it points into `err`, which ends with this function.
    if (auto line = last_line(err, [](std::string_view) { return false; }))
        return std::string(*line);
    // Normal output serves only when the error stream had nothing. Its closing "Blender quit" says
    // nothing about the cause, so the line before it is used.
    if (auto line =
            last_line(out, [](std::string_view l) { return zuv_base::trim(l) == "Blender quit"; }))
        return std::string(*line);
    return std::string(kNoMesh);
}

Result<void> move_folder_into(const fs::path& work, const fs::path& manifest,
                              const fs::path& destination, std::string_view manifest_name) {
    std::error_code ec;
    // The entries are listed in full before any is moved, because renaming files out of a folder
    // while iterating over it may or may not affect what the iterator yields.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec) return std::unexpected(zuv_resource::system_error(ec));
    for (const fs::path& entry : entries) {
        // This compares path text, so `manifest` must be spelled as `work` plus the file name, the
        // way the iterator builds its entries.
        if (entry == manifest) continue;
        fs::rename(entry, destination / entry.filename(), ec);
        if (ec) return std::unexpected(zuv_resource::system_error(ec));
    }
    // The manifest goes last, so a folder that has its manifest also has the files moved before
    // it. A rename can't cross file systems, so `work` and `destination` must share one.
    fs::rename(manifest, destination / std::string(manifest_name), ec);
    if (ec) return std::unexpected(zuv_resource::system_error(ec));
    return {};
}

}  // namespace zuv_editor
