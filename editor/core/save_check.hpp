#pragma once
// The one check every save of an open document passes before it writes:
// the scene, a script tab, the Preview's edit, a Diagram and an interface.
// Each document remembers the text its file held when the editor last read
// or wrote it. When the file now holds neither that text nor the text the
// save is about to write, another program (a `git pull`, another editor)
// wrote it since, and writing would silently throw that version away: the
// save is refused, writing nothing. The user is told so, and saving again
// while the file still holds that same version is the user's choice to
// replace it.
//
// A document kind that writes its file without this check can overwrite
// work the user never saw; a new kind calls it before its write too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_editor {

// A version of a file as one look at the disk saw it: whether it existed,
// its size, and its bytes (only the first when it is larger than both
// texts it was compared with, which it then cannot equal).
struct DiskVersion {
    bool exists = false;
    std::uintmax_t size = 0;
    std::string start;
    bool cut = false;
    bool operator==(const DiskVersion&) const = default;
};

// A refused save's memory: the version the user was told about. A later
// save finding that same version writes over it; any other change to the
// file is told again.
struct OutsideChange {
    DiskVersion seen;
    bool operator==(const OutsideChange&) const = default;
};

// The sentence of a refused save: it names the file, says that another
// program changed it and that saving again replaces that version.
std::string changed_elsewhere_message(std::string_view path);

// Whether `path` may be written with `writing` now. `known` is the file's
// text as the document last read or wrote it, none when the document has
// never seen a file there (a scene not saved yet). The save may go on when
// the disk holds `known` or `writing` (nothing would be lost), or still
// holds the version of the refusal kept in `refused` (the user saved
// again). Otherwise it fails with changed_elsewhere_message and `refused`
// keeps what the disk held. A file that cannot be read fails with its
// reason. A game served from its pack, and a path holding a folder or a
// device, are left to the write, which refuses them in its own words.
zuv_base::Result<void> check_before_save(const zuv_resource::ProjectResources& resources,
                                         std::string_view path,
                                         const std::optional<std::string_view>& known,
                                         std::string_view writing,
                                         std::optional<OutsideChange>& refused);

// The interface editor's form of the same check: its document says what to
// do about a change made elsewhere, so every save stays refused, with "{}
// changed on disk. Copy your edits before reopening it.", until the file
// holds one of the two texts again.
zuv_base::Result<void> check_before_interface_save(const zuv_resource::ProjectResources& resources,
                                                   std::string_view path, std::string_view known,
                                                   std::string_view writing);

}  // namespace zuv_editor
