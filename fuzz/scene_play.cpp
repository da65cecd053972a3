// A scene played: any scene file the reader accepts is spawned as the main
// scene of a small game (with the starter's scripts beside it) and runs a
// few frames of the whole runtime without a window or a GPU. Nothing may
// crash, hang or touch memory it does not own, whatever the scene holds.
// The game has the Shaders Circuit installed and on, with every grass file
// it needs, so that water and grass read what the scene gives them.

#include <fstream>
#include <iterator>
#include <memory>

#include "check.hpp"
#include "player/run.hpp"
#include "zuv_base/log.hpp"
#include "zuv_core/app.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_resource/project.hpp"

namespace {

zuv_resource::Bytes bytes_of(std::string_view text) {
    return zuv_resource::Bytes(text.begin(), text.end());
}

// The starter's scripts, read once: scenes from its corpus name them.
void add_starter_scripts(zuv_resource::PackedFiles& pack) {
    static const auto scripts = [] {
        std::vector<std::pair<std::string, zuv_resource::Bytes>> found;
        for (const char* name : {"scripts/player.x", "scripts/spinner.x"}) {
            std::ifstream in(std::string(ZUV_EXAMPLES_DIR "/starter/") + name, std::ios::binary);
            found.emplace_back(name, zuv_resource::Bytes(std::istreambuf_iterator<char>(in), {}));
        }
        return found;
    }();
    for (const auto& [name, bytes] : scripts) pack.files.emplace(name, bytes);
}

// The Shaders Circuit as a project holds it: locked and installed in the
// same version, with a clump prefab of one root and the two scripts.
void add_shader_circuit(zuv_resource::PackedFiles& pack) {
    const std::pair<const char*, std::string_view> files[] = {
        {"circuits.lock", "version = 1\n\n[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.0.0\"\n"},
        {"circuits/zuv.shader/circuit.toml",
         "[circuit]\nid = \"zuv.shader\"\nversion = \"1.0.0\"\n"},
        {"circuits/zuv.shader/grass/grass.spv", "spv"},
        {"circuits/zuv.shader/grass/GrassField.x", "CLASS GrassField\nEND CLASS\n"},
        {"circuits/zuv.shader/grass/GrassWind.x", "CLASS GrassWind\nEND CLASS\n"},
        {"circuits/zuv.shader/grass/GrassClump.zfab",
         R"({"version": 1, "entities": [{"id": 0, "name": "Clump"},
             {"id": 1, "name": "Blades", "parent": 0}]})"},
    };
    for (const auto& [name, text] : files) pack.files.emplace(name, bytes_of(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        zuv_base::set_log_filter("off");
        return true;
    }();
    (void)quiet;
    const std::string_view text = zuv_fuzz::as_text(data, size);
    if (!zuv_gamesys::SceneFile::parse(text)) return 0;

    auto pack = std::make_shared<zuv_resource::PackedFiles>();
    pack->files.emplace("zuv.project", bytes_of("[project]\ntitle = \"Fuzz\"\n"
                                                "main_scene = \"main.zscene\"\n"));
    pack->files.emplace("main.zscene", bytes_of(text));
    add_starter_scripts(*pack);
    add_shader_circuit(*pack);
    auto project = zuv_resource::Project::from_pack(pack);
    ZUV_FUZZ_CHECK(project.has_value(), "{}", project ? "" : project.error().text());
    auto game = zuv_player::open_game(std::move(*project));
    if (!game) return 0;
    for (int frame = 0; frame < 3; ++frame) game->app->update(1.0f / 60.0f);
    return 0;
}
