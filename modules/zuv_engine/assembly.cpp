#include "zuv_engine/assembly.hpp"

#include <utility>

#include "zuv_core/app.hpp"
#include "zuv_engine/module_table.hpp"
#include "zuv_engine/shader_check.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_engine {

bool lock_enables_sky(std::string_view lock_text) {
    // Only the entries' "id" and "enabled" matter here; versions, hashes
    // and sources belong to the Circuit package manager.
    auto document = zuv_toml::parse(lock_text);
    if (!document) return false;
    const zuv_toml::Value* circuits = document->find("circuit");
    const zuv_toml::Array* entries = circuits ? circuits->array_if() : nullptr;
    if (!entries) return false;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const zuv_toml::Table* entry = (*entries)[i].table_if();
        if (!entry || entry->empty()) continue;
        const zuv_toml::Value* id = entry->find("id");
        const std::string* id_text = id ? id->string_if() : nullptr;
        if (!id_text || *id_text != SKY_CIRCUIT_ID) continue;
        // Only the boolean false switches an entry off.
        const zuv_toml::Value* enabled = entry->find("enabled");
        const bool* flag = enabled ? enabled->bool_if() : nullptr;
        if (flag && !*flag) continue;
        return true;
    }
    return false;
}

bool sky_enabled(const zuv_resource::ProjectResources& resources) {
    auto text = resources.read_text(CIRCUIT_LOCK_PATH);
    return text && lock_enables_sky(*text);
}

zuv_core::App& assemble_runtime(zuv_core::App& app, zuv_resource::ProjectResources resources,
                                const zuv_resource::ProjectConfig& config) {
    const bool sky = sky_enabled(resources);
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
