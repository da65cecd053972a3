#pragma once
// The multiplayer Circuit's settings: the table "zuv.multiplayer" of a
// project's circuits.settings.toml, the lock entry that enables the Circuit,
// and the scene whose sector the game enters first.

#include <optional>
#include <string>
#include <string_view>

namespace zuv_multiplayer {

// The realtime service host of the default connect address.
inline constexpr std::string_view kServiceHost = "play.zuv.dev";
inline constexpr std::string_view kCircuitId = "zuv.multiplayer";
inline constexpr std::string_view kNoEnvironmentWarning =
    "Multiplayer is installed but has no environment. Set it in Project → Multiplayer (from "
    "your Zuv account → Circuits → Multiplayer).";

struct MultiplayerSettings {
    std::string environment;
    std::string world = "main";
    std::string tokens = "anonymous";
    std::string token_url;
    std::string connect_url = default_connect_url();

    static std::string default_connect_url();
    // Never fails: whatever cannot be read takes its default.
    static MultiplayerSettings parse(std::string_view text);
    // The HTTP(S) base address of the service, from the connect address.
    std::string service_base_url() const;
    // Where play tokens are asked for: the backend's address in the
    // "backend" mode, else the service's anonymous endpoint.
    std::string token_address() const;

    bool operator==(const MultiplayerSettings&) const = default;
};

// True when the lock text enables the Circuit; false when it cannot be read.
bool multiplayer_circuit_enabled(std::string_view lock_text);

// The main scene of a zuv.project text (exactly as written), or
// "main.zscene" when the text names none.
std::string main_scene(std::optional<std::string_view> project_text);

}  // namespace zuv_multiplayer
