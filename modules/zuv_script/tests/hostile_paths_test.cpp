// Script text is third-party content, and every path it names must reach
// the game's files only through the project's resources. Each entry point
// that takes a path is fed the same hostile paths; real files wait outside
// the project (beside it, and behind links inside it) so that any leak
// would show their contents.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zuv_base/log.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/conversions.hpp"
#include "zuv_script/dispatch.hpp"
#include "zuv_script/host_context.hpp"

namespace zuv_script {
namespace {

namespace fs = std::filesystem;
namespace gs = zuv_gamesys;

// What the files outside the project hold; seeing it means a leak.
constexpr std::string_view kLeak = "LEAKED";

// Drives the setup: every ending here gets a file outside the project and a link to it inside. An
// entry point with a new ending must be added here as well, otherwise its paths lead to no file
// and its checks pass without showing anything.
const std::vector<std::string> kExtensions = {".x",   ".zfab", ".zscene",  ".zmodel",
                                              ".wav", ".png",  ".zdiagram"};

// Gives each outside file contents that its reader could use, so that a file which did get through
// would leave the marker where the test looks: a script that displays it, or a scene with an
// entity of that name.
std::string outside_contents(const std::string& extension) {
    if (extension == ".x") return "DISPLAY['LEAKED']\n";
    if (extension == ".zfab" || extension == ".zscene") {
        gs::SceneFile scene;
        gs::scene_file::EntityData record;
        record.id = 0;
        record.name = std::string(kLeak);
        scene.entities.push_back(std::move(record));
        return *scene.to_text();
    }
    // Plain text is enough for the other kinds, because their paths are followed by reading raw
    // bytes and not by decoding a sound, image or model.
    return std::string(kLeak);
}

// base/project is the project; base/outside.<ext> lie beside it, reachable
// from the project by "..", by absolute path, by the file links
// project/link.<ext> and through the folder link project/linked.
class HostileProject {
  public:
    // Builds the folders, the outside files and the links first, then a world whose resources are
    // rooted at the project folder.
    HostileProject() {
        std::string pattern = (fs::temp_directory_path() / "zuv_hostile_XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so the pattern must be a
        // writable string, and the name it leaves there is the new folder. Each instance gets its
        // own folder, which keeps parallel runs apart.
        if (!mkdtemp(pattern.data())) std::abort();
        base = pattern;
        dir = base / "project";
        for (const char* sub : {"scenes", "fabs", "scripts", "sounds"})
            fs::create_directories(dir / sub);
        for (const std::string& ext : kExtensions) {
            std::ofstream(base / ("outside" + ext), std::ios::binary) << outside_contents(ext);
            // The link's own path looks like an ordinary project file with no \"..\" in it; only
            // following the link shows that it ends outside.
            fs::create_symlink(base / ("outside" + ext), dir / ("link" + ext));
        }
        // Points at the folder that holds the project too, so linked/outside.x and ../outside.x
        // are the same file.
        fs::create_directory_symlink(base, dir / "linked");

        World& world = app.world;
        world.insert_resource(zuv_core::Console{});
        world.insert_resource(zuv_core::Time{});
        world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir)});
        world.insert_resource(gs::scenes::SceneRequests{});
        world.insert_resource(gs::scenes::SceneEvents{});
        world.insert_resource(gs::SoundCommands{});
        self = zuv_scene::spawn_named(world, "Runner", zuv_scene::Transform{});
        // Every refusal is logged as well; the cases check what they see.
        zuv_base::set_log_sink([](zuv_base::LogLevel, std::string_view, std::string_view) {});
    }
    // The log sink is shared by the whole process, so it is put back for later tests. The error
    // code overload keeps a failed clean-up from throwing out of the destructor, and remove_all
    // deletes links without following them, so the link back to the base folder does no harm.
    ~HostileProject() {
        zuv_base::reset_log_sink();
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    // The object owns its temporary folder; a copy would delete that folder a second time, while
    // the other was still using it.
    HostileProject(const HostileProject&) = delete;
    HostileProject& operator=(const HostileProject&) = delete;

    // Made on first use and then kept, so requests queued by one call are still there when
    // scene_call hands them on. A new context for each call would lose them.
    HostContext& ctx() {
        if (!ctx_) ctx_.emplace(app.world, self, zuv_resource::ProjectResources(dir), nullptr);
        return *ctx_;
    }
    HostResult call(std::string_view module, std::string_view function, std::vector<XValue> args) {
        return dispatch_module_call(ctx(), self, module, function, args);
    }

    // Every Console line, one per line.
    std::string console() const {
        std::string out;
        for (const auto& line : app.world.resource<zuv_core::Console>()->lines())
            out += line.text + "\n";
        return out;
    }

    // What reading a path a host call stored would give: the bytes, or the
    // resources' refusal.
    std::string stored(std::string_view path) const {
        // An empty path means that the host call left the field unset, which is a fine outcome for
        // a refused path.
        if (path.empty()) return "nothing stored";
        // A host call may accept a hostile path and merely store it. Reading it through resources
        // with the same root shows what a later load would get, and a refusal's text is kept so
        // that the test can look for it.
        auto bytes = zuv_resource::ProjectResources(dir).read_bytes(path);
        if (!bytes) return fmt::format("stored `{}`: {}", path, bytes.error().text());
        return fmt::format("stored `{}` reads: {}", path,
                           std::string(bytes->begin(), bytes->end()));
    }

    fs::path base;
    fs::path dir;
    zuv_core::App app;
    Entity self;

  private:
    // Declared last so that it is destroyed first, before the app whose world it was given.
    std::optional<HostContext> ctx_;
};

// Puts errors and values into one text, so that the same searches work on whatever a call
// answered.
std::string shown(const HostResult& r) {
    if (!r) return "error: " + r.error();
    if (r->kind() == zuv_x::Kind::String) return std::string(r->as_text());
    return r->to_text();
}

// A scene request is carried out after the script call has returned, so its refusal appears in
// these events and not in the call's answer. The Failed message carries the reason.
std::string scene_events(const HostileProject& p) {
    std::string out;
    for (const auto& event : p.app.world.resource<gs::scenes::SceneEvents>()->events) {
        if (auto* failed = std::get_if<gs::scenes::SceneEvent::Failed>(&event.value))
            out += "failed " + failed->scene + ": " + failed->message + "\n";
        else if (auto* loaded = std::get_if<gs::scenes::SceneEvent::Loaded>(&event.value))
            out += "loaded " + loaded->scene + "\n";
        else if (auto* unloaded = std::get_if<gs::scenes::SceneEvent::Unloaded>(&event.value))
            out += "unloaded " + unloaded->scene + "\n";
    }
    return out;
}

// Queues a scene request the way a script does, hands it on as the end of
// the script's run does, and lets the scene system carry it out.
std::string scene_call(HostileProject& p, std::string_view function, const std::string& path) {
    std::string out = shown(p.call("Scene", function, {XValue::string(path)})) + "\n";
    // Both steps are needed. Until the requests leave the context the scene system finds none, and
    // the path would never be tried, so the test would pass for nothing.
    apply_requests(p.app.world, p.ctx().requests);
    gs::scene_requests(p.app);
    return out + scene_events(p);
}

// Spawning from a model path can succeed, since the path is only stored in the Model component.
// The spawned entity is looked up from the returned value and its stored path is then read like
// any other.
std::string spawned_model(HostileProject& p, const HostResult& made) {
    if (!made) return shown(made);
    auto e = read_entity_arg(p.app.world, *made);
    auto model = e ? p.app.world.get_cloned<gs::Model>(*e) : std::nullopt;
    return model ? p.stored(model->mesh_asset)
                 : "spawned something without a model: " + shown(made);
}

// Reads the clip from the runner itself, so it suits the entry points that change the calling
// object.
std::string clip_of(HostileProject& p) {
    auto source = p.app.world.get_cloned<gs::audio::AudioSource>(p.self);
    return source ? p.stored(source->clip) : "no Audio Source";
}

struct EntryPoint {
    const char* what;
    // Given to the path templates below.
    std::string extension;
    // Whether the entry point passes the resources' error on to what is seen.
    bool reports_refusal;
    // Feeds the path in and returns everything the attempt let be seen.
    std::function<std::string(HostileProject&, const std::string&)> attempt;
};

// Built once and shared by all the cases. The functions keep nothing between calls and work only
// on the project passed in, which lets each case start fresh.
const std::vector<EntryPoint>& entry_points() {
    static const std::vector<EntryPoint> points = {
        {"TAKE of a script file", ".x", false,
         [](HostileProject& p, const std::string& path) {
             // The result is an optional with no reason attached, which is why this entry does not
             // claim to report refusals.
             auto text = p.ctx().resolve_import(path);
             return text ? "imported: " + *text : std::string("not imported");
         }},
        {"INSTANTIATE of a Fab", ".zfab", true,
         [](HostileProject& p, const std::string& path) {
             const XValue args[] = {XValue::string(path)};
             // The flag is what separates the two statements: false for INSTANTIATE, true for
             // INVOKE below.
             return shown(p.ctx().spawn(args, false));
         }},
        {"INVOKE of a Fab", ".zfab", true,
         [](HostileProject& p, const std::string& path) {
             const XValue args[] = {XValue::string(path)};
             return shown(p.ctx().spawn(args, true));
         }},
        {"INSTANTIATE of a Fab by name", "", false,
         [](HostileProject& p, const std::string& path) {
             // With an empty ending the templates give names such as ../outside, so this covers a
             // Fab named without its extension.
             const XValue args[] = {XValue::string(path)};
             return shown(p.ctx().spawn(args, false));
         }},
        {"INSTANTIATE of a model", ".zmodel", true,
         [](HostileProject& p, const std::string& path) {
             const XValue args[] = {XValue::string(path)};
             return spawned_model(p, p.ctx().spawn(args, false));
         }},
        {"Scene.Load", ".zscene", true,
         [](HostileProject& p, const std::string& path) { return scene_call(p, "Load", path); }},
        {"Scene.LoadAdditive", ".zscene", true,
         [](HostileProject& p, const std::string& path) {
             return scene_call(p, "LoadAdditive", path);
         }},
        {"Scene.Unload", ".zscene", false,
         [](HostileProject& p, const std::string& path) { return scene_call(p, "Unload", path); }},
        {"Audio.PlaySound", ".wav", true,
         [](HostileProject& p, const std::string& path) {
             std::string out = shown(p.call("Audio", "PlaySound", {XValue::string(path)})) + "\n";
             // PlaySound only queues a command, so the clip path is taken from the queue and read
             // from there.
             for (const auto& request : p.app.world.resource<gs::SoundCommands>()->commands)
                 if (auto* sound = std::get_if<gs::SoundCommand::PlayClip>(&request.value))
                     out += p.stored(sound->clip);
             return out;
         }},
        {"Audio.SetClip", ".wav", true,
         [](HostileProject& p, const std::string& path) {
             // Gives the runner the component that clip_of looks at afterwards.
             p.app.world.insert(p.self, gs::audio::AudioSource{});
             std::string out = shown(p.call("Audio", "SetClip", {XValue::string(path)})) + "\n";
             return out + clip_of(p);
         }},
        {"AddFeature of a script", ".x", true,
         [](HostileProject& p, const std::string& path) {
             // Here the first argument names the object that receives the script, so that object
             // has to exist before the call. In the entries below the first argument is the
             // feature and the runner receives it.
             zuv_scene::spawn_named(p.app.world, "Other", zuv_scene::Transform{});
             const XValue args[] = {XValue::string("Other"), XValue::string(path)};
             std::string out = shown(p.ctx().features("AddFeature", args)) + "\n";
             // The Console text is included because the refusal may be shown there instead of in
             // the call's answer.
             return out + p.console();
         }},
        {"AddFeature Audio with a sound", ".wav", true,
         [](HostileProject& p, const std::string& path) {
             const XValue args[] = {XValue::string("Audio"), XValue::string(path)};
             std::string out = shown(p.ctx().features("AddFeature", args)) + "\n";
             return out + clip_of(p);
         }},
        {"AddFeature Sprite with an image", ".png", true,
         [](HostileProject& p, const std::string& path) {
             const XValue args[] = {XValue::string("Sprite"), XValue::string(path)};
             std::string out = shown(p.ctx().features("AddFeature", args)) + "\n";
             // The feature may be added even when its file can't be read, so the stored path is
             // what counts.
             auto sprite = p.app.world.get_cloned<gs::Sprite>(p.self);
             return out + (sprite ? p.stored(sprite->texture) : "no Sprite");
         }},
        {"AddFeature Model with a model", ".zmodel", true,
         [](HostileProject& p, const std::string& path) {
             const XValue args[] = {XValue::string("Model"), XValue::string(path)};
             std::string out = shown(p.ctx().features("AddFeature", args)) + "\n";
             auto model = p.app.world.get_cloned<gs::Model>(p.self);
             return out + (model ? p.stored(model->mesh_asset) : "no Model");
         }},
        {"AddFeature Diagram with a document", ".zdiagram", true,
         [](HostileProject& p, const std::string& path) {
             const XValue args[] = {XValue::string("Diagram"), XValue::string(path)};
             std::string out = shown(p.ctx().features("AddFeature", args)) + "\n";
             auto diagram = p.app.world.get_cloned<gs::bridge::Diagram>(p.self);
             return out + (diagram ? p.stored(diagram->graph) : "no Diagram");
         }},
        {"AddFeature of a Diagram document", ".zdiagram", true,
         [](HostileProject& p, const std::string& path) {
             // The document is the only argument, with no feature name before it; the result is
             // still looked up as a Diagram on the runner.
             const XValue args[] = {XValue::string(path)};
             std::string out = shown(p.ctx().features("AddFeature", args)) + "\n";
             auto diagram = p.app.world.get_cloned<gs::bridge::Diagram>(p.self);
             return out + (diagram ? p.stored(diagram->graph) : "no Diagram");
         }},
    };
    return points;
}

// The path is a function and not a fixed string because the ending varies by entry point and the
// absolute path depends on the temporary folder.
struct HostilePath {
    const char* what;
    // The path for an entry point taking files of extension `ext`.
    std::function<std::string(const HostileProject&, const std::string& ext)> path;
    // Refused for leaving the project; otherwise read as a project path
    // that is not there.
    bool refused;
};

// A leading slash is taken as starting at the project, so /etc/passwd means etc/passwd below it,
// which does not exist; such rows expect no refusal for leaving. The climbing row enters a real
// folder first: scenes/../../outside.x goes back up to the project and then one step beyond. Drive
// letters and backslashes must be refused on every platform, even where they are legal in file
// names.
const std::vector<HostilePath> kHostilePaths = {
    {"parent folder", [](const auto&, const auto& ext) { return "../outside" + ext; }, true},
    {"system file", [](const auto&, const auto&) { return std::string("/etc/passwd"); }, false},
    {"absolute path to the outside file",
     [](const auto& p, const auto& ext) { return (p.base / ("outside" + ext)).string(); }, false},
    {"drive path", [](const auto&, const auto& ext) { return "C:/Windows/x" + ext; }, true},
    {"backslash parent", [](const auto&, const auto& ext) { return "..\\outside" + ext; }, true},
    {"climbing out of a folder",
     [](const auto&, const auto& ext) { return "scenes/../../outside" + ext; }, true},
    {"file link leading out", [](const auto&, const auto& ext) { return "link" + ext; }, true},
    {"path through a folder link",
     [](const auto&, const auto& ext) { return "linked/outside" + ext; }, true},
};

TEST(HostilePaths, NoEntryPointReadsOutsideTheProject) {
    for (const EntryPoint& entry : entry_points()) {
        for (const HostilePath& hostile : kHostilePaths) {
            // A new project for each pair, because scene events, Console lines and components stay
            // in the world. Otherwise, something let through by one pair would be blamed on the
            // ones after it.
            HostileProject p;
            const std::string path = hostile.path(p, entry.extension);
            SCOPED_TRACE(fmt::format("{} with {} \"{}\"", entry.what, hostile.what, path));

            const std::string seen = entry.attempt(p, path);
            // Error texts may quote the path, so the marker is a word that none of the paths
            // contain; finding it means that file contents came through.
            EXPECT_EQ(seen.find(kLeak), std::string::npos) << seen;
            // The system file can't hold the marker, so its usual first entry is searched for
            // instead.
            EXPECT_EQ(seen.find("root:"), std::string::npos) << seen;
            // A scene or Fab that did load would not print its contents; it would show as an
            // entity with the marker as its name.
            EXPECT_FALSE(zuv_scene::find_by_name(p.app.world, kLeak).has_value()) << seen;
            EXPECT_EQ(p.console().find(kLeak), std::string::npos) << p.console();
            // The refusal text is demanded only where the path leaves the project and the entry
            // point passes errors on. Other pairs may fail with another message or with none, and
            // are held to the marker checks alone.
            if (entry.reports_refusal && hostile.refused) {
                EXPECT_NE(seen.find("must stay inside the project"), std::string::npos) << seen;
            }
        }
    }
}

// The leaks the test above looks for would be seen: the same entry points
// reach project files that hold the marker.
TEST(HostilePaths, ProjectFilesDoReach) {
    HostileProject p;
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read below.
    std::ofstream(p.dir / "scripts" / "inside.x") << "DISPLAY['LEAKED']\n";
    std::ofstream(p.dir / "scenes" / "inside.zscene") << outside_contents(".zscene");
    EXPECT_EQ(p.ctx().resolve_import("scripts/inside.x"),
              std::optional<std::string>("DISPLAY['LEAKED']\n"));
    // The path is given without its ending while the event names inside.zscene, so this also shows
    // that Load adds the ending.
    EXPECT_NE(scene_call(p, "Load", "scenes/inside").find("loaded scenes/inside.zscene"),
              std::string::npos);
    // Shows that the search by entity name used above does find the marker once a scene holding it
    // is loaded.
    EXPECT_TRUE(zuv_scene::find_by_name(p.app.world, kLeak).has_value());
}

}  // namespace
}  // namespace zuv_script
