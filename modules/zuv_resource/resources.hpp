#pragma once
// ProjectResources: the one way the engine reaches a game's files, by
// project-relative resource path ("scenes/main.zscene"). It is either backed
// by the project folder on disk or served from a game pack held in memory,
// and in both modes it keeps every access inside the project.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_ecs {
class World;
}

namespace zuv_resource {

// The largest project file read from disk when its reader states no limit of
// its own: a model, a texture, a sound.
inline constexpr std::uint64_t resource_file_limit = std::uint64_t{1} << 30;

// A game pack's files, name ('/'-separated, case-sensitive) to contents.
// Filled once by the pack reader, then shared read-only by every copy of a
// pack-served ProjectResources; the shared_ptr's count is atomic.
struct PackedFiles {
    std::unordered_map<std::string, Bytes> files;
};

// A decoded image: 8-bit RGBA, rows from the top, no gaps.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes pixels;
};

struct ModelPart;

class ProjectResources {
  public:
    // Folder-backed resources of a project folder.
    explicit ProjectResources(std::filesystem::path root);
    // Pack-served resources; the root is the fixed text "/game", which is
    // never looked up on disk.
    static ProjectResources from_pack(std::shared_ptr<const PackedFiles> files);

    const std::filesystem::path& root() const { return root_; }
    const std::shared_ptr<const PackedFiles>& packed() const { return packed_; }
    bool is_packed() const { return packed_ != nullptr; }

    // The native path of a resource path. Refuses paths that leave the
    // project by their text (a root, drive prefix or ".." component) and,
    // when folder-backed, paths whose location with links followed lies
    // outside the project folder.
    zuv_base::Result<std::filesystem::path> resolve_path(std::string_view path) const;

    // A file of the project read whole: a regular file of at most
    // `max_bytes` when folder-backed (zuv_resource::read_file's refusals).
    zuv_base::Result<Bytes> read_bytes(std::string_view path,
                                       std::uint64_t max_bytes = resource_file_limit) const;
    zuv_base::Result<std::string> read_text(std::string_view path,
                                            std::uint64_t max_bytes = resource_file_limit) const;
    bool is_file(std::string_view path) const;
    std::optional<std::filesystem::file_time_type> modified_time(std::string_view path) const;
    zuv_base::Result<void> write_bytes(std::string_view path,
                                       std::span<const std::uint8_t> bytes) const;
    zuv_base::Result<void> write_bytes(std::string_view path, std::string_view text) const;
    // Moves a file (a link itself, not its target) to another resource path
    // in one step of the file system. Both ends must stay inside the
    // project. Something already at `to` refuses the move with "{} already
    // exists" (the `to` text), unless it is the very file at `from`, as when
    // only the letter case of the name changes on a file system that
    // ignores it. Failures of the move itself carry the system's sentence
    // alone; the caller adds what was being renamed.
    zuv_base::Result<void> rename(std::string_view from, std::string_view to) const;
    // Removes one file (a link itself, not its target); the system's
    // sentence alone on failure, a missing file included.
    zuv_base::Result<void> remove(std::string_view path) const;

    // Sorted project-relative names of the project's files, optionally only
    // those with the given extension (without its dot, ASCII case ignored).
    std::vector<std::string> list_files(std::optional<std::string_view> extension = {}) const;

    // The resource name of a native path under the root, or none.
    std::optional<std::string> relative_name(const std::filesystem::path& path) const;

    // Reads an image resource, recognising the format by its content.
    zuv_base::Result<Image> read_image(std::string_view path) const;

    // Imports a glTF or OBJ model into drawable parts, reading the files it
    // names through these same resources. Editor only (zuv_resource_editor).
    zuv_base::Result<std::vector<ModelPart>> import_model(std::string_view path) const;

    // Same folder (component by component) and the very same pack table.
    friend bool operator==(const ProjectResources& a, const ProjectResources& b);

  private:
    ProjectResources() = default;
    zuv_base::Result<const Bytes*> pack_lookup(std::string_view path) const;

    std::filesystem::path root_;
    std::shared_ptr<const PackedFiles> packed_;
};

// The World resource holding the running game's files.
struct Resources {
    ProjectResources resources;
};
ZUV_TYPE_NAME(Resources, "zuv_resource::Resources")

// A copy of the world's ProjectResources, taken and released at once so no
// borrow is held across file access; "no project resources" when absent.
zuv_base::Result<ProjectResources> project_resources(const zuv_ecs::World& world);

// The one name of a project file however a caller spelled it, so that one
// file is one open document: white space around the text and every leading
// '/' removed (as resolve_path does), then every "." component and every
// empty one (a repeated or trailing '/') dropped. Refused as resolve_path
// refuses a path that leaves the project by its text ("..", a root or a
// drive prefix). Stored references are compared in it, not rewritten into
// it: a reference keeps its author's text until a rename writes a new one.
zuv_base::Result<std::string> normal_path(std::string_view path);

// The extension of a name's last '/'-separated component: the text after its
// last '.', none when the component has no dot, its only dot is its first
// character, or it is "..".
std::optional<std::string_view> file_extension(std::string_view name);

}  // namespace zuv_resource
