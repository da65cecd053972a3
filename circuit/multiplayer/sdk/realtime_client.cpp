/*
 * Runs a client over one world link and a sector link that can be replaced while in use.
 * enter_sector opens the next sector as a pending link, and poll_events promotes it once it has
 * reported SectorReady, so a sector change completes only if polling continues. The queue
 * functions only append encoded messages to a buffer per link kind; nothing is offered to a link
 * until flush.
 */
#include "zuv_realtime/realtime_client.hpp"

#include <fmt/format.h>

namespace zuv_realtime {

namespace {

// Removes every leading copy, so "././a" becomes "a". The prefix must not be empty, or the loop
// would never end; the same goes for the suffix below.
std::string_view strip_repeated_prefix(std::string_view s, std::string_view prefix) {
    while (s.starts_with(prefix)) s.remove_prefix(prefix.size());
    return s;
}

std::string_view strip_repeated_suffix(std::string_view s, std::string_view suffix) {
    while (s.ends_with(suffix)) s.remove_suffix(suffix.size());
    return s;
}

// Empties the link without waiting for more. When `ready` is given, it is set on SectorReady but
// never cleared here, and the event is still passed on to the caller.
void drain(RealtimeLink& link, LinkKind kind, std::vector<ClientEvent>& out, bool* ready) {
    while (auto e = link.try_event()) {
        if (ready && std::holds_alternative<event::SectorReady>(*e)) *ready = true;
        out.push_back(ClientEvent{kind, std::move(*e)});
    }
}

}  // namespace

// Builds the scope name from a scene path: for world "w", "./Maps/Town 1.zscene" gives
// "world/w/sector/maps/town-1". Different paths can share a scope, as "a b" and "a-b" do.
std::string sector_scope(std::string_view world, std::string_view scene_path) {
    std::string_view path = strip_repeated_prefix(scene_path, "./");
    path = strip_repeated_suffix(path, ".zscene");
    std::string mapped;
    for (std::size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        // A multi-byte character counts as one.
        std::size_t n = 1;
        if (c >= 0xF0) {
            n = 4;
        } else if (c >= 0xE0) {
            n = 3;
        } else if (c >= 0xC0) {
            n = 2;
        }
        // A character cut short at the end of the path must not carry the index past it.
        n = std::min(n, path.size() - i);
        i += n;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '/' || c == '_') {
            mapped += static_cast<char>(c);
        } else if (c >= 'A' && c <= 'Z') {
            mapped += static_cast<char>(c - 'A' + 'a');
        } else if (c == '\\') {
            mapped += '/';
        } else {
            mapped += '-';
        }
    }
    return fmt::format("world/{}/sector/{}", world, mapped);
}

RealtimeClient::RealtimeClient(RealtimeConfig config, std::shared_ptr<const TokenProvider> tokens,
                               LinkOptions options, RealtimeLink world)
    : config_(std::move(config)),
      tokens_(std::move(tokens)),
      options_(std::move(options)),
      world_(std::move(world)) {
    world_buffer_.reserve(256);
    sector_buffer_.reserve(256);
}

RealtimeClient RealtimeClient::connect(RealtimeConfig config,
                                       std::shared_ptr<const TokenProvider> tokens,
                                       LinkOptions options) {
    // The link is opened first because config and tokens are still needed here; the return below
    // moves them away.
    RealtimeLink world = RealtimeLink::open(
        LinkSettings{config.url, config.environment, "world/" + config.world, std::nullopt, false},
        tokens, options);
    return RealtimeClient(std::move(config), std::move(tokens), std::move(options),
                          std::move(world));
}

void RealtimeClient::enter_sector(std::string_view scene_path, bool reopen) {
    std::string scope = sector_scope(config_.world, scene_path);
    if (!reopen && sector_ && sector_scope_ && *sector_scope_ == scope) return;
    // The current sector stays connected and polled while the new link gets ready.
    RealtimeLink link = RealtimeLink::open(
        LinkSettings{config_.url, config_.environment, scope, config_.party, true}, tokens_,
        options_);
    pending_.reset();  // stops a pending link never promoted
    pending_ = std::move(link);
    pending_scope_ = std::move(scope);
    // A promotion leaves this flag true, so without the reset the next pending link would be
    // promoted at the first poll, before its own SectorReady.
    ready_ = false;
}

std::vector<ClientEvent> RealtimeClient::poll_events() {
    std::vector<ClientEvent> out;
    drain(world_, LinkKind::World, out, nullptr);
    if (sector_) drain(*sector_, LinkKind::Sector, out, nullptr);
    if (pending_) drain(*pending_, LinkKind::Sector, out, &ready_);
    // Promotion waits until both links are drained, so the old sector's remaining events come
    // before those of the new one in the same result.
    if (pending_ && ready_) {
        sector_.reset();
        sector_ = std::move(*pending_);
        sector_scope_ = std::move(pending_scope_);
        // Moving from an optional's content leaves the optional engaged, so both pending members
        // are reset explicitly.
        pending_.reset();
        pending_scope_.reset();
    }
    return out;
}

std::uint16_t RealtimeClient::queue_create(LinkKind link, std::string_view name, std::uint8_t flags,
                                           const TransformUpdate& transform) {
    const std::uint16_t id = next_create_id_;
    // The id after 65535 is 1, so wrapping around skips 0. Both link kinds draw from the same
    // counter.
    next_create_id_ = id == 65535 ? 1 : static_cast<std::uint16_t>(id + 1);
    Bytes& out = buffer(link);
    out.push_back(0x01);
    RealtimeProtocol::write_u16(out, id);
    out.push_back(flags);
    const std::size_t n = RealtimeProtocol::cut_name(name);
    // cut_name returns at most 255, so the length fits its single byte.
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    RealtimeProtocol::write_transform(transform, out);
    return id;
}

void RealtimeClient::queue_update(LinkKind link, std::uint32_t object,
                                  const TransformUpdate& transform) {
    Bytes& out = buffer(link);
    out.push_back(0x03);
    RealtimeProtocol::write_u32(out, object);
    RealtimeProtocol::write_transform(transform, out);
}

void RealtimeClient::queue_viewer(float x, float y, float z, float w) {
    sector_buffer_.push_back(0x06);
    for (float v : {x, y, z, w}) RealtimeProtocol::write_f32(sector_buffer_, v);
}

void RealtimeClient::flush() {
    if (!world_buffer_.empty()) {
        Bytes out;
        out.reserve(256);
        // The swap hands over everything queued as one frame and leaves an empty buffer with room
        // already reserved.
        std::swap(out, world_buffer_);
        world_.offer(std::move(out));
    }
    if (sector_) {
        if (!sector_buffer_.empty()) {
            Bytes out;
            out.reserve(256);
            std::swap(out, sector_buffer_);
            sector_->offer(std::move(out));
        }
    } else {
        // Without an active sector the queued bytes are dropped, even if a link is pending, so
        // they don't pile up.
        sector_buffer_.clear();
    }
}

}  // namespace zuv_realtime
