#pragma once
// The renderer's CPU-side bookkeeping of project files it keeps on the GPU:
// material shaders, imported models and textures. Files are loaded when
// first referenced, dropped when no longer referenced, and reloaded when
// their modification time changes, examined at most about every 0.7 s.
// Failures go to the Console (source "render") or the log and leave a
// failed record, so that a broken file is not retried every frame.
//
// The caches are templates over the GPU object they hold; the renderer
// passes the GPU work (create, release, wait for the idle device) as
// operations, so this file makes no GPU calls. Every project file is read
// through ProjectResources, which refuses paths leaving the project.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/log.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_render_frame/draw_list.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_resource/loaded_model.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_render {

using zuv_resource::LoadedModel;
using zuv_resource::ProjectResources;

inline constexpr std::string_view kRenderLogTarget = "zuv_render::vulkan";

// A file's modification time; none when the game runs from a pack or the
// file cannot be examined. Two are equal when both are none or both hold
// the same time (std::optional's ==).
using ModifiedTime = std::optional<std::filesystem::file_time_type>;
using CheckClock = std::chrono::steady_clock;

// More than 0.7 s since `last` (a whole second, or a sub-second part above
// 700 ms); a `now` before `last` is not due.
bool file_check_due(CheckClock::time_point last, CheckClock::time_point now);
// file_check_due, moving `last` to `now` when due.
bool take_file_check(CheckClock::time_point& last, CheckClock::time_point now);

// Whether two resources serve the same project: root folders equal as
// paths, component by component.
bool same_project(const ProjectResources& a, const ProjectResources& b);

// An error line (level 2, source "render") on the world's Console, when it
// has one.
void push_render_error(World& world, std::string_view text);

// Non-empty fragment_shader texts of every Model and shader texts of every
// TerrainGrass.
std::set<std::string> referenced_shader_paths(const World& world);

// Resolved location -> mesh_asset text of every Model naming an imported
// model; paths that do not resolve inside the project are left out.
std::map<std::filesystem::path, std::string> referenced_models(const World& world,
                                                               const ProjectResources& resources);

// The frame's texture paths followed by the interface's image paths that are
// not already listed, in the interface's order.
std::vector<std::string> frame_texture_list(std::vector<std::string> draw_paths, const UiFrame* ui);

// Whether the interface's font atlas must be uploaded: it has pixels and
// differs from the uploaded version (none when no atlas or interface state
// is held).
bool font_atlas_upload_needed(const UiFrame* ui, std::optional<std::uint64_t> uploaded_version);

// ---- Material shaders ------------------------------------------------------

template <typename Shader>
struct MaterialShaderEntry {
    std::optional<Shader> shader;  // none: the last load failed
    ModifiedTime modified;
    bool loaded() const { return shader.has_value(); }
};

template <typename Shader>
struct MaterialShaderOps {
    // Checks the file's SPIR-V and makes the GPU shader of it.
    std::function<zuv_base::Result<Shader>(std::string_view path,
                                           std::span<const std::uint8_t> bytes)>
        create;
    // Destroys the shader's pipelines and module.
    std::function<void(Shader&)> release;
    std::function<void()> wait_idle;
};

template <typename Shader>
class MaterialShaderCache {
  public:
    explicit MaterialShaderCache(CheckClock::time_point created) : check_time_(created) {}

    // Drops unreferenced entries (all of them after a project switch), loads
    // newly referenced shaders and, when a check is due, reloads those whose
    // file changed.
    void update(World& world, const ProjectResources& project, CheckClock::time_point now,
                const MaterialShaderOps<Shader>& ops) {
        const std::set<std::string> referenced = referenced_shader_paths(world);
        const bool changed = !snapshot_ || !same_project(*snapshot_, project);
        std::vector<std::string> stale;
        for (const auto& [path, entry] : entries_) {
            if (changed || !referenced.contains(path)) stale.push_back(path);
        }
        if (!stale.empty()) {
            ops.wait_idle();
            for (const std::string& path : stale) {
                auto node = entries_.extract(path);
                release(node.mapped(), ops);
            }
        }
        snapshot_ = project;
        const bool due = take_file_check(check_time_, now);
        for (const std::string& path : referenced) {
            const ModifiedTime mtime = project.modified_time(path);
            auto found = entries_.find(path);
            if (found != entries_.end()) {
                if (!due || found->second.modified == mtime) continue;
                auto node = entries_.extract(found);
                ops.wait_idle();
                release(node.mapped(), ops);
            }
            entries_.emplace(path, load(world, project, path, mtime, ops));
        }
    }

    // The world has no project: every entry goes, after one idle wait.
    void clear_for_no_project(const MaterialShaderOps<Shader>& ops) {
        if (!entries_.empty()) {
            ops.wait_idle();
            for (auto& [path, entry] : entries_) release(entry, ops);
            entries_.clear();
        }
        snapshot_.reset();
    }

    const MaterialShaderEntry<Shader>* find(std::string_view path) const {
        auto found = entries_.find(path);
        return found == entries_.end() ? nullptr : &found->second;
    }
    const std::map<std::string, MaterialShaderEntry<Shader>, std::less<>>& entries() const {
        return entries_;
    }
    std::map<std::string, MaterialShaderEntry<Shader>, std::less<>>& entries() { return entries_; }
    const std::optional<ProjectResources>& project_snapshot() const { return snapshot_; }

  private:
    static void release(MaterialShaderEntry<Shader>& entry, const MaterialShaderOps<Shader>& ops) {
        if (entry.shader) ops.release(*entry.shader);
    }

    static MaterialShaderEntry<Shader> load(World& world, const ProjectResources& project,
                                            const std::string& path, const ModifiedTime& mtime,
                                            const MaterialShaderOps<Shader>& ops) {
        zuv_base::Result<zuv_resource::Bytes> bytes = project.read_bytes(path);
        zuv_base::Result<Shader> shader =
            bytes ? ops.create(path, *bytes)
                  : zuv_base::Result<Shader>(std::unexpected(bytes.error()));
        if (shader) return {std::move(*shader), mtime};
        const std::string text = fmt::format("material shader {}: {}", path, shader.error().text());
        push_render_error(world, text);
        zuv_base::log_error(kRenderLogTarget, "{}", text);
        return {std::nullopt, mtime};
    }

    std::map<std::string, MaterialShaderEntry<Shader>, std::less<>> entries_;
    std::optional<ProjectResources> snapshot_;
    CheckClock::time_point check_time_;
};

// ---- Imported models -------------------------------------------------------

template <typename Mesh>
struct ImportedModel {
    // The loader's record; its vertex list is dropped once uploaded (the
    // GPU holds it), its index list is kept for the shadow-volume geometry.
    LoadedModel model;
    Mesh mesh;
    std::vector<std::array<float, 3>> positions;  // per vertex, in vertex order
};

template <typename Mesh>
struct ImportedModelEntry {
    std::string text;                           // the mesh_asset text as written
    std::optional<ImportedModel<Mesh>> loaded;  // none: loading failed
};

template <typename Mesh>
struct ImportedModelOps {
    // Empty: zuv_resource::load_model_asset.
    std::function<zuv_base::Result<LoadedModel>(const ProjectResources&, std::string_view)> load;
    // Uploads the vertex and index lists; on failure nothing stays allocated.
    std::function<zuv_base::Result<Mesh>(const LoadedModel&)> upload;
    std::function<void(Mesh&)> release;
    std::function<void()> wait_idle;
};

template <typename Mesh>
class ImportedModelCache final : public ModelLookup {
  public:
    // Drops models no Model references any more and loads new ones. A failed
    // model is not tried again while it stays referenced; an edited model
    // folder is not reloaded.
    void update(World& world, const ProjectResources& project, const ImportedModelOps<Mesh>& ops) {
        const auto referenced = referenced_models(world, project);
        bool waited = false;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (referenced.contains(it->first)) {
                ++it;
                continue;
            }
            if (it->second.loaded) {
                if (!waited) ops.wait_idle();
                waited = true;
                ops.release(it->second.loaded->mesh);
            }
            it = entries_.erase(it);
        }
        for (const auto& [resolved, text] : referenced) {
            if (entries_.contains(resolved)) continue;
            ImportedModelEntry<Mesh> entry{text, std::nullopt};
            auto loaded = load_and_upload(project, text, ops);
            if (loaded) {
                entry.loaded = std::move(*loaded);
            } else {
                push_render_error(world, fmt::format("{}: {}", text, loaded.error().text()));
            }
            entries_.emplace(resolved, std::move(entry));
        }
    }

    const LoadedModel* model_for_path(const ProjectResources& resources,
                                      std::string_view path) const override {
        const ImportedModel<Mesh>* found = find_loaded(resources, path);
        return found ? &found->model : nullptr;
    }

    const ImportedModel<Mesh>* find_loaded(const ProjectResources& resources,
                                           std::string_view path) const {
        auto resolved = resources.resolve_path(path);
        if (!resolved || entries_.empty()) return nullptr;
        auto found = entries_.find(*resolved);
        if (found == entries_.end() || !found->second.loaded) return nullptr;
        return &*found->second.loaded;
    }

    const std::map<std::filesystem::path, ImportedModelEntry<Mesh>>& entries() const {
        return entries_;
    }
    std::map<std::filesystem::path, ImportedModelEntry<Mesh>>& entries() { return entries_; }

  private:
    static zuv_base::Result<ImportedModel<Mesh>> load_and_upload(
        const ProjectResources& project, const std::string& text,
        const ImportedModelOps<Mesh>& ops) {
        auto model =
            ops.load ? ops.load(project, text) : zuv_resource::load_model_asset(project, text);
        if (!model) return std::unexpected(std::move(model.error()));
        auto mesh = ops.upload(*model);
        if (!mesh) return std::unexpected(std::move(mesh.error()));
        ImportedModel<Mesh> out{std::move(*model), std::move(*mesh), {}};
        out.positions.reserve(out.model.vertices.size());
        for (const auto& v : out.model.vertices) out.positions.push_back(v.position);
        out.model.vertices = {};
        return out;
    }

    std::map<std::filesystem::path, ImportedModelEntry<Mesh>> entries_;
};

// ---- Textures --------------------------------------------------------------

template <typename Texture>
struct CachedTexture {
    Texture texture;
    ModifiedTime modified;  // at load
};

template <typename Texture>
struct TextureOps {
    // Makes the GPU image (sRGB RGBA8, labelled with the path) and its set.
    std::function<zuv_base::Result<Texture>(std::string_view path, const zuv_resource::Image&)>
        create;
    // Frees the set and destroys the image.
    std::function<void(Texture&)> release;
    std::function<void()> wait_idle;
};

template <typename Texture>
class TextureCache {
  public:
    explicit TextureCache(CheckClock::time_point created) : check_time_(created) {}

    // Flushes every texture and failure record when the project root is not
    // the one the textures were loaded for.
    void follow_project_root(const std::filesystem::path& root, const TextureOps<Texture>& ops) {
        if (root_ && *root_ == root) return;
        std::map<std::string, CachedTexture<Texture>, std::less<>> old =
            std::exchange(textures_, {});
        for (auto& [path, cached] : old) {
            ops.wait_idle();
            ops.release(cached.texture);
        }
        failed_.clear();
        root_ = root;
    }

    // Loads the listed textures not held yet and, when a check is due,
    // reloads those whose file changed. Textures no longer listed stay.
    void update(World& world, const ProjectResources& project, std::span<const std::string> list,
                CheckClock::time_point now, const TextureOps<Texture>& ops) {
        const bool due = take_file_check(check_time_, now);
        for (const std::string& path : list) {
            auto held = textures_.find(path);
            if (!due && held != textures_.end()) continue;
            const ModifiedTime mtime = project.modified_time(path);
            if (held != textures_.end()) {
                if (held->second.modified == mtime) continue;
            } else if (auto failed = failed_.find(path); failed != failed_.end()) {
                if (!due || failed->second == mtime) continue;
            }
            load(world, project, path, mtime, ops);
        }
    }

    const Texture* find(std::string_view path) const {
        auto found = textures_.find(path);
        return found == textures_.end() ? nullptr : &found->second.texture;
    }
    const std::map<std::string, CachedTexture<Texture>, std::less<>>& textures() const {
        return textures_;
    }
    std::map<std::string, CachedTexture<Texture>, std::less<>>& textures() { return textures_; }
    const std::map<std::string, ModifiedTime, std::less<>>& failed() const { return failed_; }
    const std::optional<std::filesystem::path>& root() const { return root_; }

  private:
    void load(World& world, const ProjectResources& project, const std::string& path,
              const ModifiedTime& mtime, const TextureOps<Texture>& ops) {
        auto image = project.read_image(path);
        if (!image) {
            if (!failed_.contains(path)) push_render_error(world, image.error().text());
            failed_[path] = mtime;
            return;
        }
        auto texture = ops.create(path, *image);
        if (!texture) {
            zuv_base::log_error(kRenderLogTarget, "texture {}: {}", path, texture.error().text());
            failed_[path] = mtime;
            return;
        }
        auto held = textures_.find(path);
        if (held != textures_.end()) {
            CachedTexture<Texture> old = std::exchange(held->second, {std::move(*texture), mtime});
            ops.wait_idle();
            ops.release(old.texture);
        } else {
            textures_.emplace(path, CachedTexture<Texture>{std::move(*texture), mtime});
        }
        failed_.erase(path);
        zuv_base::log_info(kRenderLogTarget, "texture loaded: {}", path);
    }

    std::map<std::string, CachedTexture<Texture>, std::less<>> textures_;
    std::map<std::string, ModifiedTime, std::less<>> failed_;
    std::optional<std::filesystem::path> root_;
    CheckClock::time_point check_time_;
};

}  // namespace zuv_render
