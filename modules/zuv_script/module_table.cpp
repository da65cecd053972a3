// The one table of host modules, in dispatch order. Each module lives in its
// own host_<name>.hpp / .cpp pair and declares `extern const HostModule
// <name>_module;` (lower-case name). A module whose header is not there yet
// is left out: its name still counts as a module for TAKE, and calls to it
// answer "unknown module `{}`" until it arrives.
//
// The Save module may instead come as save.hpp with
// zuv_script::save::call_save(World&, member, args); it is wrapped here.

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "zuv_script/dispatch.hpp"

#if __has_include("zuv_script/host_transform.hpp")
#include "zuv_script/host_transform.hpp"
// The trailing comma belongs to the macro, so kModules can list the macros side by side and an
// absent module leaves neither a gap nor a stray comma. A new module needs such a block, a place
// in kModules and a name in kModuleNames.
#define ZUV_HOST_TRANSFORM &transform_module,
#else
#define ZUV_HOST_TRANSFORM
#endif
#if __has_include("zuv_script/host_entity.hpp")
#include "zuv_script/host_entity.hpp"
#define ZUV_HOST_ENTITY &entity_module,
#else
#define ZUV_HOST_ENTITY
#endif
#if __has_include("zuv_script/host_scene.hpp")
#include "zuv_script/host_scene.hpp"
#define ZUV_HOST_SCENE &scene_module,
#else
#define ZUV_HOST_SCENE
#endif
#if __has_include("zuv_script/host_sprite.hpp")
#include "zuv_script/host_sprite.hpp"
#define ZUV_HOST_SPRITE &sprite_module,
#else
#define ZUV_HOST_SPRITE
#endif
#if __has_include("zuv_script/host_model.hpp")
#include "zuv_script/host_model.hpp"
#define ZUV_HOST_MODEL &model_module,
#else
#define ZUV_HOST_MODEL
#endif
#if __has_include("zuv_script/host_physics.hpp")
#include "zuv_script/host_physics.hpp"
#define ZUV_HOST_PHYSICS &physics_module,
#else
#define ZUV_HOST_PHYSICS
#endif
#if __has_include("zuv_script/host_terrain.hpp")
#include "zuv_script/host_terrain.hpp"
#define ZUV_HOST_TERRAIN &terrain_module,
#else
#define ZUV_HOST_TERRAIN
#endif
#if __has_include("zuv_script/host_log.hpp")
#include "zuv_script/host_log.hpp"
#define ZUV_HOST_LOG &log_module,
#else
#define ZUV_HOST_LOG
#endif
#if __has_include("zuv_script/host_collider.hpp")
#include "zuv_script/host_collider.hpp"
#define ZUV_HOST_COLLIDER &collider_module,
#else
#define ZUV_HOST_COLLIDER
#endif
#if __has_include("zuv_script/host_camera.hpp")
#include "zuv_script/host_camera.hpp"
#define ZUV_HOST_CAMERA &camera_module,
#else
#define ZUV_HOST_CAMERA
#endif
#if __has_include("zuv_script/host_input.hpp")
#include "zuv_script/host_input.hpp"
#define ZUV_HOST_INPUT &input_module,
#else
#define ZUV_HOST_INPUT
#endif
#if __has_include("zuv_script/host_time.hpp")
#include "zuv_script/host_time.hpp"
#define ZUV_HOST_TIME &time_module,
#else
#define ZUV_HOST_TIME
#endif
#if __has_include("zuv_script/host_path.hpp")
#include "zuv_script/host_path.hpp"
#define ZUV_HOST_PATH &path_module,
#else
#define ZUV_HOST_PATH
#endif
#if __has_include("zuv_script/host_audio.hpp")
#include "zuv_script/host_audio.hpp"
#define ZUV_HOST_AUDIO &audio_module,
#else
#define ZUV_HOST_AUDIO
#endif
#if __has_include("zuv_script/host_diagram.hpp")
#include "zuv_script/host_diagram.hpp"
#define ZUV_HOST_DIAGRAM &diagram_module,
#else
#define ZUV_HOST_DIAGRAM
#endif
#if __has_include("zuv_script/host_light.hpp")
#include "zuv_script/host_light.hpp"
#define ZUV_HOST_LIGHT &light_module,
#else
#define ZUV_HOST_LIGHT
#endif
#if __has_include("zuv_script/host_save.hpp")
#include "zuv_script/host_save.hpp"
// When this header is present the wrapper further down is not compiled, even if save.hpp exists
// too, so there is one save_module.
#define ZUV_HOST_SAVE &save_module,
#else
#define ZUV_HOST_SAVE
#endif
#if __has_include("zuv_script/host_debug.hpp")
#include "zuv_script/host_debug.hpp"
#define ZUV_HOST_DEBUG &debug_module,
#else
#define ZUV_HOST_DEBUG
#endif
#if __has_include("zuv_script/host_interface.hpp")
#include "zuv_script/host_interface.hpp"
#define ZUV_HOST_INTERFACE &interface_module,
#else
#define ZUV_HOST_INTERFACE
#endif
#if __has_include("zuv_script/host_cinematic.hpp")
#include "zuv_script/host_cinematic.hpp"
// The last entry ends in a comma as well, which is why kModules closes with nullptr.
#define ZUV_HOST_CINEMATIC &cinematic_module,
#else
#define ZUV_HOST_CINEMATIC
#endif

#if !__has_include("zuv_script/host_save.hpp") && __has_include("zuv_script/save.hpp")
#include "zuv_script/save.hpp"
namespace zuv_script {
namespace {
// One function serves all the rows of kSaveFunctions: call_save gets the called function's name
// and tells "Set" from "Get" by it. A new row therefore also needs call_save to know its name.
HostResult save_call(ModuleCall& call) {
    // The arguments are copied into a vector of their own, so call_save works on that copy and not
    // on the call's list.
    std::vector<XValue> args(call.args.begin(), call.args.end());
    return save::call_save(call.world(), call.function, args);
}
// clang-format off
constexpr ModuleFunction kSaveFunctions[] = {
    {"Set", save_call, "(STRING key, value)", "NULL", Acts::None, "stores a value under a key and writes the save file"},
    {"Get", save_call, "(STRING key[, default])", "any", Acts::None, "the stored value, or the default (NULL) without one"},
    {"Has", save_call, "(STRING key)", "BOOL", Acts::None, "whether a value is stored under the key"},
    {"Keys", save_call, "()", "LIST of STRING", Acts::None, "every stored key"},
    {"Clear", save_call, "()", "NULL", Acts::None, "forgets every value and writes the save file"},
    {"Delete", save_call, "(STRING key)", "NULL", Acts::None, "forgets one value and writes the save file"},
};
// clang-format on
const HostModule save_module{"Save", kSaveFunctions, save_call};
}  // namespace
}  // namespace zuv_script
#undef ZUV_HOST_SAVE
// The #else branch above has already defined this macro as empty, and a macro cannot be redefined
// with different content, hence the #undef before it.
#define ZUV_HOST_SAVE &save_module,
#endif

namespace zuv_script {

namespace {

// The size is written out: a 21st name without raising it does not compile, while a removed name
// would leave an empty entry at the end that matches "". Spellings must equal each module's own
// `name`, and TimerTargets in loading.cpp compares with the text "Time", so renaming that entry
// means changing it there too.
constexpr std::array<std::string_view, 20> kModuleNames{
    "Transform", "Entity",   "Scene",  "Sprite", "Model",     "Physics",  "Terrain",
    "Log",       "Collider", "Camera", "Input",  "Time",      "Path",     "Audio",
    "Diagram",   "Light",    "Save",   "Debug",  "Interface", "Cinematic"};

// Null-terminated so that an empty build still compiles.
const HostModule* const kModules[] = {
    ZUV_HOST_TRANSFORM ZUV_HOST_ENTITY ZUV_HOST_SCENE ZUV_HOST_SPRITE ZUV_HOST_MODEL
        ZUV_HOST_PHYSICS ZUV_HOST_TERRAIN ZUV_HOST_LOG ZUV_HOST_COLLIDER ZUV_HOST_CAMERA
            ZUV_HOST_INPUT ZUV_HOST_TIME ZUV_HOST_PATH ZUV_HOST_AUDIO ZUV_HOST_DIAGRAM
                ZUV_HOST_LIGHT ZUV_HOST_SAVE ZUV_HOST_DEBUG ZUV_HOST_INTERFACE
                    ZUV_HOST_CINEMATIC nullptr,
};

}  // namespace

// The span views a constant array that lives as long as the program, so callers may keep it. It
// lists every known name, including modules this build leaves out.
std::span<const std::string_view> host_module_names() {
    return kModuleNames;
}

// True does not mean the module can be called. In a build without host_path.hpp, "Path" is a
// module name here while find_host_module("Path") gives null, and that difference tells a left-out
// module from an unknown word.
bool is_host_module_name(std::string_view name) {
    return std::find(kModuleNames.begin(), kModuleNames.end(), name) != kModuleNames.end();
}

// Finds the module by its own `name`, compared exactly, so "time" does not find "Time". The result
// points to a module object that the caller does not own, and is null when nothing matches.
const HostModule* find_host_module(std::string_view name) {
    for (const HostModule* m : kModules) {
        // The null test is needed for the closing entry, which is the only one in a build without
        // modules. Entries are tried in table order, so of two modules with the same name the
        // earlier one would answer.
        if (m && m->name == name) return m;
    }
    return nullptr;
}

}  // namespace zuv_script
