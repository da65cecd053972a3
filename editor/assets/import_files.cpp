/*
 * Sorts an incoming file by its extension into one of three routes: sounds are test-decoded,
 * models go to start_model_import, and the rest are checked by kind. Sounds and those other kinds
 * are read and checked before anything is placed, so a refused file leaves the project as it was.
 * Models that need Blender travel over one channel to a worker thread and come back over a second
 * one, which poll_model_imports empties. Requests and results carry the canonical project path,
 * since the open project can change while a conversion runs.
 */
#include "zuv_editor_assets/import_files.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "zuv_audio/sound.hpp"
#include "zuv_base/thread_name.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_editor_assets/model_import.hpp"
#include "zuv_editor_assets/picture_renderer.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_platform/file_dialogs.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_preview/thumbnails.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_x/parser.hpp"
#include "zuv_xui/doc/parse.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;
using zuv_base::Result;

namespace {

// Given by ModelImports::send when the request channel no longer accepts a request.
constexpr std::string_view kWorkerStopped = "the model import worker stopped";

// How a kind of file is checked before it is copied in.
enum class Check : std::uint8_t { none, image, script, scene, diagram, interface };

// The views point at the string literals in kind_of, so a Kind can be copied and kept freely.
// Videos and data name no check and so get Check::none.
struct Kind {
    std::string_view folder;
    std::string_view label;
    Check check = Check::none;
};

bool listed(std::span<const std::string> extensions, std::string_view extension) {
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// The folder, label and check of a file by its lower-case extension; none
// for what the editor cannot use. Sounds and models take their own ways.
std::optional<Kind> kind_of(std::string_view extension) {
    // The comparisons here are exact, so the caller must pass the extension without its dot and
    // already in lower case: "X" would not match "x".
    if (listed(image_extensions(), extension)) return Kind{"sprites", "Sprites", Check::image};
    if (listed(video_extensions(), extension)) return Kind{"videos", "Videos"};
    if (listed(data_extensions(), extension)) return Kind{"data", "Data"};
    if (extension == "x") return Kind{"scripts", "Scripts", Check::script};
    if (extension == "zscene") return Kind{"scenes", "Scenes", Check::scene};
    if (extension == "zdiagram") return Kind{"diagrams", "Diagrams", Check::diagram};
    if (extension == "xui") return Kind{"interfaces", "Interface", Check::interface};
    return std::nullopt;
}

// Changes only A to Z, whatever the locale. The bytes of a multi-byte UTF-8 character lie outside
// that range and pass through untouched.
std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string cant_use_message(std::string_view extension) {
    std::string models;
    for (const std::string& model : model_extensions()) {
        // The separator goes in only before a later entry, so the list neither starts nor ends
        // with a comma: "glb" and "fbx" become "GLB, FBX".
        if (!models.empty()) models += ", ";
        for (char c : model) models += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return fmt::format(
        "Zuv can't use .{} files. It imports sounds (WAV, MP3, Ogg, FLAC, AAC), sprites (PNG, "
        "JPEG), 3D models ({}), scripts (.x), scenes (.zscene), diagrams (.zdiagram) and "
        "interfaces (.xui).",
        extension, models);
}

Result<zuv_resource::Bytes> read_whole(const fs::path& path) {
    auto bytes = zuv_resource::read_file(path, zuv_resource::resource_file_limit);
    if (!bytes)
        return std::unexpected(std::move(bytes.error()).with_context("reading {}", path.string()));
    return bytes;
}

// Checks the bytes by kind. A script that does not parse is still taken:
// its error goes to the Console as a warning.
Result<void> check(EditorState& state, Check kind, const zuv_resource::Bytes& bytes,
                   std::string_view name, std::string_view extension) {
    if (kind == Check::none) return {};
    if (kind == Check::image) {
        // Making the thumbnail is the test, and the picture itself is thrown away. Images have to
        // return before the UTF-8 test below, which binary data would normally fail.
        if (auto image = picture_thumbnail(bytes, extension); !image)
            return std::unexpected(
                std::move(image.error()).with_context("{} isn't an image Zuv can read", name));
        return {};
    }
    // This is a view of the bytes and not a copy, so it holds only as long as the caller keeps
    // them.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!zuv_base::is_valid_utf8(text)) return zuv_base::fail("{} isn't a text file", name);
    switch (kind) {
        case Check::script:
            if (auto program = zuv_x::parse_program(text); !program) {
                // The warning is the only trace of the parse error. The function still returns
                // success, so import_file goes on to place the script.
                state.console_mut()->push(
                    zuv_core::ConsoleLevel::Warning, "import",
                    fmt::format("'{}' has a script error (imported anyway): {}", name,
                                program.error().text()));
            }
            return {};
        case Check::scene:
            if (auto scene = SceneFile::parse(text); !scene)
                return std::unexpected(
                    std::move(scene.error()).with_context("{} isn't a Zuv scene", name));
            return {};
        case Check::diagram:
            if (auto graph = zuv_diagram::Graph::read_json(text); !graph)
                return std::unexpected(
                    std::move(graph.error()).with_context("{} isn't a Zuv diagram", name));
            return {};
        // Only Check::interface arrives here, because none and image returned above and the other
        // kinds have their own case. A new text kind needs a case too, or it would be parsed as an
        // interface.
        default:
            if (auto document = zuv_xui::parse_interface(text); !document)
                return std::unexpected(
                    std::move(document.error()).with_context("{} isn't a Zuv interface", name));
            return {};
    }
}

// A file already inside the project is used where it lies; any other is
// copied into `folder` under a name not taken yet.
Result<std::string> place_in_project(const zuv_resource::Project& project, const fs::path& source,
                                     std::string_view folder) {
    std::error_code ec;
    // Both paths are made canonical before they are compared, so links and ".." segments are
    // resolved and the test is about where the file really lies.
    const fs::path root = fs::canonical(project.resources.root(), ec);
    if (ec) return std::unexpected(zuv_resource::system_error(ec));
    const fs::path canonical = fs::canonical(source, ec);
    if (ec)
        return std::unexpected(
            zuv_resource::system_error(ec).with_context("reading {}", source.string()));
    const fs::path relative = canonical.lexically_relative(root);
    // With the root /p, the source /p/art/a.png gives "art/a.png" and is used in place, while
    // /q/a.png gives "../q/a.png" and is copied. An empty result means no relative path exists,
    // and "." is the root itself.
    if (!relative.empty() && *relative.begin() != ".." && relative != ".") {
        std::string text = relative.generic_string();
        std::replace(text.begin(), text.end(), '\\', '/');
        return text;
    }
    // The name is taken from the canonical path, so a link is copied under the name of the file it
    // points to.
    return copy_into_project_unique(root, folder, canonical.filename().string(), canonical);
}

std::optional<fs::path> canonical_project(const EditorState& state) {
    if (!state.project) return std::nullopt;
    std::error_code ec;
    fs::path root = fs::canonical(state.project->resources.root(), ec);
    if (ec) return std::nullopt;
    return root;
}

// Blocks in recv() until a request comes, and ends when recv() yields nothing. A failed import is
// sent back as a result just like a success, which keeps the owner's pending count in step with
// the requests.
void work(zuv_base::Channel<ModelImportRequest>::Receiver requests,
          zuv_base::Channel<ModelImportResult>::Sender results, std::stop_token stop) {
    zuv_base::set_thread_name("zuv-model-import");
    while (std::optional<ModelImportRequest> request = requests.recv()) {
        Result<std::string> model = import_model(request->source, request->project, stop);
        if (!model)
            model = std::unexpected(
                std::move(model.error()).with_context("importing {}", request->source.string()));
        // If the result can't be delivered, nobody is left to import for, so the thread ends.
        if (!results.send(
                ModelImportResult{request->project, request->placement, std::move(model)}))
            return;
    }
}

}  // namespace

ModelImports::~ModelImports() {
    // The worker ends once it sees no sender; a running conversion is
    // stopped first, and its Blender killed and reaped, so none is left
    // behind.
    requests_.reset();
    stop_.request_stop();
    if (thread_.joinable()) thread_.join();
}

Result<void> ModelImports::send(ModelImportRequest request) {
    // An empty requests_ is the sign that no worker has been started yet.
    if (!requests_) {
        auto [request_sender, request_receiver] = zuv_base::Channel<ModelImportRequest>::make();
        auto [result_sender, result_receiver] = zuv_base::Channel<ModelImportResult>::make();
        try {
            // If the thread can't start, both members stay empty and the new channels are dropped,
            // so the next call begins again from nothing.
            thread_ = std::thread(work, std::move(request_receiver), std::move(result_sender),
                                  stop_.get_token());
        } catch (const std::system_error& error) {
            return zuv_base::fail("{}", error.what());
        }
        requests_.emplace(std::move(request_sender));
        results_.emplace(std::move(result_receiver));
        pending_ = 0;
    }
    if (!requests_->send(std::move(request))) return zuv_base::fail("{}", kWorkerStopped);
    // Counted only once the channel has taken the request. Otherwise a failed send would leave
    // poll_model_imports expecting a result that never comes.
    ++pending_;
    return {};
}

std::vector<ModelImportResult> ModelImports::take() {
    std::vector<ModelImportResult> out;
    if (!results_) return out;
    while (std::optional<ModelImportResult> result = results_->try_recv())
        out.push_back(std::move(*result));
    // The minimum keeps the unsigned count from wrapping below zero. With 3 pending and 2 results
    // taken, 1 remains.
    pending_ -= std::min<std::uint64_t>(pending_, out.size());
    return out;
}

Result<std::optional<std::string>> import_file(EditorState& state, ModelImports& imports,
                                               const fs::path& path) {
    const std::string name = path.filename().string();
    if (!zuv_base::is_valid_utf8(name)) return zuv_base::fail("The file name must be valid UTF-8");
    const std::string dotted = path.filename().extension().string();
    // Dropping the dot and lowering the case turns "Hero.PNG" into "png". For std::filesystem a
    // name such as ".png" has no extension, so it leaves an empty string.
    const std::string extension = lower_ascii(dotted.empty() ? std::string() : dotted.substr(1));

    if (zuv_gamesys::is_sound_file(name)) {
        if (!state.project) return zuv_base::fail("Open a project before adding sounds");
        auto bytes = read_whole(path);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        // Decoding is only the check: the decoded sound is dropped, and the file is placed in its
        // original format.
        if (auto sound = zuv_audio::decode_sound_file(*bytes, extension); !sound)
            return std::unexpected(
                std::move(sound.error()).with_context("{} can't be played", name));
        auto placed = place_in_project(*state.project, path, "sounds");
        if (!placed) return std::unexpected(std::move(placed.error()));
        // The refresh follows the placing, so that the rescan can find the new file.
        state.refresh_assets(true);
        state.set_status(fmt::format("{} added under Assets \u2192 Sounds", *placed));
        return std::optional<std::string>(*placed);
    }
    if (listed(model_extensions(), extension)) {
        // The false keeps the model out of the scene. No path is returned even for a plain OBJ,
        // which is finished by now; start_model_import announces that one itself.
        if (auto started = start_model_import(state, imports, path, false); !started)
            return std::unexpected(std::move(started.error()));
        return std::optional<std::string>();
    }
    if (!state.project) return zuv_base::fail("Open a project before importing files");
    const std::optional<Kind> kind = kind_of(extension);
    // The kind is settled before the file is read, so an unsupported file costs no reading.
    if (!kind) return zuv_base::fail("{}", cant_use_message(extension));
    auto bytes = read_whole(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (auto checked = check(state, kind->check, *bytes, name, extension); !checked)
        return std::unexpected(std::move(checked.error()));
    auto placed = place_in_project(*state.project, path, kind->folder);
    if (!placed) return std::unexpected(std::move(placed.error()));
    state.refresh_assets(true);
    state.set_status(fmt::format("{} added under Assets \u2192 {}", *placed, kind->label));
    return std::optional<std::string>(*placed);
}

Result<void> start_model_import(EditorState& state, ModelImports& imports, const fs::path& path,
                                bool place) {
    if (!state.project) return zuv_base::fail("Open a project before importing a model");
    std::error_code ec;
    // The canonical form is what poll_model_imports later compares for equality, so both sides
    // must resolve the root in the same way.
    const fs::path project = fs::canonical(state.project->resources.root(), ec);
    if (ec) return std::unexpected(zuv_resource::system_error(ec));
    const std::string dotted = path.filename().extension().string();
    // Fewer than two characters means no extension at all or a bare dot, as in "chair.".
    if (dotted.size() < 2) return zuv_base::fail("The dropped file has no model extension");
    if (!listed(model_extensions(), lower_ascii(dotted.substr(1))))
        return zuv_base::fail("Zuv can import OBJ, GLB, glTF, FBX, USDZ, and STL model files");
    auto blender = needs_blender(path);
    if (!blender) return std::unexpected(std::move(blender.error()));
    // A plain OBJ is imported on the calling thread and announced before this returns, without
    // passing through the worker or the pending count.
    if (!*blender) {
        auto model = import_model(path, project);
        if (!model) return std::unexpected(std::move(model.error()));
        announce_imported_model(state, *model);
        return {};
    }
    ModelPlacement placement;
    // Records the scene open now, to be compared with the one open when the result arrives.
    if (place) placement = ModelPlacement{true, state.scene_path};
    if (auto sent = imports.send(ModelImportRequest{path, project, placement}); !sent) return sent;
    state.set_status(fmt::format("Importing {}\u2026", path.filename().string()));
    return {};
}

bool poll_model_imports(EditorState& state, ModelImports& imports) {
    // Read before take() lowers it, because the return value sets the old count against what
    // arrived: 3 pending and 1 result gives true, 3 and 3 gives false.
    const std::uint64_t before = imports.pending();
    std::vector<ModelImportResult> results = imports.take();
    if (results.empty()) return before != 0;
    const std::optional<fs::path> project = canonical_project(state);
    for (ModelImportResult& result : results) {
        // Failures come before the project test, so they are reported even when another project is
        // open by then.
        if (!result.model) {
            state.report_error(result.model.error());
            continue;
        }
        // Skipping a result only leaves out the announcement and the placement; the imported files
        // stay in the project they were made for.
        if (!project || result.project != *project) continue;  // another project's
        announce_imported_model(state, *result.model);
        // A model that is not placed, because the scene changed or the game is playing, has still
        // been announced and can be found among the assets.
        if (result.placement.place && result.placement.scene_path == state.scene_path &&
            !state.playing) {
            if (auto placed = state.place_model(*result.model); !placed)
                state.report_error(placed.error());
        }
    }
    return results.size() != before;
}

void announce_imported_model(EditorState& state, std::string_view path) {
    state.refresh_assets(true);
    state.set_status(fmt::format("{} is available under Assets \u2192 Models", path));
}

}  // namespace zuv_editor
