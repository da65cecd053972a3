/*
 * Judges whether a project may be opened by comparing what its zuv.project asks for with the
 * running engine version and the Circuits installed in its folder. check_project gathers one item
 * per requirement it judges: the engine first, if one is stated, and then, unless the engine is
 * unmet, the Circuits, each through circuit_item. run turns that report into a yes or no by
 * joining the messages of the items that are not Ready. Unmet requirements travel as items inside
 * a successful Result, while an unreadable config or Circuit list travels as an error.
 */
#include "zuv_project_check/project_check.hpp"

#include <system_error>

#include "zuv_base/utf8.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_circuit/manifest.hpp"
#include "zuv_circuit/semver.hpp"

namespace zuv_project_check {
namespace {

using zuv_resource::RequirementPhase;
using Status = ProjectCheckStatus;

bool concerns_opening(RequirementPhase phase) {
    return phase == RequirementPhase::Open || phase == RequirementPhase::Editor;
}

// The tests run in a fixed order and the first that fails gives the item, so a Circuit that is
// both disabled and broken is reported as Disabled.
ProjectCheckItem circuit_item(const zuv_resource::ProjectRequirement& requirement,
                              const std::vector<zuv_circuit::InstalledCircuit>& installed) {
    const std::string& id = requirement.id;
    auto item = [&](Status status, std::string message) {
        return ProjectCheckItem{id, std::move(message), status, requirement.phase};
    };
    const zuv_circuit::InstalledCircuit* found = nullptr;
    for (const auto& circuit : installed) {
        if (circuit.entry.id == id) {
            found = &circuit;
            break;
        }
    }
    if (!found)
        return item(Status::NotInstalled,
                    fmt::format("Required Circuit `{}` is not installed.", id));
    if (!found->entry.enabled)
        return item(Status::Disabled, fmt::format("Required Circuit `{}` is disabled.", id));
    if (found->problem) {
        return item(Status::Invalid,
                    fmt::format("Required Circuit `{}` is invalid: {}", id, *found->problem));
    }
    // A missing or blank version accepts whichever version is installed; without the trim a lone
    // space would reach the parser.
    if (requirement.version && !zuv_base::trim(*requirement.version).empty()) {
        auto wanted = zuv_circuit::parse_requirement(*requirement.version);
        if (!wanted) {
            return item(Status::Invalid,
                        fmt::format("Invalid version requirement for Circuit `{}`: {}.", id,
                                    wanted.error().text()));
        }
        auto have = zuv_circuit::parse_version(found->entry.version);
        // An installed version that does not parse counts as a mismatch, and testing it first
        // keeps `*have` from being read when empty. With ^2 wanted and 1.2.0 installed, matches
        // gives false and the item is VersionMismatch.
        if (!have || !wanted->matches(*have)) {
            return item(Status::VersionMismatch,
                        fmt::format("Circuit `{}` requires version {}; installed version is {}.",
                                    id, *requirement.version, found->entry.version));
        }
    }
    return item(Status::Ready, fmt::format("Circuit `{}` is ready.", id));
}

}  // namespace

zuv_base::Result<ProjectCheckReport> check_project(const std::filesystem::path& path) {
    // The error_code overload keeps a nonexistent path from throwing. It gives false, so the path
    // is then taken as the project file itself and the read below reports the failure.
    std::error_code code;
    const std::filesystem::path file =
        std::filesystem::is_directory(path, code) ? path / "zuv.project" : path;
    // As the project loader: a bare file name stands in the current folder.
    if (file.empty() || !file.has_relative_path())
        return zuv_base::fail("project path has no folder");
    ProjectCheckReport report{file.parent_path(), {}};

    auto config = zuv_resource::ProjectConfig::read(file);
    if (!config) return std::unexpected(config.error());
    const auto& requirements = config->requirements;

    if (const auto& engine = requirements.engine.version;
        engine && !zuv_base::trim(*engine).empty()) {
        auto wanted = zuv_circuit::parse_requirement(*engine);
        const auto& running = zuv_circuit::engine_version();
        if (!wanted) {
            report.items.push_back({"engine",
                                    fmt::format("Invalid Zuv version requirement `{}`: {}.",
                                                *engine, wanted.error().text()),
                                    Status::Invalid, RequirementPhase::Open});
            // An unmet engine ends the check here, so no Circuit is looked up or reported.
            return report;
        }
        if (!wanted->matches(running)) {
            // Prints the parsed form of the requirement, so a plain 0.2 is shown as ^0.2.
            report.items.push_back({"engine",
                                    fmt::format("This project requires Zuv {}; this editor is {}.",
                                                wanted->text(), running.text()),
                                    Status::VersionMismatch, RequirementPhase::Open});
            return report;
        }
        report.items.push_back({"engine",
                                fmt::format("Zuv version requirement `{}` is satisfied.", *engine),
                                Status::Ready, RequirementPhase::Open});
    }

    // Asked for even when no Circuit is required, so an unreadable lock fails the check of such a
    // project too.
    auto installed = zuv_circuit::installed_circuits(report.folder);
    if (!installed) {
        return std::unexpected(
            std::move(installed.error()).with_context("checking installed Circuits"));
    }
    for (const auto& requirement : requirements.circuits) {
        // Requirements that are optional or meant for other phases leave no item at all, not even
        // a Ready one.
        if (!requirement.required || !concerns_opening(requirement.phase)) continue;
        report.items.push_back(circuit_item(requirement, *installed));
    }
    return report;
}

zuv_base::Result<ProjectCheckReport> run(const std::filesystem::path& path) {
    auto report = check_project(path);
    if (!report) return report;
    std::string blocking;
    for (const ProjectCheckItem& item : report->items) {
        if (!concerns_opening(item.phase) || item.status == Status::Ready) continue;
        if (!blocking.empty()) blocking += ' ';
        blocking += item.message;
    }
    if (blocking.empty()) return report;
    return zuv_base::fail("Project Check blocked opening this project: {}", blocking);
}

}  // namespace zuv_project_check
