#include "zuv_engine/assembly.hpp"

#include "zuv_sky/sky.hpp"

#include <utility>

#include "zuv_base/log.hpp"
#include "zuv_core/app.hpp"
#include "zuv_engine/builtin_circuits.hpp"
#include "zuv_engine/module_table.hpp"
#include "zuv_engine/shader_check.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_engine {

// One reading of the lock's sky entry for the whole engine: the sky module's.
bool lock_enables_sky(std::string_view lock_text) {
    return zuv_sky::sky_circuit_enabled(lock_text);
}

bool sky_enabled(const zuv_resource::ProjectResources& resources) {
    auto text = resources.read_text(kCircuitLockPath);
    return text && lock_enables_sky(*text);
}

zuv_core::App& assemble_runtime(zuv_core::App& app, zuv_resource::ProjectResources resources,
                                const zuv_resource::ProjectConfig& config) {
    const bool sky = sky_enabled(resources);
    // A project without a lock leaves every built-in Circuit off.
    const auto lock = resources.read_text(kCircuitLockPath);
    const std::string_view lock_text = lock ? std::string_view(*lock) : std::string_view();
    for (const std::string& warning : lock_id_warnings(lock_text))
        zuv_base::log_warn("zuv_engine", "{}", warning);
    note_off_circuits(app.world, lock_text);
    RuntimeSettings settings(std::move(resources));
    settings.physics = config.physics;
    for (const RuntimeModule& module : runtime_modules()) {
        if (module.presence == Presence::SkyInLock && !sky) continue;
        module.add(app, settings);
    }
    return app;
}

zuv_core::App& assemble_runtime(zuv_core::App& app, std::filesystem::path root,
                                const zuv_resource::ProjectConfig& config) {
    return assemble_runtime(app, zuv_resource::ProjectResources(std::move(root)), config);
}

}  // namespace zuv_engine
