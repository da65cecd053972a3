// The project's files: the asset list, new scripts and interfaces, deleting
// and renaming files, script tabs, the sound preview and prefab files.
#include <algorithm>
#include <array>
#include <system_error>

#include "zuv_audio/audio.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_base/file_read.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_core/text.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/rename.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_gamesys/capture.hpp"
#include "zuv_resource/text.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;
using zuv_base::Result;

namespace {

constexpr auto kRescanFloor = std::chrono::seconds(2);

// The starting point of a new game interface: a centred pause menu.
constexpr std::string_view kInterfaceTemplate =
    "<interface width=\"1280\" height=\"720\">\n"
    "  <panel id=\"menu\" anchor=\"center\" width=\"420\" padding=\"32\" gap=\"16\" "
    "align=\"center\" background=\"#17152bee\" border-radius=\"16\">\n"
    "    <label id=\"title\" text=\"Paused\" font-size=\"2em\" color=\"#f4efff\" />\n"
    "    <button id=\"resume\" text=\"Resume\" script=\"Resume.x\" width=\"fill\" height=\"56\" "
    "background=\"#7c5cff\" hover-background=\"#9478ff\" />\n"
    "  </panel>\n"
    "</interface>\n";

constexpr std::string_view kNamesMessage =
    "Names can't contain / \\ : * ? \" < > | or start with a dot";

std::string_view without_trailing(std::string_view text, std::string_view suffix) {
    while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
    return text;
}

std::string_view trim_chars(std::string_view text, std::string_view chars) {
    const std::size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

// A file name typed for a rename must stay one name in its folder on every
// desktop system, and not become hidden.
bool is_acceptable_name(std::string_view name) {
    if (name.starts_with('.')) return false;
    for (std::size_t at = 0; at < name.size();) {
        const zuv_base::Utf8Char c = zuv_base::decode_utf8(name, at);
        at += c.length;
        if (!c.valid) continue;
        if (c.code <= 0x1F || (c.code >= 0x7F && c.code <= 0x9F)) return false;
        if (c.code < 0x80 && std::string_view("/\\:*?\"<>|").find(static_cast<char>(c.code)) !=
                                 std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> check_message(std::string_view path, std::string_view text) {
    auto problem = zuv_script::check_source(path, text);
    if (!problem) return std::nullopt;
    return problem->text();
}

// Puts the new path in every place the editor and the project name the old
// one, after the file has moved; the references rewritten. The first failure
// ends it, leaving what was rewritten before.
Result<std::uint64_t> rewrite_references(EditorState& state, std::string_view old_path,
                                         std::string_view new_path,
                                         std::vector<FileRewrite>& rewritten) {
    // The open documents are named in the normal form, which a stored
    // reference is compared in, however it was spelled; the new path takes
    // its place in that form.
    const std::string from = zuv_resource::normal_path(old_path).value_or(std::string(old_path));
    const std::string to = zuv_resource::normal_path(new_path).value_or(std::string(new_path));
    std::uint64_t count = 0;
    zuv_ecs::World& world = state.app.world;

    SceneFile live = zuv_gamesys::scene_file::capture_world(world);
    const std::size_t in_world = rename_in_document(live, from, to);
    if (in_world > 0) {
        // Capture order is hierarchy order, so the selection's position
        // names the same object in the respawned world.
        std::optional<std::size_t> selected;
        if (state.selection) {
            const auto order = entities_in_hierarchy_order(world);
            const auto found = std::find(order.begin(), order.end(), *state.selection);
            if (found != order.end()) selected = static_cast<std::size_t>(found - order.begin());
        }
        auto spawned = state.apply_scene_document(live);
        if (!spawned) return std::unexpected(std::move(spawned.error()));
        state.selection.reset();
        if (selected && *selected < spawned->size()) state.selection = (*spawned)[*selected];
        state.baseline = zuv_gamesys::scene_file::capture_world(world);
        count += in_world;
    }

    // The history and the saved document must name the file as it is now,
    // or an undo would bring the old path back.
    rename_in_document(state.saved.edit(), from, to);
    for (HistoryStep& step : state.undo_stack) rename_in_document(step.document, from, to);
    for (HistoryStep& step : state.redo_stack) rename_in_document(step.document, from, to);
    if (state.scene_path == from) state.scene_path = to;

    // A renamed script's tab follows it before the rewrite, which names the
    // files as they are now.
    for (ScriptTab& tab : state.script_tabs) {
        if (tab.path == from) tab.path = to;
    }
    ProjectRewrite rewrite = rename_in_project_files(state.project->resources, from, to);
    for (const FileRewrite& file : rewrite.files) {
        state.note_own_write(file.name, file.after);
        const auto extension = zuv_resource::file_extension(file.name);
        const bool script = extension && zuv_resource::ascii_iequal(*extension, "x");
        for (ScriptTab& tab : state.script_tabs) {
            if (!script || tab.path != file.name) continue;
            replace_quoted_path(tab.text, from, to);
            replace_quoted_path(tab.saved_text, from, to);
        }
        // The editor's own write is no change by another program; a file
        // another program changed before stays told as changed.
        if (state.scene_path == file.name && state.scene_text == file.before)
            state.scene_text = file.after;
        // The open scene's references were counted in the world already.
        if (in_world > 0 && !script && state.scene_path == file.name) continue;
        count += file.references;
    }
    rewritten = std::move(rewrite.files);
    if (rewrite.error) return std::unexpected(std::move(*rewrite.error));

    std::string& main_scene = state.project->config.project.main_scene;
    if (names_path(main_scene, from)) {
        main_scene = to;
        if (auto saved = state.project->save_config(); !saved)
            return std::unexpected(std::move(saved.error()));
        count += 1;
    }
    return count;
}

// Where a text is cut to at most `limit` bytes without splitting a
// character.
std::size_t utf8_cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t lead = limit;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    return lead;
}

// A script as a tab holds it: whole up to the editable limit, else its
// first bytes, cut before a split character. Never more of the file is
// read than the editable limit and a byte.
struct ScriptStart {
    std::string text;
    bool cut = false;
};
Result<ScriptStart> read_script_start(const zuv_resource::ProjectResources& resources,
                                      std::string_view path, const ScriptTabLimits& limits) {
    ScriptStart start;
    if (resources.is_packed()) {
        auto text = resources.read_text(path);
        if (!text) return std::unexpected(std::move(text.error()));
        start.text = std::move(*text);
        start.cut = start.text.size() > limits.editable;
    } else {
        auto native = resources.resolve_path(path);
        if (!native) return std::unexpected(std::move(native.error()));
        auto read = zuv_base::read_regular_text_start(*native, limits.editable);
        if (!read) return std::unexpected(read.error().with_context("reading {}", path));
        start.text = std::move(read->text);
        start.cut = read->cut;
    }
    if (start.cut) {
        start.text.resize(utf8_cut(start.text, limits.shown));
        start.text.shrink_to_fit();
    }
    if (auto bad = zuv_resource::utf8_error(start.text))
        return std::unexpected(zuv_base::Error(*bad).with_context("reading {}", path));
    return start;
}

}  // namespace

void EditorState::refresh_assets(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && last_asset_scan && now - *last_asset_scan < kRescanFloor) return;
    last_asset_scan = now;
    assets.clear();
    if (!project) return;
    for (std::string& path : project->resources.list_files()) {
        if (path == "zuv.project" || !asset_category(path)) continue;
        assets.push_back(std::move(path));
    }
    std::stable_sort(assets.begin(), assets.end());
    assets.erase(std::unique(assets.begin(), assets.end()), assets.end());
}

std::optional<std::string> EditorState::new_script(std::string_view typed_name) {
    if (!project) {
        set_status(kOpenProjectFirst);
        return std::nullopt;
    }
    const std::string slug =
        zuv_core::slugify_path_lower(without_trailing(zuv_base::trim(typed_name), ".x"));
    const std::string_view name = trim_chars(slug, "_/");
    if (name.empty()) {
        set_status("Type a script name first");
        return std::nullopt;
    }
    const std::string path = fmt::format("scripts/{}.x", name);
    if (!project->resources.is_file(path)) {
        const std::size_t slash = name.rfind('/');
        const std::string_view last =
            slash == std::string_view::npos ? name : name.substr(slash + 1);
        auto written = write_file(path, new_script_source(script_class_name(last)));
        if (!written) {
            report_error(written.error());
            return std::nullopt;
        }
    }
    refresh_assets(true);
    open_script_tab(path);
    set_status(fmt::format("Created {}", path));
    return path;
}

Result<std::string> EditorState::new_interface(std::string_view typed_name) {
    if (!project) return zuv_base::fail("open or create a project first");
    const std::string name = zuv_core::slugify_lower(without_trailing(typed_name, ".xui"));
    if (name.empty()) return zuv_base::fail("Give the interface a name");
    std::string path = fmt::format("interfaces/{}.xui", name);
    if (project->resources.is_file(path)) return zuv_base::fail("{} already exists", path);
    if (auto written = write_file(path, kInterfaceTemplate); !written)
        return std::unexpected(std::move(written.error()));
    refresh_assets(true);
    return path;
}

Result<void> EditorState::delete_file(std::string_view path) {
    if (playing) return zuv_base::fail("Stop the game before deleting files");
    if (scene_path == path) return zuv_base::fail("The active scene cannot be deleted");
    if (!project) return zuv_base::fail("no project open");
    const zuv_resource::ProjectResources& resources = project->resources;
    if (!resources.is_file(path)) return zuv_base::fail("{} no longer exists", path);
    // A tab's unsaved text is work the file never held: deleting the file
    // under it would leave that text to be written back by the next save.
    const auto tab = std::ranges::find(script_tabs, path, &ScriptTab::path);
    if (tab != script_tabs.end() && tab->text != tab->saved_text)
        return zuv_base::fail(
            "{} has unsaved changes in its tab. Save or undo them before deleting it.", path);
    if (auto removed = resources.remove(path); !removed) {
        const fs::path full = resources.root() / fs::path(std::string(path));
        return std::unexpected(
            std::move(removed.error()).with_context("deleting {}", full.string()));
    }
    // Its tab goes with it.
    if (tab != script_tabs.end()) {
        const std::size_t index = static_cast<std::size_t>(tab - script_tabs.begin());
        if (!close_script_tab(index)) zuv_base::fatal("a saved tab of {} stayed open", path);
    }
    refresh_assets(true);
    return {};
}

Result<RenameOutcome> EditorState::rename_file(std::string_view old_path,
                                               std::string_view typed_name) {
    if (playing) return zuv_base::fail("Stop the game before renaming files");
    if (!project) return zuv_base::fail("no project open");
    const std::string_view name = zuv_base::trim(typed_name);
    if (name.empty()) return zuv_base::fail("Give it a name");
    if (!is_acceptable_name(name)) return zuv_base::fail("{}", kNamesMessage);

    std::string new_path = renamed_path(old_path, name);
    if (new_path == old_path) return RenameOutcome{std::move(new_path), 0, {}};
    const std::string file_name = new_path.substr(new_path.rfind('/') + 1);

    const zuv_resource::ProjectResources& resources = project->resources;
    if (!resources.is_file(old_path)) return zuv_base::fail("{} no longer exists", old_path);
    auto old_native = resources.resolve_path(old_path);
    auto new_native = resources.resolve_path(new_path);
    if (!old_native) return std::unexpected(std::move(old_native.error()));
    if (!new_native) return std::unexpected(std::move(new_native.error()));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(*new_native, ec))) {
        // Only a change of letter case may find its own file at the target,
        // where the file system ignores case.
        const bool same_file = zuv_resource::ascii_iequal(old_path, new_path) &&
                               fs::equivalent(*old_native, *new_native, ec);
        if (!same_file) return zuv_base::fail("There's already a file called {}", file_name);
    }
    if (auto moved = resources.rename(old_path, new_path); !moved)
        return std::unexpected(std::move(moved.error()).with_context("renaming {}", old_path));

    std::vector<FileRewrite> files;
    auto rewritten = rewrite_references(*this, old_path, new_path, files);
    refresh_assets(true);
    if (!rewritten) return std::unexpected(std::move(rewritten.error()));
    return RenameOutcome{std::move(new_path), *rewritten, std::move(files)};
}

void EditorState::open_script_tab(std::string_view spelled) {
    // One file is one tab, whichever spelling named it.
    auto name = zuv_resource::normal_path(spelled);
    if (!name) {
        report_error(name.error());
        return;
    }
    const std::string_view path = *name;
    for (std::size_t i = 0; i < script_tabs.size(); ++i) {
        if (script_tabs[i].path == path) {
            active_tab = i;
            return;
        }
    }
    if (!project) return;
    auto text = read_script_start(project->resources, path, script_tab_limits);
    if (!text) {
        report_error(text.error());
        return;
    }
    auto error = text->cut ? std::nullopt : check_message(path, text->text);
    std::string saved = text->text;
    script_tabs.push_back({std::string(path),
                           std::move(text->text),
                           std::move(saved),
                           std::move(error),
                           text->cut,
                           {}});
    active_tab = script_tabs.size() - 1;
}

zuv_base::Result<void> EditorState::save_script_tab(std::size_t index) {
    if (index >= script_tabs.size())
        zuv_base::fatal("script tab {} of {} does not exist", index, script_tabs.size());
    if (!project) return {};
    ScriptTab& tab = script_tabs[index];
    // Its start alone would cut the file.
    if (tab.cut) return {};
    if (auto unchanged =
            check_before_save(project->resources, tab.path, tab.saved_text, tab.text, tab.refused);
        !unchanged) {
        report_error(unchanged.error());
        return unchanged;
    }
    if (auto written = write_file(tab.path, tab.text); !written) {
        report_error(written.error());
        return written;
    }
    tab.saved_text = tab.text;
    tab.error = check_message(tab.path, tab.text);
    const std::string path = tab.path;
    if (tab.error) {
        set_status(fmt::format("Saved with errors: {}", *tab.error));
    } else {
        set_status(fmt::format("Saved {}", path));
    }
    refresh_assets(true);
    return {};
}

bool EditorState::close_script_tab(std::size_t index) {
    if (index >= script_tabs.size())
        zuv_base::fatal("script tab {} of {} does not exist", index, script_tabs.size());
    if (script_tabs[index].text != script_tabs[index].saved_text) {
        save_script_tab(index);
        if (script_tabs[index].text != script_tabs[index].saved_text) return false;
    }
    script_tabs.erase(script_tabs.begin() + static_cast<std::ptrdiff_t>(index));
    if (active_tab && *active_tab > index) {
        --*active_tab;
    } else if (active_tab == index && index >= script_tabs.size()) {
        active_tab = index > 0 ? std::optional<std::size_t>(index - 1) : std::nullopt;
    }
    return true;
}

void EditorState::preview_audio(std::string_view path) {
    if (!project) return;
    auto audio = app.world.get_resource_mut<zuv_audio::Audio>();
    if (!audio) return;
    if (previewed_clip == path && audio->is_previewing()) {
        audio->stop_preview();
        previewed_clip.reset();
        return;
    }
    auto played = audio->play_preview(project->resources, path, 1.0f, 1.0f);
    const bool silent = !audio->output_open();
    audio = {};
    if (!played) {
        report_error(played.error());
        return;
    }
    previewed_clip = std::string(path);
    if (silent) set_status("No audio output device found, so previews are silent");
}

void EditorState::stop_audio_preview() {
    if (auto audio = app.world.get_resource_mut<zuv_audio::Audio>()) audio->stop_preview();
    previewed_clip.reset();
}

Result<std::string> EditorState::save_as_prefab(Entity entity) {
    if (!project) return zuv_base::fail("Open a project first");
    const std::string safe = zuv_core::slugify_keep_spaces(entity_name(entity));
    const std::string name(zuv_base::trim(safe));
    if (name.empty()) return zuv_base::fail("Give the object a name first");

    const std::array roots{entity};
    SceneFile document = zuv_gamesys::scene_file::capture(app.world, roots);
    document.version = 1;
    // A prefab is placed where it is spawned, so its root carries no
    // position of its own; rotation and scale stay, as do the children's
    // places relative to it.
    if (!document.entities.empty()) document.entities.front().transform.translation = {};

    const std::string path = fmt::format("fabs/{}.{}", name, "zfab");
    auto text = document.to_text();
    if (!text) return std::unexpected(std::move(text.error()));
    if (auto written = write_file(path, *text); !written)
        return std::unexpected(std::move(written.error()));
    refresh_assets(true);
    set_status(fmt::format("Saved {}: place it from Assets → Fabs, or spawn it with INVOKE(\"{}\")",
                           path, name));
    return path;
}

}  // namespace zuv_editor
