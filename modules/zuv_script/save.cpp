/*
 * Keeps a map of named JSON values in the world and mirrors it to one file. Each request enters
 * through call_save, which creates the SaveData resource if needed, loads it once, and then
 * branches on the member name. Set, Clear and Delete change the map in memory and then write the
 * whole of it; Get, Has and Keys answer from memory without touching the disk. The load picks the
 * path, and later writes reuse it, so a changed environment variable or project title has no
 * effect after the first call.
 */
#include "zuv_script/save.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "zuv_core/text.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_resource/project_config.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_script/save_value.hpp"

namespace zuv_script::save {

namespace {

using zuv_x::XValue;
using Unexpected = std::unexpected<std::string>;

// Copies the value out, since the buffer getenv returns may change with a later change to the
// environment. A variable that is set but empty gives an empty string, not nullopt, so callers for
// whom that matters test for it themselves.
std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// Bytes of a path component as UTF-8, invalid sequences as U+FFFD.
std::string to_utf8_lossy(std::string_view bytes) {
    std::string out;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        // U8_NEXT moves i past at least one byte even on a malformed sequence, so the loop ends,
        // and reports the error as a negative c. The bytes 'a', 0xFF, 'b' come out as a, U+FFFD,
        // b.
        U8_NEXT(s, i, length, c);
        if (c < 0) c = 0xFFFD;
        char buffer[4];
        int32_t n = 0;
        // The macro checks no bounds: four bytes are enough for any code point, and c is valid by
        // this point.
        U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buffer), n, c);
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

Unexpected cannot_save(const std::string& reason) {
    return Unexpected(fmt::format("can't save: {}", reason));
}

std::string errno_text(int code) {
    return std::error_code(code, std::generic_category()).message();
}

// Creates or truncates the file, then writes, syncs and closes it. After a failure the partial
// file stays where it is; the next write to the same path truncates it.
std::expected<void, std::string> write_bytes(const std::filesystem::path& path,
                                             std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return cannot_save(errno_text(errno));
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            // A signal arrived before any byte was taken, so the same range is tried again.
            if (errno == EINTR) continue;
            // Kept before close, which may overwrite errno.
            const int code = errno;
            ::close(fd);
            return cannot_save(errno_text(code));
        }
        // write may take fewer bytes than offered: if 10 of 25 are taken, the next round offers
        // the 15 from offset 10.
        written += static_cast<size_t>(n);
    }
    // On disk before the rename, so the save file never names half a file.
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return cannot_save(errno_text(code));
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) return cannot_save(errno_text(errno));
    return {};
}

// Drops the reason for a failure, because load treats all of them alike and starts with an empty
// store.
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    auto bytes = zuv_resource::read_file(path, save_file_limit);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Must pass before args[0].as_text() is used; the emptiness test comes first so that args[0]
// exists.
bool has_string_first(std::span<const XValue> args) {
    return !args.empty() && args[0].kind() == zuv_x::Kind::String;
}

Unexpected usage(std::string_view member) {
    return Unexpected(fmt::format("{}(\"key\", ...)", member));
}

}  // namespace

namespace {

// The per-user folder for application data.
std::optional<std::filesystem::path> user_data_folder() {
#ifdef _WIN32
    if (auto appdata = env("APPDATA"); appdata && !appdata->empty())
        return std::filesystem::path(*appdata);
    return std::nullopt;
#else
    // Relative values are ignored, as the base-directory convention asks.
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
        return std::filesystem::path(*xdg);
    }
    // Also reached when XDG_DATA_HOME is set but empty or relative.
    if (auto home = env("HOME"); home && !home->empty()) {
        return std::filesystem::path(*home) / ".local" / "share";
    }
    return std::nullopt;
#endif
}

// The project's title, when zuv.project reads and names one.
std::optional<std::string> project_title(const zuv_resource::ProjectResources& resources) {
    auto text = resources.read_text("zuv.project");
    if (!text) return std::nullopt;
    auto config = zuv_resource::ProjectConfig::parse(*text);
    if (!config) return std::nullopt;
    const std::string& title = config->project.title;
    // A title of nothing but whitespace counts as no title, which sends save_file_path to the
    // folder name. Any other title is returned untrimmed.
    if (title.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    return title;
}

}  // namespace

std::optional<std::filesystem::path> save_file_path(const zuv_ecs::World& world) {
    // Comes before the Resources lookup, so the override works in a world without a project.
    if (auto explicit_path = env("ZUV_SAVE_FILE")) return std::filesystem::path(*explicit_path);

    std::optional<std::string> name;
    {
        auto resources = world.get_resource<zuv_resource::Resources>();
        if (!resources) return std::nullopt;
        name = project_title(resources->resources);
        if (!name) {
            std::filesystem::path folder = resources->resources.root();
            // "game/" names the folder "game" as well.
            if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
            const std::filesystem::path last = folder.filename();
            // A root of "/" has an empty last component, and "." or ".." names no particular
            // project, so none of them can tell one game's saves from another's.
            if (last.empty() || last == "." || last == "..") return std::nullopt;
            name = to_utf8_lossy(last.native());
        }
    }
    // Projects whose names reduce to the same stem share one save file.
    const std::string stem = zuv_core::safe_file_stem(*name);
    auto data = user_data_folder();
    if (!data) return std::nullopt;
    return *data / "Zuv" / "saves" / (stem + ".json");
}

// Stays in the save file's own folder, so the rename in write_file doesn't have to cross file
// systems.
std::filesystem::path temporary_path(const std::filesystem::path& save_path) {
    const std::string name = save_path.filename().native();
    const size_t dot = name.rfind('.');
    std::string temporary;
    // Only the last dot counts: "a.b.sav" gives "a.b.json.tmp", while ".save" has its dot at 0 and
    // gives ".save.json.tmp".
    if (dot == std::string::npos || dot == 0)
        temporary = name + ".json.tmp";
    else
        temporary = name.substr(0, dot + 1) + "json.tmp";
    return save_path.parent_path() / temporary;
}

std::string serialize_store(const zuv_json::Object& values) {
    return zuv_json::Value(values).to_text();
}

// The path is returned even when reading or parsing fails, so a first run without a file can still
// create one.
SaveData::Loaded SaveData::load(const zuv_ecs::World& world) {
    Loaded result;
    result.path = save_file_path(world);
    if (!result.path) return result;
    std::optional<std::string> text = read_whole_file(*result.path);
    if (!text) return result;
    auto parsed = zuv_json::Value::parse(*text);
    if (!parsed) return result;
    // Valid JSON whose top level isn't an object also leaves the store empty.
    if (zuv_json::Object* object = parsed->if_object()) result.values = std::move(*object);
    return result;
}

std::expected<void, std::string> SaveData::write_file() const {
    if (!path) return Unexpected("saving isn't available here");
    const std::filesystem::path parent = path->parent_path();
    // A bare file name has an empty parent and needs no folder made.
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return cannot_save(ec.message());
    }
    const std::string text = serialize_store(values);
    const std::filesystem::path temporary = temporary_path(*path);
    if (auto written = write_bytes(temporary, text); !written) return written;
    std::error_code ec;
    // Replaces the old save in one step; a failure earlier in this method leaves that file as it
    // was.
    std::filesystem::rename(temporary, *path, ec);
    if (ec) return cannot_save(ec.message());
    return {};
}

std::expected<XValue, std::string> call_save(zuv_ecs::World& world, std::string_view member,
                                             std::span<const XValue> args) {
    if (!world.resource_cell<SaveData>()) world.insert_resource(SaveData{});
    // The flag is copied out in its own scope so that the borrow ends before load and resource_mut
    // use the world.
    bool loaded = false;
    {
        auto data = world.get_resource<SaveData>();
        loaded = data->loaded;
    }
    if (!loaded) {
        // Reads the world's Resources, so no SaveData borrow is held here.
        SaveData::Loaded initial = SaveData::load(world);
        auto data = world.resource_mut<SaveData>();
        data->path = std::move(initial.path);
        data->values = std::move(initial.values);
        // Set even when nothing could be read, so the file isn't looked for again on later calls.
        data->loaded = true;
    }

    auto data = world.resource_mut<SaveData>();
    if (member == "Set") {
        if (!has_string_first(args)) return usage(member);
        // Tells a missing value apart from an explicit null, which is a value Set can store.
        if (args.size() == 1) return Unexpected("Set(\"key\", value)");
        // Converted before the map is touched, so a refused value leaves the old entry in place.
        auto converted = value_to_json(args[1]);
        if (!converted) return Unexpected(std::move(converted.error()));
        data->values.insert(std::string(args[0].as_text()), std::move(*converted));
        // The map has already changed here: if the write fails, the script gets the error, but Get
        // returns the new value for the rest of the run.
        if (auto written = data->write_file(); !written)
            return Unexpected(std::move(written.error()));
        return XValue();
    }
    if (member == "Get") {
        if (!has_string_first(args)) return usage(member);
        // A stored null is found and returned as null; the fallback in args[1] serves only an
        // absent key.
        if (const zuv_json::Value* stored = data->values.find(args[0].as_text()))
            return json_to_value(*stored);
        return args.size() > 1 ? args[1] : XValue();
    }
    if (member == "Has") {
        if (!has_string_first(args)) return usage(member);
        return XValue::boolean(data->values.contains(args[0].as_text()));
    }
    if (member == "Keys") {
        std::vector<XValue> keys;
        keys.reserve(data->values.size());
        for (const zuv_json::Member& m : data->values)
            keys.push_back(XValue::string(std::string_view(m.first)));
        return XValue::from_list(std::move(keys));
    }
    if (member == "Clear") {
        // Clearing writes an empty object and keeps the file.
        data->values = zuv_json::Object();
        if (auto written = data->write_file(); !written)
            return Unexpected(std::move(written.error()));
        return XValue();
    }
    if (member == "Delete") {
        if (!has_string_first(args)) return usage(member);
        // The file is rewritten whether or not the key was there.
        data->values.erase(args[0].as_text());
        if (auto written = data->write_file(); !written)
            return Unexpected(std::move(written.error()));
        return XValue();
    }
    return Unexpected(fmt::format("unknown member `{}`", member));
}

}  // namespace zuv_script::save
