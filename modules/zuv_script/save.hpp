#pragma once
// The save-data store: a flat map of named values that scripts keep from one
// run of a game to the next through the "Save" host module. It lives in the
// world as the SaveData resource, is read from its file at the first Save
// call, and the whole file is rewritten after every change.
//
// The store holds JSON values, not script values: Set converts at once and
// Get converts back on every call (save_value.hpp), so a list returned by
// Get is a new one and an object comes back with its keys in byte order.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_json/value.hpp"
#include "zuv_x/value.hpp"

namespace zuv_script::save {

// The largest save file read back; a larger one, or one that is not a
// regular file, loads as an empty store.
inline constexpr std::uint64_t save_file_limit = std::uint64_t{64} << 20;

struct SaveData {
    // The save file; none means nothing is read and every write fails with
    // "saving isn't available here".
    std::optional<std::filesystem::path> path;
    // Key -> stored value, ascending by the keys' bytes.
    zuv_json::Object values;
    // False until the first Save call has run the load.
    bool loaded = false;

    // The path and the initial values for this world (see save_file_path).
    // A missing, unreadable, refused or unparsable file gives an empty map,
    // silently.
    struct Loaded {
        std::optional<std::filesystem::path> path;
        zuv_json::Object values;
    };
    static Loaded load(const zuv_ecs::World& world);

    // Writes the whole store: into the temporary sibling (temporary_path),
    // then renamed over the save file. Errors: "saving isn't available here",
    // "can't save: {}" with the system's sentence.
    std::expected<void, std::string> write_file() const;
};
ZUV_TYPE_NAME(SaveData, "zuv_script::save::SaveData")

// The save file of a world: ZUV_SAVE_FILE when set (used unchanged);
// otherwise <user data folder>/Zuv/saves/<stem>.json. The stem is made from
// the project's title in zuv.project, so that exported games, whose folder
// is "game" for every one of them, keep apart saves; the project folder's
// last component serves only when the title is empty or unreadable. The
// user data folder is $XDG_DATA_HOME, else ~/.local/share ($APPDATA on
// Windows). None without a project, a usable name or a data folder.
std::optional<std::filesystem::path> save_file_path(const zuv_ecs::World& world);

// The sibling a save file is first written to: its extension replaced by
// "json.tmp" (game.json -> game.json.tmp, slot.sav -> slot.json.tmp,
// data -> data.json.tmp; a leading dot starts no extension).
std::filesystem::path temporary_path(const std::filesystem::path& save_path);

// The file's exact text for a store.
std::string serialize_store(const zuv_json::Object& values);

// One call of the Save module: Set, Get, Has, Keys, Clear or Delete. Creates
// and loads the world's SaveData on the first call.
std::expected<zuv_x::XValue, std::string> call_save(zuv_ecs::World& world, std::string_view member,
                                                    std::span<const zuv_x::XValue> args);

}  // namespace zuv_script::save
