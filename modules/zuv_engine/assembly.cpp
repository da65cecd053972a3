#include "zuv_engine/assembly.hpp"

#include "zuv_sky/sky.hpp"

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "zuv_base/log.hpp"
#include "zuv_core/app.hpp"
#include "zuv_engine/builtin_circuits.hpp"
#include "zuv_engine/module_table.hpp"
#include "zuv_engine/shader_check.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_engine {

namespace {

// The lock's text; none when the project has none. A lock that stands there
// but does not read (a FIFO, a link to a device or to nothing, a folder) is
// warned about, and the game runs as it would without one: the modules that
// ask the lock themselves meet the same refusal.
std::optional<std::string> lock_text_of(const zuv_resource::ProjectResources& resources) {
    auto text = resources.read_text(kCircuitLockPath);
    if (text) return std::move(*text);
    if (resources.is_packed()) return std::nullopt;  // the pack has none
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(resources.root() / kCircuitLockPath, ec);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    zuv_base::log_warn("zuv_engine",
                       "{} could not be read ({}); the game runs without the Circuits it lists",
                       kCircuitLockPath, text.error().message());
    return std::nullopt;
}

}  // namespace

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
    // A project without a lock leaves every built-in Circuit off.
    const std::optional<std::string> lock = lock_text_of(resources);
    const std::string_view lock_text = lock ? std::string_view(*lock) : std::string_view();
    const bool sky = lock_enables_sky(lock_text);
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
