#pragma once
// The Audio Source section: the sound file with its preview, volume,
// pitch, looping, 3D falloff with its graph, and Play / Stop of the
// object's sound while the game runs.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {
class EditorState;
}

namespace zuv_editor::inspector {

// The project's sound files ("wav", "mp3", "ogg", "oga", "flac", "aac",
// "m4a", compared without regard to case) in the asset list's order.
std::vector<std::string> sound_assets(std::span<const std::string> assets);

// The 49 points of the falloff graph in `box`: distances from 0 to 1.15
// times max_distance, each point's height the game's own falloff gain.
std::array<zuv_ui::Vec2, 49> falloff_graph_points(const zuv_gamesys::audio::AudioSource& source,
                                                  zuv_ui::Rect box);

// What the rows ask of the editor after they are drawn.
struct SoundRequests {
    std::optional<std::string> preview;                // toggle the preview of this clip
    std::optional<zuv_gamesys::SoundCommand> command;  // for the running game
};

// The rows over `source`. `previewing` is the clip whose preview plays;
// `game_sound_playing` whether the entity's sound plays in the running
// game (`playing`). A max distance not above min becomes min + 0.1.
void sound_rows(zuv_ui::Ui& ui, zuv_gamesys::audio::AudioSource& source,
                std::span<const std::string> sound_list,
                const std::optional<std::string>& previewing, bool playing, bool game_sound_playing,
                zuv_ecs::Entity entity, SoundRequests& requests);

// The body over the entity's AudioSource, written back on a real change;
// then the game command is queued (dropped without the queue) and the
// preview toggled through the editor state.
void sound_body(zuv_ui::Ui& ui, EditorState& state, zuv_ecs::Entity entity);

}  // namespace zuv_editor::inspector
