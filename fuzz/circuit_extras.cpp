// What the engine's Circuits read from a project, by the first byte:
// - first byte 0: the multiplayer settings ("zuv.multiplayer" in circuits.settings.toml):
//   never a failure, every text trimmed and not empty, and the settings
//   written back as that table read as themselves.
// - first byte 1: a circuits.lock as the multiplayer, sky (both of its checks) and
//   cinematics gates read it: each is on exactly when an entry of the
//   "circuit" array is a table with its id as a text and "enabled" not
//   the boolean false.
// - first byte 2: a scene's extra data (a JSON value): the sky ("sky"), a cinematic
//   ("cinematic"), a shot ("cinematic_shot") and the realtime sync
//   ("realtime") read it alike from an entity as from the value; what
//   reads, written in its object form and in its array form, reads back
//   as itself. The same value as the Shaders Circuit's water ("water") and
//   grass ("grass") and the voxel world ("voxel_world") and player
//   ("voxel_player") read it: whatever it holds, every number lies within
//   its stated range, and the voxel world reads exactly from an object.
// - first byte 3: the per-user native-installs file: a recorded install is recorded
//   afterwards, whatever the file held, every other package kept and the
//   file readable only by its owner.
// - first byte 4: the shader Circuit check's documents (circuits.lock, a NUL, the
//   installed circuit.toml): the project is ready only when the lock's
//   first enabled "zuv.shader" entry names the installed version.

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "check.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_cinematics/gate.hpp"
#include "zuv_cinematics/records.hpp"
#include "zuv_circuit/native.hpp"
#include "zuv_engine/assembly.hpp"
#include "zuv_engine/grass.hpp"
#include "zuv_engine/shader_check.hpp"
#include "zuv_engine/water.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_multiplayer/settings.hpp"
#include "zuv_realtime/sync.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_sky/settings.hpp"
#include "zuv_sky/sky.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/writer.hpp"
#include "zuv_voxel/settings.hpp"

namespace {

namespace fs = std::filesystem;
using zuv_json::Value;

const fs::path& work_folder() {
    static const fs::path folder = [] {
        std::string base = (fs::temp_directory_path() / "zuv-fuzz-circuits-XXXXXX").string();
        ZUV_FUZZ_CHECK(::mkdtemp(base.data()) != nullptr);
        const fs::path root = fs::canonical(base);
        fs::create_directories(root / "project" / "circuits" / "zuv.shader");
        return root;
    }();
    return folder;
}

void write(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

void multiplayer_settings(std::string_view text) {
    const auto settings = zuv_multiplayer::MultiplayerSettings::parse(text);
    const std::array<std::pair<std::string_view, const std::string*>, 5> fields{{
        {"environment", &settings.environment},
        {"world", &settings.world},
        {"tokens", &settings.tokens},
        {"token_url", &settings.token_url},
        {"connect_url", &settings.connect_url},
    }};
    zuv_toml::Table table;
    for (const auto& [key, value] : fields) {
        ZUV_FUZZ_CHECK(zuv_base::trim(*value) == *value, "{} {}", key, zuv_fuzz::quoted(*value));
        if (key != "environment" && key != "token_url") ZUV_FUZZ_CHECK(!value->empty(), "{}", key);
        table.set(std::string(key), zuv_toml::Value::of_string(*value));
    }
    zuv_toml::Table root;
    root.set(std::string(zuv_multiplayer::kCircuitId), zuv_toml::Value(std::move(table)));
    auto written = zuv_toml::write_document(root);
    ZUV_FUZZ_CHECK(written.has_value());
    const auto again = zuv_multiplayer::MultiplayerSettings::parse(*written);
    ZUV_FUZZ_CHECK(again == settings, "{}", *written);
}

// The gates' rule, from their contracts.
bool enabled_by_rule(std::string_view lock, std::string_view id) {
    const auto document = zuv_toml::parse(lock);
    if (!document) return false;
    const zuv_toml::Value* circuits = document->find("circuit");
    if (!circuits || !circuits->array_if()) return false;
    return std::ranges::any_of(circuits->array_if()->items, [&](const zuv_toml::Value& item) {
        const zuv_toml::Value* own = item.find("id");
        const zuv_toml::Value* enabled = item.find("enabled");
        return item.table_if() && own && own->string_if() && *own->string_if() == id &&
               !(enabled && enabled->bool_if() && !*enabled->bool_if());
    });
}

void lock(std::string_view text) {
    const bool sky = enabled_by_rule(text, zuv_engine::kSkyCircuitId);
    ZUV_FUZZ_CHECK(zuv_engine::lock_enables_sky(text) == sky, "{}", text);
    ZUV_FUZZ_CHECK(zuv_sky::sky_circuit_enabled(text) == sky, "{}", text);
    ZUV_FUZZ_CHECK(zuv_cinematics::lock_enables_cinematics(text) ==
                       enabled_by_rule(text, zuv_cinematics::kCircuitId),
                   "{}", text);
    ZUV_FUZZ_CHECK(zuv_multiplayer::multiplayer_circuit_enabled(text) ==
                       enabled_by_rule(text, zuv_multiplayer::kCircuitId),
                   "{}", text);
}

// A record written in its two forms: the members by key, and the array of
// the fields in order. None when a float has no JSON form.
struct Forms {
    zuv_json::Object object;
    Value::Array array;
    bool finite = true;
    void add(std::string_view key, Value value) {
        if (const double* d = value.if_f64(); d && !std::isfinite(*d)) finite = false;
        object.insert(std::string(key), value);
        array.push_back(std::move(value));
    }
};

Forms forms_of(const zuv_sky::Sky& s) {
    Forms f;
    f.add("mode", s.mode);
    f.add("top", s.top);
    f.add("horizon", s.horizon);
    f.add("bottom", s.bottom);
    f.add("time_of_day", s.time_of_day);
    f.add("day_speed", s.day_speed);
    f.add("stars", s.stars);
    f.add("intensity", s.intensity);
    return f;
}

Forms forms_of(const zuv_cinematics::Director& d) {
    const auto& k = zuv_cinematics::kDirectorKeys;
    Forms f;
    f.add(k[0], d.name);
    f.add(k[1], d.play_on_start);
    f.add(k[2], d.letterbox);
    f.add(k[3], d.skippable);
    f.add(k[4], d.fade_in);
    f.add(k[5], d.fade_out);
    f.add(k[6], d.loop);
    return f;
}

Forms forms_of(const zuv_cinematics::ShotSettings& s) {
    const auto& k = zuv_cinematics::kShotKeys;
    Forms f;
    f.add(k[0], s.duration);
    f.add(k[1], s.transition);
    f.add(k[2], s.blend);
    f.add(k[3], s.look_at);
    f.add(k[4], s.zoom_to);
    f.add(k[5], s.caption);
    f.add(k[6], s.shake);
    return f;
}

Forms forms_of(const zuv_realtime::RealtimeSync& s) {
    Forms f;
    f.add("position", s.position);
    f.add("rotation", s.rotation);
    f.add("scale", s.scale);
    f.add("velocity", s.velocity);
    f.add("animation", s.animation);
    f.add("rate", s.rate);
    f.add("interpolate", s.interpolate);
    f.add("extrapolate", s.extrapolate);
    f.add("scope", s.scope == zuv_realtime::SyncScope::World ? "world" : "sector");
    f.add("lifetime",
          s.lifetime == zuv_realtime::Lifetime::Persistent ? "persistent" : "temporary");
    f.add("transferable", s.transferable);
    f.add("sculpt", s.sculpt);
    f.add("per_player", s.per_player);
    return f;
}

// Both forms of what `read` took read back as it, also through text.
template <typename T, typename Read>
void round_trip(const T& record, Read read) {
    const Forms forms = forms_of(record);
    if (!forms.finite) return;
    for (const Value& form : {Value(forms.object), Value(forms.array)}) {
        const auto again = read(form);
        ZUV_FUZZ_CHECK(again && *again == record, "{}", form.to_text());
        const auto text = Value::parse(form.to_text());
        ZUV_FUZZ_CHECK(text.has_value(), "{}", form.to_text());
        const auto from_text = read(*text);
        ZUV_FUZZ_CHECK(from_text && *from_text == record, "{}", form.to_text());
    }
}

zuv_ecs::Entity entity_with(zuv_ecs::World& world, std::string_view key, const Value& value) {
    const zuv_ecs::Entity entity = zuv_scene::spawn_named(world, "Holder", zuv_scene::Transform{});
    zuv_gamesys::scene_file::ExtraData extra;
    extra.values.insert(std::string(key), value);
    world.insert(entity, std::move(extra));
    return entity;
}

// A setting the reader clamps, with its range's ends in the setting's own
// type, as the reader rounds them.
template <typename T>
void within(std::string_view name, T value, double lo, double hi) {
    ZUV_FUZZ_CHECK(std::isfinite(static_cast<double>(value)) && value >= static_cast<T>(lo) &&
                       value <= static_cast<T>(hi),
                   "{} = {} outside {} to {}", name, value, lo, hi);
}

void ranged_settings(const Value& value) {
    if (const zuv_json::Object* object = value.if_object()) {
        const zuv_render::Water water = zuv_engine::water::read_water_settings(*object);
        within("width", water.width, 0.1, 1000);
        within("depth", water.depth, 0.1, 1000);
        within("wave_height", water.wave_height, 0, 2);
        within("wave_speed", water.wave_speed, 0, 5);
        within("opacity", water.opacity, 0, 1);
        within("shore_width", water.shore_width, 0, 20);
        within("shore_strength", water.shore_strength, 0, 1);
        for (const float channel : {water.shore_color.x, water.shore_color.y, water.shore_color.z})
            within("shore_color", channel, 0, 1);

        const zuv_engine::grass::GrassSettings grass =
            zuv_engine::grass::read_grass_settings(*object);
        within("rows", grass.rows, 1, 16);
        within("columns", grass.columns, 1, 16);
        within("spacing", grass.spacing, 0.1, 10);
        within("length", grass.length, 0.1, 5);
    }

    const auto world = zuv_voxel::VoxelSettings::from_json(value);
    ZUV_FUZZ_CHECK(world.has_value() == value.is_object());
    if (world) {
        within("haven_radius", world->haven_radius, 16, 160);
        within("asteroids", world->asteroids, 0, 400);
        within("field_radius", world->field_radius, 64, 1200);
        within("view_distance", world->view_distance, 2, 24);
        within("stars", world->stars, 0, 4000);
        for (const float axis : world->spawn.value_or(std::array<float, 3>{}))
            within("spawn", axis, -zuv_voxel::kMaxSpawnCoordinate, zuv_voxel::kMaxSpawnCoordinate);
    }
    const auto player = zuv_voxel::PlayerSettings::from_json(&value);
    within("sensitivity", player.sensitivity, 0.0001, 0.02);
    within("reach", player.reach, 1, 32);
    within("walk_speed", player.walk_speed, 0.5, 40);
    within("gravity", player.gravity, 0, 60);
    within("jump_speed", player.jump_speed, 0, 40);
}

void extra_data(std::string_view text) {
    const auto parsed = Value::parse(text);
    if (!parsed) return;
    const Value& value = *parsed;
    zuv_ecs::World world;

    const auto sky = zuv_sky::read_sky(value);
    ZUV_FUZZ_CHECK(zuv_sky::entity_sky(world, entity_with(world, "sky", value)) == sky);
    if (sky) round_trip(*sky, zuv_sky::read_sky);

    const auto director = zuv_cinematics::read_director(value);
    ZUV_FUZZ_CHECK(zuv_cinematics::read_entity_director(
                       world, entity_with(world, "cinematic", value)) == director);
    if (director) round_trip(*director, zuv_cinematics::read_director);

    const auto shot = zuv_cinematics::read_shot_settings_value(value);
    ZUV_FUZZ_CHECK(zuv_cinematics::read_shot_settings(
                       world, entity_with(world, "cinematic_shot", value)) == shot);
    if (shot) round_trip(*shot, zuv_cinematics::read_shot_settings_value);

    ranged_settings(value);

    zuv_json::Object extra;
    extra.insert("realtime", value);
    const auto sync = zuv_realtime::RealtimeSync::from_json(extra);
    if (sync) {
        round_trip(*sync, [](const Value& form) {
            zuv_json::Object holder;
            holder.insert("realtime", form);
            return zuv_realtime::RealtimeSync::from_json(holder);
        });
    }
}

void native_installs(std::string_view text) {
    const fs::path settings = work_folder() / "settings";
    const fs::path file = zuv_circuit::native_installs_file(settings);
    fs::create_directories(file.parent_path());
    write(file, text);
    // The packages the file holds, by its contract: "package" tables of
    // four texts.
    std::vector<zuv_circuit::NativeInstallRecord> held;
    if (const auto document = zuv_toml::parse(text)) {
        const zuv_toml::Value* list = document->find("package");
        for (const zuv_toml::Value& item :
             list && list->array_if() ? list->array_if()->items : std::vector<zuv_toml::Value>{}) {
            const auto field = [&](std::string_view key) -> std::optional<std::string> {
                const zuv_toml::Value* v = item.find(key);
                return v && v->string_if() ? std::optional(*v->string_if()) : std::nullopt;
            };
            auto id = field("id"), version = field("version"), sha = field("sha256"),
                 key = field("key_fingerprint");
            if (id && version && sha && key) held.push_back({*id, *version, *sha, *key});
        }
    }
    const zuv_circuit::NativeInstallRecord record{"acme.native", "1.2.3", std::string(64, 'a'),
                                                  "SHA256:fuzz"};
    auto recorded = zuv_circuit::record_native_install(settings, record);
    if (!recorded) {
        ZUV_FUZZ_CHECK(!recorded.error().text().empty());
        return;
    }
    ZUV_FUZZ_CHECK(zuv_circuit::native_install_recorded(settings, record));
    for (const auto& other : held) {
        if (other.id == record.id) continue;
        ZUV_FUZZ_CHECK(zuv_circuit::native_install_recorded(settings, other), "{} was lost",
                       other.id);
    }
    struct stat info {};
    ZUV_FUZZ_CHECK(::stat(file.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600);
}

void shader_documents(std::string_view input) {
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) return;
    const std::string_view lock_text = input.substr(0, nul);
    const std::string_view manifest_text = input.substr(nul + 1);
    const fs::path project = work_folder() / "project";
    write(project / zuv_engine::kCircuitLockPath, lock_text);
    write(project / zuv_engine::kShaderCircuitManifestPath, manifest_text);
    if (!zuv_engine::shader_circuit_ready(zuv_resource::ProjectResources(project))) return;
    const auto lock_document = zuv_toml::parse(lock_text);
    const auto manifest = zuv_toml::parse(manifest_text);
    ZUV_FUZZ_CHECK(lock_document && manifest);
    const zuv_toml::Value* circuit = manifest->find("circuit");
    const zuv_toml::Value* installed = circuit ? circuit->find("version") : nullptr;
    ZUV_FUZZ_CHECK(installed && installed->string_if());
    const zuv_toml::Value* circuits = lock_document->find("circuit");
    ZUV_FUZZ_CHECK(circuits && circuits->array_if());
    for (const zuv_toml::Value& item : circuits->array_if()->items) {
        const zuv_toml::Value* id = item.find("id");
        const zuv_toml::Value* enabled = item.find("enabled");
        if (!item.table_if() || !id || !id->string_if() ||
            *id->string_if() != zuv_engine::kShaderCircuitId ||
            (enabled && enabled->bool_if() && !*enabled->bool_if()))
            continue;
        const zuv_toml::Value* locked = item.find("version");
        ZUV_FUZZ_CHECK(
            locked && locked->string_if() && *locked->string_if() == *installed->string_if(), "{}",
            lock_text);
        return;
    }
    ZUV_FUZZ_CHECK(false, "ready without an enabled entry: {}", lock_text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = zuv_fuzz::as_text(data + 1, size - 1);
    switch (data[0]) {
        case 0:
            multiplayer_settings(text);
            break;
        case 1:
            lock(text);
            break;
        case 2:
            extra_data(text);
            break;
        case 3:
            native_installs(text);
            break;
        default:
            shader_documents(text);
            break;
    }
    return 0;
}
