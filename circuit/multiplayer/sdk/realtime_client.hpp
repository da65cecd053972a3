#pragma once
// The game's handle on the realtime service: the world link, the sector
// link of the scene shown, and a pending sector link while the game moves to
// another scene. Outgoing messages collect in one buffer per link and leave
// as one WebSocket message per flush. Nothing here waits for the network.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_realtime/client.hpp"
#include "zuv_realtime/protocol.hpp"

namespace zuv_realtime {

struct RealtimeConfig {
    std::string url;
    std::string environment;
    std::string world;
    std::optional<std::string> party;
};

enum class LinkKind : std::uint8_t { World, Sector };

struct ClientEvent {
    LinkKind link = LinkKind::World;
    RealtimeEvent event;
};

// "world/{world}/sector/{scene}" with the scene path mapped to lower-case
// letters, digits, '-', '_' and '/'.
std::string sector_scope(std::string_view world, std::string_view scene_path);

class RealtimeClient {
  public:
    static RealtimeClient connect(RealtimeConfig config,
                                  std::shared_ptr<const TokenProvider> tokens,
                                  LinkOptions options = {});

    // `reopen` opens a new link even when the current one serves the scope:
    // a scene change always brings a fresh welcome and SectorReady.
    void enter_sector(std::string_view scene_path, bool reopen = false);
    std::vector<ClientEvent> poll_events();

    std::uint16_t queue_create(LinkKind link, std::string_view name, std::uint8_t flags,
                               const TransformUpdate& transform);
    void queue_update(LinkKind link, std::uint32_t object, const TransformUpdate& transform);
    void queue_viewer(float x, float y, float z, float w);
    void flush();

    const std::optional<std::string>& sector_scope_text() const { return sector_scope_; }
    const std::optional<std::string>& pending_scope_text() const { return pending_scope_; }
    std::uint64_t world_dropped() const { return world_.dropped(); }

  private:
    RealtimeClient(RealtimeConfig config, std::shared_ptr<const TokenProvider> tokens,
                   LinkOptions options, RealtimeLink world);
    Bytes& buffer(LinkKind link) {
        return link == LinkKind::World ? world_buffer_ : sector_buffer_;
    }

    RealtimeConfig config_;
    std::shared_ptr<const TokenProvider> tokens_;
    LinkOptions options_;
    RealtimeLink world_;
    std::optional<RealtimeLink> pending_;
    std::optional<std::string> pending_scope_;
    bool ready_ = false;
    std::optional<RealtimeLink> sector_;
    std::optional<std::string> sector_scope_;
    Bytes world_buffer_;
    Bytes sector_buffer_;
    std::uint16_t next_create_id_ = 1;
};

}  // namespace zuv_realtime
