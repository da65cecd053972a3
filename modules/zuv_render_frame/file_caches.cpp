/*
 * Works out, from the world and the interface state, which shaders, models and textures are in
 * use, and decides when files are examined again and when the font atlas is uploaded. The
 * functions keep no state of their own: the caller holds the last check time and the uploaded
 * version.
 */
#include "zuv_render_frame/file_caches.hpp"

#include <algorithm>

#include "zuv_core/console.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_resource/render_helpers.hpp"

namespace zuv_render {

bool file_check_due(CheckClock::time_point last, CheckClock::time_point now) {
    if (now < last) return false;
    const auto elapsed = now - last;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto sub = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
    // The sub-second part alone would miss longer gaps: 1.2 s splits into 1 and 200,000,000 ns, so
    // the whole second decides. Exactly 0.7 s is not yet due.
    return seconds.count() >= 1 || sub.count() > 700'000'000;
}

bool take_file_check(CheckClock::time_point& last, CheckClock::time_point now) {
    if (!file_check_due(last, now)) return false;
    // The next interval counts from this check, so a 5 s pause leads to one check and not several
    // in a row.
    last = now;
    return true;
}

bool same_project(const ProjectResources& a, const ProjectResources& b) {
    return a.root() == b.root();
}

void push_render_error(World& world, std::string_view text) {
    if (auto console = world.get_resource_mut<zuv_core::Console>()) {
        console->push(zuv_core::ConsoleLevel::Error, "render", text);
    }
}

std::set<std::string> referenced_shader_paths(const World& world) {
    std::set<std::string> out;
    if (auto models = world.storage<zuv_gamesys::Model>()) {
        for (const auto& model : models->values()) {
            if (!model.fragment_shader.empty()) out.insert(model.fragment_shader);
        }
    }
    if (auto grass = world.storage<TerrainGrass>()) {
        for (const auto& g : grass->values()) {
            if (!g.shader.empty()) out.insert(g.shader);
        }
    }
    return out;
}

std::map<std::filesystem::path, std::string> referenced_models(const World& world,
                                                               const ProjectResources& resources) {
    std::vector<std::string> texts;
    if (auto models = world.storage<zuv_gamesys::Model>())
        texts = zuv_resource::collect_texts(models->values());
    std::map<std::filesystem::path, std::string> out;
    zuv_resource::fill_path_table(texts, resources, out);
    return out;
}

std::vector<std::string> frame_texture_list(std::vector<std::string> draw_paths,
                                            const UiFrame* ui) {
    if (!ui) return draw_paths;
    for (const zuv_xui::UiPrimitive& mesh : ui->primitives) {
        const std::string* path = mesh.texture.image_path();
        if (!path) continue;
        // The search also covers paths this loop has appended, so an image used by two primitives
        // is added once. Duplicates already in draw_paths stay.
        if (std::find(draw_paths.begin(), draw_paths.end(), *path) == draw_paths.end()) {
            draw_paths.push_back(*path);
        }
    }
    return draw_paths;
}

bool font_atlas_upload_needed(const UiFrame* ui, std::optional<std::uint64_t> uploaded_version) {
    if (!ui || !ui->atlas || ui->atlas->pixels.empty()) return false;
    // Any difference counts, so a version lower than the uploaded one also asks for an upload.
    return !uploaded_version || *uploaded_version != ui->atlas->version;
}

}  // namespace zuv_render
