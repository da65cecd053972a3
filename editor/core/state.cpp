// The record, its status line and labels, projects and scenes, Play mode
// and the undo history.
#include "zuv_editor_core/state.hpp"

#include <cmath>
#include <cstring>
#include <span>
#include <system_error>
#include <utility>

#include "zuv_base/log.hpp"
#include "zuv_core/time.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/scene_compare.hpp"
#include "zuv_engine/assembly.hpp"
#include "zuv_engine/module_table.hpp"
#include "zuv_gamedata/module.hpp"
#include "zuv_gamesys/capture.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_input/input.hpp"
#include "zuv_project_check/project_check.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_editor {

namespace {

using zuv_core::ConsoleLevel;
using zuv_ecs::World;
using zuv_gamesys::EntityData;

constexpr std::string_view kLogTarget = "zuv_editor::state";
constexpr std::string_view kConsoleSource = "editor";
// The clear colour every template camera starts with; a camera that still
// has it gets the light theme's white behind the scene instead.
constexpr zuv_base::Vec4 kDefaultClearColor{0.063f, 0.063f, 0.09f, 1.0f};

// The Project Check, before anything of the project is loaded: an engine
// or Circuit requirement of the open and editor phases that is not met
// refuses the open; the report of a project that passes is not shown.
zuv_base::Result<void> check_project(const std::filesystem::path& folder) {
    auto report = zuv_project_check::run(folder);
    if (!report) return std::unexpected(std::move(report.error()));
    return {};
}

// Whether the file at `relative` (to the project) is one the editor saves
// through the safe writer: the project's settings, scenes, scripts,
// interfaces and Diagrams, and the Circuit and Hook settings. Only their
// temporaries are the editor's to clear; a file named like one that is
// for anything else is the user's.
bool saved_by_the_editor(const std::filesystem::path& relative) {
    static constexpr std::string_view kTopFiles[] = {"zuv.project", "circuits.settings.toml",
                                                     "hooks.settings.toml"};
    static constexpr std::string_view kExtensions[] = {".zscene", ".x", ".xui", ".zdiagram"};
    const std::string name = relative.filename().string();
    if (!relative.has_parent_path())
        for (std::string_view top : kTopFiles)
            if (name == top) return true;
    const std::string extension = relative.extension().string();
    for (std::string_view wanted : kExtensions)
        if (extension == wanted && name != extension) return true;
    return false;
}

// A world as the editor holds one: Time, an empty Console and the runtime
// modules of the project in `root`, paused, Startup not yet run.
zuv_core::App make_app(std::filesystem::path root, const zuv_resource::ProjectConfig& config) {
    zuv_core::App app;
    app.world.insert_resource(zuv_core::Time{});
    app.world.insert_resource(zuv_core::Console{});
    zuv_engine::assemble_runtime(app, std::move(root), config);
    app.paused = true;
    return app;
}

// Whether nothing at all stands at the project path `path` as spelled (no
// file, folder, link or device), so that a scene the editor makes may take
// that name; an error when the place cannot be looked at.
zuv_base::Result<bool> nothing_at(const zuv_resource::ProjectResources& resources,
                                  std::string_view path) {
    auto native = resources.resolve_path(path);
    if (!native) return std::unexpected(std::move(native.error()));
    std::error_code code;
    const auto type = std::filesystem::symlink_status(*native, code).type();
    if (type == std::filesystem::file_type::none) {
        return std::unexpected(
            zuv_resource::system_error(code).with_context("looking at {}", path));
    }
    return type == std::filesystem::file_type::not_found;
}

// What the editor says when zuv.project spells its main scene so that the
// operating system finds no file ("main.zscene/"), while the file's own
// name does: the player, which reads the name as written, cannot start.
std::string unreadable_main_scene_message(std::string_view written, std::string_view name) {
    return fmt::format(
        "zuv.project names the main scene `{}`, which the player cannot read: write main_scene "
        "= \"{}\" there instead. The editor opened {} and saves it under that name.",
        written, name, name);
}

void set_elapsed_zero(World& world) {
    if (auto time = world.get_resource_mut<zuv_core::Time>()) time->elapsed = 0.0;
}

std::optional<std::uint64_t> hierarchy_position(const World& world, std::optional<Entity> entity) {
    if (!entity) return std::nullopt;
    const std::vector<Entity> order = entities_in_hierarchy_order(world);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == *entity) return i;
    }
    return std::nullopt;
}

std::optional<Entity> entity_at(const std::vector<Entity>& spawned,
                                std::optional<std::uint64_t> position) {
    if (!position || *position >= spawned.size()) return std::nullopt;
    return spawned[*position];
}

// Held keys, this frame's presses and releases, analog values and the
// game's action bindings go, so nothing the game held reaches the next
// Play; where the game view stands on the window stays.
void reset_input(World& world) {
    auto input = world.get_resource_mut<zuv_input::Input>();
    if (!input) return;
    input->held.clear();
    input->pressed.clear();
    input->released.clear();
    input->analog_values.clear();
    input->bindings.clear();
    input->mouse_delta = {};
    input->scroll = 0.0f;
}

// ---- comparing the world with a document in place ------------------------
// record_undo runs on every idle frame. Capturing the world copies every
// component (a large terrain is megabytes) only to find, nearly always, that
// nothing changed; this reads the world in the capture's order and compares
// each value where it stands, so an unchanged world costs no copies. It must
// agree with `scene_documents_equal(capture_world(world), document)` exactly.

// Every storage a record is read from, each borrowed once for the whole
// walk: a lookup per entity is then an index into a sparse array rather than
// a search for the storage.
template <typename T>
using Set = zuv_ecs::ReadGuard<zuv_ecs::SparseSet<T>>;

template <typename T>
const T* find(const Set<T>& set, Entity e) {
    return set ? set->get(e) : nullptr;
}

template <typename T>
bool same_value(const Set<T>& set, Entity e, const std::optional<T>& recorded) {
    const T* live = find(set, e);
    if (!live) return !recorded.has_value();
    return recorded.has_value() && *live == *recorded;
}

// A terrain's heights are the bulk of a scene (a million floats on a grid
// of 1025 by 1025). The compiler does not vectorise a loop that may stop at
// any float, so they are compared four at a time in blocks, each block
// without a branch; `==` on the lanes keeps the float rules (-0 equals 0, NaN equals
// nothing).
bool same_floats(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size()) return false;
    using Lanes = float __attribute__((vector_size(16)));
    using Mask = std::int32_t __attribute__((vector_size(16)));
    constexpr std::size_t kLanes = 4;
    constexpr std::size_t kBlock = 64 * kLanes;
    std::size_t i = 0;
    for (; i + kBlock <= a.size(); i += kBlock) {
        Mask equal = {-1, -1, -1, -1};
        for (std::size_t k = i; k < i + kBlock; k += kLanes) {
            Lanes x;
            Lanes y;
            std::memcpy(&x, a.data() + k, sizeof x);
            std::memcpy(&y, b.data() + k, sizeof y);
            equal &= x == y;
        }
        if ((equal[0] & equal[1] & equal[2] & equal[3]) != -1) return false;
    }
    for (; i < a.size(); ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

bool same_terrain(const zuv_gamesys::terrain::Terrain& a, const zuv_gamesys::terrain::Terrain& b) {
    // Every field by hand: a field added to the record must be added here.
    struct Fields {
        float size;
        std::uint32_t resolution;
        std::vector<float> heights;
        zuv_base::Vec4 sand, grass, rock, snow;
        float sand_height, snow_height;
        bool collide;
    };
    static_assert(sizeof(zuv_gamesys::terrain::Terrain) == sizeof(Fields));
    return a.size == b.size && a.resolution == b.resolution && a.sand == b.sand &&
           a.grass == b.grass && a.rock == b.rock && a.snow == b.snow &&
           a.sand_height == b.sand_height && a.snow_height == b.snow_height &&
           a.collide == b.collide && same_floats(a.heights, b.heights);
}

template <>
bool same_value(const Set<zuv_gamesys::terrain::Terrain>& set, Entity e,
                const std::optional<zuv_gamesys::terrain::Terrain>& recorded) {
    const zuv_gamesys::terrain::Terrain* live = find(set, e);
    if (!live) return !recorded.has_value();
    return recorded.has_value() && same_terrain(*live, *recorded);
}

struct Storages {
    explicit Storages(const World& w)
        : name(w.storage<zuv_scene::Name>()),
          inactive(w.storage<zuv_scene::Inactive>()),
          parent(w.storage<zuv_scene::Parent>()),
          children(w.storage<zuv_scene::Children>()),
          transform(w.storage<zuv_scene::Transform>()),
          disabled(w.storage<zuv_gamesys::DisabledFeatures>()),
          tags(w.storage<zuv_gamesys::Tags>()),
          extra(w.storage<zuv_gamesys::ExtraData>()),
          camera(w.storage<zuv_gamesys::Camera>()),
          interface(w.storage<zuv_gamesys::InterfaceAttachment>()),
          model(w.storage<zuv_gamesys::Model>()),
          sprite(w.storage<zuv_gamesys::Sprite>()),
          particle_emitter(w.storage<zuv_gamesys::particles::ParticleEmitter>()),
          fog_emitter(w.storage<zuv_gamesys::fog::FogEmitter>()),
          light(w.storage<zuv_gamesys::Light>()),
          script(w.storage<zuv_gamesys::Script>()),
          collider(w.storage<zuv_gamesys::physics::Collider>()),
          rigid_body(w.storage<zuv_gamesys::physics::RigidBody>()),
          path(w.storage<zuv_gamesys::physics::PathFollow>()),
          terrain(w.storage<zuv_gamesys::terrain::Terrain>()),
          audio(w.storage<zuv_gamesys::audio::AudioSource>()),
          post_volume(w.storage<zuv_gamesys::post::PostVolume>()),
          diagram(w.storage<zuv_gamesys::bridge::Diagram>()),
          rig(w.storage<zuv_gamesys::rig::Rig>()),
          rig_volume(w.storage<zuv_gamesys::rig::RigVolume>()),
          shadow_caster(w.storage<zuv_gamesys::shadow::ShadowCaster>()),
          shadow_settings(w.storage<zuv_gamesys::shadow::ShadowSettings>()) {}

    Set<zuv_scene::Name> name;
    Set<zuv_scene::Inactive> inactive;
    Set<zuv_scene::Parent> parent;
    Set<zuv_scene::Children> children;
    Set<zuv_scene::Transform> transform;
    Set<zuv_gamesys::DisabledFeatures> disabled;
    Set<zuv_gamesys::Tags> tags;
    Set<zuv_gamesys::ExtraData> extra;
    Set<zuv_gamesys::Camera> camera;
    Set<zuv_gamesys::InterfaceAttachment> interface;
    Set<zuv_gamesys::Model> model;
    Set<zuv_gamesys::Sprite> sprite;
    Set<zuv_gamesys::particles::ParticleEmitter> particle_emitter;
    Set<zuv_gamesys::fog::FogEmitter> fog_emitter;
    Set<zuv_gamesys::Light> light;
    Set<zuv_gamesys::Script> script;
    Set<zuv_gamesys::physics::Collider> collider;
    Set<zuv_gamesys::physics::RigidBody> rigid_body;
    Set<zuv_gamesys::physics::PathFollow> path;
    Set<zuv_gamesys::terrain::Terrain> terrain;
    Set<zuv_gamesys::audio::AudioSource> audio;
    Set<zuv_gamesys::post::PostVolume> post_volume;
    Set<zuv_gamesys::bridge::Diagram> diagram;
    Set<zuv_gamesys::rig::Rig> rig;
    Set<zuv_gamesys::rig::RigVolume> rig_volume;
    Set<zuv_gamesys::shadow::ShadowCaster> shadow_caster;
    Set<zuv_gamesys::shadow::ShadowSettings> shadow_settings;
};

// The same record, field for field: a field added to the record must be
// compared in same_record (and borrowed in Storages, and counted in
// scene_writes), which this notices.
struct RecordFields {
    std::uint32_t id;
    std::string name;
    std::optional<std::uint32_t> parent;
    std::optional<bool> enabled;
    std::vector<std::string> disabled;
    zuv_scene::Transform transform;
    std::optional<zuv_gamesys::Camera> camera;
    std::optional<zuv_gamesys::InterfaceAttachment> interface;
    std::optional<zuv_gamesys::Model> model;
    std::optional<zuv_gamesys::Sprite> sprite;
    std::optional<zuv_gamesys::particles::ParticleEmitter> particle_emitter;
    std::optional<zuv_gamesys::fog::FogEmitter> fog_emitter;
    std::optional<zuv_gamesys::Light> light;
    std::optional<zuv_gamesys::Script> script;
    std::optional<zuv_gamesys::physics::Collider> collider;
    std::optional<zuv_gamesys::physics::RigidBody> rigid_body;
    std::optional<zuv_gamesys::physics::PathFollow> path;
    std::optional<zuv_gamesys::terrain::Terrain> terrain;
    std::optional<zuv_gamesys::audio::AudioSource> audio;
    std::optional<zuv_gamesys::post::PostVolume> post_volume;
    std::optional<zuv_gamesys::bridge::Diagram> diagram;
    std::optional<zuv_gamesys::rig::Rig> rig;
    std::optional<zuv_gamesys::rig::RigVolume> rig_volume;
    std::optional<zuv_gamesys::shadow::ShadowCaster> shadow_caster;
    std::optional<zuv_gamesys::shadow::ShadowSettings> shadow_settings;
    std::vector<std::string> tags;
    zuv_gamesys::ExtraData extra;
};
static_assert(sizeof(EntityData) == sizeof(RecordFields));

// The fields capture_record fills, compared in the order it fills them.
bool same_record(const Storages& s, Entity e, const EntityData& r) {
    const zuv_scene::Name* name = find(s.name, e);
    if ((name ? std::string_view(name->value) : std::string_view()) != r.name) return false;
    const std::optional<bool> enabled =
        find(s.inactive, e) ? std::optional<bool>(false) : std::nullopt;
    if (enabled != r.enabled) return false;
    const auto* disabled = find(s.disabled, e);
    if (disabled ? disabled->names != r.disabled : !r.disabled.empty()) return false;
    const zuv_scene::Transform* transform = find(s.transform, e);
    if ((transform ? *transform : zuv_scene::Transform{}) != r.transform) return false;
    if (!same_value(s.camera, e, r.camera) || !same_value(s.interface, e, r.interface) ||
        !same_value(s.model, e, r.model) || !same_value(s.sprite, e, r.sprite) ||
        !same_value(s.particle_emitter, e, r.particle_emitter) ||
        !same_value(s.fog_emitter, e, r.fog_emitter) || !same_value(s.light, e, r.light) ||
        !same_value(s.script, e, r.script) || !same_value(s.collider, e, r.collider) ||
        !same_value(s.rigid_body, e, r.rigid_body) || !same_value(s.path, e, r.path) ||
        !same_value(s.terrain, e, r.terrain) || !same_value(s.audio, e, r.audio) ||
        !same_value(s.post_volume, e, r.post_volume) || !same_value(s.diagram, e, r.diagram) ||
        !same_value(s.rig, e, r.rig) || !same_value(s.rig_volume, e, r.rig_volume) ||
        !same_value(s.shadow_caster, e, r.shadow_caster) ||
        !same_value(s.shadow_settings, e, r.shadow_settings)) {
        return false;
    }
    const zuv_gamesys::Tags* tags = find(s.tags, e);
    if (tags ? tags->tags != r.tags : !r.tags.empty()) return false;
    const zuv_gamesys::ExtraData* extra = find(s.extra, e);
    return extra ? *extra == r.extra : r.extra.values.empty();
}

// The capture walks each root's subtree depth-first and names a child's
// parent by the id the parent got in this walk (the latest, should an
// entity be reached twice); this does the same without building records,
// in buffers kept from one call to the next.
template <typename WalkId>
bool world_matches(const World& world, const SceneFile& document, std::vector<Entity>& roots,
                   std::vector<std::pair<std::uint32_t, Entity>>& keyed, std::vector<WalkId>& ids,
                   std::vector<Entity>& stack, std::uint32_t walk) {
    if (document.version != zuv_gamesys::kSceneFileVersion) return false;
    zuv_scene::roots(world, roots, keyed);
    const Storages s(world);
    std::size_t next = 0;
    for (Entity root : roots) {
        stack.assign(1, root);
        while (!stack.empty()) {
            const Entity e = stack.back();
            stack.pop_back();
            if (next >= document.entities.size()) return false;
            const EntityData& record = document.entities[next];
            const auto id = static_cast<std::uint32_t>(next++);
            if (ids.size() <= e.index)
                ids.resize(std::max<std::size_t>(e.index + 1, ids.size() * 2));
            ids[e.index] = WalkId{e, id, walk};
            std::optional<std::uint32_t> parent;
            if (e != root) {
                if (const zuv_scene::Parent* link = find(s.parent, e)) {
                    const Entity p = link->entity;
                    if (p.index < ids.size() && ids[p.index].walk == walk &&
                        ids[p.index].entity == p) {
                        parent = ids[p.index].id;
                    }
                }
            }
            if (record.id != id || record.parent != parent) return false;
            if (!same_record(s, e, record)) return false;
            if (const zuv_scene::Children* children = find(s.children, e)) {
                stack.insert(stack.end(), children->entities.rbegin(), children->entities.rend());
            }
        }
    }
    return next == document.entities.size();
}

// How often each storage a capture reads has been written, with the
// world's serial: equal lists mean that nothing a capture sees changed.
template <typename... Ts>
void writes_of(const World& world, std::vector<std::uint64_t>& out) {
    out.clear();
    out.push_back(world.serial());
    (out.push_back(world.writes<Ts>()), ...);
}

void scene_writes(const World& world, std::vector<std::uint64_t>& out) {
    writes_of<zuv_scene::Name, zuv_scene::Inactive, zuv_scene::Parent, zuv_scene::Children,
              zuv_scene::Transform, zuv_scene::RootOrder, zuv_gamesys::DisabledFeatures,
              zuv_gamesys::Tags, zuv_gamesys::ExtraData, zuv_gamesys::Camera,
              zuv_gamesys::InterfaceAttachment, zuv_gamesys::Model, zuv_gamesys::Sprite,
              zuv_gamesys::particles::ParticleEmitter, zuv_gamesys::fog::FogEmitter,
              zuv_gamesys::Light, zuv_gamesys::Script, zuv_gamesys::physics::Collider,
              zuv_gamesys::physics::RigidBody, zuv_gamesys::physics::PathFollow,
              zuv_gamesys::terrain::Terrain, zuv_gamesys::audio::AudioSource,
              zuv_gamesys::post::PostVolume, zuv_gamesys::bridge::Diagram, zuv_gamesys::rig::Rig,
              zuv_gamesys::rig::RigVolume, zuv_gamesys::shadow::ShadowCaster,
              zuv_gamesys::shadow::ShadowSettings>(world, out);
}

}  // namespace

void take_written_text(ScriptTab& tab, std::string text) {
    auto problem = zuv_script::check_source(tab.path, text);
    tab.error = problem ? std::optional<std::string>(problem->text()) : std::nullopt;
    tab.text = text;
    tab.saved_text = std::move(text);
    // A refusal was about a version the file no longer holds.
    tab.refused.reset();
}

EditorState::EditorState() {
    std::error_code ec;
    std::filesystem::path root = std::filesystem::current_path(ec);
    if (ec) root.clear();
    app = make_app(std::move(root), zuv_resource::ProjectConfig::defaults());
}

// ---- status, errors and labels ---------------------------------------------

void EditorState::set_status(std::string_view text) {
    status = StatusLine{std::string(text), std::chrono::steady_clock::now()};
}

void EditorState::report_error(const zuv_base::Error& error) {
    const std::string text = error.text();
    zuv_base::log_error(kLogTarget, "{}", text);
    console_mut()->push(ConsoleLevel::Error, kConsoleSource, text);
    set_status(text);
}

zuv_ecs::WriteGuard<zuv_core::Console> EditorState::console_mut() {
    return app.world.resource_mut<zuv_core::Console>();
}

std::string EditorState::entity_name(Entity entity) const {
    if (auto name = app.world.get<zuv_scene::Name>(entity)) return name->value;
    return "Entity";
}

std::string_view EditorState::object_kind_label(Entity entity) const {
    const World& w = app.world;
    if (w.has<zuv_gamesys::Camera>(entity)) return "CAMERA";
    if (w.has<zuv_gamesys::Light>(entity)) return "LIGHT";
    if (w.has<zuv_gamesys::Sprite>(entity)) return "SPRITE";
    if (w.has<zuv_gamesys::Model>(entity)) return "MODEL";
    if (w.has<zuv_gamesys::audio::AudioSource>(entity)) return "SOUND";
    if (w.has<zuv_gamesys::post::PostVolume>(entity)) return "VOLUME";
    if (w.has<zuv_gamesys::Script>(entity)) return "SCRIPT";
    return "EMPTY";
}

std::string EditorState::scene_display_name() const {
    return scene_path.value_or("untitled.zscene");
}

bool EditorState::is_scene_dirty() const {
    // A world left by a failed restore is not the user's scene: reading it
    // as unsaved would let the close handler write it over the file.
    if (playing || restore_failed) return false;
    // Asked several times a frame (the title, the header, the Assets view),
    // and a whole-scene comparison is long on a big scene.
    if (!dirty_check_ || dirty_check_->baseline_revision != baseline.revision() ||
        dirty_check_->saved_revision != saved.revision()) {
        dirty_check_ = DirtyCheck{.baseline_revision = baseline.revision(),
                                  .saved_revision = saved.revision(),
                                  .dirty = !scene_documents_equal(baseline, saved)};
    }
    return dirty_check_->dirty;
}

zuv_base::Vec4 EditorState::light_theme_background() const {
    constexpr zuv_base::Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
    for (Entity e : entities_in_hierarchy_order(app.world)) {
        auto camera = app.world.get<zuv_gamesys::Camera>(e);
        if (!camera || !camera->active) continue;
        const zuv_base::Vec4 c = camera->clear_color;
        const float dx = c.x - kDefaultClearColor.x;
        const float dy = c.y - kDefaultClearColor.y;
        const float dz = c.z - kDefaultClearColor.z;
        const float dw = c.w - kDefaultClearColor.w;
        if (std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw) > 0.001f) return c;
        return kWhite;
    }
    return kWhite;
}

// ---- projects and scenes ------------------------------------------------------

void EditorState::note_own_write(std::string_view path, std::string_view text) {
    const auto found = own_writes.find(path);
    if (found != own_writes.end()) {
        found->second = std::string(text);
    } else {
        own_writes.emplace(std::string(path), std::string(text));
    }
}

zuv_base::Result<void> EditorState::write_file(std::string_view path, std::string_view text) {
    if (auto written = project->resources.write_bytes(path, text); !written) return written;
    note_own_write(path, text);
    return {};
}

zuv_base::Result<void> EditorState::open_project(const std::filesystem::path& folder) {
    if (playing) stop_play();
    if (auto checked = check_project(folder); !checked) return checked;
    auto loaded = zuv_resource::Project::load(folder);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    // Saves that an earlier editor never finished (a crash or a kill
    // between writing and renaming) leave their temporary files beside the
    // scene, the script or the project's settings they were for.
    (void)zuv_resource::remove_stale_temporaries(loaded->resources.root(), saved_by_the_editor);

    // The preview's voice lives in the old world's mixer.
    stop_audio_preview();
    app = make_app(loaded->resources.root(), loaded->config);
    script_tabs.clear();
    active_tab.reset();
    selection.reset();
    // A write of the old project's file names no file of this one.
    own_writes.clear();
    project = std::move(*loaded);
    // The old world's bookkeeping must not outlive it: should the main
    // scene fail to open, the editor shows the fresh, empty world as an
    // unsaved-free scene with no path, never the old history.
    play_snapshot.reset();
    restore_failed = false;
    scene_path.reset();
    scene_text.reset();
    scene_refused.reset();
    undo_stack.clear();
    redo_stack.clear();
    baseline = capture_scene();
    saved = baseline;
    refresh_assets(true);

    // Only a main scene missing in every spelling means "no scene yet":
    // anything else in its place (a folder, a FIFO, a path out of the
    // project) fails to open, naming it, rather than being replaced by a
    // starter scene on save. The scene is named, and saved, as its file's
    // own name, so a spelling the operating system reads as no file
    // ("main.zscene/") still finds the user's scene.
    const std::string main_scene = project->config.project.main_scene;
    const auto name = zuv_resource::normal_path(main_scene);
    const bool missing_as_written = nothing_at(project->resources, main_scene).value_or(false);
    const bool missing =
        missing_as_written && name && nothing_at(project->resources, *name).value_or(false);
    if (missing) {
        new_scene(main_scene);
    } else if (auto opened = open_scene(main_scene); !opened) {
        return opened;
    }
    console_mut()->push(ConsoleLevel::Info, kConsoleSource,
                        fmt::format("opened project {}", project->config.project.title));
    if (missing_as_written && !missing) {
        // Said here, once a project opens, and nowhere else: zuv.project is
        // the user's, and the editor leaves its text as written. The
        // Console's line is also the log's.
        const std::string text = unreadable_main_scene_message(main_scene, *scene_path);
        console_mut()->push(ConsoleLevel::Warning, kConsoleSource, text);
        set_status(text);
    }
    return {};
}

zuv_base::Result<void> EditorState::create_project(const std::filesystem::path& folder,
                                                   const NewProjectChoices& choices) {
    if (auto created = create_from_template(folder, choices); !created) {
        return std::unexpected(std::move(created.error()));
    }
    if (auto opened = open_project(folder); !opened) return opened;
    switch (choices.template_kind) {
        case ProjectTemplate::Starter2d:
        case ProjectTemplate::Empty2d:
            camera.mode_2d = true;
            diagram_view = false;
            camera.height = std::clamp(camera.distance * 0.8f, 2.0f, 200.0f);
            break;
        case ProjectTemplate::DiagramStarter: {
            diagram_view = true;
            selection.reset();
            for (Entity e : entities_in_hierarchy_order(app.world)) {
                auto name = app.world.get<zuv_scene::Name>(e);
                if (name && name->value == "Lift") {
                    selection = e;
                    break;
                }
            }
            break;
        }
        case ProjectTemplate::Starter3d:
        case ProjectTemplate::Empty3d:
        case ProjectTemplate::Explorer3d:
            diagram_view = false;
            break;
    }
    frame_scene();
    return {};
}

zuv_base::Result<void> EditorState::open_scene(std::string_view spelled) {
    // Stop would put back the scene from before Play over the one opened,
    // and opening it would lose that scene's edits: neither while playing.
    if (playing) return zuv_base::fail("Stop the game before switching scenes.");
    if (!project) return zuv_base::fail("no project open");
    // The scene is named as the asset list names its file, whichever
    // spelling the project file or a caller used.
    auto name = zuv_resource::normal_path(spelled);
    if (!name) return std::unexpected(std::move(name.error()));
    const std::string_view path = *name;
    auto text = project->resources.read_text(path, zuv_gamesys::scene_file_limit);
    if (!text) return std::unexpected(std::move(text.error()));
    auto document = SceneFile::parse(*text);
    if (!document) return std::unexpected(std::move(document.error()).with_context("in {}", path));
    if (auto applied = apply_scene_document(*document); !applied) {
        return std::unexpected(std::move(applied.error()));
    }
    scene_path = std::string(path);
    scene_text = std::move(*text);
    scene_refused.reset();
    selection.reset();
    undo_stack.clear();
    redo_stack.clear();
    play_snapshot.reset();
    restore_failed = false;
    baseline = capture_scene();
    saved = baseline;
    frame_scene();
    return {};
}

zuv_base::Result<void> EditorState::save_scene() {
    if (playing) return zuv_base::fail("stop the game before saving");
    if (!project) return zuv_base::fail("open or create a project first");
    std::string target = scene_path.value_or(project->config.project.main_scene);
    if (auto name = zuv_resource::normal_path(target)) target = std::move(*name);
    SceneFile document = capture_scene();
    auto text = document.to_text();
    if (!text) return std::unexpected(std::move(text.error()));
    const std::optional<std::string_view> known =
        scene_text ? std::optional<std::string_view>(*scene_text) : std::nullopt;
    if (auto unchanged = check_before_save(project->resources, target, known, *text, scene_refused);
        !unchanged)
        return unchanged;
    if (auto written = write_file(target, *text); !written) return written;
    saved = std::move(document);
    scene_path = target;
    scene_text = std::move(*text);
    // The user chose to keep what the world holds now.
    restore_failed = false;
    set_status(fmt::format("Saved {}", target));
    refresh_assets(true);
    return {};
}

zuv_base::Result<void> EditorState::save_scene_if_changed() {
    if (playing || restore_failed) return {};
    if (scene_documents_equal(baseline, saved)) return {};
    return save_scene();
}

void EditorState::new_scene(std::string_view path) {
    // The scene from before Play lives only in the snapshot Stop puts
    // back: replacing the document now would lose its edits.
    if (playing) {
        report_error(zuv_base::Error("Stop the game before making a new scene."));
        return;
    }
    auto name = zuv_resource::normal_path(path);
    if (!name) {
        report_error(name.error());
        return;
    }
    // A starter scene given the name of something it never read would be
    // saved over it; whatever stands there is the user's.
    if (project) {
        auto free = nothing_at(project->resources, *name);
        if (!free || !*free) {
            report_error(free ? zuv_base::Error::msg("{} already exists", *name) : free.error());
            return;
        }
    }
    report_error(apply_scene_document(starter_scene_3d()));
    scene_path = std::move(*name);
    scene_text.reset();
    scene_refused.reset();
    selection.reset();
    undo_stack.clear();
    redo_stack.clear();
    play_snapshot.reset();
    restore_failed = false;
    baseline = capture_scene();
    // A new scene counts as unsaved until its first save.
    saved = SceneFile{};
}

zuv_base::Result<std::vector<Entity>> EditorState::apply_scene_document(const SceneFile& document) {
    zuv_engine::reset_scene(app);
    app.world.despawn_all();
    return zuv_gamesys::scene_file::spawn(app.world, document);
}

SceneFile EditorState::capture_scene() const {
    return zuv_gamesys::scene_file::capture_world(app.world);
}

// ---- Play mode -----------------------------------------------------------------

void EditorState::start_play() {
    if (playing) return;
    zuv_gamedata::reload(app);
    zuv_diagram::DiagramRuntime::reset(app.world);
    // After a Stop whose restore failed the world is what the failed spawn
    // left; the snapshot still holding the scene is kept for this play's
    // Stop rather than replaced by a capture of the remains.
    if (!(restore_failed && play_snapshot)) {
        play_snapshot = PlaySnapshot{capture_scene(), hierarchy_position(app.world, selection)};
    }
    app.paused = false;
    set_elapsed_zero(app.world);
    app.started = false;
    playing = true;
    game_view_active = true;
    console_mut()->push(ConsoleLevel::Info, kConsoleSource, "\u25B6 play");
}

void EditorState::stop_play() {
    if (!playing) return;
    zuv_engine::stop_play(app);
    app.paused = true;
    set_elapsed_zero(app.world);
    playing = false;
    game_view_active = false;
    if (play_snapshot) {
        auto spawned = apply_scene_document(play_snapshot->document);
        if (spawned) {
            selection = entity_at(*spawned, play_snapshot->selection_index);
            play_snapshot.reset();
            restore_failed = false;
        } else {
            // The snapshot is the only copy of the scene as it was before
            // Play: it stays for the next Stop.
            restore_failed = true;
            report_error(spawned.error());
        }
    }
    reset_input(app.world);
    console_mut()->push(ConsoleLevel::Info, kConsoleSource, "\u25A0 stop");
}

// ---- undo --------------------------------------------------------------------------

bool EditorState::world_matches_baseline(bool may_compare) {
    UndoCheck& check = undo_check_;
    // Nothing a capture reads was written since the world last matched
    // this baseline: it still does.
    scene_writes(app.world, check.now);
    if (check.matched_revision == baseline.revision() && check.now == check.writes &&
        baseline.document().version == zuv_gamesys::kSceneFileVersion)
        return true;
    if (!may_compare) return false;
    // Ids of older walks read as unset; when the count wraps, they go.
    if (++check.walk == 0) {
        check.ids.clear();
        check.walk = 1;
    }
    if (world_matches(app.world, baseline, check.roots, check.keyed, check.ids, check.stack,
                      check.walk)) {
        check.writes.swap(check.now);
        check.matched_revision = baseline.revision();
        return true;
    }
    check.writes.clear();
    return false;
}

void EditorState::record_undo(bool may_close) {
    if (playing) return;
    // Written meanwhile while a drag or typing goes on: an edit pending.
    matched_baseline_ = world_matches_baseline(may_close);
    if (!matched_baseline_ && !may_close) return;
    if (!matched_baseline_) {
        undo_stack.push_back({baseline.take(), baseline_selection_.index});
        baseline = capture_scene();
        if (undo_stack.size() > kUndoLimit) undo_stack.erase(undo_stack.begin());
        redo_stack.clear();
        matched_baseline_ = true;
    }
    note_selection();
}

void EditorState::settle_undo() {
    if (playing || !matched_baseline_ || world_matches_baseline(true)) return;
    baseline = capture_scene();
    note_selection();
}

void EditorState::note_selection() {
    BaselineSelection& noted = baseline_selection_;
    if (noted.entity == selection && noted.baseline_revision == baseline.revision()) return;
    noted.entity = selection;
    noted.index = hierarchy_position(app.world, selection);
    noted.baseline_revision = baseline.revision();
}

void EditorState::undo() {
    step_history(undo_stack, redo_stack);
}

void EditorState::redo() {
    step_history(redo_stack, undo_stack);
}

// Undo and redo are one move in opposite directions: the newest step of
// `from` is put back and the current document goes to `to` with the
// selection now, with no limit here.
void EditorState::step_history(std::vector<HistoryStep>& from, std::vector<HistoryStep>& to) {
    if (playing || from.empty()) return;
    HistoryStep step = std::move(from.back());
    from.pop_back();
    to.push_back({baseline, hierarchy_position(app.world, selection)});
    if (!restore_document(step)) {
        // Nothing moved: the step waits on its stack for another try.
        to.pop_back();
        from.push_back(std::move(step));
    }
}

zuv_base::Result<void> EditorState::restore_document(const HistoryStep& step) {
    auto spawned = apply_scene_document(step.document);
    if (!spawned) {
        restore_failed = true;
        report_error(spawned.error());
        return std::unexpected(std::move(spawned.error()));
    }
    selection = entity_at(*spawned, step.selection_index);
    baseline = step.document;
    restore_failed = false;
    return {};
}

}  // namespace zuv_editor
