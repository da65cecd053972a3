/*
 * Connects the export window to the Hook jobs panel by filling two links, whose lambdas share one
 * HookArea, so the panel and the chosen Hook last as long as the links do.
 */
#include "zuv_editor_hooks/hook_area.hpp"

#include "zuv_editor_core/asset_catalogue.hpp"

namespace zuv_editor {

namespace {

std::optional<zuv_circuit::HookExporter> first_installed_exporter() {
    const auto settings = settings_folder();
    if (!settings) return std::nullopt;
    for (const auto& hook : zuv_circuit::installed_hooks(zuv_circuit::hooks_folder(*settings))) {
        if (auto exporter = zuv_circuit::hook_exporter(hook)) return exporter;
    }
    return std::nullopt;
}

}  // namespace

void fill_hook_links(AreaLinks& links, std::shared_ptr<HookArea> area) {
    // The export pipeline fills its entry after this one, so the link is
    // read when a job is prepared, not now.
    links.draw_hook_panel = [area, &links](zuv_ui::Ui& ui, EditorState& state, UiState&) {
        // The choice is kept once made. While there is none the installed Hooks are looked through
        // at every draw, so a Hook installed later is found without a restart.
        if (!area->hook) area->hook = first_installed_exporter();
        if (!area->hook) return;
        const HookBuildsSource builds = [&links](EditorState& s) {
            return links.hook_builds ? links.hook_builds(s) : HookBuilds{};
        };
        draw_hook_panel(ui, area->panel, *area->hook, state, builds);
    };
    links.save_hook_settings = [area](EditorState&, UiState&) -> zuv_base::Result<void> {
        area->panel.save_settings();
        // save_settings returns nothing, so its failure is read from the panel's error.
        if (area->panel.error) return zuv_base::fail("{}", *area->panel.error);
        return {};
    };
}

}  // namespace zuv_editor
