#pragma once
// Bringing outside files into the open project: each kind of file is
// checked, copied into the folder the asset browser keeps it in (or used
// where it lies when it is already inside the project) and announced on
// the status line. Model files are imported by model_import: a plain OBJ at
// once, the others on the worker thread "zuv-model-import", one request at
// a time, whose results the frame collects with poll_model_imports and,
// when asked, places in the scene it was asked for.
//
// Main thread only, except the worker, which owns only its two channel ends
// and never touches the editor state or the world.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "zuv_base/channel.hpp"
#include "zuv_base/error.hpp"
#include "zuv_editor_core/state.hpp"

namespace zuv_editor {

// Where an imported model goes once it is ready: nowhere, or into the scene
// that was open when it was asked for (none for a scene never saved).
struct ModelPlacement {
    bool place = false;
    std::optional<std::string> scene_path;
    bool operator==(const ModelPlacement&) const = default;
};

struct ModelImportRequest {
    std::filesystem::path source;
    std::filesystem::path project;  // canonical
    ModelPlacement placement;
};

struct ModelImportResult {
    std::filesystem::path project;
    ModelPlacement placement;
    zuv_base::Result<std::string> model;  // project-relative
};

// The model-import worker: started on first need, it lives as long as its
// owner. When the owner goes, a running conversion is stopped (its Blender
// killed) and the worker joined, so closing the editor never waits on it.
class ModelImports {
  public:
    ModelImports() = default;
    ~ModelImports();
    ModelImports(const ModelImports&) = delete;
    ModelImports& operator=(const ModelImports&) = delete;

    // Queues a request, starting the thread when there is none.
    zuv_base::Result<void> send(ModelImportRequest request);
    // Every result waiting, without blocking.
    std::vector<ModelImportResult> take();
    std::uint64_t pending() const { return pending_; }

  private:
    using Requests = zuv_base::Channel<ModelImportRequest>;
    using Results = zuv_base::Channel<ModelImportResult>;
    std::optional<Requests::Sender> requests_;
    std::optional<Results::Receiver> results_;
    std::stop_source stop_;
    std::thread thread_;
    std::uint64_t pending_ = 0;
};

// Imports the file at `path`: its project-relative path, or none when a
// model import was started in the background.
zuv_base::Result<std::optional<std::string>> import_file(EditorState& state, ModelImports& imports,
                                                         const std::filesystem::path& path);

// Imports a model file: a plain OBJ at once, anything else on the worker;
// with `place`, the model is placed in the open scene when it is ready and
// that scene is still open.
zuv_base::Result<void> start_model_import(EditorState& state, ModelImports& imports,
                                          const std::filesystem::path& path, bool place);

// Once per frame: announces (and places) the models that are ready,
// reports failures and drops results for another project. True while
// imports are still running.
bool poll_model_imports(EditorState& state, ModelImports& imports);

// "{} is available under Assets → Models", after a forced rescan.
void announce_imported_model(EditorState& state, std::string_view path);

}  // namespace zuv_editor
